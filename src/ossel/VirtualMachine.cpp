/*
 * Runs compiled script code on one slot stack owned by the machine. Run sets up the context of a
 * run (the current script, the names used in error messages and a hold on the script and its
 * owner), then Execute interprets the bytecode, dispatching either through per-byte threaded code
 * (computed goto) or through a switch over the executable map. Execute keeps the stack and frame
 * pointers in locals, writes them back to stackTop_ and framePointer_ before anything that can
 * throw or run scripts, and reloads them afterwards. A call within a script pushes its return
 * offset, while a call into another script pushes -1 and records a cross frame, so ret crosses
 * scripts without nesting Execute. Fused superinstructions take a fast path only when all of its
 * conditions hold and otherwise run the plain sequence, which raises any error.
 */
#include "ossel/VirtualMachine.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <pthread.h>

#include "ossel/Args.h"
#include "ossel/Exceptions.h"
#include "ossel/NativeStack.h"
#include "ossel/ObjectInterface.h"
#include "ossel/ScriptArray.h"
#include "ossel/StringObject.h"
#include "ossel/Superinstructions.h"

// Dispatch by computed goto where the compiler offers it, else by switch.
#if defined(__GNUC__) && !defined(OSSEL_NO_COMPUTED_GOTO)
#define OSSEL_COMPUTED_GOTO 1
#else
#define OSSEL_COMPUTED_GOTO 0
#endif

// Branch weight hints for the error tests on the hot paths. They affect code layout, not results.
#define OSSEL_UNLIKELY(x) __builtin_expect(!!(x), 0)
#define OSSEL_LIKELY(x) __builtin_expect(!!(x), 1)

namespace ossel {

using namespace fused;

namespace {

// Set by each constructor and cleared only by the destructor of the machine it still points at, so
// GetVirtualMachine returns the most recently constructed live machine, or null.
CVirtualMachine* gVirtualMachine = nullptr;
// funcName_ and scriptName_ hold pointers, not copies, so they need a name that lives as long as
// the program when no function is known.
const std::string kNoName;

// Error messages can be built for references that were never given a type. A null type prints as a
// fixed placeholder instead of being dereferenced.
const std::string& TypeName(const CType* type) {
    static const std::string unknown = "unknown-type";
    return type ? type->name : unknown;
}

// Exponentiation by squaring in uint32, so overflow wraps modulo 2^32 without undefined behaviour.
// For 3^5: b=5 gives result 3 and base 9, b=2 gives base 81, b=1 gives result 243. 2^31 wraps to
// INT_MIN and 2^32 to 0. A zero or negative exponent gives 1, including 0^0 and 2^-1.
std::int32_t IntPow(std::int32_t a, std::int32_t b) {
    if (b <= 0) return 1;
    std::uint32_t result = 1;
    std::uint32_t base = static_cast<std::uint32_t>(a);
    while (b) {
        if (b & 1) result *= base;
        base *= base;
        b >>= 1;
    }
    return static_cast<std::int32_t>(result);
}

// Floats in [-2^31, 2^31) truncate toward zero: 3.9 gives 3 and -3.9 gives -3. Out-of-range
// values, infinities and NaN all give INT_MIN instead of the undefined cast, so 3e9 gives INT_MIN.
std::int32_t FloatToInt(float f) {
    // NaN fails both comparisons.
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT_MIN;
    return static_cast<std::int32_t>(f);
}

#if OSSEL_COMPUTED_GOTO
// The threaded code of a script's code: the handler of each entry of its executable map, rebuilt with
// the map.
void* const* ThreadedCode(CScriptCode* shared, void* const* table) {
    // The threaded array has one handler address per code byte, so an instruction and its operands
    // can be reached by the same byte offset.
    const MapOp* map = ExecutableMap(shared);
    // A length difference is the rebuild trigger. The whole array is rebuilt, so bytes added since
    // the last build get handlers. resize may move the storage, which is why callers fetch data()
    // again through DISPATCH_BASE whenever they enter a script.
    if (shared->threadedLength != shared->executableLength) {
        shared->threaded.resize(shared->executable.size());
        for (std::size_t i = 0; i < shared->executable.size(); ++i) shared->threaded[i] = table[map[i]];
        shared->threadedLength = shared->executableLength;
    }
    return shared->threaded.data();
}
#endif

}  // namespace

// The reserve below the floor takes the native work between two checks: one more level of the
// interpreter with the native calls between two runs, and the frames a pass of the compiler, which
// checks at each level of the tree, may add before its next check.
std::uintptr_t FindStackFloor() {
    // Asks the thread library for the current thread's stack. pthread_getattr_np is a GNU
    // extension, and its attribute object must be destroyed once read.
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 1;
    void* low = nullptr;
    std::size_t size = 0;
    const int found = pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
    // Any failure to learn the stack's bounds gives 1 instead of a computed floor.
    if (found != 0 || !low || size == 0) return 1;
    // An eighth of the stack, at least 512 KiB, but never more than half the stack. An 8 MiB stack
    // reserves 1 MiB, a 1 MiB stack reserves 512 KiB, and a 256 KiB stack is capped at 128 KiB.
    // The floor lies that far above the stack's lowest address.
    const std::size_t reserve = std::min(std::max(size / 8, std::size_t{512} << 10), size / 2);
    return reinterpret_cast<std::uintptr_t>(low) + reserve;
}

// One floor per thread, zero until something stores a value. constinit guarantees that zero needs
// no dynamic initialisation.
constinit thread_local std::uintptr_t tStackFloor = 0;

CVirtualMachine* GetVirtualMachine() { return gVirtualMachine; }

// Pool blocks are exactly one CStringObject in size, and the strings live in them. The base slot
// gets 0 and serves as a sentinel: Pop refuses to remove it, and the first pushed value lands one
// slot above it.
CVirtualMachine::CVirtualMachine()
    : funcName_(&kNoName),
      scriptName_(&kNoName),
      pool_(static_cast<std::int32_t>(sizeof(CStringObject))),
      // Not zeroed: no slot above the top is ever read, and untouched pages cost nothing.
      stack_(new Slot[kStackSlots]) {
    stackTop_ = stack_.get();
    // One past the last slot. Pushes compare against it, so the slot just below it is the highest
    // one ever written.
    stackLimit_ = stack_.get() + kStackSlots;
    *stackTop_ = 0;
    gVirtualMachine = this;
}

// The pool's strings were constructed in pool memory, so their destructors must be called here by
// hand for each allocated block. Freed blocks are skipped.
CVirtualMachine::~CVirtualMachine() {
    // Strings still in the pool give back their texts; the pool memory goes with the machine.
    for (std::int32_t i = 0; i < pool_.BlockCount(); ++i) {
        if (pool_.IsAllocated(i)) static_cast<CStringObject*>(pool_.BlockAt(i))->~CStringObject();
    }
    // Scripts that outlive the machine must not call back into it.
    for (CScript* script : liveScripts_) {
        // Only scripts whose listener is still this machine are detached. A script listening to
        // another object keeps its listener.
        if (script->listener == this) script->listener = nullptr;
    }
    if (gVirtualMachine == this) gVirtualMachine = nullptr;
}

// Every game object has a script of its own: a search of the whole list at each creation and deletion made
// making (and ending) n objects cost n squared. The index finds a script's place at once; a deleted one's
// place takes the list's last entry, so the list's order is not the order of creation.
void CVirtualMachine::OnScriptCreated(CScript* script) {
    // emplace fails for a script already present, which makes a second registration a no-op.
    // Otherwise the new entry's index is the position push_back is about to fill.
    if (!liveIndex_.emplace(script, liveScripts_.size()).second) return;
    liveScripts_.push_back(script);
}

// Swap-remove in constant time: from [A, B, C], removing A pops C, writes it to A's place and
// re-indexes it, giving [C, B]. A script that was never registered, or was already removed, is
// ignored.
void CVirtualMachine::OnScriptDestroyed(CScript* script) {
    const auto it = liveIndex_.find(script);
    if (it == liveIndex_.end()) return;
    const std::size_t index = it->second;
    liveIndex_.erase(it);
    CScript* last = liveScripts_.back();
    liveScripts_.pop_back();
    if (last == script) return;
    liveScripts_[index] = last;
    liveIndex_[last] = index;
}

// --- Stack helpers ----------------------------------------------------------------------------

void CVirtualMachine::Push(Slot value) {
    // Throws before writing past the highest usable slot, the same bound the interpreter's NEED
    // checks use.
    if (stackTop_ + 1 >= stackLimit_) ThrowStackOverflow();
    *++stackTop_ = value;
}

Slot CVirtualMachine::Pop() {
    // The base slot is the sentinel, so popping down to it counts as underflow.
    if (stackTop_ <= stack_.get()) throw CScriptInternalError("VM stack underflow");
    return *stackTop_--;
}

// Drops everything above the sentinel and clears the frame pointer and the return register, the
// state a fresh call expects.
void CVirtualMachine::ResetStack() {
    stackTop_ = stack_.get();
    framePointer_ = nullptr;
    returnValue_ = 0;
}

// Prints count + 1 lines from the top down (st0 is the top slot) and stops at the base sentinel.
// With count 2 on a stack of one value it prints that value and the sentinel.
std::string CVirtualMachine::DumpStack(std::int32_t count) const {
    std::string text;
    char line[64];
    for (std::int32_t i = 0; i <= count && stackTop_ - i >= stack_.get(); ++i) {
        std::snprintf(line, sizeof line, "st%d:\t%" PRIXPTR "\n", i, static_cast<std::uintptr_t>(stackTop_[-i]));
        text += line;
    }
    return text;
}

// --- Entry ------------------------------------------------------------------------------------

namespace {

// A run's hold on its script and on the object the script runs for: neither goes while the run is under
// way, whatever the script calls. The owner is the one of the run's start (a script replaced meanwhile has
// lost it), and it is let go before the script: its end may delete the script, which then waits for this run.
// An end carried out there runs scripts of its own ("OnDestroy"), which leave the run's result as it was.
class CRunHold {
public:
    // The owner is read once, at the start of the run, so a later change of script->owner doesn't
    // change which owner is released. Both are taken in order script then owner, and the
    // destructor releases them in reverse.
    CRunHold(CVirtualMachine& vm, CScript* script) : vm_(vm), script_(script), owner_(script->owner) {
        script_->StartOfRun();
        if (owner_) owner_->StartOfRun();
    }
    ~CRunHold() {
        if (owner_) {
            const Slot result = vm_.ReturnValue();
            owner_->EndOfRun();
            vm_.SetReturnValue(result);
        }
        CScript::EndOfRun(script_);
    }
    CRunHold(const CRunHold&) = delete;
    CRunHold& operator=(const CRunHold&) = delete;

private:
    CVirtualMachine& vm_;
    CScript* script_;
    CScriptOwner* owner_;
};

}  // namespace

// Depth and native stack are checked before the hold is taken or any state changes, so an overflow
// leaves the machine as it was.
void CVirtualMachine::Run(CScript* script, const CScriptFunction* function, std::int32_t offset) {
    if (runDepth_ >= kMaxRunDepth || NativeStackLow()) ThrowStackOverflow();
    const CRunHold hold(*this, script);
    const std::string* oldFunc = funcName_;
    const std::string* oldScript = scriptName_;
    CScript* oldCurrent = currentScript_;
    funcName_ = function ? &function->name : &kNoName;
    scriptName_ = &script->Name();
    script->gcDirty = 1;
    currentScript_ = script;
    // Cross frames at or below this count belong to outer runs. Execute's ret returns to native
    // code only when none of this run's frames remain, and the error paths cut the list back to
    // this count.
    std::size_t crossBase = crossFrames_.size();
    ++runDepth_;
    // Both catch blocks restore the same saved state before rethrowing. The first also names the
    // error after the script that was current at the fault, which after a cross-script call may be
    // a base script. A location already set by an inner run is kept.
    try {
        Execute(script, offset, crossBase);
    } catch (CExceptionLocation& error) {
        // The script whose code was running at the fault names the error.
        if (error.location.empty()) error.location = currentScript_ ? currentScript_->Name() : script->Name();
        crossFrames_.resize(crossBase);
        --runDepth_;
        currentScript_ = oldCurrent;
        funcName_ = oldFunc;
        scriptName_ = oldScript;
        throw;
    } catch (...) {
        crossFrames_.resize(crossBase);
        --runDepth_;
        currentScript_ = oldCurrent;
        funcName_ = oldFunc;
        scriptName_ = oldScript;
        throw;
    }
    --runDepth_;
    currentScript_ = oldCurrent;
    funcName_ = oldFunc;
    scriptName_ = oldScript;
}

// Types match by pointer identity, since each type exists once in the type table. A count
// mismatch, or any parameter of a different type, raises an error listing both signatures.
void CVirtualMachine::InvokeInternal(CScript* script, const CScriptFunction* function, const CArgs& args) {
    const std::int32_t n = function->GetParamsCount();
    CType* const* types = args.GetTypes();
    bool match = args.GetCount() == n;
    for (std::int32_t i = 0; match && i < n; ++i)
        match = types[i] == function->params[static_cast<std::size_t>(i)].type;
    if (!match) {
        auto head = TypeName(function->returnType) + " " + function->name + " (";
        std::string declared, expected;
        for (std::int32_t i = 0; i < n; ++i) {
            if (i) declared += ", ";
            declared += TypeName(function->params[static_cast<std::size_t>(i)].type);
        }
        for (std::int32_t i = 0; i < args.GetCount(); ++i) {
            if (i) expected += ", ";
            expected += TypeName(types[i]);
        }
        throw CScriptRuntimeError(
            "Invoke of script function from C++ failed.\n\nFunction is defined in script as:\n\n\t" + head + declared +
                ")\n\nThe application expected this signature:\n\n\t" + head + expected + ")\n",
            "Invoke");
    }
    // Room for the n arguments and the -1 return marker.
    if (stackTop_ + n + 1 >= stackLimit_) ThrowStackOverflow();
    Slot* const savedTop = stackTop_;
    Slot* const savedFrame = framePointer_;
    const Slot* values = args.GetValues();
    // Pushes the last argument first, so values[0] ends just below the marker. The marker makes
    // the callee's ret return to native code instead of jumping to an offset.
    for (std::int32_t i = n - 1; i >= 0; --i) *++stackTop_ = values[i];
    *++stackTop_ = -1;
    try {
        Run(script, function, function->codeOffset);
    } catch (...) {
        // Unwind what the failed call left on the stack, so the next call starts clean.
        stackTop_ = savedTop;
        framePointer_ = savedFrame;
        throw;
    }
    // ret has already popped the marker, so only the n arguments remain to drop. The result stays
    // in the return register.
    stackTop_ -= n;
}

// --- Slow paths -------------------------------------------------------------------------------

void CVirtualMachine::ThrowStackOverflow() { throw CScriptRuntimeError("stack overflow", "InvokeInternal"); }

void CVirtualMachine::ThrowInvalidBytecode() { throw CScriptRuntimeError("Invalid bytecode"); }

void CVirtualMachine::ThrowDivideByZero(const CScript* script, std::int32_t offset) {
    throw CScriptRuntimeError("Integer division by zero at line " + script->LineText(offset));
}

void CVirtualMachine::ThrowDivideOverflow(const CScript* script, std::int32_t offset) {
    throw CScriptRuntimeError("Integer overflow in division at line " + script->LineText(offset));
}

void CVirtualMachine::ThrowUnresolvedGlobal(const CScript* script, std::int32_t index) {
    const GlobalRef& ref = script->globalRefs[static_cast<std::size_t>(index)];
    // The global's name comes from the script's string constants, so the message names the
    // variable as written in the script.
    throw CScriptRuntimeError("Unresolved reference to variable \"" + script->GetStringConstant(ref.nameIndex) + "\".");
}

void CVirtualMachine::ThrowUnresolvedFunction(const CScript* script, std::int32_t index) {
    const FunctionRef& ref = script->functionRefs[static_cast<std::size_t>(index)];
    throw CScriptRuntimeError("Unresolved reference to function \"" + script->GetStringConstant(ref.nameIndex) + "\".");
}

void CVirtualMachine::ThrowNullArray(const CScript* script, std::int32_t offset) {
    throw CScriptRuntimeError("Trying to index a NULL array at line " + script->LineText(offset));
}

void CVirtualMachine::ThrowLocalReference(const CScript* script, std::int32_t offset) {
    const CScriptFunction* function = script->FunctionAt(offset);
    throw CScriptRuntimeError("Function \"" + (function ? function->name : std::string()) +
                              "\" returns a reference to its own local variable or parameter at line " +
                              script->LineText(offset));
}

void CVirtualMachine::ThrowNullProperty(const CScript* script, const char* what, std::int32_t index,
                                        std::int32_t offset) {
    // The binding is checked first, so a property that was never linked reports that, even when
    // the object is also NULL.
    const PropertyRef& ref = script->code->propertyRefs[static_cast<std::size_t>(index)];
    std::string member = script->GetStringConstant(ref.classIndex) + "." + script->GetStringConstant(ref.propertyIndex);
    if (!ref.binding) throw CScriptRuntimeError("Property \"" + member + "\" is not linked.");
    throw CScriptRuntimeError(std::string(what) + "\"" + member + "\" of NULL object at line " +
                              script->LineText(offset));
}

void CVirtualMachine::ThrowGoneReference(const CScript* script, const char* what, const interface_property* binding,
                                         std::int32_t offset) {
    throw CScriptRuntimeError(std::string(what) + "\"" + binding->GetName() + "\" of NULL object at line " +
                              script->LineText(offset));
}

// Slow path of ecall: raises the unlinked and NULL-object errors with full names, and describes
// the binding when needed.
void CVirtualMachine::DoEcall(CScript* script, std::int32_t index, std::int32_t offset) {
    MethodRef& ref = script->code->methodRefs[static_cast<std::size_t>(index)];
    interface_method* binding = ref.binding;
    if (!binding) {
        throw CScriptRuntimeError("Method \"" + script->GetStringConstant(ref.classIndex) + "." +
                                  script->GetStringConstant(ref.methodIndex) + "\" is not linked.");
    }
    // The description (parameter count, whether a value is returned) is cached per binding. A
    // reference relinked to another binding gets described again on its next call.
    if (ref.describedBinding != binding) {
        const std::vector<CType*>* params = binding->GetParamTypes();
        ref.paramCount = static_cast<std::int32_t>(params ? params->size() : 0);
        ref.returnsValue = binding->GetReturnType() != CTypes::Void;
        ref.describedBinding = binding;
    }
    const std::int32_t n = ref.paramCount;
    // The object sits on top, above its arguments, and is popped before the call.
    CObjectInterface* object = SlotToPtr<CObjectInterface>(*stackTop_--);
    if (!object) {
        const CScriptFunction* function = script->FunctionAt(offset);
        throw CScriptRuntimeError(
            "Trying  to access method \"" + script->GetStringConstant(ref.classIndex) + "." +
            script->GetStringConstant(ref.methodIndex) + "\" of NULL object in script function \"" +
            (function ? function->name : std::string()) + " at line " + script->LineText(offset) + "\".");
    }
    // The arguments occupy the n slots ending at the new top: for n = 2 they are stackTop_ - 1 and
    // stackTop_, first argument lowest. currentScript_ is set back afterwards because the method
    // may have run other scripts.
    binding->Call(this, object, &returnValue_, n, stackTop_ - n + 1, nullptr);
    currentScript_ = script;
    stackTop_ -= n;
    if (ref.returnsValue) *++stackTop_ = returnValue_;
}

// Dynamic call: the method is looked up by name on the object at run time. Its operands are an
// int32 name index, the return type the compiler deduced, a signed argument count byte and one
// type per argument. The return value is the operand length after the name, which Execute adds to
// ip.
std::int32_t CVirtualMachine::DoDcall(CScript* script, const std::uint8_t* operands, std::int32_t offset) {
    const std::int32_t nameIndex = ReadCodeInt32(operands);
    CType* const deduced = ReadCodeType(operands + 4);
    // A signed byte, and negative counts are refused, so argc is 0 to 127 and always fits
    // types[128].
    const auto argc = static_cast<std::int32_t>(static_cast<std::int8_t>(operands[4 + kTypeOperandSize]));
    if (argc < 0) ThrowInvalidBytecode();
    CType* types[128];
    std::memcpy(types, operands + 5 + kTypeOperandSize, static_cast<std::size_t>(argc) * sizeof(CType*));
    const std::string name = script->GetStringConstant(nameIndex);

    CObjectInterface* object = SlotToPtr<CObjectInterface>(*stackTop_--);
    if (!object) {
        throw CScriptRuntimeError("Trying to access method \"" + name + "\" of a NULL object at line " +
                                  script->LineText(offset));
    }
    interface_method* method = object->FindMethod(name.c_str());
    if (!method) throw CScriptRuntimeError("The object does not expose method \"" + name + "\".");
    CType* returnType = method->GetReturnType();
    // Bool slots hold 0 or 1 as ints, so a bool result may stand where int was deduced. Any other
    // difference is an error.
    if (returnType != deduced && !(returnType == CTypes::Boolean && deduced == CTypes::Integer)) {
        throw CScriptRuntimeError("The return value type '" + TypeName(returnType) + "' of \"" + name +
                                  "\" differs from the deduced '" + TypeName(deduced) + "'.");
    }
    method->CheckArgCount(argc);
    method->CheckArgTypes(types);
    method->Call(this, object, &returnValue_, argc, stackTop_ - argc + 1, types);
    currentScript_ = script;
    stackTop_ -= argc;
    // The push follows the deduced type, so an int-deduced call of a bool method still leaves its
    // result on the stack.
    if (deduced != CTypes::Void) *++stackTop_ = returnValue_;
    return 5 + kTypeOperandSize + argc * kTypeOperandSize;
}

// A failed conversion gives NULL, because CastObject answers null for an object outside the class.
// Only an exception thrown by CastObject becomes a script error naming the function and line.
Slot CVirtualMachine::DoCast(CScript* script, CType* type, Slot object, std::int32_t offset) {
    try {
        return PtrToSlot(type->CastObject(SlotToPtr<CObjectInterface>(object)));
    } catch (const std::exception&) {
        const CScriptFunction* function = script->FunctionAt(offset);
        throw CScriptRuntimeError("Failed to cast object in script function \"" +
                                  (function ? function->name : std::string()) + "\" at line " +
                                  script->LineText(offset));
    }
}

// The buffer fits the longest case, 11 characters with the sign. For -2147483648 the magnitude is
// 0 - 0x80000000 = 2147483648 in uint32, whose digits are written right to left before the '-'.
// For 0 the loop still writes one '0'.
Slot CVirtualMachine::MakeIntString(std::int32_t value) {
    // The digits from the right, through the unsigned magnitude (INT_MIN has no positive twin).
    char text[12];
    char* end = text + sizeof text;
    char* p = end;
    std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) *--p = '-';
    return PtrToSlot(NewString(this, std::string_view(p, static_cast<std::size_t>(end - p))));
}

Slot CVirtualMachine::MakeFloatString(float value) { return PtrToSlot(NewString(this, FormatFloat4(value))); }

// --- The interpreter --------------------------------------------------------------------------

void CVirtualMachine::Execute(CScript* script, std::int32_t offset, std::size_t crossBase) {
    // sp and fp are private copies of stackTop_ and framePointer_. Any call that reads the stack,
    // runs scripts or throws must be preceded by SYNC, and RELOAD must follow any call that moved
    // them.
    Slot* sp = stackTop_;
    Slot* fp = framePointer_;
    // NEED(n) fails when sp + n passes this slot, so n pushes still fit.
    Slot* const last = stackLimit_ - 1;  // the highest usable slot
    CScriptCode* shared = script->code;
    // Absolute jump targets, call offsets and OFFSET() are byte offsets from this pointer.
    const std::uint8_t* code = shared->code.Data();  // operands are read here
    const std::uint8_t* ip = code + offset;
    GlobalRef* globalRefs = script->globalRefs.data();
    FunctionRef* functionRefs = script->functionRefs.data();

// Writing back before a throw matters too: callers such as InvokeInternal and Run unwind from the
// state the machine holds.
#define SYNC() (stackTop_ = sp, framePointer_ = fp)
#define RELOAD() (sp = stackTop_, fp = framePointer_)
// Taken after the operands are read, it points past the current instruction. call pushes it as the
// return offset, and the error paths pass it for the line lookup.
#define OFFSET() static_cast<std::int32_t>(ip - code)
// Writes sp back before throwing, so the machine's stack pointer is current when the error leaves
// Execute.
#define NEED(n)                            \
    if (OSSEL_UNLIKELY(sp + (n) > last)) { \
        SYNC();                            \
        ThrowStackOverflow();              \
    }
// Every cached per-script pointer changes together, dispatchBase included, because the threaded
// code or map belongs to the script's code. Dispatching with another script's base would jump by
// the wrong bytes.
#define ENTER_SCRIPT(s)                                                                                     \
    (script = (s), shared = script->code, code = shared->code.Data(), dispatchBase = DISPATCH_BASE(shared), \
     globalRefs = script->globalRefs.data(), functionRefs = script->functionRefs.data())
// Advances ip past the 4-byte operand and yields the value read at its old position, so handlers
// can use the operand in one expression.
#define INT_OPERAND() (ip += 4, ReadCodeInt32(ip - 4))
// Calls a described method binding on a live object with its arguments on top of the stack, then leaves
// the result there when the method has one. The reference's counts are read before the call, which may
// link more code.
#define CALL_DESCRIBED(binding, object, ref)                                                  \
    do {                                                                                      \
        const std::int32_t argCount = (ref).paramCount;                                       \
        const bool hasResult = (ref).returnsValue;                                            \
        SYNC();                                                                               \
        (binding)->Call(this, (object), &returnValue_, argCount, sp - argCount + 1, nullptr); \
        currentScript_ = script;                                                              \
        sp = stackTop_ - argCount;                                                            \
        fp = framePointer_;                                                                   \
        if (hasResult) *++sp = returnValue_;                                                  \
    } while (0)

#if OSSEL_COMPUTED_GOTO
    // Label addresses exist only inside this function, so the table is filled here, once for all
    // machines and threads. The acquire load skips the lock once ready; the recheck under the
    // mutex stops a second filler; the release store publishes the filled table.
    static void* table[kMapOpCount];
    static std::atomic<bool> tableReady{false};
    static std::mutex tableMutex;
    if (OSSEL_UNLIKELY(!tableReady.load(std::memory_order_acquire))) {
        std::lock_guard<std::mutex> lock(tableMutex);
        if (!tableReady.load(std::memory_order_relaxed)) {
            // Every map value without a handler jumps to op_invalid, which raises the
            // invalid-bytecode error instead of jumping to an unset address.
            for (void*& entry : table) entry = &&op_invalid;
// Each plain opcode's value indexes its handler; the superinstruction ids below are filled the
// same way.
#define OSSEL_OP_LABEL(id, value, format, listing) table[value] = &&op_##id;
            OSSEL_OPCODES(OSSEL_OP_LABEL)
#undef OSSEL_OP_LABEL
#define X(id, text) table[id] = &&op_##id;
            OSSEL_SUPERINSTRUCTIONS
#undef X
            tableReady.store(true, std::memory_order_release);
        }
    }
    // Direct threading: the threaded code holds the handler of each code byte's map entry, so a
    // dispatch is one indirect jump through base + 8 * ip (one addressing mode, no table lookup).
#define DISPATCH_BASE(s) \
    (reinterpret_cast<std::uintptr_t>(ThreadedCode(s, table)) - 8 * reinterpret_cast<std::uintptr_t>(code))
    // With this base, base + 8 * ip is the threaded entry of the byte at ip: for ip = code + 10 it
    // is threaded[10].
    std::uintptr_t dispatchBase = DISPATCH_BASE(shared);
// ip is incremented after the address is taken, so every handler starts with ip one past its
// opcode byte, at its first operand.
#define DISPATCH() goto** reinterpret_cast<void* const*>(dispatchBase + 8 * reinterpret_cast<std::uintptr_t>(ip++))
// A superinstruction that cannot take its fast path runs the plain instruction at its start (ip is
// still one past it) and so the plain sequence.
#define BAIL() goto* table[ip[-1]]
// Both label forms name the handler op_<id>; in threaded mode a handler is a plain label, not a
// case.
#define CASE(id) op_##id
#define CASE_F(id) op_##id
    DISPATCH();
#else
    // The executable map holds one 16-bit entry per code byte; with this base the entry of the byte at
    // p is at base + 2 * p.
#define DISPATCH_BASE(s) \
    (reinterpret_cast<std::uintptr_t>(ExecutableMap(s)) - 2 * reinterpret_cast<std::uintptr_t>(code))
    // For ip = code + 10 this reads map entry 10, two bytes per entry.
    std::uintptr_t dispatchBase = DISPATCH_BASE(shared);
    MapOp op;
#define DISPATCH() goto dispatch
#define BAIL()            \
    {                     \
        op = ip[-1];      \
        goto dispatch_op; \
    }
#define CASE(id) case static_cast<MapOp>(Op::id)
#define CASE_F(id) case id
dispatch:
    op = *reinterpret_cast<const MapOp*>(dispatchBase + 2 * reinterpret_cast<std::uintptr_t>(ip));
    ++ip;
// BAIL enters here with op already set from the raw code byte, skipping the map lookup.
dispatch_op:
    switch (op)
#endif
    {
        CASE(nop) : DISPATCH();
        CASE(zero) : {
            NEED(1);
            *++sp = 0;
            DISPATCH();
        }
        CASE(one) : {
            NEED(1);
            *++sp = 1;
            DISPATCH();
        }
        // pushint and the other pushes run NEED before writing, so a full stack throws instead of
        // overwriting memory past the last slot.
        CASE(pushint) : {
            NEED(1);
            *++sp = IntToSlot(INT_OPERAND());
            DISPATCH();
        }
        CASE(pushfloat) : {
            NEED(1);
            *++sp = FloatToSlot(ReadCodeFloat(ip));
            ip += 4;
            DISPATCH();
        }
        // The constant's pointer is pushed as it is, with no new string made.
        CASE(pushstring) : {
            NEED(1);
            *++sp = PtrToSlot(shared->stringConstants[static_cast<std::size_t>(INT_OPERAND())]);
            DISPATCH();
        }
        // NULL reads as the empty text, so NULL + b yields b's own object and a + NULL leaves a on
        // top, with nothing allocated. A non-NULL string of length 0 still takes the concatenation
        // path.
        CASE(string_cat) : {
            Slot b = *sp--;
            Slot a = *sp;
            if (!b) DISPATCH();
            if (!a) {
                *sp = b;
                DISPATCH();
            }
            // The allocation may throw, so the machine's stack pointer must be current first.
            SYNC();
            *sp = PtrToSlot(NewStringConcat(this, SlotToPtr<CStringObject>(a), SlotToPtr<CStringObject>(b)));
            DISPATCH();
        }
        // The return register holds a called function's result until code loads it here.
        CASE(load_a) : {
            NEED(1);
            *++sp = returnValue_;
            DISPATCH();
        }
        CASE(store_a) : {
            returnValue_ = *sp--;
            DISPATCH();
        }
        // store_a of a reference result: the address may not lie in the returning call's arguments
        // (the operand counts them), its frame or above, which the next calls overwrite.
        CASE(store_ref_a) : {
            // The operand is the returning function's parameter count. With fp at slot 100 and 2
            // parameters, any address from slot 98 up to the end of the stack is refused, while
            // addresses below (a caller's locals) and outside the stack pass.
            const std::int32_t params = INT_OPERAND();
            const auto target = static_cast<std::uintptr_t>(*sp);
            if (OSSEL_UNLIKELY(target >= reinterpret_cast<std::uintptr_t>(fp - params) &&
                               target < reinterpret_cast<std::uintptr_t>(stackLimit_))) {
                SYNC();
                ThrowLocalReference(script, OFFSET());
            }
            returnValue_ = *sp--;
            DISPATCH();
        }
        // After pushsf, fp[0] is the return target and fp[1] the caller's saved fp. Negative
        // offsets reach the arguments the caller pushed below them.
        CASE(load) : {
            NEED(1);
            Slot v = fp[INT_OPERAND()];
            *++sp = v;
            DISPATCH();
        }
        // The address stays valid only while this frame exists, which is why store_ref_a refuses
        // to return such an address.
        CASE(load_ref) : {
            NEED(1);
            Slot* p = fp + INT_OPERAND();
            *++sp = PtrToSlot(p);
            DISPATCH();
        }
        CASE(store) : {
            fp[INT_OPERAND()] = *sp--;
            DISPATCH();
        }
        // Global accesses mark the owning script for the collector: a derived script may store a string
        // into a base script's global (directly or through the array or reference it loads).
        CASE(gload) : {
            // The resolution check runs before NEED, so an unresolved global reports that error
            // even on a full stack.
            std::int32_t g = INT_OPERAND();
            GlobalRef& ref = globalRefs[g];
            if (OSSEL_UNLIKELY(!ref.address || !ref.owner)) {
                SYNC();
                ThrowUnresolvedGlobal(script, g);
            }
            // The owner may be a base script rather than the running one, and the mark goes on the
            // owner, whose global this is.
            ref.owner->gcDirty = 1;
            NEED(1);
            *++sp = *ref.address;
            DISPATCH();
        }
        CASE(gload_ref) : {
            std::int32_t g = INT_OPERAND();
            GlobalRef& ref = globalRefs[g];
            if (OSSEL_UNLIKELY(!ref.address || !ref.owner)) {
                SYNC();
                ThrowUnresolvedGlobal(script, g);
            }
            ref.owner->gcDirty = 1;
            NEED(1);
            *++sp = PtrToSlot(ref.address);
            DISPATCH();
        }
        CASE(gstore) : {
            std::int32_t g = INT_OPERAND();
            GlobalRef& ref = globalRefs[g];
            if (OSSEL_UNLIKELY(!ref.address || !ref.owner)) {
                SYNC();
                ThrowUnresolvedGlobal(script, g);
            }
            ref.owner->gcDirty = 1;
            *ref.address = *sp--;
            DISPATCH();
        }
        // Get replaces the object slot with the value, so the stack depth is unchanged. SYNC comes
        // first because Get receives the machine.
        CASE(eload) : {
            std::int32_t p = INT_OPERAND();
            const PropertyRef& ref = shared->propertyRefs[static_cast<std::size_t>(p)];
            CObjectInterface* const object = SlotToPtr<CObjectInterface>(*sp);
            if (OSSEL_UNLIKELY(!object || !ref.binding)) {
                SYNC();
                ThrowNullProperty(script, "Trying to read property ", p, OFFSET());
            }
            SYNC();
            *sp = ref.binding->Get(this, object);
            DISPATCH();
        }
        // Only the raw slot is tested, so a handle of a gone object passes; the two pushed slots,
        // binding then object, form the property-reference layout.
        CASE(eload_ref) : {
            std::int32_t p = INT_OPERAND();
            const PropertyRef& ref = shared->propertyRefs[static_cast<std::size_t>(p)];
            // A gone object passes here: the reference's use resolves it, and refuses it there.
            if (OSSEL_UNLIKELY(!*sp || !ref.binding)) {
                SYNC();
                ThrowNullProperty(script, "Trying to reference property ", p, OFFSET());
            }
            NEED(1);
            Slot object = *sp;
            *sp = PtrToSlot(ref.binding);
            *++sp = object;
            DISPATCH();
        }
        // The object is on top with the value below it; both are popped after Set.
        CASE(estore) : {
            std::int32_t p = INT_OPERAND();
            const PropertyRef& ref = shared->propertyRefs[static_cast<std::size_t>(p)];
            CObjectInterface* const object = SlotToPtr<CObjectInterface>(sp[0]);
            if (OSSEL_UNLIKELY(!object || !ref.binding)) {
                SYNC();
                ThrowNullProperty(script, "Trying to write to property ", p, OFFSET());
            }
            SYNC();
            ref.binding->Set(object, sp[-1]);
            sp -= 2;
            DISPATCH();
        }
        CASE(pop) : {
            --sp;
            DISPATCH();
        }
        // The count comes from the compiler, and nothing checks it against the stack's depth.
        CASE(popn) : {
            sp -= INT_OPERAND();
            DISPATCH();
        }
        // The slot below the saved fp, holding the return target pushed by call, becomes fp[0].
        CASE(pushsf) : {
            NEED(1);
            *++sp = PtrToSlot(fp);
            fp = sp - 1;
            DISPATCH();
        }
        // Restores the caller's frame from the slot pushsf wrote; the return target is then on top
        // for ret.
        CASE(popsf) : {
            fp = SlotToPtr<Slot>(*sp--);
            DISPATCH();
        }
        CASE(deref) : {
            *sp = *SlotToPtr<Slot>(*sp);
            DISPATCH();
        }
        // The two slots of a property reference become one: the value replaces the binding, and
        // the object slot is dropped.
        CASE(pderef) : {
            auto* binding = SlotToPtr<interface_property>(sp[-1]);
            CObjectInterface* const object = SlotToPtr<CObjectInterface>(sp[0]);
            --sp;
            SYNC();
            if (OSSEL_UNLIKELY(!object)) ThrowGoneReference(script, "Trying to read property ", binding, OFFSET());
            *sp = binding->Get(this, object);
            DISPATCH();
        }
        // Writes through the reference below the value and pops only the value, so the reference
        // stays on top.
        CASE(rstore) : {
            *SlotToPtr<Slot>(sp[-1]) = sp[0];
            --sp;
            DISPATCH();
        }
        // Binding, object and value occupy the top three slots. Set gets the value, which is then
        // popped, leaving the two-slot reference.
        CASE(prstore) : {
            SYNC();
            CObjectInterface* const object = SlotToPtr<CObjectInterface>(sp[-1]);
            if (OSSEL_UNLIKELY(!object)) {
                ThrowGoneReference(script, "Trying to write to property ", SlotToPtr<interface_property>(sp[-2]),
                                   OFFSET());
            }
            SlotToPtr<interface_property>(sp[-2])->Set(object, sp[0]);
            --sp;
            DISPATCH();
        }
        // Arrays that keep their elements as slots are indexed in place; any other array, and every
        // index out of range, goes through the array's own GetAt/RefAt (which raise the range error).
        CASE(cload) : {
            auto* array = SlotToPtr<CArrayInterface>(sp[-1]);
            if (OSSEL_UNLIKELY(!array)) {
                SYNC();
                ThrowNullArray(script, OFFSET());
            }
            // The cast to uint32 makes a negative index huge, so one comparison rejects both ends:
            // -1 becomes 0xFFFFFFFF and goes to GetAt.
            const auto index = static_cast<std::uint32_t>(SlotToInt(sp[0]));
            if (OSSEL_LIKELY(index < static_cast<std::uint32_t>(array->SlotCount()))) {
                sp[-1] = array->Slots()[index];
            } else {
                SYNC();
                // GetAt writes the element (or raises its range error) into the array's slot,
                // which the pop below leaves as the top.
                array->GetAt(SlotToInt(sp[0]), &sp[-1]);
            }
            --sp;
            DISPATCH();
        }
        CASE(cload_ref) : {
            auto* array = SlotToPtr<CArrayInterface>(sp[-1]);
            if (OSSEL_UNLIKELY(!array)) {
                SYNC();
                ThrowNullArray(script, OFFSET());
            }
            const auto index = static_cast<std::uint32_t>(SlotToInt(sp[0]));
            if (OSSEL_LIKELY(index < static_cast<std::uint32_t>(array->SlotCount()))) {
                sp[-1] = PtrToSlot(array->Slots() + index);
            } else {
                SYNC();
                // RefAt handles arrays without slot storage and the out-of-range case, as GetAt
                // does for reads.
                sp[-1] = PtrToSlot(array->RefAt(SlotToInt(sp[0])));
            }
            --sp;
            DISPATCH();
        }
        CASE(itof) : {
            *sp = FloatToSlot(static_cast<float>(SlotToInt(*sp)));
            DISPATCH();
        }
        // ftoi goes through FloatToInt, so NaN or an out-of-range float yields INT_MIN instead of
        // undefined behaviour.
        CASE(ftoi) : {
            *sp = IntToSlot(FloatToInt(SlotToFloat(*sp)));
            DISPATCH();
        }
        // itob converts ints and object pointers alike: the whole slot is tested (an int is
        // sign-extended, so that is its 32-bit value; a pointer's low half may be zero).
        CASE(itob) : {
            // Also an object's truth: a gone object is false.
            *sp = !handles::IsNullSlot(*sp);
            DISPATCH();
        }
        CASE(ftob) : {
            *sp = SlotToFloat(*sp) != 0.0f;
            DISPATCH();
        }
        // Both a NULL slot and a string of length 0 are false.
        CASE(stob) : {
            const auto* s = SlotToPtr<CStringObject>(*sp);
            *sp = s && s->Length() > 0;
            DISPATCH();
        }
        // SYNC because MakeIntString allocates a string that may throw; -45 becomes "-45".
        CASE(itos) : {
            SYNC();
            *sp = MakeIntString(SlotToInt(*sp));
            DISPATCH();
        }
        CASE(ftos) : {
            SYNC();
            *sp = MakeFloatString(SlotToFloat(*sp));
            DISPATCH();
        }
        // The type operand follows the opcode; a NULL object is left as NULL without calling
        // DoCast.
        CASE(cast) : {
            CType* type = ReadCodeType(ip);
            ip += kTypeOperandSize;
            // Only non-NULL slots are converted; DoCast may throw, so the stack is synced first.
            if (*sp) {
                SYNC();
                *sp = DoCast(script, type, *sp, OFFSET());
            }
            DISPATCH();
        }

// b is the top slot and a the one below it; the result replaces a, one slot fewer. Comparisons
// built on it push 0 or 1.
#define INT_BINARY(expr)                   \
    {                                      \
        std::int32_t b = SlotToInt(*sp--); \
        std::int32_t a = SlotToInt(*sp);   \
        *sp = (expr);                      \
        DISPATCH();                        \
    }
// The value to combine is on top with a reference below it; the result is written through the
// reference, and the reference stays on top.
#define INT_COMPOUND(expr)                   \
    {                                        \
        std::int32_t b = SlotToInt(*sp--);   \
        Slot* target = SlotToPtr<Slot>(*sp); \
        std::int32_t a = SlotToInt(*target); \
        *target = (expr);                    \
        DISPATCH();                          \
    }
// The float counterpart of INT_BINARY; the bit pattern of the result goes back into a slot.
#define FLOAT_BINARY(expr)            \
    {                                 \
        float b = SlotToFloat(*sp--); \
        float a = SlotToFloat(*sp);   \
        *sp = (expr);                 \
        DISPATCH();                   \
    }
// As INT_COMPOUND, but on the float bits the reference points to.
#define FLOAT_COMPOUND(expr)                 \
    {                                        \
        float b = SlotToFloat(*sp--);        \
        Slot* target = SlotToPtr<Slot>(*sp); \
        float a = SlotToFloat(*target);      \
        *target = (expr);                    \
        DISPATCH();                          \
    }
#define U(x) static_cast<std::uint32_t>(x)
// Runs before INT_BINARY pops, so *sp is still the divisor.
#define CHECK_DIVISOR()                        \
    if (OSSEL_UNLIKELY(SlotToInt(*sp) == 0)) { \
        SYNC();                                \
        ThrowDivideByZero(script, OFFSET());   \
    }
// INT_MIN / -1 would be 2^31, which int32 cannot hold, so it raises an overflow error instead of
// wrapping.
#define CHECK_QUOTIENT(a)                                         \
    if (OSSEL_UNLIKELY(SlotToInt(*sp) == -1 && (a) == INT_MIN)) { \
        SYNC();                                                   \
        ThrowDivideOverflow(script, OFFSET());                    \
    }

        // Through uint32 the sum wraps: INT_MAX + 1 gives INT_MIN.
        CASE(add) : INT_BINARY(UIntToSlot(U(a) + U(b)));
        CASE(sub) : INT_BINARY(UIntToSlot(U(a) - U(b)));
        CASE(mul) : INT_BINARY(UIntToSlot(U(a) * U(b)));
        CASE(div) : {
            CHECK_DIVISOR();
            CHECK_QUOTIENT(SlotToInt(sp[-1]));
            INT_BINARY(IntToSlot(a / b))
        }
        // The remainder takes the dividend's sign, as in C++: -7 % 3 is -1 and 7 % -3 is 1.
        CASE(mod) : {
            CHECK_DIVISOR();
            // INT_MIN % -1 traps on x86 although its remainder is 0.
            INT_BINARY(IntToSlot(b == -1 ? 0 : a % b))
        }
        // IntPow wraps on overflow and gives 1 for a negative exponent.
        CASE(pow) : INT_BINARY(IntToSlot(IntPow(a, b)));
        CASE(radd) : INT_COMPOUND(UIntToSlot(U(a) + U(b)));
        CASE(rsub) : INT_COMPOUND(UIntToSlot(U(a) - U(b)));
        CASE(rmul) : INT_COMPOUND(UIntToSlot(U(a) * U(b)));
        CASE(rdiv) : {
            CHECK_DIVISOR();
            // The dividend of a compound division is read through the reference.
            CHECK_QUOTIENT(SlotToInt(*SlotToPtr<Slot>(sp[-1])));
            INT_COMPOUND(IntToSlot(a / b))
        }
        CASE(rmod) : {
            CHECK_DIVISOR();
            INT_COMPOUND(IntToSlot(b == -1 ? 0 : a % b))
        }
        CASE(rpow) : INT_COMPOUND(IntToSlot(IntPow(a, b)));
        // Wraps, so negating INT_MIN yields INT_MIN.
        CASE(neg) : {
            *sp = UIntToSlot(0u - U(SlotToInt(*sp)));
            DISPATCH();
        }
        CASE(lognot) : {
            *sp = handles::IsNullSlot(*sp);  // the whole slot: the operand may be an object
            DISPATCH();
        }
        // Pre-increment: the reference stays on top, as with compound assignment.
        CASE(rinc) : {
            Slot* target = SlotToPtr<Slot>(*sp);
            *target = UIntToSlot(U(SlotToInt(*target)) + 1u);
            DISPATCH();
        }
        CASE(rdec) : {
            Slot* target = SlotToPtr<Slot>(*sp);
            *target = UIntToSlot(U(SlotToInt(*target)) - 1u);
            DISPATCH();
        }
        // Post-increment replaces the reference with the old value: for x = 5 the stack gets 5 and
        // x becomes 6.
        CASE(rpostinc) : {
            Slot* target = SlotToPtr<Slot>(*sp);
            std::int32_t old = SlotToInt(*target);
            *target = UIntToSlot(U(old) + 1u);
            *sp = IntToSlot(old);
            DISPATCH();
        }
        CASE(rpostdec) : {
            Slot* target = SlotToPtr<Slot>(*sp);
            std::int32_t old = SlotToInt(*target);
            *target = UIntToSlot(U(old) - 1u);
            *sp = IntToSlot(old);
            DISPATCH();
        }
        CASE(or_) : INT_BINARY(IntToSlot(a | b));
        CASE(xor_) : INT_BINARY(IntToSlot(a ^ b));
        CASE(and_) : INT_BINARY(IntToSlot(a & b));
        CASE(ror) : INT_COMPOUND(IntToSlot(a | b));
        CASE(rxor) : INT_COMPOUND(IntToSlot(a ^ b));
        CASE(rand) : INT_COMPOUND(IntToSlot(a & b));
        // The shift count is masked to 0..31, so a count of 33 shifts by 1. shr is arithmetic,
        // keeping the sign: -8 >> 1 gives -4.
        CASE(shl) : INT_BINARY(UIntToSlot(U(a) << (b & 31)));
        CASE(shr) : INT_BINARY(IntToSlot(a >> (b & 31)));
        CASE(rshl) : INT_COMPOUND(UIntToSlot(U(a) << (b & 31)));
        CASE(rshr) : INT_COMPOUND(IntToSlot(a >> (b & 31)));
        // Float arithmetic follows IEEE: fdiv by zero yields an infinity or NaN and raises no
        // error, unlike integer division.
        CASE(fadd) : FLOAT_BINARY(FloatToSlot(a + b));
        CASE(fsub) : FLOAT_BINARY(FloatToSlot(a - b));
        CASE(fmul) : FLOAT_BINARY(FloatToSlot(a * b));
        CASE(fdiv) : FLOAT_BINARY(FloatToSlot(a / b));
        CASE(fmod) : FLOAT_BINARY(FloatToSlot(std::fmod(a, b)));
        // pow is computed in double and then rounded to float.
        CASE(fpow)
            : FLOAT_BINARY(FloatToSlot(static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(b)))));
        CASE(rfadd) : FLOAT_COMPOUND(FloatToSlot(a + b));
        CASE(rfsub) : FLOAT_COMPOUND(FloatToSlot(a - b));
        CASE(rfmul) : FLOAT_COMPOUND(FloatToSlot(a * b));
        CASE(rfdiv) : FLOAT_COMPOUND(FloatToSlot(a / b));
        CASE(rfmod) : FLOAT_COMPOUND(FloatToSlot(std::fmod(a, b)));
        CASE(rfpow)
            : FLOAT_COMPOUND(FloatToSlot(static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(b)))));
        CASE(fneg) : {
            *sp = FloatToSlot(-SlotToFloat(*sp));
            DISPATCH();
        }

        // Absolute targets are byte offsets from the start of the code; the _rel forms below count
        // from the end of their 4-byte operand.
        CASE(jmp) : {
            ip = code + ReadCodeInt32(ip);
            DISPATCH();
        }
        // jt and jnt leave the tested slot on the stack; the _pop forms drop it. The whole slot is
        // tested, so an object handle counts as true.
        CASE(jt) : {
            ip = *sp ? code + ReadCodeInt32(ip) : ip + 4;
            DISPATCH();
        }
        CASE(jt_pop) : {
            ip = *sp-- ? code + ReadCodeInt32(ip) : ip + 4;
            DISPATCH();
        }
        CASE(jnt) : {
            ip = !*sp ? code + ReadCodeInt32(ip) : ip + 4;
            DISPATCH();
        }
        CASE(jnt_pop) : {
            ip = !*sp-- ? code + ReadCodeInt32(ip) : ip + 4;
            DISPATCH();
        }
        // An operand of -10 at ip lands at ip + 4 - 10.
        CASE(jmp_rel) : {
            ip = ip + 4 + ReadCodeInt32(ip);
            DISPATCH();
        }
        CASE(jt_rel) : {
            ip = ip + 4 + (*sp ? ReadCodeInt32(ip) : 0);
            DISPATCH();
        }
        CASE(jt_pop_rel) : {
            ip = ip + 4 + (*sp-- ? ReadCodeInt32(ip) : 0);
            DISPATCH();
        }
        CASE(jnt_rel) : {
            ip = ip + 4 + (!*sp ? ReadCodeInt32(ip) : 0);
            DISPATCH();
        }
        CASE(jnt_pop_rel) : {
            ip = ip + 4 + (!*sp-- ? ReadCodeInt32(ip) : 0);
            DISPATCH();
        }

        // A function whose owner is null or whose code offset is negative is still unresolved,
        // which is an error.
        CASE(call) : {
            std::int32_t f = INT_OPERAND();
            const FunctionRef& ref = functionRefs[f];
            if (OSSEL_UNLIKELY(!ref.owner || ref.codeOffset < 0)) {
                SYNC();
                ThrowUnresolvedFunction(script, f);
            }
            NEED(1);
            // Within one script the return target is the offset just after the operand, a
            // non-negative value that ret tells apart from the -1 marker.
            if (ref.owner == script) {
                *++sp = IntToSlot(OFFSET());
                ip = code + ref.codeOffset;
                // The callee's first instruction, pushsf, runs here when there is room for it.
                if (OSSEL_LIKELY(*ip == B(Op::pushsf) && sp + 1 <= last)) {
                    *++sp = PtrToSlot(fp);
                    // The same work as pushsf, saving one dispatch; when there is no room, the
                    // callee's pushsf runs on its own and raises the overflow.
                    fp = sp - 1;
                    ++ip;
                }
                DISPATCH();
            }
            // A function of another script (a base): it runs with its own script current and returns here
            // through the -1 marker, without nesting the native stack.
            *++sp = -1;
            // These frames are popped by ret; Run cuts them back to its base when an error
            // unwinds.
            crossFrames_.push_back(CrossFrame{script, OFFSET(), funcName_, scriptName_});
            funcName_ = ref.function ? &ref.function->name : &kNoName;
            const std::int32_t entry = ref.codeOffset;
            ENTER_SCRIPT(ref.owner);
            scriptName_ = &script->Name();
            script->gcDirty = 1;
            currentScript_ = script;
            ip = code + entry;
            DISPATCH();
        }
        // The fast path requires a linked binding, a cached description of that same binding and a
        // live object; anything else goes through DoEcall.
        CASE(ecall) : {
            std::int32_t m = INT_OPERAND();
            const MethodRef& ref = shared->methodRefs[static_cast<std::size_t>(m)];
            interface_method* const binding = ref.binding;
            CObjectInterface* const object = SlotToPtr<CObjectInterface>(*sp);
            if (OSSEL_LIKELY(binding && ref.describedBinding == binding && object)) {
                // A linked method already described, on a live object: the call without the checks.
                --sp;
                CALL_DESCRIBED(binding, object, ref);
                DISPATCH();
            }
            // DoEcall works on stackTop_ and may run scripts, so sp and fp are written back before
            // it and reloaded after.
            SYNC();
            DoEcall(script, m, OFFSET());
            RELOAD();
            DISPATCH();
        }
        CASE(dcall) : {
            SYNC();
            // DoDcall returns the length of the operands past the name index, and ip moves past
            // them.
            std::int32_t used = DoDcall(script, ip, OFFSET() + 4 + kTypeOperandSize);
            ip += used;
            RELOAD();
            DISPATCH();
        }
        CASE(ret) : {
        ret_body:
            // A non-negative target is a return offset within this script; -1 marks a return from
            // another script's call or from this run's entry.
            Slot target = *sp--;
            if (target >= 0) {
                ip = code + target;
                DISPATCH();
            }
            // Frames above crossBase belong to this run; an outer run's frames stay for that run's
            // own ret.
            if (crossFrames_.size() > crossBase) {
                CrossFrame& frame = crossFrames_.back();
                funcName_ = frame.funcName;
                scriptName_ = frame.scriptName;
                const std::int32_t back = frame.returnOffset;
                ENTER_SCRIPT(frame.caller);
                crossFrames_.pop_back();
                currentScript_ = script;
                ip = code + back;
                DISPATCH();
            }
            // No frame of this run remains, so control goes back to native code with the stack
            // written back.
            SYNC();
            return;
        }

        // Signed 32-bit comparisons pushing 0 or 1.
        CASE(lt) : INT_BINARY(a < b);
        CASE(gt) : INT_BINARY(a > b);
        CASE(leq) : INT_BINARY(a <= b);
        CASE(geq) : INT_BINARY(a >= b);
        // Equality compares whole slots through handles::SlotsEqual rather than their low 32 bits.
        CASE(eq) : {
            Slot b = *sp--;
            *sp = handles::SlotsEqual(*sp, b);
            DISPATCH();
        }
        CASE(neq) : {
            Slot b = *sp--;
            *sp = !handles::SlotsEqual(*sp, b);
            DISPATCH();
        }
        // Comparisons with NaN are false, except f_neq, which is true.
        CASE(f_lt) : FLOAT_BINARY(a < b);
        CASE(f_gt) : FLOAT_BINARY(a > b);
        CASE(f_leq) : FLOAT_BINARY(a <= b);
        CASE(f_geq) : FLOAT_BINARY(a >= b);
        CASE(f_eq) : FLOAT_BINARY(a == b);
        CASE(f_neq) : FLOAT_BINARY(a != b);
        CASE(strcmp) : {
            Slot b = *sp--;
            *sp = IntToSlot(CompareStrings(SlotToPtr<CStringObject>(*sp), SlotToPtr<CStringObject>(b)));
            DISPATCH();
        }

        // Superinstructions (Superinstructions.h). ip is one past the sequence's first opcode; the
        // operand of the sequence's instruction that starts i bytes after the first lies at ip + i.
        // Each checks the stack room its plain sequence would need and otherwise runs that sequence.
#define ROOM(n) \
    if (OSSEL_UNLIKELY(sp + (n) > last)) BAIL();
// a and b are declared for every kind; the casts silence the warning when an expression uses only
// one of them.
#define OPERANDS_Int                                       \
    const std::int32_t a = SlotToInt(x), b = SlotToInt(y); \
    (void)a;                                               \
    (void)b;
// A divisor of 0 or -1 runs the plain sequence, whose div and mod raise the zero and overflow
// errors and handle -1 safely.
#define OPERANDS_IntDiv OPERANDS_Int if (OSSEL_UNLIKELY(b == 0 || b == -1)) BAIL();
#define OPERANDS_Slot OPERANDS_Int
#define OPERANDS_Float                                  \
    const float a = SlotToFloat(x), b = SlotToFloat(y); \
    (void)a;                                            \
    (void)b;
// Inline constants are read straight from the code bytes.
#define CONST_Int(p) IntToSlot(ReadCodeInt32(p))
#define CONST_IntDiv(p) IntToSlot(ReadCodeInt32(p))
#define CONST_Slot(p) IntToSlot(ReadCodeInt32(p))
#define CONST_Float(p) FloatToSlot(ReadCodeFloat(p))

// v pushes the result, w writes it through a reference on the stack, a stores it in a local; L is
// a local, K a constant, T the top of the stack. Each plain instruction here is 5 bytes, so the
// second operand lies 5 after the first. vLL's sequence is 11 bytes, and with ip already 1 past
// its start, ip += 10 lands after it.
#define OSSEL_X(op, kind, expr)                    \
    CASE_F(vLL_##op) : {                           \
        ROOM(2);                                   \
        const Slot x = fp[ReadCodeInt32(ip)];      \
        const Slot y = fp[ReadCodeInt32(ip + 5)];  \
        OPERANDS_##kind;                           \
        *++sp = (expr);                            \
        ip += 10;                                  \
        DISPATCH();                                \
    }                                              \
    CASE_F(vLK_##op) : {                           \
        ROOM(2);                                   \
        const Slot x = fp[ReadCodeInt32(ip)];      \
        const Slot y = CONST_##kind(ip + 5);       \
        OPERANDS_##kind;                           \
        *++sp = (expr);                            \
        ip += 10;                                  \
        DISPATCH();                                \
    }                                              \
    CASE_F(vKL_##op) : {                           \
        ROOM(2);                                   \
        const Slot x = CONST_##kind(ip);           \
        const Slot y = fp[ReadCodeInt32(ip + 5)];  \
        OPERANDS_##kind;                           \
        *++sp = (expr);                            \
        ip += 10;                                  \
        DISPATCH();                                \
    }                                              \
    CASE_F(vTL_##op) : {                           \
        ROOM(1);                                   \
        const Slot x = *sp;                        \
        const Slot y = fp[ReadCodeInt32(ip)];      \
        OPERANDS_##kind;                           \
        *sp = (expr);                              \
        ip += 5;                                   \
        DISPATCH();                                \
    }                                              \
    CASE_F(vTK_##op) : {                           \
        ROOM(1);                                   \
        const Slot x = *sp;                        \
        const Slot y = CONST_##kind(ip);           \
        OPERANDS_##kind;                           \
        *sp = (expr);                              \
        ip += 5;                                   \
        DISPATCH();                                \
    }                                              \
    CASE_F(wLL_##op) : {                           \
        ROOM(2);                                   \
        const Slot x = fp[ReadCodeInt32(ip)];      \
        const Slot y = fp[ReadCodeInt32(ip + 5)];  \
        OPERANDS_##kind;                           \
        *SlotToPtr<Slot>(*sp--) = (expr);          \
        ip += 12;                                  \
        DISPATCH();                                \
    }                                              \
    CASE_F(wLK_##op) : {                           \
        ROOM(2);                                   \
        const Slot x = fp[ReadCodeInt32(ip)];      \
        const Slot y = CONST_##kind(ip + 5);       \
        OPERANDS_##kind;                           \
        *SlotToPtr<Slot>(*sp--) = (expr);          \
        ip += 12;                                  \
        DISPATCH();                                \
    }                                              \
    CASE_F(wKL_##op) : {                           \
        ROOM(2);                                   \
        const Slot x = CONST_##kind(ip);           \
        const Slot y = fp[ReadCodeInt32(ip + 5)];  \
        OPERANDS_##kind;                           \
        *SlotToPtr<Slot>(*sp--) = (expr);          \
        ip += 12;                                  \
        DISPATCH();                                \
    }                                              \
    CASE_F(wTL_##op) : {                           \
        ROOM(1);                                   \
        const Slot x = sp[0];                      \
        const Slot y = fp[ReadCodeInt32(ip)];      \
        OPERANDS_##kind;                           \
        *SlotToPtr<Slot>(sp[-1]) = (expr);         \
        sp -= 2;                                   \
        ip += 7;                                   \
        DISPATCH();                                \
    }                                              \
    CASE_F(wTK_##op) : {                           \
        ROOM(1);                                   \
        const Slot x = sp[0];                      \
        const Slot y = CONST_##kind(ip);           \
        OPERANDS_##kind;                           \
        *SlotToPtr<Slot>(sp[-1]) = (expr);         \
        sp -= 2;                                   \
        ip += 7;                                   \
        DISPATCH();                                \
    }                                              \
    CASE_F(wTT_##op) : {                           \
        const Slot x = sp[-1];                     \
        const Slot y = sp[0];                      \
        OPERANDS_##kind;                           \
        *SlotToPtr<Slot>(sp[-2]) = (expr);         \
        sp -= 3;                                   \
        ip += 2;                                   \
        DISPATCH();                                \
    }                                              \
    CASE_F(aLL_##op) : {                           \
        ROOM(3);                                   \
        const Slot x = fp[ReadCodeInt32(ip + 5)];  \
        const Slot y = fp[ReadCodeInt32(ip + 10)]; \
        OPERANDS_##kind;                           \
        fp[ReadCodeInt32(ip)] = (expr);            \
        ip += 17;                                  \
        DISPATCH();                                \
    }                                              \
    CASE_F(aLK_##op) : {                           \
        ROOM(3);                                   \
        const Slot x = fp[ReadCodeInt32(ip + 5)];  \
        const Slot y = CONST_##kind(ip + 10);      \
        OPERANDS_##kind;                           \
        fp[ReadCodeInt32(ip)] = (expr);            \
        ip += 17;                                  \
        DISPATCH();                                \
    }                                              \
    CASE_F(aKL_##op) : {                           \
        ROOM(3);                                   \
        const Slot x = CONST_##kind(ip + 5);       \
        const Slot y = fp[ReadCodeInt32(ip + 10)]; \
        OPERANDS_##kind;                           \
        fp[ReadCodeInt32(ip)] = (expr);            \
        ip += 17;                                  \
        DISPATCH();                                \
    }
        // Expands one handler set per fused value operation listed in the superinstruction table.
        OSSEL_FUSE_VALUE_OPS(OSSEL_X)
#undef OSSEL_X

#define BRANCH(cond, target, next) ip = (cond) ? code + ReadCodeInt32(ip + (target)) : ip + (next);
#define OSSEL_X(op, kind, expr)                   \
    CASE_F(bLL_##op##_jt) : {                     \
        ROOM(2);                                  \
        const Slot x = fp[ReadCodeInt32(ip)];     \
        const Slot y = fp[ReadCodeInt32(ip + 5)]; \
        OPERANDS_##kind;                          \
        BRANCH(expr, 11, 15);                     \
        DISPATCH();                               \
    }                                             \
    CASE_F(bLL_##op##_jnt) : {                    \
        ROOM(2);                                  \
        const Slot x = fp[ReadCodeInt32(ip)];     \
        const Slot y = fp[ReadCodeInt32(ip + 5)]; \
        OPERANDS_##kind;                          \
        BRANCH(!(expr), 11, 15);                  \
        DISPATCH();                               \
    }                                             \
    CASE_F(bLK_##op##_jt) : {                     \
        ROOM(2);                                  \
        const Slot x = fp[ReadCodeInt32(ip)];     \
        const Slot y = CONST_##kind(ip + 5);      \
        OPERANDS_##kind;                          \
        BRANCH(expr, 11, 15);                     \
        DISPATCH();                               \
    }                                             \
    CASE_F(bLK_##op##_jnt) : {                    \
        ROOM(2);                                  \
        const Slot x = fp[ReadCodeInt32(ip)];     \
        const Slot y = CONST_##kind(ip + 5);      \
        OPERANDS_##kind;                          \
        BRANCH(!(expr), 11, 15);                  \
        DISPATCH();                               \
    }                                             \
    CASE_F(bTK_##op##_jt) : {                     \
        ROOM(1);                                  \
        const Slot x = *sp--;                     \
        const Slot y = CONST_##kind(ip);          \
        OPERANDS_##kind;                          \
        BRANCH(expr, 6, 10);                      \
        DISPATCH();                               \
    }                                             \
    CASE_F(bTK_##op##_jnt) : {                    \
        ROOM(1);                                  \
        const Slot x = *sp--;                     \
        const Slot y = CONST_##kind(ip);          \
        OPERANDS_##kind;                          \
        BRANCH(!(expr), 6, 10);                   \
        DISPATCH();                               \
    }                                             \
    CASE_F(bTT_##op##_jt) : {                     \
        const Slot x = sp[-1];                    \
        const Slot y = sp[0];                     \
        sp -= 2;                                  \
        OPERANDS_##kind;                          \
        BRANCH(expr, 1, 5);                       \
        DISPATCH();                               \
    }                                             \
    CASE_F(bTT_##op##_jnt) : {                    \
        const Slot x = sp[-1];                    \
        const Slot y = sp[0];                     \
        sp -= 2;                                  \
        OPERANDS_##kind;                          \
        BRANCH(!(expr), 1, 5);                    \
        DISPATCH();                               \
    }
        OSSEL_FUSE_COMPARE_OPS(OSSEL_X)
#undef OSSEL_X

#define OSSEL_X(op, kind, expr)                   \
    CASE_F(cLL_##op) : {                          \
        ROOM(2);                                  \
        Slot* target = fp + ReadCodeInt32(ip);    \
        const Slot y = fp[ReadCodeInt32(ip + 5)]; \
        const Slot x = *target;                   \
        OPERANDS_##kind;                          \
        *target = (expr);                         \
        ip += 11;                                 \
        DISPATCH();                               \
    }                                             \
    CASE_F(cLK_##op) : {                          \
        ROOM(2);                                  \
        Slot* target = fp + ReadCodeInt32(ip);    \
        const Slot y = CONST_##kind(ip + 5);      \
        const Slot x = *target;                   \
        OPERANDS_##kind;                          \
        *target = (expr);                         \
        ip += 11;                                 \
        DISPATCH();                               \
    }                                             \
    CASE_F(cTL_##op) : {                          \
        ROOM(1);                                  \
        Slot* target = SlotToPtr<Slot>(*sp--);    \
        const Slot y = fp[ReadCodeInt32(ip)];     \
        const Slot x = *target;                   \
        OPERANDS_##kind;                          \
        *target = (expr);                         \
        ip += 6;                                  \
        DISPATCH();                               \
    }                                             \
    CASE_F(cTK_##op) : {                          \
        ROOM(1);                                  \
        Slot* target = SlotToPtr<Slot>(*sp--);    \
        const Slot y = CONST_##kind(ip);          \
        const Slot x = *target;                   \
        OPERANDS_##kind;                          \
        *target = (expr);                         \
        ip += 6;                                  \
        DISPATCH();                               \
    }
        OSSEL_FUSE_COMPOUND_OPS(OSSEL_X)
#undef OSSEL_X

        // i++ (or i--) and the loop test that follows it: `load_ref A; rinc; pop; load A; pushint K
        // (or load B); cmp; jt_pop T`.
#define OSSEL_X(op, expr)                                                  \
    CASE_F(sIncK_##op) : {                                                 \
        ROOM(2);                                                           \
        Slot* counter = fp + ReadCodeInt32(ip);                            \
        const Slot x = *counter = UIntToSlot(U(SlotToInt(*counter)) + 1u); \
        const Slot y = IntToSlot(ReadCodeInt32(ip + 12));                  \
        OPERANDS_Int;                                                      \
        BRANCH(expr, 18, 22);                                              \
        DISPATCH();                                                        \
    }                                                                      \
    CASE_F(sIncL_##op) : {                                                 \
        ROOM(2);                                                           \
        Slot* counter = fp + ReadCodeInt32(ip);                            \
        const Slot x = *counter = UIntToSlot(U(SlotToInt(*counter)) + 1u); \
        const Slot y = fp[ReadCodeInt32(ip + 12)];                         \
        OPERANDS_Int;                                                      \
        BRANCH(expr, 18, 22);                                              \
        DISPATCH();                                                        \
    }                                                                      \
    CASE_F(sDecK_##op) : {                                                 \
        ROOM(2);                                                           \
        Slot* counter = fp + ReadCodeInt32(ip);                            \
        const Slot x = *counter = UIntToSlot(U(SlotToInt(*counter)) - 1u); \
        const Slot y = IntToSlot(ReadCodeInt32(ip + 12));                  \
        OPERANDS_Int;                                                      \
        BRANCH(expr, 18, 22);                                              \
        DISPATCH();                                                        \
    }                                                                      \
    CASE_F(sDecL_##op) : {                                                 \
        ROOM(2);                                                           \
        Slot* counter = fp + ReadCodeInt32(ip);                            \
        const Slot x = *counter = UIntToSlot(U(SlotToInt(*counter)) - 1u); \
        const Slot y = fp[ReadCodeInt32(ip + 12)];                         \
        OPERANDS_Int;                                                      \
        BRANCH(expr, 18, 22);                                              \
        DISPATCH();                                                        \
    }
        OSSEL_FUSE_STEP_COMPARES(OSSEL_X)
#undef OSSEL_X

        CASE_F(fInc) : {
            // The plain load_ref would push one slot; checking that room keeps a nearly full stack
            // failing as the plain sequence would.
            ROOM(1);
            // The counter's local is incremented in place through fp; ip += 6 skips the rest of
            // the fused bytes.
            Slot* target = fp + ReadCodeInt32(ip);
            *target = UIntToSlot(U(SlotToInt(*target)) + 1u);
            ip += 6;
            DISPATCH();
        }
        CASE_F(fDec) : {
            ROOM(1);
            Slot* target = fp + ReadCodeInt32(ip);
            *target = UIntToSlot(U(SlotToInt(*target)) - 1u);
            ip += 6;
            DISPATCH();
        }
        // The constant is written straight into the local, and nothing is pushed. ROOM(2) still
        // checks the plain sequence's room, so overflow is reported the same way.
        CASE_F(fSetK) : {
            ROOM(2);
            fp[ReadCodeInt32(ip)] = IntToSlot(ReadCodeInt32(ip + 5));
            ip += 11;
            DISPATCH();
        }
        CASE_F(fSetF) : {
            ROOM(2);
            fp[ReadCodeInt32(ip)] = FloatToSlot(ReadCodeFloat(ip + 5));
            ip += 11;
            DISPATCH();
        }
        CASE_F(fSetL) : {
            ROOM(2);
            const Slot v = fp[ReadCodeInt32(ip + 5)];
            fp[ReadCodeInt32(ip)] = v;
            ip += 11;
            DISPATCH();
        }
        // The store of rstore and then the pop of the reference, two slots in all.
        CASE_F(fStorePop) : {
            *SlotToPtr<Slot>(sp[-1]) = sp[0];
            sp -= 2;
            ip += 1;
            DISPATCH();
        }
        CASE_F(fStoreK) : {
            ROOM(1);
            *SlotToPtr<Slot>(*sp--) = IntToSlot(ReadCodeInt32(ip));
            ip += 6;
            DISPATCH();
        }
        CASE_F(fStoreF) : {
            ROOM(1);
            *SlotToPtr<Slot>(*sp--) = FloatToSlot(ReadCodeFloat(ip));
            ip += 6;
            DISPATCH();
        }
        CASE_F(fStoreL) : {
            ROOM(1);
            const Slot v = fp[ReadCodeInt32(ip)];
            *SlotToPtr<Slot>(*sp--) = v;
            ip += 6;
            DISPATCH();
        }
        // The local goes straight to the return register without being pushed.
        CASE_F(fLoadStoreA) : {
            ROOM(1);
            returnValue_ = fp[ReadCodeInt32(ip)];
            ip += 5;
            DISPATCH();
        }
        // Replaces the top slot with the return register, a pop followed by load_a.
        CASE_F(fPopLoadA) : {
            *sp = returnValue_;
            ip += 1;
            DISPATCH();
        }
        CASE_F(fPopnLoadA) : {
            // Drops n slots and pushes the return register into the freed top; when even that slot
            // is past the end, the plain popn and load_a run instead.
            Slot* top = sp - ReadCodeInt32(ip);
            if (OSSEL_UNLIKELY(top + 1 > last)) BAIL();
            sp = top + 1;
            *sp = returnValue_;
            ip += 5;
            DISPATCH();
        }
        // The reference on top receives the return register and is popped.
        CASE_F(fLoadAStorePop) : {
            ROOM(1);
            *SlotToPtr<Slot>(*sp--) = returnValue_;
            ip += 2;
            DISPATCH();
        }
        // gload g; load A; cload or cload_ref: an element of a global array at a local index.
        CASE_F(fArrayLoad) : {
            GlobalRef& ref = globalRefs[ReadCodeInt32(ip)];
            // An unresolved global, a NULL array, an index out of range (negatives included) or no
            // room for the plain sequence falls back to the plain instructions, which raise the
            // matching error.
            if (OSSEL_UNLIKELY(!ref.address || !ref.owner || sp + 2 > last)) BAIL();
            auto* array = SlotToPtr<CArrayInterface>(*ref.address);
            const auto index = static_cast<std::uint32_t>(SlotToInt(fp[ReadCodeInt32(ip + 5)]));
            if (OSSEL_UNLIKELY(!array || index >= static_cast<std::uint32_t>(array->SlotCount()))) BAIL();
            // The owner is marked only on the fast path; on a bail the plain gload marks it.
            ref.owner->gcDirty = 1;
            *++sp = array->Slots()[index];
            ip += 10;
            DISPATCH();
        }
        CASE_F(fArrayRef) : {
            GlobalRef& ref = globalRefs[ReadCodeInt32(ip)];
            if (OSSEL_UNLIKELY(!ref.address || !ref.owner || sp + 2 > last)) BAIL();
            auto* array = SlotToPtr<CArrayInterface>(*ref.address);
            const auto index = static_cast<std::uint32_t>(SlotToInt(fp[ReadCodeInt32(ip + 5)]));
            if (OSSEL_UNLIKELY(!array || index >= static_cast<std::uint32_t>(array->SlotCount()))) BAIL();
            ref.owner->gcDirty = 1;
            *++sp = PtrToSlot(array->Slots() + index);
            ip += 10;
            DISPATCH();
        }
        // A member of a global object: the object is resolved once and handed to the binding, never pushed.
        // Anything unusual (an unresolved global or member, a NULL or gone object, no stack room, a method
        // not yet described) runs the plain pair, which raises the error.
        CASE_F(fGlobalGet) : {
            GlobalRef& global = globalRefs[ReadCodeInt32(ip)];
            const PropertyRef& ref = shared->propertyRefs[static_cast<std::size_t>(ReadCodeInt32(ip + 5))];
            if (OSSEL_UNLIKELY(!global.address || !global.owner || !ref.binding || sp + 1 > last)) BAIL();
            // The handle is resolved here, so a gone object reads as null and bails to the plain
            // pair.
            CObjectInterface* const object = SlotToObject(*global.address);
            if (OSSEL_UNLIKELY(!object)) BAIL();
            global.owner->gcDirty = 1;
            // ip is moved past the fused bytes before Get, which may run scripts through the
            // machine it receives.
            ip += 9;
            SYNC();
            const Slot value = ref.binding->Get(this, object);
            *++sp = value;
            DISPATCH();
        }
        CASE_F(fGlobalPropRef) : {
            GlobalRef& global = globalRefs[ReadCodeInt32(ip)];
            const PropertyRef& ref = shared->propertyRefs[static_cast<std::size_t>(ReadCodeInt32(ip + 5))];
            // As eload_ref, a gone object passes here: the reference's use refuses it.
            if (OSSEL_UNLIKELY(!global.address || !global.owner || !*global.address || !ref.binding || sp + 2 > last))
                BAIL();
            global.owner->gcDirty = 1;
            // Writes the two-slot reference, binding then object, without pushing the object
            // first.
            sp[1] = PtrToSlot(ref.binding);
            sp[2] = *global.address;
            sp += 2;
            ip += 9;
            DISPATCH();
        }
        CASE_F(fGlobalCall) : {
            GlobalRef& global = globalRefs[ReadCodeInt32(ip)];
            const MethodRef& ref = shared->methodRefs[static_cast<std::size_t>(ReadCodeInt32(ip + 5))];
            interface_method* const binding = ref.binding;
            // Requires a binding already described, because CALL_DESCRIBED relies on the cached
            // count and result flag.
            if (OSSEL_UNLIKELY(!global.address || !global.owner || !binding || ref.describedBinding != binding ||
                               sp + 1 > last))
                BAIL();
            CObjectInterface* const object = SlotToObject(*global.address);
            if (OSSEL_UNLIKELY(!object)) BAIL();
            global.owner->gcDirty = 1;
            ip += 9;
            CALL_DESCRIBED(binding, object, ref);
            DISPATCH();
        }
        // Function epilogues: popsf; ret, reached directly or through store_a; jmp or jmp.
        CASE_F(fLeave) : {
            // The saved fp comes off the stack, then ret_body pops the return target and returns.
            fp = SlotToPtr<Slot>(*sp--);
            goto ret_body;
        }
        CASE_F(fStoreLeave) : {
            // The result goes to the return register first, then the frame is dropped and control
            // returns.
            returnValue_ = *sp--;
            fp = SlotToPtr<Slot>(*sp--);
            goto ret_body;
        }
        CASE_F(fJmpLeave) : {
            fp = SlotToPtr<Slot>(*sp--);
            goto ret_body;
        }

#if OSSEL_COMPUTED_GOTO
    op_invalid:
#else
        default:
#endif
        // ip is moved back to the byte that has no handler before the stack is written back and
        // the error raised.
        --ip;
        SYNC();
        ThrowInvalidBytecode();
    }

#undef DISPATCH_BASE
#undef SYNC
#undef RELOAD
#undef OFFSET
#undef NEED
#undef ENTER_SCRIPT
#undef INT_OPERAND
#undef CALL_DESCRIBED
#undef DISPATCH
#undef BAIL
#undef CASE
#undef CASE_F
#undef INT_BINARY
#undef INT_COMPOUND
#undef FLOAT_BINARY
#undef FLOAT_COMPOUND
#undef U
#undef CHECK_DIVISOR
#undef CHECK_QUOTIENT
#undef ROOM
#undef OPERANDS_Int
#undef OPERANDS_IntDiv
#undef OPERANDS_Slot
#undef OPERANDS_Float
#undef CONST_Int
#undef CONST_IntDiv
#undef CONST_Slot
#undef CONST_Float
#undef BRANCH
}

}  // namespace ossel
