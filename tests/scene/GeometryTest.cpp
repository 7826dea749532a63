/*
 * Tests the 3D geometry helpers: oriented box against box, triangle against box, triangle
 * collection, ray against triangle (two-sided and back-face culled), closest point on a triangle,
 * and the box-to-unit-cube frame. Boxes come from UnitBoxAt and BoxNode in SceneTestUtil, which
 * return objects holding a box built from a position and an optional rotation or scale. Most tests
 * run a table of named cases, and the box test checks each pair in both argument orders. kT0, kT1
 * and kT2 form one right triangle in the z=0 plane that the ray and closest-point tests share.
 */
#include "scene/Geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "SceneTestUtil.h"

namespace {

// Separation on the six face axes alone, to make sure a fixture really needs a cross axis.
bool FaceAxesSeparate(const CBoundingBox& a, const CBoundingBox& b) {
    // A separating-axis check limited to the six world face axes: the boxes are apart when the
    // centre offset projected on an axis exceeds the sum of both projected radii. The skew case
    // must survive this check, so it really does need one of the cross axes.
    const D3DXVECTOR3 delta = a.worldCentre - b.worldCentre;
    for (const CBoundingBox* box : {&a, &b})
        for (const auto& axis : box->worldAxes)
            if (std::fabs(Dot(axis, delta)) > a.ProjectedRadius(axis) + b.ProjectedRadius(axis)) return true;
    return false;
}

const D3DXVECTOR3 kT0(0, 0, 0), kT1(1, 0, 0), kT2(0, 1, 0);  // normal (0, 0, 1)

}  // namespace

TEST(Geometry, BoxBoxIntersection) {
    const D3DXMATRIX z45 = RotationZ(D3DX_PI / 4);
    const D3DXMATRIX x45 = RotationX(D3DX_PI / 4);
    const D3DXVECTOR3 diag = D3DXVECTOR3(1, 1, 1) / std::sqrt(3.0f);
    D3DXMATRIX scale2;
    D3DXMatrixScaling(&scale2, 2, 2, 2);
    struct Case {
        const char* name;
        D3DXVECTOR3 posB;
        const D3DXMATRIX* rotA;
        const D3DXMATRIX* rotB;
        bool expected;
    };
    // Unit boxes reach 1 from their centre, so faces touching at 2 still intersect. Turned 45
    // degrees about z, a corner reaches 1+sqrt(2)≈2.414, so 2.4 overlaps and 2.5 does not. Scaled
    // by 2, box b reaches from 2.9 down to 0.9, inside a.
    const std::array<Case, 8> cases = {{
        {"identical", {0, 0, 0}, nullptr, nullptr, true},
        {"touching faces", {2, 0, 0}, nullptr, nullptr, true},
        {"just apart", {2.0001f, 0, 0}, nullptr, nullptr, false},
        {"turned corner reaches", {2.4f, 0, 0}, &z45, nullptr, true},
        {"turned corner short", {2.5f, 0, 0}, &z45, nullptr, false},
        {"skew, overlapping", diag * 2.7f, &z45, &x45, true},
        {"skew, cross axis separates", diag * 2.9f, &z45, &x45, false},
        {"scaled owner reaches", {2.9f, 0, 0}, nullptr, &scale2, true},
    }};
    for (const auto& c : cases) {
        auto a = UnitBoxAt({0, 0, 0}, c.rotA);
        auto b = UnitBoxAt(c.posB, c.rotB);
        EXPECT_EQ(CBoundingBox::Intersects(a->box, b->box), c.expected) << c.name;
        // Intersection must not depend on argument order.
        EXPECT_EQ(CBoundingBox::Intersects(b->box, a->box), c.expected) << c.name << " (swapped)";
    }
    auto a = UnitBoxAt({0, 0, 0}, &z45);
    auto b = UnitBoxAt(diag * 2.9f, &x45);
    EXPECT_FALSE(FaceAxesSeparate(a->box, b->box));  // the fixture needs the cross axis
}

TEST(Geometry, TriangleBoxIntersection) {
    D3DXMATRIX scale2;
    D3DXMatrixScaling(&scale2, 2, 2, 2);
    struct Case {
        const char* name;
        D3DXVECTOR3 v0, v1, v2;
        bool scaled;
        bool expected;
    };
    // A triangle lying in the top face at z=1 touches, and the same one lifted by 0.001 does not.
    // Degenerate zero-area triangles are still tested by position.
    const std::array<Case, 9> cases = {{
        {"in the top face", {-0.5f, -0.5f, 1}, {0.5f, -0.5f, 1}, {0, 0.5f, 1}, false, true},
        {"lifted off the face", {-0.5f, -0.5f, 1.001f}, {0.5f, -0.5f, 1.001f}, {0, 0.5f, 1.001f}, false, false},
        {"cuts through, corners outside", {-10, -10, 0}, {10, -10, 0}, {0, 10, 0}, false, true},
        {"beside the box", {3, 0, 0}, {4, 0, 0}, {3, 1, 0}, false, false},
        {"inside", {-0.1f, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0.1f}, false, true},
        {"separated by an edge axis", {2.0f, -2.3f, -2.4f}, {0.2f, 2.2f, -0.6f}, {-1.4f, -0.4f, -2.4f}, false, false},
        {"zero area, crossing", {-3, 0, 0}, {3, 0, 0}, {0, 0, 0}, false, true},
        {"zero area, beside", {-3, 2, 0}, {3, 2, 0}, {0, 2, 0}, false, false},
        // World axes of length 2 reach to x = 2; the plane x = 1.5 lies inside.
        {"scaled box", {1.5f, -1, -1}, {1.5f, 1, -1}, {1.5f, 0, 1}, true, true},
    }};
    for (const auto& c : cases) {
        auto box = UnitBoxAt({0, 0, 0}, c.scaled ? &scale2 : nullptr);
        EXPECT_EQ(TriangleIntersectsBox(c.v0, c.v1, c.v2, box->box), c.expected) << c.name;
    }
}

TEST(Geometry, CollectTrianglesInBoxAppendsVerticesInOrder) {
    auto box = UnitBoxAt({0, 0, 0});
    std::vector<TTriangleRecord> tris(3);
    tris[0] = {{{-10, -10, 0}, {10, -10, 0}, {0, 10, 0}}, {}};
    tris[1] = {{{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}, {}};
    tris[2] = {{{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}}, {}};
    std::vector<D3DXVECTOR3> out{{9, 9, 9}};  // existing content is kept
    // Two of the three triangles touch the box, and each appends its three vertices in order after
    // the existing (9,9,9): 1+2×3=7 entries.
    EXPECT_EQ(CollectTrianglesInBox(tris, box->box, out), 2u);
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[1], tris[0].v[0]);
    EXPECT_EQ(out[3], tris[0].v[2]);
    EXPECT_EQ(out[4], tris[2].v[0]);
    EXPECT_EQ(out[6], tris[2].v[2]);
    // The pointer overload with a count of zero reports no triangles.
    EXPECT_EQ(CollectTrianglesInBox(tris.data(), 0, box->box, out), 0u);
}

TEST(Geometry, RayTriangle) {
    struct Case {
        const char* name;
        D3DXVECTOR3 origin, direction;
        bool twoSided, culled;
        float t, u, v;
    };
    // twoSided and culled give the expected result of each function, and t, u, v are checked only
    // when it hits. u follows kT1 (x) and v follows kT2 (y). Hits are refused 0.0005 from the
    // plane, the back face is hit only by the two-sided version, and edges and vertices count. The
    // distance is in units of the direction: from z=3 with direction length 2, the plane is
    // reached at t=1.5.
    const std::array<Case, 10> cases = {{
        {"front hit", {0.25f, 0.5f, 1}, {0, 0, -1}, true, true, 1, 0.25f, 0.5f},
        {"too close", {0.25f, 0.25f, 0.0005f}, {0, 0, -1}, false, false, 0, 0, 0},
        {"back face", {0.25f, 0.25f, -1}, {0, 0, 1}, true, false, 1, 0.25f, 0.25f},
        {"beside", {2, 2, 1}, {0, 0, -1}, false, false, 0, 0, 0},
        {"parallel", {0.25f, 0.25f, 1}, {1, 0, 0}, false, false, 0, 0, 0},
        {"pointing away", {0.25f, 0.25f, 1}, {0, 0, 1}, false, false, 0, 0, 0},
        {"grazing an edge", {0.5f, 0, 1}, {0, 0, -1}, true, true, 1, 0.5f, 0},
        {"grazing a vertex", {0, 0, 2}, {0, 0, -1}, true, true, 2, 0, 0},
        {"just past the hypotenuse", {0.5f, 0.5001f, 1}, {0, 0, -1}, false, false, 0, 0, 0},
        {"slanted, long direction", {0.25f, 0.25f, 3}, {0, 0, -2}, true, true, 1.5f, 0.25f, 0.25f},
    }};
    for (const auto& c : cases) {
        TRayHit hit;
        EXPECT_EQ(RayTriangleIntersect(c.origin, c.direction, kT0, kT1, kT2, hit), c.twoSided) << c.name;
        if (c.twoSided) {
            EXPECT_NEAR(hit.distance, c.t, 1e-5f) << c.name;
            EXPECT_NEAR(hit.u, c.u, 1e-5f) << c.name;
            EXPECT_NEAR(hit.v, c.v, 1e-5f) << c.name;
        }
        TRayHit culled;
        EXPECT_EQ(RayTriangleIntersectCulled(c.origin, c.direction, kT0, kT1, kT2, culled), c.culled) << c.name;
        if (c.culled) {
            EXPECT_NEAR(culled.distance, c.t, 1e-5f) << c.name;
            EXPECT_NEAR(culled.u, c.u, 1e-5f) << c.name;
            EXPECT_NEAR(culled.v, c.v, 1e-5f) << c.name;
        }
    }
    TRayHit hit;
    EXPECT_FALSE(RayTriangleIntersect({0, 0, 1}, {0, 0, -1}, kT0, kT0, kT0, hit));  // zero-area triangle
}

TEST(Geometry, ClosestPointRegions) {
    struct Case {
        const char* name;
        D3DXVECTOR3 p, expected;
    };
    // One point per region around the triangle: the interior projects straight down, points beside
    // an edge land on that edge, and points in a corner region land on that corner.
    const std::array<Case, 8> cases = {{
        {"above the interior", {0.25f, 0.25f, 1}, {0.25f, 0.25f, 0}},
        {"beyond V0", {-1, -1, 0.5f}, kT0},
        {"below edge V0V1", {0.5f, -1, 0}, {0.5f, 0, 0}},
        {"left of edge V0V2", {-1, 0.5f, 0}, {0, 0.5f, 0}},
        {"beyond V1 along the edge", {2, -1, 0}, kT1},
        {"outer region beside V1", {1.3f, -0.3f, 0}, kT1},
        {"outer region beside V2", {-0.3f, 1.3f, 0}, kT2},
        {"beyond edge V1V2", {1, 1, 1}, {0.5f, 0.5f, 0}},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(ClosestPointOnTriangle(kT0, kT1, kT2, c.p), c.expected);
    }
    // Zero-area triangles give a point on them, not NaN.
    ExpectNear(ClosestPointOnTriangle({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1.5f, 1, 0}), {1.5f, 0, 0});
    ExpectNear(ClosestPointOnTriangle({3, 3, 3}, {3, 3, 3}, {3, 3, 3}, {0, 0, 0}), {3, 3, 3});
}

TEST(Geometry, TriangleTouchesBoxInOwnerSpace) {
    const D3DXMATRIX z90 = RotationZ(D3DX_PI / 2);
    // Long along local x, which the owner turns onto world y.
    auto node = BoxNode({-3, -1, -1}, {3, 1, 1}, {10, 0, 0}, &z90);
    D3DXVECTOR3 out(0, 0, 0);
    EXPECT_TRUE(TriangleTouchesBox(node->box, out, {10.5f, -1, -1}, {10.5f, 1, -1}, {10.5f, 0, 1}));
    ExpectNear(out, {10.5f, 0, 0});
    // 2.5 away along world y is inside the long local axis; along world x it is not.
    EXPECT_TRUE(TriangleTouchesBox(node->box, out, {9, 2.5f, -1}, {11, 2.5f, -1}, {10, 2.5f, 1}));
    // On a miss, the out vector keeps its previous value.
    D3DXVECTOR3 untouched(7, 7, 7);
    EXPECT_FALSE(TriangleTouchesBox(node->box, untouched, {12.5f, -1, -1}, {12.5f, 1, -1}, {12.5f, 0, 1}));
    EXPECT_EQ(untouched, D3DXVECTOR3(7, 7, 7));

    CBoundingBox unit;
    // The first argument is the maximum corner and the second the minimum, as the frame test below
    // confirms. Points on a face are inside, and 0.0001 past it is not.
    unit.SetFromMinMax({1, 1, 1}, {-1, -1, -1});
    EXPECT_TRUE(PointInBoxExtents({1, -1, 0}, unit));
    EXPECT_FALSE(PointInBoxExtents({1.0001f, 0, 0}, unit));
}

TEST(Geometry, BoxFrameMapsTheUnitCube) {
    CBoundingBox box;
    box.SetFromMinMax({2, 4, 6}, {0, -2, 1});
    TBoxFrame frame;
    // worldToBox maps the minimum corner to (0,0,0) and the maximum to (1,1,1), and boxToWorld
    // inverts it. For example, (1,1,3.5) is halfway along each extent and maps to 0.5 on each.
    SetUpBoxFrame(frame, box);
    EXPECT_EQ(frame.box, &box);
    ExpectNear(TransformCoord({0, -2, 1}, frame.worldToBox), {0, 0, 0});
    ExpectNear(TransformCoord({2, 4, 6}, frame.worldToBox), {1, 1, 1});
    ExpectNear(TransformCoord({1, 1, 3.5f}, frame.worldToBox), {0.5f, 0.5f, 0.5f});
    ExpectNear(TransformCoord({1, 1, 1}, frame.boxToWorld), {2, 4, 6});
    ExpectNear(TransformCoord({0, 0, 0}, frame.boxToWorld), {0, -2, 1});

    // A flat box keeps every entry finite; its thin axis maps to the middle.
    CBoundingBox flat;
    // Zero extent along y. The frame must still be finite, and the thin axis maps to 0.5.
    flat.SetFromMinMax({2, 5, 2}, {0, 5, 0});
    SetUpBoxFrame(frame, flat);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_TRUE(std::isfinite(frame.worldToBox.m[r][c]));
            EXPECT_TRUE(std::isfinite(frame.boxToWorld.m[r][c]));
        }
    ExpectNear(TransformCoord({2, 5, 2}, frame.worldToBox), {1, 0.5f, 1});
}
