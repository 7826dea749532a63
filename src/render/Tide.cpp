/*
 * Turns the tide's control points into a drawable foam strip and draws it. Build resolves the
 * texture, then BuildCurve makes one cubic Bezier segment per pair of neighbouring points (handles
 * from MakeTideSegment), samples each with SampleTideSegment into curve_, and Build expands every
 * curve point into a left and a right vertex kept in vertices_. Create copies vertices_ into a
 * device vertex buffer and can run again from them after the buffer is dropped. Render binds the
 * tide material, texture and shader constants and draws the strip; until Build has produced
 * vertices there is nothing to draw.
 */
#include "render/Tide.h"

#include <cmath>
#include <cstring>

#include "core/StringUtils.h"
#include "render/DeviceBuffers.h"
#include "render/MaterialManager.h"
#include "render/TextureManager.h"
#include "render/Water.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"

namespace {

// The unit vector along v; a zero vector (coincident points) stays zero, so a degenerate segment gets
// no handles and no side offset instead of NaNs.
D3DXVECTOR2 Unit(const D3DXVECTOR2& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // A NaN length fails the first test and an infinite one the second, so both also give the zero
    // vector.
    if (!(length > 0.0f) || !std::isfinite(length)) return {0, 0};
    return {v.x / length, v.y / length};
}

float Distance(const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// v mirrored across the line of the segment p0 -> p1.
D3DXVECTOR2 Reflect(const D3DXVECTOR2& v, const D3DXVECTOR2& p0, const D3DXVECTOR2& p1) {
    // m is the unit normal of the segment, and removing v's component along it twice mirrors v.
    // For p0 = (0,0), p1 = (1,0): m = (0,1), and v = (1,2) gives (1,-2). A degenerate segment has
    // m = 0 and returns v unchanged.
    const D3DXVECTOR2 m = Unit(D3DXVECTOR2(-(p1.y - p0.y), p1.x - p0.x));
    const float along = v.x * m.x + v.y * m.y;
    return {v.x - 2.0f * along * m.x, v.y - 2.0f * along * m.y};
}

D3DXVECTOR2 Lerp(const D3DXVECTOR2& a, const D3DXVECTOR2& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

D3DXVECTOR2 Position(const TTideCurvePoint& p) { return {p.x, p.y}; }

// Each level doubles the samples of a segment; a segment millions of units long (a broken mission file)
// stops refining here instead of filling memory.
constexpr int kMaxSampleLevels = 16;

}  // namespace

void MakeTideSegment(const D3DXVECTOR2& p1, const D3DXVECTOR2& p0, TTideSegment& out, const D3DXVECTOR2& before,
                     const D3DXVECTOR2& after) {
    // Each handle is 0.4 of the chord long, along the direction from the neighbour before to the
    // far end. For p0 = (0,0), p1 = (10,0), before = (-10,0), after = (20,0): b[1] = (4,0) and
    // b[2] = (6,0), a straight segment. p1 comes first in the parameter list.
    const float length = Distance(p1, p0);
    out.b[0] = p0;
    out.b[1] = p0 + 0.4f * length * Unit(p1 - before);
    out.b[2] = p1 + 0.4f * length * Unit(p0 - after);
    out.b[3] = p1;
}

void EvaluateTideSegment(D3DXVECTOR2& out, const TTideSegment& segment, float t) {
    // Three rounds of linear interpolation. With the segment above, t = 0.5 gives a = (2,0), b =
    // (5,0), c = (8,0), then (3.5,0) and (6.5,0), and out = (5,0).
    const D3DXVECTOR2 a = Lerp(segment.b[0], segment.b[1], t);
    const D3DXVECTOR2 b = Lerp(segment.b[1], segment.b[2], t);
    const D3DXVECTOR2 c = Lerp(segment.b[2], segment.b[3], t);
    const D3DXVECTOR2 ab = Lerp(a, b, t);
    const D3DXVECTOR2 bc = Lerp(b, c, t);
    out = Lerp(ab, bc, t);
}

std::map<float, D3DXVECTOR2> SampleTideSegment(float spacing, const TTideSegment& segment) {
    // The map keeps samples sorted by t; each level adds only odd multiples of e because the even
    // ones already exist, and as e is a power of two the keys add up exactly.
    std::map<float, D3DXVECTOR2> samples;
    samples[0.0f] = segment.b[0];
    samples[1.0f] = segment.b[3];
    if (!(Distance(segment.b[1], segment.b[0]) > spacing)) return samples;
    float e = 0.5f;
    for (int level = 0; level < kMaxSampleLevels; ++level) {
        for (float t = e; t < 1.0f; t += 2.0f * e) EvaluateTideSegment(samples[t], segment, t);
        // Only the distance from the start to the newest first sample is tested. From (0,0) to
        // (100,0) with handles at 40 and 60 and spacing 30: t = 0.5 lies 50 away, so refine; t =
        // 0.25 lies 26.875 away, so stop with t = 0, 0.25, 0.5, 0.75, 1.
        if (!(Distance(samples[e], segment.b[0]) > spacing)) break;
        e *= 0.5f;
    }
    return samples;
}

CTide::CTide() = default;

CTide::~CTide() {
    UnCreate();
    if (texture) ReleaseTexture(texture);
}

void CTide::BuildCurve() {
    // Cleared first, so fewer than two points leave an empty curve and Build makes no strip.
    curve_.clear();
    const std::size_t n = points.size();
    if (n < 2) return;
    auto at = [this](std::size_t i) { return D3DXVECTOR2(points[i].x, points[i].y); };
    for (std::size_t c = 0; c + 1 < n; ++c) {
        const D3DXVECTOR2 p0 = at(c), p1 = at(c + 1);
        D3DXVECTOR2 before, after;
        // With two points, before and after are each end's neighbour mirrored through it, so both
        // handles lie along the segment and the tide is straight.
        if (n == 2) {
            before = 2.0f * p0 - p1;
            after = 2.0f * p1 - p0;
        } else if (c == 0) {
            after = at(2);
            before = p0 + Reflect(p1 - at(2), p0, p1);
        } else if (c + 2 == n) {
            before = at(c - 1);
            after = p1 + Reflect(p0 - at(c - 1), p0, p1);
        } else {
            before = at(c - 1);
            after = at(c + 2);
        }
        TTideSegment segment;
        MakeTideSegment(p1, p0, segment, before, after);
        // The half-width is interpolated linearly in t, not in arc length.
        const float w0 = points[c].halfWidth, w1 = points[c + 1].halfWidth;
        for (const auto& [t, p] : SampleTideSegment(30.0f, segment)) {
            // The start of every later segment is the end of the one before.
            if (c > 0 && t == 0.0f) continue;
            curve_.push_back({w0 + (w1 - w0) * t, p.x, p.y});
        }
    }
}

void CTide::Build() {
    // The held texture is kept only while its name matches the base name of textureName, ignoring
    // case; otherwise it is given back and loaded again, falling back to priliv.tga.
    if (texture) {
        std::string directory, base, extension;
        SplitPath(textureName, directory, base, extension);
        if (!EqualsNoCase(texture->name, base)) {
            ReleaseTexture(texture);
            texture = nullptr;
        }
    }
    if (!texture) {
        texture = LoadTexture(textureName, false);
        if (!texture) texture = LoadTexture("priliv.tga", false);
    }

    BuildCurve();
    vertexCount = 0;
    vertices_.reset();
    // The bounds start at the float extremes so the first vertex sets both.
    D3DXVECTOR3 low(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
    D3DXVECTOR3 high(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f);
    const std::size_t count = curve_.size();
    if (count > 1) {
        float total = 0.0f;
        // The total length comes first because the fade of every vertex needs it.
        for (std::size_t i = 1; i < count; ++i) total += Distance(Position(curve_[i]), Position(curve_[i - 1]));
        vertices_ = std::make_unique<TTideVertex[]>(2 * count);
        // Without a density the texture does not repeat along the strip (rather than u = s / 0).
        const float uScale = uDensity != 0.0f ? 1.0f / uDensity : 0.0f;
        float s = 0.0f;
        for (std::size_t i = 0; i < count; ++i) {
            const D3DXVECTOR2 p = Position(curve_[i]);
            const float w = curve_[i].halfWidth;
            if (i > 0) s += Distance(p, Position(curve_[i - 1]));
            // A central difference of the neighbouring curve points, one-sided at the two ends; m
            // is its left normal, so vertex 2i lies on the left at v 0 and 2i+1 on the right at v
            // = vDensity.
            const D3DXVECTOR2 d = Position(curve_[i + 1 < count ? i + 1 : i]) - Position(curve_[i > 0 ? i - 1 : i]);
            const D3DXVECTOR2 m = Unit(D3DXVECTOR2(-d.y, d.x));
            // The fade rises from 0 to 0.25 over the first end length, holds 0.25 to the middle, holds
            // 0.75 after it and rises to 1 over the last end length. A comparison that fails for a zero
            // end length never reaches its division.
            float fade;
            // With total 100 and endLength 20: s = 10 gives 0.125, s = 30 gives 0.25, s = 60 gives
            // 0.75, s = 90 gives 1 - 0.25 * 10 / 20 = 0.875 and s = 100 gives 1.
            if (s < total / 2.0f)
                fade = s < endLength ? 0.25f * s / endLength : 0.25f;
            else
                fade = total < s + endLength ? 1.0f - 0.25f * (total - s) / endLength : 0.75f;
            const float u = s * uScale;
            vertices_[2 * i] = {p.x + w * m.x, p.y + w * m.y, 1.0f, u, 0.0f, fade, 0.0f};
            vertices_[2 * i + 1] = {p.x - w * m.x, p.y - w * m.y, 1.0f, u, vDensity, fade, 1.0f};
            for (std::size_t k = 2 * i; k < 2 * i + 2; ++k) {
                const D3DXVECTOR3 v(vertices_[k].x, vertices_[k].y, vertices_[k].z);
                low = D3DXVECTOR3(std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z));
                high = D3DXVECTOR3(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
            }
        }
        vertexCount = static_cast<std::int32_t>(2 * count);
        // Create's result is not checked: without a buffer vertexCount and the box stay set and
        // Render draws nothing.
        Create();
    }
    // A tide without a strip keeps no box: the empty bounds are no box to cull by.
    if (vertexCount > 0) {
        box.SetFromMinMax(high, low);
        hasBox = 1;
    } else {
        hasBox = 0;
    }
}

std::int32_t CTide::Create() {
    if (UnCreate() != 0) return static_cast<std::int32_t>(E_FAIL);
    // Without vertices or a device this succeeds with no buffer.
    if (vertexCount == 0 || !ei.pd3dDevice) return 0;
    const auto bytes = static_cast<std::uint32_t>(sizeof(TTideVertex)) * static_cast<std::uint32_t>(vertexCount);
    vertexBuffer = new CVertexBuffer(bytes, false);
    void* data = nullptr;
    // The whole buffer is locked (offset and size 0); any failure releases the half-made buffer
    // and nulls it so Render skips.
    if (!vertexBuffer->buffer || vertexBuffer->buffer->Lock(0, 0, &data, 0) != D3D_OK || !data) {
        ReleaseVertexBuffer(vertexBuffer);
        vertexBuffer = nullptr;
        return static_cast<std::int32_t>(E_FAIL);
    }
    std::memcpy(data, vertices_.get(), bytes);
    vertexBuffer->buffer->Unlock();
    return 0;
}

std::int32_t CTide::UnCreate() {
    ReleaseVertexBuffer(vertexBuffer);
    vertexBuffer = nullptr;
    return 0;
}

std::int32_t CTide::Render(std::int32_t pass, const TRenderQueueEntry* entry) {
    if (pass != 0 || vertexCount == 0) return 0;
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!dev || !vertexBuffer || !vertexBuffer->buffer) return 0;
    const TWaterFrameValues& values = WaterFrameValues();
    if (gMaterialManager)
        gMaterialManager->ApplyMaterial(static_cast<std::uint32_t>(values.tideMaterial.material),
                                        values.tideMaterial.shader);
    dev->SetTexture(1, texture ? texture->texture.Get() : nullptr);

    // Vertex constants c0..c3 take the camera's viewProjT, identity when the frame has no camera.
    D3DXMATRIX viewProjT;
    D3DXMatrixIdentity(&viewProjT);
    if (const CCamera* camera = ei.frameData ? ei.frameData->camera : nullptr) viewProjT = camera->viewProjT;
    dev->SetVertexShaderConstantF(0, viewProjT, 4);
    dev->SetVertexDeclaration(ei.eng ? ei.eng->vdPosTex2.Get() : nullptr);

    const float white[4] = {1, 1, 1, 1};
    dev->SetPixelShaderConstantF(0, white, 1);
    // The random value the entry was queued with, else the node's own.
    const float c27[4] = {entry ? entry->random : random, 0, 0, 0};
    dev->SetVertexShaderConstantF(27, c27, 1);
    const float c28[4] = {uSpeed, vSpeed, 0, 0};
    dev->SetVertexShaderConstantF(28, c28, 1);
    const float t = static_cast<float>(values.time);
    const float c29[4] = {t, t * t, t * t * t, t * t * t * t};
    dev->SetVertexShaderConstantF(29, c29, 1);
    const float c30[4] = {1, 1, 1, opacity};
    dev->SetPixelShaderConstantF(30, c30, 1);
    const float c31[4] = {glowValue, glowValue / 2.0f, 0, 0};
    dev->SetPixelShaderConstantF(31, c31, 1);

    dev->SetStreamSource(0, vertexBuffer->buffer.Get(), 0, sizeof(TTideVertex));
    // Two vertices per curve point, and a strip of n vertices has n - 2 triangles: 5 curve points
    // give 10 vertices and 8 triangles.
    dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, static_cast<UINT>(vertexCount - 2));
    return 0;
}
