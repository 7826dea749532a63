/*
 * Exercises CScriptMath and CVector through their registered bindings. The fixture packs float
 * arguments into slots, calls a member by name with CallMethod and reads the result slot back as a
 * float. The tests cover the plain math members and clamp_f when min exceeds max, the turn
 * distances and their return on infinite, NaN and huge inputs, the random members' draws from the
 * global generator, and vector length, normalization and property access.
 */
#include "ossel/ScriptMath.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "BindingFixture.h"
#include "core/Random.h"
#include "ossel/ScriptVector.h"

namespace {

using namespace bindtest;

class ScriptMathTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureRegistered(); }

    // Only for members that take and return floats; rand_i is called through CallMethod with plain
    // integers instead.
    float Call(const char* name, std::initializer_list<float> args) {
        std::vector<intptr_t> slots;
        for (float a : args) slots.push_back(FloatSlot(a));
        return SlotFloat(CallMethod(&math, name, slots));
    }

    CScriptMath math;
};

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(ScriptMathTest, FunctionsThroughTheirBindings) {
    struct Case {
        const char* name;
        std::initializer_list<float> args;
        float expected;
    };
    // rand_f with equal bounds is exact: the drawn unit value is scaled by a width of zero, so 5 +
    // u * 0 gives 5 whatever the generator holds.
    const std::array<Case, 17> cases{{
        {"min", {2, 1}, 1},
        {"max", {1, 2}, 2},
        {"pow", {2, 10}, 1024},
        {"sin", {0}, 0},
        {"cos", {0}, 1},
        {"abs", {-2.5f}, 2.5f},
        {"ceil", {1.2f}, 2},
        {"atan2", {0, 1}, -1.5707964f},
        {"atan2", {-1, -1}, 0.7853982f},
        {"distance2D", {3, 4}, 5},
        {"clamp_f", {5, 0, 1}, 1},
        {"clamp_f", {-5, 0, 1}, 0},
        {"clamp_f", {0.5f, 0, 1}, 0.5f},
        {"clamp_f", {2, 2, 1}, 1},  // min above max: a value not below min gives max ...
        {"clamp_f", {3, 2, 1}, 1},
        {"clamp_f", {-3, 2, 1}, 2},  // ... and a value below min gives min
        {"rand_f", {5, 5}, 5},
    }};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(Call(c.name, c.args), c.expected) << c.name;

    // Equal arguments give the second one: visible with the two zeros.
    EXPECT_TRUE(std::signbit(Call("min", {0.0f, -0.0f})));
    EXPECT_FALSE(std::signbit(Call("max", {-0.0f, 0.0f})));
}

// The signed distance is the second angle minus the first, wrapped by whole turns into [-pi, pi];
// 20 * pi + 0.5 steps down ten turns to 0.5, with a looser tolerance for the rounding those steps
// collect.
TEST_F(ScriptMathTest, TurnDistances) {
    const float pi = 3.1415927f;
    // 4.712389 is 3pi/2, and 3pi/2 minus 0 wraps by one turn to -pi/2.
    EXPECT_NEAR(Call("rotationDistanceSigned", {0, 4.712389f}), -1.5707965f, 1e-6f);
    EXPECT_EQ(Call("rotationDistanceSigned", {1, 1}), 0.0f);
    EXPECT_EQ(Call("rotationDistanceSigned", {0, pi}), pi);  // the ends are kept: comparisons are strict
    EXPECT_EQ(Call("rotationDistanceSigned", {pi, 0}), -pi);
    EXPECT_NEAR(Call("rotationDistanceSigned", {0, 20 * pi + 0.5f}), 0.5f, 1e-4f);

    // The difference 6.1 is more than half a turn, so the shorter way is 2pi - 6.1, about 0.18319.
    EXPECT_NEAR(Call("rotationDistance", {0.1f, 6.2f}), 0.18319f, 1e-5f);  // across zero
    EXPECT_FLOAT_EQ(Call("rotationDistance", {-0.5f, 0.5f}), 1.0f);
    EXPECT_FLOAT_EQ(Call("rotationDistance", {0.5f, -0.5f}), 1.0f);
    EXPECT_EQ(Call("rotationDistance", {0, pi}), pi);
}

// Stepping one turn at a time never ends for an infinity and stops changing a float near 1.3e8; every
// input must come back.
TEST_F(ScriptMathTest, TurnDistancesReturnForEveryInput) {
    const std::array<float, 9> hostile{kInf,
                                       -kInf,
                                       kNaN,
                                       1.3e8f,
                                       -1.3e8f,
                                       1e30f,
                                       -3e38f,
                                       std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::lowest()};
    for (float h : hostile) {
        // Pairing each input with itself also covers each infinity against itself and two equal
        // huge values.
        for (float other : {0.0f, 1.0f, h}) {
            // Either a turn in range or NaN (an infinity, NaN, or a difference beyond the float range).
            float s = CScriptMath::rotationDistanceSigned(h, other);
            float d = CScriptMath::rotationDistance(h, other);
            EXPECT_TRUE(std::isnan(s) || std::fabs(s) <= 3.1415927f) << h << " " << other << " " << s;
            EXPECT_TRUE(std::isnan(d) || (d >= 0.0f && d <= 3.1415927f)) << h << " " << other << " " << d;
        }
    }
    // An infinite input must give NaN itself, not merely some value the loop above would accept.
    EXPECT_TRUE(std::isnan(CScriptMath::rotationDistance(kInf, 0.0f)));
    EXPECT_TRUE(std::isnan(CScriptMath::rotationDistanceSigned(0.0f, kNaN)));
}

// The expected values come from a copy of gRandom taken before the binding call, so the test
// predicts the exact draw; rand_f(2, 4) scales a unit draw u to 2 + u * 2.
TEST_F(ScriptMathTest, RandomMembersDrawOneStepOfTheGlobalGenerator) {
    CRandom expected = gRandom;
    float u = expected.NextUnitFloat();
    EXPECT_FLOAT_EQ(Call("rand_f", {2, 4}), 2.0f + u * 2.0f);

    CRandom copy = gRandom;
    // RandomRange advances the global generator, so gRandom is put back from the copy before the
    // binding makes the same draw.
    std::int32_t draw = RandomRange(3, 5);
    gRandom = copy;
    EXPECT_EQ(CallMethod(&math, "rand_i", {3, 5}), draw);
    for (int i = 0; i < 200; ++i) {
        intptr_t r = CallMethod(&math, "rand_i", {3, 5});
        ASSERT_GE(r, 3);
        ASSERT_LE(r, 5);
    }

    // The unit draw is the new entry times 1e-9 in single precision: the largest entries give 1.0.
    CRandom r;
    // 999999990 times 1e-9 is 0.99999999, which single precision rounds up to 1.0, so the unit
    // draw can reach its upper end.
    r.table[1] = 999999990;
    r.table[32] = 0;
    r.inext = 0;
    r.inextp = 31;
    EXPECT_EQ(r.NextUnitFloat(), 1.0f);
}

// Len of (3, 4, 0) is 5, and normalizing (0, 3, 4) divides by 5 to give (0, 0.6, 0.8); a zero
// vector must stay zero rather than turn into NaN.
TEST(ScriptVectorTest, LengthNormalizeAndFields) {
    EnsureRegistered();
    CVector v(D3DXVECTOR3(3, 4, 0));
    EXPECT_FLOAT_EQ(SlotFloat(CallMethod(&v, "Len")), 5.0f);

    CVector n(D3DXVECTOR3(0, 3, 4));
    CallMethod(&n, "Normalize");
    EXPECT_FLOAT_EQ(n.x, 0.0f);
    EXPECT_FLOAT_EQ(n.y, 0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);

    CVector zero;
    CallMethod(&zero, "Normalize");
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);

    // Set and Get go through the property bindings with slot values, as script code would.
    zero.FindProperty("y")->Set(&zero, FloatSlot(-2.5f));
    EXPECT_EQ(zero.y, -2.5f);
    EXPECT_EQ(SlotFloat(v.FindProperty("x")->Get(TestMachine(), &v)), 3.0f);

    // Assigning a vector pointer copies its components, and the type object stays CVector's.
    zero = &v;
    EXPECT_EQ(zero.x, 3.0f);
    EXPECT_EQ(zero.y, 4.0f);
    EXPECT_EQ(zero.GetType(), ossel::TypeObjectOf<CVector>());
}

}  // namespace
