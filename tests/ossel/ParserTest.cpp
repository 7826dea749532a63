#include <gtest/gtest.h>

#include "CompilerTestSupport.h"

namespace ossel::test {
namespace {

TEST(ParserTest, SyntaxErrors) {
    // Each row: a broken script, the exact text (expected tokens of the canonical LALR(1) table, at
    // most four, in symbol order) and the line on which the offending token ended.
    struct Case {
        const char* source;
        const char* message;
        int line;
    };
    const Case cases[] = {
        {"int a", "syntax error, unexpected $end, expecting ';' or ','", 1},
        {"int a;\n\nint b\n\n", "syntax error, unexpected $end, expecting ';' or ','", 5},
        {"x = 1;", "syntax error, unexpected identifier, expecting $end", 1},
        {"void f() {}\n;", "syntax error, unexpected ';', expecting $end", 2},
        {"void f() { for (int i = 0; i < 3; i++) {} }", "syntax error, unexpected identifier, expecting '('", 1},
        {"void f() {\n if x > 1 { } }", "syntax error, unexpected identifier, expecting '('", 2},
        {"void f(int) {}", "syntax error, unexpected ')', expecting identifier", 1},
        {"void f() { int a = 1 ? 2 : 3 ? 4 : 5; }", "syntax error, unexpected '?'", 1},
        {"void f() { {} }", "syntax error, unexpected '{'", 1},
        {"void f() { for (;;) {} }", "syntax error, unexpected ';'", 1},
        {"void f() { int y; int x = (int) y; }", "syntax error, unexpected ')', expecting '('", 1},
        {"int[2]& r;", "syntax error, unexpected '&', expecting identifier", 1},
        {"void f() {\n string s = \"open", "syntax error, unexpected $end", 2},
        {"void f() { int a = 1;; }", "syntax error, unexpected ';'", 1},
        {"void f() int a;", "syntax error, unexpected 'int', expecting '{'", 1},
        {"int f() { return 1 }", "syntax error, unexpected '}'", 1},
        {"void f() { f(1,); }", "syntax error, unexpected ')'", 1},
        {"int[x] a;", "syntax error, unexpected identifier, expecting integer value", 1},
        {"void f() { do x++; while (x) }", "syntax error, unexpected '}', expecting ';'", 1},
        {"void f() { if (1) else {} }", "syntax error, unexpected 'else'", 1},
        // Negative array sizes are refused where the type is written (0xFFFFFFFF reads as -1).
        {"int a;\nint[0xFFFFFFFF] b;", "Invalid array size -1.", 2},
    };
    for (const Case& c : cases) {
        Outcome o = TryCompile(c.source);
        EXPECT_EQ(o.error, "compile") << c.source;
        EXPECT_EQ(o.message, c.message) << c.source;
        EXPECT_EQ(o.line, c.line) << c.source;
    }
    // Empty arrays and counts beyond a million are arrays like any other.
    for (const char* accepted : {"int a;\nint[0] b;", "void f() { int[2000000] big; }"})
        EXPECT_EQ(TryCompile(accepted).error, "") << accepted;
    EXPECT_EQ(TryCompile("int a").what,
              "Ossel compile error (test.sc, line: 1):\nsyntax error, unexpected $end, expecting ';' or ','\n\n");
}

TEST(ParserTest, ParserStackIsBounded) {
    std::string deep = "int f() { return " + std::string(250, '(') + "1" + std::string(250, ')') + "; }";
    Outcome o = TryCompile(deep);
    EXPECT_EQ(o.error, "compile");
    EXPECT_EQ(o.message, "memory exhausted");
    std::string shallow = "int f() { return " + std::string(40, '(') + "1" + std::string(40, ')') + "; }";
    EXPECT_EQ(TryCompile(shallow).error, "");
}

TEST(ParserTest, AcceptedForms) {
    const char* sources[] = {
        "",
        "int a, b = 5, c; int[5] table; float f = -1.5;",
        "void f() {} int g(int a, float b, CTestObj o) { return a; }",
        "void f() { int x; int& r = x; r = 3; }",
        "void f(CTestObj o) { int v = o.Get(); o.n = o.n + 1; o.next.next.Touch(); }",
        "int f(int x) { return x; } void g() { int a = f(1) + f(2); }",
        "void f() { int a; int b; int c; a = b = c; a += b -= c; }",
        "void f() { int a; int b; if (a) if (b) a = 1; else a = 2; }",
        "void f() { int a; bool b = true; int c = b ? 1 : (a > 0 ? 2 : 3); c = b ? (b ? 1 : 2) : 3; }",
        "void f() { bool b = true; int c = b ? b ? 1 : 2 : 3; }",
        "void f() { int a; for (a = 0, a = 1; a < 10; a++, a += 2) { } while (a) a--; do { a++; } while (a < 5); }",
        "void f() { float x = float(1); int y = int(2.5); string s = string(3); }",
    };
    for (const char* s : sources) {
        Outcome o = TryCompile(s);
        EXPECT_EQ(o.error, "") << s << "\n" << o.what;
    }
}

TEST(ParserTest, NodesCarryTheirLines) {
    // A compile error names the first line of its node; these pick the token the node takes its
    // lines from (operator, condition, left operand, closing bracket, ...).
    struct Case {
        const char* source;
        int line;
    };
    const Case cases[] = {
        {"void f() { int a = 1\n+\n\"s\"; }", 2},               // binary operator: the operator
        {"void f() { int[2] b;\nb\n[\n\"x\"\n]\n= 1; }", 5},    // subscript: the closing bracket
        {"void f() { int a;\nif (\n\"x\" + 1\n) a = 1; }", 3},  // arithmetic error inside the condition
        {"void f() {\nx\n=\n1; }", 2},                          // unknown variable: its own line
        {"void f() {\nbool b = true ?\n1\n:\n2.0; }", 5},       // conditional: the else operand
        {"int g() {\nint a = 1;\n}", 2},                        // missing return: the evidence
    };
    for (const Case& c : cases) {
        Outcome o = TryCompile(c.source);
        EXPECT_NE(o.error, "") << c.source;
        EXPECT_EQ(o.line, c.line) << c.source << "\n" << o.message;
    }
}

}  // namespace
}  // namespace ossel::test

namespace ossel::test {
namespace {

TEST(ParserTest, ExpressionNestingIsBounded) {
    // Left-recursive chains do not grow the parser stack; a chain too deep for the recursive passes is
    // refused like a full stack, one just below the limit compiles.
    auto chain = [](int terms, const char* op) {
        std::string s = "int f(int a) { return a";
        for (int i = 1; i < terms; ++i) s += std::string(op) + "a";
        return s + "; }";
    };
    EXPECT_EQ(TryCompile(chain(3990, "+")).error, "");
    Outcome deep = TryCompile(chain(100000, "+"));
    EXPECT_EQ(deep.error, "compile");
    EXPECT_EQ(deep.message, "memory exhausted");
    std::string members = "void f(CTestObj o) { int v = o";
    for (int i = 0; i < 5000; ++i) members += ".next";
    EXPECT_EQ(TryCompile(members + ".n; }").message, "memory exhausted");
}

}  // namespace
}  // namespace ossel::test
