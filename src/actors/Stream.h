#pragma once

// Water that moves ships without touching their steering: the vortex pulls every living ship within its
// radius round and into its centre, and the stream pushes ships along a field of flow headings and
// strengths spanned by the mission's stream points. Both only queue pushes on the ships' bodies; the
// physics sub-steps of the frame apply them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "actors/FlowTriangleIndex.h"
#include "actors/Volumes.h"

class CVortex : public CVolume {
    OSSEL_SCRIPT_CLASS(CVortex)

public:
    explicit CVortex(const std::string& scriptName);
    // The pull of every living plain actor strictly within radius, then the script's "Tick"; the actor's
    // own tick does not run.
    void Tick(float dt) override;

    float power = 5.0f;

protected:
    CActor* NewOfKind(const std::string& scriptName) override { return new CVortex(scriptName); }
};

// A stream point as the flow field keeps it: the values, not the marker, so that a field built once
// never reads a marker that the mission has let go since.
struct TStreamVertex {
    float x = 0.0f, y = 0.0f;
    float rotation = 0.0f;
    float strength = 0.0f;
    std::int32_t id = 0;  // its place in the stream's points: identity, whatever the coordinates
};

// A triangle of the flow field and the inverse of the matrix of its edges from v[0].
struct TFlowTriangle {
    TStreamVertex v[3];
    float m11 = 0.0f, m12 = 0.0f, m21 = 0.0f, m22 = 0.0f;

    // The inverse; false (and nothing set) for a triangle without area.
    bool ComputeMatrix();
    // The point's coordinates along the two edges; inside when both are >= 0 and their sum <= 1.
    bool Contains(float x, float y, float& b, float& d) const;
    // A value carried by the vertices at the edge coordinates, linear (angles are not wrapped).
    static float Interpolate(float at0, float at1, float at2, float b, float d) {
        return at0 + b * (at1 - at0) + d * (at2 - at0);
    }
};

class CStream : public CVolume {
    OSSEL_SCRIPT_CLASS(CStream)

public:
    explicit CStream(const std::string& scriptName);
    // Builds the field at the first tick, then, while active, pushes every moving plain actor in the
    // field along the flow (and turns its bow). No script "Tick".
    void Tick(float dt) override;
    // Collects the game's stream points reachable from the stream in steps shorter than radius,
    // triangulates them and removes the triangles over stream disablers. False without a game.
    bool BuildFlowField();
    // One tick's push of one actor, the rest of the tick being the walk over the field's cells: a moving
    // plain actor off the aircraft layer not yet stamped with `stamp` is pushed by every flow triangle that
    // contains it, in list order, and stamped when one does. `candidates` is the caller's scratch storage.
    void PushActor(CActor& actor, std::int32_t stamp, std::vector<std::uint32_t>& candidates);

    bool active = true;
    bool flowBuilt = false;
    std::vector<TStreamVertex> streamPoints;
    // The grid cells of the points, within the grid; empty (min > max) without points.
    std::int32_t cellMinX = 999999, cellMaxX = -999999, cellMinY = 999999, cellMaxY = -999999;
    std::vector<TFlowTriangle> flowTriangles;
    // The triangles by position, built with them.
    CFlowTriangleIndex flowIndex;
    float power = 3000.0f;

protected:
    CActor* NewOfKind(const std::string& scriptName) override { return new CStream(scriptName); }
};

// Sets of at most this many stream points (coinciding points counting once) with ties are peeled; larger
// ones keep the sweep's triangles. The peeling costs tens of milliseconds at this size, once per stream.
inline constexpr std::size_t kStreamPointsPeeledAtMost = 512;

// The triangulation of the flow field: the Delaunay triangles of the points, by a sweep with exact
// predicates, expected n log n. Those are the triangles the peeling and its flips (below) end at whenever
// the points are clear of ties. Coinciding points count once, as the first listed of them, at every size. A
// set of at most kStreamPointsPeeledAtMost points with ties (points on one line or circle or nearly, which
// any triangle the sweep makes or any pair it tests may show; non-finite, huge or tiny coordinates) is
// peeled as before; a larger one keeps the sweep's triangles over its finite points, cocircular points
// keeping the edges the sweep made. Never a triangle without area. Exposed for the tests.
std::vector<TFlowTriangle> TriangulateStreamPoints(std::vector<TStreamVertex> points);

// The sweep's triangles of the points, as TriangulateStreamPoints makes them when it does not peel, every
// one: the Delaunay triangles of the finite points, the first listed of each place, counter-clockwise,
// those whose float determinant vanishes (and so have no matrix, and are left out of the field) included.
// Exposed for the tests.
std::vector<TFlowTriangle> TriangulateStreamPointsBySweep(const std::vector<TStreamVertex>& points);

// The triangulation as the field first made it: peeling from the top point by extreme angles, then edge
// flips until every pair meets the empty-circle rule, the flips bounded by the square of the triangles.
// Coinciding points count once, as the first listed of them; collinear points may end the peeling; no
// triangle without area is kept. Quadratic and worse: for sets with ties up to kStreamPointsPeeledAtMost,
// and for the tests as the reference.
std::vector<TFlowTriangle> TriangulateStreamPointsByPeeling(std::vector<TStreamVertex> points);

// The flood fill of the flow field: the points (in list order) reachable from (x, y) in steps shorter
// than radius, in the order they are taken, each step taking the first point of the list near the position
// or near a point taken before; their ids number them in that order. Costs n log n, plus for each point
// taken the points of the cells round it (a radius wide, and no less than 1e-19) that it does not reach.
// Exposed for the tests.
std::vector<TStreamVertex> CollectStreamPoints(const std::vector<TStreamVertex>& points, float x, float y,
                                               float radius);

// The part of a stream's build that needs no game: the points collected from (x, y) within steps shorter
// than radius, and their triangles without those over any of the disablers.
void BuildStreamField(const std::vector<TStreamVertex>& all, float x, float y, float radius,
                      const std::vector<D3DXVECTOR2>& disablers, std::vector<TStreamVertex>& points,
                      std::vector<TFlowTriangle>& triangles);
