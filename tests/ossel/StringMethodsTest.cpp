/*
 * Checks the script-visible string methods by looking each one up by name on a string object and
 * calling it through its binding, the way a script call would. Arguments and results travel as
 * intptr_t slots: CallString casts the result slot back to a string object, and CallInt narrows it
 * to an int. The cases fix how byte counts are taken, how negative and out-of-range counts clamp,
 * and that every result owns its own buffer. They also cover integer parsing with saturation, NULL
 * read as empty text, and the string type's registered name and signatures.
 */
#include "ossel/StringMethods.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>
#include <vector>

#include "BindingFixture.h"

namespace {

using namespace bindtest;
using ossel::CStringObject;

class StringMethodsTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureRegistered(); }

    // Calls a string method by name through its binding, as a script does.
    static CStringObject* CallString(CStringObject* s, const char* name, std::vector<intptr_t> args) {
        ossel::interface_method* m = s->FindMethod(name);
        // EXPECT is used rather than ASSERT because gtest's ASSERT macros only compile in
        // functions returning void; the name is streamed so the failure says which method was
        // missing.
        EXPECT_NE(m, nullptr) << name;
        intptr_t result = 0;
        // The binding writes its result into the slot, and the argument count passed beside
        // args.data() tells it how many slots to read.
        m->Call(TestMachine(), s, &result, static_cast<int>(args.size()), args.data(), nullptr);
        return reinterpret_cast<CStringObject*>(result);
    }
    // Calls a method that takes no arguments and keeps only the int part of the result slot, as
    // Length and ToInt give ints.
    static int CallInt(CStringObject* s, const char* name) {
        intptr_t result = 0;
        s->FindMethod(name)->Call(TestMachine(), s, &result, 0, nullptr, nullptr);
        return static_cast<int>(result);
    }
};

TEST_F(StringMethodsTest, SubstringsTakeByteCountsAndTreatNegativeAsWhole) {
    struct Case {
        const char* method;
        const char* text;
        std::vector<intptr_t> args;
        const char* expected;
    };
    // Left and Right clamp a count above the length to the whole text and read a negative count as
    // the whole text, so Left of abc with -1 and with 3 both give abc. Mid with a negative length
    // takes the rest, so (1, -1) gives bc. A start at or past the end, a negative start, or
    // INT_MAX for both start and length, where their sum exceeds int, each give the empty text.
    const std::array<Case, 14> cases{{
        {"Left", "abc", {2}, "ab"},
        {"Left", "abc", {0}, ""},
        {"Left", "abc", {-1}, "abc"},
        {"Left", "abc", {3}, "abc"},
        {"Right", "abc", {1}, "c"},
        {"Right", "abc", {-5}, "abc"},
        {"Right", "abc", {7}, "abc"},
        {"Mid", "abc", {1, 1}, "b"},
        {"Mid", "abc", {1, -1}, "bc"},
        {"Mid", "abc", {0, 100}, "abc"},
        {"Mid", "abc", {3, 1}, ""},
        {"Mid", "abc", {-1, 1}, ""},
        {"Mid", "abc", {INT_MAX, INT_MAX}, ""},
        {"Left", "", {5}, ""},
    }};
    for (const Case& c : cases) {
        CStringObject* result = CallString(Str(c.text), c.method, c.args);
        ASSERT_NE(result, nullptr) << c.method << " of " << c.text;
        EXPECT_EQ(ossel::StringArgToStdString(result), c.expected) << c.method << " of \"" << c.text << "\"";
        // size counts the terminator too: ab has size 3 and the empty result has size 1.
        EXPECT_EQ(result->size, static_cast<int>(std::string(c.expected).size()) + 1);
    }
}

TEST_F(StringMethodsTest, ResultsOwnTheirBytesAndOutOfRangeMidHasNoBuffer) {
    CStringObject* source = Str("harbour");
    CStringObject* left = CallString(source, "Left", {4});
    ASSERT_NE(left->buffer, nullptr);
    EXPECT_NE(left->buffer, source->buffer);
    EXPECT_EQ(left->buffer[4], '\0');
    // Capacity is the four bytes taken plus the terminator, with no extra room reserved.
    EXPECT_EQ(left->capacity, 5);

    // A start of 9 lies past the seven bytes of harbour, so the result has no buffer at all, yet
    // its size is still 1 for the terminator and its capacity is 0.
    CStringObject* none = CallString(source, "Mid", {9, 1});
    EXPECT_EQ(none->buffer, nullptr);
    EXPECT_EQ(none->size, 1);
    EXPECT_EQ(none->capacity, 0);
    // Such a string is still a valid receiver.
    EXPECT_EQ(CallInt(none, "Length"), 0);
    EXPECT_EQ(CallInt(none, "ToInt"), 0);
    EXPECT_EQ(ossel::StringArgToStdString(CallString(none, "Left", {3})), "");
}

TEST_F(StringMethodsTest, LengthAndToInt) {
    struct Case {
        const char* text;
        int length;
        int value;
    };
    // ToInt skips leading whitespace, takes an optional sign, stops at the first non-digit and
    // gives 0 when no digit starts the text; Length counts every byte, spaces and tab included.
    const std::array<Case, 8> cases{{
        {"", 0, 0},
        {"12345", 5, 12345},
        {"42", 2, 42},
        {"  -7x", 5, -7},
        {"x42", 3, 0},
        {"\t+15", 4, 15},
        {"99999999999", 11, INT_MAX},  // saturates instead of overflowing
        {"-2147483648", 11, INT_MIN},
    }};
    for (const Case& c : cases) {
        CStringObject* s = Str(c.text);
        EXPECT_EQ(CallInt(s, "Length"), c.length) << c.text;
        EXPECT_EQ(CallInt(s, "ToInt"), c.value) << c.text;
    }
    // Natives may call the members on NULL, which reads as the empty text.
    EXPECT_EQ(ossel::StringLength(nullptr), 0);
    EXPECT_EQ(ossel::StringToInt(nullptr), 0);
    // Mid on NULL gives a result whose data pointer is null, like the out-of-range Mid above.
    EXPECT_EQ(ossel::StringMid(nullptr, 0, 1).data, nullptr);
}

TEST_F(StringMethodsTest, StringClassIsClassZeroWithItsSignatures) {
    CStringObject* s = Str("x");
    // Length is a method, not a property, and lookups are case sensitive. Mid takes two parameters
    // of CTypes::Get(2) and returns the string type, and index 0 has no base class, which
    // GetBaseClassIndex reports as -1.
    EXPECT_EQ(s->GetType(), ossel::CreateStringType());
    EXPECT_EQ(s->GetType()->name, "string");
    EXPECT_EQ(s->FindProperty("Length"), nullptr);
    EXPECT_EQ(s->FindMethod("length"), nullptr);
    ossel::interface_method* mid = s->FindMethod("Mid");
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(mid->GetReturnType(), s->GetType());
    EXPECT_EQ(*mid->GetParamTypes(), (std::vector<ossel::CType*>{ossel::CTypes::Get(2), ossel::CTypes::Get(2)}));
    EXPECT_EQ(ossel::GetBaseClassIndex(0), -1);
}

}  // namespace
