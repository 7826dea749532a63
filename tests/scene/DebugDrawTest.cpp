/*
 * Checks the debug-draw helpers and the engine's draw states on a headless device. Each helper is
 * called, then the recorded DrawPrimitiveUP calls from Draws() are inspected: primitive type,
 * primitive count, stride, declaration, and the vertex bytes decoded back into vertex structs.
 * World-space helpers need ei.frameData pointing at a frame record with a camera. Without one they
 * draw nothing. The fixture supplies the device, its call-log control, the engine and the ei
 * globals, and ClearLog is called between cases so each case sees only its own draws.
 */
#include "scene/DebugDraw.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "SceneTestUtil.h"
#include "core/LogFile.h"
#include "scene/Camera.h"
#include "scene/Engine3D.h"
#include "scene/Lights.h"
#include "support/DeviceFixture.h"

using skerrow::test::EngineTest;

namespace {

// Reinterprets a recorded draw's raw vertex bytes as position-colour vertices. The count is the
// byte size divided by the struct size, so any trailing partial vertex is dropped.
std::vector<TVertexPosCol> Vertices(const D3DCallRecord& draw) {
    std::vector<TVertexPosCol> v(draw.draw.vertexData.size() / sizeof(TVertexPosCol));
    std::memcpy(v.data(), draw.draw.vertexData.data(), v.size() * sizeof(TVertexPosCol));
    return v;
}

}  // namespace

using DebugDraw = EngineTest;

// A few states are first set away from their defaults, so EngSetDefaultRenderStates has to restore
// them. The test then checks 13 render states and, on each of the 8 stages, seven texture-stage
// and five sampler states. Colour and alpha arg2 is the diffuse colour on stage 0 and the current
// result on later stages, and each stage's texture-coordinate index equals its stage number.
TEST_F(DebugDraw, DefaultRenderStatesAreLeftAsSpecified) {
    // Disturb a few so the call has something to do.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_ALPHAREF, 200);
    device->SetSamplerState(5, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetTextureStageState(3, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);

    EngSetDefaultRenderStates();

    struct RenderCase {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    const std::array<RenderCase, 13> renderStates = {{
        {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_CULLMODE, D3DCULL_CW},
        {D3DRS_ALPHABLENDENABLE, 0},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRS_ALPHAREF, 5},
        {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
        {D3DRS_ZWRITEENABLE, 1},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_DEPTHBIAS, 0},
        {D3DRS_CLIPPLANEENABLE, 0},
        {D3DRS_STENCILENABLE, 0},
    }};
    for (const auto& c : renderStates) {
        // The sentinel 0xDEAD makes a Get that writes nothing fail the comparison instead of
        // matching by chance.
        DWORD value = 0xDEAD;
        device->GetRenderState(c.state, &value);
        EXPECT_EQ(value, c.value) << "render state " << c.state;
    }
    for (DWORD stage = 0; stage < 8; ++stage) {
        SCOPED_TRACE(stage);
        const DWORD arg2 = stage == 0 ? D3DTA_DIFFUSE : D3DTA_CURRENT;
        const std::array<std::pair<D3DTEXTURESTAGESTATETYPE, DWORD>, 7> stageStates = {{
            {D3DTSS_COLOROP, D3DTOP_DISABLE},
            {D3DTSS_COLORARG1, D3DTA_TEXTURE},
            {D3DTSS_COLORARG2, arg2},
            {D3DTSS_ALPHAOP, D3DTOP_DISABLE},
            {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
            {D3DTSS_ALPHAARG2, arg2},
            {D3DTSS_TEXCOORDINDEX, stage},
        }};
        for (const auto& [type, expected] : stageStates) {
            DWORD value = 0xDEAD;
            device->GetTextureStageState(stage, type, &value);
            EXPECT_EQ(value, expected) << "stage state " << type;
        }
        const std::array<std::pair<D3DSAMPLERSTATETYPE, DWORD>, 5> samplerStates = {{
            {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP},
            {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
            {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
            {D3DSAMP_MINFILTER, D3DTEXF_LINEAR},
            {D3DSAMP_MIPFILTER, D3DTEXF_LINEAR},
        }};
        for (const auto& [type, expected] : samplerStates) {
            DWORD value = 0xDEAD;
            device->GetSamplerState(stage, type, &value);
            EXPECT_EQ(value, expected) << "sampler state " << type;
        }
    }
}

TEST_F(DebugDraw, DeviceQueryReadsTheBackBuffer) {
    // With a device, the query reads the 640×480 back buffer and reports a HAL device with no
    // hardware shadow maps.
    ei.QueryDevice(true);
    EXPECT_EQ(ei.screenWidth, 640);
    EXPECT_EQ(ei.screenHeight, 480);
    EXPECT_EQ(ei.caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(ei.hwShadowMapSupport, 0);

    // Without a device the default size stays and the failure is reported.
    ei.pd3dDevice = nullptr;
    CLogCapture log;
    // After the device is cleared, the width comes back as 100 rather than the 640 read just
    // before. The failed pd3dDevice check is written to the log.
    ei.QueryDevice(true);
    EXPECT_EQ(ei.screenWidth, 100);
    EXPECT_NE(log.Joined().find("Expression 'pd3dDevice' failed"), std::string::npos);
}

TEST_F(DebugDraw, ScreenCircleSegments) {
    struct Case {
        float radius;
        UINT segments;
    };
    // Segment counts by radius: 5 → 7, 0.5 → 3, 9.9 → 11, and both 10 and 250 → 12. A negative
    // radius of -4 gives 3 segments and draws at distance 4.
    const std::array<Case, 6> cases = {{{5, 7}, {0.5f, 3}, {9.9f, 11}, {10, 12}, {250, 12}, {-4, 3}}};
    for (const auto& c : cases) {
        control->ClearLog();
        DrawScreenCircleXY(100, 50, c.radius, 0xFF00FF00u, 0.5f);
        const auto draws = Draws();
        ASSERT_EQ(draws.size(), 1u) << c.radius;
        EXPECT_EQ(draws[0].draw.type, D3DPT_LINESTRIP);
        EXPECT_EQ(draws[0].draw.primitiveCount, c.segments) << c.radius;
        EXPECT_EQ(draws[0].draw.stride, 16u);
        const auto v = Vertices(draws[0]);
        // A closed strip needs one vertex more than it has segments, and the last vertex repeats
        // the first. The stride of 16 is three floats plus a 32-bit colour.
        ASSERT_EQ(v.size(), c.segments + 1);
        EXPECT_FLOAT_EQ(v.front().x, v.back().x);  // closed
        EXPECT_FLOAT_EQ(v.front().y, v.back().y);
        for (const auto& p : v) {
            EXPECT_NEAR(std::hypot(p.x - 100, p.y - 50), std::fabs(c.radius), 1e-3f);
            EXPECT_EQ(p.z, 0.5f);
            EXPECT_EQ(p.colour, 0xFF00FF00u);
        }
    }
}

TEST_F(DebugDraw, ScreenShapes) {
    DrawScreenRect(10, 20, 30, 40, 0xFF123456u);
    DrawScreenLine2D({1, 2}, {3, 4}, 0.25f, 0xFFFFFFFFu);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].draw.type, D3DPT_LINESTRIP);
    EXPECT_EQ(draws[0].draw.primitiveCount, 4u);
    const auto rect = Vertices(draws[0]);
    // DrawScreenRect(10, 20, 30, 40) spans x 10..40 and y 20..60. It is drawn as a five-vertex
    // strip that starts and ends at (40, 60).
    const std::array<std::pair<float, float>, 5> corners = {{{40, 60}, {40, 20}, {10, 20}, {10, 60}, {40, 60}}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(rect[i].x, corners[i].first);
        EXPECT_EQ(rect[i].y, corners[i].second);
    }
    EXPECT_EQ(draws[1].draw.type, D3DPT_LINELIST);
    const auto line = Vertices(draws[1]);
    EXPECT_EQ(line[1].x, 3);
    EXPECT_EQ(line[1].z, 0.25f);

    IDirect3DTexture9* texture = nullptr;
    ASSERT_TRUE(SUCCEEDED(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)));
    control->ClearLog();
    // The quad is centred on (100, 50) with half-sizes 10 and 5, giving x 90..110 and y 45..55.
    // Its stride of 20 is a position plus one uv pair, and the corners come in triangle-strip
    // order.
    DrawScreenTexture(texture, 100, 50, 10, 5);
    const auto tex = Draws();
    ASSERT_EQ(tex.size(), 1u);
    EXPECT_EQ(tex[0].draw.type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(tex[0].draw.primitiveCount, 2u);
    EXPECT_EQ(tex[0].draw.stride, 20u);
    EXPECT_EQ(tex[0].draw.textures[0], texture);
    EXPECT_EQ(tex[0].draw.declaration, engine->vdPosTex);
    std::array<TVertexPosTex, 4> quad{};
    ASSERT_EQ(tex[0].draw.vertexData.size(), sizeof quad);
    std::memcpy(quad.data(), tex[0].draw.vertexData.data(), sizeof quad);
    const std::array<TVertexPosTex, 4> expected = {
        {{110, 55, 0, 1, 1}, {110, 45, 0, 1, 0}, {90, 55, 0, 0, 1}, {90, 45, 0, 0, 0}}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(quad[i].x, expected[i].x);
        EXPECT_EQ(quad[i].y, expected[i].y);
        EXPECT_EQ(quad[i].u, expected[i].u);
        EXPECT_EQ(quad[i].v, expected[i].v);
    }
    float tint[4] = {};
    device->GetPixelShaderConstantF(0, tint, 1);
    // Pixel-shader constant 0 holds the tint, and an alpha of 1 there is checked as the untinted
    // case.
    EXPECT_EQ(tint[3], 1.0f);  // no colour change
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(DebugDraw, WorldShapesProjectThroughTheDrawnCamera) {
    CCamera camera;  // identity view-projection: world x, y in -1..1 span the screen
    TFrameRecord frame;
    frame.camera = &camera;

    // With an identity view-projection, world (0.5, 0.5) lands at screen ((0.5+1)/2 × 640,
    // (1-0.5)/2 × 480) = (480, 120). The first vertex adds radius 5 along x.
    DrawWorldCircle({0.5f, 0.5f, 0.25f}, 5, 0xFFFF0000u);
    EXPECT_TRUE(Draws().empty());  // no frame record: nothing to project with
    ei.frameData = &frame;
    DrawWorldCircle({0.5f, 0.5f, 0.25f}, 5, 0xFFFF0000u);
    DrawWorldCircleClipped({0, 0, 1.5f}, 5, 0xFFFF0000u);  // behind the far plane
    // World (-1, 1) maps to the screen's top-left corner (0, 0), so the first vertex is at x 20,
    // one radius away. Unlike the unclipped circle, this vertex reports z 0.
    DrawWorldCircleClippedXYZ(-1, 1, 0.5f, 20, 0xFFFF0000u);
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    auto v = Vertices(draws[0]);
    EXPECT_NEAR(v[0].x, 0.75f * 640 + 5, 1e-3f);  // the first vertex sits at angle 0
    EXPECT_NEAR(v[0].y, 0.25f * 480, 1e-3f);
    EXPECT_FLOAT_EQ(v[0].z, 0.25f);
    v = Vertices(draws[1]);
    EXPECT_NEAR(v[0].x, 20, 1e-3f);
    EXPECT_NEAR(v[0].y, 0, 1e-3f);
    EXPECT_EQ(v[0].z, 0.0f);

    control->ClearLog();
    D3DXMATRIX m = RotationZ(D3DX_PI / 2);
    m._41 = 1;
    // Axis origins sit at the translation (1, 0, 0). Each axis end is that origin plus 2 × a
    // matrix row: row 0 of the quarter turn is (0, 1, 0), giving y 2, and row 1 is (-1, 0, 0),
    // giving x -1.
    DrawWorldAxes(m, 2);
    DrawWorldLine({0, 0, 0}, {1, 1, 1}, 0xFF000001u, 0xFF000002u);
    draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].draw.primitiveCount, 3u);
    v = Vertices(draws[0]);
    const std::array<D3DCOLOR, 3> colours = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(v[2 * r].colour, colours[r]);
        EXPECT_EQ(v[2 * r].x, 1.0f);
    }
    EXPECT_NEAR(v[1].y, 2.0f, 1e-6f);   // row 1 of a quarter turn is +y
    EXPECT_NEAR(v[3].x, -1.0f, 1e-6f);  // row 2 is -x
    v = Vertices(draws[1]);
    EXPECT_EQ(v[0].colour, 0xFF000001u);
    EXPECT_EQ(v[1].colour, 0xFF000002u);
}

TEST_F(DebugDraw, EngineDrawStates) {
    ASSERT_NE(engine->vdPosColor, nullptr);
    ASSERT_NE(engine->vdPosTex, nullptr);
    EXPECT_EQ(ei.eng, engine.get());

    // Passing -1 for both sizes falls back to the 640×480 screen. Vertex constant 0 becomes (2/w,
    // -2/h, -1, 1), which maps pixels to clip space. With an explicit 200×100, c0.x is 2/200 =
    // 0.01.
    engine->SetScreenDrawState(-1, -1);
    float c0[4] = {};
    device->GetVertexShaderConstantF(0, c0, 1);
    EXPECT_FLOAT_EQ(c0[0], 2.0f / 640);
    EXPECT_FLOAT_EQ(c0[1], -2.0f / 480);
    EXPECT_FLOAT_EQ(c0[2], -1.0f);
    EXPECT_FLOAT_EQ(c0[3], 1.0f);
    engine->SetScreenDrawState(200, 100);
    device->GetVertexShaderConstantF(0, c0, 1);
    EXPECT_FLOAT_EQ(c0[0], 0.01f);

    // Colour 0x80FF0000 becomes pixel constant 0 = (1, 0, 0, 128/255 ≈ 0.502). Constant 1 is
    // preset to ones so the check shows its alpha is written as 0.
    engine->SetScreenTextureDrawState(nullptr, nullptr, 0x80FF0000u, -1, -1);
    float p0[4] = {}, p1[4] = {1, 1, 1, 1};
    device->GetPixelShaderConstantF(0, p0, 1);
    device->GetPixelShaderConstantF(1, p1, 1);
    EXPECT_FLOAT_EQ(p0[0], 1.0f);
    EXPECT_FLOAT_EQ(p0[1], 0.0f);
    EXPECT_FLOAT_EQ(p0[2], 0.0f);
    EXPECT_NEAR(p0[3], 0.502f, 1e-3f);
    EXPECT_EQ(p1[3], 0.0f);
    IDirect3DVertexDeclaration9* decl = nullptr;
    device->GetVertexDeclaration(&decl);
    EXPECT_EQ(decl, engine->vdPosTex);
    if (decl) decl->Release();

    // Screen drawing goes through the screen state: the circle is drawn with vdPosColor.
    DrawScreenCircleXY(0, 0, 5, 0xFFFFFFFFu, 0);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].draw.declaration, engine->vdPosColor);
}

TEST_F(DebugDraw, BoxDebugLinesTakeTheColourOfTheLastResult) {
    CCamera camera;
    TFrameRecord frame;
    frame.camera = &camera;
    ei.frameData = &frame;
    auto node = BoxNode({-1, -2, -3}, {1, 2, 3}, {0, 0, 0});
    CBoundingBox& box = node->box;

    struct Case {
        std::int8_t lastResult;
        D3DCOLOR given, expected;
        std::size_t drawCalls;
    };
    // The colour comes from the box's last result when the given colour is 0: 0 gives blue, 1
    // yellow, and 2 white, all at alpha 0x60. In that automatic case the centre circle and the
    // axes are drawn as well. A non-zero given colour is used unchanged and draws the 12 edges
    // only.
    const std::array<Case, 4> cases = {{
        {0, 0, 0x600000FFu, 3},  // automatic colour adds the centre circle and the axes
        {1, 0, 0x60FFFF00u, 3},
        {2, 0, 0x60FFFFFFu, 3},
        {2, 0xFF010203u, 0xFF010203u, 1},
    }};
    for (const auto& c : cases) {
        control->ClearLog();
        box.lastResult = c.lastResult;
        box.DrawDebug(c.given);
        const auto draws = Draws();
        ASSERT_EQ(draws.size(), c.drawCalls);
        EXPECT_EQ(draws[0].draw.type, D3DPT_LINELIST);
        EXPECT_EQ(draws[0].draw.primitiveCount, 12u);
        EXPECT_EQ(draws[0].draw.stride, 16u);
        const auto v = Vertices(draws[0]);
        // 12 edges drawn as a line list take 24 vertices, two per edge.
        ASSERT_EQ(v.size(), 24u);
        for (const auto& p : v) EXPECT_EQ(p.colour, c.expected);
        ExpectNear({v[5].x, v[5].y, v[5].z}, box.worldCorners[4]);  // third edge: corner 0 to corner 4
        if (c.drawCalls == 3) {
            EXPECT_EQ(draws[1].draw.type, D3DPT_LINESTRIP);
            EXPECT_EQ(Vertices(draws[1])[0].colour, 0xFFFF0000u);
            const auto axes = Vertices(draws[2]);
            // The box spans z -3..3 around a centre of 0, so the half-extent along z is 3.
            ExpectNear({axes[5].x, axes[5].y, axes[5].z}, {0, 0, 3});  // half axis z
        }
    }

    CBoundingBox unset;
    control->ClearLog();
    CLogCapture log;
    unset.DrawDebug(0);
    EXPECT_TRUE(Draws().empty());
    EXPECT_NE(log.Joined().find("Expression 'init' failed in '.\\core\\bbox', line: 40"), std::string::npos);
}

TEST_F(DebugDraw, LightMarkers) {
    CCamera camera;
    TFrameRecord frame;
    frame.camera = &camera;
    ei.frameData = &frame;
    TLight light;
    light.light.Specular = {0, 0, 1, 1};
    light.light.Diffuse = {1, 0.5f, 0, 2};  // alpha clamps to 1
    // A point light draws two markers. The first has 6 segments in the specular colour. The second
    // has 9 segments (radius 7) in the diffuse colour, whose alpha of 2 packs as 0xFF.
    light.DrawDebug(4);
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);  // a point light has no direction line
    EXPECT_EQ(draws[0].draw.primitiveCount, 6u);
    EXPECT_EQ(Vertices(draws[0])[0].colour, 0xFF0000FFu);
    EXPECT_EQ(draws[1].draw.primitiveCount, 9u);  // radius 7
    EXPECT_EQ(Vertices(draws[1])[0].colour, 0xFFFF8000u);

    control->ClearLog();
    light.light.Type = D3DLIGHT_DIRECTIONAL;
    light.light.Position = {1, 1, 1};
    light.light.Direction = {0, 0, -1};
    light.DrawDebug(4);
    draws = Draws();
    ASSERT_EQ(draws.size(), 3u);
    const auto line = Vertices(draws[2]);
    // A directional light adds a third draw: a white line from (1, 1, -4) to its position (1, 1,
    // 1), which is 5 units along its direction (0, 0, -1).
    ExpectNear({line[0].x, line[0].y, line[0].z}, {1, 1, -4});
    ExpectNear({line[1].x, line[1].y, line[1].z}, {1, 1, 1});
    EXPECT_EQ(line[0].colour, 0xFFFFFFFFu);
}
