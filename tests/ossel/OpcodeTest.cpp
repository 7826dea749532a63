// The arithmetic, conversion and comparison instructions, each run by the interpreter on pushed inputs.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ScriptBuilder.h"
#include "ossel/Args.h"
#include "ossel/Exceptions.h"
#include "ossel/StringObject.h"

namespace ossel {
namespace {

using test::ScriptBuilder;

// One operand for Apply: isFloat chooses whether f is emitted as a float constant or i as a
// pushint, and the other field is ignored.
struct Input {
    bool isFloat;
    std::int32_t i;
    float f;
};
Input I(std::int32_t v) { return {false, v, 0.0f}; }
Input F(float v) { return {true, 0, v}; }

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One row of the table. floatResult chooses which expected field is checked, and a non-null error
// means the run must throw, with both expected values ignored.
struct OpCase {
    const char* label;
    Op op;
    std::vector<Input> inputs;
    bool floatResult;
    std::int32_t expectInt;
    float expectFloat;
    const char* error;  // substring of the runtime error, or null
};

// Integer result expected; error stays null, so the row must run without throwing.
OpCase Int(const char* label, Op op, std::vector<Input> in, std::int32_t expect) {
    return {label, op, std::move(in), false, expect, 0.0f, nullptr};
}
// Float result expected; a NaN here is checked with isnan, because NaN never equals itself.
OpCase Flt(const char* label, Op op, std::vector<Input> in, float expect) {
    return {label, op, std::move(in), true, 0, expect, nullptr};
}
// Error expected. The expected values stay zero and are never read, since the loop skips them for
// error rows.
OpCase Err(const char* label, Op op, std::vector<Input> in, const char* error) {
    return {label, op, std::move(in), false, 0, 0.0f, error};
}

class OpcodeTest : public ::testing::Test {
protected:
    // The builders used in every test need the basic types registered before any script is built.
    void SetUp() override { test::EnsureBasicTypes(); }

    // Runs "push inputs; op; store_a" as a function called from native code.
    Slot Apply(Op op, const std::vector<Input>& inputs) {
        // Each call builds a fresh one-function script named "ops.sc", so the error rows can check
        // that name as the error location.
        ScriptBuilder b(vm, "ops.sc");
        b.Function("T", CTypes::Integer);
        b.Op(Op::pushsf);
        std::int32_t from = b.Code().Len();
        for (const Input& in : inputs) {
            if (in.isFloat)
                b.Float(in.f);
            else
                b.Op(Op::pushint, in.i);
        }
        b.Op(op);
        b.Line(12, from);
        // store_a moves the op's result, the top of the stack, to where vm.ReturnValue() reads it
        // after ret.
        b.Op(Op::store_a);
        b.Op(Op::popsf);
        b.Op(Op::ret);
        // The script is owned here and freed when Apply returns; the result slot is read from the
        // vm before that.
        std::unique_ptr<CScript> script(b.Finish());
        // functions[0] is "T", the only function this builder adds.
        vm.InvokeInternal(script.get(), &script->code->functions[0], NoArgs);
        return vm.ReturnValue();
    }

    // Declared before vm, so by C++ member order it is destroyed after vm.
    test::LiteralTableCleaner literals;
    CVirtualMachine vm;
};

TEST_F(OpcodeTest, ArithmeticConversionsAndComparisons) {
    // Worked wraps: 65536*65536 = 2^32, whose low 32 bits are 0; INT_MAX*2 = 2^32-2, which reads
    // as -2; 2^31 reads as INT_MIN. Shift counts keep only their low five bits, so 33 gives 1 and
    // 40 gives 8. itof of 2^24+1 lands on 2^24, because a float holds 24 significant bits.
    // 2147483520 is 2^31-128, the largest float below 2^31. NaN, infinities and values out of
    // range all convert to INT_MIN. INT_MIN mod -1 gives 0, while INT_MIN div -1 throws.
    const std::vector<OpCase> cases = {
        Int("add wraps", Op::add, {I(INT_MAX), I(1)}, INT_MIN),
        Int("sub wraps", Op::sub, {I(INT_MIN), I(1)}, INT_MAX),
        Int("mul wraps to zero", Op::mul, {I(65536), I(65536)}, 0),
        Int("mul wraps negative", Op::mul, {I(INT_MAX), I(2)}, -2),
        Int("div truncates toward zero", Op::div, {I(-7), I(2)}, -3),
        Int("div by negative", Op::div, {I(7), I(-2)}, -3),
        Int("mod takes the sign of a", Op::mod, {I(-7), I(2)}, -1),
        Int("mod by negative", Op::mod, {I(7), I(-2)}, 1),
        Int("INT_MIN mod -1", Op::mod, {I(INT_MIN), I(-1)}, 0),
        Err("div by zero", Op::div, {I(1), I(0)}, "Integer division by zero at line 12"),
        Err("mod by zero", Op::mod, {I(1), I(0)}, "Integer division by zero"),
        Err("INT_MIN div -1", Op::div, {I(INT_MIN), I(-1)}, "Integer overflow in division"),
        Int("pow", Op::pow, {I(2), I(10)}, 1024),
        Int("pow zero exponent of zero", Op::pow, {I(0), I(0)}, 1),
        Int("pow negative exponent", Op::pow, {I(5), I(-1)}, 1),
        Int("pow of negative base", Op::pow, {I(-7), I(3)}, -343),
        Int("pow wraps", Op::pow, {I(3), I(40)}, 689956897),
        Int("pow to INT_MIN", Op::pow, {I(2), I(31)}, INT_MIN),
        Int("neg", Op::neg, {I(5)}, -5),
        Int("neg INT_MIN wraps", Op::neg, {I(INT_MIN)}, INT_MIN),
        Int("lognot zero", Op::lognot, {I(0)}, 1),
        Int("lognot non-zero", Op::lognot, {I(-3)}, 0),
        Int("shl by 33 shifts by 1", Op::shl, {I(1), I(33)}, 2),
        Int("shl into the sign bit", Op::shl, {I(1), I(31)}, INT_MIN),
        Int("shr is arithmetic", Op::shr, {I(-8), I(1)}, -4),
        Int("shr by 40 shifts by 8", Op::shr, {I(-1), I(40)}, -1),
        Int("or", Op::or_, {I(0x0f), I(0xf0)}, 0xff),
        Int("xor", Op::xor_, {I(-1), I(0x0f)}, ~0x0f),
        Int("and", Op::and_, {I(0x3c), I(0x0f)}, 0x0c),
        Int("lt signed", Op::lt, {I(-1), I(0)}, 1),
        Int("gt", Op::gt, {I(INT_MIN), I(INT_MAX)}, 0),
        Int("leq equal", Op::leq, {I(3), I(3)}, 1),
        Int("geq", Op::geq, {I(2), I(3)}, 0),
        Int("eq", Op::eq, {I(-5), I(-5)}, 1),
        Int("neq", Op::neq, {I(-5), I(5)}, 1),
        Flt("itof rounds to single", Op::itof, {I(16777217)}, 16777216.0f),
        Int("ftoi truncates negative", Op::ftoi, {F(-2.7f)}, -2),
        Int("ftoi truncates positive", Op::ftoi, {F(2.7f)}, 2),
        Int("ftoi NaN", Op::ftoi, {F(kNaN)}, INT_MIN),
        Int("ftoi too large", Op::ftoi, {F(3e9f)}, INT_MIN),
        Int("ftoi too small", Op::ftoi, {F(-3e9f)}, INT_MIN),
        Int("ftoi infinity", Op::ftoi, {F(kInf)}, INT_MIN),
        Int("ftoi largest in range", Op::ftoi, {F(2147483520.0f)}, 2147483520),
        Int("ftoi INT_MIN exactly", Op::ftoi, {F(-2147483648.0f)}, INT_MIN),
        Int("itob", Op::itob, {I(-1)}, 1),
        Int("itob zero", Op::itob, {I(0)}, 0),
        Int("ftob negative zero", Op::ftob, {F(-0.0f)}, 0),
        Int("ftob NaN", Op::ftob, {F(kNaN)}, 1),
        Int("ftob small", Op::ftob, {F(1e-30f)}, 1),
        Flt("fadd", Op::fadd, {F(1.5f), F(2.25f)}, 3.75f),
        Flt("fsub", Op::fsub, {F(1.5f), F(2.25f)}, -0.75f),
        Flt("fmul", Op::fmul, {F(1.5f), F(-2.0f)}, -3.0f),
        Flt("fdiv by zero is infinite", Op::fdiv, {F(1.0f), F(0.0f)}, kInf),
        Flt("fdiv zero by zero is NaN", Op::fdiv, {F(0.0f), F(0.0f)}, kNaN),
        Flt("fmod takes the sign of a", Op::fmod, {F(-7.5f), F(2.0f)}, -1.5f),
        Flt("fpow", Op::fpow, {F(2.0f), F(0.5f)}, static_cast<float>(std::sqrt(2.0))),
        Flt("fneg", Op::fneg, {F(2.5f)}, -2.5f),
        Int("f_lt", Op::f_lt, {F(1.0f), F(2.0f)}, 1),
        Int("f_lt NaN", Op::f_lt, {F(kNaN), F(2.0f)}, 0),
        Int("f_gt NaN", Op::f_gt, {F(2.0f), F(kNaN)}, 0),
        Int("f_leq NaN", Op::f_leq, {F(kNaN), F(kNaN)}, 0),
        Int("f_geq NaN", Op::f_geq, {F(kNaN), F(1.0f)}, 0),
        Int("f_eq NaN", Op::f_eq, {F(kNaN), F(kNaN)}, 0),
        Int("f_neq NaN", Op::f_neq, {F(kNaN), F(1.0f)}, 1),
        Int("f_eq signed zeros", Op::f_eq, {F(0.0f), F(-0.0f)}, 1),
        Int("f_geq equal", Op::f_geq, {F(-1.0f), F(-1.0f)}, 1),
    };
    for (const OpCase& c : cases) {
        // The label names the failing row, since every row runs in this one loop.
        SCOPED_TRACE(c.label);
        if (c.error) {
            try {
                // Must throw CScriptRuntimeError; any other exception type ends the test.
                Apply(c.op, c.inputs);
                // Reached only when Apply returned normally.
                ADD_FAILURE() << "no error";
            } catch (const CScriptRuntimeError& e) {
                // Substring match: the message may carry more text, such as the line, around the
                // expected part.
                EXPECT_NE(e.message.find(c.error), std::string::npos) << e.message;
                // location holds the script name given to the ScriptBuilder, not a line.
                EXPECT_EQ(e.location, "ops.sc");
            }
            // After a runtime error the interpreter must have unwound the stack to its base, or
            // the next row would start on leftovers.
            EXPECT_EQ(vm.StackTop(), vm.StackBase());
            // Error rows have no result to compare.
            continue;
        }
        Slot result = Apply(c.op, c.inputs);
        if (c.floatResult) {
            float got = SlotToFloat(result);
            // NaN compares unequal even to itself, so EXPECT_EQ would always fail here.
            if (std::isnan(c.expectFloat))
                EXPECT_TRUE(std::isnan(got)) << got;
            else
                EXPECT_EQ(got, c.expectFloat);
        } else {
            // Checks the low 32 bits as an int, then the whole slot below.
            EXPECT_EQ(SlotToInt(result), c.expectInt);
            // Ints stay sign-extended in their slot, so whole-slot tests agree with 32-bit ones.
            EXPECT_EQ(result, static_cast<Slot>(c.expectInt));
        }
    }
}

// The compound assignments apply their twin through the address and leave the address.
TEST_F(OpcodeTest, CompoundAssignmentsThroughReferences) {
    // One compound-assignment row: the local starts at start, the instruction applies operand to
    // it, and left is checked against the dereferenced result.
    struct Case {
        const char* label;
        Op op;
        std::int32_t start;
        std::int32_t operand;
        std::int32_t stored;  // the local afterwards
        std::int32_t left;    // what the instruction left on the stack, dereferenced when it is the address
    };
    // Worked rows: -9/2 truncates to -4; -9 mod 4 is -1; the shift count 32 keeps its low five
    // bits, 0, so 1 stays 1; INT_MIN mod -1 gives 0 without an error.
    const Case cases[] = {
        {"radd wraps", Op::radd, INT_MAX, 1, INT_MIN, INT_MIN},
        {"rsub", Op::rsub, 5, 7, -2, -2},
        {"rmul", Op::rmul, -3, 4, -12, -12},
        {"rdiv", Op::rdiv, -9, 2, -4, -4},
        {"rmod", Op::rmod, -9, 4, -1, -1},
        {"rmod INT_MIN by -1", Op::rmod, INT_MIN, -1, 0, 0},
        {"rpow", Op::rpow, 3, 3, 27, 27},
        {"ror", Op::ror, 1, 6, 7, 7},
        {"rxor", Op::rxor, 5, 1, 4, 4},
        {"rand", Op::rand, 6, 3, 2, 2},
        {"rshl", Op::rshl, 1, 32, 1, 1},
        {"rshr", Op::rshr, -16, 2, -4, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptBuilder b(vm, "ops.sc");
        b.Function("T", CTypes::Integer);
        b.Op(Op::pushsf);
        // Operand 2 of load_ref/load addresses this first local, and 3 a second one, as the fused
        // tests also use them.
        b.Op(Op::pushint, c.start);  // local 0
        b.Op(Op::load_ref, 2);
        b.Op(Op::pushint, c.operand);
        // Pops the operand, updates the local through the address below it, and leaves that
        // address on the stack.
        b.Op(c.op);
        // Replaces the address with the value it points to; this value is what c.left is checked
        // against.
        b.Op(Op::deref);
        b.Op(Op::store_a);
        b.Op(Op::load, 2);
        b.Op(Op::pop);
        // Drops local 0 so the frame is empty again before popsf.
        b.Op(Op::popn, 1);
        b.Op(Op::popsf);
        b.Op(Op::ret);
        std::unique_ptr<CScript> script(b.Finish());
        // A fresh script per row; the vm is reused, so every row must leave its stack balanced.
        vm.InvokeInternal(script.get(), &script->code->functions[0], NoArgs);
        EXPECT_EQ(SlotToInt(vm.ReturnValue()), c.left);
    }
}

TEST_F(OpcodeTest, IncrementsAndCompoundDivisionErrors) {
    // local = 41; r = local++ ; return r * 100 + local   (post-increment leaves the old value)
    ScriptBuilder b(vm, "ops.sc");
    b.Function("T", CTypes::Integer);
    b.Op(Op::pushsf);
    b.Op(Op::pushint, 41);
    b.Op(Op::load_ref, 2);
    b.Op(Op::rpostinc);
    b.Op(Op::pushint, 100);
    b.Op(Op::mul);
    b.Op(Op::load_ref, 2);
    b.Op(Op::rinc);
    b.Op(Op::rinc);
    b.Op(Op::rdec);
    b.Op(Op::deref);
    b.Op(Op::add);
    b.Op(Op::store_a);
    b.Op(Op::popn, 1);
    b.Op(Op::popsf);
    b.Op(Op::ret);
    // Second function in the same script: INT_MIN rdiv -1 must throw, unlike the compound mod of
    // the same values, which gives 0.
    b.Function("D", CTypes::Integer);
    b.Op(Op::pushsf);
    b.Op(Op::pushint, INT_MIN);
    b.Op(Op::load_ref, 2);
    b.Op(Op::pushint, -1);
    b.Op(Op::rdiv);
    // Not reached when rdiv throws.
    b.Op(Op::popn, 2);
    b.Op(Op::popsf);
    b.Op(Op::ret);
    std::unique_ptr<CScript> script(b.Finish());
    // Two functions exist here, so each is found by name rather than by index.
    vm.InvokeInternal(script.get(), script->FindFunction("T"), NoArgs);
    EXPECT_EQ(SlotToInt(vm.ReturnValue()), 4100 + 43);
    EXPECT_THROW(vm.InvokeInternal(script.get(), script->FindFunction("D"), NoArgs), CScriptRuntimeError);
}

// Adds string operands, passed as literals or as nullptr for NULL, to the opcode fixture.
class StringOpcodeTest : public OpcodeTest {
protected:
    // Runs "push a; push b; op" where a string operand is a literal or NULL (nullptr).
    Slot ApplyStrings(Op op, const char* a, const char* b, bool binary = true) {
        ScriptBuilder builder(vm, "str.sc");
        builder.Function("T", CTypes::Integer);
        builder.Op(Op::pushsf);
        // A NULL operand is pushed with zero, so NULL is the slot value 0; a literal becomes a
        // script string constant pushed by index.
        auto push = [&](const char* text) {
            if (text)
                builder.Op(Op::pushstring, builder.Script()->AddString(text));
            else
                builder.Op(Op::zero);
        };
        push(a);
        // With binary false only a is pushed, and b is ignored, for one-operand ops such as stob.
        if (binary) push(b);
        builder.Op(op);
        builder.Op(Op::store_a);
        builder.Op(Op::popsf);
        builder.Op(Op::ret);
        // Kept as a member so the script's string constants outlive the call and results can be
        // compared with them. Each reset frees the previous script.
        script_.reset(builder.Finish());
        vm.InvokeInternal(script_.get(), &script_->code->functions[0], NoArgs);
        return vm.ReturnValue();
    }
    std::unique_ptr<CScript> script_;
};

TEST_F(StringOpcodeTest, ComparisonsTreatNullAsEmpty) {
    struct Case {
        const char* a;
        const char* b;
        std::int32_t expect;
    };
    // strcmp gives -1, 0 or 1; NULL compares like "", so NULL vs "x" is -1.
    const Case cases[] = {
        {"a", "ab", -1},  {"ab", "a", 1},        {"abc", "abc", 0},  {nullptr, "", 0},
        {"", nullptr, 0}, {nullptr, nullptr, 0}, {nullptr, "x", -1}, {"\xff", "a", 1},  // bytes compare unsigned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a ? c.a : "NULL") + " vs " + (c.b ? c.b : "NULL"));
        EXPECT_EQ(SlotToInt(ApplyStrings(Op::strcmp, c.a, c.b)), c.expect);
    }
    // stob is 0 for both NULL and "", and 1 only for non-empty text.
    EXPECT_EQ(ApplyStrings(Op::stob, nullptr, nullptr, false), 0);
    EXPECT_EQ(ApplyStrings(Op::stob, "", nullptr, false), 0);
    EXPECT_EQ(ApplyStrings(Op::stob, "x", nullptr, false), 1);
}

TEST_F(StringOpcodeTest, ConcatenationKeepsTheOperandWhenTheOtherIsNull) {
    // One side NULL: the result is the other operand's constant object itself, with no new string
    // made.
    Slot s = ApplyStrings(Op::string_cat, nullptr, "tail");
    // Index 0 holds the only literal this script added.
    EXPECT_EQ(SlotToPtr<CStringObject>(s), script_->code->stringConstants[0]) << "the very same object";
    s = ApplyStrings(Op::string_cat, "head", nullptr);
    EXPECT_EQ(SlotToPtr<CStringObject>(s), script_->code->stringConstants[0]);
    // Both NULL gives the NULL slot 0.
    EXPECT_EQ(ApplyStrings(Op::string_cat, nullptr, nullptr), 0);
    // Pool count taken first, so a real concatenation can be shown to add exactly one object.
    std::int32_t used = vm.Pool().UsedCount();
    s = ApplyStrings(Op::string_cat, "head", "tail");
    EXPECT_EQ(ToStdString(SlotToPtr<CStringObject>(s)), "headtail");
    EXPECT_EQ(vm.Pool().UsedCount(), used + 1);
}

TEST_F(OpcodeTest, NumberTexts) {
    struct IntCase {
        std::int32_t value;
        const char* text;
    };
    // INT_MIN has no positive counterpart and checks that the full magnitude is printed.
    for (const IntCase& c : {IntCase{0, "0"}, IntCase{-17, "-17"}, IntCase{INT_MIN, "-2147483648"}}) {
        EXPECT_EQ(ToStdString(SlotToPtr<CStringObject>(Apply(Op::itos, {I(c.value)}))), c.text);
    }
    struct FloatCase {
        float value;
        const char* text;
    };
    // The expected texts drop trailing zeros and any trailing point, and 3.14159 shows as 3.142,
    // four significant digits.
    for (const FloatCase& c :
         {FloatCase{1.0f, "1"}, FloatCase{100.0f, "100"}, FloatCase{0.5f, "0.5"}, FloatCase{3.14159f, "3.142"},
          FloatCase{-2.5f, "-2.5"}, FloatCase{0.0f, "0"}, FloatCase{1234.0f, "1234"}}) {
        EXPECT_EQ(ToStdString(SlotToPtr<CStringObject>(Apply(Op::ftos, {F(c.value)}))), c.text) << c.value;
    }
}

TEST_F(OpcodeTest, BytesOutsideTheSetAreInvalid) {
    // Each byte is emitted as the first instruction after pushsf.
    for (std::uint8_t byte : {0x07, 0x1b, 0x1c, 0x27, 0x8e, 0x9d, 0xff}) {
        SCOPED_TRACE(static_cast<int>(byte));
        ScriptBuilder b(vm, "bad.sc");
        b.Function("T", CTypes::Void);
        b.Op(Op::pushsf);
        b.Code().EmitByte(byte);
        std::unique_ptr<CScript> script(b.Finish());
        try {
            vm.InvokeInternal(script.get(), &script->code->functions[0], NoArgs);
            ADD_FAILURE() << "no error";
        } catch (const CScriptRuntimeError& e) {
            // The full text: the script name in parentheses, then the message, then two newlines.
            EXPECT_STREQ(e.what(), "Ossel runtime error (bad.sc):\nInvalid bytecode\n\n");
        }
    }
}

}  // namespace
}  // namespace ossel

namespace ossel {
namespace {

// The interpreter runs common sequences over locals as one step. Each sequence must give what its
// plain instructions give: the same code with a nop in the middle (which stops the fusion) is the
// reference.
class FusedSequenceTest : public OpcodeTest {
protected:
    // What follows the first load: a load of local 1, an int constant, or a float constant.
    enum class Second { Local, Int, Float };

    // float/int locals x (loc 0) = x0 and y (loc 1) = y0; then `load_ref x; <second>; op; pop` (or
    // `load x; <second>; cmp; jump` for comparisons); returns x, or 1/0 for whether the jump was taken.
    Slot Run(Op op, Second second, Slot x0, Slot y0, Slot k, bool breakFusion, Op jump = Op::nop) {
        ScriptBuilder b(vm, "fused.sc");
        b.Function("T", CTypes::Integer);
        CCodeBuffer& c = b.Code();
        b.Op(Op::pushsf);
        // Two locals, both zero, are created first; local 0 is x and local 1 is y.
        b.Op(Op::pushint, 0);
        b.Op(Op::pushint, 0);
        b.Op(Op::load_ref, 2);
        // Emitted as a raw pushint: the cast keeps the low 32 bits of the slot, so float bit
        // patterns pass unchanged.
        c.EmitOp(Op::pushint);  // loc 0 = x0 (a raw slot: floats and ints alike)
        c.EmitInt32(static_cast<std::int32_t>(x0));
        b.Op(Op::rstore);
        // Drops the address that rstore left on the stack.
        b.Op(Op::pop);
        b.Op(Op::load_ref, 3);
        c.EmitOp(Op::pushint);
        c.EmitInt32(static_cast<std::int32_t>(y0));
        b.Op(Op::rstore);
        b.Op(Op::pop);
        // Comparisons work on x's value and end in a jump; the other ops work through x's address.
        const bool compare = jump != Op::nop;
        b.Op(compare ? Op::load : Op::load_ref, 2);
        // The nop sits between the first load and the second operand, which is enough to keep the
        // sequence from being fused.
        if (breakFusion) b.Op(Op::nop);
        if (second == Second::Local)
            b.Op(Op::load, 3);
        else if (second == Second::Int)
            b.Op(Op::pushint, static_cast<std::int32_t>(k));
        else
            b.Float(SlotToFloat(k));
        b.Op(op);
        std::int32_t taken = c.NewLabel();
        std::int32_t end = c.NewLabel();
        // Taken jump leaves 1, else 0, so both runs can be compared as plain slots.
        if (compare) {
            c.EmitOp(jump);
            c.EmitLabelRef(taken);
            b.Op(Op::zero);
            c.EmitOp(Op::jmp);
            c.EmitLabelRef(end);
            c.PlaceLabel(taken);
            b.Op(Op::one);
            c.PlaceLabel(end);
        } else {
            // Drops the address the op left, then reads x's new value as the result.
            b.Op(Op::pop);
            b.Op(Op::load, 2);
        }
        b.Op(Op::store_a);
        // Drops both locals before popsf.
        b.Op(Op::popn, 2);
        b.Op(Op::popsf);
        b.Op(Op::ret);
        std::unique_ptr<CScript> script(b.Finish());
        vm.InvokeInternal(script.get(), &script->code->functions[0], NoArgs);
        return vm.ReturnValue();
    }
};

TEST_F(FusedSequenceTest, SequencesMatchTheirPlainInstructions) {
    // INT_MAX-1 makes radd and rmul wrap, and k = 33 is a shift count past 31.
    const Slot x = IntToSlot(INT_MAX - 1), y = IntToSlot(-37), k = IntToSlot(33);
    for (Op op : {Op::radd, Op::rsub, Op::rmul, Op::ror, Op::rxor, Op::rand, Op::rshl, Op::rshr, Op::rstore}) {
        SCOPED_TRACE(GetOpcodeInfo(static_cast<std::uint8_t>(op)).mnemonic);
        for (Second s : {Second::Local, Second::Int}) {
            EXPECT_EQ(Run(op, s, x, y, k, false), Run(op, s, x, y, k, true));
        }
    }
    const Slot fx = FloatToSlot(2.5f), fy = FloatToSlot(-0.75f), fk = FloatToSlot(4.0f);
    for (Op op : {Op::rfadd, Op::rfsub, Op::rfmul, Op::rfdiv}) {
        SCOPED_TRACE(GetOpcodeInfo(static_cast<std::uint8_t>(op)).mnemonic);
        for (Second s : {Second::Local, Second::Float}) {
            EXPECT_EQ(Run(op, s, fx, fy, fk, false), Run(op, s, fx, fy, fk, true));
        }
    }
    for (Op op : {Op::lt, Op::gt, Op::leq, Op::geq, Op::eq, Op::neq}) {
        SCOPED_TRACE(GetOpcodeInfo(static_cast<std::uint8_t>(op)).mnemonic);
        for (Op jump : {Op::jt_pop, Op::jnt_pop}) {
            // Against x = 5 these give the less, equal and greater outcomes.
            for (Slot other : {IntToSlot(-37), IntToSlot(5), IntToSlot(6)}) {
                for (Second s : {Second::Local, Second::Int}) {
                    // The fused run must match the run split by nop in every case.
                    EXPECT_EQ(Run(op, s, IntToSlot(5), other, other, false, jump),
                              Run(op, s, IntToSlot(5), other, other, true, jump));
                }
            }
        }
    }
}

TEST_F(FusedSequenceTest, IncrementsAndJumpsIntoTheMiddle) {
    // x = 7; x++; x--; x++; then a jump lands on the `load` inside `load_ref x; load y; radd; pop`,
    // which must run the plain instructions from there.
    ScriptBuilder b(vm, "fused.sc");
    CCodeBuffer& c = b.Code();
    b.Function("T", CTypes::Integer);
    b.Op(Op::pushsf);
    b.Op(Op::pushint, 7);   // loc 0
    b.Op(Op::pushint, 10);  // loc 1
    // 7 to 8 to 7 to 8; each op leaves a value or address that the pop drops.
    for (Op op : {Op::rpostinc, Op::rdec, Op::rinc}) {
        b.Op(Op::load_ref, 2);
        b.Op(op);
        b.Op(Op::pop);
    }
    std::int32_t inner = c.NewLabel();
    b.Op(Op::load_ref, 2);  // the address stays below for the jump target's sequence
    c.EmitOp(Op::jmp);
    c.EmitLabelRef(inner);
    // Jumped over: it is here only so that a fusable sequence starts just before the jump target.
    b.Op(Op::load_ref, 2);
    c.PlaceLabel(inner);
    // The jump lands here with the address pushed at 465 below, so radd makes x = 8 + 10 = 18.
    b.Op(Op::load, 3);
    b.Op(Op::radd);
    b.Op(Op::pop);
    b.Op(Op::load, 2);
    b.Op(Op::store_a);
    b.Op(Op::popn, 2);
    b.Op(Op::popsf);
    b.Op(Op::ret);
    std::unique_ptr<CScript> script(b.Finish());
    vm.InvokeInternal(script.get(), &script->code->functions[0], NoArgs);
    EXPECT_EQ(SlotToInt(vm.ReturnValue()), 18);
    // The radd consumed that address and the pop dropped its result, so the stack ends balanced.
    EXPECT_EQ(vm.StackTop(), vm.StackBase());
}

TEST_F(FusedSequenceTest, ABytePastTheSetStaysInvalidWherever) {
    // Bytes 0xa0.. are free in the instruction set; reached as an opcode they are invalid even when
    // the interpreter uses them internally.
    for (std::uint8_t byte = 0xa0; byte != 0; ++byte) {
        ScriptBuilder b(vm, "bad.sc");
        b.Function("T", CTypes::Void);
        b.Op(Op::pushsf);
        b.Code().EmitByte(byte);
        // Zero padding follows, so the outcome depends on the tested byte rather than on where the
        // code ends.
        for (int i = 0; i < 16; ++i) b.Code().EmitByte(0);
        std::unique_ptr<CScript> script(b.Finish());
        EXPECT_THROW(vm.InvokeInternal(script.get(), &script->code->functions[0], NoArgs), CScriptRuntimeError)
            << static_cast<int>(byte);
    }
}

}  // namespace
}  // namespace ossel
