#pragma once

// The convex polygon in the sea plane (x, y) that every 2D collision test works on: island and terrain
// outlines, ship and building shapes, the cells of the terrain grid.
//
// Conventions every producer keeps: vertices run counter-clockwise; normal i belongs to the edge that
// ends at vertex i (normal 0 to the closing edge from the last vertex to the first) and points out of the
// polygon, so vertex i lies on the line of edge i and dot(n_i, v_i) is the position of that edge along
// its normal. The tests read only the world lists, which Transform refreshes when the owner moves; a
// polygon that was never transformed holds its local vertices and normals there.
//
// It lives with the scene's geometry because both the renderer (the terrain's collision grid) and the
// game objects (shape nodes, contacts, projectiles) use it, and the renderer may not reach the game.

#include <ode/common.h>
#include <ode/contact.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/d3d/D3DX9Math.h"

// The contacts of one pair of actors that the game's contact pass hands to the physics: room for 64
// records and their count. A full list takes no more contacts.
struct TPolygonContacts {
    static constexpr std::int32_t kCapacity = 64;
    std::array<dContact, kCapacity> contacts{};
    std::int32_t count = 0;
};

class CPolygon2D {
public:
    CPolygon2D() = default;

    // Appends a vertex in the owner's local space (also to the world list) with its flag: 1 when the
    // edge ending here is a cut made by decomposing an outline, 0 for an edge of the real outline.
    void AddVertex(const D3DXVECTOR2& point, std::int32_t flag);
    // Finishes the edge data: the closing edge's normal, the extents, the cut flag and the local
    // bounding circle. Called once, after the last AddVertex.
    void Close();
    // Places the world lists and the world centre by a row-vector matrix; the normals are transformed
    // as directions and not renormalised, and extents and radius stay in local units.
    void Transform(const D3DXMATRIX& world);

    // The half test: true when no edge of `other` separates this polygon from it. A vertex on an edge's
    // line counts as outside, so polygons that only touch are separated.
    bool OverlapsAlongEdgesOf(const CPolygon2D& other) const;
    // Both half tests, this one against b only when a against b passed.
    static bool Overlaps(const CPolygon2D& a, const CPolygon2D& b);
    // The point against the world edges, each pushed out by the margin; a polygon without edges
    // contains every point.
    bool ContainsPoint(const D3DXVECTOR2& point, float margin) const;
    // The overlap test of this polygon (A) and `other` (B) by their axes of least penetration; on overlap
    // appends one contact when the overlap region is a real area: its position is the perimeter-weighted
    // mean of the region's corners, its normal the direction in which A leaves B, its depth the region's
    // thickness along that normal. Returns whether the two overlap.
    bool Collide(const CPolygon2D& other, TPolygonContacts& list) const;

    std::size_t VertexCount() const { return worldVertices.size(); }

    // Height-layer and category bits; the terrain grid files and returns polygons by them.
    std::uint32_t layerMask = 0;
    // Scratch of the terrain grid's queries: 1 while a query has already collected this polygon.
    std::int32_t gridMark = 0;
    // 1 when some vertex flag is set (Close).
    std::int32_t hasCutEdge = 0;
    D3DXVECTOR2 localCentre{0.0f, 0.0f};
    D3DXVECTOR2 worldCentre{0.0f, 0.0f};
    // Half the larger side of the local bounding box: with localCentre, a circle around the polygon.
    float radius = 0.0f;
    std::vector<D3DXVECTOR2> localVertices;
    std::vector<std::int32_t> vertexFlags;
    std::vector<D3DXVECTOR2> localNormals;
    std::vector<D3DXVECTOR2> worldVertices;
    std::vector<D3DXVECTOR2> worldNormals;
    // Per edge: how far the polygon reaches behind that edge, measured along its normal.
    std::vector<float> extents;
};

// The part of `subject` inside `clipper` (both by their world lists), written to `out`; returns the
// number of points. The result is empty when an edge crossing runs nearly parallel to a clipping edge.
// A clipper without edges leaves `out` as it was and returns its size.
std::int32_t ClipPolygon(std::vector<D3DXVECTOR2>& out, const CPolygon2D& subject, const CPolygon2D& clipper);

// The axis of least penetration found so far: the polygon whose edge it is, the edge, the depth.
struct TPenetration {
    const CPolygon2D* polygon = nullptr;
    std::int32_t edge = 0;
    float depth = 3.4028235e38f;
};

// False when some real (uncut) edge of a or b separates the two; otherwise lowers `best` to the
// shallowest real edge axis of both, a's edges first, ties keeping the earlier one.
bool FindMinimumPenetration(const CPolygon2D& a, const CPolygon2D& b, TPenetration& best);

// The direction of an edge from `from` to `to` turned a quarter clockwise: the outward normal of a
// counter-clockwise polygon's edge; (0, 0) for an edge of zero length, which then never serves as an
// axis of the tests.
D3DXVECTOR2 EdgeNormal(const D3DXVECTOR2& from, const D3DXVECTOR2& to);

// The half test on raw lists: true when no edge (a vertex on it and its outward normal) has all of
// `points` on or beyond its line. Edges without a normal are skipped.
bool NoEdgeSeparates(std::span<const D3DXVECTOR2> points, std::span<const D3DXVECTOR2> edgeVertices,
                     std::span<const D3DXVECTOR2> edgeNormals);
