#include "render/ShadowMaster.h"

#include <gtest/gtest.h>

#include <cmath>

#include "EngineFixture.h"
#include "render/TextureManager.h"
#include "scene/BoundingBox.h"
#include "scene/Lights.h"
#include "scene/SceneNode.h"

namespace {

// A caster that records the passes it is drawn in.
struct Caster : CSceneNode {
    explicit Caster(std::int32_t t) : type(t) {}
    std::int32_t GetType() const override { return type; }
    std::int32_t Render(std::int32_t pass, const TRenderQueueEntry*) override {
        passes.push_back(pass);
        drawnAs = ei.drawNode;
        return 0;
    }
    std::int32_t type;
    std::vector<std::int32_t> passes;
    const CSceneNode* drawnAs = nullptr;
};

class ShadowMasterTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Write("shaders/shadowShader.fx", kPlainFx);
        Write("materials/shadow.mtl", "shader = \"shadowShader\"\npass {\n}\n");
        StartEngine();
        SetLight(0, 0, -1);
        ei.shadowScale = 3.0f;
    }
    void TearDown() override {
        ei.shadowsOff = ei.showTextureSizes = ei.showShadowMap = 0;
        ei.hwShadowMapSupport = ei.hwShadows = 0;
        EngineTest::TearDown();
    }
    void SetLight(float x, float y, float z) { engine->globalDirLight->light.Direction = {x, y, z}; }

    static bool Finite(const D3DXMATRIX& m) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (!std::isfinite(m(r, c))) return false;
        return true;
    }
};

TEST_F(ShadowMasterTest, TheCameraSnapsToWholeTexelsAndLooksAlongTheLight) {
    CRkShadowMaster& master = Shadow();
    struct Case {
        float focus;
        float snapped;
    };
    for (const Case& c : {Case{10, 9}, Case{-10, -9}, Case{2.9f, 0}, Case{3, 3}}) {
        auto* camera = static_cast<CCameraShadow*>(master.FitShadowCamera(nullptr, c.focus, c.focus, 55));
        EXPECT_FLOAT_EQ(camera->eye.x, c.snapped) << c.focus;
        EXPECT_FLOAT_EQ(camera->eye.y, c.snapped) << c.focus;
        EXPECT_FLOAT_EQ(camera->eye.z, 800.0f) << c.focus;
    }

    // Straight down: the bounds are the map's square, 1536 each side of the focus, from 0 to 800 high.
    master.FitShadowCamera(nullptr, 10, -10, 0);
    const CBoundingBox& b = *master.shadowBounds;
    EXPECT_NEAR(b.corners[0].x, 9 - 1536.0f, 1e-3);
    EXPECT_NEAR(b.corners[0].y, -9 - 1536.0f, 1e-3);
    EXPECT_NEAR(b.corners[0].z, 0.0f, 1e-3);
    EXPECT_NEAR(b.corners[7].x, 9 + 1536.0f, 1e-3);
    EXPECT_NEAR(b.corners[7].z, 800.0f, 1e-3);
    // The focus maps to the map's centre (half a texel on) at the far depth plus the bias.
    D3DXVECTOR4 p;
    const D3DXVECTOR4 focus(9, -9, 0, 1);
    D3DXVec4Transform(&p, &focus, &master.shadowMatrix);
    EXPECT_NEAR(p.x / p.w, 0.5f + 0.5f / 1024, 1e-5);
    EXPECT_NEAR(p.y / p.w, 0.5f + 0.5f / 1024, 1e-5);
    EXPECT_NEAR(p.z / p.w, 1.0f - 0.01f, 1e-5);
    EXPECT_EQ(master.lightVector, D3DXVECTOR4(0, 0, -1, 0));

    // A slanted sun grows the bounds by the shear over 400 units and moves the camera back along it.
    SetLight(0.5f, 0, -1);
    auto* camera = static_cast<CCameraShadow*>(master.FitShadowCamera(nullptr, 0, 0, 0));
    EXPECT_FLOAT_EQ(camera->eye.x, -400.0f);
    EXPECT_NEAR(b.corners[7].x, 1536 + 200.0f, 1e-3);
    EXPECT_NEAR(b.corners[7].y, 1536.0f, 1e-3);
    // The sheared view keeps every point of one vertical light ray on one map texel.
    D3DXVECTOR3 a, c;
    const D3DXVECTOR3 ground(100, 0, 0), above(50, 0, 100);
    D3DXVec3TransformCoord(&a, &ground, &camera->viewProj);
    D3DXVec3TransformCoord(&c, &above, &camera->viewProj);
    EXPECT_NEAR(a.x, c.x, 1e-5);
    EXPECT_NEAR(a.y, c.y, 1e-5);
}

TEST_F(ShadowMasterTest, AHorizontalSunGivesAFiniteView) {
    SetLight(1, 0, 0);
    CCamera* camera = Shadow().FitShadowCamera(nullptr, 0, 0, 0);
    EXPECT_TRUE(Finite(camera->view));
    EXPECT_TRUE(Finite(camera->viewProj));
    EXPECT_TRUE(Finite(Shadow().shadowMatrix));
}

TEST_F(ShadowMasterTest, OnlyCastersWithANonNegativeOrderAreDrawnInPassOne) {
    CRkShadowMaster& master = Shadow();
    CCamera* fitted = master.FitShadowCamera(nullptr, 0, 0, 0);
    std::unique_ptr<CCamera> frame(fitted->Clone(nullptr));
    ASSERT_NE(dynamic_cast<CCameraShadow*>(frame.get()), nullptr);

    // Empty queues: nothing is drawn and the map does not count as rendered.
    control->ClearLog();
    EXPECT_EQ(master.RenderShadowMap(frame.get()), S_OK);
    EXPECT_FALSE(master.IsEnabled());
    EXPECT_TRUE(Calls(D3DCall::Clear).empty());

    Caster ship(NODE_MESH), water(NODE_MESHSTATIC), glass(NODE_MESH), smoke(NODE_UNKNOWN), oil(NODE_MESH);
    frame->ResizeQueues(4, 4);
    auto put = [](std::vector<TRenderQueueEntry>& q, std::int32_t& n, CSceneNode* node, std::int32_t layer) {
        q[static_cast<std::size_t>(n)].node = node;
        q[static_cast<std::size_t>(n)].layer = layer;
        ++n;
    };
    put(frame->renderQueue, frame->renderQueueNum, &ship, 0);
    put(frame->renderQueue, frame->renderQueueNum, &water, -1000);
    put(frame->renderTQueue, frame->renderTQueueNum, &glass, 2);
    put(frame->renderTQueue, frame->renderTQueueNum, &smoke, 2);
    put(frame->renderTQueue, frame->renderTQueueNum, &oil, -1);
    control->ClearLog();
    EXPECT_EQ(master.RenderShadowMap(frame.get()), S_OK);
    EXPECT_TRUE(master.IsEnabled());
    EXPECT_EQ(ship.passes, std::vector<std::int32_t>{1});
    EXPECT_EQ(ship.drawnAs, &ship);
    EXPECT_EQ(glass.passes, std::vector<std::int32_t>{1});
    EXPECT_TRUE(water.passes.empty());
    EXPECT_TRUE(smoke.passes.empty());
    EXPECT_TRUE(oil.passes.empty());
    EXPECT_EQ(ei.drawNode, nullptr);

    // Drawn into the colour target, cleared white, and the device's target put back.
    IDirect3DSurface9* mapSurface = nullptr;
    master.colourTarget->Tex()->GetSurfaceLevel(0, &mapSurface);
    const auto targets = Calls(D3DCall::SetRenderTarget);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].object, mapSurface);
    EXPECT_NE(targets[1].object, mapSurface);
    mapSurface->Release();
    const auto clears = Calls(D3DCall::Clear);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].value2, 0xFFFFFFFFu);

    // While the texture-size view is on no map is rendered.
    ei.showTextureSizes = 1;
    ship.passes.clear();
    master.RenderShadowMap(frame.get());
    EXPECT_FALSE(master.IsEnabled());
    EXPECT_TRUE(ship.passes.empty());
}

TEST_F(ShadowMasterTest, TheMapIsBoundToSamplerSevenWithAWhiteBorder) {
    control->ClearLog();
    Shadow().BindShadowMap();
    const auto textures = Calls(D3DCall::SetTexture);
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].index, 7u);
    EXPECT_EQ(textures[0].object, Shadow().colourTarget->texture.Get());
    std::map<DWORD, DWORD> sampler;
    for (const auto& r : Calls(D3DCall::SetSamplerState))
        if (r.index == 7) sampler[r.state] = r.value;
    EXPECT_EQ(sampler[D3DSAMP_ADDRESSU], static_cast<DWORD>(D3DTADDRESS_BORDER));
    EXPECT_EQ(sampler[D3DSAMP_ADDRESSV], static_cast<DWORD>(D3DTADDRESS_BORDER));
    EXPECT_EQ(sampler[D3DSAMP_BORDERCOLOR], 0xFFFFFFFFu);
    EXPECT_EQ(sampler[D3DSAMP_MAGFILTER], static_cast<DWORD>(D3DTEXF_POINT));
    EXPECT_EQ(sampler[D3DSAMP_MIPFILTER], static_cast<DWORD>(D3DTEXF_NONE));
}

// The frame code holds the master through its base: every operation reaches the real one.
TEST_F(ShadowMasterTest, TheBaseReachesEveryOperationOfTheRealMaster) {
    CShadowMaster& base = Shadow();
    EXPECT_EQ(base.UnCreate(), S_OK);
    EXPECT_EQ(Shadow().colourTarget, nullptr);
    EXPECT_EQ(base.Create(), S_OK);
    ASSERT_NE(Shadow().colourTarget, nullptr);
    EXPECT_EQ(base.Idle(1), S_OK);

    CCamera* fitted = base.FitShadowCamera(nullptr, 0, 0, 0);
    ASSERT_NE(dynamic_cast<CCameraShadow*>(fitted), nullptr);
    std::unique_ptr<CCamera> frame(fitted->Clone(nullptr));
    EXPECT_EQ(base.RenderShadowMap(frame.get()), S_OK);

    control->ClearLog();
    base.BindShadowMap();
    const auto textures = Calls(D3DCall::SetTexture);
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].object, Shadow().colourTarget->texture.Get());
}

TEST_F(ShadowMasterTest, TheColourTargetFallsBackWhenTheFloatFormatCannotBeMade) {
    CRkShadowMaster& master = Shadow();
    EXPECT_EQ(master.colourTarget->format, D3DFMT_R32F);
    master.UnCreate();
    EXPECT_EQ(master.colourTarget, nullptr);
    control->FailCreation(D3DFMT_R32F, true);
    EXPECT_EQ(master.Create(), S_OK);
    EXPECT_EQ(master.colourTarget->format, D3DFMT_X8R8G8B8);
    ASSERT_NE(master.colourTarget->Tex(), nullptr);
    EXPECT_NE(master.colourTarget->depthSurface, nullptr);

    // Neither format: the next frame fails and shadows go off.
    master.UnCreate();
    control->FailCreation(D3DFMT_X8R8G8B8, true);
    std::unique_ptr<CCamera> frame(master.FitShadowCamera(nullptr, 0, 0, 0)->Clone(nullptr));
    EXPECT_EQ(master.RenderShadowMap(frame.get()), E_FAIL);
    EXPECT_EQ(ei.shadowsOff, 1);
    EXPECT_EQ(master.colourTarget, nullptr);  // nothing half-made is kept
    control->FailCreation(D3DFMT_R32F, false);
    control->FailCreation(D3DFMT_X8R8G8B8, false);

    // Shadows switched on again: the next frame makes the map and draws the caster into it.
    Caster ship(NODE_MESH);
    frame->ResizeQueues(1, 1);
    frame->renderQueue[0].node = &ship;
    frame->renderQueueNum = 1;
    ei.shadowsOff = 0;
    EXPECT_EQ(master.RenderShadowMap(frame.get()), S_OK);
    EXPECT_EQ(ship.passes, std::vector<std::int32_t>{1});
    EXPECT_TRUE(master.IsEnabled());
    ASSERT_NE(master.colourTarget, nullptr);
    EXPECT_EQ(master.colourTarget->format, D3DFMT_R32F);
}

TEST_F(ShadowMasterTest, ALargerMapRecompilesTheShadersWithItsSize) {
    CRkShadowMaster bigger(2048);
    EXPECT_EQ(bigger.mapSize, 2048);
    EXPECT_EQ(bigger.colourTarget->width, 2048.0f);
    EXPECT_EQ(Shaders().shadowMaster, &bigger);
}

// The unit square's point (u, v) through a transform of BuildProjectiveTransform2D.
D3DXVECTOR2 Project(const float (&m)[3][3], float u, float v) {
    const float x = u * m[0][0] + v * m[1][0] + m[2][0];
    const float y = u * m[0][1] + v * m[1][1] + m[2][1];
    const float w = u * m[0][2] + v * m[1][2] + m[2][2];
    return {x / w, y / w};
}

TEST(ProjectiveTransform2D, TheSquaresCornersAndCentreGoToTheQuadsCornersAndDiagonalCrossing) {
    const D3DXVECTOR2 quads[][4] = {
        {{0, 0}, {1, 0}, {1, 1}, {0, 1}},      // the square itself
        {{10, 5}, {14, 5}, {14, 7}, {10, 7}},  // a rectangle: no perspective
        {{0, 0}, {4, 0}, {3, 2}, {1, 2}},      // a trapezoid, as a shadow map's view gives
        {{-3, 1}, {5, -2}, {6, 9}, {-1, 4}},   // any convex quadrilateral
    };
    for (const auto& quad : quads) {
        SCOPED_TRACE(testing::Message() << quad[1].x << "," << quad[1].y);
        float m[3][3];
        ASSERT_TRUE(BuildProjectiveTransform2D(quad, m));
        EXPECT_EQ(m[2][2], 1.0f);
        const float square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            const D3DXVECTOR2 p = Project(m, square[i][0], square[i][1]);
            EXPECT_NEAR(p.x, quad[i].x, 1e-4f) << i;
            EXPECT_NEAR(p.y, quad[i].y, 1e-4f) << i;
        }
        const D3DXVECTOR2 centre = Project(m, 0.5f, 0.5f);
        const D3DXVECTOR2 crossing = IntersectLines2D(quad[0], quad[2], quad[1], quad[3]);
        EXPECT_NEAR(centre.x, crossing.x, 1e-4f);
        EXPECT_NEAR(centre.y, crossing.y, 1e-4f);
    }
    // Without perspective the bottom row is (0, 0, 1).
    float affine[3][3];
    ASSERT_TRUE(BuildProjectiveTransform2D(quads[1], affine));
    EXPECT_NEAR(affine[0][2], 0.0f, 1e-6f);
    EXPECT_NEAR(affine[1][2], 0.0f, 1e-6f);
}

TEST(ProjectiveTransform2D, PointsThatMakeNoTransformAreRefusedWithTheIdentity) {
    const float nan = std::nanf("");
    const D3DXVECTOR2 refused[][4] = {
        {{0, 0}, {4, 0}, {1, 1}, {0, 4}},                  // not convex: the diagonals cross outside one of them
        {{0, 0}, {1, 1}, {0, 1}, {1, 0}},                  // corners out of order: the outline crosses itself
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}},                  // on one line
        {{2, 2}, {2, 2}, {2, 2}, {2, 2}},                  // one point
        {{0, 0}, {1, 0}, {1, 0}, {0, 1}},                  // a corner repeated
        {{0, 0}, {1, 0}, {1, nan}, {0, 1}},                // not a number
        {{0, 0}, {1e30f, 0}, {1e30f, 1e30f}, {0, 1e30f}},  // beyond what a float holds once multiplied
    };
    for (const auto& quad : refused) {
        SCOPED_TRACE(testing::Message() << quad[1].x << "," << quad[2].x);
        float m[3][3] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
        EXPECT_FALSE(BuildProjectiveTransform2D(quad, m));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(m[r][c], r == c ? 1.0f : 0.0f);
    }
}

}  // namespace
