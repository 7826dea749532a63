/*
 * Tests the machine's string collector. Strings live in the machine's block pool, and
 * CollectGarbage frees every string that nothing reaches. Roots are string, object and
 * string-array globals, base-script globals written by a derived script, the stack of a running
 * call and the return register. Each script has a gcDirty flag that running it sets and that a
 * collection clears when the script holds no string. CollectGarbage returns the free block count
 * afterwards, and CollectGarbageIfLow collects only when few blocks are free.
 */
#include "ossel/Collector.h"

#include <gtest/gtest.h>

#include <memory>

#include "ScriptBuilder.h"
#include "ossel/Args.h"
#include "ossel/HostCalls.h"
#include "ossel/ScriptArray.h"

namespace ossel {
namespace {

using test::ScriptBuilder;
using test::TestMethod;
using test::TestObject;

class CollectorTest : public ::testing::Test {
protected:
    void SetUp() override { test::EnsureBasicTypes(); }

    // The number of blocks of vm's pool in use; each string built in these tests takes one.
    std::int32_t Used() const { return vm.Pool().UsedCount(); }

    test::LiteralTableCleaner literals;
    CVirtualMachine vm;
};

// string s; object o; string[2] list;
// void Keep()  { s = itos(7); }               the global keeps it
// void Drop()  { string t = itos(8); }        only a local: garbage after the call
// void Store() { list[1] = itos(9); o = itos(10); }
std::unique_ptr<CScript> BuildStrings(CVirtualMachine& vm) {
    ScriptBuilder b(vm, "strings.sc");
    std::int32_t s = b.Global(CTypes::String, "s");
    std::int32_t o = b.Global(CTypes::Object, "o");
    // list starts with a two-element array as its storage.
    std::int32_t list = b.Global(MakeArray(CTypes::String, 2), "list", PtrToSlot(new CArrayInt32(2)));
    b.Function("Keep", CTypes::Void);
    b.Op(Op::pushsf);
    // gload_ref pushes a reference to s, itos turns 7 into a new string, rstore writes the string
    // through the reference, and pop drops what is left on the stack.
    b.Op(Op::gload_ref, s);
    b.Op(Op::pushint, 7);
    b.Op(Op::itos);
    b.Op(Op::rstore);
    b.Op(Op::pop);
    b.Op(Op::popsf);
    b.Op(Op::ret);
    b.Function("Drop", CTypes::Void);
    b.Op(Op::pushsf);
    // The string exists only on the stack and is popped, so nothing holds it once Drop returns.
    b.Op(Op::pushint, 8);
    b.Op(Op::itos);
    b.Op(Op::pop);
    b.Op(Op::popsf);
    b.Op(Op::ret);
    b.Function("Store", CTypes::Void);
    b.Op(Op::pushsf);
    b.Op(Op::gload, list);
    // one pushes the index 1, so cload_ref refers to list[1].
    b.Op(Op::one);
    b.Op(Op::cload_ref);
    b.Op(Op::pushint, 9);
    b.Op(Op::itos);
    b.Op(Op::rstore);
    b.Op(Op::pop);
    b.Op(Op::pushint, 10);
    b.Op(Op::itos);
    // A string stored in an object global must also be kept.
    b.Op(Op::gstore, o);
    b.Op(Op::popsf);
    b.Op(Op::ret);
    return std::unique_ptr<CScript>(b.Finish());
}

TEST_F(CollectorTest, GlobalsKeepStringsAndTheRestIsFreed) {
    auto script = BuildStrings(vm);
    CallScriptFunction(&vm, script.get(), "Keep", NoArgs, true);
    CallScriptFunction(&vm, script.get(), "Drop", NoArgs, true);
    CallScriptFunction(&vm, script.get(), "Store", NoArgs, true);
    NewString(&vm, "unreachable");
    // Five strings are in use: 7, 8, 9, 10 and unreachable.
    EXPECT_EQ(Used(), 5);

    // 7, 9 and 10 are reachable, so three blocks stay in use and all others are free.
    EXPECT_EQ(CollectGarbage(&vm), CBlockPool::kDefaultBlockCount - 3);
    EXPECT_EQ(ToStdString(SlotToPtr<CStringObject>(script->GetGlobal("s"))), "7");
    EXPECT_EQ(ToStdString(SlotToPtr<CStringObject>(script->GetGlobal("o"))), "10") << "a string in an object global";
    auto* list = static_cast<CArrayInt32*>(script->FindGlobal("list")->Array());
    EXPECT_EQ(ToStdString(SlotToPtr<CStringObject>(list->Data()[1])), "9");

    script->SetGlobalInt("s", 0);
    script->SetGlobalInt("o", 0);
    list->Data()[1] = 0;
    // With the three slots zeroed and the script marked dirty, the next collection finds nothing
    // to keep and frees every block.
    script->gcDirty = 1;
    CollectGarbage(&vm);
    EXPECT_EQ(Used(), 0);
}

TEST_F(CollectorTest, CleanScriptsAreSkippedUntilTheyRunAgain) {
    auto script = BuildStrings(vm);
    CallScriptFunction(&vm, script.get(), "Drop", NoArgs, true);
    CollectGarbage(&vm);
    EXPECT_EQ(script->gcDirty, 0) << "held no string";
    CallScriptFunction(&vm, script.get(), "Keep", NoArgs, true);
    EXPECT_EQ(script->gcDirty, 1);
    CollectGarbage(&vm);
    EXPECT_EQ(Used(), 1);
    EXPECT_EQ(script->gcDirty, 1) << "marked something";
    // A clone starts with its source's flag.
    std::unique_ptr<CScript> clone(script->Clone());
    EXPECT_EQ(clone->gcDirty, 1);
}

// A derived script storing a string into its base's global must keep the string alive even when the
// base itself has not run since it was found clean.
TEST_F(CollectorTest, StringsStoredIntoABaseScriptSurvive) {
    ScriptBuilder base(vm, "base.sc");
    // base never runs, so the collection below finds it clean.
    base.Global(CTypes::String, "name");
    std::unique_ptr<CScript> baseScript(base.Finish());
    CollectGarbage(&vm);
    ASSERT_EQ(baseScript->gcDirty, 0);

    ScriptBuilder derived(vm, "derived.sc");
    // ExternalGlobal refers to the base's name global, which AttachBase links below, so the store
    // made by Name lands in the base script.
    std::int32_t name = derived.ExternalGlobal(CTypes::String, "name");
    derived.Function("Name", CTypes::Void);
    derived.Op(Op::pushsf);
    derived.Op(Op::gload_ref, name);
    derived.Op(Op::pushint, 5);
    derived.Op(Op::itos);
    derived.Op(Op::rstore);
    derived.Op(Op::pop);
    derived.Op(Op::popsf);
    derived.Op(Op::ret);
    std::unique_ptr<CScript> script(derived.Finish());
    script->AttachBase(baseScript.get());
    CallScriptFunction(&vm, script.get(), "Name", NoArgs, true);
    script->gcDirty = 0;  // as if the derived script had been found clean too

    // Neither flag is set, yet the string written into the base survives.
    CollectGarbage(&vm);
    EXPECT_EQ(Used(), 1);
    EXPECT_EQ(ToStdString(SlotToPtr<CStringObject>(baseScript->GetGlobal("name"))), "5");
}

// A collection started by native code while a script runs keeps the script's temporaries.
TEST_F(CollectorTest, TheStackOfARunningCallIsARoot) {
    // The callback is a captureless lambda, so it reaches the machine through this static.
    static CVirtualMachine* machine = nullptr;
    machine = &vm;
    TestMethod collect("Collect", CTypes::Void, {}, [](CObjectInterface*, const Slot*) -> Slot {
        CollectGarbage(machine);
        return 0;
    });
    TestObject host;
    // string Temp() { string t = itos(12); host.Collect(); return t + t; }
    ScriptBuilder b(vm, "temp.sc");
    std::int32_t hostGlobal = b.Global(CTypes::Object, "host");
    b.Function("Temp", CTypes::String);
    b.Op(Op::pushsf);
    b.Op(Op::pushint, 12);
    // The string 12 is held only by the stack while Collect runs inside the call below.
    b.Op(Op::itos);
    b.Op(Op::gload, hostGlobal);
    std::int32_t m = b.Script()->AddMethodRef("CHost", "Collect");
    // The method reference is bound straight to collect, so ecall runs the lambda.
    b.Script()->code->methodRefs[static_cast<std::size_t>(m)].binding = &collect;
    b.Op(Op::ecall, m);
    b.Op(Op::load, 2);
    b.Op(Op::load, 2);
    b.Op(Op::string_cat);
    b.Op(Op::store_a);
    b.Op(Op::pop);
    b.Op(Op::popsf);
    b.Op(Op::ret);
    std::unique_ptr<CScript> script(b.Finish());
    script->SetGlobalObject("host", &host);
    std::string result;
    RInvoke<std::string>(script->FindFunction("Temp"), script.get(), &vm, &result);
    // 1212 shows the local was still intact after the collection inside the call.
    EXPECT_EQ(result, "1212");
    // The result is still in the return register and survives; the local does not.
    CollectGarbage(&vm);
    EXPECT_EQ(Used(), 1);
    vm.SetReturnValue(0);
    CollectGarbage(&vm);
    EXPECT_EQ(Used(), 0);
}

TEST_F(CollectorTest, CollectsOnlyWhenLow) {
    // This leaves exactly 3000 free blocks, which does not count as low, so the next call collects
    // nothing.
    for (int i = 0; i < CBlockPool::kDefaultBlockCount - 3000; ++i) NewString(&vm, "x");
    CollectGarbageIfLow(&vm);
    EXPECT_EQ(vm.Pool().FreeCount(), 3000);
    // With 2999 free, the next call collects, and since none of these strings is held, every block
    // ends up free.
    NewString(&vm, "x");
    CollectGarbageIfLow(&vm);
    EXPECT_EQ(vm.Pool().FreeCount(), CBlockPool::kDefaultBlockCount);
}

}  // namespace
}  // namespace ossel
