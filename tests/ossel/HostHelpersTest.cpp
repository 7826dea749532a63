/*
 * Tests the helpers that carry values between configuration storage and script slots, undo
 * backslash escapes, and collect garbage when the string pool runs low. Each fixture test takes
 * the shared machine from the registry fixture and makes sure the basic types exist before it
 * converts anything. Table-driven tests trace each kind of value through ConfigValueToScriptValue
 * and ScriptValueToConfigValue, and check both the converted result and whether a refused call
 * left the output untouched.
 */
#include "ossel/HostHelpers.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "RegistryFixture.h"
#include "ossel/StringObject.h"

namespace {

using namespace ossel;

class HostHelpersTest : public testing::Test {
protected:
    void SetUp() override {
        vm = regtest::Machine();
        // Basic types are created only while CTypes::Void is still null, so later tests reuse the
        // types the first test made.
        if (!CTypes::Void) CreateBasicTypes();
    }
    CVirtualMachine* vm = nullptr;
};

// Each helper builds a CConfigValue that holds one kind of value, so the tables below stay one
// line per row.
CConfigValue Int(int n) {
    CConfigValue v;
    v.SetInt(n);
    return v;
}
CConfigValue Bool(bool b) {
    CConfigValue v;
    v.SetBool(b);
    return v;
}
CConfigValue Float(float f) {
    CConfigValue v;
    v.SetFloat(f);
    return v;
}
CConfigValue Double(double d) {
    CConfigValue v;
    v.SetDouble(d);
    return v;
}
CConfigValue Text(const char* text) {
    CConfigValue v;
    v.SetString(text);
    return v;
}

TEST_F(HostHelpersTest, ConfigValuesBecomeBasicSlots) {
    struct Row {
        const char* what;
        CConfigValue value;
        int source;
        int target;
        bool converted;
        Slot expected;
    };
    // The source type decides how the stored value is read, and the target type decides the slot's
    // encoding. Floats truncate toward zero (-2.7 gives -2), 3e9 saturates to 2147483647, and the
    // text "0.5" read as float becomes int 0. Rows expecting 99 are refused and leave the slot
    // unwritten.
    const Row rows[] = {
        {"float to int", Float(-2.7f), bcFloat, bcInt, true, IntToSlot(-2)},
        {"float to bool", Float(-2.7f), bcFloat, bcBool, true, 1},
        {"zero float to bool", Float(0.0f), bcFloat, bcBool, true, 0},
        {"float to float", Float(1.5f), bcFloat, bcFloat, true, FloatToSlot(1.5f)},
        {"huge float to int saturates", Float(3e9f), bcFloat, bcInt, true, IntToSlot(2147483647)},
        {"int to float", Int(-3), bcInt, bcFloat, true, FloatToSlot(-3.0f)},
        {"int to bool", Int(-3), bcInt, bcBool, true, 1},
        {"bool to int", Bool(true), bcBool, bcInt, true, 1},
        {"int read as bool stays a bool", Int(5), bcBool, bcBool, true, 1},
        {"bool to float", Bool(true), bcBool, bcFloat, true, FloatToSlot(1.0f)},
        {"text read as int", Text("42"), bcInt, bcInt, true, IntToSlot(42)},
        {"text read as float", Text("0.5"), bcFloat, bcInt, true, IntToSlot(0)},
        {"double read as int", Double(-7.9), bcInt, bcInt, true, IntToSlot(-7)},
        {"int to object", Int(1), bcInt, bcObject, false, 99},
        {"int to void", Int(1), bcInt, bcVoid, false, 99},
        {"object source", Int(1), bcObject, bcInt, false, 99},
        {"void source", Int(1), bcVoid, bcInt, false, 99},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The slot is seeded with 99 so a refused conversion shows that nothing was written.
        Slot slot = 99;
        EXPECT_EQ(
            ConfigValueToScriptValue(CTypes::Get(row.source), row.value, vm, CTypes::Get(row.target), &slot, false),
            row.converted);
        EXPECT_EQ(slot, row.expected);
    }
    Slot slot = 99;
    // A null target type, or an int going into a string slot, is refused without touching the
    // slot.
    EXPECT_FALSE(ConfigValueToScriptValue(CTypes::Integer, Int(1), vm, nullptr, &slot, false));
    EXPECT_FALSE(ConfigValueToScriptValue(CTypes::Integer, Int(1), vm, CTypes::String, &slot, false));
    EXPECT_EQ(slot, 99);
}

TEST_F(HostHelpersTest, OnlyAStringValueBetweenStringTypesBecomesAScriptString) {
    Slot slot = 0;
    // With the last argument false the backslash sequences stay as written; with true they are
    // decoded into a real tab and quote.
    ASSERT_TRUE(ConfigValueToScriptValue(CTypes::String, Text("a\\tb\\\"c"), vm, CTypes::String, &slot, false));
    EXPECT_EQ(SlotToPtr<CStringObject>(slot)->View(), "a\\tb\\\"c");
    ASSERT_TRUE(ConfigValueToScriptValue(CTypes::String, Text("a\\tb\\\"c"), vm, CTypes::String, &slot, true));
    EXPECT_EQ(SlotToPtr<CStringObject>(slot)->View(), "a\tb\"c");

    slot = 99;
    // A string result needs a string value, a source type and a string target; missing any one is
    // refused.
    EXPECT_FALSE(ConfigValueToScriptValue(CTypes::String, Int(4), vm, CTypes::String, &slot, false));
    EXPECT_FALSE(ConfigValueToScriptValue(nullptr, Text("x"), vm, CTypes::String, &slot, false));
    EXPECT_FALSE(ConfigValueToScriptValue(CTypes::String, Text("42"), vm, CTypes::Integer, &slot, false));
    EXPECT_EQ(slot, 99);
}

TEST_F(HostHelpersTest, ScriptSlotsBecomeConfigValues) {
    CStringObject* text = NewString(vm, "say \"hi\"\tnow\\\x01!");
    CStringObject* empty = NewStringAdopt(vm, nullptr, 0);
    CTypeRef ref("int&", CTypes::Integer);
    int target = 0;
    struct Row {
        const char* what;
        CType* type;
        Slot slot;
        bool escape;
        CConfigValue::Type tag;
        std::string shown;  // ToString of the result, for the text and number cases
    };
    // Escaping writes quote, tab and backslash as backslash sequences and drops the \x01 byte. A
    // bool comes back as an int. A missing type, void or a reference leaves no value, and a null
    // string slot becomes the empty text.
    const Row rows[] = {
        {"no type", nullptr, 5, false, CConfigValue::TYPE_NONE, ""},
        {"bool is an int", CTypes::Boolean, 1, false, CConfigValue::TYPE_INT, "1"},
        {"int", CTypes::Integer, IntToSlot(-9), false, CConfigValue::TYPE_INT, "-9"},
        {"void", CTypes::Void, 5, false, CConfigValue::TYPE_NONE, ""},
        {"string", CTypes::String, PtrToSlot(text), false, CConfigValue::TYPE_STRING, "say \"hi\"\tnow\\\x01!"},
        {"escaped string", CTypes::String, PtrToSlot(text), true, CConfigValue::TYPE_STRING,
         "say \\\"hi\\\"\\tnow\\\\!"},
        {"null string", CTypes::String, 0, true, CConfigValue::TYPE_STRING, ""},
        {"string without text", CTypes::String, PtrToSlot(empty), false, CConfigValue::TYPE_STRING, ""},
        {"reference", &ref, PtrToSlot(&target), false, CConfigValue::TYPE_NONE, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from "previous", so a row expecting TYPE_NONE proves the old value is
        // cleared rather than kept.
        CConfigValue value = Text("previous");
        ScriptValueToConfigValue(value, row.type, row.slot, row.escape);
        EXPECT_EQ(value.GetType(), row.tag);
        if (row.tag == CConfigValue::TYPE_STRING || row.tag == CConfigValue::TYPE_INT) {
            EXPECT_EQ(value.ToString(), row.shown);
        }
    }

    CConfigValue value;
    ScriptValueToConfigValue(value, CTypes::Float, FloatToSlot(0.5f), false);
    EXPECT_EQ(value.GetType(), CConfigValue::TYPE_FLOAT);
    EXPECT_EQ(value.ToFloat(), 0.5f);
    // The plain object type and a named class type both store the slot's pointer unchanged.
    ScriptValueToConfigValue(value, CTypes::Object, PtrToSlot(text), false);
    EXPECT_EQ(value.GetType(), CConfigValue::TYPE_POINTER);
    EXPECT_EQ(value.GetPointer(), text);
    CTypeObject someClass("CSomeClass");
    ScriptValueToConfigValue(value, &someClass, PtrToSlot(&target), false);
    EXPECT_EQ(value.GetPointer(), &target);
}

TEST(UnescapeStringTest, DecodesTheWritersSequences) {
    struct Row {
        const char* text;
        const char* expected;
    };
    // An unknown escape such as \x keeps only the following character, and a lone trailing
    // backslash is dropped. So three backslashes decode to one.
    const Row rows[] = {
        {"plain", "plain"}, {"a\\\"b", "a\"b"}, {"a\\\\b", "a\\b"}, {"a\\nb", "a\nb"}, {"a\\tb", "a\tb"},
        {"\\xy", "y"},      {"end\\", "end"},   {"\\\\\\", "\\"},   {"", ""},
    };
    for (const Row& row : rows) {
        // The output starts as "<" to show that UnescapeString appends to the string instead of
        // replacing it.
        std::string out = "<";
        ossel::UnescapeString(row.text, out);
        EXPECT_EQ(out, std::string("<") + row.expected) << row.text;
    }
    // Escaping as the configuration writer does and unescaping gives the text back.
    const char* original = "tab\there \"quoted\" back\\slash\nnext line \xE1\xE8";
    std::ostringstream escaped;
    WriteEscapedString(escaped, original);
    std::string back;
    ossel::UnescapeString(escaped.str().c_str(), back);
    EXPECT_EQ(back, original);
}

TEST_F(HostHelpersTest, CollectsOnlyWhenTheStringPoolRunsLow) {
    CBlockPool& pool = vm->Pool();
    // Collection is triggered by the pool's free count falling below 3000.
    ASSERT_GT(pool.FreeCount(), 3000);
    while (pool.FreeCount() > 2999) NewStringAdopt(vm, nullptr, 0);
    CollectGarbageIfLow(vm);
    EXPECT_GT(pool.FreeCount(), 2999);  // the unreachable strings went back

    while (pool.FreeCount() > 3000) NewStringAdopt(vm, nullptr, 0);
    CollectGarbageIfLow(vm);
    EXPECT_EQ(pool.FreeCount(), 3000);
    // A full collection returns the strings made above, leaving the pool free for later tests.
    CollectGarbage(vm);
}

}  // namespace
