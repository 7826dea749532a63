// A stream's flow field from its bytes: the flood fill and the triangulation, each against its reference.
// The input:
//   F32 radius; F32 x, y: the stream's position;
//   U8 header: the low six bits give the point count (modulo 49); the top bit chooses the coordinates: raw
//   F32 x, y pairs (NaN, infinities, huge and tiny values), or I8 x, y pairs in quarter units (a small
//   grid, where duplicates, lines, circles and cocircular fours come easily); bit 6 spreads the points to
//   a set past the size up to which sets with ties are peeled (64): each point again at four offsets.
// The seeds in fuzz/corpus/stream_field/ are such inputs: a scattered set, a lattice, a circle, a line,
// duplicates, raw huge and non-finite values, a spread set. The fill must take the points a rescan from
// the front takes; the triangles must be those of the peeling and its flips; a spread set past 64 points must give
// a triangulation: no triangle without area, no edge in more than two triangles.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "actors/Stream.h"
#include "core/ByteStream.h"
#include "support/StreamReference.h"

namespace {

constexpr std::size_t kMaxPoints = 49;
constexpr std::size_t kPeeledAtMost = 64;

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CByteReader in(data, size);
    const float radius = in.F32();
    const float x = in.F32();
    const float y = in.F32();
    const std::uint8_t header = in.U8();
    if (!in.Ok()) return 0;
    const bool raw = (header & 0x80) != 0;
    const bool spread = (header & 0x40) != 0;
    const std::size_t n = (header & 0x3F) % kMaxPoints;
    std::vector<TStreamVertex> points;
    for (std::size_t i = 0; i < n && in.Ok(); ++i) {
        TStreamVertex p{0, 0, static_cast<float>(i) * 0.25f, static_cast<float>(i) + 1.0f, 0};
        if (raw) {
            p.x = in.F32();
            p.y = in.F32();
        } else {
            p.x = in.I8() * 0.25f;
            p.y = in.I8() * 0.25f;
        }
        if (in.Ok()) points.push_back(p);
    }

    if (!spread) {
        const std::vector<TStreamVertex> taken = CollectStreamPoints(points, x, y, radius);
        const std::vector<TStreamVertex> expected = skerrow::test::CollectByRescanning(points, x, y, radius);
        Require(taken.size() == expected.size());
        for (std::size_t i = 0; i < taken.size(); ++i)
            Require(std::memcmp(&taken[i], &expected[i], sizeof taken[i]) == 0);
        Require(
            skerrow::test::TriangleDifference(TriangulateStreamPoints(taken), TriangulateStreamPointsByPeeling(taken))
                .empty());
        return 0;
    }

    std::vector<TStreamVertex> many;
    for (const float offset : {0.0f, 40.0f, 80.0f, 120.0f, 160.0f})
        for (const TStreamVertex& p : points) {
            many.push_back(p);
            many.back().x += offset;
            many.back().y += offset * 0.5f;
            many.back().id = static_cast<std::int32_t>(many.size() - 1);
        }
    // Up to the size still peeled, the triangles are the peeling's, whatever they are.
    if (many.size() <= kPeeledAtMost) {
        Require(skerrow::test::TriangleDifference(TriangulateStreamPoints(many), TriangulateStreamPointsByPeeling(many))
                    .empty());
        return 0;
    }
    std::map<std::pair<std::int32_t, std::int32_t>, int> edges;
    for (TFlowTriangle t : TriangulateStreamPoints(many)) {
        for (int k = 0; k < 3; ++k) {
            const std::int32_t a = t.v[k].id, b = t.v[(k + 1) % 3].id;
            Require(a >= 0 && static_cast<std::size_t>(a) < many.size() && a != b);
            Require(++edges[{std::min(a, b), std::max(a, b)}] <= 2);
        }
        Require(t.ComputeMatrix());
    }
    return 0;
}
