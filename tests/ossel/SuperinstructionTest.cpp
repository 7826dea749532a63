// The interpreter's superinstructions against the plain instructions they replace: every program runs
// twice, once with superinstructions and once without, and must give the same result, error text and
// stack. The listing of each program must show the superinstructions the case is about, so no case
// passes without running them.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CompilerTestSupport.h"
#include "RegistryFixture.h"
#include "ScriptBuilder.h"
#include "ossel/CPPExports.h"
#include "ossel/Collector.h"
#include "ossel/Compiler.h"
#include "ossel/Disassembler.h"
#include "ossel/HostCalls.h"
#include "ossel/ScriptVector.h"
#include "ossel/Superinstructions.h"
#include "ossel/VirtualMachine.h"

namespace ossel::test {
namespace {

// One run's result, kept as text so that the fused and plain runs compare with a single string
// equality.
struct Outcome {
    std::string text;     // the result, or "error: ", the error's message and its location
    std::string listing;  // the listing as the interpreter runs it
    // True when the VM stack is back at its base after the call, also after an error.
    bool stackRestored = false;
};

// Compiles and runs main with superinstructions on or off; floats are compared by their bits.
Outcome RunProgram(const char* source, bool superinstructions) {
    // Set before compiling and running, so both happen in the chosen mode; it is switched back on
    // before returning, so later code sees the default.
    fused::EnableSuperinstructions(superinstructions);
    Outcome out;
    // A fresh VM for each run keeps the two runs from sharing stack or heap state.
    CVirtualMachine vm;
    {
        // The script lives in this inner scope, so it is gone before CollectGarbage runs below.
        ScriptPtr script = CompileOnly(source);
        const CScriptFunction* f = script->FindFunction("main");
        try {
            vm.InvokeInternal(script.get(), f, NoArgs);
            const Slot v = vm.ReturnValue();
            char text[32];
            // Floats print as the eight hex digits of their raw bits, so NaN, negative zero and
            // every last bit must match exactly instead of within a tolerance.
            if (f->returnType == CTypes::Float) {
                std::snprintf(text, sizeof text, "float %08" PRIx32, static_cast<std::uint32_t>(v));
                out.text = text;
            } else if (f->returnType == CTypes::String) {
                out.text = "\"" + ToStdString(SlotToPtr<CStringObject>(v)) + "\"";
            } else {
                // Everything else, ints and bools alike, prints as the slot read as an int.
                out.text = std::to_string(SlotToInt(v));
            }
        } catch (const CScriptRuntimeError& e) {
            // Both the message and the location go into the text, so fused and plain runs must
            // fail at the same place with the same words.
            out.text = "error: " + e.message + " (in " + e.location + ")";
        }
        // Taken after the try, so the stack must also be unwound when the run ended in an error.
        out.stackRestored = vm.StackTop() == vm.StackBase();
        out.listing = DisassembleExecutable(script.get());
    }
    CollectGarbage(&vm);
    fused::EnableSuperinstructions(true);
    return out;
}

struct Program {
    const char* label;
    const char* source;
    std::vector<const char*> superinstructions;  // each must mark some instruction of the listing
    const char* expect;                          // how the outcome starts, where that is worth stating; else null
};

class SuperinstructionTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureBasicTypes(); }
    // Puts the default back in case a run ended before doing so itself.
    void TearDown() override { fused::EnableSuperinstructions(true); }

    void Check(const std::vector<Program>& programs) {
        for (const Program& p : programs) {
            SCOPED_TRACE(p.label);
            // Each program runs fused, then plain; the two texts must agree and each run must
            // leave the stack where it started.
            const Outcome fused = RunProgram(p.source, true);
            const Outcome plain = RunProgram(p.source, false);
            EXPECT_EQ(fused.text, plain.text);
            if (p.expect) {
                // Only the start is compared, so a case need not spell out the rest, such as the
                // location of an error.
                EXPECT_EQ(fused.text.substr(0, std::string(p.expect).size()), p.expect);
            }
            EXPECT_TRUE(fused.stackRestored);
            EXPECT_TRUE(plain.stackRestored);
            // A plain listing must hold no '<' at all, so no superinstruction slipped in while
            // they were off.
            EXPECT_EQ(plain.listing.find('<'), std::string::npos) << plain.listing;
            for (const char* s : p.superinstructions) {
                // A superinstruction shows in the listing as its parts joined by '; ' inside angle
                // brackets, such as <load; load; add>.
                EXPECT_NE(fused.listing.find(std::string("<") + s + ">"), std::string::npos) << s << " missing from\n"
                                                                                             << fused.listing;
            }
        }
    }

    LiteralTableCleaner literals;
};

// The int cases start from 2147483647, so sums, products and the shift by 33 wrap. Each step is
// folded in as r * 31 + ..., so a difference in any single operation changes the final value. The
// error cases pin division and remainder by zero and INT_MIN / -1 to the same message and line in
// both modes.
TEST_F(SuperinstructionTest, ValueOperationsWrapAndConvertAsThePlainOnes) {
    Check({
        {"int operands from locals and constants, wrapping",
         "int main() { int a = 2147483647; int b = -7; int r = a + b; r = r * 31 + (a + 1); r = r * 31 + a * 3;"
         " r = r * 31 + (5 - a); r = r * 31 + ((a & 255) | 3); r = r * 31 + (b ^ a); r = r * 31 + (b << 33);"
         " r = r * 31 + (b >> 1); r = r * 31 + (a - b); r = r * 31 + (r * b); return r; }",
         {"load; load; add", "load; push; add", "push; load; sub", "load; mul", "push; mul", "load; push; shl"},
         nullptr},
        {"int division and remainder, INT_MIN % -1 included",
         "int main() { int a = -17; int b = 5; int m = -2147483647 - 1; int r = a / b; r = r * 31 + a % b;"
         " r = r * 31 + a / 3 + a % 4 + 100 / b; r = r * 31 + m % -1; int n = -1; r = r * 31 + m % n; return r; }",
         {"load; load; div", "load; push; mod", "push; load; div", "load; push; div"},
         nullptr},
        {"float operands",
         "float main() { float x = 1.5; float y = -0.25; float r = x * y + x / y - 2.0 * x + y - 0.5;"
         " r = r * x; return r + x * 3.0 - y / 4.0 + (r - x); }",
         {"load; load; fmul", "load; load; fdiv", "push; load; fmul", "load; fmul", "load; push; fdiv"},
         nullptr},
        {"division by a zero local",
         "int main() { int a = 7; int z = 0;\nreturn a / z; }",
         {"load; load; div"},
         "error: Integer division by zero at line 2"},
        {"remainder by a zero constant",
         "int main() { int a = 7;\nreturn a % 0; }",
         {"load; push; mod"},
         "error: Integer division by zero at line 2"},
        {"INT_MIN / -1",
         "int main() { int m = -2147483647 - 1; int n = -1;\nreturn m / n; }",
         {"load; load; div"},
         "error: Integer overflow in division at line 2"},
        {"decimal texts",
         "string main() { int m = -2147483647 - 1; return string(m) + string(0) + string(42); }",
         {},
         "\"-2147483648042\""},
    });
}

// Each comparison fuses with the jnt_pop after it. The NaN case expects 5088: 32 for nan != nan,
// the only true comparison with NaN, plus 64, 128, 256 and 512 for the true comparisons on one,
// plus 4 * 1024 once the while loop raises one to 4.0.
TEST_F(SuperinstructionTest, ComparisonsBranchAsThePlainOnes) {
    Check({
        {"int comparisons against locals and constants",
         "int main() { int r = 0; int i; int k = 3;"
         " for (i = -5; i < 6; i++) {"
         "  if (i < k) r += 1; if (i > 2) r += 2; if (i <= -1) r += 4; if (i >= k) r += 8;"
         "  if (i == 0) r += 16; if (i != 1) r += 32; if (i + 1 < k + 2) r += 64; if (i * 2 > 3) r += 128;"
         "  r = r * 3 % 1000003; }"
         " return r; }",
         {"load; load; lt; jnt_pop", "load; push; gt; jnt_pop", "load; push; eq; jnt_pop", "lt; jnt_pop",
          "push; gt; jnt_pop"},
         nullptr},
        {"float comparisons with NaN",
         "int main() { float z = 0.0; float nan = z / z; float one = 1.0; int r = 0;"
         " if (nan < one) r += 1; if (nan > one) r += 2; if (nan <= 1.0) r += 4; if (nan >= 1.0) r += 8;"
         " if (nan == nan) r += 16; if (nan != nan) r += 32; if (one != 2.0) r += 64; if (one == 1.0) r += 128;"
         " if (one * 2.0 > 1.5) r += 256; if (one + one >= one * 2.0) r += 512;"
         " while (one < 4.0) one += 1.0; return r + int(one) * 1024; }",
         {"load; load; f_lt; jnt_pop", "load; push; f_leq; jnt_pop", "load; load; f_neq; jnt_pop",
          "push; f_gt; jnt_pop", "f_geq; jnt_pop"},
         "5088"},
    });
}

// A loop's step, its test against a constant or local and its backward branch fuse into one
// superinstruction per comparison kind. The last loop starts at 2147483645 and counts up while i >
// 0, so it ends after three rounds, when i++ wraps to INT_MIN, and both modes must wrap alike.
TEST_F(SuperinstructionTest, LoopStepsCountAndWrapAsThePlainOnes) {
    Check({
        {"counting loops of every comparison",
         "int main() { int r = 0; int i; int n = 5;"
         " for (i = 0; i < 10; i++) r += i;"
         " for (i = 0; i <= n; i++) r = r * 3 + i;"
         " for (i = 10; i > 0; i--) r ^= i;"
         " for (i = 10; i >= n; i--) r += 1;"
         " for (i = 0; i != 7; i++) r += 2;"
         " i = 0; do { r++; i++; } while (i == 1);"
         " for (i = 2147483645; i > 0; i++) r += 1000;"
         " return r * 100 + i; }",
         {"load_ref; rinc; pop; load; pushint; lt; jt_pop", "load_ref; rinc; pop; load; load; leq; jt_pop",
          "load_ref; rdec; pop; load; pushint; gt; jt_pop", "load_ref; rdec; pop; load; load; geq; jt_pop",
          "load_ref; rinc; pop; load; pushint; neq; jt_pop", "load_ref; rinc; pop; load; pushint; eq; jt_pop",
          "load_ref; rinc; pop; load; pushint; gt; jt_pop"},
         nullptr},
    });
}

// Compound assignments fuse the reference load with the operation, rstore and pop; element access
// on a global array fuses gload, the index load and cload or cload_ref. The sharing case expects
// 18 because l and g name the same array, so g[3] and l[i] both read 9. The error cases check that
// a NULL local array and an index past either end fail with the same message in both modes.
TEST_F(SuperinstructionTest, AssignmentsAndArraysAsThePlainOnes) {
    Check({
        {"compound assignments to locals and array elements",
         "int[4] g; float[4] h; int main() { int x = 7; int y = -3; int i = 2; float f = 1.5;"
         " x += y; x -= 3; x *= y; x |= 1; x ^= y; x &= 255; x <<= 2; x >>= 1; f *= 2.0; f -= f;"
         " g[i] = 5; g[i] += y; g[i] -= 2; g[i] ^= 7; g[i] <<= 1; h[i] = 0.75; h[i] *= 2.0; h[i] += f;"
         " return x * 1000 + g[i] * 10 + int(h[i] * 4.0); }",
         {"load_ref; load; radd; pop", "load_ref; push; rsub; pop", "load_ref; push; rfmul; pop", "push; rsub; pop",
          "load; radd; pop", "push; rfmul; pop", "load; rfadd; pop", "gload; load; cload_ref", "gload; load; cload",
          "pushint; rstore; pop", "pushfloat; rstore; pop", "rstore; pop"},
         nullptr},
        {"assignments of one operation to locals and elements",
         "int[4] g; int main() { int a = 5; int b = -9; int c = 4; int i = 1; int z = 0; int x; float f = 2.5; float h;"
         " x = a + b; x = x * 3; x = 7 - x; x = a << 2; x = x / b; x = x % 4; h = f * f; h = h - 0.5; h = 1.0 / h;"
         " x = x * 31 + a * b + 1; x = x * 31 + a * b + c; x = x * 31 + a * b + c * a;"
         " g[i] = a + b; g[2] = a * 2; g[3] = 3 - a; g[0] = g[i] + c;"
         " x = x * 31 + g[0] + g[1] + g[2] + g[3]; return x * 100 + int(h * 64.0) + z; }",
         {"load_ref; load; load; add; rstore; pop", "load_ref; load; push; mul; rstore; pop",
          "load_ref; push; load; sub; rstore; pop", "load_ref; load; load; div; rstore; pop",
          "load_ref; load; push; mod; rstore; pop", "load_ref; push; load; fdiv; rstore; pop", "push; add; rstore; pop",
          "load; add; rstore; pop", "add; rstore; pop", "load; load; add; rstore; pop", "load; push; mul; rstore; pop",
          "push; load; sub; rstore; pop"},
         nullptr},
        {"division by zero in an assignment",
         "int main() { int a = 7; int z = 0; int x;\nx = a / z; return x; }",
         {"load_ref; load; load; div; rstore; pop"},
         "error: Integer division by zero at line 2"},
        {"a local array shares the global one",
         "int[4] g; int main() { int[4] l = g; int i = 3; l[i] = 9; return g[3] + l[i]; }",
         {},
         "18"},
        {"a local array is NULL until assigned",
         "int main() { int[3] l; int i = 1;\nreturn l[i]; }",
         {},
         "error: Trying to index a NULL array at line 2"},
        {"a global array index past the end",
         "int[4] a; int main() { int i = 4;\nreturn a[i]; }",
         {"gload; load; cload"},
         "error: Out-of-range with index 4 on array of size 4."},
        {"a global array write before the start",
         "int[4] a; int main() { int i = -1;\na[i] = 3; return 0; }",
         {"gload; load; cload_ref"},
         "error: Out-of-range with index -1 on array of size 4."},
    });
}

// fib(15) is 610; add(610, 1) gives 611 and add(2, 3) gives 5, so the expected 616. Unbounded
// recursion must end in the same stack overflow from InvokeInternal in both modes, with the stack
// back at its base.
TEST_F(SuperinstructionTest, CallsAndReturnsAsThePlainOnes) {
    Check({
        {"recursion, results stored and arguments popped",
         "int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }"
         " int add(int a, int b) { return a + b; }"
         " void touch() { }"
         " int main() { int x; x = fib(15); touch(); x = add(x, 1) + add(2, 3); return x; }",
         {"load; store_a", "store_a; jmp; popsf; ret", "jmp; popsf; ret", "pop; load_a", "popn; load_a",
          "load_a; rstore; pop"},
         "616"},
        {"unbounded recursion runs out of stack as before",
         "int f(int n) { int a = n + 1; return f(a) * 2 + 1; } int main() { return f(0); }",
         {"load; push; add"},
         "error: stack overflow (in InvokeInternal)"},
    });
}

// Members of a global object run fused with the global's load, the object resolved once: on a live object,
// on NULL and on an object the host deleted while the global still names it, each access gives what the
// plain pair gives. Every function runs twice, so that the second call of a method takes the described
// binding's fast path; a gone object is deleted between the two.
class GlobalMemberTest : public ::testing::Test {
protected:
    // Live keeps the object for both rounds, Null never sets the global, and Gone sets it but
    // deletes the object before the second round.
    enum class Held { Live, Null, Gone };

    // Takes the machine from regtest::Machine() and builds a class header table, which TearDown
    // destroys.
    void SetUp() override {
        REQUIRE_SCRIPT_CLASSES();
        vm = regtest::Machine();
        exports.reset(BuildClassHeaderTable());
    }
    void TearDown() override {
        fused::EnableSuperinstructions(true);
        if (exports) DestroyClassHeaderTable(exports.get());
        if (vm) CollectGarbage(vm);
    }

    // Compiles a fresh script for each run, so each mode compiles under its own setting. The two
    // rounds' results are joined with '; ', each round being either the float result printed with
    // %g or the error message.
    Outcome Run(const char* function, Held held, bool superinstructions) {
        fused::EnableSuperinstructions(superinstructions);
        ScriptPtr script(CompileScript("members.sc", kSource, nullptr, vm, exports.get()));
        auto object = std::make_unique<CVector>();
        object->x = 3.0f;
        object->y = 4.0f;
        // For Null the global is never set, which is why every round reports a NULL object.
        if (held != Held::Null) script->SetGlobalObject("v", object.get());
        Outcome out;
        for (int round = 0; round < 2; ++round) {
            // The object is deleted only after the first round has used it; the global still names
            // it, and the second round must report a NULL object.
            if (round == 1 && held == Held::Gone) object.reset();
            try {
                InvokeFunction(script.get(), vm, script->FindFunction(function), NoArgs);
                char text[32];
                std::snprintf(text, sizeof text, "%g", static_cast<double>(SlotToFloat(vm->ReturnValue())));
                out.text += text;
            } catch (const CScriptException& e) {
                out.text += "error: " + e.message;
            }
            out.text += "; ";
        }
        out.stackRestored = vm->StackTop() == vm->StackBase();
        out.listing = DisassembleExecutable(script.get());
        fused::EnableSuperinstructions(true);
        return out;
    }

    // Write sets z to 2.5 and adds it to x on each call: 3 + 2.5 = 5.5, then 5.5 + 2.5 = 8, hence
    // 5.5; 8; in the expectation. Call's 5 is the expected length for x 3 and y 4.
    static constexpr const char* kSource =
        "CVector v;\n"
        "float Read() { return v.y; }\n"
        "float Write() { v.z = 2.5; v.x = v.x + v.z; return v.x; }\n"
        "float Call() { return v.Len(); }\n";

    CVirtualMachine* vm = nullptr;
    std::unique_ptr<CPPExports> exports;
    LiteralTableCleaner literals;
};

TEST_F(GlobalMemberTest, ReadsWritesAndCallsAsThePlainPairs) {
    struct Case {
        const char* function;
        Held held;
        const char* fusedPair;
        const char* expect;
    };
    // Each case names the fused pair its listing must show and the start of the text from both
    // rounds together.
    const Case cases[] = {
        {"Read", Held::Live, "gload; eload", "4; 4; "},
        {"Write", Held::Live, "gload; eload_ref", "5.5; 8; "},
        {"Call", Held::Live, "gload; ecall", "5; 5; "},
        {"Read", Held::Null, "gload; eload", "error: Trying to read property \"CVector.y\" of NULL object at line 2"},
        {"Write", Held::Null, "gload; eload_ref", "error: Trying to reference property \"CVector.z\" of NULL object"},
        {"Call", Held::Null, "gload; ecall", "error: Trying  to access method \"CVector.Len\" of NULL object"},
        {"Read", Held::Gone, "gload; eload", "4; error: Trying to read property \"CVector.y\" of NULL object"},
        {"Write", Held::Gone, "gload; eload_ref", "5.5; error: Trying to write to property \"z\" of NULL object"},
        {"Call", Held::Gone, "gload; ecall", "5; error: Trying  to access method \"CVector.Len\" of NULL object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " held " + std::to_string(static_cast<int>(c.held)));
        const Outcome fused = Run(c.function, c.held, true);
        const Outcome plain = Run(c.function, c.held, false);
        EXPECT_EQ(fused.text, plain.text);
        EXPECT_EQ(fused.text.substr(0, std::string(c.expect).size()), c.expect);
        EXPECT_TRUE(fused.stackRestored);
        EXPECT_TRUE(plain.stackRestored);
        EXPECT_NE(fused.listing.find(std::string("<") + c.fusedPair + ">"), std::string::npos) << fused.listing;
        EXPECT_EQ(plain.listing.find('<'), std::string::npos) << plain.listing;
    }
}

// Bytes that are no instruction stay invalid wherever a jump lands, also inside operands whose bytes
// match the interpreter's own superinstruction entries.
TEST_F(SuperinstructionTest, AJumpIntoAnOperandRunsItsBytesAsCode) {
    CVirtualMachine vm;
    ScriptBuilder b(vm, "jump.sc");
    b.Function("T", CTypes::Integer);
    CCodeBuffer& c = b.Code();
    b.Op(Op::pushsf);
    // The label is placed after pushint's opcode, so the jump lands inside that instruction's
    // operand.
    const std::int32_t land = c.NewLabel();
    c.EmitOp(Op::jmp);
    c.EmitLabelRef(land);
    c.EmitOp(Op::pushint);  // its operand: pop; 0xa3 (past the instruction set); two fillers
    c.PlaceLabel(land);
    // Runs as a nop when jumped to, so the next operand byte is then read as an instruction.
    c.EmitByte(static_cast<std::uint8_t>(Op::nop));
    c.EmitByte(0xa3);
    c.EmitByte(0);
    c.EmitByte(0);
    // These close the function, but the invalid byte raises before they are reached.
    b.Op(Op::popsf);
    b.Op(Op::ret);
    std::unique_ptr<CScript> script(b.Finish());
    try {
        vm.InvokeInternal(script.get(), &script->code->functions[0], NoArgs);
        ADD_FAILURE() << "no error";
    } catch (const CScriptRuntimeError& e) {
        EXPECT_EQ(e.message, "Invalid bytecode");
    }
}

// Code that ends without returning runs into the end of its code, which is an invalid instruction
// rather than a read past the code.
TEST_F(SuperinstructionTest, RunningOffTheEndOfTheCodeIsInvalid) {
    CVirtualMachine vm;
    ScriptBuilder b(vm, "end.sc");
    b.Function("T", CTypes::Void);
    b.Op(Op::pushsf);
    b.Op(Op::pushint, 1);
    // No ret follows, so running on after this pop reaches the end of the code.
    b.Op(Op::pop);
    std::unique_ptr<CScript> script(b.Finish());
    try {
        vm.InvokeInternal(script.get(), &script->code->functions[0], NoArgs);
        ADD_FAILURE() << "no error";
    } catch (const CScriptRuntimeError& e) {
        EXPECT_EQ(e.message, "Invalid bytecode");
    }
    // Even after this error the stack is back at its base, the pushed frame included.
    EXPECT_EQ(vm.StackTop(), vm.StackBase());
}

}  // namespace
}  // namespace ossel::test
