/*
 * Tests the 2D proximity helpers: segment against segment, point against segment, and point in
 * triangle. Each is driven by tables of named cases with the expected answer. MakeSegment
 * precomputes what those functions take as separate arguments: direction, unit left normal and
 * squared length. Near and PointNear then spread a Segment over the long argument lists. The cases
 * pin down edge behaviour: touching at exactly the radius counts, distances past an end are
 * measured to that end, and the triangle test includes some edges but not others.
 */
#include "scene/Geometry2D.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A segment with the derived values every caller computes once.
struct Segment {
    D3DXVECTOR2 start, end, dir, normal;
    float lenSq;
};

// The normal is the direction turned a quarter counterclockwise and made unit length. For example,
// (0,0)-(4,0) gives dir (4,0), lenSq 16 and normal (0,1). A zero-length segment keeps normal (0,0)
// and lenSq 0 instead of dividing by zero.
Segment MakeSegment(float x0, float y0, float x1, float y1) {
    Segment s{{x0, y0}, {x1, y1}, {x1 - x0, y1 - y0}, {0, 0}, 0};
    s.lenSq = s.dir.x * s.dir.x + s.dir.y * s.dir.y;
    const float len = std::sqrt(s.lenSq);
    if (len > 0) s.normal = D3DXVECTOR2(-s.dir.y / len, s.dir.x / len);
    return s;
}

bool Near(const Segment& ab, const Segment& e, float r) {
    return SegmentsWithinDistance(ab.dir, ab.start, ab.end, e.start, e.end, ab.normal, ab.lenSq, e.dir, e.normal,
                                  e.lenSq, r);
}

bool PointNear(const Segment& s, D3DXVECTOR2 p, float r) {
    const D3DXVECTOR2 v(p.x - s.start.x, p.y - s.start.y);
    // The point goes in relative to the start, and the radius is passed squared, so r 1 becomes 1
    // and r 2 becomes 4.
    return PointNearSegment(s.normal, v, s.dir, s.end, p, r * r, s.lenSq, s.start);
}

}  // namespace

TEST(Geometry2D, SegmentsWithinDistance) {
    struct Case {
        const char* what;
        Segment ab, e;
        float r;
        bool expected;
    };
    const Case cases[] = {
        {"crossing at r 0", MakeSegment(0, 0, 2, 2), MakeSegment(0, 2, 2, 0), 0.0f, true},
        {"T touching at r 0", MakeSegment(0, 0, 4, 0), MakeSegment(2, 0, 2, 3), 0.0f, true},
        {"parallel 1 apart at r 1", MakeSegment(0, 0, 10, 0), MakeSegment(2, 1, 8, 1), 1.0f, true},
        {"parallel 1 apart at r 0.99", MakeSegment(0, 0, 10, 0), MakeSegment(2, 1, 8, 1), 0.99f, false},
        {"parallel 1 apart, arguments swapped", MakeSegment(2, 1, 8, 1), MakeSegment(0, 0, 10, 0), 1.0f, true},
        // The perpendicular distance to the line is 0.5, but the nearest point of the segment is its end
        // (0, 0), 3 away.
        {"beyond the end, measured to it (r 2.9)", MakeSegment(0, 0, 10, 0), MakeSegment(-3, -0.5f, -3, 0.5f), 2.9f,
         false},
        {"beyond the end, measured to it (r 3)", MakeSegment(0, 0, 10, 0), MakeSegment(-3, 0, -3, 0.5f), 3.0f, true},
        {"one line, 10 apart, r 1", MakeSegment(0, 0, 5, 0), MakeSegment(15, 0, 20, 0), 1.0f, false},
        {"one line, 10 apart, r 10", MakeSegment(0, 0, 5, 0), MakeSegment(15, 0, 20, 0), 10.0f, true},
        {"one line, overlapping, r 0", MakeSegment(0, 0, 5, 0), MakeSegment(3, 0, 8, 0), 0.0f, true},
        {"one line, diagonal, apart", MakeSegment(0, 0, 1, 1), MakeSegment(3, 3, 4, 4), 1.0f, false},
        {"far apart", MakeSegment(0, 0, 1, 0), MakeSegment(0, 5, 1, 5), 4.0f, false},
        {"zero-length wall within r", MakeSegment(0, 0, 10, 0), MakeSegment(5, 2, 5, 2), 2.0f, true},
        {"zero-length wall beyond r", MakeSegment(0, 0, 10, 0), MakeSegment(5, 2, 5, 2), 1.5f, false},
    };
    // Each row checks one pair of segments at one radius and is labelled with its name when it
    // fails.
    for (const Case& c : cases) EXPECT_EQ(Near(c.ab, c.e, c.r), c.expected) << c.what;
}

// Along the middle the distance is perpendicular. Past either end it is to the end point: (5,0.5)
// is sqrt(1+0.25) from (4,0), and (-0.6,0.8) is sqrt(0.36+0.64)=1 from (0,0).
TEST(Geometry2D, PointNearSegmentMeasuresToTheNearerEnd) {
    const Segment s = MakeSegment(0, 0, 4, 0);
    EXPECT_TRUE(PointNear(s, {2, 1}, 1.0f)) << "exactly r from the middle is near";
    EXPECT_FALSE(PointNear(s, {2, 1.01f}, 1.0f));
    EXPECT_FALSE(PointNear(s, {5, 0.5f}, 1.0f)) << "beyond the end: 1.118 from (4, 0)";
    EXPECT_TRUE(PointNear(s, {-0.6f, 0.8f}, 1.0f)) << "before the start: exactly 1 from (0, 0)";
    EXPECT_FALSE(PointNear(s, {-0.7f, 0.8f}, 1.0f));
}

TEST(Geometry2D, IsPointInTriangle2D) {
    const D3DXVECTOR2 a(0, 0), b(2, 0), c(0, 2);
    struct Case {
        const char* what;
        bool reversed;
        D3DXVECTOR2 p;
        float tolerance;
        bool expected;
    };
    const Case cases[] = {
        {"inside", false, {0.5f, 0.5f}, 0.0f, true},
        {"on the edge a-c", false, {0, 1}, 0.0f, true},
        {"on the edge a-b", false, {1, 0}, 0.0f, false},
        {"on the edge b-c", false, {1, 1}, 0.0f, false},
        {"on the corner a", false, {0, 0}, 0.0f, false},
        {"far outside", false, {3, 3}, 0.0f, false},
        {"reversed, inside, tolerance 0", true, {0.5f, 0.5f}, 0.0f, false},
        {"reversed, on a-c, tolerance 0", true, {0, 1}, 0.0f, false},
        {"reversed, inside, tolerance 0.5", true, {0.5f, 0.5f}, 0.5f, true},
        {"reversed, beyond 0.5 of every edge", true, {0.6f, 0.6f}, 0.5f, false},
        {"tolerance 0.001 acts as 0 on b-c", false, {1.0005f, 1.0005f}, 0.001f, false},
        {"tolerance 0.001 acts as 0 on a-b", false, {1, 0}, 0.001f, false},
        {"tolerance 0.01 takes a point near b-c", false, {1.005f, 1.005f}, 0.01f, true},
        {"tolerance 0.01 takes the corner b", false, {2.005f, 0.0f}, 0.01f, true},
        {"tolerance 0.01, past the band", false, {1.02f, 1.02f}, 0.01f, false},
    };
    // With tolerance 0 and order a,b,c, points on edge a-c count but those on a-b, b-c and corner
    // a do not. Order a,c,b rejects even the interior at tolerance 0. At tolerance 0.5 it takes
    // (0.5,0.5), which is exactly 0.5 from two edges, but not (0.6,0.6), which is 0.6, 0.6 and
    // about 0.566 from the edges.
    for (const Case& k : cases) {
        const bool hit = k.reversed ? IsPointInTriangle2D(a, c, b, k.p, k.tolerance)
                                    : IsPointInTriangle2D(a, b, c, k.p, k.tolerance);
        EXPECT_EQ(hit, k.expected) << k.what;
    }
}

// A triangle with all corners on y=0 has no interior, so only the tolerance band around its edges
// can produce a hit. (1,0.05) lies within 0.1, and (1,0.5) does not.
TEST(Geometry2D, CollinearTriangleIsHitOnlyWithinTheBand) {
    const D3DXVECTOR2 a(0, 0), b(1, 0), c(2, 0);
    EXPECT_FALSE(IsPointInTriangle2D(a, b, c, {1, 0}, 0.0f));
    EXPECT_TRUE(IsPointInTriangle2D(a, b, c, {1, 0.05f}, 0.1f));
    EXPECT_FALSE(IsPointInTriangle2D(a, b, c, {1, 0.5f}, 0.1f));
    // Two corners on one point: the zero-length edge gives no NaN band, the other edges still count.
    EXPECT_TRUE(IsPointInTriangle2D(a, a, c, {1, 0.05f}, 0.1f));
}
