#include "game/ScriptTimer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Check.h"
#include "core/Reused.h"
#include "game/GameClass.h"
#include "ossel/CallByName.h"
#include "ossel/Exceptions.h"
#include "ossel/Limits.h"
#include "ossel/StringObject.h"
#include "ossel/VirtualMachine.h"

namespace {
std::int32_t gTimerCounter = 0;

// Argument lists of fired timers, emptied, for the next timers to take: a script that sets a timer every
// frame then reuses one list instead of allocating one per timer.
constexpr std::size_t kSpareArgumentLists = 64;
std::vector<std::vector<TTimerArgument>>& SpareArgumentLists() {
    static std::vector<std::vector<TTimerArgument>> spare = [] {
        std::vector<std::vector<TTimerArgument>> lists;
        lists.reserve(kSpareArgumentLists);
        return lists;
    }();
    return spare;
}

// Gives the emptied list of a fired timer back to the spares (dropped when there are enough).
void KeepArgumentList(std::vector<TTimerArgument>&& arguments) {
    auto& spare = SpareArgumentLists();
    if (arguments.capacity() == 0 || spare.size() >= kSpareArgumentLists) return;
    arguments.clear();
    spare.push_back(std::move(arguments));
}

// The values and types of a timer's call, built afresh for each call.
struct TInvokeScratch {
    std::vector<ossel::Slot> values;
    std::vector<ossel::CType*> types;
    void clear() {
        values.clear();
        types.clear();
    }
};
CReused<TInvokeScratch> gInvokeScratch;
CReused<std::vector<TTimerArgument>> gAppendScratch;
// The ids of a firing round; an inner pass (a timer function's) gets a list of its own.
CReused<std::vector<std::int32_t>> gDueScratch;
}  // namespace

std::int32_t NextScriptTimerID() { return ++gTimerCounter; }

CHeldObject::CHeldObject(CGameClass* object) : object_(object) {
    if (object_) object_->AddRef();
}

CHeldObject& CHeldObject::operator=(CHeldObject&& other) noexcept {
    if (this != &other) {
        Reset();
        object_ = other.object_;
        other.object_ = nullptr;
    }
    return *this;
}

void CHeldObject::Reset() {
    CGameClass* object = object_;
    object_ = nullptr;
    if (object) object->Release();
}

bool AppendTimerArguments(CScriptTimer& timer, int count, const intptr_t* values, ossel::CType* const* types,
                          CGameClass* owner) {
    CReused<std::vector<TTimerArgument>>::CUse argumentsUse(gAppendScratch);
    std::vector<TTimerArgument>& arguments = *argumentsUse;
    for (int i = 0; i < count; ++i) {
        TTimerArgument argument;
        argument.type = types[i];
        if (types[i] == ossel::CTypes::String) {
            argument.text = ossel::ToStdString(ossel::SlotToPtr<ossel::CStringObject>(values[i]));
        } else {
            argument.value = values[i];
            if (ossel::IsObjectType(types[i]) && values[i] != 0) {
                auto* object = ossel::SlotToPtr<ossel::CObjectInterface>(values[i]);
                // A handle whose object was freed names no object at all: its kind is not the question.
                if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, object != nullptr, "object", "game")
                      << "CreateTimer - " << i + 1 << ". parameter names an object that is gone")
                         .Ok())
                    return false;
                auto* counted = dynamic_cast<CGameClass*>(object);
                if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, counted != nullptr, "counted", "game")
                      << "CreateTimer - " << i + 1 << ". parameter is an object that a timer cannot keep; "
                      << "only game objects may be timer parameters")
                         .Ok()) {
                    // The references taken so far go with `arguments`.
                    return false;
                }
                // An object whose end has begun goes whatever the timer holds: it would name it once freed.
                // One that left the game would be kept by the timer past the mission's end.
                if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, !counted->Gone(), "!destroying", "game")
                      << "CreateTimer - " << i + 1 << ". parameter, " << counted->name << ", "
                      << (counted->Destroying() ? "is being destroyed" : "has left the game"))
                         .Ok())
                    return false;
                if (counted != owner) argument.held = CHeldObject(counted);
            }
        }
        arguments.push_back(std::move(argument));
    }
    auto& spare = SpareArgumentLists();
    if (timer.arguments.capacity() == 0 && !spare.empty()) {
        timer.arguments = std::move(spare.back());
        spare.pop_back();
    }
    for (TTimerArgument& argument : arguments) timer.arguments.push_back(std::move(argument));
    return true;
}

namespace {

// Runs the timer's function with its arguments; string arguments become script strings only now.
void InvokeTimer(ossel::CScript* script, const CScriptTimer& timer) {
    ossel::CVirtualMachine* vm = ossel::GetVirtualMachine();
    if (!script || !vm || timer.arguments.empty()) return;
    // The timer's function may fire timers of its own: an inner call gets lists of its own.
    CReused<TInvokeScratch>::CUse scratch(gInvokeScratch);
    std::vector<ossel::Slot>& values = scratch->values;
    std::vector<ossel::CType*>& types = scratch->types;
    for (const TTimerArgument& argument : timer.arguments) {
        types.push_back(argument.type);
        values.push_back(argument.type == ossel::CTypes::String
                             ? ossel::PtrToSlot(ossel::NewString(vm, std::string_view(argument.text)))
                             : argument.value);
    }
    int ignored = 0;
    ossel::InvokeUnknownFunction<int>(&ignored, values.data(), vm, script, static_cast<int>(values.size()),
                                      types.data());
}

}  // namespace

float CScriptTimerList::DueKey(float dueTime) {
    return std::isnan(dueTime) ? -std::numeric_limits<float>::infinity() : dueTime;
}

void CScriptTimerList::Add(CScriptTimer&& timer) {
    const std::int32_t id = timer.id;
    const float key = DueKey(timer.dueTime);
    // A timer whose id the list holds already is not taken (it stays with the caller): the due index names
    // each timer once.
    if (timers_.try_emplace(id, std::move(timer)).second) byDue_.emplace(key, id);
}

CScriptTimer CScriptTimerList::Take(std::map<std::int32_t, CScriptTimer>::iterator at) {
    CScriptTimer timer = std::move(at->second);
    byDue_.erase({DueKey(timer.dueTime), timer.id});
    timers_.erase(at);
    return timer;
}

void CheckTimerRoom(const CScriptTimerList& timers, const std::string& holder) {
    if (timers.size() < static_cast<std::size_t>(ossel::kMaxTimers)) return;
    throw ossel::CScriptRuntimeError("CreateTimer: " + holder + " holds " + std::to_string(ossel::kMaxTimers) +
                                     " timers, the most it may hold");
}

void FireDueTimers(CScriptTimerList& timers, ossel::CScript* script, float now) {
    // In rounds: each fires the timers due when it begins, by id. A timer that a timer function makes has a
    // larger id than every timer of its round, so the next round reaches it after them, where a walk of the
    // list by id would. A timer function may kill timers, make new ones or run a pass of its own over the
    // list: each id is looked up again when its turn comes, and one that has gone (killed, or fired by an
    // inner pass) is passed over. The bound ends a pass that its timer functions keep feeding.
    CReused<std::vector<std::int32_t>>::CUse dueUse(gDueScratch);
    std::vector<std::int32_t>& due = *dueUse;
    std::int32_t fired = 0;
    for (;;) {
        due.clear();
        for (const auto& [key, id] : timers.byDue_) {
            // Nothing compares above a NaN time: then every timer is due.
            if (key > now) break;
            due.push_back(id);
        }
        if (due.empty()) return;
        std::sort(due.begin(), due.end());
        for (const std::int32_t id : due) {
            // The rest wait for the next pass.
            if (fired == ossel::kMaxTimersFiredPerPass) return;
            const auto at = timers.timers_.find(id);
            if (at == timers.timers_.end()) continue;
            CScriptTimer timer = timers.Take(at);
            ++fired;
            InvokeTimer(script, timer);
            // Its references go here (a last one may run "OnDestroy"); the emptied list is kept for reuse.
            timer.arguments.clear();
            KeepArgumentList(std::move(timer.arguments));
        }
    }
}

void KillAllScriptTimers(CScriptTimerList& timers) {
    std::map<std::int32_t, CScriptTimer> doomed;
    doomed.swap(timers.timers_);
    timers.byDue_.clear();
}

bool KillScriptTimer(CScriptTimerList& timers, std::int32_t id) {
    const auto at = timers.timers_.find(id);
    if (at == timers.timers_.end()) return false;
    const CScriptTimer doomed = timers.Take(at);
    return true;
}
