#pragma once

// The references of a stream's flow field, shared by the actor suite and the stream fuzz target: the flood
// fill as it was first written, and the comparison of two triangulations. The triangulation's own
// reference, the peeling and its flips, is TriangulateStreamPointsByPeeling (actors/Stream.h): small sets
// with ties still use it.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "actors/Stream.h"

namespace skerrow::test {

// The flood fill as it was first written, a rescan from the front after every point taken.
inline std::vector<TStreamVertex> CollectByRescanning(std::vector<TStreamVertex> work, float x, float y, float radius) {
    const auto distance = [](float ax, float ay, float bx, float by) {
        const float dx = ax - bx;
        const float dy = ay - by;
        return std::sqrt(dx * dx + dy * dy);
    };
    std::vector<TStreamVertex> taken;
    for (bool found = true; found && !work.empty();) {
        found = false;
        for (std::size_t i = 0; i < work.size() && !found; ++i) {
            const TStreamVertex& p = work[i];
            bool near = distance(p.x, p.y, x, y) < radius;
            for (std::size_t k = 0; k < taken.size() && !near; ++k)
                near = distance(p.x, p.y, taken[k].x, taken[k].y) < radius;
            if (!near) continue;
            taken.push_back(p);
            taken.back().id = static_cast<std::int32_t>(taken.size() - 1);
            work.erase(work.begin() + static_cast<std::ptrdiff_t>(i));
            found = true;
        }
    }
    return taken;
}

// Each triangle as the ids of its vertices in ascending order, the triangles sorted: what a triangulation
// is, whatever order its triangles were made in and whichever vertex each starts from.
inline std::vector<std::array<std::int32_t, 3>> CanonicalTriangles(const std::vector<TFlowTriangle>& triangles) {
    std::vector<std::array<std::int32_t, 3>> ids;
    for (const TFlowTriangle& t : triangles) {
        std::array<std::int32_t, 3> corners{t.v[0].id, t.v[1].id, t.v[2].id};
        std::sort(corners.begin(), corners.end());
        ids.push_back(corners);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Empty when both make the same triangles of the same vertices; else what differs first.
inline std::string TriangleDifference(const std::vector<TFlowTriangle>& got,
                                      const std::vector<TFlowTriangle>& expected) {
    if (got.size() != expected.size())
        return std::to_string(got.size()) + " triangles, not " + std::to_string(expected.size());
    const auto gotIds = CanonicalTriangles(got), expectedIds = CanonicalTriangles(expected);
    for (std::size_t i = 0; i < gotIds.size(); ++i)
        if (gotIds[i] != expectedIds[i])
            return "triangle " + std::to_string(gotIds[i][0]) + " " + std::to_string(gotIds[i][1]) + " " +
                   std::to_string(gotIds[i][2]) + " where the reference has " + std::to_string(expectedIds[i][0]) +
                   " " + std::to_string(expectedIds[i][1]) + " " + std::to_string(expectedIds[i][2]);
    // The same ids must carry the same values, bit for bit.
    for (const TFlowTriangle& g : got)
        for (const TStreamVertex& v : g.v)
            for (const TFlowTriangle& e : expected)
                for (const TStreamVertex& w : e.v)
                    if (v.id == w.id && std::memcmp(&v, &w, sizeof v) != 0)
                        return "vertex " + std::to_string(v.id) + " differs";
    return {};
}

}  // namespace skerrow::test
