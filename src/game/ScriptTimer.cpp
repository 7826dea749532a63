#include "game/ScriptTimer.h"

#include <algorithm>

#include "ossel/CallByName.h"
#include "ossel/StringObject.h"
#include "ossel/VirtualMachine.h"

namespace {
std::int32_t gTimerCounter = 0;
}

std::int32_t NextScriptTimerID() { return ++gTimerCounter; }

void AppendTimerArguments(CScriptTimer& timer, int count, const intptr_t* values, ossel::CType* const* types) {
    for (int i = 0; i < count; ++i) {
        TTimerArgument argument;
        argument.type = types[i];
        if (types[i] == ossel::CTypes::String)
            argument.text = ossel::ToStdString(ossel::SlotToPtr<ossel::CStringObject>(values[i]));
        else
            argument.value = values[i];
        timer.arguments.push_back(std::move(argument));
    }
}

namespace {

// Runs the timer's function with its arguments; string arguments become script strings only now.
void InvokeTimer(ossel::CScript* script, const CScriptTimer& timer) {
    ossel::CVirtualMachine* vm = ossel::GetVirtualMachine();
    if (!script || !vm || timer.arguments.empty()) return;
    std::vector<ossel::Slot> values;
    std::vector<ossel::CType*> types;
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

void FireDueTimers(std::vector<CScriptTimer>& timers, ossel::CScript* script, float now) {
    for (;;) {
        auto due =
            std::find_if(timers.begin(), timers.end(), [now](const CScriptTimer& t) { return t.dueTime <= now; });
        if (due == timers.end()) return;
        const CScriptTimer timer = std::move(*due);
        timers.erase(due);
        InvokeTimer(script, timer);
    }
}
