// The AI controller: its counted targets, side target, escorts and module slots.

#include "actors/AIController.h"

#include <string>

#include "actors/AIShared.h"
#include "actors/KeepAlive.h"
#include "app/App.h"
#include "core/Check.h"
#include "game/Game.h"
#include "game/Prototypes.h"
#include "ossel/Args.h"
#include "ossel/HostCalls.h"

// Both list pointers start at the embedded lists. The side-target record is made here and counted
// once, and the destructor gives that count back.
CAIController::CAIController(const std::string& scriptName)
    : CController(scriptName),
      mainTargets(&ownMainTargets_),
      idleTargets(&ownIdleTargets_),
      aiSideTarget(new CAITarget()) {
    aiSideTarget->AddRef();
}

CGameClass* CAIController::CreateFromPrototype(const std::string& scriptName) {
    // An empty name falls back to this prototype's scriptFileName. FinishCreation runs before the
    // object is handed out.
    auto* object = new CAIController(scriptName.empty() ? scriptFileName : scriptName);
    object->FinishCreation();
    return object;
}

CAIController::~CAIController() {
    ownMainTargets_.Clear();
    ownIdleTargets_.Clear();
    // Lists and side target are given up before any module is deleted.
    SetSideTarget(nullptr);
    // Each slot is emptied before its module goes: an "OnDestroy" may look at the slots, or fill one
    // again, which the next pass empties (a script that always refills one is given up on, not followed).
    for (int pass = 0; pass < 8; ++pass) {
        bool any = false;
        for (auto& slot : modules_) {
            CAIModule* module = slot;
            if (!module) continue;
            any = true;
            // The slot is cleared before the delete, so code reading the slots during destruction
            // never finds the module being deleted.
            slot = nullptr;
            delete module;
        }
        if (!any) break;
    }
    // Runs after the modules are gone. A follow target still tells its leader "RemoveEscort".
    SetAITarget(nullptr);
    // The record's object is cleared before the controller's count goes, so a list still holding
    // the record no longer names the object.
    aiSideTarget->SetTarget(nullptr);
    aiSideTarget->Release();
    aiSideTarget = nullptr;
}

namespace {

void ReportNullTarget(const char* text, const CActor* owner) {
    // A null owner is named "NULL" in the report; without gApp nothing is reported.
    if (gApp) gApp->ErrorTrivial(std::string(text) + (owner ? owner->name : std::string("NULL")));
}

// An island stands for the building target of its name, when the mission has one.
CLocatedNamedObject* TargetObjectFor(CLocatedNamedObject* object) {
    // Non-islands, or any object while there is no game, come back unchanged. An island becomes an
    // actor only when its nativeClassName is exactly "cbuildingtarget".
    if (object->GetTypeCode() != TYPE_ISLAND || !gGame) return object;
    CActor* building = gGame->GetActor(object->name);
    if (building && building->nativeClassName == "cbuildingtarget") return building;
    return object;
}

void AddTarget(CTargetArray* list, CLocatedNamedObject* object, std::int32_t type, const std::string& socket) {
    // The record would hold an object that is about to be freed, or that left the game, for as long as the
    // controller lives.
    if (object->RefusedWhenGone("AddTarget (target)")) return;
    // The record is built over the resolved object, so an island's record holds the building
    // target.
    auto* record = new CAITarget(TargetObjectFor(object), type);
    if (!socket.empty()) record->SetSocket(socket);
    // The list's count is the record's only one.
    record->AddRef();
    if (list) list->Add(record);
    record->Release();
}

}  // namespace

void CAIController::AddIdleTarget(CLocatedNamedObject* object, std::int32_t type) {
    if (!object) {
        ReportNullTarget("Trying to add NULL Idle target to actor ", owner);
        return;
    }
    AddTarget(idleTargets, object, type, "");
}

void CAIController::AddMainTarget(CLocatedNamedObject* object, std::int32_t type) {
    AddMainTargetWithSocket(object, type, "");
}

void CAIController::AddMainTargetWithSocket(CLocatedNamedObject* object, std::int32_t type, const std::string& socket) {
    if (!object) {
        ReportNullTarget("NULL target in AddMainTargetWithSocket function, actor name = ", owner);
        return;
    }
    AddTarget(mainTargets, object, type, socket);
}

void CAIController::RemoveMainTarget(std::int32_t index) {
    if (mainTargets) mainTargets->RemoveAt(index);
}

void CAIController::SetSideTarget(CLocatedNamedObject* object) {
    // A refused object leaves the previous side target in place.
    if (object && object->RefusedWhenGone("SetSideTarget")) return;
    // The new object is counted before the old one is released, so setting the same object again
    // never lets its count reach zero in between.
    if (object) object->AddRef();
    CLocatedNamedObject* old = sideTarget;
    sideTarget = object;
    if (old) old->Release();
}

void CAIController::SetAISideTarget(CLocatedNamedObject* object) {
    if (RefusedWhenDestroying(object, "SetAISideTarget")) return;
    // The time is noted only for a non-null object that differs from the record's current target;
    // setting the same object twice keeps the first time.
    if (object && object != aiSideTarget->GetTarget() && gGame) sideTargetAssignTime = gGame->time;
    aiSideTarget->SetTarget(object);
    SetSideTarget(object);
    // Only actors are announced. Owner and spotted object are both kept alive across the script
    // call.
    if (object && object->GetTypeCode() == TYPE_ACTOR && owner) {
        CKeepAlive keepOwner(owner);
        CKeepAlive keepSpotted(object);
        ossel::CallScriptFunction(owner->GetScript(), "EnemySpotted",
                                  ossel::CArgsImpl1<CActor*>(ossel::GetVirtualMachine(), static_cast<CActor*>(object)),
                                  true);
    }
}

void CAIController::TellLeader(CLocatedNamedObject* leader, const char* event) {
    // No event without an actor leader, a controller on it, and an owner.
    if (!leader || leader->GetTypeCode() != TYPE_ACTOR || !owner) return;
    auto* leaderActor = static_cast<CActor*>(leader);
    CController* leaderController = leaderActor->controller;
    if (!leaderController) return;
    ossel::CScript* script = leaderController->GetScript();
    // An AI leader with a filled leader slot gets the event in that module's script instead of its
    // controller's.
    if (auto* ai = dynamic_cast<CAIController*>(leaderController))
        if (CAIModule* leaderModule = ai->GetAILeader()) script = leaderModule->GetScript();
    CKeepAlive keepOwner(owner);
    CKeepAlive keepLeader(leaderController);
    ossel::CallScriptFunction(script, event, ossel::CArgsImpl1<CActor*>(ossel::GetVirtualMachine(), owner), true);
}

void CAIController::SetAITarget(CAITarget* record) {
    // The escort events run scripts that could drop the controller's last hold.
    CKeepAlive keepSelf(this);
    // aiTarget's count, then a hold for the length of the escort events.
    if (record) record->AddRef();
    ai::CTargetHold keepRecord(record);
    SetTarget(record ? record->GetTarget() : nullptr);
    CAITarget* old = aiTarget;
    const std::int32_t oldType = targetType;
    aiTarget = record;
    // A null record leaves targetType as it was, which is why the final check also needs a record.
    if (record) targetType = record->targetType;
    if (old) {
        ai::CTargetHold keepOld(old);
        old->Release();
        // oldType is used, saved before the swap, since targetType now describes the new record.
        if (oldType == CAITarget::FOLLOW) TellLeader(old->GetTarget(), "RemoveEscort");
    }
    // "RemoveEscort" may have set another target meanwhile.
    if (record && aiTarget == record && targetType == CAITarget::FOLLOW) TellLeader(record->GetTarget(), "AddEscort");
}

// Unlike SetAITarget: no change of `target`, no escort events.
void CAIController::WriteAITarget(CAITarget* record) {
    if (record) record->AddRef();
    CAITarget* old = aiTarget;
    aiTarget = record;
    if (old) old->Release();
}

bool CAIController::HoldsModule(const CAIModule* module) const {
    if (!module) return false;
    for (const CAIModule* held : modules_)
        if (held == module) return true;
    return false;
}

void CAIController::SetModule(EModuleSlot slot, CAIModule* module) {
    // A slot outside 0..4, or the module already in the slot, does nothing.
    if (slot < 0 || slot >= kModuleSlots || modules_[slot] == module) return;
    if (module && (HoldsModule(module) || (module->owner && module->owner != this))) {
        (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "module->owner==NULL", "ai")
         << "an AI module that another slot or controller holds cannot be installed again")
            .Verify();
        return;
    }
    CAIModule* old = modules_[slot];
    // Nothing changes when the running module would be replaced.
    if (old && old->IsRunning()) {
        (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "!module->IsRunning()", "ai")
         << "an AI module cannot be replaced while it runs")
            .Verify();
        return;
    }
    // The old module's "OnDestroy" may take the controller from its boat, its last holder.
    const CKeepAlive keepSelf(this);
    // The slot is emptied and the new owner set before the old module's delete.
    modules_[slot] = nullptr;
    if (module) module->owner = this;
    delete old;
    // The old module's "OnDestroy" may have filled the slot meanwhile: this later call wins.
    CAIModule* meanwhile = modules_[slot];
    modules_[slot] = module;
    // For example, if the old module's "OnDestroy" put module M in the slot while this call
    // installs N, N stays and M is disowned and deleted.
    if (meanwhile && meanwhile != module) {
        meanwhile->owner = nullptr;
        delete meanwhile;
    }
}

CLocatedNamedObject* CAIController::GetLeader() {
    // The type is read from the record itself, not from targetType.
    if (!aiTarget || aiTarget->targetType != CAITarget::FOLLOW) return nullptr;
    return aiTarget->GetTarget();
}

void RegisterAIPrototypes() {
    // Six prototypes, each made with an empty script name: two controller kinds and four module
    // kinds.
    RegisterPrototype(EPrototypeKind::Controller, "CAIController", new CAIController(""));
    RegisterPrototype(EPrototypeKind::Controller, "CAIControllerFixed", new CAIControllerFixed(""));
    RegisterPrototype(EPrototypeKind::AIModule, "CAIModule", new CAIModule(""));
    RegisterPrototype(EPrototypeKind::AIModule, "CAIModuleFollowFixed", new CAIModuleFollowFixed(""));
    RegisterPrototype(EPrototypeKind::AIModule, "CAIModuleAttackFixed", new CAIModuleAttackFixed(""));
    RegisterPrototype(EPrototypeKind::AIModule, "CAIModuleGotoFixed", new CAIModuleGotoFixed(""));
}
