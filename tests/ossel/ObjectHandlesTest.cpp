// Script slots name native objects through handles: an object that is gone reads as NULL through every
// slot that still names it (a global, an array element, a copy on the machine's stack), and memory the
// allocator hands to a new object is never reached through an old slot.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "RegistryFixture.h"
#include "ossel/CPPExports.h"
#include "ossel/Collector.h"
#include "ossel/Compiler.h"
#include "ossel/Exceptions.h"
#include "ossel/HostCalls.h"
#include "ossel/ScriptArray.h"
#include "ossel/ScriptVector.h"
#include "ossel/StringObject.h"
#include "support/ScriptMachine.h"

namespace {

using namespace ossel;
using skerrow::test::ScriptPtr;

TEST(ObjectHandles, AnObjectKeepsOneSlotUntilItGoes) {
    auto* a = new CVector;
    const Slot slot = ObjectToSlot(a);
    EXPECT_TRUE(handles::IsHandle(slot));
    EXPECT_EQ(ObjectToSlot(a), slot);
    EXPECT_EQ(SlotToObject(slot), a);
    EXPECT_EQ(a->ExistingSlot(), slot);

    // A copy is another object with a slot of its own.
    auto* copy = new CVector(*a);
    EXPECT_EQ(copy->ExistingSlot(), 0);
    EXPECT_NE(ObjectToSlot(copy), slot);

    delete a;
    EXPECT_EQ(SlotToObject(slot), nullptr);
    EXPECT_TRUE(handles::IsNullSlot(slot));
    EXPECT_TRUE(handles::SlotsEqual(slot, 0));
    EXPECT_FALSE(handles::SlotsEqual(slot, ObjectToSlot(copy)));
    delete copy;

    EXPECT_EQ(ObjectToSlot(nullptr), 0);
    EXPECT_EQ(SlotToObject(0), nullptr);
}

TEST(ObjectHandles, StorageReusedByANewObjectIsNotReachedThroughTheOldSlot) {
    alignas(CVector) unsigned char storage[sizeof(CVector)];
    auto* first = new (storage) CVector;
    const Slot old = ObjectToSlot(first);
    first->~CVector();
    auto* second = new (storage) CVector;
    const Slot fresh = ObjectToSlot(second);
    EXPECT_EQ(static_cast<void*>(first), static_cast<void*>(second));
    EXPECT_NE(fresh, old);
    EXPECT_EQ(SlotToObject(old), nullptr);
    EXPECT_EQ(SlotToObject(fresh), second);
    second->~CVector();
}

TEST(ObjectHandles, OnlyHandlesReadAsObjects) {
    // Values of other types in a slot never pass for a handle, whatever their bits.
    const Slot values[] = {
        IntToSlot(0),
        IntToSlot(1),
        IntToSlot(-1),
        IntToSlot(INT_MIN),
        IntToSlot(INT_MAX),
        IntToSlot(0x12345679),
        FloatToSlot(1.0f),
        FloatToSlot(-0.0f),
        FloatToSlot(std::numeric_limits<float>::quiet_NaN()),
        FloatToSlot(-std::numeric_limits<float>::infinity()),
    };
    for (Slot value : values) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(handles::IsHandle(value));
        // An odd one is read as a handle and names nothing, wherever its bits point in the table.
        if (value & 1) EXPECT_EQ(SlotToObject(value), nullptr);
    }
    // A made-up handle whose entry was never given out, or an entry's wrong generation, names nothing.
    auto* live = new CVector;
    const Slot slot = ObjectToSlot(live);
    EXPECT_EQ(SlotToObject(slot + (Slot{1} << 32)), nullptr);
    EXPECT_EQ(SlotToObject((Slot{7} << 32) | (Slot{0x7FFFFFFF} << 1) | 1), nullptr);
    delete live;

    // Strings are kept alive by the collector, so their slots are their addresses.
    CStringObject* text = NewString(regtest::Machine(), "x");
    EXPECT_EQ(ObjectToSlot(text), PtrToSlot(static_cast<const void*>(text)));
    EXPECT_FALSE(handles::IsHandle(ObjectToSlot(text)));
    EXPECT_EQ(SlotToPtr<CStringObject>(slot), nullptr);  // a handle in a string slot reads as NULL
}

TEST(ObjectHandles, EveryRetiredEntryIsGivenOutAgain) {
    const std::uint32_t before = handles::LiveCount();
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<CVector>> objects;
        for (int i = 0; i < 5000; ++i) {
            objects.push_back(std::make_unique<CVector>());
            ObjectToSlot(objects.back().get());
        }
        EXPECT_EQ(handles::LiveCount(), before + 5000);
    }
    EXPECT_EQ(handles::LiveCount(), before);
}

// Scripts that hold an object the host deletes: every use is the usual NULL-object error, and every
// comparison and truth test sees NULL.
class GoneObjectsInScripts : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_SCRIPT_CLASSES();
        vm = regtest::Machine();
        exports.reset(BuildClassHeaderTable());
        script.reset(CompileScript("held.sc", kSource, nullptr, vm, exports.get()));
    }
    void TearDown() override {
        script.reset();
        if (exports) DestroyClassHeaderTable(exports.get());
        if (vm) CollectGarbage(vm);
        ClearStringLiteralTable();
    }

    Slot Run(const char* function) {
        InvokeFunction(script.get(), vm, script->FindFunction(function), NoArgs);
        return vm->ReturnValue();
    }
    std::string RunError(const char* function) {
        try {
            Run(function);
        } catch (const CScriptException& e) {
            return e.message.substr(0, e.message.find(" at line"));
        }
        return "no error";
    }

    static constexpr const char* kSource =
        "CVector v;\n"
        "CVector other;\n"
        "object any;\n"
        "CVector[2] list;\n"
        "float ReadX() { return v.x; }\n"
        "void WriteX() { v.x = 2.0; }\n"
        "void Call() { v.Normalize(); }\n"
        "float ReadElement() { return list[1].x; }\n"
        "bool IsNull() { return v == NULL; }\n"
        "bool IsNotNull() { return v != NULL; }\n"
        "bool Truth() { if (v) return true; return false; }\n"
        "bool Not() { return !v; }\n"
        "bool Both() { return v && true; }\n"
        "bool Same() { return v == other; }\n"
        "bool AnyIsNull() { return any == NULL; }\n"
        "bool ElementIsNull() { return list[1] == NULL; }\n"
        "bool CastIsNull() { CVector c = any; return c == NULL; }\n"
        "void Keep() { other = v; any = v; list[1] = v; }\n";

    CVirtualMachine* vm = nullptr;
    std::unique_ptr<CPPExports> exports;
    ScriptPtr script;
};

TEST_F(GoneObjectsInScripts, EveryUseIsANullObjectErrorAndEveryTestSeesNull) {
    auto held = std::make_unique<CVector>();
    held->x = 5.0f;
    script->SetGlobalObject("v", held.get());
    Run("Keep");

    // While it lives, nothing a script sees has changed.
    EXPECT_EQ(SlotToFloat(Run("ReadX")), 5.0f);
    EXPECT_EQ(SlotToFloat(Run("ReadElement")), 5.0f);
    EXPECT_EQ(Run("IsNull"), 0);
    EXPECT_EQ(Run("Truth"), 1);
    EXPECT_EQ(Run("Same"), 1);
    EXPECT_EQ(Run("CastIsNull"), 0);

    held.reset();
    struct Case {
        const char* function;
        const char* error;
    };
    const Case uses[] = {
        {"ReadX", "Trying to read property \"CVector.x\" of NULL object"},
        {"WriteX", "Trying to write to property \"x\" of NULL object"},
        {"Call", "Trying  to access method \"CVector.Normalize\" of NULL object in script function \"Call"},
        {"ReadElement", "Trying to read property \"CVector.x\" of NULL object"},
    };
    for (const Case& c : uses) {
        SCOPED_TRACE(c.function);
        EXPECT_EQ(RunError(c.function), c.error);
    }
    const char* trueTests[] = {"IsNull", "Not", "Same", "AnyIsNull", "ElementIsNull", "CastIsNull"};
    for (const char* test : trueTests) EXPECT_EQ(Run(test), 1) << test;
    const char* falseTests[] = {"IsNotNull", "Truth", "Both"};
    for (const char* test : falseTests) EXPECT_EQ(Run(test), 0) << test;
    EXPECT_EQ(vm->StackTop(), vm->StackBase());
}

// Every place a value is read as a truth (the conditions of if, while, for, do and "?:", and "!") reads
// it the same way: a text is true only when it has a character, a float only when it is not zero of
// either sign, an object only while it lives. Each function answers whether its condition held.
TEST(ObjectHandles, EveryConditionFormReadsEveryKindOfValueAlike) {
    REQUIRE_SCRIPT_CLASSES();
    struct Value {
        const char* name;
        bool truth;
    };
    const Value values[] = {
        {"empty", false}, {"none", false}, {"space", true}, {"negativeZero", false},
        {"gone", false},  {"live", true},  {"one", true},   {"zero", false},
    };
    struct Form {
        const char* name;
        const char* body;  // X is the condition's operand
    };
    const Form forms[] = {
        {"If", "if (X) return true; return false;"},
        {"IfElse", "if (X) return true; else return false;"},
        {"While", "while (X) return true; return false;"},
        {"For", "int i; for (i = 0; X; i++) return true; return false;"},
        // Runs its body again only while the condition holds; the second pass leaves.
        {"Do", "int n = 0; do { n++; if (n == 2) break; } while (X); return n == 2;"},
        {"Conditional", "return X ? true : false;"},
        {"Not", "if (!X) return false; return true;"},
    };
    std::string source =
        "string empty = \"\";\n"
        "string none;\n"
        "string space = \" \";\n"
        "float negativeZero = -0.0;\n"
        "int one = 1;\n"
        "int zero = 0;\n"
        "CVector gone;\n"
        "CVector live;\n";
    for (const Form& form : forms) {
        for (const Value& value : values) {
            std::string body = form.body;
            for (std::size_t at = body.find('X'); at != std::string::npos; at = body.find('X', at))
                body.replace(at, 1, value.name);
            source += std::string("bool ") + form.name + "_" + value.name + "() { " + body + " }\n";
        }
    }

    CVirtualMachine* vm = regtest::Machine();
    std::unique_ptr<CPPExports> exports(BuildClassHeaderTable());
    ScriptPtr script(CompileScript("conditions.sc", source.c_str(), nullptr, vm, exports.get()));
    auto live = std::make_unique<CVector>();
    auto gone = std::make_unique<CVector>();
    script->SetGlobalObject("live", live.get());
    script->SetGlobalObject("gone", gone.get());
    gone.reset();

    for (const Form& form : forms) {
        for (const Value& value : values) {
            const std::string name = std::string(form.name) + "_" + value.name;
            SCOPED_TRACE(name);
            InvokeFunction(script.get(), vm, script->FindFunction(name.c_str()), NoArgs);
            EXPECT_EQ(vm->ReturnValue(), value.truth ? 1 : 0);
        }
    }
    EXPECT_EQ(vm->StackTop(), vm->StackBase());
    script.reset();
    DestroyClassHeaderTable(exports.get());
    CollectGarbage(vm);
    ClearStringLiteralTable();
}

}  // namespace
