#include "scene/Geometry2D.h"

#include <cmath>

namespace {

float Dot(const D3DXVECTOR2& a, const D3DXVECTOR2& b) { return a.x * b.x + a.y * b.y; }

D3DXVECTOR2 Normalised(float x, float y) {
    const D3DXVECTOR2 raw(x, y);
    D3DXVECTOR2 out;
    D3DXVec2Normalize(&out, &raw);
    return out;
}

// The band of one edge from `from` with direction `edge`: within `tolerance` of its line and the foot
// of p on the edge itself.
bool WithinEdgeBand(const D3DXVECTOR2& edge, const D3DXVECTOR2& normal, const D3DXVECTOR2& fromToP, float tolerance) {
    const float lenSq = Dot(edge, edge);
    if (lenSq <= 0.0f) return false;  // a zero-length edge is covered by the corner test
    const float t = Dot(fromToP, edge) / lenSq;
    return std::fabs(Dot(fromToP, normal)) <= tolerance && t >= 0.0f && t <= 1.0f;
}

}  // namespace

bool PointNearSegment(const D3DXVECTOR2& n, const D3DXVECTOR2& v, const D3DXVECTOR2& dir, const D3DXVECTOR2& end,
                      const D3DXVECTOR2& p, float rSq, float lenSq, const D3DXVECTOR2& start) {
    const float across = Dot(n, v);
    if (across * across > rSq) return false;
    if (lenSq > 0.0f) {
        const float t = Dot(dir, v) / lenSq;
        if (t >= 0.0f && t <= 1.0f) return true;
        const D3DXVECTOR2& nearer = t < 0.0f ? start : end;
        const D3DXVECTOR2 d(p.x - nearer.x, p.y - nearer.y);
        return Dot(d, d) <= rSq;
    }
    // No direction to project on: the segment is the point `start`.
    return Dot(v, v) <= rSq;
}

bool SegmentsWithinDistance(const D3DXVECTOR2& dirAB, const D3DXVECTOR2& A, const D3DXVECTOR2& B, const D3DXVECTOR2& e0,
                            const D3DXVECTOR2& e1, const D3DXVECTOR2& nAB, float lenSqAB, const D3DXVECTOR2& dirE,
                            const D3DXVECTOR2& nE, float lenSqE, float r) {
    const float side1 = Dot(nAB, D3DXVECTOR2(e1.x - A.x, e1.y - A.y));
    const float side0 = Dot(nAB, D3DXVECTOR2(e0.x - A.x, e0.y - A.y));
    const float sideB = Dot(nE, D3DXVECTOR2(B.x - e0.x, B.y - e0.y));
    const float sideA = Dot(nE, D3DXVECTOR2(A.x - e0.x, A.y - e0.y));
    // With all four points on one line every side value is 0 and the crossing test would call any two
    // collinear segments touching, however far apart; those are left to the end-point distances below.
    const bool collinear = side0 == 0.0f && side1 == 0.0f;
    if (!collinear && side1 * side0 <= 0.0f && sideB * sideA <= 0.0f) return true;

    const float rSq = r * r;
    return PointNearSegment(nAB, D3DXVECTOR2(e0.x - A.x, e0.y - A.y), dirAB, B, e0, rSq, lenSqAB, A) ||
           PointNearSegment(nAB, D3DXVECTOR2(e1.x - A.x, e1.y - A.y), dirAB, B, e1, rSq, lenSqAB, A) ||
           PointNearSegment(nE, D3DXVECTOR2(A.x - e0.x, A.y - e0.y), dirE, e1, A, rSq, lenSqE, e0) ||
           PointNearSegment(nE, D3DXVECTOR2(B.x - e0.x, B.y - e0.y), dirE, e1, B, rSq, lenSqE, e0);
}

bool IsPointInTriangle2D(const D3DXVECTOR2& a, const D3DXVECTOR2& b, const D3DXVECTOR2& c, const D3DXVECTOR2& p,
                         float tolerance) {
    const D3DXVECTOR2 ab(b.x - a.x, b.y - a.y);
    const D3DXVECTOR2 ac(c.x - a.x, c.y - a.y);
    const D3DXVECTOR2 ap(p.x - a.x, p.y - a.y);

    if (tolerance > 0.001f) {
        const D3DXVECTOR2 bc(c.x - b.x, c.y - b.y);
        const D3DXVECTOR2 bp(p.x - b.x, p.y - b.y);
        const D3DXVECTOR2 cp(p.x - c.x, p.y - c.y);
        if (WithinEdgeBand(ab, Normalised(ab.y, -ab.x), ap, tolerance)) return true;
        if (WithinEdgeBand(ac, Normalised(-ac.y, ac.x), ap, tolerance)) return true;
        if (WithinEdgeBand(bc, Normalised(bc.y, -bc.x), bp, tolerance)) return true;
        const float tolSq = tolerance * tolerance;
        if (Dot(ap, ap) <= tolSq || Dot(bp, bp) <= tolSq || Dot(cp, cp) <= tolSq) return true;
    }

    const float h = ab.x * ac.y - ab.y * ac.x;
    if (std::fabs(h) < 0.0001f) return false;  // degenerate triangle
    const float s = ap.x * ac.y - ap.y * ac.x;
    const float u = ab.x * ap.y - ab.y * ap.x;
    return s >= 0.0f && s <= h && u > 0.0f && s + u < h;
}
