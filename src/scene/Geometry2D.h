#pragma once

// Small tests in the sea plane (x, y) that sit beside CPolygon2D: distance of a point or a segment to a
// segment (the path graph's clearance of a ship's straight move against walls) and the point-in-triangle
// test with a tolerance band (the actor's point hit test against its outline triangles). None of them
// allocates; callers compute each segment's direction, unit normal and squared length once.

#include "platform/d3d/D3DX9Math.h"

// Whether p lies within r of the segment from `start` to `end`. n is the segment's unit normal,
// v = p - start, dir = end - start, lenSq = |dir|^2, rSq = r^2. Inclusive: a point exactly r away is
// near. A point beyond an end is measured to that end, not to the line. A segment of zero length
// (lenSq 0) is measured as the point `start`.
bool PointNearSegment(const D3DXVECTOR2& n, const D3DXVECTOR2& v, const D3DXVECTOR2& dir, const D3DXVECTOR2& end,
                      const D3DXVECTOR2& p, float rSq, float lenSq, const D3DXVECTOR2& start);

// Whether segment AB and segment e0e1 come within r of each other (crossing or touching counts at every
// r). dirAB = B - A, nAB its unit normal (normalised (-dirAB.y, dirAB.x)), lenSqAB = |dirAB|^2; likewise
// dirE, nE, lenSqE for e0e1. Segments on one line are near only when an end point of one lies within r
// of the other: the side tests alone cannot tell collinear segments apart from crossing ones.
bool SegmentsWithinDistance(const D3DXVECTOR2& dirAB, const D3DXVECTOR2& A, const D3DXVECTOR2& B, const D3DXVECTOR2& e0,
                            const D3DXVECTOR2& e1, const D3DXVECTOR2& nAB, float lenSqAB, const D3DXVECTOR2& dirE,
                            const D3DXVECTOR2& nE, float lenSqE, float r);

// Whether p is inside the triangle a, b, c or within `tolerance` of one of its edges or corners. The band
// applies only when tolerance > 0.001; below that no normalisation runs. The exact test wants the corners
// counter-clockwise (a triangle the other way round, or a degenerate one, is hit only within the band);
// p on the edge a-c counts as inside, on the edges a-b and b-c and on the corners as outside.
bool IsPointInTriangle2D(const D3DXVECTOR2& a, const D3DXVECTOR2& b, const D3DXVECTOR2& c, const D3DXVECTOR2& p,
                         float tolerance);
