// Point lights: the light pool's box on the water and its draw with the light, the wave field and the
// sea floor, as the light was queued.

#include "render/PointLightNode.h"

#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "scene/ObjectNode.h"

namespace {

using PointLightNodeTest = skerrow::test::FrameFixture;
using V = std::vector<float>;

TEST_F(PointLightNodeTest, OnlyALightWithSomeColourDrawsAndOnlyInTheMainPass) {
    CPointLightNode light;
    GiveCubeMesh(light);
    EXPECT_EQ(light.castsShadows, 0);
    EXPECT_EQ(light.GetType(), NODE_MESH);
    EXPECT_EQ(light.GetTypeName(), "POINTLIGHT_NODE");
    struct Case {
        D3DXVECTOR4 colour;
        std::int32_t pass;
        bool drawn;
    };
    const Case cases[] = {
        {{0, 0, 0.005f, 5}, 0, false},
        // The float 0.01 lies just under the double 0.01 the sum is compared with.
        {{0, 0, 0.01f, 5}, 0, false},
        {{0, 0, 0.02f, 5}, 0, true},
        {{0.004f, 0.004f, 0.004f, 5}, 0, true},
        {{1, 1, 1, 5}, 1, false},
        {{1, 1, 1, 5}, 2, false},
        {{1, 1, 1, 5}, 3, false},
    };
    for (const Case& c : cases) {
        light.SetColour(c.colour.x, c.colour.y, c.colour.z, c.colour.w);
        CCamera camera;
        camera.QueueNode(&light, 100);
        control->ClearLog();
        light.Render(c.pass, &camera.renderQueue[0]);
        EXPECT_EQ(Calls(D3DCall::DrawIndexedPrimitive).size(), c.drawn ? 1u : 0u) << c.colour.z << " " << c.pass;
    }
}

TEST_F(PointLightNodeTest, TheLightDrawsWithTheColourAndPlaceItWasQueuedWith) {
    CPointLightNode light;
    GiveCubeMesh(light);
    light.SetColour(1, 0.5f, 0.25f, 40);
    light.world._41 = 100;
    light.world._42 = 200;
    light.world._43 = 3;
    TWaterFrameValues values;
    values.environment.waveDensity = 100000;
    values.environment.envPower = 100;
    values.environment.depthShallow = 7;
    SetWaterFrameValues(values);
    RenderWaterWaves(UpdateWaterWaves(1.0f));

    CCamera camera;
    camera.QueueNode(&light, 100);
    // The main thread moves on while the frame is drawn.
    light.SetColour(0, 0, 0, 1);
    light.world._41 = -1;
    control->ClearLog();
    light.Render(0, &camera.renderQueue[0]);
    const auto draws = Calls(D3DCall::DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    const TWaterState& s = WaterState();
    EXPECT_EQ(draws[0].draw.textures[5], s.waveTargets[s.currentTarget.load()]->texture.Get());
    EXPECT_EQ(draws[0].draw.textures[6], s.seaFloorTexture->texture.Get());
    EXPECT_EQ(Constant(D3DCall::SetVertexShaderConstantF, 4), (V{100, 200, 3, 40}));
    EXPECT_EQ(Constant(D3DCall::SetPixelShaderConstantF, 0), (V{100, 200, 3, 40}));
    EXPECT_EQ(Constant(D3DCall::SetPixelShaderConstantF, 1), (V{1, 0.5f, 0.25f, 40}));
    // The world matrix goes transposed: its position is the fourth column.
    EXPECT_EQ(Constant(D3DCall::SetVertexShaderConstantF, 26), (V{1, 0, 0, 100}));
    EXPECT_EQ(Constant(D3DCall::SetVertexShaderConstantF, 29), (V{0, 0, 0, 1}));
    EXPECT_EQ(Constant(D3DCall::SetVertexShaderConstantF, 25)[2], 1.0f / 2304);
    EXPECT_EQ(Constant(D3DCall::SetVertexShaderConstantF, 19)[0], 1.0f);
    EXPECT_EQ(Constant(D3DCall::SetPixelShaderConstantF, 12)[1], 1.0f);
    // The lights set the water run up to c13; c14 is the frame's.
    EXPECT_NE(Constant(D3DCall::SetPixelShaderConstantF, 14), (V{7, 0, 0, 0}));
    // Afterwards the wave and floor stages are free and the wave sampler wraps again.
    DWORD address = 0;
    device->GetSamplerState(5, D3DSAMP_ADDRESSU, &address);
    EXPECT_EQ(address, static_cast<DWORD>(D3DTADDRESS_WRAP));
    IDirect3DBaseTexture9* bound = nullptr;
    device->GetTexture(5, &bound);
    EXPECT_EQ(bound, nullptr);
}

TEST_F(PointLightNodeTest, ThePoolsBoxNeverReachesBelowTheWaterAndWidensItsObject) {
    const struct {
        float z, radius;
        float bottom, top;  // world heights of the box
    } cases[] = {{2, 5, 0, 7}, {10, 5, 5, 15}, {-1, 5, 0, 4}};
    for (const auto& c : cases) {
        CObjectNode object;
        CPointLightNode light;
        object.AddChild(&light);
        light.SetColour(1, 1, 1, c.radius);
        light.motion.SetPosition(D3DXVECTOR3(30, 40, c.z));
        D3DXMatrixIdentity(&ei.parentMatrix);
        EXPECT_TRUE(light.UpdateWorldMatrix(true));
        ASSERT_EQ(light.hasBox, 1);
        const float half = light.box.ProjectedRadius(D3DXVECTOR3(0, 0, 1));
        EXPECT_FLOAT_EQ(light.box.worldCentre.z - half, c.bottom) << c.z;
        EXPECT_FLOAT_EQ(light.box.worldCentre.z + half, c.top) << c.z;
        EXPECT_FLOAT_EQ(light.box.worldCentre.x, 30) << c.z;
        // The object's boundary follows its light.
        ASSERT_EQ(object.hasBox, 1);
        EXPECT_FLOAT_EQ(object.box.worldCentre.z - object.box.ProjectedRadius(D3DXVECTOR3(0, 0, 1)), c.bottom);
    }
}

}  // namespace
