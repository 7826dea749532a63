// Native code calling script functions: by function record (InvokeFunction, RInvoke) or by name
// (CallScriptFunction), with argument packs checked against the parameters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ossel/Args.h"
#include "ossel/Exceptions.h"
#include "ossel/Script.h"
#include "ossel/StringObject.h"
#include "ossel/VirtualMachine.h"

namespace ossel {

// Does nothing for a null script; throws "Could not invoke NULL function." (location: the script's
// name) for a null function.
void InvokeFunction(CScript* script, CVirtualMachine* vm, const CScriptFunction* function, const CArgs& args);

// Finds the function by name (exactly or ignoring ASCII case) and runs it with the global machine.
// False when the script is null or lacks the function. Every call that runs is counted.
bool CallScriptFunction(CScript* script, std::string_view name, const CArgs& args, bool exact);
bool CallScriptFunction(CVirtualMachine* vm, CScript* script, std::string_view name, const CArgs& args, bool exact);

// Profiling totals of the calls by name: `count` and `seconds` of the calls that ran, `asked` of every call
// asked for on a script, found or not (a native member that asks raises script events, whether or not the
// script at hand answers them).
struct ScriptCallStats {
    std::uint64_t count = 0;
    double seconds = 0.0;
    std::uint64_t asked = 0;
};
ScriptCallStats& GetScriptCallStats();

template <class T>
struct RInvokeResult;
template <>
struct RInvokeResult<std::int32_t> {
    static CType* Type() { return CTypes::Integer; }
    static void Store(std::int32_t* out, Slot v) { *out = SlotToInt(v); }
};
template <>
struct RInvokeResult<bool> {
    static CType* Type() { return CTypes::Boolean; }
    static void Store(bool* out, Slot v) { *out = v != 0; }
};
template <>
struct RInvokeResult<std::string> {
    static CType* Type() { return CTypes::String; }
    static void Store(std::string* out, Slot v) { *out = ToStdString(SlotToPtr<CStringObject>(v)); }
};

// Throws the result-type mismatch of RInvoke, for the function of that signature (CScript::GetSignature).
[[noreturn]] void ThrowRInvokeMismatch(const std::string& signature, const CType* expected);

// Runs the function, then converts its result into *destination: nothing for a null script, a null
// destination or a void function; a return type other than T's script type throws (after the call).
// The call may end the script and its code with it (a script that replaces itself): nothing of the function
// record is read after it.
template <class T>
void RInvoke(const CScriptFunction* function, CScript* script, CVirtualMachine* vm, T* destination,
             const CArgs& args = NoArgs) {
    if (!script) return;
    const CType* const returnType = function ? function->returnType : nullptr;
    const bool wanted = destination && function && returnType != CTypes::Void;
    const std::string mismatch =
        wanted && returnType != RInvokeResult<T>::Type() ? CScript::GetSignature(function) : std::string();
    InvokeFunction(script, vm, function, args);
    if (!wanted) return;
    if (!mismatch.empty()) ThrowRInvokeMismatch(mismatch, RInvokeResult<T>::Type());
    RInvokeResult<T>::Store(destination, vm->ReturnValue());
}

}  // namespace ossel
