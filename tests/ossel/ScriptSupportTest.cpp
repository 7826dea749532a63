// Compiled scripts against the whole class registration: the math global, a value array, a counted actor
// list and a call by name into a second script.

#include <gtest/gtest.h>

#include <memory>

#include "RegistryFixture.h"
#include "ossel/CPPExports.h"
#include "ossel/Collector.h"
#include "ossel/Compiler.h"
#include "ossel/HostCalls.h"
#include "ossel/ScriptMath.h"
#include "ossel/ValueArrays.h"
#include "support/ScriptMachine.h"

namespace {

using namespace ossel;

using skerrow::test::ScriptPtr;

// Scripts compile against the class header table built in SetUp; TearDown destroys it, releases
// both scripts and only then collects garbage and clears the literal table.
class ScriptSupportTest : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_SCRIPT_CLASSES();
        vm = regtest::Machine();
        exports.reset(BuildClassHeaderTable());
    }
    void TearDown() override {
        if (exports) DestroyClassHeaderTable(exports.get());
        // Both scripts are released before the collection so it runs with neither of them alive.
        helperScript.reset();
        script.reset();
        if (vm) CollectGarbage(vm);
        ClearStringLiteralTable();
    }

    ScriptPtr Compile(const char* name, const char* source) {
        return ScriptPtr(CompileScript(name, source, nullptr, vm, exports.get()));
    }

    std::int32_t CallInt(const char* function, const CArgs& args = NoArgs) {
        // Preset to -12345 so that a call which never writes the result shows that value rather
        // than a plausible zero.
        std::int32_t result = -12345;
        RInvoke<std::int32_t>(script->FindFunction(function), script.get(), vm, &result, args);
        return result;
    }
    float CallFloat(const char* function) {
        const CScriptFunction* f = script->FindFunction(function);
        // The return type is checked first because the result slot is only read as a float.
        EXPECT_EQ(f->returnType, CTypes::Float);
        InvokeFunction(script.get(), vm, f, NoArgs);
        return SlotToFloat(vm->ReturnValue());
    }

    CVirtualMachine* vm = nullptr;
    std::unique_ptr<CPPExports> exports;
    ScriptPtr script;
    ScriptPtr helperScript;
};

TEST_F(ScriptSupportTest, ScriptsUseMathArraysAndCallsByName) {
    script = Compile("support.sc",
                     "CScriptMath math;\n"
                     "CIntArray ints;\n"
                     "CActorArray actors;\n"
                     "CScriptableClassWithScript helper;\n"
                     "float Distance() { return math.rotationDistance(0.1, 6.2); }\n"
                     "int Sum() { ints.AddItem(40); ints.AddItem(2); return ints.GetItem(0) + ints.GetItem(1); }\n"
                     "int Hold(CActor a) { actors.AddItem(a); actors.AddItem(a); return actors.Size(); }\n"
                     "int Drop() { actors.Clear(); return actors.Size(); }\n"
                     "int AskHelper() { return helper.ScriptFunc(\"Helper\", 2); }\n"
                     "int AskMissing() { return helper.ScriptFunc(\"Nobody\"); }\n");
    helperScript = Compile("helper.sc", "int Helper(float x) { return int(x * 21.0); }\n");

    CScriptMath math;
    CIntArray ints;
    CActorArray actors;
    CScriptableClassWithScript helper;
    helper.SetScript(helperScript.get());
    script->SetGlobalObject("math", &math);
    script->SetGlobalObject("ints", &ints);
    script->SetGlobalObject("actors", &actors);
    script->SetGlobalObject("helper", &helper);

    // 2pi - 6.1 is about 0.18319, the shorter way between the two angles.
    EXPECT_NEAR(CallFloat("Distance"), 0.18319f, 1e-5f);
    EXPECT_EQ(CallInt("Sum"), 42);
    // The items hold both values in the order they were added.
    EXPECT_EQ(ints.items, (std::vector<std::int32_t>{40, 2}));

    int destroyed = 0;
    CActor* actor = new CActor;
    actor->destroyed = &destroyed;
    actor->AddRef();  // the test's own reference
    // Adding the actor twice holds two references on top of the test's own, so refs is 3; passing
    // it as an argument leaves no extra reference.
    EXPECT_EQ(CallInt("Hold", CArgsImpl1<CActor*>(vm, actor)), 2);
    EXPECT_EQ(actor->refs, 3);
    EXPECT_EQ(CallInt("Drop"), 0);
    // Clear releases both held references, leaving only the test's, and its Release then destroys
    // the actor exactly once.
    EXPECT_EQ(actor->refs, 1);
    actor->Release();
    EXPECT_EQ(destroyed, 1);

    // The int argument reaches the float parameter of the second script as 2.0.
    EXPECT_EQ(CallInt("AskHelper"), 42);
    // A call by name to a function the helper's script lacks gives -1 instead of raising an error.
    EXPECT_EQ(CallInt("AskMissing"), -1);
    // The helper is detached before TearDown releases helperScript.
    helper.SetScript(nullptr);
}

}  // namespace
