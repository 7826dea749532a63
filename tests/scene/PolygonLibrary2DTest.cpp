#include "scene/PolygonLibrary2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/LogFile.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Twice the signed area would lose nothing; the area itself reads better in the expectations.
float SignedArea(const TPolygon2D& polygon) {
    float sum = 0.0f;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const D3DXVECTOR2& a = polygon[i];
        const D3DXVECTOR2& b = polygon[(i + 1) % polygon.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum * 0.5f;
}

const TPolygon2D kSquare = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
// A square with a notch cut down from the top edge to (2, 1): one concave vertex, 3 deep.
const TPolygon2D kNotch = {{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}};
// A clockwise hole in the middle of kSquare.
const TPolygon2D kHole = {{1, 1}, {1, 3}, {3, 3}, {3, 1}};

}  // namespace

TEST(PolygonLibrary2D, ConvexHullRunsClockwiseFromTheTopAndBackToIt) {
    struct Case {
        const char* what;
        std::vector<D3DXVECTOR2> points;
        std::vector<std::int32_t> hull;
    };
    const Case cases[] = {
        {"a square: five indices, the first (1, 1) the first of largest y",
         {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
         {2, 1, 0, 3, 2}},
        {"a point on an edge and one inside are left out",
         {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}},
         {3, 2, 0, 5, 3}},
        {"a repeated corner counts once", {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}, {3, 1, 0, 4, 3}},
        {"one point", {{5, 5}}, {0, 0, 0}},
        {"no points", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildConvexHull2D(c.points), c.hull) << c.what;

    // Hostile points end with a hull of their own indices, each once, that closes on its start. Beside a
    // point 1e15 away, rounding puts points already on the hull beyond its edges again.
    const std::vector<std::vector<D3DXVECTOR2>> hostile = {
        {{0, 0}, {kNaN, 1}, {3e38f, -3e38f}, {-3e38f, 3e38f}, {1, kNaN}, {2, 2}},
        {{-0.00572917f, -0.00572917f},
         {-0.00572917f, -0.00572917f},
         {-2.25192e15f, 784},
         {-0.00572911f, -0.00572917f},
         {-0.00220846f, 1.47294e-33f},
         {0, 0}},
    };
    for (const std::vector<D3DXVECTOR2>& points : hostile) {
        const std::vector<std::int32_t> hull = BuildConvexHull2D(points);
        ASSERT_GE(hull.size(), 3u);
        EXPECT_EQ(hull.front(), hull.back());
        std::vector<int> seen(points.size(), 0);
        for (std::size_t h = 0; h + 1 < hull.size(); ++h) {
            ASSERT_TRUE(hull[h] >= 0 && hull[h] < static_cast<std::int32_t>(points.size()));
            EXPECT_EQ(++seen[static_cast<std::size_t>(hull[h])], 1) << "index " << hull[h];
        }
    }
}

// One table over the decomposition's inputs: the concavity of the outline, then what the decomposition
// makes of it. Pieces must tile the outline less its holes (the sum of their signed areas) and keep no
// pocket deeper than the threshold. Hostile rows need only end with a bounded number of pieces.
TEST(PolygonLibrary2D, DecompositionEdgeCases) {
    struct Case {
        const char* what;
        std::vector<TPolygon2D> polygons;  // outline, then holes
        float threshold;
        float concavity;     // of the outline; NaN: not checked
        std::int32_t piece;  // the concave vertex's index, -1 for none
        std::size_t pieces;  // 0: not checked
        float area;          // NaN: not checked
    };
    const Case cases[] = {
        {"convex", {kSquare}, 0.0f, kNoConcavity2D, -1, 1, 16},
        {"a notch deeper than the threshold is cut in two", {kNotch}, 0.5f, 3.0f, 3, 2, 10},
        {"a notch within the threshold stays whole", {kNotch}, 3.0f, 3.0f, 3, 1, 10},
        {"a collinear run on an edge is 0 deep, not concave",
         {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 3}, {0, 3}}},
         0.0f,
         0.0f,
         1,
         1,
         9},
        {"a repeated corner is 0 deep", {{{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}}}, 0.0f, 0.0f, 2, 1, 16},
        {"a hole is bridged and decomposed round it", {kSquare, kHole}, 0.1f, kNoConcavity2D, -1, 4, 12},
        {"a hole without points is dropped", {kSquare, {}}, 0.0f, kNoConcavity2D, -1, 1, 16},
        {"two holes",
         {{{0, 0}, {9, 0}, {9, 4}, {0, 4}}, {{1, 1}, {1, 3}, {3, 3}, {3, 1}}, {{6, 1}, {6, 3}, {8, 3}, {8, 1}}},
         0.1f,
         kNoConcavity2D,
         -1,
         7,
         28},
        {"every point the same", {{{1, 1}, {1, 1}, {1, 1}, {1, 1}}}, 0.0f, kNoConcavity2D, -1, 1, 0},
        {"a NaN threshold", {kNotch}, kNaN, 3.0f, 3, 0, kNaN},
        {"self-crossing", {{{0, 0}, {4, 4}, {4, 0}, {0, 4}, {2, -3}, {2, 7}}}, 0.0f, kNaN, -1, 0, kNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int32_t vertex = 99;
        const float concavity = FindDeepestConcavity2D(c.polygons.front(), vertex);
        if (!std::isnan(c.concavity)) {
            EXPECT_EQ(concavity, c.concavity);
            EXPECT_EQ(vertex, c.piece);
        }

        TPolygonList2D out;
        DecomposePolygons2D(c.polygons, out, c.threshold);
        std::size_t points = 0;
        for (const TPolygon2D& polygon : c.polygons) points += polygon.size();
        EXPECT_GE(out.size(), 1u);
        EXPECT_LE(out.size(), 4 * points + 9);
        if (c.pieces != 0) EXPECT_EQ(out.size(), c.pieces);
        if (std::isnan(c.area)) continue;
        float area = 0.0f;
        for (const TPolygon2D& piece : out) {
            area += SignedArea(piece);
            std::int32_t deepest = -1;
            EXPECT_LE(FindDeepestConcavity2D(piece, deepest), c.threshold) << "piece of " << piece.size() << " points";
        }
        EXPECT_NEAR(area, c.area, 1e-3f);
    }
}

// A coordinate that is not a finite number within the bound, in the outline or in any hole, refuses the
// whole input with a log line: nothing is appended to what the caller already has.
TEST(PolygonLibrary2D, DecompositionRefusesCoordinatesThatAreNotFinite) {
    const float kInf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        std::vector<TPolygon2D> polygons;
    } cases[] = {
        {"a NaN corner", {{{0, 0}, {4, 0}, {kNaN, 4}, {2, 1}, {0, 4}}}},
        {"a hole of NaN points", {kSquare, {{kNaN, kNaN}, {kNaN, 1}}}},
        {"an infinite y in the third hole", {kSquare, kHole, kHole, {{1, 1}, {1, kInf}, {2, 2}}}},
        {"huge coordinates", {{{-3e38f, -3e38f}, {3e38f, -3e38f}, {0, -1}, {0, 3e38f}}}},
        {"just beyond the bound", {{{0, 0}, {1.01e15f, 0}, {0, 4}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLogCapture log;
        TPolygonList2D out{kSquare};
        DecomposePolygons2D(c.polygons, out, 0.0f);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out.front(), kSquare);
        EXPECT_NE(log.Joined().find("DecomposePolygons2D: a coordinate is not a finite number"), std::string::npos);
    }
    // At the bound itself the input is taken.
    TPolygonList2D out;
    DecomposePolygon2D({{0, 0}, {kMaxCoordinate2D, 0}, {0, kMaxCoordinate2D}}, out, 0.0f);
    EXPECT_EQ(out.size(), 1u);
}

TEST(PolygonLibrary2D, BridgeJoinsTheHoleThroughItsNearestVertexAndSplitLogsItsDepths) {
    // A threshold above every pocket: the bridged outline is kept whole.
    TDecomposition2D context;
    context.threshold = 100.0f;
    context.pieces = {kSquare, kHole};
    CLogCapture log;
    BridgePolygonHoles2D(context);
    ASSERT_EQ(context.pieces.size(), 1u);
    // The first minimum: hole vertex (1, 1) is 1 from the edge (0, 0)-(4, 0), whose foot (1, 0) lies at
    // a quarter of it and does not snap. The hole follows from that vertex round to it again.
    const TPolygon2D bridged = {{0, 0}, {1, 0}, {1, 1}, {1, 3}, {3, 3}, {3, 1}, {1, 1}, {1, 0}, {4, 0}, {4, 4}, {0, 4}};
    EXPECT_EQ(context.pieces.front(), bridged);
    EXPECT_FLOAT_EQ(SignedArea(bridged), 12.0f);
    EXPECT_EQ(log.Joined(), "SplitDepth: 0\n");

    // The notch: one cut at depth 0 from (2, 1) straight down to the new point (2, 0), then the cut-off
    // piece and the rest, each one level deeper.
    TDecomposition2D notch;
    notch.threshold = 0.5f;
    notch.pieces = {kNotch};
    log.Clear();
    SplitPolygonConvex2D(notch.pieces.front(), notch, 0);
    EXPECT_EQ(log.Joined(), "SplitDepth: 0\nSplitDepth: 1\nSplitDepth: 1\n");
    ASSERT_EQ(notch.pieces.size(), 2u);
    EXPECT_EQ(notch.pieces[0], (TPolygon2D{{2, 0}, {4, 0}, {4, 4}, {2, 1}}));
    EXPECT_EQ(notch.pieces[1], (TPolygon2D{{2, 1}, {0, 4}, {0, 0}, {2, 0}}));
}

TEST(PolygonLibrary2D, MergeJoinsAcrossASharedEdgeUpToTheThreshold) {
    const TPolygon2D left = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const TPolygon2D right = {{1, 0}, {2, 0}, {2, 1}, {1, 1}};
    const TPolygon2D above = {{0, 1}, {1, 1}, {1, 2}, {0, 2}};

    TPolygon2D joined = left;
    ASSERT_TRUE(TryMergePolygon2D(joined, right, 0.0f));
    EXPECT_EQ(joined, (TPolygon2D{{1, 1}, {0, 1}, {0, 0}, {1, 0}, {2, 0}, {2, 1}}));

    // Left and right joined, then the square above: an L whose inner corner (1, 1) lies 1/sqrt(2) inside
    // its hull edge (2, 1)-(1, 2).
    TPolygon2D ell = joined;
    EXPECT_FALSE(TryMergePolygon2D(ell, above, 0.7f));
    EXPECT_EQ(ell, joined) << "a refused merge changes nothing";
    EXPECT_TRUE(TryMergePolygon2D(ell, above, 0.71f));
    EXPECT_EQ(ell.size(), 8u);

    TPolygon2D apart = left;
    EXPECT_FALSE(TryMergePolygon2D(apart, {{5, 5}, {6, 5}, {6, 6}}, 100.0f));
    EXPECT_FALSE(TryMergePolygon2D(apart, {}, 100.0f));

    // One pass: the second polygon goes into the first, the third is offered to that result only.
    TPolygonList2D list = {left, right, above, {{7, 7}, {8, 7}, {8, 8}}};
    MergePolygons2D(list, 0.0f);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], joined);
    EXPECT_EQ(list[1], above);
}

TEST(PolygonLibrary2D, ClosestPointOnSegment) {
    const D3DXVECTOR2 a(0, 0), b(10, 0);
    struct Case {
        const char* what;
        D3DXVECTOR2 a, p, b, out;
        float distance;
    };
    const Case cases[] = {
        {"foot inside", a, {4, 2}, b, {4, 0}, 2.0f},
        {"before the start", a, {-3, 4}, b, a, 5.0f},
        {"past the end", a, {13, -4}, b, b, 5.0f},
        {"p looking at a snaps to it", a, {0.5f, 5}, b, a, std::hypot(0.5f, 5.0f)},
        {"p looking at b snaps to it", a, {9.5f, -5}, b, b, std::hypot(0.5f, 5.0f)},
        {"p on the segment", a, {3, 0}, b, {3, 0}, 0.0f},
        {"no length: the point a", a, {3, 4}, a, a, 5.0f},
    };
    for (const Case& c : cases) {
        D3DXVECTOR2 out(kNaN, kNaN);
        EXPECT_FLOAT_EQ(ClosestPointOnSegment2D(out, c.a, c.p, c.b), c.distance) << c.what;
        EXPECT_EQ(out, c.out) << c.what;
    }

    // p looks at a with a cosine of 3 / sqrt(10), about 0.95: past the usual snap, short of the strict one.
    const D3DXVECTOR2 p(1, 3);
    D3DXVECTOR2 out(kNaN, kNaN);
    EXPECT_FLOAT_EQ(ClosestPointOnSegment2D(out, a, p, b, kSegmentEndSnap2D), std::sqrt(10.0f));
    EXPECT_EQ(out, a);
    EXPECT_FLOAT_EQ(ClosestPointOnSegment2D(out, a, p, b, kSegmentEndSnapStrict2D), 3.0f);
    EXPECT_EQ(out, D3DXVECTOR2(1, 0));
    // Looking almost straight at b (cosine about 0.995) snaps under both.
    EXPECT_FLOAT_EQ(ClosestPointOnSegment2D(out, a, {9.9f, 1}, b, kSegmentEndSnapStrict2D), std::hypot(0.1f, 1.0f));
    EXPECT_EQ(out, b);
}

TEST(PolygonLibrary2D, SegmentsIntersect) {
    struct Case {
        const char* what;
        D3DXVECTOR2 p, q, r, s;
        bool expected;
    };
    const Case cases[] = {
        {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
        {"touching at an end", {0, 0}, {4, 0}, {2, 0}, {2, 3}, true},
        {"short of the other", {0, 0}, {4, 0}, {2, 1}, {2, 3}, false},
        {"parallel", {0, 0}, {4, 0}, {0, 1}, {4, 1}, false},
        {"one line, overlapping", {0, 0}, {4, 0}, {3, 0}, {8, 0}, true},
        {"one line, apart", {0, 0}, {4, 0}, {5, 0}, {8, 0}, false},
        {"one line, apart, diagonal", {0, 0}, {1, 1}, {3, 3}, {4, 4}, false},
        {"a point on the other segment", {2, 0}, {2, 0}, {0, 0}, {4, 0}, true},
        {"a point off the other's end", {5, 0}, {5, 0}, {0, 0}, {4, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SegmentsIntersect2D(c.p, c.q, c.r, c.s), c.expected) << c.what;
        EXPECT_EQ(SegmentsIntersect2D(c.r, c.s, c.p, c.q), c.expected) << c.what << ", swapped";
    }
}

TEST(PolygonLibrary2D, SelfTestTriangleAndItsBarycentricMatrix) {
    TTriangulationVertex2D v[3] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {1, 0, 0, 0}};
    std::vector<TTriangle2D> triangles;
    FanTriangulate2D({&v[0], &v[1], &v[2]}, triangles);
    ASSERT_EQ(DelaunayFlipEdges2D(triangles), 1);
    // The top (1, 1), then the two vertices round it.
    EXPECT_EQ(triangles[0].A, &v[1]);
    EXPECT_EQ(triangles[0].B, &v[0]);
    EXPECT_EQ(triangles[0].C, &v[2]);
    // B - A = (-1, -1), C - A = (0, -1): B's weight is 1 at B, C's is 1 at C.
    EXPECT_EQ(triangles[0].inverse, (std::array<float, 4>{-1, 0, 1, -1}));
    TriangulateSelfTest2D();
}

TEST(PolygonLibrary2D, FanOfAKiteIsFlippedToTheDelaunayDiagonal) {
    // The fan joins left and right under the tall top; the angles facing that edge (at the top and at
    // the flat bottom) add up to about 3.24, more than pi + 0.01, so the edge flips to top-bottom.
    TTriangulationVertex2D top{0, 10, 0, 0}, left{-1, 0, 0, 0}, right{1, 0, 0, 0}, bottom{0, -0.05f, 0, 0};
    std::vector<TTriangle2D> triangles;
    FanTriangulate2D({&left, &top, &right, &bottom}, triangles);
    ASSERT_EQ(triangles.size(), 2u);
    const auto has = [](const TTriangle2D& t, const TTriangulationVertex2D* v) {
        return t.A == v || t.B == v || t.C == v;
    };
    for (const TTriangle2D& t : triangles) EXPECT_TRUE(has(t, &left) && has(t, &right));
    EXPECT_EQ(DelaunayFlipEdges2D(triangles), 2);
    for (const TTriangle2D& t : triangles) EXPECT_TRUE(has(t, &top) && has(t, &bottom));
    // Each inverse gives weights that rebuild its own corners.
    for (const TTriangle2D& t : triangles) {
        const float px = t.C->x - t.A->x, py = t.C->y - t.A->y;
        EXPECT_NEAR(t.inverse[0] * px + t.inverse[1] * py, 0.0f, 1e-4f);
        EXPECT_NEAR(t.inverse[2] * px + t.inverse[3] * py, 1.0f, 1e-4f);
    }
}

TEST(PolygonLibrary2D, TriangulationOfHostileVertexListsEnds) {
    struct Case {
        const char* what;
        std::vector<TTriangulationVertex2D> vertices;
        std::size_t triangles;  // SIZE_MAX: only bounded
    };
    const std::size_t any = SIZE_MAX;
    const Case cases[] = {
        {"a convex pentagon", {{0, 10, 0, 0}, {-5, 5, 0, 0}, {-3, 0, 0, 0}, {3, 0, 0, 0}, {5, 5, 0, 0}}, 3},
        {"fewer than three", {{0, 0, 0, 0}, {1, 1, 0, 0}}, 0},
        {"every vertex on one point", {{1, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}}, any},
        {"collinear", {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 0}, {3, 3, 0, 0}, {4, 4, 0, 0}}, any},
        {"all at or below -1e8 are never the top", {{0, -1e8f, 0, 0}, {1, -2e8f, 0, 0}, {2, -1e9f, 0, 0}}, 0},
        {"NaN", {{kNaN, 0, 0, 0}, {0, kNaN, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}, {kNaN, kNaN, 0, 0}}, any},
    };
    for (const Case& c : cases) {
        std::vector<TTriangulationVertex2D> vertices = c.vertices;
        std::vector<TTriangulationVertex2D*> list;
        for (TTriangulationVertex2D& v : vertices) list.push_back(&v);
        std::vector<TTriangle2D> triangles;
        FanTriangulate2D(list, triangles);
        DelaunayFlipEdges2D(triangles);
        if (c.triangles != any) EXPECT_EQ(triangles.size(), c.triangles) << c.what;
        EXPECT_LE(triangles.size(), vertices.size() * vertices.size()) << c.what;
        for (const TTriangle2D& t : triangles)
            for (const TTriangulationVertex2D* v : {t.A, t.B, t.C})
                EXPECT_TRUE(v >= vertices.data() && v < vertices.data() + vertices.size()) << c.what;
    }
}
