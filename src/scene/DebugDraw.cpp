/*
 * Draws debug lines, circles, rectangles and textured quads straight through the Direct3D device
 * held in ei. Shapes are given either in screen pixels or in world space, which is projected
 * through the frame's camera. Each draw returns at once when there is no device, sets the engine's
 * screen or world draw state when an engine exists, and submits user-pointer primitives.
 * EngSetDefaultRenderStates returns the device to a fixed baseline of sampler, texture stage and
 * render states.
 */
#include "scene/DebugDraw.h"

#include <cmath>

#include "scene/Camera.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"

void EngSetDefaultRenderStates() {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (dev) {
        // All eight stages get wrapped, linearly filtered sampling with colour and alpha disabled,
        // and each stage reads the texture coordinate set of its own index.
        for (DWORD i = 0; i < 8; ++i) {
            dev->SetSamplerState(i, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
            dev->SetSamplerState(i, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
            dev->SetSamplerState(i, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
            dev->SetSamplerState(i, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
            dev->SetSamplerState(i, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
            dev->SetTextureStageState(i, D3DTSS_COLOROP, D3DTOP_DISABLE);
            dev->SetTextureStageState(i, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            dev->SetTextureStageState(i, D3DTSS_COLORARG2, D3DTA_CURRENT);
            dev->SetTextureStageState(i, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            dev->SetTextureStageState(i, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            dev->SetTextureStageState(i, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
            dev->SetTextureStageState(i, D3DTSS_TEXCOORDINDEX, i);
        }
        // Stage 0 then takes the vertex diffuse colour as its second argument instead of the
        // current result.
        dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);

        dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        dev->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // The alpha test passes pixels whose alpha is above 5. Blending is switched off but left
        // set up for source-alpha blending.
        dev->SetRenderState(D3DRS_ALPHAREF, 5);
        dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        dev->SetRenderState(D3DRS_DEPTHBIAS, 0);
        dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
        dev->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    }
    // This runs whether or not a device exists.
    ei.QueryDevice(false);
}

namespace {

void PrepareScreen() {
    // Without an engine, no draw state is set and the primitive draws with whatever state the
    // device already holds.
    if (ei.eng) ei.eng->SetScreenDrawState();
}

void PrepareWorld() {
    if (ei.eng) ei.eng->SetWorldDrawState();
}

void Lines(D3DPRIMITIVETYPE type, UINT primitives, const TVertexPosCol* vertices) {
    // The stride is sizeof(TVertexPosCol), so every caller must pass arrays of that vertex type.
    ei.pd3dDevice->DrawPrimitiveUP(type, primitives, vertices, sizeof(TVertexPosCol));
}

// Projects a world point through the drawn camera: screen pixels and the projected depth.
bool ProjectToScreen(const D3DXVECTOR3& point, D3DXVECTOR3& screen) {
    // Returns false, and the caller draws nothing, when there is no frame data or no camera.
    if (!ei.frameData || !ei.frameData->camera) return false;
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, &point, &ei.frameData->camera->viewProj);
    // Maps -1..1 to pixels and flips y: on an 800 x 600 screen, p = (0, 0.5) lands at (400, 150).
    screen = D3DXVECTOR3((p.x * 0.5f + 0.5f) * static_cast<float>(ei.screenWidth),
                         (0.5f - p.y * 0.5f) * static_cast<float>(ei.screenHeight), p.z);
    return true;
}

}  // namespace

std::uint32_t ScreenCircleSegments(float radius) {
    // A radius of 10 or more, or NaN, uses 12 segments. Below that the count is trunc(radius + 2),
    // at least 3: 0.5 gives 3, 4.7 gives 6 and 9.9 gives 11.
    if (!(radius < 10.0f)) return 12;
    const float n = std::trunc(radius + 2.0f);
    return n < 3.0f ? 3u : static_cast<std::uint32_t>(n);
}

void DrawScreenTexture(IDirect3DBaseTexture9* texture, float x, float y, float hw, float hh) {
    if (!ei.pd3dDevice) return;
    if (ei.eng) ei.eng->SetScreenTextureDrawState(nullptr, texture, 0xFFFFFFFFu);
    // A quad centred on (x, y) with half-extents hw and hh, drawn as a two-triangle strip.
    const TVertexPosTex v[4] = {
        {x + hw, y + hh, 0, 1, 1},
        {x + hw, y - hh, 0, 1, 0},
        {x - hw, y + hh, 0, 0, 1},
        {x - hw, y - hh, 0, 0, 0},
    };
    ei.pd3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TVertexPosTex));
}

void DrawScreenRect(float x, float y, float w, float h, D3DCOLOR colour) {
    if (!ei.pd3dDevice) return;
    PrepareScreen();
    // Five vertices, the first repeated at the end, close the rectangle with four line-strip
    // segments.
    const TVertexPosCol v[5] = {
        {x + w, y + h, 0, colour}, {x + w, y, 0, colour},     {x, y, 0, colour},
        {x, y + h, 0, colour},     {x + w, y + h, 0, colour},
    };
    Lines(D3DPT_LINESTRIP, 4, v);
}

void DrawScreenLine(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, D3DCOLOR colour) {
    if (!ei.pd3dDevice) return;
    PrepareScreen();
    const TVertexPosCol v[2] = {{p0.x, p0.y, p0.z, colour}, {p1.x, p1.y, p1.z, colour}};
    Lines(D3DPT_LINELIST, 1, v);
}

void DrawScreenLine2D(const D3DXVECTOR2& p0, const D3DXVECTOR2& p1, float z, D3DCOLOR colour) {
    DrawScreenLine(D3DXVECTOR3(p0.x, p0.y, z), D3DXVECTOR3(p1.x, p1.y, z), colour);
}

void DrawScreenCircle(const D3DXVECTOR3& centre, float radius, D3DCOLOR colour, float z) {
    if (!ei.pd3dDevice) return;
    PrepareScreen();
    const std::uint32_t n = ScreenCircleSegments(radius);
    // At most 12 segments plus the closing vertex, so 13 entries always suffice.
    TVertexPosCol v[13];
    for (std::uint32_t k = 0; k <= n; ++k) {
        // The last vertex repeats the first angle so the strip closes.
        const float a = 2.0f * D3DX_PI * static_cast<float>(k % n) / static_cast<float>(n);
        v[k] = {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), z, colour};
    }
    Lines(D3DPT_LINESTRIP, n, v);
}

void DrawScreenCircleXY(float x, float y, float radius, D3DCOLOR colour, float z) {
    DrawScreenCircle(D3DXVECTOR3(x, y, 0), radius, colour, z);
}

void DrawScreenCircle2D(const D3DXVECTOR2& centre, float radius, D3DCOLOR colour, float z) {
    DrawScreenCircle(D3DXVECTOR3(centre.x, centre.y, 0), radius, colour, z);
}

void DrawWorldCircle(const D3DXVECTOR3& point, float radius, D3DCOLOR colour) {
    D3DXVECTOR3 s;
    if (!ProjectToScreen(point, s)) return;
    // The projected depth becomes the circle's z, so the circle is depth-tested against the scene.
    // The radius stays in pixels.
    DrawScreenCircle(s, radius, colour, s.z);
}

void DrawWorldCircleClipped(const D3DXVECTOR3& point, float radius, D3DCOLOR colour) {
    D3DXVECTOR3 s;
    if (!ProjectToScreen(point, s)) return;
    // Points whose projected depth lies outside 0..1, and NaN depths, draw nothing. The rest draw
    // at depth 0.
    if (!(s.z >= 0.0f && s.z <= 1.0f)) return;
    DrawScreenCircle(s, radius, colour, 0.0f);
}

void DrawWorldCircleXYZ(float x, float y, float z, float radius, D3DCOLOR colour) {
    DrawWorldCircle(D3DXVECTOR3(x, y, z), radius, colour);
}

void DrawWorldCircleClippedXYZ(float x, float y, float z, float radius, D3DCOLOR colour) {
    DrawWorldCircleClipped(D3DXVECTOR3(x, y, z), radius, colour);
}

void DrawWorldLine(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, D3DCOLOR colour0, D3DCOLOR colour1) {
    if (!ei.pd3dDevice) return;
    PrepareWorld();
    const TVertexPosCol v[2] = {{p0.x, p0.y, p0.z, colour0}, {p1.x, p1.y, p1.z, colour1}};
    Lines(D3DPT_LINELIST, 1, v);
}

void DrawWorldLineOneColour(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, D3DCOLOR colour) {
    DrawWorldLine(p0, p1, colour, colour);
}

void DrawWorldAxes(const D3DXMATRIX& m, float length) {
    if (!ei.pd3dDevice) return;
    PrepareWorld();
    // Row 4 of m gives the origin, and rows 1 to 3 give the x, y and z axes, drawn red, green and
    // blue.
    const D3DXVECTOR3 t(m._41, m._42, m._43);
    const D3DCOLOR colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    TVertexPosCol v[6];
    for (int r = 0; r < 3; ++r) {
        const D3DXVECTOR3 end = t + length * D3DXVECTOR3(m.m[r][0], m.m[r][1], m.m[r][2]);
        v[2 * r] = {t.x, t.y, t.z, colours[r]};
        v[2 * r + 1] = {end.x, end.y, end.z, colours[r]};
    }
    Lines(D3DPT_LINELIST, 3, v);
}
