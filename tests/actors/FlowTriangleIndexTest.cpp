// The index of a stream's flow triangles: at any position, among its candidates are the triangles the walk
// over the whole list finds there, in list order.

#include "actors/FlowTriangleIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "actors/Stream.h"

namespace {

// The walk the index stands in for: every triangle of the list, in order.
std::vector<std::uint32_t> TrianglesByWalk(const std::vector<TFlowTriangle>& triangles, float x, float y) {
    std::vector<std::uint32_t> found;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        float b = 0.0f, d = 0.0f;
        if (triangles[i].Contains(x, y, b, d)) found.push_back(static_cast<std::uint32_t>(i));
    }
    return found;
}

TFlowTriangle Triangle(float x0, float y0, float x1, float y1, float x2, float y2) {
    TFlowTriangle t;
    t.v[0] = {x0, y0, 0.0f, 1.0f, 0};
    t.v[1] = {x1, y1, 0.0f, 1.0f, 1};
    t.v[2] = {x2, y2, 0.0f, 1.0f, 2};
    t.ComputeMatrix();
    return t;
}

// The places where a walk and an index part most easily: each triangle's corners, points along its edges
// (their midpoints among them), the floats next to each of those, points scattered over the field and
// beyond it, and positions that are not numbers or not finite.
std::vector<std::pair<float, float>> ProbePositions(const std::vector<TFlowTriangle>& triangles, std::mt19937& random) {
    std::vector<std::pair<float, float>> on;
    float lo = 0.0f, hi = 0.0f;
    std::uniform_real_distribution<float> along(0.0f, 1.0f);
    for (const TFlowTriangle& t : triangles) {
        for (int k = 0; k < 3; ++k) {
            const TStreamVertex& a = t.v[k];
            const TStreamVertex& b = t.v[(k + 1) % 3];
            if (!std::isfinite(a.x) || !std::isfinite(a.y)) continue;
            lo = std::min({lo, a.x, a.y});
            hi = std::max({hi, a.x, a.y});
            on.emplace_back(a.x, a.y);
            for (const float s : {0.5f, along(random), along(random)})
                on.emplace_back(a.x + s * (b.x - a.x), a.y + s * (b.y - a.y));
        }
    }
    std::vector<std::pair<float, float>> probes;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (const auto& [x, y] : on) {
        probes.emplace_back(x, y);
        for (const float towards : {-kInf, kInf}) {
            probes.emplace_back(std::nextafter(x, towards), y);
            probes.emplace_back(x, std::nextafter(y, towards));
        }
    }
    const float margin = (hi - lo) * 0.1f + 1.0f;
    std::uniform_real_distribution<float> over(lo - margin, hi + margin);
    for (int i = 0; i < 2000; ++i) probes.emplace_back(over(random), over(random));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float far = std::numeric_limits<float>::max();
    for (const auto& odd : std::vector<std::pair<float, float>>{
             {nan, 0.0f}, {0.0f, nan}, {kInf, 0.0f}, {0.0f, -kInf}, {far, far}, {-far, 0.0f}, {0.0f, 0.0f}})
        probes.push_back(odd);
    return probes;
}

std::vector<TStreamVertex> Points(const std::vector<std::pair<float, float>>& places) {
    std::vector<TStreamVertex> points;
    for (const auto& [x, y] : places) points.push_back({x, y, 0.0f, 1.0f, static_cast<std::int32_t>(points.size())});
    return points;
}

// Triangle lists of several kinds, each probed against the walk: triangulations of scattered points, of a
// lattice (points on edges that two triangles share, vertices of six) and of points along a flat arc
// (slivers); lists that are no triangulation (overlapping triangles of every size, in any order); and
// triangles whose containment test has no bounded region (a matrix left all zero, whose test passes
// everywhere, a determinant that overflows to the same, a sliver too thin to bound) or passes nowhere (a
// corner that is not a number) among ordinary ones, so that the index merges them into list order.
TEST(FlowTriangleIndex, TheIndexFindsTheTrianglesTheWalkFindsInListOrder) {
    std::mt19937 random(89);
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    struct Case {
        const char* what;
        std::vector<TFlowTriangle> triangles;
        bool narrows;  // a triangulation of points in general position: a few candidates at each position
    };
    std::vector<Case> cases;
    {
        std::vector<std::pair<float, float>> scattered, lattice, arc;
        for (int i = 0; i < 300; ++i) scattered.emplace_back(uniform(-1000, 1000), uniform(-1000, 1000));
        for (int i = 0; i < 15; ++i)
            for (int j = 0; j < 15; ++j)
                lattice.emplace_back(static_cast<float>(i) * 100.0f, static_cast<float>(j) * 70.0f);
        for (int i = 0; i < 120; ++i)
            arc.emplace_back(static_cast<float>(i) * 25.0f, static_cast<float>(i * i) * 1e-4f);
        cases.push_back({"scattered points", TriangulateStreamPoints(Points(scattered)), true});
        cases.push_back({"a lattice", TriangulateStreamPoints(Points(lattice)), true});
        cases.push_back({"a flat arc", TriangulateStreamPoints(Points(arc)), false});
    }
    {
        std::vector<TFlowTriangle> overlapping;
        for (int i = 0; i < 250; ++i) {
            const float size = std::pow(10.0f, uniform(0, 3.5f));
            const float x = uniform(-2000, 2000), y = uniform(-2000, 2000);
            TFlowTriangle t = Triangle(x, y, x + uniform(-size, size), y + uniform(-size, size),
                                       x + uniform(-size, size), y + uniform(-size, size));
            if (t.m11 != 0.0f || t.m12 != 0.0f || t.m21 != 0.0f || t.m22 != 0.0f) overlapping.push_back(t);
        }
        // Far from the rest, and at a scale where floats are coarse.
        overlapping.push_back(Triangle(3e6f, 3e6f, 3.001e6f, 3e6f, 3e6f, 3.002e6f));
        overlapping.push_back(Triangle(-5e12f, 1e12f, -4e12f, 1e12f, -5e12f, 2e12f));
        cases.push_back({"overlapping triangles", overlapping, false});
    }
    {
        std::vector<TFlowTriangle> odd;
        for (int i = 0; i < 60; ++i) {
            const float x = static_cast<float>(i % 10) * 100.0f, y = static_cast<float>(i / 10) * 100.0f;
            odd.push_back(Triangle(x, y, x + 100.0f, y, x, y + 100.0f));
            switch (i % 15) {
                case 3: {
                    TFlowTriangle zero;  // never given a matrix
                    zero.v[1].x = 1.0f;
                    odd.push_back(zero);
                    break;
                }
                case 7:
                    odd.push_back(Triangle(0, 0, 1e20f, 0, 0, 1e20f));
                    break;
                case 9:
                    odd.push_back(Triangle(0, 0, 1e6f, 0, 1e6f, 1e-3f));
                    break;
                case 12:
                    odd.push_back(Triangle(std::numeric_limits<float>::quiet_NaN(), 0, 10, 0, 0, 10));
                    break;
                default:
                    break;
            }
        }
        cases.push_back({"triangles that no region bounds", odd, false});
    }

    std::vector<std::uint32_t> candidates;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.triangles.empty());
        CFlowTriangleIndex index;
        index.Build(c.triangles);
        EXPECT_EQ(index.TriangleCount(), c.triangles.size());
        std::size_t found = 0, tested = 0;
        const std::vector<std::pair<float, float>> probes = ProbePositions(c.triangles, random);
        for (const auto& [x, y] : probes) {
            index.Candidates(x, y, candidates);
            ASSERT_TRUE(std::is_sorted(candidates.begin(), candidates.end()) &&
                        std::adjacent_find(candidates.begin(), candidates.end()) == candidates.end())
                << x << ", " << y;
            std::vector<std::uint32_t> got;
            for (const std::uint32_t i : candidates) {
                ASSERT_LT(i, c.triangles.size());
                float b = 0.0f, d = 0.0f;
                if (c.triangles[i].Contains(x, y, b, d)) got.push_back(i);
            }
            const std::vector<std::uint32_t> expected = TrianglesByWalk(c.triangles, x, y);
            ASSERT_EQ(got, expected) << "at " << x << ", " << y;
            found += expected.size();
            tested += candidates.size();
        }
        EXPECT_GT(found, 1000u);
        // A handful of candidates at each position, not the list.
        if (c.narrows) EXPECT_LT(tested, probes.size() * 10);
    }

    // An empty list, and an index rebuilt for a shorter one, answer nothing beyond their list.
    CFlowTriangleIndex index;
    index.Build({});
    index.Candidates(0, 0, candidates);
    EXPECT_TRUE(candidates.empty());
    index.Build(cases.back().triangles);
    index.Build({Triangle(0, 0, 10, 0, 0, 10)});
    index.Candidates(1, 1, candidates);
    EXPECT_EQ(candidates, std::vector<std::uint32_t>{0});
}

}  // namespace
