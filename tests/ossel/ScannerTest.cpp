/*
 * Tests the script scanner through whole compilations: CompileOnly builds a script whose global
 * values show how literals were read, and TryCompile returns the error kind, message, line and
 * full text. The cases cover the token table, integer, float and string literals, comments and
 * line counting, error messages, keywords and class names, and longest-match splitting.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "CompilerTestSupport.h"
#include "ossel/StringObject.h"
#include "ossel/Tokens.h"

namespace ossel::test {
namespace {

TEST(ScannerTest, TokenCodesFollowTheLanguageTable) {
    int count = 0;
    const TokenInfo* tokens = TokenTable(&count);
    // There are 52 token codes, numbered without gaps from 258, so the last is 309.
    ASSERT_EQ(count, 52);
    for (int i = 0; i < count; ++i) EXPECT_EQ(tokens[i].code, 258 + i) << tokens[i].name;
    EXPECT_STREQ(TokenDescription("T_DECL_CLASS"), "class-name");
    // Only whole token names are replaced: xT_INT, joined to a letter, and T_POST stay as written.
    EXPECT_EQ(DescribeTokens("unexpected T_IDENT, expecting T_SHR_ASSIGN or ';' xT_INT T_POST"),
              "unexpected identifier, expecting '>>=' or ';' xT_INT T_POST");
}

// Finds the global by a linear search on its name constant; a missing name fails the test and
// yields slot 0.
Slot GlobalValue(const CScript& script, const char* name) {
    for (const GlobalVariable& g : script.globals)
        if (script.GetStringConstant(g.nameIndex) == name) return g.value;
    ADD_FAILURE() << "no global " << name;
    return 0;
}

TEST(ScannerTest, IntegerLiterals) {
    struct Case {
        const char* literal;
        std::int32_t value;
    };
    // Hexadecimal literals wider than 32 bits read as -1, as does 0xFFFFFFFF itself. Decimal
    // literals saturate at INT_MAX, and a minus sign negates the literal that follows it.
    const Case cases[] = {
        {"007", 7},
        {"0x10", 16},
        {"0xFFFFFFFF", -1},
        {"0xffffffff", -1},
        {"0x1FFFFFFFF", -1},
        {"0x123456789ABCDEF0123", -1},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999", INT_MAX},
        {"-2147483647", -INT_MAX},
    };
    for (const Case& c : cases) {
        auto script = CompileOnly(std::string("int g = ") + c.literal + ";");
        EXPECT_EQ(SlotToInt(GlobalValue(*script, "g")), c.value) << c.literal;
    }
}

TEST(ScannerTest, FloatLiterals) {
    struct Case {
        const char* literal;
        float value;
    };
    // Literals too small for a float read as 0, and 1e300 overflows to infinity.
    const Case cases[] = {{".5", 0.5f},        {"5.", 5.0f},   {"1e5", 1e5f},  {"1E+5", 1e5f},
                          {"1.5e-3", 1.5e-3f}, {"00.5", 0.5f}, {"1e-50", 0.0f}};
    for (const Case& c : cases) {
        auto script = CompileOnly(std::string("float g = ") + c.literal + ";");
        EXPECT_EQ(SlotToFloat(GlobalValue(*script, "g")), c.value) << c.literal;
    }
    auto huge = CompileOnly("float g = 1e300;");
    EXPECT_TRUE(std::isinf(SlotToFloat(GlobalValue(*huge, "g"))));
}

TEST(ScannerTest, StringEscapes) {
    struct Case {
        const char* literal;  // as written in the script, quotes included
        std::string value;
    };
    // An unknown escape keeps its letter and drops the backslash, so \x41 stays the text x41.
    // Octal escapes give bytes: \101 is 'A' and \60 is '0'. A \0 byte ends the stored text, and a
    // backslash-newline keeps the newline.
    const Case cases[] = {
        {R"("a\tb\nc\r\b\f")", "a\tb\nc\r\b\f"},
        {R"("\\ \" \q \x41")", "\\ \" q x41"},
        {R"("\101\60\7")", "A0\x07"},
        {R"("\377")", "\xff"},
        {R"("ab\0cd")", "ab"},
        {R"("ab\000cd")", "ab"},
        {"\"line\\\ncontinued\"", "line\ncontinued"},
        {R"("")", ""},
    };
    for (const Case& c : cases) {
        auto script = CompileOnly(std::string("string g = ") + c.literal + ";");
        EXPECT_EQ(ToStdString(SlotToPtr<CStringObject>(GlobalValue(*script, "g"))), c.value) << c.literal;
    }
}

TEST(ScannerTest, CommentsAndLineCounting) {
    // Errors name the line the scanner reached: comments, CR LF ends and backslash-newlines in strings
    // each count (or not) as they should.
    struct Case {
        const char* source;
        int line;
    };
    const Case cases[] = {
        {"// a comment\n# another\nint x = $;", 3},
        {"/* one\ntwo\n three */ int x = $;", 3},
        {"/* a /* b */ int x = $;", 1},
        {"int a;\r\nint b;\r\n$", 3},
        {"string s = \"a\\\nb\"; $", 1},
        {"/** stars ***/ $", 1},
    };
    for (const Case& c : cases) {
        Outcome o = TryCompile(c.source);
        EXPECT_EQ(o.error, "syntax") << c.source;
        EXPECT_EQ(o.message, "Unrecognized character 0x24.") << c.source;
        EXPECT_EQ(o.line, c.line) << c.source;
    }
    // A string that never ends loses its text, also when the input ends in a backslash.
    EXPECT_EQ(TryCompile("void f() {}\nstring s = \"abc").message, "syntax error, unexpected $end");
    EXPECT_EQ(TryCompile("string s = \"abc\\").message, "syntax error, unexpected $end");
    // A comment that never ends simply ends the script.
    EXPECT_EQ(TryCompile("int a; /* open").error, "");
    // Block comments do not nest: the second "*/" scans as '*' and '/'.
    EXPECT_EQ(TryCompile("/* a /* b */ */ int x;").message, "syntax error, unexpected '*', expecting $end");
}

TEST(ScannerTest, Errors) {
    struct Case {
        const char* source;
        const char* message;
        int line;
    };
    // A raw newline ends a string with an error reported on the next line. Octal escapes above 255
    // are out of range, and an octal escape followed by another digit, as in \1234 or \0778, is a
    // bad escape. The byte 0xE9 is shown sign-extended.
    const Case cases[] = {
        {"string s = \"abc\nx\";", "Unterminated string constant.", 2},
        {R"(string s = "\400";)", "Octal escape sequence is out of range.", 1},
        {R"(string s = "\777";)", "Octal escape sequence is out of range.", 1},
        {R"(string s = "\8";)", "Bad escape sequence", 1},
        {R"(string s = "\1234";)", "Bad escape sequence", 1},
        {R"(string s = "\0778";)", "Bad escape sequence", 1},
        {"int x;\nint y = 1 $ 2;", "Unrecognized character 0x24.", 2},
        {"int x = 'a';", "Unrecognized character 0x27.", 1},
        {"int x = \x0b 1;", "Unrecognized character 0xB.", 1},
        {"int x = \x0c 1;", "Unrecognized character 0xC.", 1},
        {"int x = \xe9;", "Unrecognized character 0xFFFFFFE9.", 1},
        {"int x = ~1;", "Unrecognized character 0x7E.", 1},
    };
    for (const Case& c : cases) {
        Outcome o = TryCompile(c.source);
        EXPECT_EQ(o.error, "syntax") << c.source;
        EXPECT_EQ(o.message, c.message) << c.source;
        EXPECT_EQ(o.line, c.line) << c.source;
    }
    Outcome o = TryCompile("int x = @;");
    // The full text gives the error kind, the file name and line, then the message followed by two
    // line feeds.
    EXPECT_EQ(o.what, "Ossel syntax error (test.sc, line: 1):\nUnrecognized character 0x40.\n\n");
}

TEST(ScannerTest, KeywordsAndClassNames) {
    // Keywords in other capitals are identifiers; registered class names are class-name tokens and
    // cannot name a variable; "string" is always the keyword.
    EXPECT_EQ(TryCompile("int Int; int TRUE; int null; int Void;").error, "");
    // A registered class name scans as a class-name token, so the parser rejects it where it
    // expects a variable name.
    EXPECT_EQ(TryCompile("int CTestObj;").message, "syntax error, unexpected class-name, expecting identifier");
    EXPECT_EQ(TryCompile("int int;").message, "syntax error, unexpected 'int', expecting identifier");
    EXPECT_EQ(TryCompile("CTestObj o; string s; CTestObj[3] list;").error, "");
}

TEST(ScannerTest, LongestMatchSplits) {
    // 1.5f is the float 1.5 followed by the identifier f; 5.5.5 two floats; 0X1F is 0 then X1F.
    EXPECT_EQ(TryCompile("float g = 1.5f;").message, "syntax error, unexpected identifier, expecting ';' or ','");
    EXPECT_EQ(TryCompile("float g = 5.5.5;").message,
              "syntax error, unexpected floating point value, expecting ';' or ','");
    EXPECT_EQ(TryCompile("int g = 0X1F;").message, "syntax error, unexpected identifier, expecting ';' or ','");
    // "0x" without digits scans as 0 then the identifier x, and "1e" as 1 then e.
    EXPECT_EQ(TryCompile("int g = 0x;").message, "syntax error, unexpected identifier, expecting ';' or ','");
    EXPECT_EQ(TryCompile("int g = 1e;").message, "syntax error, unexpected identifier, expecting ';' or ','");
}

}  // namespace
}  // namespace ossel::test
