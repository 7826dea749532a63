#pragma once

// Polygon routines in the sea plane (x, y) beside the point-in-triangle test of Geometry2D.h: a convex
// hull, a measure of how concave a polygon is, the decomposition of an outline with holes into nearly
// convex pieces (holes joined into the outline, splits at the deepest concave vertex, pieces merged again
// up to a concavity threshold), and a triangulation of vertex lists (fans over gift-wrapped chains, then
// Delaunay edge flips). Nothing in the game builds decompositions or triangulations at run time; the
// routines are a library for tools.
//
// Outlines run counter-clockwise (y up), holes clockwise. Points are compared with exact float equality.
// Every routine ends on every input, hostile ones included (repeated points, collinear runs, NaN,
// self-crossing outlines): loops that the geometry alone would not end are bounded, and what they give
// then is a result of the input's own points, never a hang.

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/d3d/D3DX9Math.h"

// A polygon: its points in order; the closing edge runs from the last point to the first.
using TPolygon2D = std::vector<D3DXVECTOR2>;
// A list that owns its polygons. A deque, so that appending keeps references to earlier polygons valid:
// a split goes on working on its polygon while it appends the pieces it cuts off.
using TPolygonList2D = std::deque<TPolygon2D>;

// The largest coordinate the decomposition takes: differences and squared lengths stay finite.
inline constexpr float kMaxCoordinate2D = 1e15f;
// The concavity of a polygon without concave vertices: the most negative float.
inline constexpr float kNoConcavity2D = -3.4028235e38f;
// A hull point must lie this far beyond an edge to count as outside it.
inline constexpr float kHullMargin2D = 0.001f;
// The cosine above which the closest point on a segment snaps to the end point that p looks toward.
inline constexpr float kSegmentEndSnap2D = 0.85f;
// The stricter snap: only a p looking almost straight at an end point snaps to it.
inline constexpr float kSegmentEndSnapStrict2D = 0.98f;
// The cosine from which a vertex near the split ray is cut to rather than the edge behind it.
inline constexpr float kSplitVertexCosine2D = 0.85f;
// A ray and an edge this close to parallel (cross product of the ray's unit direction and the edge) do
// not cut each other.
inline constexpr float kSplitParallel2D = 0.001f;
// An edge is flipped when the angles facing it add up to more than pi + 0.01.
inline constexpr float kDelaunayFlipAngle2D = 3.1515927f;

// What the decomposition works on: the pieces (first the outline, then the holes, until they are joined)
// and the concavity depth, in world units, that a piece may keep.
struct TDecomposition2D {
    float threshold = 0.0f;
    TPolygonList2D pieces;
};

// The indices of the convex hull's points: from the topmost point (the first of largest y) round the
// hull clockwise, ending with the topmost index again. Collinear points on a hull edge are left out.
// Empty for no points.
std::vector<std::int32_t> BuildConvexHull2D(const std::vector<D3DXVECTOR2>& points);

// The depth of the deepest concave vertex of a counter-clockwise polygon, measured inward from the hull
// edge that spans its pocket, and that vertex's index in `vertex` (the first on ties). A polygon without
// pockets gives kNoConcavity2D and leaves `vertex` at -1.
float FindDeepestConcavity2D(const TPolygon2D& polygon, std::int32_t& vertex);

// Joins `other` into `polygon` across the first edge of `other` that `polygon` has reversed, unless the
// joined polygon would be deeper than `threshold`. True when joined.
bool TryMergePolygon2D(TPolygon2D& polygon, const TPolygon2D& other, float threshold);

// One pass: each polygon after the first is joined into the first result polygon that takes it, else
// kept as it is. The list is replaced by the result.
void MergePolygons2D(TPolygonList2D& list, float threshold);

// The point of segment a-b closest to p, in `out`, and its distance to p. A foot near an end (p looking
// at that end with a cosine above `snapCosine`) snaps to the end. A segment of zero length is the point a.
float ClosestPointOnSegment2D(D3DXVECTOR2& out, const D3DXVECTOR2& a, const D3DXVECTOR2& p, const D3DXVECTOR2& b,
                              float snapCosine = kSegmentEndSnap2D);

// Joins every hole (pieces after the first) into the outline through its vertex closest to an outline
// edge, then splits the outline (SplitPolygonConvex2D at depth 0). Holes without points are dropped, and
// so are holes that no outline edge reaches (an outline without points, NaN coordinates). Each joined hole
// adds its points plus 3 to the outline: the bridge's foot on the edge (on the way in and out) and the
// hole's bridging vertex again to close it.
void BridgePolygonHoles2D(TDecomposition2D& context);

// Splits the polygon along the bisector of its deepest concave vertex while that is deeper than the
// context's threshold; cut-off pieces are appended to the context, the polygon keeps the rest. Writes
// "SplitDepth: %i\n" to the debug log for each polygon it looks at. A call makes at most twice as many
// cuts as the polygon has points (plus 8): a simple outline needs fewer than it has concave vertices.
void SplitPolygonConvex2D(TPolygon2D& polygon, TDecomposition2D& context, std::int32_t depth);

// The pieces of an outline (polygons[0]) with holes (the rest), appended to `out`; then `out` as a whole
// is merged (MergePolygons2D). Nothing for an empty array, and nothing (with a log line) when a coordinate
// is NaN, infinite or beyond kMaxCoordinate2D. So the split's cut budget makes at most
// 1 + 2 * (P + 3 * H) + 8 pieces, for P points in all the polygons and H holes.
void DecomposePolygons2D(const std::vector<TPolygon2D>& polygons, TPolygonList2D& out, float threshold);
// The same for one outline without holes.
void DecomposePolygon2D(const TPolygon2D& polygon, TPolygonList2D& out, float threshold);

// A vertex of the triangulation.
struct TTriangulationVertex2D {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    std::int32_t mark = 0;
};

// A triangle of three vertices (owned by the caller) and the inverse of the 2x2 matrix whose columns are
// B - A and C - A, in row order: the barycentric weights of B and C at a point p are inverse * (p - A).
// A triangle without area has NaN there, so no point has weights inside it.
struct TTriangle2D {
    TTriangulationVertex2D* A = nullptr;
    TTriangulationVertex2D* B = nullptr;
    TTriangulationVertex2D* C = nullptr;
    std::array<float, 4> inverse{};
};

// Of the vertices other than q, the next one round q: the one whose direction toward q turns farthest
// one way (side true) or the other (side false). Null when the list holds nothing but q.
TTriangulationVertex2D* GiftWrapNext2D(const std::vector<TTriangulationVertex2D*>& list,
                                       const TTriangulationVertex2D* q, bool side);
// The vertices met stepping from `start` (GiftWrapNext2D, side false) until the step comes back to `start`
// or reaches `end`, neither of them included. At most as many steps as the list has vertices.
std::vector<TTriangulationVertex2D*> GiftWrapChain2D(const std::vector<TTriangulationVertex2D*>& list,
                                                     TTriangulationVertex2D* start, TTriangulationVertex2D* end);
// Appends the fan triangles: the topmost vertex with the chain of the others that faces it, then the same
// on the others, while three vertices are left. Vertices at or below y = -1e8, or NaN, are never the top:
// a list whose vertices are all such stops there.
void FanTriangulate2D(std::vector<TTriangulationVertex2D*> list, std::vector<TTriangle2D>& triangles);
// Flips the shared edge of every pair of triangles whose opposite angles add up to more than
// kDelaunayFlipAngle2D, pass after pass until one flips nothing (at most as many passes as there are
// triangles, plus 16), then computes every triangle's inverse matrix. Returns the number of triangles.
// Writes "dot > 1: %1.10f\n" to the debug log for a cosine that rounding took above 1.
std::int32_t DelaunayFlipEdges2D(std::vector<TTriangle2D>& triangles);
// Whether segment p-q and segment r-s cross or touch. Segments on one line touch only when they overlap.
bool SegmentsIntersect2D(const D3DXVECTOR2& p, const D3DXVECTOR2& q, const D3DXVECTOR2& r, const D3DXVECTOR2& s);
// Triangulates (0, 0), (1, 1), (1, 0) and flips the result.
void TriangulateSelfTest2D();
