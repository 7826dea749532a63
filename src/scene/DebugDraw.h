#pragma once

// Device defaults and immediate-mode drawing of lines, circles, rectangles and axes for debug views
// and simple overlays. Every helper prepares its draw state through the engine first and then draws
// straight from user memory. Screen coordinates are pixels from the top-left corner.

#include <cstdint>

#include "platform/d3d/D3D9.h"
#include "platform/d3d/D3DX9Math.h"

struct TVertexPosCol {
    float x, y, z;
    D3DCOLOR colour;
};
static_assert(sizeof(TVertexPosCol) == 16);

// Textured screen vertex.
struct TVertexPosTex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(TVertexPosTex) == 20);

// Transformed textured vertex (D3DFVF_XYZRHW | D3DFVF_TEX1).
struct TVertexRhwTex {
    float x, y, z, rhw;
    float u, v;
};
static_assert(sizeof(TVertexRhwTex) == 24);

// The states every drawing path starts from, set after device creation and reset; then the
// device query of ei.
void EngSetDefaultRenderStates();

// Segments of a screen circle: 12, or for radii below 10 the radius plus 2 truncated, at least 3.
std::uint32_t ScreenCircleSegments(float radius);

void DrawScreenTexture(IDirect3DBaseTexture9* texture, float x, float y, float halfWidth, float halfHeight);
void DrawScreenRect(float x, float y, float width, float height, D3DCOLOR colour);
void DrawScreenLine(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, D3DCOLOR colour);
void DrawScreenLine2D(const D3DXVECTOR2& p0, const D3DXVECTOR2& p1, float z, D3DCOLOR colour);
// A closed line strip around (centre.x, centre.y) at depth z.
void DrawScreenCircle(const D3DXVECTOR3& centre, float radius, D3DCOLOR colour, float z);
void DrawScreenCircleXY(float x, float y, float radius, D3DCOLOR colour, float z);
void DrawScreenCircle2D(const D3DXVECTOR2& centre, float radius, D3DCOLOR colour, float z);
// Circles around a world point projected through the camera of ei.frameData; nothing is drawn without
// one. The clipped form draws nothing when the projected depth is outside 0..1 and draws at depth 0.
void DrawWorldCircle(const D3DXVECTOR3& point, float radius, D3DCOLOR colour);
void DrawWorldCircleClipped(const D3DXVECTOR3& point, float radius, D3DCOLOR colour);
void DrawWorldCircleXYZ(float x, float y, float z, float radius, D3DCOLOR colour);
void DrawWorldCircleClippedXYZ(float x, float y, float z, float radius, D3DCOLOR colour);
void DrawWorldLine(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, D3DCOLOR colour0, D3DCOLOR colour1);
void DrawWorldLineOneColour(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, D3DCOLOR colour);
// Lines from the translation of m along its three rows scaled by length: red, green, blue.
void DrawWorldAxes(const D3DXMATRIX& m, float length);
