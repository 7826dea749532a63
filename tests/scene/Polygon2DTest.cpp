#include "scene/Polygon2D.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

CPolygon2D MakePolygon(std::initializer_list<D3DXVECTOR2> points, std::initializer_list<std::int32_t> flags = {}) {
    CPolygon2D polygon;
    auto flag = flags.begin();
    for (const D3DXVECTOR2& p : points) polygon.AddVertex(p, flag != flags.end() ? *flag++ : 0);
    polygon.Close();
    return polygon;
}

CPolygon2D Square(float x, float y, float size = 1.0f) {
    return MakePolygon({{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}});
}

void ExpectVec(const D3DXVECTOR2& actual, float x, float y, const char* what) {
    EXPECT_NEAR(actual.x, x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, y, 1e-5f) << what;
}

}  // namespace

// Normal i belongs to the edge that ends at vertex i; normal 0 is the closing edge's.
TEST(Polygon2D, CloseFinishesNormalsExtentsAndTheBoundingCircle) {
    const CPolygon2D triangle = MakePolygon({{0, 0}, {4, 0}, {0, 3}});
    ASSERT_EQ(triangle.VertexCount(), 3u);
    ExpectVec(triangle.worldNormals[0], -1, 0, "closing edge (0,3)->(0,0)");
    ExpectVec(triangle.worldNormals[1], 0, -1, "edge (0,0)->(4,0)");
    ExpectVec(triangle.worldNormals[2], 0.6f, 0.8f, "edge (4,0)->(0,3)");
    // Each edge reaches as deep as the opposite vertex lies behind it.
    ASSERT_EQ(triangle.extents.size(), 3u);
    EXPECT_NEAR(triangle.extents[0], 4.0f, 1e-5f);
    EXPECT_NEAR(triangle.extents[1], 3.0f, 1e-5f);
    EXPECT_NEAR(triangle.extents[2], 2.4f, 1e-5f);
    EXPECT_EQ(triangle.hasCutEdge, 0);

    const CPolygon2D wide = MakePolygon({{-1, 5}, {3, 5}, {3, 7}, {-1, 7}}, {0, 0, 1, 0});
    EXPECT_FLOAT_EQ(wide.radius, 2.0f);
    ExpectVec(wide.localCentre, 1, 6, "centre");
    ExpectVec(wide.worldCentre, 1, 6, "untransformed world centre");
    EXPECT_EQ(wide.hasCutEdge, 1);
    const CPolygon2D tall = MakePolygon({{0, 0}, {2, 0}, {2, 6}, {0, 6}});
    EXPECT_FLOAT_EQ(tall.radius, 3.0f);
}

TEST(Polygon2D, TransformPlacesWorldListsAndKeepsLocalUnits) {
    CPolygon2D square = Square(0, 0, 2);
    D3DXMATRIX world;
    D3DXMatrixRotationZ(&world, 3.14159265f / 2);  // x axis to y axis
    world._41 = 10;
    world._42 = 20;
    square.Transform(world);
    ExpectVec(square.worldVertices[1], 10, 22, "vertex (2,0)");
    ExpectVec(square.worldVertices[2], 8, 22, "vertex (2,2)");
    ExpectVec(square.worldNormals[2], 0, 1, "right edge now faces +y");
    ExpectVec(square.worldCentre, 9, 21, "centre");
    ExpectVec(square.localVertices[1], 2, 0, "local vertex");
    EXPECT_FLOAT_EQ(square.extents[2], 2.0f);
    EXPECT_FLOAT_EQ(square.radius, 1.0f);
}

TEST(Polygon2D, HalfTestsSeparateTouchingAndDisjointPolygons) {
    struct Case {
        const char* name;
        CPolygon2D a, b;
        bool aAgainstB, bAgainstA;
    };
    const std::array<Case, 5> cases = {{
        {"overlapping", Square(0, 0), Square(0.5f, 0), true, true},
        {"sharing an edge", Square(0, 0), Square(1, 0), false, false},
        {"apart", Square(0, 0), Square(3, 3), false, false},
        // Only the second half test finds the gap: a's edges all have some vertex of b behind them.
        {"triangle beside a corner", MakePolygon({{0, 0}, {4, 0}, {0, 4}}), Square(2.5f, 2.5f), true, false},
        {"empty against a square", CPolygon2D(), Square(0, 0), false, true},
    }};
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.OverlapsAlongEdgesOf(c.b), c.aAgainstB) << c.name;
        EXPECT_EQ(c.b.OverlapsAlongEdgesOf(c.a), c.bAgainstA) << c.name;
        EXPECT_EQ(CPolygon2D::Overlaps(c.a, c.b), c.aAgainstB && c.bAgainstA) << c.name;
    }
}

TEST(Polygon2D, ContainsPointWidensEveryEdgeByTheMargin) {
    const CPolygon2D square = Square(0, 0);
    EXPECT_TRUE(square.ContainsPoint({0.5f, 0.5f}, 0));
    EXPECT_TRUE(square.ContainsPoint({6, 0.5f}, 10));
    EXPECT_FALSE(square.ContainsPoint({0.5f, -11}, 10));
    EXPECT_FALSE(square.ContainsPoint({1.5f, 0.5f}, 0));
    EXPECT_TRUE(CPolygon2D().ContainsPoint({1e6f, -1e6f}, 0));
}

TEST(Polygon2D, ClipKeepsThePartInsideTheClipper) {
    std::vector<D3DXVECTOR2> region;
    ASSERT_EQ(ClipPolygon(region, Square(0, 0), Square(0.5f, 0.25f)), 4);
    float minX = 10, maxX = -10, minY = 10, maxY = -10;
    for (const D3DXVECTOR2& p : region) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    EXPECT_FLOAT_EQ(minX, 0.5f);
    EXPECT_FLOAT_EQ(maxX, 1.0f);
    EXPECT_FLOAT_EQ(minY, 0.25f);
    EXPECT_FLOAT_EQ(maxY, 1.0f);

    EXPECT_EQ(ClipPolygon(region, Square(0, 0), Square(5, 5)), 0);
    EXPECT_TRUE(region.empty());
    // A clipper without edges leaves the list alone.
    region.assign(2, D3DXVECTOR2(7, 7));
    EXPECT_EQ(ClipPolygon(region, Square(0, 0), CPolygon2D()), 2);
    EXPECT_EQ(region.size(), 2u);
}

TEST(Polygon2D, MinimumPenetrationPrefersEarlierAxesAndSkipsCutEdges) {
    const CPolygon2D a = Square(0, 0);
    const CPolygon2D b = Square(0.5f, 0);
    TPenetration best;
    ASSERT_TRUE(FindMinimumPenetration(a, b, best));
    // a's right edge and b's left edge both reach 0.5; the earlier (a's) wins.
    EXPECT_EQ(best.polygon, &a);
    EXPECT_EQ(best.edge, 2);
    EXPECT_FLOAT_EQ(best.depth, 0.5f);

    // With a's right edge a cut, the next best real axis is b's left edge.
    const CPolygon2D cut = MakePolygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 0, 1, 0});
    TPenetration next;
    ASSERT_TRUE(FindMinimumPenetration(cut, b, next));
    EXPECT_EQ(next.polygon, &b);
    EXPECT_EQ(next.edge, 0);
    EXPECT_FLOAT_EQ(next.depth, 0.5f);

    TPenetration none;
    EXPECT_FALSE(FindMinimumPenetration(a, Square(1, 0), none));
}

// Two equal consecutive vertices make an edge without direction: it gets no normal and no say in the
// tests, rather than a NaN that would poison them.
TEST(Polygon2D, ZeroLengthEdgeTakesNoPartInTheTests) {
    const CPolygon2D doubled = MakePolygon({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}});
    ExpectVec(doubled.worldNormals[2], 0, 0, "zero-length edge");
    for (float e : doubled.extents) EXPECT_FALSE(std::isnan(e));
    EXPECT_TRUE(CPolygon2D::Overlaps(doubled, Square(0.5f, 0.5f)));
    TPenetration best;
    EXPECT_TRUE(FindMinimumPenetration(doubled, Square(0.5f, 0.5f), best));
    EXPECT_TRUE(doubled.ContainsPoint({0.5f, 0.5f}, 0));
}

TEST(Polygon2D, CollideAppendsOneContactForTheOverlapRegion) {
    const CPolygon2D a = Square(0, 0);
    TPolygonContacts list;
    ASSERT_TRUE(a.Collide(Square(0.5f, 0), list));
    ASSERT_EQ(list.count, 1);
    const dContactGeom& geom = list.contacts[0].geom;
    EXPECT_NEAR(geom.normal[0], -1.0, 1e-6);  // a leaves b to the left
    EXPECT_NEAR(geom.normal[1], 0.0, 1e-6);
    EXPECT_EQ(geom.normal[2], 0.0);
    EXPECT_NEAR(geom.depth, 0.5, 1e-6);
    EXPECT_NEAR(geom.pos[0], 0.75, 1e-6);
    EXPECT_NEAR(geom.pos[1], 0.5, 1e-6);
    EXPECT_EQ(geom.pos[2], 0.0);

    // A second overlapping pair appends a second contact.
    ASSERT_TRUE(Square(0, 0, 2).Collide(Square(1.5f, 0.5f, 1), list));
    ASSERT_EQ(list.count, 2);
    EXPECT_NEAR(list.contacts[1].geom.normal[0], -1.0, 1e-6);
    EXPECT_NEAR(list.contacts[1].geom.depth, 0.5, 1e-6);

    EXPECT_FALSE(a.Collide(Square(1, 0), list));
    EXPECT_EQ(list.count, 2);
}

TEST(Polygon2D, CollideOnAFullListDropsTheContact) {
    TPolygonContacts list;
    list.count = TPolygonContacts::kCapacity;
    EXPECT_TRUE(Square(0, 0).Collide(Square(0.5f, 0.5f), list));
    EXPECT_EQ(list.count, TPolygonContacts::kCapacity);
}

// The bottom edge of a crosses the line of b's bottom edge almost along it (the outlines share an edge
// line up to rounding, as ships standing side by side do): the crossing is taken on the line, and the
// overlap still gets its contact.
TEST(Polygon2D, ClipAlmostAlongAnEdgeLineKeepsTheOverlap) {
    const CPolygon2D a = MakePolygon({{0.2f, -0.00001f}, {0.8f, 0.00001f}, {0.8f, 0.5f}, {0.2f, 0.5f}});
    const CPolygon2D b = Square(0, 0);
    std::vector<D3DXVECTOR2> region;
    ASSERT_GE(ClipPolygon(region, a, b), 4);
    for (const D3DXVECTOR2& p : region) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        EXPECT_GE(p.y, -0.00001f);
    }
    TPolygonContacts list;
    ASSERT_TRUE(a.Collide(b, list));
    ASSERT_EQ(list.count, 1);
    EXPECT_NEAR(list.contacts[0].geom.depth, 0.5, 1e-4);
    const dContactGeom& geom = list.contacts[0].geom;
    EXPECT_TRUE(geom.pos[0] > 0.2 && geom.pos[0] < 0.8 && geom.pos[1] > 0.0 && geom.pos[1] < 0.5);
}
