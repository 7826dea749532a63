// Oil stains: layers that follow their height, opaque queueing, and the draw without depth writes with
// the level's water light.

#include "render/OilStainNode.h"

#include <gtest/gtest.h>

#include <cmath>

#include "FrameFixture.h"

namespace {

using OilStainNodeTest = skerrow::test::FrameFixture;
using V = std::vector<float>;

TEST_F(OilStainNodeTest, HigherStainsGetLowerLayers) {
    const struct {
        float z;
        std::int32_t layer;
    } cases[] = {{1.8f, -1},  {2.0f, -1},          {2.25f, -2},          {2.3f, -2},         {3.0f, -5},
                 {-2.0f, 15}, {std::nanf(""), -1}, {1e30f, -1000000001}, {-1e30f, 999999999}};
    // Each quarter unit of height above 2 lowers the layer by one, truncated toward zero: 3.0 is
    // four steps, giving -5, while 2.3 still counts one and 1.8 none. NaN keeps -1, and the
    // extremes saturate near a billion steps.
    for (const auto& c : cases) EXPECT_EQ(OilStainLayer(c.z), c.layer) << c.z;

    // The layer comes from the height the stain had before the update.
    COilStainNode stain;
    // A fresh stain starts on layer -1 and casts no shadows.
    EXPECT_EQ(stain.layer, -1);
    EXPECT_EQ(stain.castsShadows, 0);
    EXPECT_EQ(stain.GetTypeName(), "OILSTAIN_NODE");
    // The old height 2.25 sits in the world matrix while the motion already points at 3.0.
    stain.world._43 = 2.25f;
    stain.motion.SetPosition(D3DXVECTOR3(0, 0, 3.0f));
    // An identity parent makes the new world height equal the motion's 3.0.
    D3DXMatrixIdentity(&ei.parentMatrix);
    EXPECT_TRUE(stain.UpdateWorldMatrix(true));
    // The first update leaves layer -2 from 2.25 even though the world height is now 3.0.
    EXPECT_EQ(stain.layer, -2);
    EXPECT_EQ(stain.world._43, 3.0f);
    // The second update starts from 3.0, so its layer is -5.
    stain.UpdateWorldMatrix(true);
    EXPECT_EQ(stain.layer, -5);
}

TEST_F(OilStainNodeTest, StainsQueueOpaqueAndDrawWithoutDepthWritesInTheMainPass) {
    COilStainNode stain;
    GiveCubeMesh(stain);
    // The stain is marked transparent to show that queuing puts it in the opaque queue and clears
    // the flag.
    stain.transparent = 1;
    stain.tint = D3DXVECTOR4(0.5f, 0.25f, 0, 1);
    CCamera camera;
    // Preprocess queues into the cameras listed here; the list is emptied afterwards so later
    // steps see none.
    ei.cams = {&camera};
    camera.forcedBBoxVisibility = 1;
    camera.ClearQueues();
    stain.Preprocess();
    ei.cams.clear();
    ASSERT_EQ(camera.renderQueueNum, 1);
    EXPECT_EQ(camera.renderTQueueNum, 0);
    EXPECT_EQ(stain.transparent, 0);

    TWaterFrameValues values;
    values.environment.waveDensity = 100000;
    values.environment.envPower = 100;
    values.environment.envMul = 200;
    values.environment.sunColor = {1, 0.5f, 0, 0};
    values.environment.specularColor = {1, 2, 3, 0};
    values.environment.specularPower = 40;
    SetWaterFrameValues(values);
    CCamera view;
    // The view's third column (0.6, 0.8, 0) is expected back as pixel register 14.
    view.view._13 = 0.6f;
    view.view._23 = 0.8f;
    view.view._33 = 0;
    TFrameRecord record;
    record.camera = &view;
    ei.frameData = &record;

    const TRenderQueueEntry& entry = camera.renderQueue[0];
    stain.tint = D3DXVECTOR4(0, 0, 0, 0);  // changed after queuing
    // Only pass 0 draws; the other passes must make no device calls.
    for (std::int32_t pass : {1, 2, 3}) {
        control->ClearLog();
        stain.Render(pass, &entry);
        EXPECT_TRUE(control->Log().empty()) << pass;
    }
    control->ClearLog();
    stain.Render(0, &entry);
    ei.frameData = nullptr;
    std::vector<std::string> states;
    for (const D3DCallRecord& r : control->Log()) {
        if (r.call == D3DCall::SetRenderState && r.index == D3DRS_ZWRITEENABLE)
            states.push_back(r.value ? "zwrite on" : "zwrite off");
        if (r.call == D3DCall::DrawIndexedPrimitive) states.push_back("draw");
    }
    // The material may set z writing itself; the stain turns it off last before its draw.
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ((std::vector<std::string>(states.end() - 3, states.end())),
              (std::vector<std::string>{"zwrite off", "draw", "zwrite on"}));
    // The queued tint reaches both shaders even though the node's tint was zeroed after queuing.
    EXPECT_EQ(Constant(D3DCall::SetPixelShaderConstantF, 6), (V{0.5f, 0.25f, 0, 1}));
    EXPECT_EQ(Constant(D3DCall::SetVertexShaderConstantF, 28), (V{0.5f, 0.25f, 0, 1}));
    EXPECT_EQ(Constant(D3DCall::SetPixelShaderConstantF, 14), (V{0.6f, 0.8f, 0, 0}));
    // The sun colour goes to c1, and the specular colour with its power in w goes to c5.
    EXPECT_EQ(Constant(D3DCall::SetPixelShaderConstantF, 1), (V{1, 0.5f, 0, 0}));
    EXPECT_EQ(Constant(D3DCall::SetPixelShaderConstantF, 5), (V{1, 2, 3, 40}));
    EXPECT_EQ(Constant(D3DCall::SetVertexShaderConstantF, 19)[0], 1.0f);
    const V c12 = Constant(D3DCall::SetPixelShaderConstantF, 12);
    ASSERT_EQ(c12.size(), 4u);
    EXPECT_EQ(c12[1], 1.0f);
    EXPECT_EQ(c12[2], 2.0f);
}

}  // namespace
