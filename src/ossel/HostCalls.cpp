/*
 * Runs script functions from native code. InvokeFunction screens out a null script or function and
 * hands the call to the machine. CallScriptFunction looks a function up by name, falls back to the
 * first base script when the script allows it, and adds to one process-wide ScriptCallStats.
 * ThrowRInvokeMismatch builds the error that RInvoke raises when a result type does not match.
 */
#include "ossel/HostCalls.h"

#include "core/Timer.h"
#include "core/Check.h"

namespace ossel {

// The default argument pack of RInvoke.
const CArgsImpl0 NoArgs;

ScriptCallStats& GetScriptCallStats() {
    // A function-local static, created on first use and shared by every caller.
    static ScriptCallStats stats;
    return stats;
}

void InvokeFunction(CScript* script, CVirtualMachine* vm, const CScriptFunction* function, const CArgs& args) {
    if (!script) return;
    if (!function) throw CScriptRuntimeError("Could not invoke NULL function.", script->Name());
    vm->InvokeInternal(script, function, args);
}

bool CallScriptFunction(CVirtualMachine* vm, CScript* script, std::string_view name, const CArgs& args, bool exact) {
    // The performance counter, so that a fixed-step run reads no real clock here either.
    CTimer callTimer;
    if (!script || !vm) return false;
    // Counted before the lookup, so a name that no script answers still counts as asked.
    ++GetScriptCallStats().asked;
    CScript* owner = script;
    const CScriptFunction* function = exact ? script->FindFunction(name) : script->FindFunctionNoCase(name);
    if (!function) {
        // Only the first base script is searched. A function found there runs with that base
        // script as its owner, not the derived one.
        if (!script->baseFallback || script->code->bases.empty()) return false;
        owner = script->code->bases.front();
        function = exact ? owner->FindFunction(name) : owner->FindFunctionNoCase(name);
        if (!function) return false;
    }
    InvokeFunction(owner, vm, function, args);
    // Reached only when the call returns normally: a call that throws leaves count and seconds
    // unchanged, although asked has already grown.
    ScriptCallStats& stats = GetScriptCallStats();
    ++stats.count;
    stats.seconds += callTimer.GetTime();
    return true;
}

bool CallScriptFunction(CScript* script, std::string_view name, const CArgs& args, bool exact) {
    return CallScriptFunction(GetVirtualMachine(), script, name, args, exact);
}

void ThrowRInvokeMismatch(const std::string& signature, const CType* expected) {
    CScriptCheck check(false, CHECK_SITE_TEXT("pFun->GetType() == CTypeMap<T>::TypeOf()", "virtualmachine", 314));
    check << "RInvoke: The return type of script fuction\"" << signature
          << "\" is not compatible with the destination variable of '" << (expected ? expected->name : std::string())
          << "' type.";
    check.Throw();
    // Reached only if Throw returns, so the function still keeps its [[noreturn]] promise.
    throw CScriptInternalError("unreachable");
}

}  // namespace ossel
