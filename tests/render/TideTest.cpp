// The tide line: the curve through the configured points, the strip along it, its texture and its
// draw with the game's tide material.

#include "render/Tide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "FrameFixture.h"
#include "render/DeviceBuffers.h"
#include "render/TextureManager.h"

namespace {

using TideTest = skerrow::test::FrameFixture;

std::vector<float> CurveXs(const CTide& tide) {
    std::vector<float> xs;
    for (const TTideCurvePoint& p : tide.Curve()) xs.push_back(p.x);
    return xs;
}

bool AllFinite(const CTide& tide) {
    for (std::int32_t i = 0; i < tide.vertexCount; ++i) {
        const TTideVertex& v = tide.Vertices()[i];
        for (float f : {v.x, v.y, v.z, v.u, v.v, v.fade, v.side})
            if (!std::isfinite(f)) return false;
    }
    return true;
}

TEST_F(TideTest, TwoPointsBuildAStripOfTenVerticesAlongTheSampledCurve) {
    CTide tide;
    tide.points = {{0, 0, 10}, {100, 0, 10}};
    tide.Build();

    // The handles lie 40 units along the line, so the sampling halves twice: t = 0.5 lies 50 units from
    // the start, t = 0.25 within 30.
    EXPECT_EQ(CurveXs(tide), (std::vector<float>{0, 26.875f, 50, 73.125f, 100}));
    ASSERT_EQ(tide.vertexCount, 10);
    const TTideVertex* v = tide.Vertices();
    const float fades[5] = {0, 0.25f, 0.75f, 0.75f, 1};
    for (int i = 0; i < 5; ++i) {
        const TTideVertex& left = v[2 * i];
        const TTideVertex& right = v[2 * i + 1];
        EXPECT_FLOAT_EQ(left.u, tide.Curve()[i].x / 100) << i;
        EXPECT_EQ(left.u, right.u) << i;
        EXPECT_EQ(left.y, 10.0f) << i;
        EXPECT_EQ(right.y, -10.0f) << i;
        EXPECT_EQ(left.z, 1.0f);
        EXPECT_EQ(left.v, 0.0f);
        EXPECT_EQ(right.v, 0.05f);
        EXPECT_EQ(left.side, 0.0f);
        EXPECT_EQ(right.side, 1.0f);
        EXPECT_FLOAT_EQ(left.fade, fades[i]) << i;
    }
    EXPECT_EQ(v[0].u, 0.0f);
    EXPECT_FLOAT_EQ(v[9].u, 1.0f);
    ASSERT_EQ(tide.hasBox, 1);
    EXPECT_EQ(tide.box.worldCentre, D3DXVECTOR3(50, 0, 1));
    EXPECT_FLOAT_EQ(tide.box.ProjectedRadius(D3DXVECTOR3(0, 1, 0)), 10.0f);

    // The device buffer holds the strip as built.
    ASSERT_NE(tide.vertexBuffer, nullptr);
    void* data = nullptr;
    ASSERT_EQ(tide.vertexBuffer->buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(std::memcmp(data, tide.Vertices(), 10 * sizeof(TTideVertex)), 0);
    tide.vertexBuffer->buffer->Unlock();

    // A device reset gives the buffer back and makes it again from the kept strip.
    tide.UnCreateTree();
    EXPECT_EQ(tide.vertexBuffer, nullptr);
    tide.CreateTree();
    ASSERT_NE(tide.vertexBuffer, nullptr);
    ASSERT_EQ(tide.vertexBuffer->buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(std::memcmp(data, tide.Vertices(), 10 * sizeof(TTideVertex)), 0);
    tide.vertexBuffer->buffer->Unlock();
}

TEST_F(TideTest, OuterSegmentsMirrorTheirMissingNeighbourAcrossTheSegment) {
    // A right angle: the first segment's missing point before it is the third point mirrored across the
    // first segment, so both of its handles bend the same way, symmetrically.
    TTideSegment first;
    const D3DXVECTOR2 p0(0, 0), p1(100, 0), p2(100, 100);
    CTide tide;
    tide.points = {{0, 0, 4}, {100, 0, 8}, {100, 100, 8}};
    tide.Build();
    MakeTideSegment(p1, p0, first, D3DXVECTOR2(0, 100), p2);
    EXPECT_NEAR(first.b[1].x, 28.284271f, 1e-4f);
    EXPECT_NEAR(first.b[1].y, -28.284271f, 1e-4f);
    EXPECT_NEAR(first.b[2].x, 71.715729f, 1e-4f);
    EXPECT_NEAR(first.b[2].y, -28.284271f, 1e-4f);
    D3DXVECTOR2 middle;
    EvaluateTideSegment(middle, first, 0.5f);
    // Each segment adds its samples after the shared end: 5 + 4 points, with the half-width following t.
    const std::vector<TTideCurvePoint>& curve = tide.Curve();
    ASSERT_EQ(curve.size(), 9u);
    EXPECT_EQ(curve[2].x, middle.x);
    EXPECT_EQ(curve[2].y, middle.y);
    EXPECT_EQ(curve[2].halfWidth, 6.0f);
    EXPECT_EQ(curve[4].x, 100.0f);
    EXPECT_EQ(curve[4].y, 0.0f);
    // The last segment mirrors the first point across itself, so the curve is symmetric about the line
    // x + y = 100 that swaps its ends.
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_NEAR(curve[8 - i].x, 100 - curve[i].y, 1e-3f) << i;
        EXPECT_NEAR(curve[8 - i].y, 100 - curve[i].x, 1e-3f) << i;
    }
    EXPECT_EQ(tide.vertexCount, 18);
}

TEST_F(TideTest, TheFadeRisesOverEachEndAndStepsAtTheMiddle) {
    // A straight curve of length 30 (three points, no sampling between them) with end length 20.
    CTide tide;
    tide.points = {{0, 0, 1}, {15, 0, 1}, {30, 0, 1}};
    tide.Build();
    ASSERT_EQ(tide.vertexCount, 6);
    EXPECT_EQ(tide.Vertices()[0].fade, 0.0f);
    EXPECT_FLOAT_EQ(tide.Vertices()[2].fade, 1.0f - 0.25f * 15 / 20);
    EXPECT_EQ(tide.Vertices()[4].fade, 1.0f);
}

TEST_F(TideTest, DegenerateInputGivesDefinedStrips) {
    struct Case {
        const char* what;
        std::vector<TTidePoint> points;
        float uDensity, endLength;
        std::int32_t vertices;
    };
    const Case cases[] = {
        {"no points", {}, 100, 20, 0},
        {"one point", {{5, 5, 1}}, 100, 20, 0},
        {"two coincident points", {{5, 5, 1}, {5, 5, 1}}, 100, 20, 4},
        {"a repeated point inside", {{0, 0, 1}, {40, 0, 1}, {40, 0, 1}, {80, 0, 1}}, 100, 20, 0},
        {"no u density", {{0, 0, 1}, {10, 0, 1}}, 0, 20, 4},
        {"no end length", {{0, 0, 1}, {10, 0, 1}}, 100, 0, 4},
        {"a segment millions of units long", {{0, 0, 1}, {1e8f, 0, 1}}, 100, 20, 0},
    };
    for (const Case& c : cases) {
        CTide tide;
        tide.points = c.points;
        tide.uDensity = c.uDensity;
        tide.endLength = c.endLength;
        tide.Build();
        if (c.vertices) {
            EXPECT_EQ(tide.vertexCount, c.vertices) << c.what;
        }
        if (c.points.size() < 2) {
            EXPECT_EQ(tide.hasBox, 0) << c.what;
        }
        EXPECT_TRUE(AllFinite(tide)) << c.what;
        // Refining stops at 2^16 samples per segment.
        EXPECT_LE(tide.Curve().size(), 65537u * (c.points.empty() ? 1 : c.points.size())) << c.what;
        control->ClearLog();
        tide.Render(0, nullptr);
        EXPECT_EQ(Calls(D3DCall::DrawPrimitive).size(), tide.vertexCount ? 1u : 0u) << c.what;
        // The frame's present unbinds the stream before a tide can go.
        device->SetStreamSource(0, nullptr, 0, 0);
    }
}

TEST_F(TideTest, TheTextureFallsBackToTheDefaultAndFollowsItsName) {
    using skerrow::test::AsString;
    using skerrow::test::MakeTga;
    Write("maps/priliv.tga", AsString(MakeTga(2, 2, std::vector<std::uint8_t>(16, 0x80))));
    Write("maps/pena.tga", AsString(MakeTga(2, 2, std::vector<std::uint8_t>(16, 0x40))));
    Register();
    // Held here too, so that the tide's release can be counted.
    TPreloadedTexture* fallback = LoadTexture("priliv.tga", false);
    ASSERT_NE(fallback, nullptr);
    CTide tide;
    tide.textureName = "missing.tga";
    tide.Build();
    EXPECT_EQ(tide.texture, fallback);
    const std::int32_t refs = fallback->refCount;

    tide.textureName = "PENA.TGA";
    tide.Build();
    ASSERT_NE(tide.texture, nullptr);
    EXPECT_EQ(tide.texture->name, "pena");
    EXPECT_EQ(fallback->refCount, refs - 1);
    // The same name (in any case) keeps the texture it holds.
    TPreloadedTexture* held = tide.texture;
    tide.textureName = "Pena.tga";
    tide.Build();
    EXPECT_EQ(tide.texture, held);
    ReleaseTexture(fallback);
}

TEST_F(TideTest, TheStripDrawsInTheMainPassWithTheGamesTideMaterialAndItsScrolling) {
    const std::int32_t lit = engine->mats->AddScriptMaterial("lit.mtl", "priliv", "");
    game.tideMaterial = {lit, engine->mats->GetMaterialShader(lit, 0)};
    CTide tide;
    tide.points = {{0, 0, 10}, {100, 0, 10}};
    tide.uSpeed = 0.5f;
    tide.opacity = 0.25f;
    tide.Build();
    // The frame hands the tide material over with the water values.
    TWaterFrameValues values = TWaterFrameValues::Capture();
    values.time = 2.0;
    SetWaterFrameValues(values);

    TRenderQueueEntry entry;
    entry.node = &tide;
    entry.random = 0.75f;
    for (std::int32_t pass : {1, 2, 3}) {
        control->ClearLog();
        tide.Render(pass, &entry);
        EXPECT_TRUE(control->Log().empty()) << pass;
    }
    control->ClearLog();
    tide.Render(0, &entry);
    const auto draws = Calls(D3DCall::DrawPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].draw.type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(draws[0].draw.primitiveCount, 8u);
    EXPECT_EQ(draws[0].draw.stride, sizeof(TTideVertex));
    EXPECT_EQ(draws[0].draw.stream0, tide.vertexBuffer->buffer.Get());
    EXPECT_EQ(draws[0].draw.declaration, engine->vdPosTex2.Get());
    EXPECT_EQ(draws[0].draw.vertexShader, Shader(game.tideMaterial.shader)->GetVertexShader());
    EXPECT_EQ(draws[0].draw.textures[1], tide.texture ? tide.texture->texture.Get() : nullptr);
    using V = std::vector<float>;
    EXPECT_EQ(Constant(D3DCall::SetVertexShaderConstantF, 27), (V{0.75f, 0, 0, 0}));
    EXPECT_EQ(Constant(D3DCall::SetVertexShaderConstantF, 28), (V{0.5f, 0.05f, 0, 0}));
    EXPECT_EQ(Constant(D3DCall::SetVertexShaderConstantF, 29), (V{2, 4, 8, 16}));
    EXPECT_EQ(Constant(D3DCall::SetPixelShaderConstantF, 0), (V{1, 1, 1, 1}));
    EXPECT_EQ(Constant(D3DCall::SetPixelShaderConstantF, 30), (V{1, 1, 1, 0.25f}));
    EXPECT_EQ(Constant(D3DCall::SetPixelShaderConstantF, 31), (V{0.04f, 0.02f, 0, 0}));
    device->SetStreamSource(0, nullptr, 0, 0);
    engine->mats->Release(lit);
}

}  // namespace
