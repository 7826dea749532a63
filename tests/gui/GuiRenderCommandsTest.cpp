// The GUI render commands as the device sees them: vertices, primitives, and the states set and restored.

#include "gui/GuiRenderCommands.h"

#include <memory>
#include <gtest/gtest.h>

#include <cmath>

#include "GuiFixture.h"

namespace guitest {
namespace {

// Without Record, each queued command reaches the device before the queueing call returns. The
// tests therefore read the device log straight after queueing.
class GuiCommands : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        WriteImage("tex32x16", 32, 16);
        texture = LoadTexture("tex32x16", false);
        ASSERT_NE(texture, nullptr);
        // Cleared so that the loading's own calls do not show up in the tests' call lists.
        control->ClearLog();
    }
    void TearDown() override {
        ReleaseTexture(texture);
        GuiTest::TearDown();
    }

    // Sampler-0 states in the order they were set.
    std::vector<std::pair<DWORD, DWORD>> SamplerStates() const {
        std::vector<std::pair<DWORD, DWORD>> out;
        for (const auto& r : Calls(D3DCall::SetSamplerState))
            if (r.index == 0) out.emplace_back(r.state, r.value);
        return out;
    }
    std::vector<std::pair<DWORD, DWORD>> RenderStates() const {
        std::vector<std::pair<DWORD, DWORD>> out;
        // `index` holds the render-state id, so pairs read as (state, value).
        for (const auto& r : Calls(D3DCall::SetRenderState)) out.emplace_back(r.index, r.value);
        return out;
    }

    TPreloadedTexture* texture = nullptr;
};

TEST_F(GuiCommands, FillCoversWholePixelsAndOutlineIsAClosedStrip) {
    // Arguments are colour, x = 10, y = 40, width 20, height 5. Corners are shifted by −0.5: x
    // runs 9.5..29.5 and y 39.5..44.5.
    QueueGuiFilledRectangle(0xFF102030u, 10, 40, 20, 5);
    QueueGuiRectangleOutline(0x80FFFFFFu, 10, 40, 20, 5);
    const auto draws = Calls(D3DCall::DrawPrimitiveUP);
    ASSERT_EQ(draws.size(), 2u);

    EXPECT_EQ(draws[0].draw.type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(draws[0].draw.primitiveCount, 2u);
    const auto fill = Vertices<TVertexPosCol>(draws[0]);
    ASSERT_EQ(fill.size(), 4u);
    // Order: bottom-right, top-right, bottom-left, top-left. That order makes two triangles of one
    // strip.
    const float fillCorners[4][2] = {{29.5f, 44.5f}, {29.5f, 39.5f}, {9.5f, 44.5f}, {9.5f, 39.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(fill[i].x, fillCorners[i][0]) << i;
        EXPECT_EQ(fill[i].y, fillCorners[i][1]) << i;
        EXPECT_EQ(fill[i].colour, 0xFF102030u);
    }

    EXPECT_EQ(draws[1].draw.type, D3DPT_LINESTRIP);
    EXPECT_EQ(draws[1].draw.primitiveCount, 4u);
    const auto outline = Vertices<TVertexPosCol>(draws[1]);
    ASSERT_EQ(outline.size(), 5u);
    EXPECT_EQ(outline[0].x, outline[4].x);
    EXPECT_EQ(outline[0].y, outline[4].y);
    // Bottom-right, top-right, top-left, bottom-left, then the first again, giving five vertices
    // for four lines.
    const float outlineCorners[4][2] = {{29.5f, 44.5f}, {29.5f, 39.5f}, {9.5f, 39.5f}, {9.5f, 44.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(outline[i].x, outlineCorners[i][0]) << i;
        EXPECT_EQ(outline[i].y, outlineCorners[i][1]) << i;
    }
    // Both use the untextured screen state with the whole screen's mapping.
    const auto constants = Calls(D3DCall::SetVertexShaderConstantF);
    ASSERT_FALSE(constants.empty());
    EXPECT_FLOAT_EQ(constants.back().floats[0], 2.0f / 1280.0f);
    EXPECT_FLOAT_EQ(constants.back().floats[1], -2.0f / 720.0f);
}

TEST_F(GuiCommands, LineRunsFromItsFirstEnd) {
    QueueGuiLine(1, 2, 30, 40, 0xFFABCDEFu);
    const auto draws = Calls(D3DCall::DrawPrimitiveUP);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].draw.type, D3DPT_LINELIST);
    EXPECT_EQ(draws[0].draw.primitiveCount, 1u);
    const auto v = Vertices<TVertexPosCol>(draws[0]);
    ASSERT_EQ(v.size(), 2u);
    // Line ends are used exactly, with no half-pixel shift.
    EXPECT_EQ(v[0].x, 1);
    EXPECT_EQ(v[0].y, 2);
    EXPECT_EQ(v[1].x, 30);
    EXPECT_EQ(v[1].y, 40);
    EXPECT_EQ(v[1].colour, 0xFFABCDEFu);
}

TEST_F(GuiCommands, SamplingFollowsModeSizeFlagsAndRotation) {
    constexpr DWORD U = D3DSAMP_ADDRESSU, V = D3DSAMP_ADDRESSV, MAG = D3DSAMP_MAGFILTER, MIN = D3DSAMP_MINFILTER,
                    MIP = D3DSAMP_MIPFILTER;
    constexpr DWORD CLAMP = D3DTADDRESS_CLAMP, WRAP = D3DTADDRESS_WRAP, POINT = D3DTEXF_POINT, LINEAR = D3DTEXF_LINEAR;
    using States = std::vector<std::pair<DWORD, DWORD>>;
    // Clamp and point are set for the draw, then wrap and linear are restored after it, all on
    // sampler 0.
    const States clampPoint = {{U, CLAMP}, {V, CLAMP}, {MAG, POINT},  {MIN, POINT},  {MIP, POINT},
                               {U, WRAP},  {V, WRAP},  {MAG, LINEAR}, {MIN, LINEAR}, {MIP, LINEAR}};
    struct Row {
        const char* what;
        float w, h;
        bool clip;
        std::uint8_t flags;
        float rotation;
        States expected;
    };
    // Columns: width, height, clip, flags, rotation and the expected states. Flag 1 keeps linear
    // filtering. The texture is 32×16, so only the first row is drawn at its exact size.
    const Row rows[] = {
        {"stretched at the texture's size: pixel exact", 32, 16, false, 0, 0, clampPoint},
        {"stretched to another size: wrap and linear untouched", 64, 16, false, 0, 0, {}},
        {"clipped (mode 0) at any size", 50, 50, true, 0, 0, clampPoint},
        {"kept linear: clamped only", 32, 16, false, 1, 0, {{U, CLAMP}, {V, CLAMP}, {U, WRAP}, {V, WRAP}}},
        {"rotated: linear whatever the mode", 64, 16, false, 0, 0.5f, {{MAG, LINEAR}, {MIN, LINEAR}, {MIP, LINEAR}}},
    };
    for (const Row& row : rows) {
        control->ClearLog();
        QueueGuiScaledTexturedRectangle(texture, 1, 100, 100, row.w, row.h, 0xFFFFFFFFu, 0, 0, row.clip, false,
                                        row.flags, row.rotation);
        EXPECT_EQ(SamplerStates(), row.expected) << row.what;
        const auto draws = Calls(D3DCall::DrawPrimitiveUP);
        ASSERT_EQ(draws.size(), 1u) << row.what;
        // 20 bytes a vertex and a strip of one quad, whatever the sampling.
        EXPECT_EQ(draws[0].draw.stride, 20u);
        EXPECT_EQ(draws[0].draw.type, D3DPT_TRIANGLESTRIP);
    }
}

TEST_F(GuiCommands, TextureCoordinatesComeFromOffsetsAndClipping) {
    Record();
    // Clipped: x = 10, y = 20, size 8×4, texture offset (16, 8). u runs 16/32..24/32 = 0.5..0.75
    // and v runs 8/16..12/16 = 0.5..0.75.
    QueueGuiTexturedRectangle(texture, 10, 20, 8, 4, 0xFFFFFFFFu, 16, 8, true, false, 0);
    QueueGuiTexturedRectangle(texture, 10, 20, 8, 4, 0xFFFFFFFFu, 16, 8, false, false, 0);
    QueueGuiTiledRectangle(texture, 10, 20, 8, 4, 0xFFFFFFFFu, 3.5f, 2);
    const auto rects = sink.Of<CGUIRectangleRenderCommand>();
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0]->textureMode, 0);
    EXPECT_FLOAT_EQ(rects[0]->uLeft, 0.5f);
    EXPECT_FLOAT_EQ(rects[0]->vTop, 0.5f);
    EXPECT_FLOAT_EQ(rects[0]->uRight, 0.75f);
    EXPECT_FLOAT_EQ(rects[0]->vBottom, 0.75f);
    EXPECT_EQ(rects[1]->textureMode, 1);
    // Not clipped: mode 1 stretches the whole texture, so u and v end at 1.
    EXPECT_FLOAT_EQ(rects[1]->uRight, 1);
    EXPECT_FLOAT_EQ(rects[1]->vBottom, 1);
    EXPECT_EQ(rects[2]->textureMode, 2);
    EXPECT_FLOAT_EQ(rects[2]->uRight, 3.5f);
    // Tiling keeps the repeat counts as the far coordinates. The screen left still gets the −0.5
    // shift.
    EXPECT_FLOAT_EQ(rects[2]->left, 9.5f);
    StopRecording();

    // A tiled fill is drawn as a stretched image whose coordinates past 1 repeat: wrap addressing stays.
    control->ClearLog();
    // At the texture's own size. Tiling still sets no sampler state, so wrap addressing and linear
    // filtering stay.
    QueueGuiTiledRectangle(texture, 10, 20, 32, 16, 0xFFFFFFFFu, 3.5f, 2);
    EXPECT_TRUE(SamplerStates().empty());
    const auto draws = Calls(D3DCall::DrawPrimitiveUP);
    ASSERT_EQ(draws.size(), 1u);
    const auto v = Vertices<TVertexPosTex>(draws[0]);
    EXPECT_FLOAT_EQ(v[0].u, 3.5f);
    EXPECT_FLOAT_EQ(v[0].v, 2);
}

TEST_F(GuiCommands, MultiplyAndAdditiveBlendingAreSetAndRestored) {
    constexpr DWORD OP = D3DRS_BLENDOP, SRC = D3DRS_SRCBLEND, DST = D3DRS_DESTBLEND;
    using States = std::vector<std::pair<DWORD, DWORD>>;
    // The tenth argument turns on multiply blending: destination colour times source, then the
    // usual alpha blend restored.
    QueueGuiScaledTexturedRectangle(texture, 1, 0, 0, 64, 64, 0x80FFFFFFu, 0, 0, false, true, 0, 0);
    EXPECT_EQ(RenderStates(), (States{{OP, D3DBLENDOP_ADD},
                                      {SRC, D3DBLEND_DESTCOLOR},
                                      {DST, D3DBLEND_ZERO},
                                      {OP, D3DBLENDOP_ADD},
                                      {SRC, D3DBLEND_SRCALPHA},
                                      {DST, D3DBLEND_INVSRCALPHA}}));
    // The texture is taken unmodulated and the colour's alpha goes to constant 1.
    const auto ps = Calls(D3DCall::SetPixelShaderConstantF);
    ASSERT_GE(ps.size(), 2u);
    // The last three pixel-shader constant sets end with the tint at index 0 and the alpha
    // constant at index 1.
    const auto& tint = ps[ps.size() - 3];
    EXPECT_EQ(tint.index, 0u);
    EXPECT_EQ(tint.floats, (std::vector<float>{1, 1, 1, 1}));
    const auto& alphaConstant = ps.back();
    EXPECT_EQ(alphaConstant.index, 1u);
    const float a = 128.0f / 255.0f;
    // 0x80 / 255 is replicated into three channels with 0 in the fourth.
    EXPECT_EQ(alphaConstant.floats, (std::vector<float>{a, a, a, 0}));

    control->ClearLog();
    // The additive flag adds source to destination, one plus one, and the alpha blend is restored
    // afterwards.
    QueueGuiScaledTexturedRectangle(texture, 1, 0, 0, 64, 64, 0xFFFFFFFFu, 0, 0, false, false,
                                    CGUIRectangleRenderCommand::kAdditive, 0);
    EXPECT_EQ(RenderStates(), (States{{OP, D3DBLENDOP_ADD},
                                      {SRC, D3DBLEND_ONE},
                                      {DST, D3DBLEND_ONE},
                                      {OP, D3DBLENDOP_ADD},
                                      {SRC, D3DBLEND_SRCALPHA},
                                      {DST, D3DBLEND_INVSRCALPHA}}));
}

TEST_F(GuiCommands, RotationTurnsAboutTheCentre) {
    // Position (0.5, 0.5) with the −0.5 shift puts the rectangle at 0..20 × 0..10.
    QueueGuiScaledTexturedRectangle(texture, 1, 0.5f, 0.5f, 20, 10, 0xFFFFFFFFu, 0, 0, false, false, 0,
                                    static_cast<float>(M_PI / 2));
    const auto v = Vertices<TVertexPosTex>(Calls(D3DCall::DrawPrimitiveUP).at(0));
    // Centre (10, 5); the bottom-right corner (20, 10) turns a quarter to (5, 15).
    EXPECT_NEAR(v[0].x, 5, 1e-4);
    EXPECT_NEAR(v[0].y, 15, 1e-4);
    EXPECT_EQ(v[0].u, 1);
    EXPECT_EQ(v[0].v, 1);
}

TEST_F(GuiCommands, RotatedQuadRunsFromBottomRightToTopLeft) {
    // The position is the centre: 40×20 around (100, 50) spans 80..120 and 40..60, with no
    // half-pixel shift.
    QueueGuiRotatedRectangle(texture, 100, 50, 40, 20, 0xFF00FF00u, 0);
    const auto draws = Calls(D3DCall::DrawPrimitiveUP);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].draw.type, D3DPT_TRIANGLESTRIP);
    const auto v = Vertices<TVertexPosTex>(draws[0]);
    ASSERT_EQ(v.size(), 4u);
    // Each row is x, y, u, v.
    const float expected[4][4] = {{120, 60, 1, 1}, {120, 40, 1, 0}, {80, 60, 0, 1}, {80, 40, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_EQ(v[i].v, expected[i][3]) << i;
    }
    // No sampler or blend state is touched.
    EXPECT_TRUE(SamplerStates().empty());
    EXPECT_TRUE(RenderStates().empty());
}

TEST_F(GuiCommands, FrostedPanelIsSixteenVerticesAndFiftyFourIndices) {
    WriteImage("slice8", 8, 8);
    TPreloadedTexture* slice = LoadTexture("slice8", false);
    // Panel drawn as a 4×4 vertex grid. The three outer rows and columns are corner-sized, so the
    // 9 cells make 18 triangles and 54 indices.
    auto c = std::make_unique<CGUIMydloRenderCommand>();
    c->backgroundTexture = texture;
    c->borderTexture = slice;
    c->shadowTexture = slice;
    c->backgroundWidth = 32;  // smaller than the panel: outer coordinates clamp to 1
    c->backgroundHeight = 16;
    c->sliceTextureWidth = 8;
    c->sliceTextureHeight = 8;
    c->cornerWidth = 4;
    c->cornerHeight = 2;
    c->colorR = 0.25f;
    c->colorG = 0.5f;
    c->colorB = 0.75f;
    c->colorA = 1;
    c->left = 100;
    c->top = 10;
    c->width = 64;
    c->height = 8;
    PushRenderCommand(std::move(c));

    const auto draws = Calls(D3DCall::DrawIndexedPrimitiveUP);
    ASSERT_EQ(draws.size(), 1u);
    const D3DDrawState& d = draws[0].draw;
    EXPECT_EQ(d.type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(d.primitiveCount, 18u);
    // 28 bytes a vertex, with two pairs of texture coordinates. The indices are 16-bit, 2 bytes
    // each.
    EXPECT_EQ(d.stride, 28u);
    EXPECT_EQ(d.indexFormat, D3DFMT_INDEX16);
    ASSERT_EQ(d.indexData.size(), 54u * 2);
    std::vector<std::uint16_t> indices(54);
    std::memcpy(indices.data(), d.indexData.data(), d.indexData.size());
    // The top-left cell uses vertices 0, 1, 4, 5. The bottom-right cell uses 10, 11, 14, 15.
    EXPECT_EQ((std::vector<std::uint16_t>(indices.begin(), indices.begin() + 6)),
              (std::vector<std::uint16_t>{0, 4, 1, 1, 4, 5}));
    EXPECT_EQ((std::vector<std::uint16_t>(indices.end() - 6, indices.end())),
              (std::vector<std::uint16_t>{10, 14, 11, 11, 14, 15}));
    const auto v = Vertices<TVertexPosTex2>(draws[0]);
    ASSERT_EQ(v.size(), 16u);
    // Columns: left, left + corner 4, right − 4, right. Rows: top, top + corner 2, bottom − 2,
    // bottom.
    const float xs[4] = {100, 104, 160, 164};
    const float ys[4] = {10, 12, 16, 18};
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            const TVertexPosTex2& p = v[static_cast<std::size_t>(4 * row + col)];
            EXPECT_EQ(p.x, xs[col]);
            EXPECT_EQ(p.y, ys[row]);
            // Background u is the distance from the left over the 32-pixel background, clamped:
            // 104 gives 0.125, while 160 gives 1.875 and is clamped to 1.
            EXPECT_FLOAT_EQ(p.u0, std::min((xs[col] - 100) / 32, 1.0f));
            EXPECT_FLOAT_EQ(p.v0, (ys[row] - 10) / 16);
        }
    }
    // Slice coordinates: corner 4 over slice 8 is 0.5 for both inner columns. Corner 2 over 8 is
    // 0.25 at the second row, and 1 − 0.25 = 0.75 at the third.
    EXPECT_FLOAT_EQ(v[1].u1, 0.5f);
    EXPECT_FLOAT_EQ(v[2].u1, 0.5f);
    EXPECT_FLOAT_EQ(v[4].v1, 0.25f);
    EXPECT_FLOAT_EQ(v[8].v1, 0.75f);
    // The three textures on stages 0 to 2 and the colour in pixel-shader constant 0.
    EXPECT_EQ(d.textures[0], texture->texture.Get());
    EXPECT_EQ(d.textures[1], slice->texture.Get());
    EXPECT_EQ(d.textures[2], slice->texture.Get());
    EXPECT_EQ(d.declaration, engine->vdPosTex2);
    EXPECT_EQ(Calls(D3DCall::SetPixelShaderConstantF).back().floats, (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
    ReleaseTexture(slice);
}

TEST_F(GuiCommands, NarrowPanelKeepsItsCrossingColumns) {
    auto c = std::make_unique<CGUIMydloRenderCommand>();
    c->backgroundTexture = texture;
    c->backgroundWidth = 32;
    c->backgroundHeight = 16;
    c->sliceTextureWidth = c->sliceTextureHeight = 8;
    // Corners of 6 in a 10-pixel panel. The inner columns fall at 6 and 10 − 6 = 4, crossing each
    // other.
    c->cornerWidth = c->cornerHeight = 6;
    c->width = 10;
    c->height = 10;
    PushRenderCommand(std::move(c));
    const auto v = Vertices<TVertexPosTex2>(Calls(D3DCall::DrawIndexedPrimitiveUP).at(0));
    ASSERT_EQ(v.size(), 16u);
    // Kept as computed, neither swapped nor clamped, with the panel's left at 0.
    EXPECT_EQ(v[1].x, 6);
    EXPECT_EQ(v[2].x, 4);
}

}  // namespace
}  // namespace guitest
