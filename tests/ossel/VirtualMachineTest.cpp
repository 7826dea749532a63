#include "ossel/VirtualMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include <alloca.h>
#include <pthread.h>

#include "ScriptBuilder.h"
#include "StackThread.h"
#include "ossel/Args.h"
#include "ossel/Exceptions.h"
#include "ossel/HostCalls.h"

namespace ossel {
namespace {

using test::ScriptBuilder;
using test::TestMethod;
using test::TestObject;

class VirtualMachineTest : public ::testing::Test {
protected:
    void SetUp() override { test::EnsureBasicTypes(); }
    test::LiteralTableCleaner literals;
    CVirtualMachine vm;
};

Slot AddInts(CObjectInterface*, const Slot* args) { return IntToSlot(SlotToInt(args[0]) + SlotToInt(args[1])); }

// int Answer(int x) { return calc.Add(x * 7, 0); } with calc a global object set by the host.
std::unique_ptr<CScript> BuildAnswer(CVirtualMachine& vm, interface_method* add) {
    ScriptBuilder b(vm, "answer.sc");
    std::int32_t calc = b.Global(CTypes::Object, "calc");
    b.Function("Answer", CTypes::Integer, {CTypes::Integer});
    b.Op(Op::pushsf);
    std::int32_t from = b.Code().Len();
    b.Op(Op::load, -1);
    b.Op(Op::pushint, 7);
    b.Op(Op::mul);
    b.Op(Op::zero);
    b.Op(Op::gload, calc);
    std::int32_t m = b.Script()->AddMethodRef("CCalc", "Add");
    b.Script()->code->methodRefs[static_cast<std::size_t>(m)].binding = add;
    b.Op(Op::ecall, m);
    b.Op(Op::store_a);
    b.Line(3, from);
    b.Op(Op::popsf);
    b.Op(Op::ret);
    return std::unique_ptr<CScript>(b.Finish());
}

TEST_F(VirtualMachineTest, CallsNativeMethodAndRunsAgainByName) {
    TestMethod add("Add", CTypes::Integer, {CTypes::Integer, CTypes::Integer}, &AddInts);
    std::unique_ptr<CScript> script = BuildAnswer(vm, &add);
    TestObject calc;
    script->SetGlobalObject("calc", &calc);

    std::int32_t result = 0;
    RInvoke<std::int32_t>(script->FindFunction("Answer"), script.get(), &vm, &result, CArgsImpl1<std::int32_t>(&vm, 6));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(add.lastCount, 2);

    vm.SetReturnValue(0);
    ASSERT_TRUE(CallScriptFunction(&vm, script.get(), "answer", CArgsImpl1<std::int32_t>(&vm, 6), false));
    EXPECT_EQ(SlotToInt(vm.ReturnValue()), 42);
    EXPECT_EQ(vm.StackTop(), vm.StackBase());
    EXPECT_EQ(vm.CurrentScript(), nullptr);
    EXPECT_EQ(vm.FuncName(), "");
}

TEST_F(VirtualMachineTest, LinkedCallOnNullNamesFunctionAndLine) {
    TestMethod add("Add", CTypes::Integer, {CTypes::Integer, CTypes::Integer}, &AddInts);
    std::unique_ptr<CScript> script = BuildAnswer(vm, &add);
    try {
        CallScriptFunction(&vm, script.get(), "Answer", CArgsImpl1<std::int32_t>(&vm, 6), true);
        FAIL() << "no error";
    } catch (const CScriptRuntimeError& e) {
        EXPECT_STREQ(e.what(),
                     "Ossel runtime error (answer.sc):\nTrying  to access method \"CCalc.Add\" of NULL object in "
                     "script function \"Answer at line 3\".\n\n");
    }
    // The failed call left nothing behind.
    EXPECT_EQ(vm.StackTop(), vm.StackBase());
    EXPECT_EQ(vm.FramePointer(), nullptr);
}

// Native methods called by name: the object is asked for the method at run time.
class DcallTest : public VirtualMachineTest {
protected:
    // int T() { return obj.<name>(5, 6); } with the deduced return type `deduced`.
    std::unique_ptr<CScript> Build(const char* name, CType* deduced, bool nullObject = false) {
        ScriptBuilder b(vm, "by-name.sc");
        std::int32_t obj = b.Global(CTypes::Object, "obj");
        b.Function("T", CTypes::Integer);
        b.Op(Op::pushsf);
        std::int32_t from = b.Code().Len();
        b.Op(Op::pushint, 5);
        b.Op(Op::pushint, 6);
        if (nullObject)
            b.Op(Op::zero);
        else
            b.Op(Op::gload, obj);
        b.Code().EmitOp(Op::dcall);
        b.Code().EmitInt32(b.Script()->AddString(name));
        b.Code().EmitType(deduced);
        b.Code().EmitByte(2);
        b.Code().EmitType(CTypes::Integer);
        b.Code().EmitType(CTypes::Integer);
        if (deduced != CTypes::Void) b.Op(Op::store_a);
        b.Line(9, from);
        b.Op(Op::popsf);
        b.Op(Op::ret);
        std::unique_ptr<CScript> script(b.Finish());
        script->SetGlobalObject("obj", &object);
        return script;
    }
    std::string Error(CScript* script) {
        try {
            vm.InvokeInternal(script, &script->code->functions[0], NoArgs);
        } catch (const CScriptRuntimeError& e) {
            return e.what();
        }
        return "no error";
    }

    TestObject object;
};

TEST_F(DcallTest, CallsByNameAndAcceptsBoolForInt) {
    TestMethod add("Add", CTypes::Integer, {CTypes::Integer, CTypes::Integer}, &AddInts);
    TestMethod less("Less", CTypes::Boolean, {CTypes::Integer, CTypes::Integer},
                    [](CObjectInterface*, const Slot* a) -> Slot { return SlotToInt(a[0]) < SlotToInt(a[1]); });
    object.methods = {&add, &less};
    auto script = Build("Add", CTypes::Integer);
    vm.InvokeInternal(script.get(), &script->code->functions[0], NoArgs);
    EXPECT_EQ(SlotToInt(vm.ReturnValue()), 11);
    script = Build("Less", CTypes::Integer);
    vm.InvokeInternal(script.get(), &script->code->functions[0], NoArgs);
    EXPECT_EQ(vm.ReturnValue(), 1);
    EXPECT_EQ(vm.StackTop(), vm.StackBase());
}

TEST_F(DcallTest, ErrorTexts) {
    TestMethod ratio("Ratio", CTypes::Float, {CTypes::Integer, CTypes::Integer},
                     [](CObjectInterface*, const Slot*) -> Slot { return FloatToSlot(0.5f); });
    object.methods = {&ratio};
    EXPECT_EQ(Error(Build("Ratio", CTypes::Integer).get()),
              "Ossel runtime error (by-name.sc):\nThe return value type 'float' of \"Ratio\" differs from the deduced "
              "'int'.\n\n");
    EXPECT_EQ(Error(Build("Missing", CTypes::Integer).get()),
              "Ossel runtime error (by-name.sc):\nThe object does not expose method \"Missing\".\n\n");
    EXPECT_EQ(Error(Build("Ratio", CTypes::Float, true).get()),
              "Ossel runtime error (by-name.sc):\nTrying to access method \"Ratio\" of a NULL object at line 9\n\n");
}

// Script-to-script calls, within a script and into a base script.
class CallTest : public VirtualMachineTest {};

// int Fact(int n) { if (n < 2) return 1; return n * Fact(n - 1); }
void EmitFact(ScriptBuilder& b) {
    std::int32_t self = b.FunctionRef("Fact");
    b.Function("Fact", CTypes::Integer, {CTypes::Integer});
    CCodeBuffer& c = b.Code();
    std::int32_t recurse = c.NewLabel();
    std::int32_t done = c.NewLabel();
    b.Op(Op::pushsf);
    b.Op(Op::load, -1);
    b.Op(Op::pushint, 2);
    b.Op(Op::lt);
    c.EmitOp(Op::jnt_pop);
    c.EmitLabelRef(recurse);
    b.Op(Op::one);
    b.Op(Op::store_a);
    c.EmitOp(Op::jmp);
    c.EmitLabelRef(done);
    c.PlaceLabel(recurse);
    b.Op(Op::load, -1);
    b.Op(Op::pushint, 1);
    b.Op(Op::sub);
    b.Op(Op::call, self);
    b.Op(Op::pop);
    b.Op(Op::load_a);
    b.Op(Op::load, -1);
    b.Op(Op::mul);
    b.Op(Op::store_a);
    c.PlaceLabel(done);
    b.Op(Op::popsf);
    b.Op(Op::ret);
}

TEST_F(CallTest, RecursionWithinAScript) {
    ScriptBuilder b(vm, "fact.sc");
    EmitFact(b);
    std::unique_ptr<CScript> script(b.Finish());
    std::int32_t result = 0;
    RInvoke<std::int32_t>(script->FindFunction("Fact"), script.get(), &vm, &result, CArgsImpl1<std::int32_t>(&vm, 10));
    EXPECT_EQ(result, 3628800);
    EXPECT_EQ(vm.StackTop(), vm.StackBase());
}

// Records which script is current while a native method runs.
CScript* gSeenScript = nullptr;
std::string gSeenFunc;
CVirtualMachine* gVm = nullptr;

TEST_F(CallTest, BaseScriptFunctionRunsInTheBaseAndReturns) {
    gVm = &vm;
    TestMethod probe("Probe", CTypes::Void, {}, [](CObjectInterface*, const Slot*) -> Slot {
        gSeenScript = gVm->CurrentScript();
        gSeenFunc = gVm->FuncName();
        return 0;
    });
    TestObject host;

    // base: int g; void Mark(int v) { g = v; host.Probe(); }
    ScriptBuilder base(vm, "base.sc");
    std::int32_t g = base.Global(CTypes::Integer, "g");
    std::int32_t hostGlobal = base.Global(CTypes::Object, "host");
    base.Function("Mark", CTypes::Void, {CTypes::Integer});
    base.Op(Op::pushsf);
    base.Op(Op::load, -1);
    base.Op(Op::gstore, g);
    base.Op(Op::gload, hostGlobal);
    std::int32_t m = base.Script()->AddMethodRef("CHost", "Probe");
    base.Script()->code->methodRefs[static_cast<std::size_t>(m)].binding = &probe;
    base.Op(Op::ecall, m);
    base.Op(Op::popsf);
    base.Op(Op::ret);
    std::unique_ptr<CScript> baseScript(base.Finish());
    baseScript->SetGlobalObject("host", &host);

    // derived: int Run() { Mark(5); return g + 1; }
    ScriptBuilder derived(vm, "derived.sc");
    std::int32_t mark = derived.FunctionRef("Mark");
    std::int32_t gRef = derived.ExternalGlobal(CTypes::Integer, "g");
    derived.Function("Run", CTypes::Integer);
    derived.Op(Op::pushsf);
    derived.Op(Op::pushint, 5);
    derived.Op(Op::call, mark);
    derived.Op(Op::pop);
    derived.Op(Op::gload, gRef);
    derived.Op(Op::one);
    derived.Op(Op::add);
    derived.Op(Op::store_a);
    derived.Op(Op::popsf);
    derived.Op(Op::ret);
    std::unique_ptr<CScript> script(derived.Finish());
    script->AttachBase(baseScript.get());

    std::int32_t result = 0;
    RInvoke<std::int32_t>(script->FindFunction("Run"), script.get(), &vm, &result);
    EXPECT_EQ(result, 6);
    EXPECT_EQ(gSeenScript, baseScript.get());
    EXPECT_EQ(gSeenFunc, "Mark");
    EXPECT_EQ(vm.CurrentScript(), nullptr);
    EXPECT_EQ(vm.StackTop(), vm.StackBase());
}

TEST_F(CallTest, UnboundedRecursionOverflowsAndLeavesTheMachineUsable) {
    // void Loop() { Loop(); }
    ScriptBuilder b(vm, "loop.sc");
    std::int32_t self = b.FunctionRef("Loop");
    b.Function("Loop", CTypes::Void);
    b.Op(Op::pushsf);
    b.Op(Op::call, self);
    b.Op(Op::popsf);
    b.Op(Op::ret);
    EmitFact(b);
    std::unique_ptr<CScript> script(b.Finish());
    try {
        CallScriptFunction(&vm, script.get(), "Loop", NoArgs, true);
        FAIL() << "no error";
    } catch (const CScriptRuntimeError& e) {
        EXPECT_STREQ(e.what(), "Ossel runtime error (InvokeInternal):\nstack overflow\n\n");
    }
    EXPECT_EQ(vm.StackTop(), vm.StackBase());
    std::int32_t result = 0;
    RInvoke<std::int32_t>(script->FindFunction("Fact"), script.get(), &vm, &result, CArgsImpl1<std::int32_t>(&vm, 5));
    EXPECT_EQ(result, 120);
}

// The low end of the running thread's stack (0 when unknown).
std::uintptr_t StackLowEnd() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
    void* low = nullptr;
    std::size_t size = 0;
    const int found = pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
    return found == 0 ? reinterpret_cast<std::uintptr_t>(low) : 0;
}

// Native work that takes `bytes` of the running thread's own stack, nested as a compiler's calls are: blocks
// from alloca, which the address checker keeps on that stack (a local array it may move to a stack of its
// own). False, and no further block taken, where the stack above `low` would not hold the next one with room
// to spare: a stack that runs out shows as a result, not as a crash of the whole suite.
__attribute__((noinline)) bool TakeNativeStack(std::size_t bytes, std::uintptr_t low) {
    constexpr std::size_t kBlock = std::size_t{8} << 10;
    constexpr std::size_t kSpare = std::size_t{16} << 10;
    if (bytes == 0) return true;
    if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < low + kBlock + kSpare) return false;
    auto* block = static_cast<volatile char*>(alloca(kBlock));
    for (std::size_t i = 0; i < kBlock; i += 512) block[i] = static_cast<char>(i);
    const bool done = TakeNativeStack(bytes - std::min(bytes, kBlock), low);
    return done && block[kBlock - 512] == static_cast<char>(kBlock - 512);
}

// Recursion through native code (void Again() { host.Reenter(); } where Reenter calls Again from native
// code) ends in the "stack overflow" script error with the machine back at rest, on the main thread and on
// a thread whose stack is far smaller: the bound is the native stack the running thread has left, not a
// count of levels that fits one build's frames and the main thread's stack (under the address checker a
// level takes tens of kilobytes, and the small stack would be exhausted long before the count). Each level
// first does native work that needs 192 KiB of stack, as a script's call does at the deepest level a run is
// accepted (opening a menu compiles its script): the floor keeps that much even on the small stack.
TEST_F(CallTest, RecursionThroughNativeCodeStopsBeforeTheThreadsStackIsExhausted) {
    static CScript* target = nullptr;
    static std::int32_t deepest = 0;
    static bool workRanOut = false;
    gVm = &vm;
    TestMethod reenter("Reenter", CTypes::Void, {}, [](CObjectInterface*, const Slot*) -> Slot {
        deepest = std::max(deepest, gVm->RunDepth());
        if (!TakeNativeStack(std::size_t{192} << 10, StackLowEnd())) workRanOut = true;
        CallScriptFunction(gVm, target, "Again", NoArgs, true);
        return 0;
    });
    TestObject host;
    ScriptBuilder b(vm, "again.sc");
    std::int32_t hostGlobal = b.Global(CTypes::Object, "host");
    b.Function("Again", CTypes::Void);
    b.Op(Op::pushsf);
    b.Op(Op::gload, hostGlobal);
    std::int32_t m = b.Script()->AddMethodRef("CHost", "Reenter");
    b.Script()->code->methodRefs[static_cast<std::size_t>(m)].binding = &reenter;
    b.Op(Op::ecall, m);
    b.Op(Op::popsf);
    b.Op(Op::ret);
    std::unique_ptr<CScript> script(b.Finish());
    script->SetGlobalObject("host", &host);
    target = script.get();

    struct Outcome {
        std::string message, location;
    };
    const auto recurse = [](void* into) -> void* {
        auto* outcome = static_cast<Outcome*>(into);
        try {
            CallScriptFunction(gVm, target, "Again", NoArgs, true);
            outcome->message = "no error";
        } catch (const CScriptRuntimeError& e) {
            outcome->message = e.message;
            outcome->location = e.location;
        }
        return nullptr;
    };
    for (const std::size_t stack : {std::size_t{0}, std::size_t{512} << 10}) {
        SCOPED_TRACE(stack ? "a thread with a 512 KiB stack" : "the main thread");
        deepest = 0;
        workRanOut = false;
        Outcome outcome;
        if (stack == 0)
            recurse(&outcome);
        else
            test::RunOnStackOf(stack, [&] { recurse(&outcome); });
        EXPECT_EQ(outcome.message, "stack overflow");
        EXPECT_EQ(outcome.location, "InvokeInternal");
        EXPECT_GT(deepest, 1);
        EXPECT_LE(deepest, CVirtualMachine::kMaxRunDepth);
        EXPECT_FALSE(workRanOut) << "the native work of the deepest level found its stack";
        EXPECT_EQ(vm.RunDepth(), 0);
        EXPECT_EQ(vm.StackTop(), vm.StackBase());
    }
}

TEST_F(CallTest, UnresolvedFunctionIsAnErrorNotACrash) {
    ScriptBuilder b(vm, "orphan.sc");
    std::int32_t missing = b.FunctionRef("Missing");
    b.Function("T", CTypes::Void);
    b.Op(Op::pushsf);
    b.Op(Op::call, missing);
    b.Op(Op::popsf);
    b.Op(Op::ret);
    std::unique_ptr<CScript> script(b.Finish());
    EXPECT_FALSE(script->IsLinked());
    try {
        CallScriptFunction(&vm, script.get(), "T", NoArgs, true);
        FAIL() << "no error";
    } catch (const CScriptRuntimeError& e) {
        EXPECT_EQ(e.message, "Unresolved reference to function \"Missing\".");
        EXPECT_EQ(e.location, "orphan.sc");
    }
}

TEST_F(VirtualMachineTest, PushFillsTheLastSlotAndNoMore) {
    while (vm.StackTop() + 2 < vm.StackLimit()) vm.PushInt(7);
    vm.PushInt(8);  // the last usable slot
    EXPECT_EQ(vm.StackTop() + 1, vm.StackLimit());
    EXPECT_THROW(vm.PushInt(9), CScriptRuntimeError);
    EXPECT_EQ(vm.StackTop() + 1, vm.StackLimit());
    EXPECT_EQ(vm.PopInt(), 8);
}

TEST_F(CallTest, InvokeNeedsRoomForTheArgumentsAndTheReturnMark) {
    // void Take(int a, int b) { } as a bare return: the call uses no stack beyond what the invoke pushes.
    ScriptBuilder b(vm, "take.sc");
    b.Function("Take", CTypes::Void, {CTypes::Integer, CTypes::Integer});
    b.Op(Op::ret);
    std::unique_ptr<CScript> script(b.Finish());
    const CScriptFunction* take = script->FindFunction("Take");
    // Two arguments and the return mark exactly fill the stack up to its last slot.
    while (vm.StackTop() + 4 < vm.StackLimit()) vm.PushInt(7);
    Slot* const full = vm.StackTop();
    vm.InvokeInternal(script.get(), take, CArgsImpl2<std::int32_t, std::int32_t>(&vm, 1, 2));
    EXPECT_EQ(vm.StackTop(), full);
    // One slot fewer is refused before anything is pushed.
    vm.PushInt(7);
    try {
        vm.InvokeInternal(script.get(), take, CArgsImpl2<std::int32_t, std::int32_t>(&vm, 1, 2));
        FAIL() << "no error";
    } catch (const CScriptRuntimeError& e) {
        EXPECT_EQ(e.message, "stack overflow");
    }
    EXPECT_EQ(vm.StackTop(), full + 1);
    EXPECT_EQ(vm.PopInt(), 7);
}

TEST_F(VirtualMachineTest, StackHelpersAndDump) {
    vm.PushInt(-1);
    vm.PushFloat(1.0f);
    EXPECT_EQ(vm.DumpStack(5), "st0:\t3F800000\nst1:\tFFFFFFFFFFFFFFFF\nst2:\t0\n");
    EXPECT_EQ(vm.PopFloat(), 1.0f);
    EXPECT_EQ(vm.PopInt(), -1);
    EXPECT_THROW(vm.Pop(), CScriptInternalError);
    vm.PushInt(3);
    vm.SetReturnValue(9);
    vm.ResetStack();
    EXPECT_EQ(vm.StackTop(), vm.StackBase());
    EXPECT_EQ(vm.ReturnValue(), 0);
}

}  // namespace
}  // namespace ossel
