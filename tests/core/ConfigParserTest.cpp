/*
 * Tests the configuration text parser: the exact message and line of each syntax and scanner
 * error, the nesting limit, the tree built from sections, properties and values, how literals are
 * scanned, empty and null input, and file loading. Parse wraps the returned root in a Tree whose
 * deleter calls DeleteConfigSection, so every tree is released even when an assertion ends a test
 * early. ParseError turns a thrown CConfigParseError into a message and line pair, which lets the
 * tables compare failures row by row. ExpectValues parses one property line and checks each
 * value's type and content.
 */
#include "core/ConfigParser.h"
#include "core/Exceptions.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Releases a parsed tree through DeleteConfigSection, which the unique_ptr calls on every exit
// path, including a failed ASSERT.
struct SectionDeleter {
    void operator()(CConfigSection* section) const { DeleteConfigSection(section); }
};
using Tree = std::unique_ptr<CConfigSection, SectionDeleter>;

// Uses the std::string overload of ParseConfig, which throws CConfigParseError on bad text; the
// Tree owns the root from then on.
Tree Parse(const std::string& text) { return Tree(ParseConfig(text)); }

struct ParseFailure {
    std::string message;
    std::int32_t line;
};

// The Tree inside the try is destroyed at once when parsing succeeds, so nothing leaks on either
// path.
ParseFailure ParseError(const std::string& text) {
    try {
        Tree tree = Parse(text);
    } catch (const CConfigParseError& error) {
        return {error.message, error.line};
    }
    return {"<parsed>", 0};
}

// Puts each opening brace on its own line, so section sI opens on line I+1; for depth 2 and "n =
// 1\n" the text is "s0 {\ns1 {\nn = 1\n}\n}\n".
std::string Nested(int depth, const std::string& innermost) {
    std::string text;
    for (int i = 0; i < depth; ++i) text.append("s").append(std::to_string(i)).append(" {\n");
    text += innermost;
    for (int i = 0; i < depth; ++i) text += "}\n";
    return text;
}

// Each row must fail with exactly this message and this line; when the failure comes at a line
// end, the reported line is the following one.
TEST(ConfigParser, ErrorMessagesAndLines) {
    struct Row {
        const char* text;
        const char* message;
        std::int32_t line;
    };
    const Row rows[] = {
        // Outermost level: only the end of the text is listed.
        {"}", "syntax error, unexpected '}', expecting $end", 1},
        {"a = 1\n}", "syntax error, unexpected '}', expecting $end", 2},
        {"5 = 1\n", "syntax error, unexpected T_INT, expecting $end", 1},
        {"\"s\" = 1\n", "syntax error, unexpected T_STRING, expecting $end", 1},
        {"=\n", "syntax error, unexpected '=', expecting $end", 1},
        // A name followed by neither brace nor equals sign; at a line end the next line is reported.
        {"ship\n{\n}\n", "syntax error, unexpected T_ENDL, expecting '{' or '='", 2},
        {"a {\n b }\n", "syntax error, unexpected '}', expecting '{' or '='", 2},
        {"a b\n", "syntax error, unexpected T_IDENT, expecting '{' or '='", 1},
        {"a", "syntax error, unexpected $end, expecting '{' or '='", 1},
        // Inside a section.
        {"a {\n", "syntax error, unexpected $end, expecting T_IDENT or T_ENDL or '}'", 2},
        {"a { = }", "syntax error, unexpected '=', expecting T_IDENT or T_ENDL or '}'", 1},
        {"a {\n\n 7\n}", "syntax error, unexpected T_INT, expecting T_IDENT or T_ENDL or '}'", 3},
        // In a value list five tokens fit, so none is listed.
        {"a = 1", "syntax error, unexpected $end", 1},
        {"a {\n b = 1 }\n", "syntax error, unexpected '}'", 2},
        {"x = [1]\n", "syntax error, unexpected $undefined", 1},
        {"x = 1 ]\n", "syntax error, unexpected $undefined", 1},
        {"a = 1 {\n", "syntax error, unexpected '{'", 1},
        {"a = b =\n", "syntax error, unexpected '='", 1},
        {"a = \"open", "syntax error, unexpected $end", 1},
        {"a = \"open\\", "syntax error, unexpected $end", 1},
        // Scanner errors.
        {"a = 1\ns = \"abc\nt = 2\n", "Unterminated string constant.", 3},
        {"s = \"a\\7\"\n", "Bad escape sequence", 1},
        {"s = \"a\\0123\"\n", "Bad escape sequence", 1},
        {"#x = 1\n", "Unrecognized character '#' (0x23).", 1},
        {"a = 1\n\n#\n", "Unrecognized character '#' (0x23).", 3},
        {"a = +5\n", "Unrecognized character '+' (0x2B).", 1},
        {"a = 3e+\n", "Unrecognized character '+' (0x2B).", 1},
        {"a = 1 / 2\n", "Unrecognized character '/' (0x2F).", 1},
        {"a = x;\n", "Unrecognized character ';' (0x3B).", 1},
        {"a = \xE9\n", "Unrecognized character '\xE9' (0xE9).", 1},
        {"a = 1\x01\n", "Unrecognized character '\x01' (0x1).", 1},
        // An escaped line feed inside a string is not counted.
        {"s = \"a\\\nb\"\n#", "Unrecognized character '#' (0x23).", 2},
        // Block comments count their lines.
        {"/* one\ntwo\n*/ a = 1\n}", "syntax error, unexpected '}', expecting $end", 4},
    };
    for (const Row& row : rows) {
        ParseFailure failure = ParseError(row.text);
        EXPECT_EQ(failure.message, row.message) << "text: " << row.text;
        EXPECT_EQ(failure.line, row.line) << "text: " << row.text;
    }
}

// The root plus 65 nested sections still parse; a 66th level overflows the parser stack.
TEST(ConfigParser, NestingLimitIsSixtyFiveSections) {
    Tree deep = Parse(Nested(65, "n = 1 2 \"x\" y\n"));
    const CConfigSection* section = deep.get();
    // Walks the single-child chain and checks that the names run s0 to s64 in order.
    for (int i = 0; i < 65; ++i) {
        ASSERT_EQ(section->children.size(), 1u);
        section = section->children[0];
        EXPECT_EQ(section->name, std::string("s").append(std::to_string(i)));
    }
    // All four values of the innermost property survive at full depth.
    ASSERT_NE(section->FindProperty("n"), nullptr);
    EXPECT_EQ(section->FindProperty("n")->values.size(), 4u);

    ParseFailure failure = ParseError(Nested(66, "n = 1\n"));
    EXPECT_EQ(failure.message, "parser stack overflow");
    EXPECT_EQ(failure.line, 66);
    // Going far past the limit still gives the same overflow message rather than a different
    // failure.
    EXPECT_EQ(ParseError(Nested(400, "")).message, "parser stack overflow");
}

TEST(ConfigParser, BuildsSectionsPropertiesAndValuesInTextOrder) {
    // The text mixes line and block comments, a repeated property name, a property on the same
    // line as its brace, an empty value list, two sections on one line and a CRLF line end.
    Tree root = Parse(
        "// header comment\n"
        "ship {\n"
        "\tsize = 10 20 -3.5e2 WIDE\n"
        "\tgun { caliber = 120\n"
        "\t}\n"
        "\tsize = 1\n"
        "\tflags =\n"
        "}\n"
        "a { } b { }\n"
        "top = \"quoted text\" true\r\n"
        "/* trailing\n comment */\n");
    // The root is the nameless section that holds the top-level items.
    EXPECT_TRUE(root->name.empty());
    ASSERT_EQ(root->children.size(), 3u);
    const CConfigSection* ship = root->children[0];
    EXPECT_EQ(ship->name, "ship");
    EXPECT_EQ(root->children[1]->name, "a");
    EXPECT_EQ(root->children[2]->name, "b");

    ASSERT_EQ(ship->properties.size(), 3u);
    const CConfigProperty* size = ship->FindProperty("size");
    // Both "size" properties are kept in text order, and FindProperty returns the earlier one.
    ASSERT_EQ(size, ship->properties[0]);  // the first of two equal names
    ASSERT_EQ(size->values.size(), 4u);
    EXPECT_EQ(size->values[0].GetType(), CConfigValue::TYPE_INT);
    EXPECT_EQ(size->values[0].ToInt(), 10);
    EXPECT_EQ(size->values[1].ToInt(), 20);
    EXPECT_EQ(size->values[2].GetType(), CConfigValue::TYPE_FLOAT);
    // -3.5e2 is -3.5 * 100 = -350, stored as a float.
    EXPECT_FLOAT_EQ(size->values[2].ToFloat(), -350.0f);
    EXPECT_STREQ(size->values[3].GetString(), "WIDE");
    EXPECT_EQ(ship->properties[1]->values[0].ToInt(), 1);
    // "flags =" followed by a line end gives a property with no values instead of an error.
    EXPECT_TRUE(ship->FindProperty("flags")->values.empty());

    const CConfigSection* gun = ship->FindSection("gun");
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->FindProperty("caliber")->GetValue(0).ToInt(), 120);

    const CConfigProperty* top = root->FindProperty("top");
    ASSERT_NE(top, nullptr);
    EXPECT_STREQ(top->GetValue(0).GetString(), "quoted text");
    EXPECT_STREQ(top->GetValue(1).GetString(), "true");
    // Unquoted true is stored as the string "true", and ToBool on that string gives false.
    EXPECT_FALSE(top->GetValue(1).ToBool());
}

TEST(ConfigParser, EmptyTextsGiveAnEmptyNamelessRoot) {
    // Blank lines, a lone line comment, an unclosed block comment and mixed whitespace with
    // comments all give an empty nameless root.
    for (const char* text : {"", "\n\n", "// only a comment", "/* open comment", "  \t\r\n/* a */ // b\n"}) {
        Tree root = Parse(text);
        EXPECT_TRUE(root->name.empty()) << text;
        EXPECT_TRUE(root->properties.empty()) << text;
        EXPECT_TRUE(root->children.empty()) << text;
    }
    // A null text pointer still returns a root, not nullptr.
    Tree fromNull(ParseConfig(static_cast<const char*>(nullptr)));
    ASSERT_NE(fromNull, nullptr);
    EXPECT_TRUE(fromNull->properties.empty());
}

TEST(ConfigParser, UnterminatedBlockCommentAfterCompleteTextIsAccepted) {
    // The unclosed block comment swallows "b = 2", and because the text before it is complete, no
    // error is raised.
    Tree root = Parse("a = 1\n/* never closed\nb = 2\n");
    EXPECT_EQ(root->properties.size(), 1u);
}

// number is read for INT and FLOAT rows, text only for STRING rows.
struct Expected {
    CConfigValue::Type type;
    double number;
    const char* text;
};

void ExpectValues(const std::string& values, const std::vector<Expected>& expected) {
    // Wraps the values in "v = ...\n", so every case parses as the value list of one top-level
    // property.
    Tree root = Parse("v = " + values + "\n");
    const CConfigProperty* v = root->FindProperty("v");
    ASSERT_NE(v, nullptr) << values;
    ASSERT_EQ(v->values.size(), expected.size()) << values;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const CConfigValue& value = v->values[i];
        EXPECT_EQ(value.GetType(), expected[i].type) << values << " #" << i;
        if (expected[i].type == CConfigValue::TYPE_STRING) {
            EXPECT_STREQ(value.GetString(), expected[i].text) << values << " #" << i;
        } else if (expected[i].type == CConfigValue::TYPE_INT) {
            // The expected double is cast to int32, so an INT row's number must be a whole value
            // within range.
            EXPECT_EQ(value.ToInt(), static_cast<std::int32_t>(expected[i].number)) << values << " #" << i;
        } else {
            // Compares exactly after casting the expected double to float, so 0.3 is checked
            // against float 0.3 and INFINITY against float infinity.
            EXPECT_EQ(value.ToFloat(), static_cast<float>(expected[i].number)) << values << " #" << i;
        }
    }
}

constexpr auto INT = CConfigValue::TYPE_INT;
constexpr auto FLOAT = CConfigValue::TYPE_FLOAT;
constexpr auto STRING = CConfigValue::TYPE_STRING;

TEST(ConfigParser, NumericLiteralsAndTheLongestMatch) {
    struct Row {
        const char* values;
        std::vector<Expected> expected;
    };
    // Each token is scanned by the longest match: "1.5e" is float 1.5 followed by string "e"
    // because an exponent needs digits, "5abc" is int 5 then "abc", and "-5abc" stays a single
    // string; 2147483648 saturates to 2147483647.
    const Row rows[] = {
        {"1e5 .5 5. -0 -x 1.5e",
         {{FLOAT, 100000, ""},
          {FLOAT, 0.5, ""},
          {FLOAT, 5, ""},
          {INT, 0, ""},
          {STRING, 0, "-x"},
          {FLOAT, 1.5, ""},
          {STRING, 0, "e"}}},
        {"-5abc -5e -1.2.3", {{STRING, 0, "-5abc"}, {STRING, 0, "-5e"}, {STRING, 0, "-1.2.3"}}},
        {"5abc", {{INT, 5, ""}, {STRING, 0, "abc"}}},
        {"1.2.3", {{FLOAT, 1.2, ""}, {FLOAT, 0.3, ""}}},
        {"- . -.5 .5.", {{STRING, 0, "-"}, {STRING, 0, "."}, {FLOAT, -0.5, ""}, {STRING, 0, ".5."}}},
        {"1e+5 1E-2 2e -7", {{FLOAT, 1e5, ""}, {FLOAT, 0.01, ""}, {INT, 2, ""}, {STRING, 0, "e"}, {INT, -7, ""}}},
        {"007 -0012 0.25", {{INT, 7, ""}, {INT, -12, ""}, {FLOAT, 0.25, ""}}},
        // Integers beyond 32 bits saturate; floats beyond the float range become infinite.
        {"2147483647 2147483648 -2147483648 -2147483649 99999999999999999999999",
         {{INT, 2147483647, ""},
          {INT, 2147483647, ""},
          {INT, -2147483648.0, ""},
          {INT, -2147483648.0, ""},
          {INT, 2147483647, ""}}},
        {"1e39 -1e39 1e-50", {{FLOAT, INFINITY, ""}, {FLOAT, -INFINITY, ""}, {FLOAT, 0, ""}}},
        {"_a.b-c9 A_1", {{STRING, 0, "_a.b-c9"}, {STRING, 0, "A_1"}}},
    };
    for (const Row& row : rows) ExpectValues(row.values, row.expected);
}

TEST(ConfigParser, StringEscapes) {
    ExpectValues(
        "\"a\\nb\\tc\\rd\\be\\ff\" \"\\q\\\\\\\"\" \"\" \"x\ty\r\xC3\xA9\"",
        {{STRING, 0, "a\nb\tc\rd\be\ff"}, {STRING, 0, "q\\\""}, {STRING, 0, ""}, {STRING, 0, "x\ty\r\xC3\xA9"}});
    // A backslash before a real line feed keeps the line feed in the string.
    ExpectValues("\"line\\\nfeed\"", {{STRING, 0, "line\nfeed"}});
}

TEST(ConfigParser, StringOverloadStopsAtTheFirstZero) {
    // The length argument makes the std::string hold exactly "a = 1\n", with no terminator
    // counted.
    std::string text("a = 1\n", 6);
    text += std::string(1, '\0') + "}}}";
    // Parsing stops at the embedded zero byte, so the stray "}}}" after it causes no error.
    Tree root = Parse(text);
    EXPECT_EQ(root->properties.size(), 1u);
}

TEST(ConfigParser, ErrorsLeaveNothingBehind) {
    // Partial trees at every depth are released (the sanitizer build reports any leak).
    const char* texts[] = {
        "a {\n b = 1 2 \"s\"\n c {\n d = x\n }\n e = 1 }\n",
        "a {\n b {\n c = \"unterminated\n",
        "a {\n b = 1\n} }\n",
        "a = 1 2 3 \"x\" [\n",
    };
    for (const char* text : texts) EXPECT_NE(ParseError(text).message, "<parsed>") << text;
}

TEST(ConfigParser, LoadConfigFile) {
    skerrow::test::TempDir dir;
    // A file that cannot be opened gives nullptr rather than an exception.
    EXPECT_EQ(LoadConfigFile((dir.Str() + "/missing.cfg").c_str()), nullptr);

    std::string big = "items {\n";
    // 20000 lines of the form item = <i> "name" inside one section, so the parse is checked
    // against a large input.
    for (int i = 0; i < 20000; ++i) big += "item = " + std::to_string(i) + " \"name\"\n";
    big += "}\n";
    Tree root(LoadConfigFile(dir.Write("big.cfg", big).c_str()));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->FindSection("items")->properties.size(), 20000u);
    // The last property holds 19999, which shows that the properties keep file order.
    EXPECT_EQ(root->FindSection("items")->properties[19999]->GetValue(0).ToInt(), 19999);

    try {
        // "b" followed by a line end is a name with neither brace nor equals sign after it.
        Tree bad(LoadConfigFile(dir.Write("bad.cfg", "a = 1\nb\n").c_str()));
        FAIL() << "no exception";
    } catch (const CConfigParseError& error) {
        EXPECT_EQ(error.message, "syntax error, unexpected T_ENDL, expecting '{' or '='");
        EXPECT_EQ(error.line, 3);
        // The error raised by LoadConfigFile carries an empty fileName.
        EXPECT_TRUE(error.fileName.empty());
    }
}

}  // namespace
