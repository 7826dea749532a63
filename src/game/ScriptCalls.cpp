/*
 * Calls a named script function and hands back its typed result, looking first in the script and
 * then, for a script that falls back to its base, in its first base script. Each lookup and each
 * finished call is counted in the shared script call stats, with its time. Also formats bounded
 * text, and counts nested CScriptTeardown scopes so that code can ask whether a teardown is under
 * way.
 */
#include "game/ScriptCalls.h"

#include <cstdarg>
#include <cstdio>

#include "core/Timer.h"
#include "ossel/HostCalls.h"
#include "ossel/Script.h"
#include "ossel/VirtualMachine.h"

namespace {

template <class T>
bool CallTyped(ossel::CScript* script, const char* functionName, T& destination, const ossel::CArgs& args) {
    // The performance counter, so that a fixed-step run reads no real clock here either.
    CTimer callTimer;
    // A null script counts nothing. A missing function counts as asked but not as called.
    if (!script) return false;
    ++ossel::GetScriptCallStats().asked;
    ossel::CScript* owner = script;
    const ossel::CScriptFunction* function = script->FindFunction(functionName);
    // Only the first base is tried. The function then runs in that base script, as its owner.
    if (!function && script->baseFallback && !script->code->bases.empty()) {
        owner = script->code->bases.front();
        function = owner->FindFunction(functionName);
    }
    if (!function) return false;
    ossel::RInvoke(function, owner, ossel::GetVirtualMachine(), &destination, args);
    ossel::ScriptCallStats& stats = ossel::GetScriptCallStats();
    ++stats.count;
    // The time includes the lookup as well as the run, since the timer starts before either.
    stats.seconds += callTimer.GetTime();
    return true;
}

}  // namespace

bool CallScriptFunctionString(ossel::CScript* script, const char* functionName, std::string& destination) {
    return CallTyped(script, functionName, destination, ossel::NoArgs);
}

bool CallScriptFunctionBool(ossel::CScript* script, const char* functionName, bool& destination) {
    return CallTyped(script, functionName, destination, ossel::NoArgs);
}

bool CallScriptFunctionInt(ossel::CScript* script, const char* functionName, std::int32_t& destination,
                           const ossel::CArgs& args) {
    return CallTyped(script, functionName, destination, args);
}

int FormatBounded(char (&buffer)[kBoundedTextSize], const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // A format error leaves the buffer unspecified: it reads empty instead.
    if (length < 0) buffer[0] = '\0';
    return length;
}

namespace {
// Raised and lowered in pairs by CScriptTeardown scopes, so it stays above zero while any scope
// lives.
int gTeardownDepth = 0;
}  // namespace

CScriptTeardown::CScriptTeardown() { ++gTeardownDepth; }

CScriptTeardown::~CScriptTeardown() { --gTeardownDepth; }

bool InScriptTeardown() { return gTeardownDepth > 0; }

bool CallTeardownScript(ossel::CScript* script, const char* functionName, bool exact) {
    bool called = false;
    // The result stays false unless the step runs the call and the call reports success.
    RunTeardownStep([&] { called = ossel::CallScriptFunction(script, functionName, ossel::NoArgs, exact); });
    return called;
}
