// The Ossel bytecode machine: value stack, return register, string pool and the list of live
// scripts. One machine runs on the main thread; native code enters it through InvokeInternal (and
// the host calls built on it), which guard against stack exhaustion and leave the machine usable
// after any error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ossel/BlockPool.h"
#include "ossel/Script.h"
#include "ossel/Types.h"

namespace ossel {

class CArgs;
class CScriptFunction;

class CVirtualMachine : public CScriptLifeCycleListener {
public:
    // 163,840 slots; the first holds 0 and is never popped.
    static constexpr std::int32_t kStackSlots = 163840;
    // Nesting of interpreter runs through native code (script -> native -> script ...). Each level
    // costs native stack as well: a run is refused at this depth, and also, whatever the depth, when the
    // running thread's native stack has less than a reserve left (a level's size differs widely between
    // builds: a sanitizer build's interpreter frame is tens of kilobytes).
    static constexpr std::int32_t kMaxRunDepth = 256;

    CVirtualMachine();
    ~CVirtualMachine() override;
    CVirtualMachine(const CVirtualMachine&) = delete;
    CVirtualMachine& operator=(const CVirtualMachine&) = delete;

    void OnScriptCreated(CScript* script) override;
    void OnScriptDestroyed(CScript* script) override;

    // Runs function of script from offset until its ret pops a negative return marker. The caller has
    // pushed the arguments last to first and then -1, and pops the arguments afterwards; the result is
    // in ReturnValue(). A runtime error leaving the loop gets the innermost script's name as location
    // when it has none.
    void Run(CScript* script, const CScriptFunction* function, std::int32_t offset);

    // Checks the pack against the function's parameters (count and identical types), pushes it, runs
    // the function and pops it. On any error the stack, frame pointer, names and current script are
    // restored to their values before the call. Unbounded recursion ends in CScriptRuntimeError
    // "stack overflow" with location "InvokeInternal".
    void InvokeInternal(CScript* script, const CScriptFunction* function, const CArgs& args);

    // Stack helpers for native code; each moves the top by one slot.
    void Push(Slot value);
    Slot Pop();
    void PushInt(std::int32_t value) { Push(IntToSlot(value)); }
    void PushFloat(float value) { Push(FloatToSlot(value)); }
    std::int32_t PopInt() { return SlotToInt(Pop()); }
    float PopFloat() { return SlotToFloat(Pop()); }

    // Top back to the base, frame pointer null, return register 0.
    void ResetStack();
    // "st%d:\t%X\n" per slot from the top down, count + 1 slots or until the base (full slot in hex).
    std::string DumpStack(std::int32_t count) const;

    CBlockPool& Pool() { return pool_; }
    const CBlockPool& Pool() const { return pool_; }
    Slot ReturnValue() const { return returnValue_; }
    void SetReturnValue(Slot value) { returnValue_ = value; }
    Slot* ReturnValueAddress() { return &returnValue_; }
    const std::string& FuncName() const { return *funcName_; }
    const std::string& ScriptName() const { return *scriptName_; }
    CScript* CurrentScript() const { return currentScript_; }
    void SetCurrentScript(CScript* script) { currentScript_ = script; }
    const std::vector<CScript*>& LiveScripts() const { return liveScripts_; }
    Slot* StackBase() const { return stack_.get(); }
    Slot* StackTop() const { return stackTop_; }
    Slot* StackLimit() const { return stackLimit_; }
    Slot* FramePointer() const { return framePointer_; }
    std::int32_t RunDepth() const { return runDepth_; }

private:
    // A call into another script's function made inside the loop: where to continue in the caller.
    struct CrossFrame {
        CScript* caller;
        std::int32_t returnOffset;
        const std::string* funcName;
        const std::string* scriptName;
    };

    // The dispatch loop; returns when the entry function returns.
    void Execute(CScript* script, std::int32_t offset, std::size_t crossBase);

    // Out-of-line slow paths of the loop. Each works on the synced stackTop_/framePointer_.
    [[noreturn]] void ThrowStackOverflow();
    [[noreturn]] void ThrowDivideByZero(const CScript* script, std::int32_t offset);
    [[noreturn]] void ThrowDivideOverflow(const CScript* script, std::int32_t offset);
    [[noreturn]] void ThrowUnresolvedGlobal(const CScript* script, std::int32_t index);
    [[noreturn]] void ThrowUnresolvedFunction(const CScript* script, std::int32_t index);
    [[noreturn]] void ThrowNullArray(const CScript* script, std::int32_t offset);
    [[noreturn]] void ThrowLocalReference(const CScript* script, std::int32_t offset);
    [[noreturn]] void ThrowInvalidBytecode();
    [[noreturn]] void ThrowNullProperty(const CScript* script, const char* what, std::int32_t index,
                                        std::int32_t offset);
    // A property reference whose object is gone by the time it is read or written.
    [[noreturn]] void ThrowGoneReference(const CScript* script, const char* what, const interface_property* binding,
                                         std::int32_t offset);
    void DoEcall(CScript* script, std::int32_t index, std::int32_t offset);
    // Returns the number of operand bytes after the name and return-type operands.
    std::int32_t DoDcall(CScript* script, const std::uint8_t* operands, std::int32_t offset);
    Slot DoCast(CScript* script, CType* type, Slot object, std::int32_t offset);
    Slot MakeIntString(std::int32_t value);
    Slot MakeFloatString(float value);

    // The names of the innermost run. They point at the running function's and script's own name
    // texts (which live as long as the running code), so entering a run copies no text.
    const std::string* funcName_;
    const std::string* scriptName_;
    CScript* currentScript_ = nullptr;
    std::vector<CScript*> liveScripts_;
    std::unordered_map<CScript*, std::size_t> liveIndex_;  // each live script's place in liveScripts_
    CBlockPool pool_;
    Slot returnValue_ = 0;
    Slot* framePointer_ = nullptr;
    std::unique_ptr<Slot[]> stack_;
    Slot* stackTop_;
    Slot* stackLimit_;  // one past the last usable slot
    std::int32_t runDepth_ = 0;
    std::vector<CrossFrame> crossFrames_;  // calls into other scripts, innermost last
};

// The machine the host calls go through (the last one constructed; one per program).
CVirtualMachine* GetVirtualMachine();

}  // namespace ossel
