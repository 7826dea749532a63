#include "scene/Polygon2D.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPolygonFloatMax = 3.4028235e38f;
// Below this a depth is no overlap and a crossing is too flat to cut.
constexpr float kPolygonEpsilon = 0.0001f;

float PolyDot(const D3DXVECTOR2& a, const D3DXVECTOR2& b) { return a.x * b.x + a.y * b.y; }

bool IsPolygonAxis(const D3DXVECTOR2& n) { return n.x != 0.0f || n.y != 0.0f; }

}  // namespace

D3DXVECTOR2 EdgeNormal(const D3DXVECTOR2& from, const D3DXVECTOR2& to) {
    D3DXVECTOR2 e = to - from;
    D3DXVec2Normalize(&e, &e);
    return {e.y, -e.x};
}

bool NoEdgeSeparates(std::span<const D3DXVECTOR2> points, std::span<const D3DXVECTOR2> edgeVertices,
                     std::span<const D3DXVECTOR2> edgeNormals) {
    for (std::size_t i = 0; i < edgeNormals.size(); ++i) {
        const D3DXVECTOR2& n = edgeNormals[i];
        if (!IsPolygonAxis(n)) continue;
        const float c = PolyDot(n, edgeVertices[i]);
        bool someInside = false;
        for (const D3DXVECTOR2& p : points) {
            if (PolyDot(n, p) < c) {
                someInside = true;
                break;
            }
        }
        if (!someInside) return false;
    }
    return true;
}

void CPolygon2D::AddVertex(const D3DXVECTOR2& point, std::int32_t flag) {
    // The first vertex gets a placeholder normal: its edge is the closing one, known only to Close.
    const D3DXVECTOR2 normal =
        localVertices.empty() ? D3DXVECTOR2(0.0f, 1.0f) : EdgeNormal(localVertices.back(), point);
    localVertices.push_back(point);
    worldVertices.push_back(point);
    vertexFlags.push_back(flag);
    localNormals.push_back(normal);
    worldNormals.push_back(normal);
}

void CPolygon2D::Close() {
    hasCutEdge = std::any_of(vertexFlags.begin(), vertexFlags.end(), [](std::int32_t f) { return f != 0; }) ? 1 : 0;
    if (localVertices.empty()) return;

    const D3DXVECTOR2 closing = EdgeNormal(localVertices.back(), localVertices.front());
    localNormals[0] = closing;
    worldNormals[0] = closing;

    extents.clear();
    for (std::size_t i = 0; i < localVertices.size(); ++i) {
        float extent = 0.0f;
        for (const D3DXVECTOR2& v : localVertices)
            extent = std::max(extent, PolyDot(localVertices[i] - v, localNormals[i]));
        extents.push_back(extent);
    }

    float minX = kPolygonFloatMax, minY = kPolygonFloatMax, maxX = -kPolygonFloatMax, maxY = -kPolygonFloatMax;
    for (const D3DXVECTOR2& v : localVertices) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    localCentre = {(minX + maxX) / 2.0f, (minY + maxY) / 2.0f};
    worldCentre = localCentre;
    radius = (maxX - minX) <= (maxY - minY) ? (maxY - minY) / 2.0f : (maxX - minX) / 2.0f;
}

void CPolygon2D::Transform(const D3DXMATRIX& m) {
    const auto point = [&m](const D3DXVECTOR2& p) {
        const float w = p.x * m._14 + p.y * m._24 + m._44;
        return D3DXVECTOR2((p.x * m._11 + p.y * m._21 + m._41) / w, (p.x * m._12 + p.y * m._22 + m._42) / w);
    };
    for (std::size_t i = 0; i < localVertices.size(); ++i) {
        const D3DXVECTOR2& n = localNormals[i];
        worldVertices[i] = point(localVertices[i]);
        worldNormals[i] = {n.x * m._11 + n.y * m._21, n.x * m._12 + n.y * m._22};
    }
    worldCentre = point(localCentre);
}

bool CPolygon2D::OverlapsAlongEdgesOf(const CPolygon2D& other) const {
    return NoEdgeSeparates(worldVertices, other.worldVertices, other.worldNormals);
}

bool CPolygon2D::Overlaps(const CPolygon2D& a, const CPolygon2D& b) {
    return a.OverlapsAlongEdgesOf(b) && b.OverlapsAlongEdgesOf(a);
}

bool CPolygon2D::ContainsPoint(const D3DXVECTOR2& point, float margin) const {
    for (std::size_t i = 0; i < worldVertices.size(); ++i) {
        if (PolyDot(worldNormals[i], point) > PolyDot(worldNormals[i], worldVertices[i]) + margin) return false;
    }
    return true;
}

std::int32_t ClipPolygon(std::vector<D3DXVECTOR2>& out, const CPolygon2D& subject, const CPolygon2D& clipper) {
    if (clipper.worldVertices.empty()) return static_cast<std::int32_t>(out.size());
    // The passes alternate between `out` and a list kept from call to call: every pair of touching outlines
    // is clipped every physics step, and neither list asks the heap once it is long enough.
    thread_local std::vector<D3DXVECTOR2> spare;
    std::vector<D3DXVECTOR2>* inputList = &out;
    std::vector<D3DXVECTOR2>* outputList = &spare;
    out.assign(subject.worldVertices.begin(), subject.worldVertices.end());
    for (std::size_t i = 0; i < clipper.worldVertices.size(); ++i) {
        std::vector<D3DXVECTOR2>& input = *inputList;
        std::vector<D3DXVECTOR2>& output = *outputList;
        if (input.empty()) {
            out.clear();
            return 0;
        }
        const D3DXVECTOR2& n = clipper.worldNormals[i];
        const float c = PolyDot(n, clipper.worldVertices[i]);
        output.clear();
        D3DXVECTOR2 prev = input.back();
        bool prevInside = PolyDot(n, prev) - c <= 0.0f;
        for (const D3DXVECTOR2& p : input) {
            const bool inside = PolyDot(n, p) - c <= 0.0f;
            if (inside != prevInside) {
                const D3DXVECTOR2 e = p - prev;
                const float d = PolyDot(n, e);
                // An edge that crosses almost along the clipping line has both ends within the epsilon of
                // it: its midpoint is the crossing, where the division would be noise. Giving up here left
                // outlines that share an edge line up to rounding (ships side by side) without a contact.
                output.push_back(std::fabs(d) < kPolygonEpsilon ? prev + e * 0.5f
                                                                : prev + e * ((c - PolyDot(n, prev)) / d));
            }
            if (inside) output.push_back(p);
            prev = p;
            prevInside = inside;
        }
        std::swap(inputList, outputList);
    }
    if (inputList != &out) out.swap(*inputList);
    return static_cast<std::int32_t>(out.size());
}

namespace {

// The real edges of `owner` as axes against the vertices of `against`; false when one separates.
bool ImprovePenetration(const CPolygon2D& owner, const CPolygon2D& against, TPenetration& best) {
    for (std::size_t i = 0; i < owner.worldVertices.size(); ++i) {
        if (owner.vertexFlags[i] == 1) continue;  // a cut edge is internal to the outline
        const D3DXVECTOR2& n = owner.worldNormals[i];
        if (!IsPolygonAxis(n)) continue;
        const float c = PolyDot(n, owner.worldVertices[i]);
        float maxDepth = -kPolygonFloatMax;
        for (const D3DXVECTOR2& q : against.worldVertices) maxDepth = std::max(maxDepth, c - PolyDot(n, q));
        const float extent = i < owner.extents.size() ? owner.extents[i] : 0.0f;
        const float depth = extent < maxDepth ? extent : maxDepth;
        if (depth < kPolygonEpsilon) return false;
        if (depth < best.depth) best = {&owner, static_cast<std::int32_t>(i), depth};
    }
    return true;
}

}  // namespace

bool FindMinimumPenetration(const CPolygon2D& a, const CPolygon2D& b, TPenetration& best) {
    return ImprovePenetration(a, b, best) && ImprovePenetration(b, a, best);
}

bool CPolygon2D::Collide(const CPolygon2D& other, TPolygonContacts& list) const {
    TPenetration best;
    if (!FindMinimumPenetration(*this, other, best)) return false;
    D3DXVECTOR2 n = best.polygon->worldNormals[static_cast<std::size_t>(best.edge)];
    if (best.polygon == this) n = -n;

    thread_local std::vector<D3DXVECTOR2> region;  // kept from call to call, as in ClipPolygon
    if (ClipPolygon(region, *this, other) < 3) return true;
    float weight = 0.0f, sumX = 0.0f, sumY = 0.0f;
    float lowest = kPolygonFloatMax, highest = -kPolygonFloatMax;
    for (std::size_t i = 0; i < region.size(); ++i) {
        const D3DXVECTOR2& p = region[i];
        const D3DXVECTOR2 edge = region[(i + 1) % region.size()] - p;
        const float w = D3DXVec2Length(&edge);
        weight += w;
        sumX += w * p.x;
        sumY += w * p.y;
        lowest = std::min(lowest, PolyDot(n, p));
        highest = std::max(highest, PolyDot(n, p));
    }
    if (weight <= kPolygonEpsilon) return true;
    // The list holds one contact per overlapping polygon pair of two actors; a full list drops further
    // contacts instead of being written past its end.
    if (list.count < 0 || list.count >= TPolygonContacts::kCapacity) return true;
    dContact& contact = list.contacts[static_cast<std::size_t>(list.count)];
    contact = dContact{};
    contact.geom.pos[0] = sumX / weight;
    contact.geom.pos[1] = sumY / weight;
    contact.geom.normal[0] = n.x;
    contact.geom.normal[1] = n.y;
    contact.geom.depth = highest - lowest;
    ++list.count;
    return true;
}
