#pragma once

// Collision, picking and volume queries against oriented boxes and triangles. All work on the world
// part of the boxes: worldCentre, the worldAxes (which carry the owner's scale) and halfExtents.

#include <cstdint>
#include <vector>

#include "platform/d3d/D3DX9Math.h"
#include "scene/BoundingBox.h"
#include "scene/RayHit.h"

// A triangle as the collecting functions take it: 48 bytes, the three vertices first.
struct TTriangleRecord {
    D3DXVECTOR3 v[3];
    float extra[3];
};
static_assert(sizeof(TTriangleRecord) == 48);

// Maps between world space and the box's unit cube (each axis 0 at the minimum face, 1 at the maximum).
struct TBoxFrame {
    D3DXMATRIX worldToBox;
    D3DXMATRIX boxToWorld;
    const CBoundingBox* box = nullptr;
};

bool TriangleIntersectsBox(const D3DXVECTOR3& v0, const D3DXVECTOR3& v1, const D3DXVECTOR3& v2,
                           const CBoundingBox& box);

// Appends the three vertices of every triangle that overlaps the box; returns how many triangles.
std::uint32_t CollectTrianglesInBox(const TTriangleRecord* triangles, std::uint32_t count, const CBoundingBox& box,
                                    std::vector<D3DXVECTOR3>& out);
std::uint32_t CollectTrianglesInBox(const std::vector<TTriangleRecord>& triangles, const CBoundingBox& box,
                                    std::vector<D3DXVECTOR3>& out);

// The point of the triangle chosen for p. Three outer regions resolve to a vertex rather than the
// nearest edge point; callers depend on that choice.
D3DXVECTOR3 ClosestPointOnTriangle(const D3DXVECTOR3& v0, const D3DXVECTOR3& v1, const D3DXVECTOR3& v2,
                                   const D3DXVECTOR3& p);

// True when the triangle point closest to the box centre lies in the box; out receives it (world).
bool TriangleTouchesBox(const CBoundingBox& box, D3DXVECTOR3& out, const D3DXVECTOR3& v0, const D3DXVECTOR3& v1,
                        const D3DXVECTOR3& v2);

// A point given relative to the box's local centre, each coordinate within ±halfExtents (bounds included).
bool PointInBoxExtents(const D3DXVECTOR3& point, const CBoundingBox& box);

// Two-sided ray-triangle test; hits closer than 0.001 along the ray are ignored.
bool RayTriangleIntersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const D3DXVECTOR3& v0,
                          const D3DXVECTOR3& v1, const D3DXVECTOR3& v2, TRayHit& hit);
// Only triangles seen from the front: the ray runs against the normal (V1 - V0) x (V2 - V0).
bool RayTriangleIntersectCulled(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const D3DXVECTOR3& v0,
                                const D3DXVECTOR3& v1, const D3DXVECTOR3& v2, TRayHit& hit);

void SetUpBoxFrame(TBoxFrame& frame, const CBoundingBox& box);
