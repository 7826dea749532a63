/*
 * Checks CCamera and its descent, look-at and parallel kinds: fields of view from focal distance,
 * frustum planes, pick rays and depths, pool references, cloning, mirroring, and loading a camera
 * record from a byte stream. Records are produced with WriteZlmCamera into a CByteWriter and read
 * back through CByteReader, so the writer's layout and LoadFromChunk must agree. The render-queue
 * tests queue scene nodes, then read entries, capacities, depths and payloads straight from the
 * camera's queue arrays. TangentGuard pins the global view tangents that the focal-distance and
 * load tests depend on, and restores them afterwards.
 */
#include "scene/Camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/ByteStream.h"
#include "core/LogFile.h"
#include "scene/Controller.h"
#include "scene/SceneNode.h"
#include "SceneTestUtil.h"
#include "support/ScopedValue.h"
#include "writers/ZlmWriter.h"

using skerrow::writers::WriteZlmCamera;
using skerrow::writers::ZlmCamera;

namespace {

constexpr float kPi = 3.14159265358979f;

// A 45-degree vertical view at 4:3 for the life of the object.
struct TangentGuard {
    // tan(pi/8) ≈ 0.4142 is half the tangent height of a 45-degree view; multiplying by 4/3 gives
    // ≈ 0.5523, the value the fovX check uses.
    skerrow::test::ScopedValue<float> v{gViewTangentVertical, std::tan(kPi / 8)};
    skerrow::test::ScopedValue<float> h{gViewTangentHorizontal, std::tan(kPi / 8) * 4.0f / 3.0f};
};

}  // namespace

TEST(Camera, FocalDistanceGivesTheFieldsOfView) {
    TangentGuard tangents;
    CCamera cam;
    // The field of view is twice the arctangent of tangent over focal distance, so at 1 it is
    // 2·atan(0.4142) = pi/4; doubling the focal distance halves the tangent.
    cam.SetFocalDistance(1.0f);
    EXPECT_NEAR(cam.fovY, kPi / 4, 1e-6);
    EXPECT_NEAR(cam.fovX, 2 * std::atan(0.5523f), 1e-4);
    cam.SetFocalDistance(2.0f);
    EXPECT_NEAR(cam.fovY, 2 * std::atan(std::tan(kPi / 8) / 2), 1e-6);
    EXPECT_FLOAT_EQ(cam.focalDistanceX, 2.0f);
}

TEST(Camera, DescentFrustumPlaneDistances) {
    CCameraDescent cam;
    cam.fovX = cam.fovY = kPi / 2;
    cam.SetClipPlanes(10, 5000);
    cam.UpdateAll();
    const D3DXVECTOR3 p(0, 100, 0);
    float distances[6];
    for (int i = 0; i < 6; ++i) distances[i] = Dot(cam.frustumNormals[i], p) + cam.frustumDistances[i];
    // With 90-degree fields each side plane leans 45 degrees, so a point 100 along the view axis
    // lies 100·sin45 ≈ 70.71 inside it; plane 2 gives 100 − 10 = 90 and plane 3 gives 5000 − 100 =
    // 4900.
    const float expected[6] = {70.7107f, 70.7107f, 90.0f, 4900.0f, 70.7107f, 70.7107f};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(distances[i], expected[i], expected[i] * 1e-4f) << "plane " << i;
    // Behind the camera and beyond the far plane are outside.
    EXPECT_LT(Dot(cam.frustumNormals[2], D3DXVECTOR3(0, -1, 0)) + cam.frustumDistances[2], 0);
    EXPECT_LT(Dot(cam.frustumNormals[3], D3DXVECTOR3(0, 6000, 0)) + cam.frustumDistances[3], 0);

    // The centre of the screen picks along the view direction.
    ExpectNear(cam.GetPickRay(0, 0), cam.forward);
    ExpectNear(cam.GetPickRay(0, 0), {0, 1, 0});  // unturned, the camera looks along +y
    EXPECT_NEAR(cam.GetViewDepth({0, 100, 0}), 100.0f, 1e-4);
}

TEST(Camera, TargetCameraLooksAtItsTargetWithZUp) {
    CCameraTarget cam;
    cam.eye = {0, -50, 0};
    cam.target = {0, 0, 0};
    // The eye sits 50 below the target on y, so forward is +y; a point at y = 10 is 10 − (−50) =
    // 60 deep.
    cam.Update();
    ExpectNear(cam.GetForward(), {0, 1, 0});
    ExpectNear(cam.GetUp(), {0, 0, 1});
    ExpectNear(cam.GetPosition(), {0, -50, 0}, 1e-3f);
    EXPECT_NEAR(cam.GetViewDepth({0, 10, 0}), 60.0f, 1e-3);
    const D3DXVECTOR3 projected = cam.ProjectPoint({0, 10, 0});
    // The point lies on the view axis, so it projects to x = 0, and its depth falls strictly
    // between 0 and 1.
    EXPECT_NEAR(projected.x, 0, 1e-5);
    EXPECT_GT(projected.z, 0);
    EXPECT_LT(projected.z, 1);
}

TEST(Camera, PoolReferencesNeverGoBelowZero) {
    CCamera cam;
    CLogCapture log;
    // Releasing at zero logs the failed check and leaves the count at zero instead of going
    // negative.
    cam.ReleasePoolRef();
    EXPECT_EQ(cam.GetPoolRefs(), 0);
    EXPECT_NE(log.Joined().find("Expression 'poolRefs>0' failed in '.\\core\\Camera', line: 50"), std::string::npos);
    cam.AddPoolRef();
    cam.AddPoolRef();
    cam.ReleasePoolRef();
    EXPECT_EQ(cam.GetPoolRefs(), 1);
}

TEST(Camera, CloneOfAParallelCameraIsALookAtCameraWithItsMatrices) {
    CCameraParalell parallel;
    parallel.eye = {1, 2, 3};
    parallel.parallelHalfWidth = 50;
    parallel.evaluator = std::make_unique<CShadowEvaluator>();
    parallel.Update();
    // Clone returns a new camera that the caller owns, hence the unique_ptr.
    std::unique_ptr<CCamera> copy(parallel.Clone(nullptr));
    EXPECT_EQ(copy->GetType(), 2);
    // The projection is copied byte for byte, while the evaluator is a separate object and the id
    // is fresh.
    EXPECT_EQ(std::memcmp(&copy->projection, &parallel.projection, sizeof(D3DXMATRIX)), 0);
    EXPECT_FLOAT_EQ(copy->parallelHalfWidth, 50);
    ASSERT_NE(copy->evaluator.get(), nullptr);
    EXPECT_NE(copy->evaluator.get(), parallel.evaluator.get());
    EXPECT_NE(copy->id, parallel.id);
    // An orthographic projection puts 1 / halfWidth = 1/50 in _11 and 0 in _34, so there is no
    // perspective divide.
    EXPECT_FLOAT_EQ(parallel.projection._11, 1.0f / 50);
    EXPECT_FLOAT_EQ(parallel.projection._34, 0.0f);  // orthographic
}

TEST(Camera, DescentMirrorAndRotation) {
    CCameraDescent cam;
    cam.position = {1, 2, 3};
    // Mirroring negates z only: (1, 2, 3) becomes (1, 2, −3) and up stays +z.
    cam.Mirror();
    ExpectNear(cam.position, {1, 2, -3});
    ExpectNear(cam.up, {0, 0, 1});
    const float half = std::sqrt(0.5f);
    cam.SetRotation(D3DXQUATERNION(0, 0, half, half));
    D3DXQUATERNION back;
    cam.GetRotation(back);
    // q and −q are the same rotation, so only the magnitude of z is compared.
    EXPECT_NEAR(std::fabs(back.z), half, 1e-5);
    cam.MoveLocal(1, 0, 0);
    ExpectNear(cam.position, D3DXVECTOR3(1, 2, -3) + cam.forward);
    // Worked by hand from the rows of the quarter turn about z: up is row 2, (-1, 0, 0); forward is minus
    // row 3, (0, 0, -1); the first local move goes along forward.
    ExpectNear(cam.up, {-1, 0, 0});
    ExpectNear(cam.forward, {0, 0, -1});
    ExpectNear(cam.position, {1, 2, -4});
}

TEST(Camera, RecordLoadKeepsTheEngineClipPlanes) {
    TangentGuard tangents;
    struct Case {
        ZlmCamera record;
        float focalX, focalY;
    };
    // A positive second value sets both focal distances (10, 10); −1 makes the loader take the
    // next two values instead (4, 6). The remaining values differ between the cases, yet near and
    // far come out 10 and 30000 in both.
    Case cases[] = {
        {{"cut1", 10.0f, 0, 0, 3.0f, 0}, 10.0f, 10.0f},
        {{"cut2", -1.0f, 4.0f, 6.0f, 700.0f, 42}, 4.0f, 6.0f},  // unknown controller kind: the base one
    };
    for (const Case& c : cases) {
        CByteWriter out;
        WriteZlmCamera(out, c.record);
        // The trailing word must be left unread: the loader reports exactly the record's size, the
        // total less these 4 bytes.
        out.I32(0x12345678);  // the next record
        CByteReader reader(out.Buffer().data(), out.Size());
        CCameraDescent cam;
        const std::int32_t used = cam.LoadFromChunk(reader);
        EXPECT_EQ(used, static_cast<std::int32_t>(out.Size() - 4)) << c.record.name;
        EXPECT_EQ(cam.name, c.record.name);
        EXPECT_FLOAT_EQ(cam.focalDistanceX, c.focalX);
        EXPECT_FLOAT_EQ(cam.focalDistanceY, c.focalY);
        EXPECT_FLOAT_EQ(cam.nearPlane, 10.0f);
        EXPECT_FLOAT_EQ(cam.farPlane, 30000.0f);
        // Case one gives 2·atan2(0.4142, 10); case two uses the Y focal distance of 6.
        EXPECT_NEAR(cam.fovY, 2 * std::atan2(gViewTangentVertical, c.focalY), 1e-6);
        ASSERT_NE(cam.controller, nullptr);
        // The camera holds the only reference to the controller it made.
        EXPECT_EQ(cam.controller->refCount, 1);
    }
}

TEST(Camera, TruncatedRecordsFailWithoutReadingPastTheEnd) {
    CByteWriter out;
    WriteZlmCamera(out, {"cut", -1.0f, 4.0f, 6.0f, 1.0f, 0});
    const std::vector<std::uint8_t> full = out.Take();
    // Every strict prefix, from 0 bytes up to one byte short, must yield a negative result.
    for (std::size_t n = 0; n < full.size(); ++n) {
        // A heap copy of exactly n bytes, so any read past it is caught.
        std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[n]);
        std::copy_n(full.begin(), n, bytes.get());
        CByteReader reader(bytes.get(), n);
        CCameraDescent cam;
        EXPECT_LT(cam.LoadFromChunk(reader), 0) << n;
    }
    FreeControllerPrototypes();
}

// --- Render queues ---------------------------------------------------------------------------------------

TEST(CameraQueues, OpaqueQueueGrowsByHalfAndKeepsItsEntries) {
    CCamera cam;
    std::vector<std::unique_ptr<CSceneNode>> nodes;
    for (int i = 0; i < 601; ++i) {
        nodes.push_back(std::make_unique<CSceneNode>());
        nodes.back()->sortKey = static_cast<std::uint64_t>(i);
        cam.QueueNodeByDepth(nodes.back().get(), {0, 0, 0});
    }
    // The 601st entry overflows 600 slots, and growing by half gives 900.
    EXPECT_EQ(cam.renderQueueSize, 900);
    EXPECT_EQ(cam.renderQueueNum, 601);
    for (int i = 0; i < 601; ++i) {
        const TRenderQueueEntry& e = cam.renderQueue[static_cast<std::size_t>(i)];
        ASSERT_EQ(e.sortKey, static_cast<std::uint64_t>(i));
        ASSERT_EQ(e.depth, 100.0f);
        ASSERT_EQ(e.camera, &cam);
    }
    // The unused tail of the grown array also points back at the camera.
    EXPECT_EQ(cam.renderQueue[899].camera, &cam);
}

TEST(CameraQueues, RenderThreadAppendGrowsOneSlotEarly) {
    CCamera cam;
    cam.renderSide = true;
    TRenderQueueEntry source;
    source.depth = 3.5f;
    source.layer = 2;
    for (int i = 0; i < 199; ++i) cam.AddRenderEntry(source, true);
    EXPECT_EQ(cam.renderTQueueSize, 200);
    // The 200th append into a 200-slot queue grows it to 298, rather than waiting for an overflow.
    cam.AddRenderEntry(source, true);
    EXPECT_EQ(cam.renderTQueueSize, 298);
    EXPECT_EQ(cam.renderTQueueNum, 200);
    EXPECT_EQ(cam.renderTQueue[199].depth, 3.5f);
    EXPECT_EQ(cam.renderTQueue[199].camera, &cam);
}

// A node whose entries carry a payload of three numbers.
struct PayloadNode : CSceneNode {
    // The base fill runs first; the three values are then attached through the render arena.
    void FillRenderEntry(TRenderQueueEntry& entry, CRenderArena& arena) override {
        CSceneNode::FillRenderEntry(entry, arena);
        entry.SetPayload(arena, values, 3);
    }
    std::int32_t values[3] = {1, 2, 3};
};

TEST(CameraQueues, EntriesMovedToARenderSideCameraTakeTheirCopiesAlong) {
    CCamera particles, main;
    main.renderSide = true;
    PayloadNode node;
    node.transparent = 1;
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 0, 7, 0);
    node.SetWorldMatrix(world);
    particles.QueueNode(&node, 1.0f);
    // The node moves on after it was queued; the source camera is emptied and filled again.
    D3DXMatrixTranslation(&world, 0, 99, 0);
    node.SetWorldMatrix(world);
    const bool pivot = gPivotSortTransparent;
    gPivotSortTransparent = true;
    // Pivot sorting is on only for this move and is restored straight away.
    main.AddRenderEntry(particles.renderTQueue[0], true);
    gPivotSortTransparent = pivot;
    // Clearing, requeueing and editing values[0] would show through if the moved entry shared the
    // source's payload.
    particles.ClearQueues();
    node.values[0] = 40;
    particles.QueueNode(&node, 1.0f);

    const TRenderQueueEntry& moved = main.renderTQueue[0];
    EXPECT_EQ(moved.camera, &main);
    EXPECT_FLOAT_EQ(moved.depth, 7.0f);  // the height it was queued at
    const auto values = moved.Payload<std::int32_t>();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[2], 3);
    EXPECT_NE(moved.payload, particles.renderTQueue[0].payload);
}

TEST(CameraQueues, TransparentDepthsAndTheWarningThreshold) {
    CCamera cam;  // identity view: view depth is the world z
    CSceneNode boxed, bare, opaque;
    boxed.transparent = bare.transparent = 1;
    boxed.hasBox = 1;
    boxed.box.SetFromMinMax({1, 1, 9}, {-1, -1, 7});  // centre z = 8
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 5, 7, 9);
    bare.SetWorldMatrix(world);

    cam.QueueNodeByDepth(&boxed, {0, 0, 100});
    cam.QueueNodeByDepth(&bare, {0, 0, 42});
    cam.QueueNodeByDepth(&opaque, {0, 0, 42});
    // The boxed node's depth is its box centre, (7 + 9) / 2 = 8, not the given point's 100.
    EXPECT_FLOAT_EQ(cam.renderTQueue[0].depth, 8.0f);
    EXPECT_FLOAT_EQ(cam.renderTQueue[1].depth, 42.0f);  // no box: the given point
    EXPECT_FLOAT_EQ(cam.renderQueue[0].depth, 100.0f);
    // The inverse of a translation by (5, 7, 9) carries −5 and −7 in its last row.
    ExpectNear({cam.renderTQueue[1].invWorld._41, cam.renderTQueue[1].invWorld._42, 0}, {-5, -7, 0});

    gPivotSortTransparent = true;
    cam.QueueNodeByDepth(&bare, {0, 0, 42});
    gPivotSortTransparent = false;
    // With pivot sorting, the bare node's depth is 7 from its world translation rather than the
    // given 42.
    EXPECT_FLOAT_EQ(cam.renderTQueue[2].depth, 7.0f);

    const std::int32_t saved = gTransparentWarningThreshold;
    // After the warning is logged, the threshold is raised to 1000; the saved value is restored at
    // the end.
    gTransparentWarningThreshold = 250;
    CLogCapture log;
    for (int i = 0; i < 600; ++i) cam.QueueNode(&bare, 1.0f);
    EXPECT_EQ(gTransparentWarningThreshold, 1000);
    const std::string text = log.Joined();
    EXPECT_NE(text.find("Too many objects in transparent queue:\n"), std::string::npos);
    EXPECT_NE(text.find("done\n"), std::string::npos);
    gTransparentWarningThreshold = saved;
}

TEST(CameraQueues, VisibilityRules) {
    CCamera cam;
    CBoundingBox far;
    far.SetFromMinMax({1, 1, 1}, {-1, -1, -1});
    for (int i = 0; i < 6; ++i) {
        cam.frustumNormals[i] = {1, 0, 0};
        // The boxes here reach only |x| ≤ 1, so every plane gives at most 1 − 100 = −99.
        cam.frustumDistances[i] = -100.0f;  // everything is outside
    }
    EXPECT_FALSE(CCamera::IsBoxVisible(&far, &cam));
    // A missing box counts as visible unless visibility is forced.
    EXPECT_TRUE(CCamera::IsBoxVisible(nullptr, &cam));
    cam.forcedBBoxVisibility = 1;
    EXPECT_TRUE(CCamera::IsBoxVisible(&far, &cam));
    // −1 hides even a node without a box, the opposite of forcing with 1.
    cam.forcedBBoxVisibility = -1;
    EXPECT_FALSE(CCamera::IsBoxVisible(nullptr, &cam));
}
