// Polygons with holes through the polygon library's decomposition and triangulation. The input:
//   F32 threshold;
//   U8 polygon count (modulo 5): the outline, then the holes;
//   per polygon a U8 whose low six bits give the point count (modulo 33) and whose top bit chooses the
//   coordinates: raw F32 x, y pairs (NaN, infinities, huge values), or I8 x, y pairs in half units (a small
//   grid, where repeated points, collinear runs and touching edges come easily).
// tools/polygon_seeds writes the seeds. Every call must end, and what it gives must stay inside its
// bounds: pieces no more than the cuts allow, hull and concavity indices inside the polygon, triangles
// made of the vertices handed in.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/ByteStream.h"
#include "scene/PolygonLibrary2D.h"

namespace {

constexpr std::size_t kMaxPolygons = 5;
constexpr std::size_t kMaxPoints = 33;
// The triangulation flips pairs of triangles pass after pass: quadratic in the triangles per pass.
constexpr std::size_t kMaxTriangulated = 24;

void Require(bool condition) {
    if (!condition) std::abort();
}

void CheckPolygonRoutines(const TPolygon2D& polygon) {
    const std::vector<std::int32_t> hull = BuildConvexHull2D(polygon);
    Require(hull.empty() == polygon.empty());
    // Each point at most once, and the first again at the end: [t, b, t] for a single point or one row.
    Require(hull.size() <= std::max<std::size_t>(polygon.size() + 1, 3));
    if (!hull.empty()) Require(hull.front() == hull.back());
    std::vector<bool> seen(polygon.size(), false);
    for (std::size_t h = 0; h < hull.size(); ++h) {
        const std::int32_t i = hull[h];
        Require(i >= 0 && static_cast<std::size_t>(i) < polygon.size());
        if (h + 1 < hull.size() && hull.size() > 3) Require(!seen[static_cast<std::size_t>(i)]);
        seen[static_cast<std::size_t>(i)] = true;
    }
    std::int32_t vertex = -2;
    const float depth = FindDeepestConcavity2D(polygon, vertex);
    Require(vertex >= -1 && vertex < static_cast<std::int32_t>(polygon.size()));
    Require((vertex == -1) == (depth == kNoConcavity2D));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CByteReader in(data, size);
    const float threshold = in.F32();
    const std::size_t count = in.U8() % kMaxPolygons;
    std::vector<TPolygon2D> polygons;
    std::size_t points = 0;
    for (std::size_t p = 0; p < count && in.Ok(); ++p) {
        const std::uint8_t header = in.U8();
        const bool raw = (header & 0x80) != 0;
        const std::size_t n = (header & 0x3F) % kMaxPoints;
        TPolygon2D polygon;
        for (std::size_t i = 0; i < n && in.Ok(); ++i) {
            if (raw) {
                const float x = in.F32();
                polygon.emplace_back(x, in.F32());
            } else {
                const float x = in.I8() * 0.5f;
                polygon.emplace_back(x, in.I8() * 0.5f);
            }
        }
        points += polygon.size();
        polygons.push_back(std::move(polygon));
    }
    if (polygons.empty()) return 0;

    for (const TPolygon2D& polygon : polygons) CheckPolygonRoutines(polygon);

    // Each cut adds one piece; a call makes at most 2 * (outline points) + 8 cuts, and joining a hole adds
    // its points plus 3 to the outline.
    TPolygonList2D pieces;
    DecomposePolygons2D(polygons, pieces, threshold);
    Require(pieces.size() <= 2 * (points + 3 * (polygons.size() - 1)) + 9);
    TPolygonList2D single;
    DecomposePolygon2D(polygons.front(), single, threshold);
    Require(single.size() <= 2 * polygons.front().size() + 9);
    MergePolygons2D(pieces, threshold);

    std::vector<TTriangulationVertex2D> vertices;
    for (const TPolygon2D& polygon : polygons)
        for (const D3DXVECTOR2& point : polygon)
            if (vertices.size() < kMaxTriangulated) vertices.push_back({point.x, point.y, 0.0f, 0});
    std::vector<TTriangulationVertex2D*> list;
    for (TTriangulationVertex2D& v : vertices) list.push_back(&v);
    std::vector<TTriangle2D> triangles;
    FanTriangulate2D(list, triangles);
    Require(DelaunayFlipEdges2D(triangles) == static_cast<std::int32_t>(triangles.size()));
    for (const TTriangle2D& t : triangles)
        for (const TTriangulationVertex2D* v : {t.A, t.B, t.C})
            Require(v >= vertices.data() && v < vertices.data() + vertices.size());
    return 0;
}
