/*
 * Answers geometric queries between triangles, rays and oriented boxes in world space.
 * TriangleIntersectsBox runs a separating-axis test, and CollectTrianglesInBox filters triangle
 * records through it. ClosestPointOnTriangle feeds TriangleTouchesBox, which moves the chosen
 * point into the box owner's local frame and checks it with PointInBoxExtents. Two ray tests fill
 * a TRayHit, and SetUpBoxFrame builds matrices between world space and the box's unit cube.
 */
#include "scene/Geometry.h"

#include <cmath>

#include "scene/EngMath.h"
#include "scene/SceneNode.h"

bool TriangleIntersectsBox(const D3DXVECTOR3& v0, const D3DXVECTOR3& v1, const D3DXVECTOR3& v2,
                           const CBoundingBox& box) {
    const D3DXVECTOR3& c = box.worldCentre;
    const D3DXVECTOR3* a = box.worldAxes;
    const float* h = box.halfExtents;
    // d0..d2 are the vertices relative to the box centre, so each projection below is a distance
    // from the centre that can be compared with a radius.
    const D3DXVECTOR3 e0 = v1 - v0, e1 = v2 - v0, e2 = v2 - v1;
    const D3DXVECTOR3 d0 = v0 - c, d1 = v1 - c, d2 = v2 - c;

    // Triangle normal. A zero-area triangle has none; its edges and the box axes still decide.
    const D3DXVECTOR3 normal = Cross(e0, e1);
    const float normalLength = Length(normal);
    // All three vertices lie at the same distance along the normal, so d0 alone decides whether
    // the triangle's plane misses the box.
    if (normalLength > 0.0f) {
        const D3DXVECTOR3 n = normal / normalLength;
        if (box.ProjectedRadius(n) < std::fabs(Dot(n, d0))) return false;
    }

    // Box axes. The box's extent along a_i is measured as along any other axis, so a box whose world
    // axes carry a scale is compared in the same units as the projections.
    for (int i = 0; i < 3; ++i) {
        const float r = box.ProjectedRadius(a[i]);
        const float p0 = Dot(a[i], d0);
        // p1 and p2 are the projections of d1 and d2, reached from p0 through the edges; the axis
        // separates only when all three lie beyond the same side.
        const float p1 = p0 + Dot(a[i], e0);
        const float p2 = p0 + Dot(a[i], e1);
        if ((p0 > r && p1 > r && p2 > r) || (p0 < -r && p1 < -r && p2 < -r)) return false;
    }

    // Edge × box-axis axes: one vertex of the edge and the opposite vertex give the two projections.
    const D3DXVECTOR3* edges[3] = {&e0, &e1, &e2};
    // Along l = edge × a[i] both ends of that edge project alike, so one end and the opposite
    // vertex suffice: e0 pairs d0 with d2, e1 pairs d0 with d1, e2 pairs d1 with d0.
    const D3DXVECTOR3* onEdge[3] = {&d0, &d0, &d1};
    const D3DXVECTOR3* opposite[3] = {&d2, &d1, &d0};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) {
            const D3DXVECTOR3 l = Cross(*edges[k], a[i]);
            // l is perpendicular to a[i], so only the other two box axes add to the radius.
            const float r =
                h[(i + 1) % 3] * std::fabs(Dot(l, a[(i + 1) % 3])) + h[(i + 2) % 3] * std::fabs(Dot(l, a[(i + 2) % 3]));
            const float p = Dot(l, *onEdge[k]);
            const float q = Dot(l, *opposite[k]);
            if ((p > r && q > r) || (p < -r && q < -r)) return false;
        }
    }
    return true;
}

std::uint32_t CollectTrianglesInBox(const TTriangleRecord* triangles, std::uint32_t count, const CBoundingBox& box,
                                    std::vector<D3DXVECTOR3>& out) {
    std::uint32_t found = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const TTriangleRecord& t = triangles[i];
        if (!TriangleIntersectsBox(t.v[0], t.v[1], t.v[2], box)) continue;
        // out is not cleared; it grows by three vertices per hit, and the record's extra floats
        // are ignored.
        out.insert(out.end(), {t.v[0], t.v[1], t.v[2]});
        ++found;
    }
    return found;
}

std::uint32_t CollectTrianglesInBox(const std::vector<TTriangleRecord>& triangles, const CBoundingBox& box,
                                    std::vector<D3DXVECTOR3>& out) {
    return CollectTrianglesInBox(triangles.data(), static_cast<std::uint32_t>(triangles.size()), box, out);
}

namespace {

D3DXVECTOR3 ClosestOnSegment(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& p) {
    const D3DXVECTOR3 ab = b - a;
    const float len2 = Dot(ab, ab);
    // A zero or NaN length yields a. Example: a=(0,0,0), b=(2,0,0), p=(3,1,0) gives t = 6/4 = 1.5,
    // clamped to 1, so b.
    if (!(len2 > 0.0f)) return a;
    float t = Dot(p - a, ab) / len2;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return a + t * ab;
}

float DistanceSq(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d = a - b;
    return Dot(d, d);
}

}  // namespace

D3DXVECTOR3 ClosestPointOnTriangle(const D3DXVECTOR3& v0, const D3DXVECTOR3& v1, const D3DXVECTOR3& v2,
                                   const D3DXVECTOR3& p) {
    const D3DXVECTOR3 e0 = v1 - v0, e1 = v2 - v0;
    const D3DXVECTOR3 diff = v0 - p;
    const float a = Dot(e0, e0), b = Dot(e0, e1), c = Dot(e1, e1);
    const float d = Dot(e0, diff), e = Dot(e1, diff);
    const float det = a * c - b * b;

    // A zero-area triangle is a segment (or a point): the region solution would divide by det = 0.
    if (!(det > 1e-12f * (a * c))) {
        const D3DXVECTOR3 candidates[3] = {ClosestOnSegment(v0, v1, p), ClosestOnSegment(v0, v2, p),
                                           ClosestOnSegment(v1, v2, p)};
        D3DXVECTOR3 best = candidates[0];
        // On equal distances the earlier candidate stays.
        for (const auto& q : candidates)
            if (DistanceSq(q, p) < DistanceSq(best, p)) best = q;
        return best;
    }

    // s/det and t/det are the unclamped weights of e0 and e1 for p's foot in the plane; s + t <=
    // det puts that foot on v0's side of edge v1-v2.
    const float s = b * e - c * d;
    const float t = b * d - a * e;
    float S, T;
    if (s + t <= det) {
        // Below edge v0-v1 the foot on that edge (S = -d/a, capped at 1) is used only when s >= 0
        // and d < 0; otherwise the result is v0.
        if (t < 0.0f) {
            T = 0.0f;
            S = 0.0f;
            if (s >= 0.0f && d < 0.0f) S = (a <= -d) ? 1.0f : -d / a;
        } else if (s < 0.0f) {
            S = 0.0f;
            T = 0.0f;
            if (e < 0.0f) T = (c <= -e) ? 1.0f : -e / c;
        } else {
            // Example: v0=(0,0,0), v1=(1,0,0), v2=(0,1,0), p=(0.25,0.25,1) gives d=e=-0.25, det=1,
            // s=t=0.25, so (0.25,0.25,0).
            S = s / det;
            T = t / det;
        }
    } else {
        // Past edge v1-v2, t < 0 resolves to v1 and s < 0 to v2.
        if (t < 0.0f) {
            S = 1.0f;
            T = 0.0f;
        } else if (s < 0.0f) {
            S = 0.0f;
            T = 1.0f;
        } else {
            // T runs along v1→v2. With the triangle above and p=(1,1,0): numer=1, denom=2,
            // T=S=0.5, giving (0.5,0.5,0).
            const float numer = a + d - b - e;
            const float denom = a - 2.0f * b + c;
            T = numer <= 0.0f ? 0.0f : (numer >= denom ? 1.0f : numer / denom);
            S = 1.0f - T;
        }
    }
    return v0 + S * e0 + T * e1;
}

bool PointInBoxExtents(const D3DXVECTOR3& point, const CBoundingBox& box) {
    const float* h = box.halfExtents;
    return std::fabs(point.x) <= h[0] && std::fabs(point.y) <= h[1] && std::fabs(point.z) <= h[2];
}

bool TriangleTouchesBox(const CBoundingBox& box, D3DXVECTOR3& out, const D3DXVECTOR3& v0, const D3DXVECTOR3& v1,
                        const D3DXVECTOR3& v2) {
    const D3DXVECTOR3 q = ClosestPointOnTriangle(v0, v1, v2, box.worldCentre);
    // Without an owner the world point is taken as already in box-local space.
    const D3DXVECTOR3 local = box.owner ? TransformCoord(q, box.owner->GetInverseWorldMatrix()) : q;
    const D3DXVECTOR3 offset = local - box.centre;
    // Measured along the box's own local axes, which are the coordinate axes for a box set from a
    // minimum and a maximum and may be turned for a box baked from world space.
    const D3DXVECTOR3 inBox(Dot(offset, box.axes[0]), Dot(offset, box.axes[1]), Dot(offset, box.axes[2]));
    if (!PointInBoxExtents(inBox, box)) return false;
    out = q;
    return true;
}

bool RayTriangleIntersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const D3DXVECTOR3& v0,
                          const D3DXVECTOR3& v1, const D3DXVECTOR3& v2, TRayHit& hit) {
    const D3DXVECTOR3 e0 = v1 - v0, e1 = v2 - v0;
    const D3DXVECTOR3 p = Cross(direction, e1);
    const float det = Dot(e0, p);
    // A det near zero means the ray is parallel to the plane and counts as a miss.
    if (det > -1e-6f && det < 1e-6f) return false;
    const D3DXVECTOR3 tv = origin - v0;
    // u and v weight v1 and v2; t counts lengths of direction, so it is a world distance only for
    // a unit direction.
    const float u = Dot(tv, p) / det;
    if (u < 0.0f || u > 1.0f) return false;
    const D3DXVECTOR3 q = Cross(tv, e0);
    const float v = Dot(direction, q) / det;
    if (v < 0.0f || u + v > 1.0f) return false;
    const float t = Dot(e1, q) / det;
    if (t <= 0.001f) return false;
    hit.distance = t;
    hit.u = u;
    hit.v = v;
    return true;
}

bool RayTriangleIntersectCulled(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const D3DXVECTOR3& v0,
                                const D3DXVECTOR3& v1, const D3DXVECTOR3& v2, TRayHit& hit) {
    const D3DXVECTOR3 e0 = v1 - v0, e1 = v2 - v0;
    const D3DXVECTOR3 p = Cross(direction, e1);
    const float det = Dot(e0, p);
    // Back-facing and parallel triangles both fail here; with det positive, u and v are compared
    // against det and divided only after a hit.
    if (det < 1e-6f) return false;
    const D3DXVECTOR3 tv = origin - v0;
    const float u = Dot(tv, p);
    if (u < 0.0f || u > det) return false;
    const D3DXVECTOR3 q = Cross(tv, e0);
    const float v = Dot(direction, q);
    if (v < 0.0f || u + v > det) return false;
    const float t = Dot(e1, q) / det;
    if (t <= 0.001f) return false;
    hit.distance = t;
    hit.u = u / det;
    hit.v = v / det;
    return true;
}

void SetUpBoxFrame(TBoxFrame& frame, const CBoundingBox& box) {
    const D3DXVECTOR3* ax = box.worldAxes;
    const float* h = box.halfExtents;
    const D3DXVECTOR3& c = box.worldCentre;
    // origin is the box's minimum corner and each row of boxToWorld is a full box edge, so under
    // D3DX's row-vector convention cube point (x,y,z) maps to origin + x·edge0 + y·edge1 +
    // z·edge2.
    const D3DXVECTOR3 origin = c - (h[0] * ax[0] + h[1] * ax[1] + h[2] * ax[2]);
    frame.boxToWorld = D3DXMATRIX(2 * h[0] * ax[0].x, 2 * h[0] * ax[0].y, 2 * h[0] * ax[0].z, 0, 2 * h[1] * ax[1].x,
                                  2 * h[1] * ax[1].y, 2 * h[1] * ax[1].z, 0, 2 * h[2] * ax[2].x, 2 * h[2] * ax[2].y,
                                  2 * h[2] * ax[2].z, 0, origin.x, origin.y, origin.z, 1);
    // A flat box has no extent to divide by along its thin axis: that axis maps every point onto the
    // middle of the cube (0.5) instead of to infinity.
    D3DXVECTOR3 col[3];
    float trans[3];
    for (int i = 0; i < 3; ++i) {
        if (h[i] > 0.0f) {
            col[i] = ax[i] / (2.0f * h[i]);
            // Box coordinate i becomes 0.5 + Dot(p - c, ax[i]) / (2h[i]). Example: c=(10,0,0),
            // ax[0]=(1,0,0), h[0]=2 maps x=8 to 0 and x=12 to 1.
            trans[i] = (1.0f - Dot(c, ax[i]) / h[i]) * 0.5f;
        } else {
            col[i] = D3DXVECTOR3(0, 0, 0);
            trans[i] = 0.5f;
        }
    }
    frame.worldToBox = D3DXMATRIX(col[0].x, col[1].x, col[2].x, 0, col[0].y, col[1].y, col[2].y, 0, col[0].z, col[1].z,
                                  col[2].z, 0, trans[0], trans[1], trans[2], 1);
    // Only the address is kept, so the box must outlive the frame.
    frame.box = &box;
}
