/*
 * Tests CConfigValue conversions, ownership and written form, lookups in CConfigProperty and
 * CConfigSection, the child and property ranges, and the writer's exact text, including round
 * trips through ParseConfig. Small factories build one value of each type through its setter, and
 * the two Written overloads render a section (via WriteRoot) or a single value (via Write) into a
 * string. Trees that ParseConfig returns go into a Tree released by DeleteConfigSection; sections
 * built on the stack here are given properties and children created with new.
 */
#include "core/ConfigParser.h"
#include "core/ConfigTree.h"
#include "core/ConfigValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

namespace {

struct SectionDeleter {
    void operator()(CConfigSection* section) const { DeleteConfigSection(section); }
};
using Tree = std::unique_ptr<CConfigSection, SectionDeleter>;

// The factories return by value, so they depend on the copy and move behaviour that
// CopiesOwnTheirStrings checks.
CConfigValue Int(std::int32_t v) {
    CConfigValue value;
    value.SetInt(v);
    return value;
}
CConfigValue Float(float v) {
    CConfigValue value;
    value.SetFloat(v);
    return value;
}
CConfigValue Double(double v) {
    CConfigValue value;
    value.SetDouble(v);
    return value;
}
CConfigValue Bool(bool v) {
    CConfigValue value;
    value.SetBool(v);
    return value;
}
CConfigValue String(const char* v) {
    CConfigValue value;
    value.SetString(v);
    return value;
}

// WriteRoot writes the root's contents without braces of its own, so an empty root writes "".
std::string Written(const CConfigSection& section) {
    std::ostringstream out;
    section.WriteRoot(out);
    return out.str();
}

std::string Written(const CConfigValue& value) {
    std::ostringstream out;
    value.Write(out);
    return out.str();
}

// Every value kind is run through all four conversions; the pointer value and the empty value both
// convert like zero.
TEST(ConfigValue, Conversions) {
    int target = 0;
    CConfigValue pointer;
    pointer.SetPointer(&target);
    struct Row {
        const char* what;
        CConfigValue value;
        bool asBool;
        std::int32_t asInt;
        float asFloat;
        const char* asString;
    };
    // For example, float 2.7 truncates to 2 and -2.7 to -2, ToString gives the float's full
    // decimal expansion, an integral float ends in ".", "  -12.5kg" reads its leading number after
    // the spaces, and values past the int32 range saturate to INT32_MAX or INT32_MIN.
    const Row rows[] = {
        {"none", CConfigValue(), false, 0, 0.0f, ""},
        {"pointer", pointer, false, 0, 0.0f, ""},
        {"bool true", Bool(true), true, 1, 1.0f, "1"},
        {"bool false", Bool(false), false, 0, 0.0f, "0"},
        {"int", Int(-7), true, -7, -7.0f, "-7"},
        {"int zero", Int(0), false, 0, 0.0f, "0"},
        {"float 2.7", Float(2.7f), true, 2, 2.7f, "2.7000000476837158203125"},
        {"float -2.7", Float(-2.7f), true, -2, -2.7f, "-2.7000000476837158203125"},
        {"float integral", Float(2.0f), true, 2, 2.0f, "2."},
        {"float zero", Float(0.0f), false, 0, 0.0f, "0."},
        {"float half", Float(0.5f), true, 0, 0.5f, "0.5"},
        {"float huge", Float(1e10f), true, INT32_MAX, 1e10f, "10000000000."},
        {"float -huge", Float(-1e30f), true, INT32_MIN, -1e30f, "-1.00000001504746621987669e+30"},
        {"double", Double(-0.25), true, 0, -0.25f, "-0.25"},
        {"double small", Double(1e-7), true, 0, 1e-7f, "9.99999999999999954748112e-08"},
        {"double 4.5e30", Double(4.5e30), true, INT32_MAX, 4.5e30f, "4.49999999999999994874332e+30"},
        {"string 1", String("1"), true, 1, 1.0f, "1"},
        {"string true", String("true"), false, 0, 0.0f, "true"},
        {"string number prefix", String("  -12.5kg"), true, -12, -12.5f, "  -12.5kg"},
        {"string huge", String("99999999999"), true, INT32_MAX, 99999999999.0f, "99999999999"},
        {"string 4294967296", String("4294967296"), true, INT32_MAX, 4294967296.0f, "4294967296"},
        {"string empty", String(""), false, 0, 0.0f, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.value.ToBool(), row.asBool) << row.what;
        EXPECT_EQ(row.value.ToInt(), row.asInt) << row.what;
        EXPECT_EQ(row.value.ToFloat(), row.asFloat) << row.what;
        EXPECT_EQ(row.value.ToString(), row.asString) << row.what;
    }
    // NaN counts as true but converts to int 0.
    EXPECT_TRUE(Float(NAN).ToBool());
    EXPECT_EQ(Float(NAN).ToInt(), 0);
    EXPECT_TRUE(Double(NAN).ToBool());
}

TEST(ConfigValue, GetStringOnlyForStrings) {
    EXPECT_STREQ(String("abc").GetString(), "abc");
    // GetString gives nullptr for anything that is not a string, including an empty value.
    EXPECT_EQ(Int(1).GetString(), nullptr);
    EXPECT_EQ(CConfigValue().GetString(), nullptr);
    CConfigValue fromNull;
    // Setting a string from nullptr stores an empty string rather than nullptr.
    fromNull.SetString(static_cast<const char*>(nullptr));
    EXPECT_STREQ(fromNull.GetString(), "");
}

TEST(ConfigValue, CopiesOwnTheirStrings) {
    // Copies and assignments get their own buffers, so a later SetString on the original leaves
    // them unchanged.
    CConfigValue original = String("hull");
    CConfigValue copy(original);
    ASSERT_NE(copy.GetString(), original.GetString());
    EXPECT_STREQ(copy.GetString(), "hull");

    CConfigValue assigned = Int(3);
    assigned = original;
    EXPECT_NE(assigned.GetString(), original.GetString());
    original.SetString("deck");
    EXPECT_STREQ(assigned.GetString(), "hull");
    EXPECT_STREQ(copy.GetString(), "hull");

    // Self-assignment and SetString from the value's own buffer must both keep the text intact.
    CConfigValue& alias = assigned;
    assigned = alias;  // self-assignment keeps the text
    EXPECT_STREQ(assigned.GetString(), "hull");
    assigned.SetString(assigned.GetString());  // from its own text
    EXPECT_STREQ(assigned.GetString(), "hull");

    // A moved-from value is left as TYPE_NONE.
    CConfigValue moved(std::move(copy));
    EXPECT_STREQ(moved.GetString(), "hull");
    EXPECT_EQ(copy.GetType(), CConfigValue::TYPE_NONE);  // NOLINT(bugprone-use-after-move)

    // Clear resets the type and drops the string.
    moved.Clear();
    EXPECT_EQ(moved.GetType(), CConfigValue::TYPE_NONE);
    EXPECT_EQ(moved.GetString(), nullptr);
}

// Write differs from ToString: floats and doubles use six significant digits (3.14159274f gives
// 3.14159, 1234567.0 gives 1.23457e+06), strings are quoted with tab, line feed, quote and
// backslash escaped, CR and other control bytes are dropped, and UTF-8 bytes are kept.
TEST(ConfigValue, WriteInConfigurationSyntax) {
    int target = 0;
    CConfigValue pointer;
    pointer.SetPointer(&target);
    std::ostringstream address;
    address << static_cast<void*>(&target);
    struct Row {
        const char* what;
        CConfigValue value;
        std::string text;
    };
    const Row rows[] = {
        {"none", CConfigValue(), ""},
        {"bool", Bool(true), "1"},
        {"int", Int(-2147483647 - 1), "-2147483648"},
        {"float", Float(2.7f), "2.7"},
        {"float six digits", Float(3.14159274f), "3.14159"},
        {"float exponent", Float(1e10f), "1e+10"},
        {"float small", Float(0.0001f), "0.0001"},
        {"double", Double(1234567.0), "1.23457e+06"},
        {"string", String("a\tb\nc\"d\\e\rf\x01g\xC3\xA9 h"), "\"a\\tb\\nc\\\"d\\\\efg\xC3\xA9 h\""},
        {"pointer", pointer, address.str()},
    };
    for (const Row& row : rows) EXPECT_EQ(Written(row.value), row.text) << row.what;

    // The caller's stream settings do not change the figures.
    std::ostringstream out;
    // With precision 2 and fixed, plain stream output of 2.7f would be "2.70"; Write sets its own
    // format.
    out.precision(2);
    out.setf(std::ios::fixed);
    Float(2.7f).Write(out);
    EXPECT_EQ(out.str(), "2.7");
}

TEST(ConfigProperty, ValuesLookupAndText) {
    // A property with no values yields a NONE value for any index, even 4000000000, and its text
    // ends at "=".
    CConfigProperty empty("flags");
    const CConfigValue& missing = empty.GetValue(0);
    EXPECT_EQ(missing.GetType(), CConfigValue::TYPE_NONE);
    EXPECT_EQ(missing.ToInt(), 0);
    EXPECT_EQ(missing.ToString(), "");
    EXPECT_FALSE(empty.GetValue(4000000000u).ToBool());
    EXPECT_EQ(empty.ToString(), "flags =");

    CConfigProperty size("size");
    CConfigValue temporary = String("WIDE");
    size.AddValue(Int(10));
    // AddValue stores a copy, so changing temporary afterwards does not touch the stored "WIDE".
    size.AddValue(temporary);
    temporary.SetString("changed");
    size.AddValue(Float(-350.0f));
    EXPECT_EQ(size.GetValueCount(), 3u);
    EXPECT_STREQ(size.GetValue(1).GetString(), "WIDE");
    EXPECT_EQ(size.GetValue(3).GetType(), CConfigValue::TYPE_NONE);
    // Each value is written in its Write form, so the float -350 appears as "-350" and the string
    // in quotes.
    EXPECT_EQ(size.ToString(), "size = 10 \"WIDE\" -350");
}

TEST(ConfigSection, LookupsAreExactAndTakeTheFirstMatch) {
    // Lookups compare whole names, case-sensitively, and return the first match; AddSection
    // creates and returns a new child, while AppendSection adds a section made by the caller.
    CConfigSection root;
    auto* first = new CConfigProperty("Speed");
    auto* second = new CConfigProperty("Speed");
    root.AddProperty(first);
    root.AddProperty(second);
    CConfigSection* gunA = root.AddSection("gun");
    root.AppendSection(new CConfigSection("gun"));

    EXPECT_EQ(root.FindProperty("Speed"), first);
    EXPECT_EQ(root.FindProperty("speed"), nullptr);
    EXPECT_EQ(root.FindProperty("Spee"), nullptr);
    EXPECT_EQ(root.FindSection("gun"), gunA);
    EXPECT_EQ(root.FindSection("GUN"), nullptr);

    CConfigSectionRange children = root.GetChildRange();
    // A range yields items in insertion order, then nullptr on this and every later call.
    EXPECT_EQ(NextConfigSection(children), gunA);
    EXPECT_EQ(NextConfigSection(children), root.children[1]);
    EXPECT_EQ(NextConfigSection(children), nullptr);
    EXPECT_EQ(NextConfigSection(children), nullptr);

    CConfigPropertyRange properties = root.GetPropertyRange();
    EXPECT_EQ(NextConfigProperty(properties), first);
    EXPECT_EQ(NextConfigProperty(properties), second);
    EXPECT_EQ(NextConfigProperty(properties), nullptr);

    // A range over an empty section is exhausted from the start.
    CConfigPropertyRange none = CConfigSection().GetPropertyRange();
    EXPECT_EQ(NextConfigProperty(none), nullptr);
}

TEST(ConfigWriter, ExactOutputForm) {
    CConfigSection root;
    CConfigSection* ship = root.AddSection("ship");
    auto* size = new CConfigProperty("size");
    size->AddValue(Int(10));
    size->AddValue(Int(20));
    ship->AddProperty(size);
    auto* title = new CConfigProperty("title");
    title->AddValue(String("ab"));
    ship->AddProperty(title);
    auto* n = new CConfigProperty("n");
    n->AddValue(Int(1));
    ship->AddSection("gun")->AddProperty(n);
    // Each level is indented by one more tab, a named section writes "name {" and a closing "}",
    // and every item ends with a line feed.
    EXPECT_EQ(Written(root), "ship {\n\tsize = 10 20\n\ttitle = \"ab\"\n\tgun {\n\t\tn = 1\n\t}\n}\n");

    // An empty root writes nothing at all.
    EXPECT_EQ(Written(CConfigSection()), "");

    // A nameless child writes no braces and merges into its parent when read again.
    CConfigSection merged;
    CConfigSection* outer = merged.AddSection("outer");
    CConfigSection* nameless = outer->AddSection("");
    nameless->AddProperty(new CConfigProperty("inner"));
    EXPECT_EQ(Written(merged), "outer {\n\tinner =\n}\n");

    // Ten levels: eight tabs from the block, two from the rest.
    std::ostringstream indent;
    WriteIndent(indent, 10);
    EXPECT_EQ(indent.str(), std::string(10, '\t'));
    std::ostringstream none;
    // A negative depth writes no tabs.
    WriteIndent(none, -3);
    EXPECT_EQ(none.str(), "");
}

// Writing, reparsing and writing again must give identical text, and escaped quotes, tabs,
// backslashes and line feeds must read back as the same characters.
TEST(ConfigWriter, WrittenTreeParsesBackToTheSameTree) {
    Tree original(
        ParseConfig("mission {\n"
                    "\tname = \"Harbour \\\"raid\\\"\\tnight\\\\two\" fast\n"
                    "\tcount = 3 -4 0 2147483647 -2147483648\n"
                    "\tangles = 0.5 -1.25 1e10 3.14159 1e-05\n"
                    "\tempty =\n"
                    "\tdeep { deeper { deepest { x = 1\n } } }\n"
                    "\tships {\n\t\tship = a\n\t\tship = b\n\t}\n"
                    "}\n"
                    "top = \"\" \"multi\\nline\"\n"));
    std::string first = Written(*original);
    Tree reread(ParseConfig(first));
    EXPECT_EQ(Written(*reread), first);

    const CConfigProperty* name = reread->FindSection("mission")->FindProperty("name");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->GetValue(0).GetString(), "Harbour \"raid\"\tnight\\two");
    const CConfigProperty* angles = reread->FindSection("mission")->FindProperty("angles");
    EXPECT_EQ(angles->GetValue(2).GetType(), CConfigValue::TYPE_FLOAT);
    EXPECT_EQ(angles->GetValue(2).ToFloat(), 1e10f);
    EXPECT_STREQ(reread->FindProperty("top")->GetValue(1).GetString(), "multi\nline");

    // Values built in code: bools come back as ints, doubles as floats with six digits, control
    // characters other than tab and line feed are lost.
    CConfigSection built;
    auto* mixed = new CConfigProperty("mixed");
    mixed->AddValue(Bool(true));
    mixed->AddValue(Double(2.718281828));
    mixed->AddValue(String("a\rb\x7f"));
    built.AddProperty(mixed);
    Tree back(ParseConfig(Written(built)));
    const CConfigProperty* read = back->FindProperty("mixed");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetValue(0).GetType(), CConfigValue::TYPE_INT);
    EXPECT_EQ(read->GetValue(0).ToInt(), 1);
    EXPECT_EQ(read->GetValue(1).GetType(), CConfigValue::TYPE_FLOAT);
    // 2.718281828 is written with six digits as 2.71828 and read back as that float.
    EXPECT_EQ(read->GetValue(1).ToFloat(), 2.71828f);
    // The CR is dropped by Write while 0x7f is kept.
    EXPECT_STREQ(read->GetValue(2).GetString(), "ab\x7f");
}

}  // namespace
