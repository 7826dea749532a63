#pragma once

// The references of a stream's flow field, shared by the actor suite and the stream fuzz target: the flood
// fill as it was first written, the comparison of two triangulations, and an exact check of a Delaunay
// triangulation. The triangulation's own reference up to the cut, the peeling and its flips, is
// TriangulateStreamPointsByPeeling (actors/Stream.h): sets with ties up to the cut still use it.

#include <gmpxx.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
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
    std::map<std::int32_t, TStreamVertex> values;
    for (const TFlowTriangle& e : expected)
        for (const TStreamVertex& w : e.v) values.emplace(w.id, w);
    for (const TFlowTriangle& g : got)
        for (const TStreamVertex& v : g.v)
            if (std::memcmp(&v, &values.at(v.id), sizeof v) != 0) return "vertex " + std::to_string(v.id) + " differs";
    return {};
}

// ---- An exact check of the triangles past the cut ----
// Each test is first taken in doubles and trusted where it is far from zero: its rounding stays below
// 1e-14 of the sum of its terms' magnitudes, and a margin of 1e-10 leaves no doubt (finite floats neither
// overflow nor underflow there). Nearer zero, big integers decide: every float is a whole multiple of
// 2^-149, so the coordinates times 2^149 are integers, and the tests are homogeneous, so that scale keeps
// their signs.

inline mpz_class Exactly(float v) {
    mpz_class z;
    mpz_set_d(z.get_mpz_t(), std::ldexp(static_cast<double>(v), 149));
    return z;
}

inline int SignFarFromZero(double value, double magnitude) {
    return value > 1e-10 * magnitude ? 1 : value < -1e-10 * magnitude ? -1 : 0;
}

// > 0 when a, b, c turn counter-clockwise, < 0 clockwise, 0 on one line.
inline int ExactOrient(const TStreamVertex& a, const TStreamVertex& b, const TStreamVertex& c) {
    const double left = (static_cast<double>(a.x) - c.x) * (static_cast<double>(b.y) - c.y);
    const double right = (static_cast<double>(a.y) - c.y) * (static_cast<double>(b.x) - c.x);
    if (const int sign = SignFarFromZero(left - right, std::fabs(left) + std::fabs(right))) return sign;
    const mpz_class cx = Exactly(c.x), cy = Exactly(c.y);
    return sgn((Exactly(a.x) - cx) * (Exactly(b.y) - cy) - (Exactly(a.y) - cy) * (Exactly(b.x) - cx));
}

// > 0 when d lies strictly inside the circle through the counter-clockwise a, b, c.
inline int ExactInCircle(const TStreamVertex& a, const TStreamVertex& b, const TStreamVertex& c,
                         const TStreamVertex& d) {
    const std::array<const TStreamVertex*, 3> corners{&a, &b, &c};
    double value = 0, magnitude = 0;
    for (int i = 0; i < 3; ++i) {
        const TStreamVertex &p = *corners[i], &q = *corners[(i + 1) % 3], &r = *corners[(i + 2) % 3];
        const double px = static_cast<double>(p.x) - d.x, py = static_cast<double>(p.y) - d.y;
        const double qx = static_cast<double>(q.x) - d.x, qy = static_cast<double>(q.y) - d.y;
        const double rx = static_cast<double>(r.x) - d.x, ry = static_cast<double>(r.y) - d.y;
        value += (px * px + py * py) * (qx * ry - rx * qy);
        magnitude += (px * px + py * py) * (std::fabs(qx * ry) + std::fabs(rx * qy));
    }
    if (const int sign = SignFarFromZero(value, magnitude)) return sign;
    const mpz_class dx = Exactly(d.x), dy = Exactly(d.y);
    const std::array<mpz_class, 3> x{Exactly(a.x) - dx, Exactly(b.x) - dx, Exactly(c.x) - dx};
    const std::array<mpz_class, 3> y{Exactly(a.y) - dy, Exactly(b.y) - dy, Exactly(c.y) - dy};
    mpz_class det = 0;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        det += (x[i] * x[i] + y[i] * y[i]) * (x[j] * y[k] - x[k] * y[j]);
    }
    return sgn(det);
}

// How many places the points take: coinciding points count once, and a point with a coordinate that is not
// a number coincides with none. The cut between the peeling and the sweep counts these.
inline std::size_t PlaceCount(const std::vector<TStreamVertex>& points) {
    std::set<std::pair<float, float>> seen;
    std::size_t places = 0;
    for (const TStreamVertex& p : points)
        if (std::isnan(p.x) || std::isnan(p.y) || seen.insert({p.x, p.y}).second) ++places;
    return places;
}

// The places the triangulation past the cut works on: the finite points, the first listed of each place.
inline std::vector<TStreamVertex> FirstFinitePlaces(const std::vector<TStreamVertex>& points) {
    std::set<std::pair<float, float>> seen;  // -0 and 0 are one place, as they compare equal
    std::vector<TStreamVertex> places;
    for (const TStreamVertex& p : points)
        if (std::isfinite(p.x) && std::isfinite(p.y) && seen.insert({p.x, p.y}).second) places.push_back(p);
    return places;
}

// Empty when the triangles are a Delaunay triangulation of the finite points, the first listed of each
// place (their ids name them); otherwise the first fault found. Checked exactly: every triangle turns
// counter-clockwise; no directed edge is in two triangles; the edges without a reverse make one cycle that
// turns left (or runs straight on) at every corner and goes round once, so the triangles cover the convex
// hull once; every place is a corner; and across every inner edge the far corner is not strictly inside
// the circle of the near triangle, which in a triangulation leaves every triangle's circle empty of the
// corners.
inline std::string DelaunayFault(const std::vector<TStreamVertex>& points,
                                 const std::vector<TFlowTriangle>& triangles) {
    const std::vector<TStreamVertex> places = FirstFinitePlaces(points);
    std::map<std::int32_t, TStreamVertex> byId;
    for (const TStreamVertex& p : places) byId[p.id] = p;
    const auto name = [](std::int32_t a, std::int32_t b, std::int32_t c) {
        return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c);
    };
    bool flat = true;
    for (std::size_t i = 2; i < places.size() && flat; ++i) flat = ExactOrient(places[0], places[1], places[i]) == 0;
    if (places.size() < 3 || flat)
        return triangles.empty() ? "" : "triangles over points on one line: " + std::to_string(triangles.size());

    // The directed edges, each with the corner opposite it.
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> opposite;
    const auto add = [&](std::int32_t a, std::int32_t b, std::int32_t c) -> std::string {
        for (const auto& [from, to, far] : {std::array{a, b, c}, std::array{b, c, a}, std::array{c, a, b}})
            if (!opposite.emplace(std::pair{from, to}, far).second)
                return "edge " + std::to_string(from) + "-" + std::to_string(to) + " in two triangles";
        return "";
    };
    for (const TFlowTriangle& t : triangles) {
        for (const TStreamVertex& v : t.v) {
            const auto it = byId.find(v.id);
            if (it == byId.end() || std::memcmp(&it->second, &v, sizeof v) != 0)
                return "corner " + std::to_string(v.id) + " is not a place of the points";
        }
        if (ExactOrient(t.v[0], t.v[1], t.v[2]) <= 0)
            return "triangle " + name(t.v[0].id, t.v[1].id, t.v[2].id) + " does not turn counter-clockwise";
        if (std::string fault = add(t.v[0].id, t.v[1].id, t.v[2].id); !fault.empty()) return fault;
    }

    // The boundary: the directed edges whose reverse is in no triangle, by their start.
    std::map<std::int32_t, std::set<std::int32_t>> boundary;
    for (const auto& [edge, far] : opposite)
        if (!opposite.count({edge.second, edge.first})) boundary[edge.first].insert(edge.second);

    // One cycle, convex, round once.
    std::map<std::int32_t, std::int32_t> next;
    for (const auto& [a, targets] : boundary) {
        if (targets.size() > 1) return "the boundary leaves " + std::to_string(a) + " twice";
        if (targets.size() == 1) next[a] = *targets.begin();
    }
    if (next.empty()) return "no boundary";
    const std::int32_t start = next.begin()->first;
    std::size_t length = 0, rises = 0;
    std::int32_t previous = start, corner = next[start];
    const auto rising = [&](std::int32_t a, std::int32_t b) {  // the direction a -> b lies in (0, pi]
        return byId[b].y > byId[a].y || (byId[b].y == byId[a].y && byId[b].x < byId[a].x);
    };
    do {
        if (!next.count(corner)) return "the boundary stops at " + std::to_string(corner);
        const std::int32_t after = next[corner];
        const TStreamVertex &u = byId[previous], &v = byId[corner], &w = byId[after];
        const int turn = ExactOrient(u, v, w);
        const auto straightOn = [&] {
            return (Exactly(v.x) - Exactly(u.x)) * (Exactly(w.x) - Exactly(v.x)) +
                       (Exactly(v.y) - Exactly(u.y)) * (Exactly(w.y) - Exactly(v.y)) >
                   0;
        };
        if (turn < 0 || (turn == 0 && !straightOn())) return "the boundary turns right at " + std::to_string(corner);
        if (!rising(previous, corner) && rising(corner, after)) ++rises;
        previous = corner;
        corner = after;
        if (++length > next.size()) return "the boundary does not close";
    } while (previous != start);
    if (length != next.size()) return "the boundary is more than one cycle";
    if (rises != 1) return "the boundary goes round " + std::to_string(rises) + " times";

    std::set<std::int32_t> used;
    for (const auto& [edge, far] : opposite) used.insert(edge.first);
    for (const TStreamVertex& p : places)
        if (!used.count(p.id)) return "point " + std::to_string(p.id) + " is in no triangle";

    for (const auto& [edge, far] : opposite) {
        const auto twin = opposite.find({edge.second, edge.first});
        if (twin == opposite.end() || edge.first > edge.second) continue;
        if (ExactInCircle(byId[edge.first], byId[edge.second], byId[far], byId[twin->second]) > 0)
            return "point " + std::to_string(twin->second) + " lies inside the circle of triangle " +
                   name(edge.first, edge.second, far);
    }
    return {};
}

// Empty when `got` are the sweep's triangles of the points, exactly the Delaunay triangles, less those
// without a float matrix; else what is wrong.
inline std::string SweepFault(const std::vector<TStreamVertex>& points, const std::vector<TFlowTriangle>& got) {
    std::vector<TFlowTriangle> swept = TriangulateStreamPointsBySweep(points);
    if (std::string fault = DelaunayFault(points, swept); !fault.empty()) return fault;
    std::erase_if(swept, [](TFlowTriangle& t) { return !t.ComputeMatrix(); });
    return TriangleDifference(got, swept);
}

}  // namespace skerrow::test
