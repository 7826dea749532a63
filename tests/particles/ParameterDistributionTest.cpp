/*
 * Covers the parameter distribution kinds and their editing calls: constants, uniform ranges,
 * piecewise-linear curves, bands whose points carry a lower y0 and an upper y1, enumeration values
 * and strings. Evaluate takes a time t and a random r in [0, 1]; curves interpolate in t, and
 * random kinds blend their bounds by r. Enumeration values resolve text through registered
 * Enumeration tables, which DeleteEnumerations clears and which are found registered again
 * afterwards. The editing calls address points by index, numbering a band's y1 handles after its
 * points, and answer -1 for an index or hit they cannot use.
 */
#include "particles/ParameterDistribution.h"

#include <gtest/gtest.h>

#include <cmath>

#include "particles/Enumeration.h"

namespace {

using namespace Particle;

// Assigns the literal list as given, without sorting, so each test sets the x order of its points
// itself.
ParameterDistributionConstantCurve MakeCurve(std::initializer_list<ParameterDistributionConstantCurve::Point> points) {
    ParameterDistributionConstantCurve c;
    c.points = points;
    return c;
}

TEST(ParticleDistribution, CurveEvaluation) {
    struct Case {
        const char* what;
        std::vector<ParameterDistributionConstantCurve::Point> points;
        float t;
        float expected;
    };
    // Outside its points a curve holds its end values and does not extrapolate. Between two points
    // y is linear: t = 1.25 between (1, 2) and (2, 4) gives 2 + 0.25 * 2 = 2.5. A segment narrower
    // than 0.0001 is not interpolated: t = 1.00002 between x = 1 and x = 1.00005 gives the right
    // point's 9, not the 1 + 0.4 * 8 = 4.2 that interpolation would give.
    const Case cases[] = {
        {"no points", {}, 3.0f, 0.0f},
        {"one point", {{5.0f, 7.0f}}, -100.0f, 7.0f},
        {"before the first", {{1.0f, 2.0f}, {2.0f, 4.0f}}, 0.0f, 2.0f},
        {"at the first", {{1.0f, 2.0f}, {2.0f, 4.0f}}, 1.0f, 2.0f},
        {"between", {{1.0f, 2.0f}, {2.0f, 4.0f}}, 1.25f, 2.5f},
        {"at an inner point", {{0.0f, 0.0f}, {1.0f, 10.0f}, {2.0f, 0.0f}}, 1.0f, 10.0f},
        {"beyond the last", {{0.0f, 0.0f}, {1.0f, 10.0f}}, 9.0f, 10.0f},
        {"points closer than 0.0001 give the right y", {{0.0f, 0.0f}, {1.0f, 1.0f}, {1.00005f, 9.0f}}, 1.00002f, 9.0f},
        {"inf t", {{0.0f, 0.0f}, {1.0f, 10.0f}}, INFINITY, 10.0f},
    };
    for (const Case& c : cases) {
        ParameterDistributionConstantCurve curve;
        curve.points = c.points;
        // The expected values are worked without r, so the 0.7 passed here has no effect on a
        // ConstantCurve.
        EXPECT_FLOAT_EQ(curve.Evaluate(c.t, 0.7f), c.expected) << c.what;
    }
}

TEST(ParticleDistribution, RandomKindsBlendByR) {
    const ParameterDistributionUniform u(2.0f, 6.0f);
    EXPECT_EQ(u.Evaluate(0.0f, 0.0f), 2.0f);
    EXPECT_EQ(u.Evaluate(0.0f, 1.0f), 6.0f);
    // A Uniform gives lo + (hi - lo) * r, so r = 0.25 over [2, 6] gives 2 + 4 * 0.25 = 3.
    EXPECT_EQ(u.Evaluate(0.0f, 0.25f), 3.0f);

    ParameterDistributionUniformCurve band;
    band.points = {{0.0f, 0.0f, 10.0f}, {1.0f, 10.0f, 30.0f}};
    // At t = 0.5 the band's lower line is 5 (halfway from 0 to 10) and its upper line is 20
    // (halfway from 10 to 30). r blends between them, so r = 0.5 gives 12.5.
    EXPECT_FLOAT_EQ(band.Evaluate(0.5f, 0.0f), 5.0f);
    EXPECT_FLOAT_EQ(band.Evaluate(0.5f, 1.0f), 20.0f);
    EXPECT_FLOAT_EQ(band.Evaluate(0.5f, 0.5f), 12.5f);
    EXPECT_EQ(band.GetType(), UNIFORM_CURVE);
}

TEST(ParticleDistribution, EnumAndStringValues) {
    ParameterDistributionConstantEnum e(Names::EnumEffect, 0);
    // SetFromString looks the text up in the enumeration and stores its position as index. It
    // answers 0 here even for text that is not found.
    EXPECT_EQ(e.SetFromString("ParticleAdditive"), 0);
    EXPECT_EQ(e.index, 1);
    EXPECT_EQ(e.ToString(), "ParticleAdditive");
    EXPECT_EQ(e.GetNameId(), Names::ParticleAdditive);
    // An enumeration value evaluates to its index as a float.
    EXPECT_EQ(e.Evaluate(0, 0), 1.0f);
    // Unknown text still answers 0 but resets index to the first value.
    EXPECT_EQ(e.SetFromString("NotAnEffect"), 0);
    EXPECT_EQ(e.index, 0) << "an unknown value takes index 0";

    // NameToId only adds the text to the name table and registers no enumeration, so this value
    // cannot resolve its index: ToString is empty, GetNameId is Empty, and SetFromString falls
    // back to 0.
    ParameterDistributionConstantEnum unregistered(NameToId("EnumNobodyRegistered"), 2);
    EXPECT_EQ(unregistered.ToString(), "");
    EXPECT_EQ(unregistered.GetNameId(), Names::Empty);
    EXPECT_EQ(unregistered.SetFromString("True"), 0);
    EXPECT_EQ(unregistered.index, 0);

    // Index 7 lies past EnumBool's two values, so ToString answers an empty string.
    ParameterDistributionConstantEnum outOfRange(Names::EnumBool, 7);
    EXPECT_EQ(outOfRange.ToString(), "");

    ParameterDistributionConstantString s("quad-xz");
    EXPECT_EQ(s.ToString(), "quad-xz");
    // A string value evaluates to 0 whatever t and r are.
    EXPECT_EQ(s.Evaluate(1, 1), 0.0f);
    EXPECT_EQ(s.SetFromString("quad-xy"), 0);
    EXPECT_EQ(s.text, "quad-xy");
    // A plain Constant refuses text and answers -1.
    EXPECT_EQ(ParameterDistributionConstant(3).SetFromString("x"), -1);
}

// The clean-up deletes the registered enumerations; values read afterwards find them registered anew.
TEST(ParticleDistribution, EnumValuesStillReadAfterTheEnumerationsWereDeleted) {
    // Resolving "ZAxisBillboard" before the deletion shows its position, 4, in the particle-mode
    // enumeration.
    ParameterDistributionConstantEnum mode(Names::EnumParticleMode, 0);
    EXPECT_EQ(mode.SetFromString("ZAxisBillboard"), 0);
    EXPECT_EQ(mode.index, 4);
    DeleteEnumerations();
    DeleteEnumerations();  // nothing left: nothing happens
    // The value keeps its enumeration id and index through the deletion and still converts to its
    // text.
    EXPECT_EQ(mode.ToString(), "ZAxisBillboard");
    const Enumeration* bools = FindEnumeration(Names::EnumBool);
    ASSERT_NE(bools, nullptr);
    EXPECT_EQ(bools->GetCount(), 2);
    EXPECT_EQ(bools->GetValue(1), Names::True);
    // Only a registered enumeration is found: a name that merely exists in the name table gives
    // null.
    EXPECT_EQ(FindEnumeration(NameToId("EnumNobodyRegistered")), nullptr);
}

TEST(ParticleDistribution, KindsAndClones) {
    // The kinds are consecutive integers from CONSTANT to CONSTANT_ENUM. MakeDistribution builds
    // each one, and Kind, GetType and a clone all report the same kind.
    for (int kind = CONSTANT; kind <= CONSTANT_ENUM; ++kind) {
        auto d = MakeDistribution(kind);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetType(), kind);
        EXPECT_EQ(d->Kind(), kind);
        EXPECT_EQ(d->Clone()->GetType(), kind);
        EXPECT_FALSE(d->TestFlag(0));
    }
    // A number outside that range, above or below it, gives null instead of a distribution.
    EXPECT_EQ(MakeDistribution(6), nullptr);
    EXPECT_EQ(MakeDistribution(-1), nullptr);

    ParameterDistributionConstantCurve curve = MakeCurve({{0, 1}, {1, 2}});
    auto copy = curve.Clone();
    curve.points[0].y = 100.0f;
    EXPECT_EQ(copy->Evaluate(0, 0), 1.0f) << "a clone owns its points";
}

TEST(ParticleDistribution, CurveEditing) {
    ParameterDistributionConstantCurve c = MakeCurve({{0, 0}, {1, 1}});
    // AddPoint keeps points sorted by x and answers the new index. An equal x goes after the
    // existing point, so (1, 5) lands at 2, and then (0.5, 2) at 1 pushes it to 3.
    EXPECT_EQ(c.AddPoint(1.0f, 5.0f, 99.0f), 2) << "an equal x goes after the existing point";
    EXPECT_EQ(c.AddPoint(0.5f, 2.0f, 0.0f), 1);
    EXPECT_EQ(c.GetPointCount(), 4);
    // FindPoint matches a point only when both |x - px| < dx and |y - py| < dy hold. 5.05 is 0.05
    // from point 3's y of 5 and matches; 5.2 is 0.2 away and misses.
    EXPECT_EQ(c.FindPoint(1.0f, 5.05f, 0.1f, 0.1f), 3);
    EXPECT_EQ(c.FindPoint(1.0f, 5.2f, 0.1f, 0.1f), -1);
    EXPECT_EQ(c.FindPoint(1.0f, 5.25f, 0.1f, 0.25f), -1) << "tolerances are strict";
    // MovePoint shifts point 1, (0.5, 2), by (2, 1) to (2.5, 3). It re-sorts the point past both
    // points at x = 1 and answers its new index, 3.
    EXPECT_EQ(c.MovePoint(1, 2.0f, 1.0f), 3);
    float x = 0, y = 0;
    EXPECT_EQ(c.GetPoint(3, &x, &y), 0);
    EXPECT_EQ(x, 2.5f);
    EXPECT_EQ(y, 3.0f);
    EXPECT_EQ(c.GetPoint(4, &x, &y), -1);
    EXPECT_EQ(c.RemovePoint(4), -1);
    // Removing index 0 leaves (1, 1), (1, 5) and (2.5, 3); indices beyond the end, or negative
    // ones, answer -1 without changing anything.
    EXPECT_EQ(c.RemovePoint(0), 0);
    EXPECT_EQ(c.MovePoint(-1, 0, 0), -1);

    std::vector<PointTriple> points;
    c.GetPoints(points, nullptr);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0], (PointTriple{1, 1, 1}));
    // With a selection, only the listed indices that exist are reported, in the order listed:
    // index 9 is dropped and index 2, (2.5, 3), comes first.
    const std::vector<int> selection = {2, 0, 9};
    points.clear();
    c.GetPoints(points, &selection);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0][0], 2.5f) << "selection order is kept";

    ParameterDistributionConstantCurve other;
    // AddPoints inserts each point in x order, so (3, 1), although given first, ends up after (1,
    // 2). It answers the number added, and an empty list adds none.
    EXPECT_EQ(other.AddPoints({{3, 1, 0}, {1, 2, 0}}), 2);
    EXPECT_EQ(other.points[0].x, 1.0f);
    EXPECT_EQ(other.AddPoints({}), 0);
}

TEST(ParticleDistribution, UniformCurveHandles) {
    ParameterDistributionUniformCurve c;
    c.points = {{0, 0, 10}, {1, 1, 11}};
    const int n = 2;
    // A band reports two handles per point: indices 0..n-1 address the points' y0 and n..2n-1
    // their y1, so two points give four.
    EXPECT_EQ(c.GetPointCount(), 4);
    EXPECT_EQ(c.FindPoint(1.0f, 11.0f, 0.1f, 0.1f), n + 1) << "the y1 handle";
    EXPECT_EQ(c.FindPoint(1.0f, 1.0f, 0.1f, 0.1f), 1);
    float x = 0, y = 0;
    // Handle n is point 0's y1, whose value is 10.
    EXPECT_EQ(c.GetPoint(n + 0, &x, &y), 0);
    EXPECT_EQ(y, 10.0f);
    // Moving a y1 handle keeps y0 and answers the handle index.
    EXPECT_EQ(c.MovePoint(n + 0, 2.0f, 5.0f), n + 1);
    // Moving handle n shifts point 0 by (2, 5) to x = 2, y1 = 15. It now sorts after the point at
    // x = 1, becoming point 1, so its handle is n + 1.
    EXPECT_EQ(c.points[1].x, 2.0f);
    EXPECT_EQ(c.points[1].y0, 0.0f);
    EXPECT_EQ(c.points[1].y1, 15.0f);
    EXPECT_EQ(c.RemovePoint(n + 1), 0) << "a y1 handle removes its point";
    EXPECT_EQ(c.points.size(), 1u);
    // After the removal one point is left, with handles 0 and 1, so index 2 is out of range.
    EXPECT_EQ(c.RemovePoint(2), -1);

    c.points = {{0, 0, 1}, {1, 2, 3}, {2, 4, 5}};
    std::vector<PointTriple> points;
    const std::vector<int> selection = {5, 2, 1, 4};  // handles 5 and 2 name point 2, 4 and 1 point 1
    c.GetPoints(points, &selection);
    ASSERT_EQ(points.size(), 2u);
    // Each point is reported once whichever handle names it. Here point 1 (x = 1) comes first
    // although the selection names point 2 first.
    EXPECT_EQ(points[0][0], 1.0f);
    EXPECT_EQ(points[1][0], 2.0f);
}

TEST(ParticleDistribution, HitTest) {
    ParameterDistributionConstantCurve c = MakeCurve({{0, 0}, {2, 2}});
    float x = 0, y = 0;
    // HitTest looks for a segment within dx, dy of the probe and writes the probe's projection
    // onto it. (1, 1.05) projects onto the line y = x at (1 + 1.05) / 2 = 1.025.
    EXPECT_EQ(c.HitTest(1.0f, 1.05f, 0.1f, 0.1f, &x, &y, nullptr), 0);
    EXPECT_NEAR(x, 1.025f, 1e-5f);
    EXPECT_NEAR(y, 1.025f, 1e-5f);
    // (1, 1.5) is 0.5 above the line, outside dy = 0.1, so nothing is hit.
    EXPECT_EQ(c.HitTest(1.0f, 1.5f, 0.1f, 0.1f, &x, &y, nullptr), -1);
    // Beyond its ends the curve is taken as flat at its end values, so (-1, 0.05) hits at (-1, 0).
    EXPECT_EQ(c.HitTest(-1.0f, 0.05f, 0.1f, 0.1f, &x, &y, nullptr), 0) << "left of the curve";
    EXPECT_EQ(x, -1.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(c.HitTest(3.0f, 2.05f, 0.1f, 0.1f, &x, &y, nullptr), 0) << "right of the curve";
    // A hit needs a segment of non-zero length, so a single point gives -1.
    EXPECT_EQ(MakeCurve({{0, 0}}).HitTest(0.0f, 0.0f, 0.1f, 0.1f, &x, &y, nullptr), -1);
    EXPECT_EQ(MakeCurve({{0, 0}, {0, 0}}).HitTest(0.0f, 0.0f, 0.1f, 0.1f, &x, &y, nullptr), -1) << "no length";

    ParameterDistributionUniformCurve band;
    band.points = {{0, 0, 10}, {2, 2, 12}};
    float y1 = 0;
    // For a band, a probe on the upper y1 line also hits. At the projected x = 1, y receives the
    // lower line's 1 and y1 the upper line's 11.
    EXPECT_EQ(band.HitTest(1.0f, 11.0f, 0.1f, 0.1f, &x, &y, &y1), 0) << "along the y1 values";
    EXPECT_NEAR(y, 1.0f, 1e-5f);
    EXPECT_NEAR(y1, 11.0f, 1e-5f);
    // A plain Constant has no points, so HitTest always answers -1.
    EXPECT_EQ(ParameterDistributionConstant(1).HitTest(0, 0, 1, 1, &x, &y, &y1), -1);
}

}  // namespace
