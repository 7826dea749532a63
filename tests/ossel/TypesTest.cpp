/*
 * Checks the shared type registry and the script exception texts. Basic types are fetched by index
 * and by name, and reference, property-reference and array types are made once and found again by
 * their generated names. The tests also cover the bounds on array sizes, the debugging print of
 * every registered name, and the exact text each exception kind produces. The fixture tests first
 * make sure the basic types are registered, because the registry outlives any one test; the
 * exception test needs no registry.
 */
#include "ossel/Types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScriptBuilder.h"
#include "ossel/Exceptions.h"
#include "ossel/Limits.h"

namespace ossel {
namespace {

class TypesTest : public ::testing::Test {
protected:
    void SetUp() override { test::EnsureBasicTypes(); }
};

TEST_F(TypesTest, BasicTypesAndTheStringClass) {
    // A negative index yields null without an error, while the index just past the represented
    // ones throws an internal error.
    EXPECT_EQ(CTypes::Get(-1), nullptr);
    EXPECT_EQ(CTypes::Get(2), CTypes::Integer);
    EXPECT_EQ(CTypes::Get(4)->name, "object");
    try {
        CTypes::Get(5);
        FAIL() << "no error";
    } catch (const CScriptInternalError& e) {
        EXPECT_STREQ(e.what(), "Ossel internal error: CTypes::Get(basicType), missing TypePtr representation.\n\n");
    }
    CType* string = FindType("string");
    ASSERT_NE(string, nullptr);
    EXPECT_EQ(string, CTypes::String);
    EXPECT_EQ(string->kind, tkObject);
    EXPECT_TRUE(IsObjectType(CTypes::Object));
    EXPECT_TRUE(IsObjectType(string));
    EXPECT_FALSE(IsObjectType(CTypes::Integer));
    EXPECT_FALSE(IsObjectType(nullptr));
    // The string type is registered as a host class, whereas the root object type is an object
    // type but not a host class.
    EXPECT_TRUE(IsHostClass(string));
    EXPECT_FALSE(IsHostClass(CTypes::Object));
}

TEST_F(TypesTest, DerivedTypesAreMadeOnceByName) {
    CType* ref = MakeRef(CTypes::Integer);
    EXPECT_EQ(ref->name, "int&");
    EXPECT_EQ(ref->kind, tkRef);
    // Making a reference of a reference returns it unchanged, so reference types never nest.
    EXPECT_EQ(MakeRef(ref), ref) << "no reference to a reference";
    EXPECT_EQ(MakeRef(CTypes::Integer), ref);
    CType* propRef = MakePropRef(CTypes::Float);
    EXPECT_EQ(propRef->name, "float&p");
    EXPECT_EQ(MakePropRef(propRef), propRef);
    // A plain reference to a property reference also returns the property reference itself.
    EXPECT_EQ(MakeRef(propRef), propRef);
    EXPECT_TRUE(IsReference(ref));
    EXPECT_TRUE(IsReference(propRef));
    EXPECT_FALSE(IsReference(CTypes::Integer));
    EXPECT_EQ(GetBaseType(propRef), CTypes::Float);

    CType* array = MakeArray(CTypes::Integer, 5);
    EXPECT_EQ(array->name, "int[5]");
    // The same element type and count give back the same pointer, because derived types are looked
    // up by their name before one is made.
    EXPECT_EQ(MakeArray(CTypes::Integer, 5), array);
    EXPECT_EQ(static_cast<CTypeArray*>(array)->count, 5);
    EXPECT_EQ(FindType("int[5]"), array);
    // A null element type yields null rather than throwing.
    EXPECT_EQ(MakeRef(nullptr), nullptr);
    EXPECT_EQ(MakeArray(nullptr, 3), nullptr);
    // A second registration under an existing name is refused as an internal error.
    EXPECT_THROW(RegisterType(new CTypeBasic("int", bcInt)), CScriptInternalError);
}

TEST_F(TypesTest, TheDebuggingAidPrintsEveryRegisteredTypeName) {
    MakeArray(CTypes::Float, 3);
    testing::internal::CaptureStdout();
    PrintTypeNames();
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), '\n');
    // Every name between the separators is a registered type, and the basic ones are all there.
    std::vector<std::string> names;
    // The trailing newline is dropped so that it does not end up in the last name.
    const std::string line = printed.substr(0, printed.size() - 1);
    // With "void, bool" the first separator sits at 4, giving "void" and then start 6; the next
    // find is npos, and substr up to npos takes "bool" before the loop stops.
    for (std::size_t start = 0;;) {
        const std::size_t comma = line.find(", ", start);
        names.push_back(line.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 2;
    }
    for (const std::string& name : names) EXPECT_NE(FindType(name), nullptr) << name;
    for (const char* name : {"void", "bool", "int", "float", "object", "string", "float[3]"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

TEST_F(TypesTest, NegativeOrHugeArraySizesAndVoidElementsAreCompileErrors) {
    // Negative counts, the most negative value, one past kMaxArrayElements and the largest int32
    // are all rejected.
    for (std::int32_t count : {-1, std::int32_t{INT32_MIN}, kMaxArrayElements + 1, std::int32_t{0x7fffffff}}) {
        SCOPED_TRACE(count);
        EXPECT_THROW(MakeArray(CTypes::Integer, count), CCompileError);
        // A refused size registers nothing under its would-be name.
        EXPECT_EQ(FindType("int[" + std::to_string(count) + "]"), nullptr);
    }
    EXPECT_THROW(MakeArray(CTypes::Void, 3), CCompileError);
    EXPECT_EQ(FindType("void[3]"), nullptr);
    // Zero, a count just past 2^20 and kMaxArrayElements itself are accepted.
    for (std::int32_t count : {0, (1 << 20) + 1, kMaxArrayElements})
        EXPECT_EQ(MakeArray(CTypes::Integer, count)->name, "int[" + std::to_string(count) + "]");
}

TEST(ExceptionsTest, Texts) {
    // The text field keeps a copy of each what() result, so the temporary exceptions can be
    // destroyed.
    struct Case {
        std::string text;
        const char* expect;
    };
    // On a failing check, the streamed pieces form the message, and the text passed at
    // construction follows it in the thrown error.
    CScriptCheck failing(false, "Expression 'x' failed in 'Array', line: 22");
    failing << "count " << 3 << std::string(".");
    std::string checkText;
    try {
        failing.Throw();
    } catch (const CScriptRuntimeError& e) {
        checkText = e.what();
    }
    const Case cases[] = {
        {CScriptRuntimeError("boom").what(), "Ossel runtime error:\nboom\n\n"},
        {CScriptRuntimeError("boom", "Invoke").what(), "Ossel runtime error (Invoke):\nboom\n\n"},
        {CScriptInternalError("VM heap full").what(), "Ossel internal error: VM heap full\n\n"},
        {CScriptException("plain").what(), "plain\n\n"},
        {CCompileError("bad", "a.sc", 7).what(), "Ossel compile error (a.sc, line: 7):\nbad\n\n"},
        {CCompileError("bad", "", 7).what(), "Ossel compile error (line: 7):\nbad\n\n"},
        {CCompileError("bad").what(), "Ossel compile error ():\nbad\n\n"},
        {CSyntaxError("Unterminated string constant.", "b.sc", 0).what(),
         "Ossel syntax error (b.sc, line: 0):\nUnterminated string constant.\n\n"},
        {checkText, "Ossel runtime error:\ncount 3.\n\nExpression 'x' failed in 'Array', line: 22\n\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expect);

    // A passing check keeps its streamed text unused, and Throw returns without raising anything.
    CScriptCheck passing(true, "unused");
    passing << "never formatted";
    EXPECT_FALSE(passing.Failed());
    EXPECT_NO_THROW(passing.Throw());

    // One handler for standard exceptions catches the whole family.
    try {
        throw CScriptRuntimeError("x", "here");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Ossel runtime error (here):\nx\n\n");
    }
}

}  // namespace
}  // namespace ossel
