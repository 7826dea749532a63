// A stream's flow field from its bytes: the flood fill and the triangulation, each against its reference.
// The input:
//   F32 radius; F32 x, y: the stream's position;
//   U8 header: the low six bits give the point count (modulo 49), or, when they are 0, the points run to the
//   end of the input (at most kMaxPoints); the top bit chooses the coordinates: raw F32 x, y pairs (NaN,
//   infinities, huge and tiny values), or I8 x, y pairs in quarter units (a small grid, where duplicates,
//   lines, circles and cocircular fours come easily); bit 6 spreads the points: each point again at four
//   offsets (the first kMaxPoints / 5 of them).
// The seeds in fuzz/corpus/stream_field/ are such inputs: a scattered set, a lattice, a circle, a line,
// duplicates, raw huge and non-finite values, spread sets, five points three of which lie nearly on one line,
// points whose squared steps underflow, and raw and grid sets past the cut (made by a few lines of script:
// scattered floats with rings among them, and a lattice with duplicates).
// The fill must take the points a rescan from the front takes (up to kRescanned points: the rescan is
// cubic). The triangles of a set of up to kStreamPointsPeeledAtMost places must be those of the peeling and
// its flips; past that, exactly the Delaunay triangles: every one counter-clockwise, together covering the
// hull once, and every circle empty.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "actors/Stream.h"
#include "core/ByteStream.h"
#include "support/StreamReference.h"

namespace {

constexpr std::size_t kCountModulus = 49;
constexpr std::size_t kMaxPoints = 3 * kStreamPointsPeeledAtMost;
constexpr std::size_t kRescanned = 300;

void Require(bool condition, const std::string& what = {}) {
    if (condition) return;
    if (!what.empty()) std::fprintf(stderr, "stream_field: %s\n", what.c_str());
    std::abort();
}

void CheckTriangles(const std::vector<TStreamVertex>& points) {
    const std::vector<TFlowTriangle> triangles = TriangulateStreamPoints(points);
    if (skerrow::test::PlaceCount(points) <= kStreamPointsPeeledAtMost)
        Require(skerrow::test::TriangleDifference(triangles, TriangulateStreamPointsByPeeling(points)) == "",
                "not the peeling's triangles");
    else if (const std::string fault = skerrow::test::SweepFault(points, triangles); !fault.empty())
        Require(false, fault);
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
    const bool toTheEnd = (header & 0x3F) == 0;
    std::size_t n = toTheEnd ? kMaxPoints : (header & 0x3F) % kCountModulus;
    if (spread) n = std::min(n, kMaxPoints / 5);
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
        if (points.size() <= kRescanned) {
            const std::vector<TStreamVertex> expected = skerrow::test::CollectByRescanning(points, x, y, radius);
            Require(taken.size() == expected.size(), "not the points a rescan takes");
            for (std::size_t i = 0; i < taken.size(); ++i)
                Require(std::memcmp(&taken[i], &expected[i], sizeof taken[i]) == 0, "not the points a rescan takes");
        }
        CheckTriangles(taken);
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
    CheckTriangles(many);
    return 0;
}
