// The modifiers an actor carries: added by game-class name, ticked with the actor, detached by id, by
// name (at the next tick) or all at once.

#include <algorithm>
#include <exception>

#include "actors/Actor.h"
#include "actors/EventArgs.h"
#include "actors/GameObjects.h"
#include "actors/KeepAlive.h"
#include "core/Check.h"
#include "core/Exceptions.h"
#include "core/StringUtils.h"
#include "game/Game.h"
#include "ossel/HostCalls.h"

namespace {

// Takes the modifier off the list (when it is still there), runs its "OnDetach" and gives back the list's
// reference. Its owner reads null once it has left, also when "OnDetach" fails: the list has let it go.
void DetachModifier(CActor* actor, CModifier* modifier, CActor::EEventErrors errors) {
    auto& list = actor->modifiers;
    auto it = std::find(list.begin(), list.end(), modifier);
    if (it == list.end()) return;  // a script removed it meanwhile
    list.erase(it);
    const auto detach = [&] {
        ossel::CallScriptFunction(modifier->GetScript(), "OnDetach", MakeActorArgs(actor), true);
    };
    std::exception_ptr failed;
    if (errors == CActor::EEventErrors::Deferred) {
        RunDeferringErrors(detach);
    } else {
        try {
            detach();
        } catch (...) {
            failed = std::current_exception();
        }
    }
    if (modifier->owner == actor) modifier->owner = nullptr;
    modifier->Release();
    if (failed) std::rethrow_exception(failed);
}

// Detaches those of the list that match, in list order. The matches are taken first: a script that runs
// in "OnDetach" may change the list, and modifiers it adds wait for the next call.
template <class Match>
void DetachMatching(CActor* actor, Match match) {
    std::vector<CModifier*> chosen;
    for (CModifier* modifier : actor->modifiers)
        if (match(modifier)) chosen.push_back(modifier);
    std::vector<CGameClass*> held;
    const CKeepAliveAll hold(held, chosen);
    for (CModifier* modifier : chosen) DetachModifier(actor, modifier, CActor::EEventErrors::ToCaller);
}

}  // namespace

std::int32_t CActor::AddModifier(const std::string& gameClass) {
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, !removingAllModifiers_, "!removingAllModifiers", "actor")
          << "AddModifier(" << gameClass << ") on " << name << " while its modifiers are being removed")
             .Ok())
        return -1;
    if (RefusedWhenGone("AddModifier")) return -1;
    CModifier* modifier = gGame ? gGame->CreateModifier(gameClass, this) : nullptr;
    // The factory has reported an unknown name.
    if (!modifier) return -1;
    modifier->AddRef();
    modifiers.push_back(modifier);
    return modifier->id;
}

std::int32_t CActor::AddModifierUnique(const std::string& gameClass) {
    if (CModifier* present = GetModifierByName(gameClass)) return present->id;
    return AddModifier(gameClass);
}

CModifier* CActor::GetModifier(std::int32_t id) {
    for (CModifier* modifier : modifiers)
        if (modifier->id == id) return modifier;
    return nullptr;
}

CModifier* CActor::GetModifierByName(const std::string& gameClass) {
    for (CModifier* modifier : modifiers)
        if (modifier->lifeStatus == 0 && EqualsNoCase(modifier->gameClassName, gameClass)) return modifier;
    return nullptr;
}

void CActor::RemoveModifier(std::int32_t id) {
    CKeepAlive hold(this);
    DetachMatching(this, [id](CModifier* modifier) { return modifier->id == id; });
}

void CActor::RemoveModifierByName(const std::string& gameClass) {
    for (CModifier* modifier : modifiers)
        if (EqualsNoCase(modifier->gameClassName, gameClass)) modifier->lifeStatus = 2;
}

void CActor::RemoveAllModifiers() { DetachAllModifiers(EEventErrors::ToCaller); }

void CActor::RemoveAllModifiersDeferringErrors() { DetachAllModifiers(EEventErrors::Deferred); }

void CActor::DetachAllModifiers(EEventErrors errors) {
    if (removingAllModifiers_) return;  // an "OnDetach" asked again: the running pass empties the list
    CKeepAlive hold(this);
    removingAllModifiers_ = true;
    try {
        while (!modifiers.empty()) {
            CModifier* modifier = modifiers.front();
            CKeepAlive holdModifier(modifier);
            DetachModifier(this, modifier, errors);
        }
    } catch (...) {
        // The failed "OnDetach" ends the pass; the next one may run.
        removingAllModifiers_ = false;
        throw;
    }
    removingAllModifiers_ = false;
}

void CActor::TickModifiers(float dt) {
    // Dead ones tick too, until the removal step. A modifier that a script detaches during the pass is
    // skipped; one it adds waits for the next tick.
    std::vector<CModifier*> ticked(modifiers);
    std::vector<CGameClass*> held;
    const CKeepAliveAll holdModifiers(held, ticked);
    CKeepAlive hold(this);
    for (CModifier* modifier : ticked)
        if (modifier->owner == this && std::find(modifiers.begin(), modifiers.end(), modifier) != modifiers.end())
            modifier->Tick(dt);
}

void CActor::RemoveFinishedModifiers() {
    CKeepAlive hold(this);
    DetachMatching(this, [](CModifier* modifier) { return modifier->lifeStatus == 2; });
}
