/*
 * Checks calls into script functions from host code. Argument packs are checked against the
 * function's signature before anything is pushed, typed results are copied into host variables,
 * calls by name are counted and can fall back to a base, and a script deleted during its own run
 * lasts until that run ends. SetUp assembles four small functions into script. The tests call them
 * through InvokeInternal, RInvoke, InvokeFunction and CallScriptFunction on the fixture's machine.
 */
#include "ossel/HostCalls.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ScriptBuilder.h"

namespace ossel {
namespace {

using test::ScriptBuilder;

class HostCallsTest : public ::testing::Test {
protected:
    // Each function opens a frame with pushsf, leaves its result through store_a and closes the
    // frame with popsf before ret. load -1 is the first argument and load -2 the second, so Greet
    // joins who with the text of n.
    void SetUp() override {
        test::EnsureBasicTypes();
        // float Half(float x) { return x * 0.5; }   int Count() { return 3; }   void Tick() {}
        // string Greet(string who, int n) { return who + itos(n); }
        ScriptBuilder b(vm, "host.sc");
        b.Function("Half", CTypes::Float, {CTypes::Float});
        b.Op(Op::pushsf);
        b.Op(Op::load, -1);
        b.Float(0.5f);
        b.Op(Op::fmul);
        b.Op(Op::store_a);
        b.Op(Op::popsf);
        b.Op(Op::ret);
        b.Function("Count", CTypes::Integer);
        b.Op(Op::pushsf);
        b.Op(Op::pushint, 3);
        b.Op(Op::store_a);
        b.Op(Op::popsf);
        b.Op(Op::ret);
        b.Function("Tick", CTypes::Void);
        b.Op(Op::pushsf);
        b.Op(Op::popsf);
        b.Op(Op::ret);
        b.Function("Greet", CTypes::String, {CTypes::String, CTypes::Integer});
        b.Op(Op::pushsf);
        b.Op(Op::load, -1);
        b.Op(Op::load, -2);
        b.Op(Op::itos);
        b.Op(Op::string_cat);
        b.Op(Op::store_a);
        b.Op(Op::popsf);
        b.Op(Op::ret);
        script.reset(b.Finish());
    }

    // Turns a failed call into its full error text and a successful one into "no error", so both
    // outcomes compare as strings.
    std::string InvokeError(const char* function, const CArgs& args) {
        try {
            vm.InvokeInternal(script.get(), script->FindFunction(function), args);
        } catch (const CScriptRuntimeError& e) {
            return e.what();
        }
        return "no error";
    }

    // Members are destroyed in reverse order, so script goes first, then vm, then literals.
    test::LiteralTableCleaner literals;
    CVirtualMachine vm;
    std::unique_ptr<CScript> script;
};

// Half is declared with a float, so an int pack fails, and the message shows both signatures. A
// float pack for the parameterless Tick fails too, while the empty pack succeeds. Equal stack top
// and base prove the failed checks pushed nothing. Half(3.0) gives 1.5, and Greet("ship", 4) gives
// "ship4".
TEST_F(HostCallsTest, PacksMustMatchTheParametersExactly) {
    EXPECT_EQ(InvokeError("Half", CArgsImpl1<std::int32_t>(&vm, 2)),
              "Ossel runtime error (Invoke):\nInvoke of script function from C++ failed.\n\nFunction is defined in "
              "script as:\n\n\tfloat Half (float)\n\nThe application expected this signature:\n\n\tfloat Half "
              "(int)\n\n\n");
    EXPECT_EQ(InvokeError("Tick", CArgsImpl1<float>(&vm, 1.0f)).find("Ossel runtime error (Invoke):"), 0u);
    EXPECT_EQ(vm.StackTop(), vm.StackBase()) << "nothing pushed before the check";
    EXPECT_EQ(InvokeError("Tick", NoArgs), "no error");

    vm.InvokeInternal(script.get(), script->FindFunction("Half"), CArgsImpl1<float>(&vm, 3.0f));
    EXPECT_EQ(SlotToFloat(vm.ReturnValue()), 1.5f);
    std::string greeting;
    RInvoke<std::string>(script->FindFunction("Greet"), script.get(), &vm, &greeting,
                         CArgsImpl2<std::string, std::int32_t>(&vm, "ship", 4));
    EXPECT_EQ(greeting, "ship4");
}

// count is reset to -1 before each call, so an unchanged value shows that nothing was written. A
// bool destination for an int function throws, with the failed check in the message. A null
// function is refused, and the error's location is the script's name.
TEST_F(HostCallsTest, TypedResults) {
    std::int32_t count = -1;
    RInvoke<std::int32_t>(script->FindFunction("Count"), script.get(), &vm, &count);
    EXPECT_EQ(count, 3);
    count = -1;
    RInvoke<std::int32_t>(script->FindFunction("Tick"), script.get(), &vm, &count);
    EXPECT_EQ(count, -1) << "a void function leaves the destination";
    RInvoke<std::int32_t>(script->FindFunction("Count"), nullptr, &vm, &count);
    EXPECT_EQ(count, -1) << "a null script does nothing";
    bool flag = false;
    try {
        RInvoke<bool>(script->FindFunction("Count"), script.get(), &vm, &flag);
        FAIL() << "no error";
    } catch (const CScriptRuntimeError& e) {
        EXPECT_STREQ(
            e.what(),
            "Ossel runtime error:\nRInvoke: The return type of script fuction\"int Count()\" is not compatible "
            "with the destination variable of 'bool' type.\n\nExpression 'pFun->GetType() == "
            "CTypeMap<T>::TypeOf()' failed in 'virtualmachine', line: 314\n\n");
    }
    try {
        InvokeFunction(script.get(), &vm, nullptr, NoArgs);
        FAIL() << "no error";
    } catch (const CScriptRuntimeError& e) {
        EXPECT_EQ(e.message, "Could not invoke NULL function.");
        EXPECT_EQ(e.location, "host.sc");
    }
}

// "tick" does not find Tick, since the lookup matches case. The missing name yields false or true
// depending on the last argument. Across the first three calls the counter grows by exactly one.
// The last call uses the form without a machine argument.
TEST_F(HostCallsTest, CallsByNameAreCounted) {
    ScriptCallStats& stats = GetScriptCallStats();
    const std::uint64_t before = stats.count;
    EXPECT_FALSE(CallScriptFunction(&vm, script.get(), "tick", NoArgs, true));
    EXPECT_TRUE(CallScriptFunction(&vm, script.get(), "tick", NoArgs, false));
    EXPECT_FALSE(CallScriptFunction(&vm, nullptr, "Tick", NoArgs, true));
    EXPECT_EQ(stats.count, before + 1);
    EXPECT_TRUE(CallScriptFunction(script.get(), "Tick", NoArgs, true)) << "through the global machine";
}

// The derived script has no functions of its own. Count is reached through its attached base only
// once baseFallback is set. The return value is cleared first, so the 3 must come from this call.
TEST_F(HostCallsTest, BaseFallbackFindsTheFirstBase) {
    ScriptBuilder b(vm, "derived.sc");
    std::unique_ptr<CScript> derived(b.Finish());
    derived->AttachBase(script.get());
    EXPECT_FALSE(CallScriptFunction(&vm, derived.get(), "Count", NoArgs, true));
    derived->baseFallback = 1;
    vm.SetReturnValue(0);
    EXPECT_TRUE(CallScriptFunction(&vm, derived.get(), "Count", NoArgs, true));
    EXPECT_EQ(SlotToInt(vm.ReturnValue()), 3);
}

// The object a script runs for hears of each run's start and end. A script deleted while it runs (here by its
// object, as the run starts) runs on and gives its result, and goes only once the run and its object's part
// of it are over. A copy deleted so is kept among its code's spares without its mark: the next copy made from
// that spare lives on after its first run while its object still holds it.
TEST_F(HostCallsTest, AScriptDeletedWhileItRunsGoesWhenTheRunIsOver) {
    // StartOfRun deletes doomed as the run begins. EndOfRun records whether doomed is still among
    // the live scripts when the run ends.
    struct Owner : CScriptOwner {
        CVirtualMachine* vm = nullptr;
        CScript* doomed = nullptr;
        std::string events;
        bool Live(const CScript* s) const {
            for (const CScript* live : vm->LiveScripts())
                if (live == s) return true;
            return false;
        }
        void StartOfRun() override {
            events += "start;";
            DeleteScript(doomed);
        }
        void EndOfRun() noexcept override { events += Live(doomed) ? "end;" : "gone before its end;"; }
    } owner;
    owner.vm = &vm;
    // Installs the owner, chooses which script is deleted at the start, and checks that Count
    // still returns 3 even when the running script is the deleted one.
    const auto run = [this, &owner](CScript* running, CScript* doomed) {
        running->owner = &owner;
        owner.doomed = doomed;
        owner.events.clear();
        std::int32_t count = 0;
        RInvoke(running->FindFunction("Count"), running, &vm, &count);
        EXPECT_EQ(count, 3);
    };

    CScript* copy = script->Clone();
    run(copy, copy);
    EXPECT_EQ(owner.events, "start;end;");
    EXPECT_FALSE(owner.Live(copy));
    // The next clone comes back at the same address as the deleted copy. It then survives a run in
    // which nothing is deleted, and is gone after a run that deletes it.
    CScript* fresh = script->Clone();
    ASSERT_EQ(fresh, copy) << "the deleted copy's storage is reused";
    run(fresh, nullptr);
    ASSERT_TRUE(owner.Live(fresh)) << "its object still holds it";
    EXPECT_EQ(fresh->owner, &owner);
    run(fresh, fresh);
    EXPECT_FALSE(owner.Live(fresh));

    // The script leaves the unique_ptr because this run deletes it, and the pointer would
    // otherwise delete it a second time.
    CScript* running = script.release();
    run(running, running);
    EXPECT_EQ(owner.events, "start;end;");
    EXPECT_FALSE(owner.Live(running));
}

}  // namespace
}  // namespace ossel
