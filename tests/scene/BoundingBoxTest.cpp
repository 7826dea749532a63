#include "scene/BoundingBox.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "SceneTestUtil.h"
#include "core/Check.h"
#include "scene/Camera.h"

namespace {

// An axis-aligned "frustum" |x|, |y|, |z| <= 10, planes in the order -x, +x, -y, +y, -z, +z faces.
void BoxFrustum(CCamera& cam) {
    const D3DXVECTOR3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i) {
        cam.frustumNormals[i] = normals[i];
        cam.frustumDistances[i] = 10.0f;
    }
}

}  // namespace

TEST(BoundingBox, SetFromMinMaxBuildsTheLocalAndWorldBox) {
    CBoundingBox box;
    box.SetFromMinMax({1, 2, 3}, {-1, -2, -3});
    ExpectNear(box.centre, {0, 0, 0});
    ExpectNear(box.axes[0], {1, 0, 0});
    ExpectNear(box.axes[1], {0, 1, 0});
    ExpectNear(box.axes[2], {0, 0, 1});
    EXPECT_FLOAT_EQ(box.halfExtents[0], 1);
    EXPECT_FLOAT_EQ(box.halfExtents[1], 2);
    EXPECT_FLOAT_EQ(box.halfExtents[2], 3);
    EXPECT_FLOAT_EQ(box.GetVolume(), 48);
    ExpectNear(box.corners[5], {1, -2, 3});
    // Without an owner the world part is an exact copy.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(box.worldCorners[i], box.corners[i]);
    EXPECT_EQ(box.worldCentre, box.centre);
    EXPECT_EQ(box.GetMinorAxesMask(), 3);  // x and y are shorter than z
    EXPECT_NEAR(box.TransformedVectorLength(), std::sqrt(14.0f), 1e-5f);

    // Corners rebuilt from centre, axes and extents land where they were.
    CBoundingBox copy;
    copy.CopyFrom(box);
    copy.ComputeCorners();
    for (int i = 0; i < 8; ++i) ExpectNear(copy.corners[i], box.corners[i]);
}

TEST(BoundingBox, FlatBoxesKeepUnitAxes) {
    struct Case {
        D3DXVECTOR3 min, max;
    };
    const std::array<Case, 3> cases = {{{{-1, 0, -1}, {1, 0, 1}},   // flat in y
                                        {{0, -1, -1}, {0, 1, 1}},   // flat in x
                                        {{0, 0, -1}, {0, 0, 1}}}};  // a line along z
    for (const auto& c : cases) {
        CBoundingBox box;
        box.SetFromMinMax(c.max, c.min);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(std::sqrt(Dot(box.axes[i], box.axes[i])), 1.0f, 1e-6f);
            EXPECT_NEAR(std::sqrt(Dot(box.worldAxes[i], box.worldAxes[i])), 1.0f, 1e-6f);
        }
        EXPECT_NEAR(Dot(box.axes[0], box.axes[1]), 0.0f, 1e-6f);
        EXPECT_NEAR(Dot(box.axes[1], box.axes[2]), 0.0f, 1e-6f);
        EXPECT_FLOAT_EQ(box.GetVolume(), 0.0f);
    }
    CBoundingBox flat;
    flat.SetFromMinMax({1, 0, 1}, {-1, 0, -1});
    ExpectNear(flat.axes[1], {0, 1, 0});
    EXPECT_EQ(flat.halfExtents[1], 0.0f);
}

TEST(BoundingBox, WorldPartFollowsTheOwner) {
    const D3DXMATRIX rot = RotationZ(D3DX_PI / 2);
    auto node = BoxNode({-1, -2, -3}, {1, 2, 3}, {10, 0, 0}, &rot);
    const CBoundingBox& box = node->box;
    ExpectNear(box.worldCentre, {10, 0, 0});
    ExpectNear(box.worldAxes[0], {0, 1, 0});
    ExpectNear(box.worldAxes[1], {-1, 0, 0});

    // Scale is carried by the world axes, not by the half extents.
    D3DXMATRIX scaled;
    D3DXMatrixScaling(&scaled, 2, 2, 2);
    node->SetWorldMatrix(scaled);
    EXPECT_NEAR(Length(box.worldAxes[2]), 2.0f, 1e-6f);
    EXPECT_FLOAT_EQ(box.halfExtents[2], 3.0f);
    EXPECT_NEAR(box.TransformedVectorLength(), 2 * std::sqrt(14.0f), 1e-4f);

    CBoundingBox baked;
    baked.CopyFrom(box);  // no owner: world = local
    baked.worldAxes[2] = box.worldAxes[2];
    baked.BakeWorldToLocal();
    ExpectNear(baked.axes[2], {0, 0, 1});
    EXPECT_FLOAT_EQ(baked.halfExtents[2], 6.0f);
}

TEST(BoundingBox, UninitialisedBoxIsReportedAndLeftAlone) {
    CBoundingBox box;
    box.ComputeFromCorners();
    box.ComputeCorners();
    box.UpdateWorld();
    EXPECT_NE(CCheck<bool>::GetReportManager(), nullptr);
    EXPECT_FALSE(box.init);
    EXPECT_TRUE(box.IntersectsSegment(nullptr, {100, 100, 100}, {1, 0, 0}));  // never set: accepts
    EXPECT_EQ(box.TestFrustum(nullptr), 1);

    // An empty point list leaves the box unset rather than inside out.
    box.FitToPoints(nullptr, 0, 12, 0);
    const float none[3] = {0, 0, 0};
    box.FitToPoints(none, 0, 12, 0);
    EXPECT_FALSE(box.init);
}

TEST(BoundingBox, FitToPointsReadsStridedPositions) {
    // Position at byte offset 4 of a 20-byte vertex, deliberately unaligned to 8.
    unsigned char data[3 * 20] = {};
    const float pts[3][3] = {{1, 5, -2}, {-3, 0, 4}, {2, -1, 0}};
    for (int k = 0; k < 3; ++k) std::memcpy(data + k * 20 + 4, pts[k], 12);
    CBoundingBox box;
    box.FitToPoints(data, 3, 20, 4);
    ExpectNear(box.corners[0], {-3, -1, -2});
    ExpectNear(box.corners[7], {2, 5, 4});
}

TEST(BoundingBox, FrustumResults) {
    CCamera cam;
    BoxFrustum(cam);
    struct Case {
        float x;
        std::uint8_t expected;
    };
    // Unit boxes moved along x against the planes at x = ±10.
    const std::array<Case, 6> cases = {{
        {0, 2},
        {9, 2},   // s = r against the +x face: inside
        {10, 1},  // straddles
        {11, 1},  // s = -r: touching counts as intersecting
        {11.5f, 0},
        {-12, 0},
    }};
    for (const auto& c : cases) {
        auto node = UnitBoxAt({c.x, 0, 0});
        EXPECT_EQ(node->box.TestFrustum(&cam), c.expected) << "x = " << c.x;
        EXPECT_EQ(node->box.lastResult, c.expected);
    }
}

TEST(BoundingBox, FrustumTestStartsWithTheLastRejectingPlane) {
    CCamera cam;
    BoxFrustum(cam);
    // Outside both the +x plane (index 1) and the z >= -10 plane (index 4).
    auto node = UnitBoxAt({20, 0, -20});
    CBoundingBox& box = node->box;
    EXPECT_EQ(box.TestFrustum(&cam), 0);
    EXPECT_EQ(box.lastPlane, 1);  // first rejecting plane from 0
    box.lastPlane = 4;
    EXPECT_EQ(box.TestFrustum(&cam), 0);
    EXPECT_EQ(box.lastPlane, 4);  // tried first, so it stays the rejecting plane

    // The walk wraps from 5 to 0: a box outside only plane 1 is found starting from 4.
    auto other = UnitBoxAt({20, 0, 0});
    other->box.lastPlane = 4;
    EXPECT_EQ(other->box.TestFrustum(&cam), 0);
    EXPECT_EQ(other->box.lastPlane, 1);
    other->SetWorldMatrix(IdentityMatrix());
    EXPECT_EQ(other->box.TestFrustum(&cam), 2);
    EXPECT_EQ(other->box.lastPlane, 1);  // kept for next time
}

TEST(BoundingBox, SegmentTests) {
    auto node = UnitBoxAt({0, 0, 0});
    struct Case {
        D3DXVECTOR3 origin, direction;
        bool hit;
    };
    const std::array<Case, 7> cases = {{
        {{-5, 0, 0}, {1, 0, 0}, true},
        {{-5, 0, 0}, {-1, 0, 0}, false},        // pointing away
        {{-5, 3, 0}, {1, 0, 0}, false},         // outside the y slab, parallel to it
        {{-5, 0, 0}, {0.2f, 0, 0}, true},       // direction need not be unit length
        {{-5, -5, 0}, {1, 1, 0}, true},         // diagonal through the centre
        {{-5, -2.5f, 0}, {1, 1, 0}, false},     // diagonal passing the corner: cross axis rejects
        {{0.5f, 0.5f, 0.5f}, {0, 0, 1}, true},  // from inside
    }};
    for (const auto& c : cases)
        EXPECT_EQ(node->box.IntersectsSegment(nullptr, c.origin, c.direction), c.hit)
            << c.origin.x << "," << c.origin.y << " dir " << c.direction.x << "," << c.direction.y;
}

TEST(BoundingBox, ContainsBoxInOwnerSpace) {
    const D3DXMATRIX rot = RotationZ(D3DX_PI / 4);
    auto outer = BoxNode({-5, -5, -5}, {5, 5, 5}, {100, 0, 0}, &rot);
    auto touching = BoxNode({-5, -5, -5}, {5, 5, 0}, {100, 0, 0}, &rot);  // shares faces
    auto inner = UnitBoxAt({100, 0, 0});
    auto poking = UnitBoxAt({104, 3.5f, 0});  // would fit axis-aligned, not in the turned box
    EXPECT_TRUE(outer->box.ContainsBox(touching->box));
    EXPECT_TRUE(outer->box.ContainsBox(inner->box));
    EXPECT_FALSE(outer->box.ContainsBox(poking->box));
    EXPECT_FALSE(inner->box.ContainsBox(outer->box));

    // Boxes that differ from a contained one only in z: each face in z is tested on its own.
    const struct {
        float z;
        bool contained;
    } rows[] = {{4.0f, true}, {-4.0f, true}, {4.5f, false}, {-4.5f, false}};
    for (const auto& row : rows) {
        auto shifted = UnitBoxAt({100, 0, row.z});
        EXPECT_EQ(outer->box.ContainsBox(shifted->box), row.contained) << "z = " << row.z;
    }
}

TEST(BoundingBox, DistanceToPlane) {
    auto node = UnitBoxAt({0, 0, 5});
    const D3DXVECTOR3 up(0, 0, 1);
    EXPECT_FLOAT_EQ(node->box.DistanceToPlane(up, 0), 4.0f);     // above the plane z = 0
    EXPECT_FLOAT_EQ(node->box.DistanceToPlane(up, -10), -4.0f);  // below z = 10
    EXPECT_FLOAT_EQ(node->box.DistanceToPlane(up, -5), 0.0f);    // cut
    EXPECT_FLOAT_EQ(node->box.DistanceToPlane(up, -4), 0.0f);    // touching
}
