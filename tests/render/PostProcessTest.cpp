#include "render/PostProcess.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "EngineFixture.h"
#include "render/TextureManager.h"
#include "scene/Camera.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "support/ImageWriters.h"

namespace {

class PostProcessTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Write("shaders/post.fx", kPlainFx);
        Write("shaders/glow.fx", kPlainFx);
        Write("shaders/decal.fx", kPlainFx);
        Write("materials/postProcessFinal.mtl", "shader = \"post\"\ndefine = GLOW 7\npass {\n}\n");
        for (const char* m : {"glowFirst", "glowStep", "glowFinal"})
            Write(std::string("materials/") + m + ".mtl", "shader = \"glow\"\npass {\n}\n");
        Write("materials/decal.mtl", "shader = \"decal\"\npass {\n}\n");
    }
    void TearDown() override {
        ReleasePostProcess();
        PostProcessState().initialised = false;  // as a new process has it
        ReleaseDecalMaterial();
        EngineTest::TearDown();
    }

    // The pixel constant register's last value in the log.
    std::vector<float> PixelConstant(UINT reg) const {
        std::vector<float> out;
        for (const auto& r : control->Log())
            if (r.call == D3DCall::SetPixelShaderConstantF && r.index <= reg &&
                (reg - r.index) * 4 + 4 <= r.floats.size())
                out.assign(r.floats.begin() + (reg - r.index) * 4, r.floats.begin() + (reg - r.index) * 4 + 4);
        return out;
    }

    static TPostProcessValues Glowing() {
        TPostProcessValues v;
        v.environment.glowMin = 0.5f;
        v.environment.glowIntensity = 2.0f;
        v.environment.glowColor = {0.5f, 0.25f, 0, 1};
        return v;
    }
};

TEST_F(PostProcessTest, TheGlowRunsAThresholdAndFourBlursAtHalfSize) {
    StartEngine();
    ei.screenWidth = 1279;
    ei.screenHeight = 719;
    InitPostProcess();
    TPostProcessState& s = PostProcessState();
    EXPECT_EQ(s.glowWidth, 639);
    EXPECT_EQ(s.glowHeight, 359);
    ASSERT_NE(s.glowA, nullptr);
    EXPECT_EQ(s.glowA->width, 639.0f);
    ASSERT_NE(s.postMaterial, -1);
    // The glow variant is compiled with GLOW 1 whatever the material's own define says.
    EXPECT_EQ(Shader(s.glowPostShader)->defines.at("GLOW"), 1);
    EXPECT_EQ(Shader(s.postShader)->defines.at("GLOW"), 7);

    control->ClearLog();
    CPostProcessRenderCommand(Glowing()).Execute();
    std::vector<D3DCall> order;
    for (const auto& r : control->Log())
        if (r.call == D3DCall::StretchRect || r.call == D3DCall::Clear || r.call == D3DCall::DrawPrimitiveUP)
            order.push_back(r.call);
    const std::vector<D3DCall> expected = {
        D3DCall::StretchRect,     D3DCall::Clear, D3DCall::DrawPrimitiveUP, D3DCall::Clear,
        D3DCall::DrawPrimitiveUP, D3DCall::Clear, D3DCall::DrawPrimitiveUP, D3DCall::Clear,
        D3DCall::DrawPrimitiveUP, D3DCall::Clear, D3DCall::DrawPrimitiveUP, D3DCall::DrawPrimitiveUP};
    EXPECT_EQ(order, expected);
    const auto draws = Calls(D3DCall::DrawPrimitiveUP);
    ASSERT_EQ(draws.size(), 6u);
    // The last blur (diagonal 1, 1) reads kernel tap 0 at -7.5 texels in both directions.
    std::vector<float> tap0;
    for (const auto& r : control->Log())
        if (r.call == D3DCall::SetPixelShaderConstantF && r.index == 1 && r.floats.size() == 64) tap0 = r.floats;
    ASSERT_EQ(tap0.size(), 64u);
    EXPECT_FLOAT_EQ(tap0[0], -7.5f / 639);
    EXPECT_FLOAT_EQ(tap0[1], -7.5f / 359);
    EXPECT_FLOAT_EQ(tap0[2], 0.1f);
    // The final pass draws the copy with the glow result on stage 1 and the glow shader.
    EXPECT_EQ(draws.back().draw.textures[1], s.glowA->texture.Get());
    EXPECT_EQ(draws.back().draw.vertexShader, Shader(s.glowPostShader)->GetVertexShader());
    EXPECT_EQ(PixelConstant(3), (std::vector<float>{0.5f, 0.25f, 0, 1}));
}

TEST_F(PostProcessTest, WithoutGlowThePlainShaderDrawsAndTheGlowTargetsAreUntouched) {
    StartEngine();
    InitPostProcess();
    const TPostProcessState& s = PostProcessState();
    struct Case {
        float glowMin;
        float red;
    };
    for (const Case& c : {Case{0.999f, 1}, Case{1.5f, 1}, Case{0.5f, 0.01f}}) {
        TPostProcessValues v = Glowing();
        v.environment.glowMin = c.glowMin;
        v.environment.glowColor = {c.red, 0, 0, 1};
        control->ClearLog();
        CPostProcessRenderCommand(v).Execute();
        EXPECT_TRUE(Calls(D3DCall::Clear).empty()) << c.glowMin;
        const auto draws = Calls(D3DCall::DrawPrimitiveUP);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].draw.vertexShader, Shader(s.postShader)->GetVertexShader());
        EXPECT_EQ(draws[0].draw.textures[0], s.postTarget->texture.Get());
    }
}

TEST_F(PostProcessTest, TintAndDesaturationFollowTheEditorAndTheActiveWindow) {
    StartEngine();
    InitPostProcess();
    struct Case {
        bool editor, active;
        float tintR, c2;
    };
    // tint (1, 0.5, 1); game desaturation 0.5, during menu 0.2, level 0.
    for (const Case& c : {Case{false, true, 1.0f, 1 - 0.8f * 0.5f}, Case{true, true, 1.0f, 0.2f},
                          Case{false, false, 0.3f, 1.0f}, Case{true, false, 0.3f, 1.0f}}) {
        TPostProcessValues v;
        v.tint = {1, 0.5f, 1};
        v.desaturation = 0.5f;
        v.desaturationDuringMenu = 0.2f;
        v.editorEnabled = c.editor;
        v.fullScreenActive = c.active;
        control->ClearLog();
        CPostProcessRenderCommand(v).Execute();
        const std::vector<float> c0 = PixelConstant(0);
        ASSERT_EQ(c0.size(), 4u);
        EXPECT_FLOAT_EQ(c0[0], c.tintR);
        // In the editor the tint is white, dimmed when inactive.
        EXPECT_FLOAT_EQ(c0[1], c.editor ? c.tintR : 0.5f * c.tintR);
        EXPECT_FLOAT_EQ(PixelConstant(2)[0], c.c2);
    }
}

TEST_F(PostProcessTest, ValuesAreTakenWhenTheCommandIsQueued) {
    struct Game : IGameRenderValues {
        const TPostProcessEnvironment& Environment() const override { return env; }
        float Desaturation() const override { return 0.25f; }
        float DesaturationDuringMenu() const override { return 0; }
        std::array<float, 3> PostProcessColor() const override { return tint; }
        TPostProcessEnvironment env;
        std::array<float, 3> tint{0.5f, 0.5f, 0.5f};
    } game;
    SetGameRenderValues(&game);
    CPostProcessRenderCommand command;
    game.tint = {9, 9, 9};
    SetGameRenderValues(nullptr);
    EXPECT_EQ(command.values.tint, (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(command.values.desaturation, 0.25f);
}

TEST_F(PostProcessTest, ReleaseGivesBackTheGlowChainEvenWithoutAPostTarget) {
    StartEngine();
    const std::size_t before = TextureRegistrationMap().size();
    // A screen of no size: no target can be made, so no post material either.
    ei.screenWidth = 0;
    InitPostProcess();
    EXPECT_EQ(PostProcessState().postMaterial, -1);
    EXPECT_GT(TextureRegistrationMap().size(), before);
    ReleasePostProcess();
    EXPECT_EQ(TextureRegistrationMap().size(), before);
    EXPECT_EQ(PostProcessState().glowA, nullptr);
    // Made once per process: a second release gives nothing back and a later start makes nothing.
    ReleasePostProcess();
    InitPostProcess();
    EXPECT_TRUE(PostProcessState().initialised);
    EXPECT_EQ(TextureRegistrationMap().size(), before);
    EXPECT_EQ(PostProcessState().glowA, nullptr);
    ei.screenWidth = 640;
}

// The point-light decal's light comes from the entry the frame queued: the main thread may already have
// moved and resized the node while the render thread draws it.
TEST_F(PostProcessTest, ThePointLightDecalReadsTheLightFromTheQueuedEntry) {
    StartEngine();
    CSceneNode node;
    D3DXMatrixTranslation(&node.world, 10, 20, 30);
    node.box.SetFromMinMax(D3DXVECTOR3(40, 5, 5), D3DXVECTOR3(-40, -5, -5));
    node.hasBox = 1;
    node.box.UpdateWorld();
    CRenderArena arena;
    TRenderQueueEntry entry;
    node.FillRenderEntry(entry, arena);

    D3DXMatrixTranslation(&node.world, -500, -500, -500);
    node.box.SetFromMinMax(D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(-1, -1, -1));
    node.box.UpdateWorld();

    CPointLightDecalAnimator animator;
    ei.drawNode = &node;
    ei.drawEntry = &entry;
    control->ClearLog();
    animator.Apply();
    EXPECT_EQ(PixelConstant(19), (std::vector<float>{10, 20, 30, 40}));

    // Without a box the radius is 100; without a draw the light sits at the origin.
    entry.flags &= ~ENTRY_HAS_BOX;
    animator.Apply();
    EXPECT_EQ(PixelConstant(19), (std::vector<float>{10, 20, 30, 100}));
    ei.drawNode = nullptr;
    ei.drawEntry = nullptr;
    animator.Apply();
    EXPECT_EQ(PixelConstant(19), (std::vector<float>{0, 0, 0, 100}));
}

TEST_F(PostProcessTest, ADecalCoversThePixelsOfItsProjectedBox) {
    StartEngine();
    CCamera camera;
    D3DXMatrixIdentity(&camera.viewProj);
    camera.fovX = 1.0f;
    camera.fovY = 0.8f;
    camera.Update();  // view stays the identity: viewRay from the field of view
    D3DXMatrixIdentity(&camera.viewProj);
    ei.mainCamera = &camera;
    TFrameRecord frame;
    frame.camera = &camera;
    ei.frameData = &frame;

    CDecalRenderCommand decal(0, 0, 0, 0.5f, 0.25f, 0.5f, 1, 0, 0, 1, nullptr);
    control->ClearLog();
    decal.Execute();
    ei.mainCamera = nullptr;
    ei.frameData = nullptr;
    // x -0.5..0.5 -> 160..480 pixels; y 0.5..-0.5 -> 120..360; the far edges one pixel on.
    EXPECT_EQ(decal.rect, (std::array<std::int32_t, 4>{160, 120, 481, 361}));
    const auto draws = Calls(D3DCall::DrawPrimitiveUP);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].draw.stride, 32u);
    std::vector<float> ray;
    for (const auto& r : control->Log())
        if (r.call == D3DCall::SetVertexShaderConstantF && r.index == 1) ray = r.floats;
    ASSERT_EQ(ray.size(), 16u);
    // The camera sits at the origin looking down its own axes: the rows scale a screen point by the half
    // view angles, and its w of 1 becomes the ray's forward component.
    const float tx = std::tan(0.5f), ty = std::tan(0.4f);
    const std::array<float, 16> expectRay = {tx, 0, 0, 0, 0, ty, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(ray[static_cast<std::size_t>(i)], expectRay[static_cast<std::size_t>(i)]) << i;
    const std::vector<float> c2 = PixelConstant(2);
    EXPECT_FLOAT_EQ(c2[2], std::sin(0.25f));
    EXPECT_EQ(Calls(D3DCall::SetTexture)[1].object, engine->depthTexture.Get());
}

// A decal holds its texture while its command waits and gives the reference back when the command is
// done, whether it ran or not.
TEST_F(PostProcessTest, ADecalCommandGivesBackItsTexturesReference) {
    Write("maps/mark.tga", skerrow::test::AsString(skerrow::test::MakeTga(2, 2, std::vector<std::uint8_t>(16, 0x40))));
    StartEngine();
    TPreloadedTexture* texture = LoadTexture("mark.tga", false);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->refCount, 1);
    {
        CDecalRenderCommand waiting(0, 0, 0, 1, 0, 1, 1, 1, 1, 1, texture);
        EXPECT_EQ(texture->refCount, 2);
    }
    EXPECT_EQ(texture->refCount, 1) << "a command that never ran";
    // Drawn through the queue: without a render thread the command runs and goes at once.
    control->ClearLog();
    DrawDecal(0, 0, 0, 1, 0, 1, 1, 1, 1, 1, texture);
    EXPECT_EQ(Calls(D3DCall::DrawPrimitiveUP).size(), 1u);
    EXPECT_EQ(texture->refCount, 1) << "a command that ran";
    ReleaseTexture(texture);
    EXPECT_EQ(TextureNameMap().count("mark"), 0u);
}

}  // namespace
