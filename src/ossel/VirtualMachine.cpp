#include "ossel/VirtualMachine.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "ossel/Args.h"
#include "ossel/Exceptions.h"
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

#define OSSEL_UNLIKELY(x) __builtin_expect(!!(x), 0)

namespace ossel {

using namespace fused;

namespace {

CVirtualMachine* gVirtualMachine = nullptr;
const std::string kNoName;

const std::string& TypeName(const CType* type) {
    static const std::string unknown = "unknown-type";
    return type ? type->name : unknown;
}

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

std::int32_t FloatToInt(float f) {
    // NaN fails both comparisons.
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT_MIN;
    return static_cast<std::int32_t>(f);
}

}  // namespace

CVirtualMachine* GetVirtualMachine() { return gVirtualMachine; }

CVirtualMachine::CVirtualMachine()
    : funcName_(&kNoName),
      scriptName_(&kNoName),
      pool_(static_cast<std::int32_t>(sizeof(CStringObject))),
      // Not zeroed: no slot above the top is ever read, and untouched pages cost nothing.
      stack_(new Slot[kStackSlots]) {
    stackTop_ = stack_.get();
    stackLimit_ = stack_.get() + kStackSlots;
    *stackTop_ = 0;
    gVirtualMachine = this;
}

CVirtualMachine::~CVirtualMachine() {
    // Strings still in the pool give back their texts; the pool memory goes with the machine.
    for (std::int32_t i = 0; i < pool_.BlockCount(); ++i) {
        if (pool_.IsAllocated(i)) static_cast<CStringObject*>(pool_.BlockAt(i))->~CStringObject();
    }
    // Scripts that outlive the machine must not call back into it.
    for (CScript* script : liveScripts_) {
        if (script->listener == this) script->listener = nullptr;
    }
    if (gVirtualMachine == this) gVirtualMachine = nullptr;
}

void CVirtualMachine::OnScriptCreated(CScript* script) {
    if (std::find(liveScripts_.begin(), liveScripts_.end(), script) == liveScripts_.end())
        liveScripts_.push_back(script);
}

void CVirtualMachine::OnScriptDestroyed(CScript* script) {
    auto it = std::find(liveScripts_.begin(), liveScripts_.end(), script);
    if (it != liveScripts_.end()) liveScripts_.erase(it);
}

// --- Stack helpers ----------------------------------------------------------------------------

void CVirtualMachine::Push(Slot value) {
    if (stackTop_ + 1 >= stackLimit_) ThrowStackOverflow();
    *++stackTop_ = value;
}

Slot CVirtualMachine::Pop() {
    if (stackTop_ <= stack_.get()) throw CScriptInternalError("VM stack underflow");
    return *stackTop_--;
}

void CVirtualMachine::ResetStack() {
    stackTop_ = stack_.get();
    framePointer_ = nullptr;
    returnValue_ = 0;
}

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

void CVirtualMachine::Run(CScript* script, const CScriptFunction* function, std::int32_t offset) {
    if (runDepth_ >= kMaxRunDepth) ThrowStackOverflow();
    const std::string* oldFunc = funcName_;
    const std::string* oldScript = scriptName_;
    CScript* oldCurrent = currentScript_;
    funcName_ = function ? &function->name : &kNoName;
    scriptName_ = &script->Name();
    script->gcDirty = 1;
    currentScript_ = script;
    std::size_t crossBase = crossFrames_.size();
    ++runDepth_;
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
    if (stackTop_ + n + 1 >= stackLimit_) ThrowStackOverflow();
    Slot* const savedTop = stackTop_;
    Slot* const savedFrame = framePointer_;
    const Slot* values = args.GetValues();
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
    const PropertyRef& ref = script->code->propertyRefs[static_cast<std::size_t>(index)];
    std::string member = script->GetStringConstant(ref.classIndex) + "." + script->GetStringConstant(ref.propertyIndex);
    if (!ref.binding) throw CScriptRuntimeError("Property \"" + member + "\" is not linked.");
    throw CScriptRuntimeError(std::string(what) + "\"" + member + "\" of NULL object at line " +
                              script->LineText(offset));
}

void CVirtualMachine::DoEcall(CScript* script, std::int32_t index, std::int32_t offset) {
    const MethodRef& ref = script->code->methodRefs[static_cast<std::size_t>(index)];
    interface_method* binding = ref.binding;
    if (!binding) {
        throw CScriptRuntimeError("Method \"" + script->GetStringConstant(ref.classIndex) + "." +
                                  script->GetStringConstant(ref.methodIndex) + "\" is not linked.");
    }
    const std::vector<CType*>* params = binding->GetParamTypes();
    const auto n = static_cast<std::int32_t>(params ? params->size() : 0);
    Slot object = *stackTop_--;
    if (!object) {
        const CScriptFunction* function = script->FunctionAt(offset);
        throw CScriptRuntimeError(
            "Trying  to access method \"" + script->GetStringConstant(ref.classIndex) + "." +
            script->GetStringConstant(ref.methodIndex) + "\" of NULL object in script function \"" +
            (function ? function->name : std::string()) + " at line " + script->LineText(offset) + "\".");
    }
    binding->Call(this, SlotToPtr<CObjectInterface>(object), &returnValue_, n, stackTop_ - n + 1, nullptr);
    currentScript_ = script;
    stackTop_ -= n;
    if (binding->GetReturnType() != CTypes::Void) *++stackTop_ = returnValue_;
}

std::int32_t CVirtualMachine::DoDcall(CScript* script, const std::uint8_t* operands, std::int32_t offset) {
    const std::int32_t nameIndex = ReadCodeInt32(operands);
    CType* const deduced = ReadCodeType(operands + 4);
    const auto argc = static_cast<std::int32_t>(static_cast<std::int8_t>(operands[4 + kTypeOperandSize]));
    if (argc < 0) ThrowInvalidBytecode();
    CType* types[128];
    std::memcpy(types, operands + 5 + kTypeOperandSize, static_cast<std::size_t>(argc) * sizeof(CType*));
    const std::string name = script->GetStringConstant(nameIndex);

    Slot object = *stackTop_--;
    if (!object) {
        throw CScriptRuntimeError("Trying to access method \"" + name + "\" of a NULL object at line " +
                                  script->LineText(offset));
    }
    interface_method* method = SlotToPtr<CObjectInterface>(object)->FindMethod(name.c_str());
    if (!method) throw CScriptRuntimeError("The object does not expose method \"" + name + "\".");
    CType* returnType = method->GetReturnType();
    if (returnType != deduced && !(returnType == CTypes::Boolean && deduced == CTypes::Integer)) {
        throw CScriptRuntimeError("The return value type '" + TypeName(returnType) + "' of \"" + name +
                                  "\" differs from the deduced '" + TypeName(deduced) + "'.");
    }
    method->CheckArgCount(argc);
    method->CheckArgTypes(types);
    method->Call(this, SlotToPtr<CObjectInterface>(object), &returnValue_, argc, stackTop_ - argc + 1, types);
    currentScript_ = script;
    stackTop_ -= argc;
    if (deduced != CTypes::Void) *++stackTop_ = returnValue_;
    return 5 + kTypeOperandSize + argc * kTypeOperandSize;
}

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

Slot CVirtualMachine::MakeIntString(std::int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return PtrToSlot(NewString(this, text));
}

Slot CVirtualMachine::MakeFloatString(float value) { return PtrToSlot(NewString(this, FormatFloat4(value))); }

// --- The interpreter --------------------------------------------------------------------------

void CVirtualMachine::Execute(CScript* script, std::int32_t offset, std::size_t crossBase) {
    Slot* sp = stackTop_;
    Slot* fp = framePointer_;
    Slot* const last = stackLimit_ - 1;  // the highest usable slot
    CScriptCode* shared = script->code;
    const std::uint8_t* code = ExecutableCode(shared);  // what runs (with fused sequences)
    const std::uint8_t* orig = shared->code.Data();     // the code as compiled
    const std::uint8_t* ip = code + offset;
    GlobalRef* globalRefs = script->globalRefs.data();
    FunctionRef* functionRefs = script->functionRefs.data();

#define SYNC() (stackTop_ = sp, framePointer_ = fp)
#define RELOAD() (sp = stackTop_, fp = framePointer_)
#define OFFSET() static_cast<std::int32_t>(ip - code)
#define NEED(n)                            \
    if (OSSEL_UNLIKELY(sp + (n) > last)) { \
        SYNC();                            \
        ThrowStackOverflow();              \
    }
#define ENTER_SCRIPT(s)                                                                              \
    (script = (s), shared = script->code, code = ExecutableCode(shared), orig = shared->code.Data(), \
     globalRefs = script->globalRefs.data(), functionRefs = script->functionRefs.data())
#define INT_OPERAND() (ip += 4, ReadCodeInt32(ip - 4))

#if OSSEL_COMPUTED_GOTO
    static void* table[256];
    static std::atomic<bool> tableReady{false};
    static std::mutex tableMutex;
    if (OSSEL_UNLIKELY(!tableReady.load(std::memory_order_acquire))) {
        std::lock_guard<std::mutex> lock(tableMutex);
        if (!tableReady.load(std::memory_order_relaxed)) {
            for (void*& entry : table) entry = &&op_invalid;
#define OSSEL_OP_LABEL(id, value, format, listing) table[value] = &&op_##id;
            OSSEL_OPCODES(OSSEL_OP_LABEL)
#undef OSSEL_OP_LABEL
#define OSSEL_X(op, expr) table[fLL_##op] = &&op_fLL_##op;
            OSSEL_FUSE_INT_OPS(OSSEL_X)
            OSSEL_FUSE_FLOAT_OPS(OSSEL_X)
#undef OSSEL_X
#define OSSEL_X(op, expr) table[fLK_##op] = &&op_fLK_##op;
            OSSEL_FUSE_INT_OPS(OSSEL_X)
#undef OSSEL_X
#define OSSEL_X(op, expr) table[fLF_##op] = &&op_fLF_##op;
            OSSEL_FUSE_FLOAT_OPS(OSSEL_X)
#undef OSSEL_X
            table[fInc] = &&op_fInc;
            table[fDec] = &&op_fDec;
            table[fSetK] = &&op_fSetK;
            table[fSetL] = &&op_fSetL;
#define OSSEL_X(op, expr)                        \
    table[fCK_##op##_jt] = &&op_fCK_##op##_jt;   \
    table[fCK_##op##_jnt] = &&op_fCK_##op##_jnt; \
    table[fCL_##op##_jt] = &&op_fCL_##op##_jt;   \
    table[fCL_##op##_jnt] = &&op_fCL_##op##_jnt;
            OSSEL_FUSE_CMP_OPS(OSSEL_X)
#undef OSSEL_X
            tableReady.store(true, std::memory_order_release);
        }
    }
#define DISPATCH() goto* table[*ip++]
#define CASE(id) op_##id
#define CASE_F(id) op_##id
    DISPATCH();
#else
#define DISPATCH() goto dispatch
#define CASE(id) case static_cast<std::uint8_t>(Op::id)
#define CASE_F(id) case id
dispatch:
    switch (*ip++)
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
        CASE(pushstring) : {
            NEED(1);
            *++sp = PtrToSlot(shared->stringConstants[static_cast<std::size_t>(INT_OPERAND())]);
            DISPATCH();
        }
        CASE(string_cat) : {
            Slot b = *sp--;
            Slot a = *sp;
            if (!b) DISPATCH();
            if (!a) {
                *sp = b;
                DISPATCH();
            }
            SYNC();
            *sp = PtrToSlot(NewStringConcat(this, SlotToPtr<CStringObject>(a), SlotToPtr<CStringObject>(b)));
            DISPATCH();
        }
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
        CASE(load) : {
            NEED(1);
            Slot v = fp[INT_OPERAND()];
            *++sp = v;
            DISPATCH();
        }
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
            std::int32_t g = INT_OPERAND();
            GlobalRef& ref = globalRefs[g];
            if (OSSEL_UNLIKELY(!ref.address || !ref.owner)) {
                SYNC();
                ThrowUnresolvedGlobal(script, g);
            }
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
        CASE(eload) : {
            std::int32_t p = INT_OPERAND();
            const PropertyRef& ref = shared->propertyRefs[static_cast<std::size_t>(p)];
            if (OSSEL_UNLIKELY(!*sp || !ref.binding)) {
                SYNC();
                ThrowNullProperty(script, "Trying to read property ", p, OFFSET());
            }
            SYNC();
            *sp = ref.binding->Get(this, SlotToPtr<CObjectInterface>(*sp));
            DISPATCH();
        }
        CASE(eload_ref) : {
            std::int32_t p = INT_OPERAND();
            const PropertyRef& ref = shared->propertyRefs[static_cast<std::size_t>(p)];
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
        CASE(estore) : {
            std::int32_t p = INT_OPERAND();
            const PropertyRef& ref = shared->propertyRefs[static_cast<std::size_t>(p)];
            if (OSSEL_UNLIKELY(!*sp || !ref.binding)) {
                SYNC();
                ThrowNullProperty(script, "Trying to write to property ", p, OFFSET());
            }
            SYNC();
            ref.binding->Set(SlotToPtr<CObjectInterface>(sp[0]), sp[-1]);
            sp -= 2;
            DISPATCH();
        }
        CASE(pop) : {
            --sp;
            DISPATCH();
        }
        CASE(popn) : {
            sp -= INT_OPERAND();
            DISPATCH();
        }
        CASE(pushsf) : {
            NEED(1);
            *++sp = PtrToSlot(fp);
            fp = sp - 1;
            DISPATCH();
        }
        CASE(popsf) : {
            fp = SlotToPtr<Slot>(*sp--);
            DISPATCH();
        }
        CASE(deref) : {
            *sp = *SlotToPtr<Slot>(*sp);
            DISPATCH();
        }
        CASE(pderef) : {
            auto* binding = SlotToPtr<interface_property>(sp[-1]);
            Slot object = sp[0];
            --sp;
            SYNC();
            *sp = binding->Get(this, SlotToPtr<CObjectInterface>(object));
            DISPATCH();
        }
        CASE(rstore) : {
            *SlotToPtr<Slot>(sp[-1]) = sp[0];
            --sp;
            DISPATCH();
        }
        CASE(prstore) : {
            SYNC();
            SlotToPtr<interface_property>(sp[-2])->Set(SlotToPtr<CObjectInterface>(sp[-1]), sp[0]);
            --sp;
            DISPATCH();
        }
        CASE(cload) : {
            auto* array = SlotToPtr<CArrayInterface>(sp[-1]);
            if (OSSEL_UNLIKELY(!array)) {
                SYNC();
                ThrowNullArray(script, OFFSET());
            }
            SYNC();
            array->GetAt(SlotToInt(sp[0]), &sp[-1]);
            --sp;
            DISPATCH();
        }
        CASE(cload_ref) : {
            auto* array = SlotToPtr<CArrayInterface>(sp[-1]);
            if (OSSEL_UNLIKELY(!array)) {
                SYNC();
                ThrowNullArray(script, OFFSET());
            }
            SYNC();
            sp[-1] = PtrToSlot(array->RefAt(SlotToInt(sp[0])));
            --sp;
            DISPATCH();
        }
        CASE(itof) : {
            *sp = FloatToSlot(static_cast<float>(SlotToInt(*sp)));
            DISPATCH();
        }
        CASE(ftoi) : {
            *sp = IntToSlot(FloatToInt(SlotToFloat(*sp)));
            DISPATCH();
        }
        // itob converts ints and object pointers alike: the whole slot is tested (an int is
        // sign-extended, so that is its 32-bit value; a pointer's low half may be zero).
        CASE(itob) : {
            *sp = *sp != 0;
            DISPATCH();
        }
        CASE(ftob) : {
            *sp = SlotToFloat(*sp) != 0.0f;
            DISPATCH();
        }
        CASE(stob) : {
            const auto* s = SlotToPtr<CStringObject>(*sp);
            *sp = s && s->Length() > 0;
            DISPATCH();
        }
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
        CASE(cast) : {
            CType* type = ReadCodeType(ip);
            ip += kTypeOperandSize;
            if (*sp) {
                SYNC();
                *sp = DoCast(script, type, *sp, OFFSET());
            }
            DISPATCH();
        }

#define INT_BINARY(expr)                   \
    {                                      \
        std::int32_t b = SlotToInt(*sp--); \
        std::int32_t a = SlotToInt(*sp);   \
        *sp = (expr);                      \
        DISPATCH();                        \
    }
#define INT_COMPOUND(expr)                   \
    {                                        \
        std::int32_t b = SlotToInt(*sp--);   \
        Slot* target = SlotToPtr<Slot>(*sp); \
        std::int32_t a = SlotToInt(*target); \
        *target = (expr);                    \
        DISPATCH();                          \
    }
#define FLOAT_BINARY(expr)            \
    {                                 \
        float b = SlotToFloat(*sp--); \
        float a = SlotToFloat(*sp);   \
        *sp = (expr);                 \
        DISPATCH();                   \
    }
#define FLOAT_COMPOUND(expr)                 \
    {                                        \
        float b = SlotToFloat(*sp--);        \
        Slot* target = SlotToPtr<Slot>(*sp); \
        float a = SlotToFloat(*target);      \
        *target = (expr);                    \
        DISPATCH();                          \
    }
#define U(x) static_cast<std::uint32_t>(x)
#define CHECK_DIVISOR()                        \
    if (OSSEL_UNLIKELY(SlotToInt(*sp) == 0)) { \
        SYNC();                                \
        ThrowDivideByZero(script, OFFSET());   \
    }
#define CHECK_QUOTIENT(a)                                         \
    if (OSSEL_UNLIKELY(SlotToInt(*sp) == -1 && (a) == INT_MIN)) { \
        SYNC();                                                   \
        ThrowDivideOverflow(script, OFFSET());                    \
    }

        CASE(add)
            : INT_BINARY(UIntToSlot(U(a) + U(b))) CASE(sub)
            : INT_BINARY(UIntToSlot(U(a) - U(b))) CASE(mul) : INT_BINARY(UIntToSlot(U(a) * U(b))) CASE(div) : {
            CHECK_DIVISOR();
            CHECK_QUOTIENT(SlotToInt(sp[-1]));
            INT_BINARY(IntToSlot(a / b))
        }
        CASE(mod) : {
            CHECK_DIVISOR();
            // INT_MIN % -1 traps on x86 although its remainder is 0.
            INT_BINARY(IntToSlot(b == -1 ? 0 : a % b))
        }
        CASE(pow)
            : INT_BINARY(IntToSlot(IntPow(a, b))) CASE(radd)
            : INT_COMPOUND(UIntToSlot(U(a) + U(b))) CASE(rsub)
            : INT_COMPOUND(UIntToSlot(U(a) - U(b))) CASE(rmul) : INT_COMPOUND(UIntToSlot(U(a) * U(b))) CASE(rdiv) : {
            CHECK_DIVISOR();
            CHECK_QUOTIENT(SlotToInt(*SlotToPtr<Slot>(sp[-1])));
            INT_COMPOUND(IntToSlot(a / b))
        }
        CASE(rmod) : {
            CHECK_DIVISOR();
            INT_COMPOUND(IntToSlot(b == -1 ? 0 : a % b))
        }
        CASE(rpow) : INT_COMPOUND(IntToSlot(IntPow(a, b))) CASE(neg) : {
            *sp = UIntToSlot(0u - U(SlotToInt(*sp)));
            DISPATCH();
        }
        CASE(lognot) : {
            *sp = *sp == 0;  // the whole slot: the operand may be an object pointer
            DISPATCH();
        }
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
        CASE(or_)
            : INT_BINARY(IntToSlot(a | b)) CASE(xor_)
            : INT_BINARY(IntToSlot(a ^ b)) CASE(and_)
            : INT_BINARY(IntToSlot(a & b)) CASE(ror)
            : INT_COMPOUND(IntToSlot(a | b)) CASE(rxor)
            : INT_COMPOUND(IntToSlot(a ^ b)) CASE(rand)
            : INT_COMPOUND(IntToSlot(a & b)) CASE(shl)
            : INT_BINARY(UIntToSlot(U(a) << (b & 31))) CASE(shr)
            : INT_BINARY(IntToSlot(a >> (b & 31))) CASE(rshl)
            : INT_COMPOUND(UIntToSlot(U(a) << (b & 31))) CASE(rshr)
            : INT_COMPOUND(IntToSlot(a >> (b & 31))) CASE(fadd)
            : FLOAT_BINARY(FloatToSlot(a + b)) CASE(fsub)
            : FLOAT_BINARY(FloatToSlot(a - b)) CASE(fmul)
            : FLOAT_BINARY(FloatToSlot(a * b)) CASE(fdiv)
            : FLOAT_BINARY(FloatToSlot(a / b)) CASE(fmod)
            : FLOAT_BINARY(FloatToSlot(std::fmod(a, b))) CASE(fpow)
            : FLOAT_BINARY(FloatToSlot(static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(b)))))
                  CASE(rfadd)
            : FLOAT_COMPOUND(FloatToSlot(a + b)) CASE(rfsub)
            : FLOAT_COMPOUND(FloatToSlot(a - b)) CASE(rfmul)
            : FLOAT_COMPOUND(FloatToSlot(a * b)) CASE(rfdiv)
            : FLOAT_COMPOUND(FloatToSlot(a / b)) CASE(rfmod)
            : FLOAT_COMPOUND(FloatToSlot(std::fmod(a, b))) CASE(rfpow)
            : FLOAT_COMPOUND(FloatToSlot(static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(b)))))
                  CASE(fneg)
            : {
            *sp = FloatToSlot(-SlotToFloat(*sp));
            DISPATCH();
        }

        CASE(jmp) : {
            ip = code + ReadCodeInt32(ip);
            DISPATCH();
        }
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

        CASE(call) : {
            std::int32_t f = INT_OPERAND();
            const FunctionRef& ref = functionRefs[f];
            if (OSSEL_UNLIKELY(!ref.owner || ref.codeOffset < 0)) {
                SYNC();
                ThrowUnresolvedFunction(script, f);
            }
            NEED(1);
            if (ref.owner == script) {
                *++sp = IntToSlot(OFFSET());
                ip = code + ref.codeOffset;
                DISPATCH();
            }
            // A function of another script (a base): it runs with its own script current and returns here
            // through the -1 marker, without nesting the native stack.
            *++sp = -1;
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
        CASE(ecall) : {
            std::int32_t m = INT_OPERAND();
            SYNC();
            DoEcall(script, m, OFFSET());
            RELOAD();
            DISPATCH();
        }
        CASE(dcall) : {
            SYNC();
            std::int32_t used = DoDcall(script, ip, OFFSET() + 4 + kTypeOperandSize);
            ip += used;
            RELOAD();
            DISPATCH();
        }
        CASE(ret) : {
            Slot target = *sp--;
            if (target >= 0) {
                ip = code + target;
                DISPATCH();
            }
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
            SYNC();
            return;
        }

        CASE(lt)
            : INT_BINARY(a < b) CASE(gt)
            : INT_BINARY(a > b) CASE(leq) : INT_BINARY(a <= b) CASE(geq) : INT_BINARY(a >= b) CASE(eq) : {
            Slot b = *sp--;
            *sp = *sp == b;
            DISPATCH();
        }
        CASE(neq) : {
            Slot b = *sp--;
            *sp = *sp != b;
            DISPATCH();
        }
        CASE(f_lt)
            : FLOAT_BINARY(a < b) CASE(f_gt)
            : FLOAT_BINARY(a > b) CASE(f_leq)
            : FLOAT_BINARY(a <= b) CASE(f_geq)
            : FLOAT_BINARY(a >= b) CASE(f_eq) : FLOAT_BINARY(a == b) CASE(f_neq) : FLOAT_BINARY(a != b) CASE(strcmp) : {
            Slot b = *sp--;
            *sp = IntToSlot(CompareStrings(SlotToPtr<CStringObject>(*sp), SlotToPtr<CStringObject>(b)));
            DISPATCH();
        }

        // Fused sequences; ip is past the fused opcode, operands sit where the plain sequence has them.
#define FUSED_GUARD(first)                                     \
    if (OSSEL_UNLIKELY(orig[ip - 1 - code] != B(Op::first))) { \
        --ip;                                                  \
        goto op_invalid_here;                                  \
    }
#define OSSEL_X(op, expr)                                      \
    CASE_F(fLL_##op) : {                                       \
        FUSED_GUARD(load_ref);                                 \
        Slot* target = fp + ReadCodeInt32(ip);                 \
        std::int32_t b = SlotToInt(fp[ReadCodeInt32(ip + 5)]); \
        std::int32_t a = SlotToInt(*target);                   \
        *target = (expr);                                      \
        ip += 11;                                              \
        DISPATCH();                                            \
    }                                                          \
    CASE_F(fLK_##op) : {                                       \
        FUSED_GUARD(load_ref);                                 \
        Slot* target = fp + ReadCodeInt32(ip);                 \
        std::int32_t b = ReadCodeInt32(ip + 5);                \
        std::int32_t a = SlotToInt(*target);                   \
        *target = (expr);                                      \
        ip += 11;                                              \
        DISPATCH();                                            \
    }
        OSSEL_FUSE_INT_OPS(OSSEL_X)
#undef OSSEL_X
#define OSSEL_X(op, expr)                                 \
    CASE_F(fLL_##op) : {                                  \
        FUSED_GUARD(load_ref);                            \
        Slot* target = fp + ReadCodeInt32(ip);            \
        float b = SlotToFloat(fp[ReadCodeInt32(ip + 5)]); \
        float a = SlotToFloat(*target);                   \
        *target = (expr);                                 \
        ip += 11;                                         \
        DISPATCH();                                       \
    }                                                     \
    CASE_F(fLF_##op) : {                                  \
        FUSED_GUARD(load_ref);                            \
        Slot* target = fp + ReadCodeInt32(ip);            \
        float b = ReadCodeFloat(ip + 5);                  \
        float a = SlotToFloat(*target);                   \
        *target = (expr);                                 \
        ip += 11;                                         \
        DISPATCH();                                       \
    }
        OSSEL_FUSE_FLOAT_OPS(OSSEL_X)
#undef OSSEL_X
        CASE_F(fInc) : {
            FUSED_GUARD(load_ref);
            Slot* target = fp + ReadCodeInt32(ip);
            *target = UIntToSlot(U(SlotToInt(*target)) + 1u);
            ip += 6;
            DISPATCH();
        }
        CASE_F(fDec) : {
            FUSED_GUARD(load_ref);
            Slot* target = fp + ReadCodeInt32(ip);
            *target = UIntToSlot(U(SlotToInt(*target)) - 1u);
            ip += 6;
            DISPATCH();
        }
        CASE_F(fSetK) : {
            FUSED_GUARD(load_ref);
            fp[ReadCodeInt32(ip)] = IntToSlot(ReadCodeInt32(ip + 5));
            ip += 11;
            DISPATCH();
        }
        CASE_F(fSetL) : {
            FUSED_GUARD(load_ref);
            Slot v = fp[ReadCodeInt32(ip + 5)];
            fp[ReadCodeInt32(ip)] = v;
            ip += 11;
            DISPATCH();
        }
#define OSSEL_X(op, expr)                                       \
    CASE_F(fCK_##op##_jt) : {                                   \
        FUSED_GUARD(load);                                      \
        Slot x = fp[ReadCodeInt32(ip)];                         \
        Slot y = IntToSlot(ReadCodeInt32(ip + 5));              \
        ip = (expr) ? code + ReadCodeInt32(ip + 11) : ip + 15;  \
        DISPATCH();                                             \
    }                                                           \
    CASE_F(fCK_##op##_jnt) : {                                  \
        FUSED_GUARD(load);                                      \
        Slot x = fp[ReadCodeInt32(ip)];                         \
        Slot y = IntToSlot(ReadCodeInt32(ip + 5));              \
        ip = !(expr) ? code + ReadCodeInt32(ip + 11) : ip + 15; \
        DISPATCH();                                             \
    }                                                           \
    CASE_F(fCL_##op##_jt) : {                                   \
        FUSED_GUARD(load);                                      \
        Slot x = fp[ReadCodeInt32(ip)];                         \
        Slot y = fp[ReadCodeInt32(ip + 5)];                     \
        ip = (expr) ? code + ReadCodeInt32(ip + 11) : ip + 15;  \
        DISPATCH();                                             \
    }                                                           \
    CASE_F(fCL_##op##_jnt) : {                                  \
        FUSED_GUARD(load);                                      \
        Slot x = fp[ReadCodeInt32(ip)];                         \
        Slot y = fp[ReadCodeInt32(ip + 5)];                     \
        ip = !(expr) ? code + ReadCodeInt32(ip + 11) : ip + 15; \
        DISPATCH();                                             \
    }
        OSSEL_FUSE_CMP_OPS(OSSEL_X)
#undef OSSEL_X
#undef FUSED_GUARD

#if OSSEL_COMPUTED_GOTO
    op_invalid:
#else
        default:
#endif
        --ip;
    op_invalid_here:
        SYNC();
        ThrowInvalidBytecode();
    }

#undef SYNC
#undef RELOAD
#undef OFFSET
#undef NEED
#undef ENTER_SCRIPT
#undef INT_OPERAND
#undef DISPATCH
#undef CASE
#undef CASE_F
#undef INT_BINARY
#undef INT_COMPOUND
#undef FLOAT_BINARY
#undef FLOAT_COMPOUND
#undef U
#undef CHECK_DIVISOR
#undef CHECK_QUOTIENT
}

}  // namespace ossel
