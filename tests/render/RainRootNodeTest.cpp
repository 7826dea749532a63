// The rain root: it follows the camera target in whole tiles, tints its meshes by the rain intensity
// and keeps its subtree out of the queues while it is dry.

#include "render/RainRootNode.h"

#include <gtest/gtest.h>

#include <cmath>

#include "FrameFixture.h"

namespace {

using RainRootNodeTest = skerrow::test::FrameFixture;

D3DXVECTOR3 PositionOf(const CSceneNode& node) { return {node.world._41, node.world._42, node.world._43}; }

TEST_F(RainRootNodeTest, TheRootSnapsToTheTileUnderTheCameraTarget) {
    const struct {
        D3DXVECTOR3 origin;
        D3DXVECTOR3 target;
        D3DXVECTOR3 position;
    } cases[] = {
        {{500, 200, 7}, {1499.99f, -600, 0}, {1500, -800, 0}},
        {{500, 200, 7}, {0, 0, 0}, {500, 200, 0}},
        // 0.49999 is added, not 0.5: exactly half a tile rounds down.
        {{500, 200, 7}, {500, -500, 0}, {500, 200, 0}},
        {{500, 200, 7}, {-1499.99f, 600, 0}, {-500, 1200, 0}},
        {{-250, 0, 0}, {1000, 0, 0}, {750, 0, 0}},
        // A root that starts at x = 0 has no tile: it stays where it started.
        {{0, 50, 3}, {1234, -5678, 0}, {0, 50, 0}},
        // Far outside the level the step stays defined: no integer conversion overflows.
        {{500, 200, 7}, {1e30f, -1e30f, 0}, {1e30f, -1e30f, 0}},
    };
    for (const auto& c : cases) {
        CRainRootNode root;
        root.motion.SetPosition(c.origin);
        game.target = c.target;
        D3DXMatrixIdentity(&ei.parentMatrix);
        root.UpdateWorldMatrix(false);
        EXPECT_FALSE(root.originPending);
        EXPECT_EQ(root.tileSize, 2 * std::fabs(c.origin.x));
        const D3DXVECTOR3 p = PositionOf(root);
        EXPECT_FLOAT_EQ(p.x, c.position.x) << c.target.x << " " << c.target.y;
        EXPECT_FLOAT_EQ(p.y, c.position.y) << c.target.x << " " << c.target.y;
        EXPECT_EQ(p.z, 0.0f);
        // The origin is kept: a later target moves the root from where it first stood.
        game.target = D3DXVECTOR3(0, 0, 0);
        D3DXMatrixIdentity(&ei.parentMatrix);
        root.UpdateWorldMatrix(false);
        EXPECT_TRUE(PositionOf(root) == D3DXVECTOR3(c.origin.x, c.origin.y, 0)) << c.origin.x;
    }
}

TEST_F(RainRootNodeTest, TheRainIntensityTintsTheMeshesAndDecidesWhetherTheSubtreeIsQueued) {
    const struct {
        std::int32_t rainCount;
        float rain;
        bool queued;
        float tint;
    } cases[] = {
        {1, 0.5f, false, 0.015f},
        // 2/100 in single precision lies just under the double 0.02.
        {2, 0.0f, false, 0.02f},
        {3, 0.0f, true, 0.03f},
        {0, 2.5f, true, 0.025f},
        {300, 0.0f, true, 1.0f},
    };
    for (const auto& c : cases) {
        game.rainCount = c.rainCount;
        game.environment.rain = c.rain;
        CRainRootNode root;
        root.motion.SetPosition(D3DXVECTOR3(100, 0, 0));
        CMeshNode drops;
        CSceneNode group;
        CMeshNode splashes;
        root.AddChild(&drops);
        root.AddChild(&group);
        group.AddChild(&splashes);
        D3DXMatrixIdentity(&ei.parentMatrix);
        root.UpdateWorldMatrix(true);
        for (const CMeshNode* mesh : {&drops, &splashes}) {
            EXPECT_EQ(mesh->castsShadows, 0);
            EXPECT_FLOAT_EQ(mesh->tint.x, c.tint) << c.rainCount << " " << c.rain;
            EXPECT_EQ(mesh->tint.w, mesh->tint.x);
        }
        EXPECT_EQ(group.tint, D3DXVECTOR4(1, 1, 1, 1));
        EXPECT_EQ(group.castsShadows, 1);

        CCamera camera;
        camera.forcedBBoxVisibility = 1;
        camera.ClearQueues();
        ei.cams = {&camera};
        root.PreprocessTree();
        ei.cams.clear();
        EXPECT_EQ(camera.renderQueueNum + camera.renderTQueueNum, c.queued ? 4 : 0) << c.rainCount << " " << c.rain;
    }

    // Without a game it never rains.
    SetGameWaterValues(nullptr);
    EXPECT_EQ(RainIntensity(), 0.0f);
}

}  // namespace
