// Declarations and nestings far beyond what scripts write are refused with a compile error at their
// line; just below each bound the same construct compiles.
#include <gtest/gtest.h>

#include <alloca.h>

#include <cstdint>
#include <functional>
#include <string>

#include "CompilerTestSupport.h"
#include "StackThread.h"
#include "ossel/Limits.h"
#include "ossel/NativeStack.h"

namespace ossel::test {
namespace {

std::string Repeat(const std::string& piece, int n) {
    std::string s;
    s.reserve(piece.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) s += piece;
    return s;
}

// n declarations "int v0; int v1; ..." on one line.
std::string Locals(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "int v" + std::to_string(i) + "; ";
    return s;
}

// "int p0, int p1, ..."
std::string Params(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? ", int p" : "int p") + std::to_string(i);
    return s;
}

TEST(LimitsTest, OversizedDeclarationsAreRefusedAtTheirLine) {
    struct Case {
        const char* what;
        std::function<std::string()> source;
        const char* kind;
        std::string message;  // the whole message, or its headline when it carries a failure text
        int line;
    };
    const std::string arrayLimit = std::to_string(kMaxArrayElements);
    const Case cases[] = {
        {"global array of 2^31-1", [] { return "int a;\nCTestObj[2147483647] x;"; }, "compile",
         "Array too large: 2147483647 elements, at most " + arrayLimit + " are allowed.", 2},
        {"local array of 2^31-1", [] { return "void f() {\n\n int[2147483647] x; }"; }, "compile",
         "Array too large: 2147483647 elements, at most " + arrayLimit + " are allowed.", 3},
        {"parameter array one past the bound",
         [] { return "void f(float[" + std::to_string(kMaxArrayElements + 1) + "] a) {}"; }, "compile",
         "Array too large: " + std::to_string(kMaxArrayElements + 1) + " elements, at most " + arrayLimit +
             " are allowed.",
         1},
        {"global arrays too large together",
         [] {
             std::string n = std::to_string(kMaxGlobalArrayElements / 2 + 1);
             return "int[" + n + "] a;\n\nint[" + n + "] b;";
         },
         "compile",
         "Array too large: the global arrays of one script may hold at most " +
             std::to_string(kMaxGlobalArrayElements) + " elements together.",
         3},
        {"too many locals", [] { return "void f() {\n" + Locals(kMaxLocals) + "\nint last; }"; }, "compile",
         "Too many local variables in function \"f\", at most " + std::to_string(kMaxLocals) + " are allowed.", 3},
        {"too many parameters", [] { return "int x;\nvoid g(" + Params(kMaxParameters + 1) + ") {}"; }, "compile",
         "Too many parameters in function \"g\", at most " + std::to_string(kMaxParameters) + " are allowed.", 2},
        {"string literal too long",
         [] { return "string s;\nvoid f() { s = \"" + std::string(kMaxStringLiteral + 1, 'a') + "\"; }"; }, "syntax",
         "String constant too long, at most " + std::to_string(kMaxStringLiteral) + " bytes are allowed.", 2},
    };
    for (const Case& c : cases) {
        Outcome o = TryCompile(c.source());
        EXPECT_EQ(o.error, c.kind) << c.what;
        EXPECT_EQ(Headline(o.message), c.message) << c.what;
        EXPECT_EQ(o.line, c.line) << c.what;
    }
}

TEST(LimitsTest, DeclarationsAtTheBoundsCompile) {
    const std::string accepted[] = {
        // The largest stored script declares a million elements.
        "int[1000000] g_composite;",
        "int[" + std::to_string(kMaxArrayElements) + "] big;",
        "void f() {\n" + Locals(kMaxLocals) + "}",
        // Locals of a scope that ended no longer count.
        "void f(int c) { if (c) { " + Locals(kMaxLocals - 1) + "} int after; }",
        "void g(" + Params(kMaxParameters) + ") {}",
        "string s = \"" + std::string(kMaxStringLiteral, 'a') + "\";",
    };
    for (const std::string& source : accepted) EXPECT_EQ(TryCompile(source).message, "") << source.substr(0, 60);
}

TEST(LimitsTest, DeepNestingIsACompileErrorNotAStackOverflow) {
    // Ten thousand levels of every construct that nests: the parser stack or the expression depth
    // bound stops each one with the parser's own text, at the line where it stopped.
    constexpr int kDepth = 10000;
    const std::string head = "int a;\nint f(CTestObj o) {\n";
    const std::string sources[] = {
        head + "return " + Repeat("(", kDepth) + "a" + Repeat(")", kDepth) + "; }",
        head + Repeat("if (a) {", kDepth) + Repeat("}", kDepth) + " return a; }",
        head + Repeat("if (a) ", kDepth) + "a = 1; return a; }",
        head + Repeat("while (a) ", kDepth) + "a = 1; return a; }",
        head + Repeat("do ", kDepth) + "a++;" + Repeat(" while (a);", kDepth) + " return a; }",
        head + "return " + Repeat("-", kDepth) + "a; }",
        head + "return " + Repeat("!", kDepth) + "a; }",
        head + "return " + Repeat("a = ", kDepth) + "a; }",
        head + "return " + Repeat("a ? a : (", kDepth) + "a" + Repeat(")", kDepth) + "; }",
        head + "return f(" + Repeat("f(", kDepth) + "o" + Repeat(")", kDepth) + "); }",
        head + "return a" + Repeat(" + a", kDepth) + "; }",
        head + "return o" + Repeat(".next", kDepth) + ".n; }",
        head + "return o" + Repeat(".next.Get()", kDepth) + "; }",
    };
    for (const std::string& source : sources) {
        Outcome o = TryCompile(source);
        EXPECT_EQ(o.error, "compile") << source.substr(head.size(), 40);
        EXPECT_EQ(o.message, "memory exhausted") << source.substr(head.size(), 40);
        EXPECT_EQ(o.line, 3) << source.substr(head.size(), 40);
    }
}

// Runs `body` with all but about `left` bytes of the thread's stack above its floor used up, as a menu that a
// script opens deep in a recursion compiles its script.
void RunWithStackLeft(std::size_t left, const std::function<void()>& body) {
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const std::uintptr_t floor = FindStackFloor();
    // On the thread's own stack even under the address checker, which may keep arrays on a stack of its own.
    void* pad = alloca(here > floor + left ? here - floor - left : 0);
    asm volatile("" : : "r"(pad) : "memory");
    body();
}

// Expressions just within the nesting bound compile when the stack has room, and are the compile error
// "stack overflow" at their line when it has not, whatever a level of the compiler's passes costs in the
// build at hand: 16 KiB above the floor cannot hold 3,900 levels of any pass. The tree of the failed
// body goes right there, near the floor; on a thread of 256 KiB the reserve below it is 128 KiB, which
// would not hold the destructors of the tree either, were they to recurse.
TEST(LimitsTest, ACompileNearTheEndOfTheStackIsTheStackOverflowErrorInsteadOfACrash) {
    constexpr int kTerms = 3900;
    static_assert(kTerms < kMaxNesting);
    const std::string head = "int a;\nint f(CTestObj o) {\n";
    const std::string sources[] = {
        head + "return 1" + Repeat(" + 1", kTerms - 1) + "; }",
        head + "return o" + Repeat(".next", kTerms) + ".n; }",
        head + "return a" + Repeat(" - a", kTerms - 1) + " < a" + Repeat(" * a", kTerms - 1) + "; }",
    };
    for (const std::string& source : sources) {
        SCOPED_TRACE(source.substr(head.size(), 40));
        Outcome roomy;
        RunOnStackOf(std::size_t{64} << 20, [&] { roomy = TryCompile(source); });
        EXPECT_EQ(roomy.message, "");
        for (const std::size_t stack : {std::size_t{8} << 20, std::size_t{256} << 10}) {
            SCOPED_TRACE("a stack of " + std::to_string(stack >> 10) + " KiB");
            Outcome low;
            RunOnStackOf(stack, [&] { RunWithStackLeft(std::size_t{16} << 10, [&] { low = TryCompile(source); }); });
            EXPECT_EQ(low.error, "compile");
            EXPECT_EQ(low.message, "stack overflow");
            EXPECT_EQ(low.line, 3);
        }
    }
}

}  // namespace
}  // namespace ossel::test
