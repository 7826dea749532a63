#include <gtest/gtest.h>

#include "CompilerTestSupport.h"
#include "core/DirLoader.h"
#include "ossel/ScriptLoader.h"
#include "support/TempDir.h"
#include "ossel/Collector.h"
#include "ossel/HostCalls.h"

namespace ossel::test {
namespace {

using bindtest::CBindBase;
using bindtest::CBindMid;
using bindtest::CBindOther;

// The header table of the registered test classes (the binding fixture), built once.
CPPExports* BoundExports() {
    static CPPExports* table = [] {
        bindtest::EnsureRegistered();
        return BuildClassHeaderTable();
    }();
    return table;
}

class CompilerTest : public ::testing::Test {
protected:
    CVirtualMachine* vm = bindtest::TestMachine();

    ScriptPtr Compile(const std::string& name, const std::string& source, CScript* base = nullptr) {
        return ScriptPtr(CompileScript(name, source, base, vm, BoundExports()));
    }

    std::int32_t CallInt(CScript* script, const char* name) {
        std::int32_t result = -12345;
        RInvoke(script->FindFunction(name), script, vm, &result);
        return result;
    }

    void TearDown() override { CollectGarbage(vm); }
};

TEST_F(CompilerTest, ScriptOnABaseCallsANativeMethod) {
    ScriptPtr base = Compile("base.sc",
                             "CBindBase obj;\n"
                             "int bonus = 2;\n"
                             "int Helper(int x) { return x + bonus; }\n");
    ScriptPtr script = Compile("game.sc", "int Answer() { return Helper(obj.Add(20, 20)); }", base.get());
    CBindBase native;
    base->SetGlobalObject("obj", &native);
    EXPECT_EQ(CallInt(script.get(), "Answer"), 42);
    EXPECT_EQ(script->code->bases.size(), 1u);
    EXPECT_EQ(script->listener, vm);
    const auto& live = vm->LiveScripts();
    EXPECT_NE(std::find(live.begin(), live.end(), script.get()), live.end());
}

TEST_F(CompilerTest, ScriptFilesFromTheFileTable) {
    skerrow::test::TempDir dir;
    dir.Write("scripts/game.sc", "CBindBase obj;\nint Scale(int x) { return x * 2; }\n");
    dir.Write("scripts/actors/Ship.sc", "int Answer() {\n  return Scale(obj.Add(20, 1));\n}\n");
    CDirLoader loader;
    loader.AddDirectory(dir.Str(), false);
    loader.AddDirectory("scripts", true);
    std::string baseSource, shipSource;
    ASSERT_TRUE(LoadScriptSource(loader, "game.sc", baseSource));
    ASSERT_TRUE(LoadScriptSource(loader, "Ship.sc", shipSource));
    ScriptPtr base = Compile("game.sc", baseSource);
    ScriptPtr ship = Compile("Ship.sc", shipSource, base.get());
    CBindBase native;
    base->SetGlobalObject("obj", &native);
    EXPECT_EQ(CallInt(ship.get(), "Answer"), 42);
}

TEST_F(CompilerTest, BaseDeclarationsAreCollectedNearestFirst) {
    ScriptPtr a = Compile("a.sc", "int fromA = 1; int FA() { return 10; }");
    ScriptPtr b = Compile("b.sc", "int fromB = 2; int FB() { return FA() + fromA; }", a.get());
    ScriptPtr c = Compile("c.sc", "int FC() { return FB() + fromB; }", b.get());
    std::vector<const CClassHeader*> headers;
    CollectBaseDeclarations(c.get(), headers);
    ASSERT_EQ(headers.size(), 4u);
    EXPECT_EQ(headers[0], c->GetDeclarations());
    EXPECT_EQ(headers[1], b->GetDeclarations());
    EXPECT_EQ(headers[2], a->GetDeclarations());
    EXPECT_EQ(headers[3], a->GetDeclarations());
    ScriptPtr d = Compile("d.sc", "int Total() { return FC() + FB() + FA() + fromA + fromB; }", c.get());
    EXPECT_EQ(CallInt(d.get(), "Total"), 13 + 11 + 10 + 1 + 2);
}

TEST_F(CompilerTest, FailedCompilationLeavesNothingBehind) {
    ScriptPtr base = Compile("base.sc", "int shared; CBindBase obj;");
    const size_t before = vm->LiveScripts().size();
    const char* broken[] = {
        "int f( { }",                      // syntax
        "int f() { return \"s\"; }",       // type check
        "int f() { return $; }",           // scanner
        "int f() { int a = 1; }",          // missing return, after code generation
        "int f() { return obj.Nope(); }",  // unknown member
    };
    for (const char* source : broken) {
        EXPECT_THROW(Compile("broken.sc", source, base.get()), CErrorLineAndLocation) << source;
        EXPECT_EQ(vm->LiveScripts().size(), before) << source;
    }
    // A class known to the compiler but not registered fails at linking; the script is gone as well.
    try {
        CompileScript("link.sc", "void f(CTestObj o) { o.Touch(); }", nullptr, vm, &TestExports());
        ADD_FAILURE() << "linking should fail";
    } catch (const CScriptRuntimeError& e) {
        EXPECT_EQ(e.message, "Linker couldn't locate server class 'CTestObj'.");
    }
    EXPECT_EQ(vm->LiveScripts().size(), before);
}

TEST_F(CompilerTest, ObjectToClassConversionChecksTheRealClass) {
    // An object of another class converts to NULL, never into a pointer of the wrong class.
    ScriptPtr script = Compile("cast.sc",
                               "CBindBase base; CBindMid mid; object any;\n"
                               "int FromObject() { CBindOther other = any; CBindBase b = any; int r = 0;\n"
                               "  if (other == NULL) r += 1; if (b != NULL) r += 10; return r; }\n"
                               "int Downcast() { int r = 0; CBindMid m = CBindMid(base); if (m == NULL) r += 1;\n"
                               "  CBindBase asBase = mid; m = CBindMid(asBase); if (m != NULL) r += 10;\n"
                               "  CBindMid fromNull = CBindMid(NULL); if (fromNull == NULL) r += 100; return r; }\n"
                               "int Call() { CBindOther o = any; return o.Add(5, 1); }\n");
    CBindBase base;
    CBindMid mid;
    script->SetGlobalObject("base", &base);
    script->SetGlobalObject("mid", &mid);
    script->SetGlobalObject("any", &base);
    EXPECT_EQ(CallInt(script.get(), "FromObject"), 11);
    EXPECT_EQ(CallInt(script.get(), "Downcast"), 111);
    // CBindOther::Add would subtract; on a CBindBase it must never run: the cast gave NULL.
    EXPECT_THROW(CallInt(script.get(), "Call"), CScriptRuntimeError);
}

TEST_F(CompilerTest, PropertiesAndVariadicMethods) {
    ScriptPtr script = Compile("props.sc",
                               "CBindBase obj;\n"
                               "int Props() { obj.value = 40; obj.value = obj.value + 1; obj.flag = true;\n"
                               "  obj.speed = 0.5; return obj.value + int(obj.flag); }\n"
                               "int Variadic() { return obj.Sum(1, 2, 3, 36); }\n");
    CBindBase native;
    script->SetGlobalObject("obj", &native);
    EXPECT_EQ(CallInt(script.get(), "Props"), 42);
    EXPECT_EQ(native.speed, 0.5f);
    EXPECT_EQ(CallInt(script.get(), "Variadic"), 42);
}

// The first reading steps over each function body by its braces and the body is parsed when its
// function is compiled: the body must end where the scanner's rules end it, the lines after it must
// be counted as the scanner counts them, whatever braces, quotes, comments and line ends come before
// and inside it, and nothing of one body may be needed after the next is read. Should compiling fail,
// the first syntax error of the text, in a body or not, is the one reported.
TEST(CompilerBodiesTest, BodiesReadAgainKeepTheirLinesAndOrder) {
    struct Case {
        const char* what;
        const char* source;
        const char* headline;
        int line;
    };
    const Case cases[] = {
        {"braces in comments and strings before the body",
         "int g;\n/* { */ string s = \"}{\";\n// {\nint f() {\n  string t = \"{\";\n  return q;\n}\n",
         "Could not locate variable \"q\"", 6},
        {"two definitions on one line", "int f() { return 1; } int g() { return h; }",
         "Could not locate variable \"h\"", 1},
        {"carriage returns", "int f()\r\n{\r\n\r\n return z;\r\n}", "Could not locate variable \"z\"", 4},
        // A backslash before a line end inside a string adds the line end without counting a line
        // (the return stands on the fourth line of the text).
        {"escaped line end in a string", "int f() {\n string s = \"a\\\nb\";\n return u; }",
         "Could not locate variable \"u\"", 3},
        {"a block comment spanning lines inside the body", "int f() {\n/*\n{\n*/ return w; }",
         "Could not locate variable \"w\"", 4},
        // The missing-return check runs after every body is compiled, so a later body's error wins.
        {"compile error after a missing return", "int f() { }\nint g() { return y; }",
         "Could not locate variable \"y\"", 2},
        {"missing return", "int f() {\n int a;\n}\nint g() { return 1; }",
         "Not all paths in function 'f' return a value!", 2},
        // Inside a body: the closing brace found must be the scanner's, and the next definition
        // (with its error) must start on the line the scanner counts.
        {"braces in strings inside the body",
         "int f() {\n string s = \"}}\\\"}\";\n string t = \"{\";\n return 1;\n}\nint g() { return a; }",
         "Could not locate variable \"a\"", 6},
        {"braces in comments inside the body",
         "int f() { // }\n # }\n /* } { */ string s = \"/* //\"; /* \" */\n return 1; }\nint g() { return b; }",
         "Could not locate variable \"b\"", 5},
        {"nested blocks and a quote in a comment",
         "void f() { if (true) { while (false) { } } // \"\n}\nint g() {\n return c; }",
         "Could not locate variable \"c\"", 4},
        {"an escaped line end in a string inside the body",
         "void f() { string s = \"a\\\nb\"; }\nint g() { return d; }", "Could not locate variable \"d\"", 2},
        {"a body that closes at a block comment's end", "void f() { /* a **/ }\nint g() {\n return e; }",
         "Could not locate variable \"e\"", 3},
        // A syntax error anywhere comes before any body is compiled.
        {"syntax error after a compile error", "int f() { return v; }\nint g() { return 1 }",
         "syntax error, unexpected '}'", 2},
        {"syntax error in a body before one at the top level", "int f() {\n return 1 }\nint g(;",
         "syntax error, unexpected '}'", 2},
        {"unrecognised character in a body after a compile error", "int f() { return v; }\nint g() {\n return $; }",
         "Unrecognized character 0x24.", 3},
        {"array too large in a later body", "int f() { return v; }\nvoid g() {\n int[2147483647] a; }",
         "Array too large: 2147483647 elements, at most 16777216 are allowed.", 3},
        {"body without its closing brace", "int f() { return v; }\nint g() {\n if (true) { return 1; }\n",
         "syntax error, unexpected $end", 4},
        {"a brace at the top level", "int f() { return v; }\n{ }", "syntax error, unexpected '{', expecting $end", 2},
    };
    for (const Case& c : cases) {
        Outcome o = TryCompile(c.source);
        EXPECT_EQ(Headline(o.message), c.headline) << c.what;
        EXPECT_EQ(o.line, c.line) << c.what;
    }
}

TEST(CompilerBodiesTest, ConstantsAndNamesOutliveTheBodyThatFirstUsedThem) {
    // "x", "f" and "g" are entered by the first body and found again by the second after the first
    // body's texts are gone.
    ScriptPtr script =
        CompileOnly("int g() { return 1; }\nstring f() { g(); return \"x\"; }\nstring h() { f(); g(); return \"x\"; }");
    std::vector<std::string> texts;
    for (const CStringObject* constant : script->code->stringConstants) texts.push_back(constant->c_str());
    EXPECT_EQ(texts, (std::vector<std::string>{"g", "x", "f"}));
}

}  // namespace
}  // namespace ossel::test
