#pragma once

// The tide line: a textured, scrolling band of foam laid along a smooth curve around a coast. The
// mission loader sets the fields, appends the points (x, y and the half-width there) and calls Build,
// which turns the points into a triangle strip: each pair of neighbouring points becomes a cubic Bezier
// segment whose handles follow the points around it, sampled about every 30 units.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d/D3DX9Math.h"
#include "scene/SceneNode.h"

class CVertexBuffer;
struct TPreloadedTexture;

// One strip vertex (the engine's PosTex2 declaration): position (z always 1), texture coordinates
// (distance along the curve / u density, 0 or v density), then (fade, side): side is 0 on the left edge
// and 1 on the right one.
struct TTideVertex {
    float x, y, z;
    float u, v;
    float fade, side;
};
static_assert(sizeof(TTideVertex) == 28);

struct TTidePoint {
    float x, y;
    float halfWidth;
};

// A point of the sampled curve.
struct TTideCurvePoint {
    float halfWidth;
    float x, y;
};

// A cubic Bezier segment: b[0] and b[3] are its ends.
struct TTideSegment {
    D3DXVECTOR2 b[4];
};

// The segment from p0 to p1 whose handles point away from `before` (the point before p0) and `after`
// (the point after p1), each 0.4 of the segment's length long.
void MakeTideSegment(const D3DXVECTOR2& p1, const D3DXVECTOR2& p0, TTideSegment& out, const D3DXVECTOR2& before,
                     const D3DXVECTOR2& after);
// The point at t (de Casteljau, in floats).
void EvaluateTideSegment(D3DXVECTOR2& out, const TTideSegment& segment, float t);
// Parameters and points of the segment: its ends, and when the first handle is longer than the spacing,
// every odd multiple of e below 1 for e = 1/2, 1/4, ... until the point at e lies within the spacing of
// the start.
std::map<float, D3DXVECTOR2> SampleTideSegment(float spacing, const TTideSegment& segment);

class CTide : public CSceneNode {
public:
    CTide();
    // Gives back the vertex buffer and the texture.
    ~CTide() override;
    CTide(const CTide&) = delete;
    CTide& operator=(const CTide&) = delete;

    CSceneNode* CreateInstance() const override { return new CTide(); }
    // Main thread, after the fields and points are set: the texture, the curve, the strip and its box,
    // and the vertex buffer.
    void Build();
    // The vertex buffer from the kept vertices (also after a device reset); 0 or E_FAIL.
    std::int32_t Create() override;
    std::int32_t UnCreate() override;
    // Render thread: the main pass only, with the game's tide material.
    std::int32_t Render(std::int32_t pass, const TRenderQueueEntry* entry) override;

    // The curve Build sampled the points into.
    const std::vector<TTideCurvePoint>& Curve() const { return curve_; }
    const TTideVertex* Vertices() const { return vertices_.get(); }

    std::vector<TTidePoint> points;
    TPreloadedTexture* texture = nullptr;
    std::string textureName = "priliv.tga";
    float uSpeed = 0.0f;
    float vSpeed = 0.05f;
    float uDensity = 100.0f;  // curve length per texture repeat
    float vDensity = 0.05f;   // v on the right edge
    float endLength = 20.0f;  // length of the fade at each end
    std::int32_t vertexCount = 0;
    float opacity = 1.0f;
    float glowValue = 0.04f;
    CVertexBuffer* vertexBuffer = nullptr;

private:
    void BuildCurve();

    std::vector<TTideCurvePoint> curve_;
    std::unique_ptr<TTideVertex[]> vertices_;
};
