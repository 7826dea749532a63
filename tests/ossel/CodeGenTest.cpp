/*
 * Tests the compiler's code generation by running small programs. Each case is compiled with
 * CompileOnly and its main is run on a fresh machine. The return value is printed by main's return
 * type and compared with the expected text. The tables cover precedence, conversions, loops,
 * strings, functions, globals, references and recursion, and a last test reads the disassembly and
 * the line table directly.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "CompilerTestSupport.h"
#include "ossel/Disassembler.h"
#include "ossel/HostCalls.h"
#include "ossel/VirtualMachine.h"

#if __has_include("ossel/Collector.h")
#include "ossel/Collector.h"
// Defined only when the collector header is present, so the file also builds without it.
#define OSSEL_TEST_HAS_COLLECTOR 1
#endif

namespace ossel::test {
namespace {

// Frees the pool strings of a machine whose scripts are gone, before the machine goes.
void ReleasePoolStrings(CVirtualMachine& vm) {
#ifdef OSSEL_TEST_HAS_COLLECTOR
    CollectGarbage(&vm);
#else
    (void)vm;
#endif
}

// Compiles a program, runs its function "main" without arguments and prints the result by the
// function's return type.
class Runner {
public:
    explicit Runner(std::string_view source) : script_(CompileOnly(source)) {}
    // The script goes first so its strings are no longer held when the collection runs, and the
    // collection runs while vm_ still exists.
    ~Runner() {
        script_.reset();
        ReleasePoolStrings(vm_);
    }

    // Runs the named function with no arguments and reads the machine's return value. A missing
    // function gives <no function>, and a return type other than int, bool, string or float prints
    // as <void>.
    std::string Run(const char* name = "main") {
        const CScriptFunction* f = script_->FindFunction(name);
        if (!f) return "<no function>";
        vm_.InvokeInternal(script_.get(), f, NoArgs);
        Slot v = vm_.ReturnValue();
        CType* t = f->returnType;
        if (t == CTypes::Integer) return std::to_string(SlotToInt(v));
        // Any nonzero slot counts as true.
        if (t == CTypes::Boolean) return v ? "true" : "false";
        if (t == CTypes::String) return "\"" + ToStdString(SlotToPtr<CStringObject>(v)) + "\"";
        if (t == CTypes::Float) {
            char text[32];
            // %g drops trailing zeros and a needless point, so 3.0 prints as 3 and 3.5 as 3.5.
            std::snprintf(text, sizeof text, "%g", static_cast<double>(SlotToFloat(v)));
            return text;
        }
        return "<void>";
    }

    CScript& Script() { return *script_; }

private:
    CVirtualMachine vm_;
    ScriptPtr script_;
};

struct ProgramCase {
    const char* source;
    const char* result;
};

// Each case gets its own Runner. A std::exception thrown while compiling or running becomes a
// failure naming the source, and the table goes on.
void RunTable(const ProgramCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const ProgramCase& c = cases[i];
        try {
            Runner r(c.source);
            EXPECT_EQ(r.Run(), c.result) << c.source;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.source << "\n" << e.what();
        }
    }
}

TEST(CodeGenTest, PrecedenceAndAssociativity) {
    // ^^ binds tighter than * but looser than unary minus, and groups to the left: 2 ^^ 3 ^^ 2 is
    // 8 ^^ 2 = 64, and -2 ^^ 2 is 4. Bitwise follows C: (6 & 3) | (8 ^ 1) = 11. Postfix yields the
    // old value: x+++y reads as (x++) + y = 11, and with x = 5 the steps leave 6, so x++ + ++x = 6
    // + 8. Assignment groups to the right: b becomes 2, a becomes 12. The compound chain runs 12,
    // 13, 14, 14, 7, 3.
    const ProgramCase cases[] = {
        {"int main() { return 2 + 3 * 4; }", "14"},
        {"int main() { return (2 + 3) * 4; }", "20"},
        {"int main() { return 10 - 4 - 3; }", "3"},
        {"int main() { return 100 / 10 / 5; }", "2"},
        {"int main() { return 2 ^^ 3 ^^ 2; }", "64"},
        {"int main() { return -2 ^^ 2; }", "4"},
        {"int main() { return 2 * 3 ^^ 2; }", "18"},
        {"int main() { return 1 << 2 + 1; }", "8"},
        {"int main() { return 6 & 3 | 8 ^ 1; }", "11"},
        {"int main() { return 7 % 4 * 2; }", "6"},
        {"bool main() { return !true == false; }", "true"},
        {"bool main() { return 1 < 2 == 2 < 3; }", "true"},
        {"bool main() { return 1 < 2 && 2 < 1 || true; }", "true"},
        {"bool main() { return false && true || true && false; }", "false"},
        {"int main() { int a = 1; return -a++ + a; }", "1"},
        {"int main() { int x = 1; int y = 10; return x+++y; }", "11"},
        {"int main() { int x = 5; x++; ++x; x--; return x++ + ++x; }", "14"},
        {"int main() { int a; int b; int c = 5; a = b = c; return a + b; }", "10"},
        {"int main() { int a = 10; int b = 3; a += b -= 1; return a * 100 + b; }", "1202"},
        {"int main() { bool t = true; return t ? (false ? 1 : 2) : 3; }", "2"},
        {"int main() { bool t = true; return t ? t ? 5 : 6 : 7; }", "5"},
        {"int main() { return false ? 1 : (true ? 2 : 3); }", "2"},
        {"int main() { int a = 3; a <<= 2; a |= 1; a ^= 3; a &= 14; a >>= 1; a %= 4; return a; }", "3"},
        {"int main() { int a = 2; a ^^= 10; return a; }", "1024"},
    };
    RunTable(cases, std::size(cases));
}

TEST(CodeGenTest, Conversions) {
    // Float to int cuts toward zero, so 2.7 gives 2 and -2.7 gives -2. A float becomes bool by
    // being nonzero, so -0.0 is false. An empty string is false and a non-empty one true. int with
    // float gives float (7 / 2.0 = 3.5), while int / int stays whole. string() shows 3.14159 as
    // 3.142 and 100.0 as 100, and % works on floats: 10 % 4 = 2.
    const ProgramCase cases[] = {
        {"int main() { int x = 2.7; return x; }", "2"},
        {"int main() { return int(-2.7); }", "-2"},
        {"float main() { float f = true; return f; }", "1"},
        {"bool main() { bool b = 0.5; return b; }", "true"},
        {"bool main() { bool b = -0.0; return b; }", "false"},
        {"bool main() { return bool(\"\"); }", "false"},
        {"bool main() { string s = \"x\"; return s; }", "true"},
        {"float main() { return 7 / 2.0; }", "3.5"},
        {"int main() { return 7 / 2; }", "3"},
        {"float main() { return 1 + 2.5; }", "3.5"},
        {"int main() { float f = 7.9; return int(f) + int(true); }", "8"},
        {"string main() { return string(42) + string(-1.5) + string(true); }", "\"42-1.51\""},
        {"string main() { return string(3.14159) + \" \" + string(100.0); }", "\"3.142 100\""},
        {"int main() { if (1.5) return 1; return 0; }", "1"},
        {"int main() { float f = 0.0; if (f) return 1; return 0; }", "0"},
        {"int main() { int x = 3; float y = x; y /= 2; return int(y * 10); }", "15"},
        {"float main() { float f = 10; f %= 4; return f; }", "2"},
        {"bool main() { return 1 == 1.0 && 2 > 1.5; }", "true"},
    };
    RunTable(cases, std::size(cases));
}

TEST(CodeGenTest, LoopsBreakAndContinue) {
    // The first loop adds 0+1+2+4+5+6 = 18, skipping 3 and stopping at 7. The nested while counts
    // j with 2j ≤ i for i from 0 to 4: 1+1+2+2+3 = 9. The comma loop meets at a = b = 5, giving
    // 505. The rows with locals in a block left by break or continue check that those locals are
    // popped: after is still 7, and the inner loop counts j = 0, 1, 3 five times, giving 15.
    const ProgramCase cases[] = {
        {"int main() { int s = 0; int i; for (i = 0; i < 10; i++) { if (i == 3) continue; if (i == 7) break; s += i; } "
         "return s; }",
         "18"},
        {"int main() { int total = 0; int i = 0; while (i < 5) { int j = 0; while (true) { int k = j * 2; "
         "if (k > i) break; total += 1; j++; } i++; } return total; }",
         "9"},
        {"int main() { int n = 0; do { n++; } while (n < 5); return n; }", "5"},
        {"int main() { int n = 0; int odd = 0; do { n++; if (n % 2 == 0) continue; odd++; } while (n < 9); return odd; "
         "}",
         "5"},
        {"int main() { int a; int b; for (a = 0, b = 10; a < b; a++, b--) {} return a * 100 + b; }", "505"},
        {"int main() { int i = 0; while (i < 100) { int a = 1; int b = 2; if (i > 3) { int c = 3; break; } i++; } "
         "int after = 7; return i * 10 + after; }",
         "47"},
        {"int main() { int s = 0; int i; for (i = 0; i < 5; i++) { int j; for (j = 0; j < 5; j++) { int x = j; "
         "if (x == 2) continue; if (x == 4) break; s++; } } return s; }",
         "15"},
        {"int main() { int n = 0; while (n < 3) n++; return n; }", "3"},
        {"int main() { int i; int found = -1; for (i = 10; i > 0; i--) if (i % 7 == 0) { found = i; break; } "
         "return found; }",
         "7"},
    };
    RunTable(cases, std::size(cases));
}

TEST(CodeGenTest, Strings) {
    // Strings compare by text, so "b" > "abc". An uninitialised string equals "", is false in a
    // condition and concatenates as empty.
    const ProgramCase cases[] = {
        {"string main() { string s = \"ab\"; s = s + \"cd\"; return s + \"\"; }", "\"abcd\""},
        {"bool main() { return \"abc\" < \"abd\" && \"b\" > \"abc\" && \"a\" <= \"a\"; }", "true"},
        {"bool main() { string a = \"x\"; string b = \"x\" + \"\"; return a == b; }", "true"},
        {"bool main() { string s; return s == \"\"; }", "true"},
        {"int main() { string s; if (s) return 1; return 2; }", "2"},
        {"string main() { string r = \"\"; int i; for (i = 0; i < 3; i++) r = r + string(i); return r; }", "\"012\""},
        {"string main() { string s; return s + \"tail\"; }", "\"tail\""},
        {"bool main() { return \"a\" != \"b\"; }", "true"},
    };
    RunTable(cases, std::size(cases));
}

TEST(CodeGenTest, FunctionsGlobalsAndRecursion) {
    // counter + bump() is 2 + 3 = 5, so the left operand is read before the call runs. sum3 logs
    // 321, so arguments are evaluated last to first. Functions may be called before their
    // definition, and a local or parameter hides a global of the same name: f(3) + g = 3 + 5.
    // half(5) converts its int argument to float and gives 2.5, and first() returns a reference
    // that can be assigned through.
    const ProgramCase cases[] = {
        {"int counter; int bump() { counter++; return counter; } int main() { bump(); bump(); return counter + bump(); "
         "}",
         "5"},
        {"int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } int main() { return fib(15); }",
         "610"},
        {"int[5] table; int main() { int i; for (i = 0; i < 5; i++) table[i] = i * i; return table[4] + table[2]; }",
         "20"},
        {"float g = 1.5; float main() { g *= 2; return g; }", "3"},
        {"void inc(int& x) { x++; } int main() { int a = 5; inc(a); inc(a); return a; }", "7"},
        {"int g; void set(int& x) { x = 42; } int main() { set(g); return g; }", "42"},
        {"int main() { int a = 1; int& r = a; r = 9; r += 1; return a; }", "10"},
        {"string log; int t(int v) { log = log + string(v); return v; } int sum3(int a, int b, int c) { return a + b + "
         "c; }"
         " string main() { sum3(t(1), t(2), t(3)); return log; }",
         "\"321\""},
        {"int main() { return later(2); } int later(int x) { return x * 2; }", "4"},
        {"int g = 5; int main() { int g = 1; return g; }", "1"},
        {"int g = 5; int f(int g) { return g; } int main() { return f(3) + g; }", "8"},
        {"int ack(int m, int n) { if (m == 0) return n + 1; if (n == 0) return ack(m - 1, 1); "
         "return ack(m - 1, ack(m, n - 1)); } int main() { return ack(2, 3); }",
         "9"},
        {"float half(float x) { return x / 2; } float main() { return half(5); }", "2.5"},
        {"bool isEven(int n) { if (n == 0) return true; return isOdd(n - 1); } bool isOdd(int n) { if (n == 0) return "
         "false; return isEven(n - 1); } bool main() { return isEven(10); }",
         "true"},
        {"int[3] a; int& first() { return a[0]; } int main() { first() = 6; first() += 1; return a[0]; }", "7"},
    };
    RunTable(cases, std::size(cases));
}

TEST(CodeGenTest, EmittedCode) {
    // A plain variable as a statement is loaded and popped; a literal statement emits nothing; a
    // declaration without initialiser pushes 0; the function's end pops its locals.
    auto script = CompileOnly("void f() { int x; x; 5; }");
    // Offsets grow by 5 for an instruction with an operand and by 1 otherwise. The literal 5
    // leaves no code, and the second pop removes x when f ends.
    EXPECT_EQ(DisassembleFunction(script.get(), "f"),
              "    0  pushsf\n"
              "    1  0 (int)\n"
              "    6  load [loc:0]\n"
              "   11  pop\n"
              "   12  pop\n"
              "   13  popsf\n"
              "   14  ret\n");
    // Arguments are pushed last to first; a break pops only the inner loop's locals.
    auto calls = CompileOnly("int g(int a, int b) { return a - b; } void f() { g(1, 2); }");
    std::string text = DisassembleFunction(calls.get(), "f");
    // 2 (int) appears before 1 (int), so the last argument is pushed first.
    EXPECT_LT(text.find("2 (int)"), text.find("1 (int)")) << text;
    EXPECT_NE(text.find("popn 2"), std::string::npos) << text;
    EXPECT_NE(text.find("load_a"), std::string::npos) << text;
    // One line record per statement of each list plus one per function, inner records first.
    auto lines = CompileOnly("void f() {\n int a;\n if (a) {\n  a = 1;\n }\n}\nint g() { return 1; }");
    ASSERT_EQ(lines->lineTable.size(), 6u);
    EXPECT_EQ(lines->lineTable[0].firstLine, 2);
    EXPECT_EQ(lines->lineTable[1].firstLine, 4);
    EXPECT_EQ(lines->lineTable[2].firstLine, 3);
    EXPECT_EQ(lines->lineTable[3].firstLine, 1);
    EXPECT_EQ(lines->lineTable[0].firstOffset, 2);
    EXPECT_EQ(lines->lineTable[0].lastOffset, 6);
}

}  // namespace
}  // namespace ossel::test
