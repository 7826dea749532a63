// The triangulation of a stream's flow field. The field's triangles were first made by peeling the top
// point off the set, fanning it to the chain of the hull below it, then flipping pairs of triangles until
// every pair met the empty-circle rule: quadratic in the peeling and in the flips. For points in general
// position that ends at the Delaunay triangulation, which a sweep now builds directly with exact
// predicates; the peeling and its flips remain for the sets up to kStreamPointsPeeledAtMost points whose
// ties (collinear or cocircular points, coordinates its float arithmetic cannot take) they settle their
// own way. Coinciding points count once, as the first listed of them, whichever way a set goes.

#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "actors/Stream.h"
#include "ossel/ScriptMath.h"

namespace {
namespace stream_triangles {

constexpr float kTopSearchStart = -100000000.0f;

// ---- Coinciding points ----
// The peeling has no rule of its own for points at one place: its chain walks take the first listed copy
// and its fans the last, its flips see two vertices where there is one place, and a chain that circles
// between copies ends the peeling early. So, whatever the size of the set, the first listed point of a
// place stands for it (its values carry the place) and the later copies leave the set before either way.

// The indices of the points in (x, y) order, the first listed first among those at one place. A point with
// a coordinate that is not a number coincides with nothing and is left out.
std::vector<std::uint32_t> ByPlace(const std::vector<TStreamVertex>& points) {
    std::vector<std::uint32_t> order;
    order.reserve(points.size());
    for (std::uint32_t i = 0; i < points.size(); ++i)
        if (!std::isnan(points[i].x) && !std::isnan(points[i].y)) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t l, std::uint32_t r) {
        return points[l].x != points[r].x ? points[l].x < points[r].x : points[l].y < points[r].y;
    });
    return order;
}

// Which points coincide with one listed before them.
std::vector<bool> LaterCopies(const std::vector<TStreamVertex>& points, const std::vector<std::uint32_t>& byPlace) {
    std::vector<bool> later(points.size(), false);
    for (std::size_t k = 1; k < byPlace.size(); ++k) {
        const TStreamVertex& p = points[byPlace[k]];
        const TStreamVertex& q = points[byPlace[k - 1]];
        if (p.x == q.x && p.y == q.y) later[byPlace[k]] = true;
    }
    return later;
}

// The points without the later copies, in list order.
void DropLaterCopies(std::vector<TStreamVertex>& points, const std::vector<bool>& later) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (!later[i]) points[kept++] = points[i];
    points.resize(kept);
}

// ---- The peeling and its flips ----

// The point of `points` whose direction from the pivot is the most clockwise (mode 0) or the most
// counter-clockwise (mode 1) seen from the pivot; -1 when there is none but the pivot.
int ExtremeByAngle(const TStreamVertex& pivot, int mode, const std::vector<TStreamVertex>& points) {
    int choice = -1;
    float choiceAngle = 0.0f;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const TStreamVertex& q = points[i];
        if (q.id == pivot.id) continue;
        const float angle = std::atan2(pivot.y - q.y, pivot.x - q.x);
        if (choice < 0) {
            choice = static_cast<int>(i);
            choiceAngle = angle;
            continue;
        }
        const float delta = CScriptMath::rotationDistanceSigned(angle, choiceAngle);
        if (mode == 1 ? delta >= 0.0f : delta < 0.0f) {
            choice = static_cast<int>(i);
            choiceAngle = angle;
        }
    }
    return choice;
}

// The fan triangles of each peeled top point.
void Peel(std::vector<TStreamVertex> points, std::vector<TFlowTriangle>& out) {
    while (points.size() >= 3) {
        int top = -1;
        float topY = kTopSearchStart;
        for (std::size_t i = 0; i < points.size(); ++i)
            if (points[i].y > topY) {
                topY = points[i].y;
                top = static_cast<int>(i);
            }
        if (top < 0) return;
        const TStreamVertex t = points[static_cast<std::size_t>(top)];
        const int ia = ExtremeByAngle(t, 1, points);
        const int ig = ExtremeByAngle(t, 0, points);
        if (ia < 0 || ig < 0) return;
        const TStreamVertex a = points[static_cast<std::size_t>(ia)];
        const TStreamVertex g = points[static_cast<std::size_t>(ig)];
        points.erase(points.begin() + top);

        // The hull chain from A to G below T. On coincident or collinear points the chain may circle
        // without meeting either end: no chain is longer than the points left, so such a set ends here.
        std::vector<TStreamVertex> chain;
        TStreamVertex c = a;
        bool reachedEnd = false;
        for (std::size_t steps = 0; steps <= points.size(); ++steps) {
            const int next = ExtremeByAngle(c, 0, points);
            if (next < 0) break;
            c = points[static_cast<std::size_t>(next)];
            if (c.id == a.id || c.id == g.id) {
                reachedEnd = true;
                break;
            }
            chain.push_back(c);
        }
        if (!reachedEnd) return;
        TStreamVertex previous = a;
        for (const TStreamVertex& link : chain) {
            out.push_back(TFlowTriangle{{t, previous, link}});
            previous = link;
        }
        out.push_back(TFlowTriangle{{t, previous, g}});
    }
}

// Which side of the line from a to b the point lies on (the sign of the cross product).
float Side(const TStreamVertex& a, const TStreamVertex& b, const TStreamVertex& p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// The angle at o between the directions to s1 and s2.
float AngleAt(const TStreamVertex& o, const TStreamVertex& s1, const TStreamVertex& s2) {
    D3DXVECTOR2 u(s1.x - o.x, s1.y - o.y);
    D3DXVECTOR2 v(s2.x - o.x, s2.y - o.y);
    D3DXVec2Normalize(&u, &u);
    D3DXVec2Normalize(&v, &v);
    return std::fabs(std::acos(std::clamp(u.x * v.x + u.y * v.y, -1.0f, 1.0f)));
}

// When the two triangles share exactly one edge, its ends and the two opposite vertices.
bool SharedEdge(const TFlowTriangle& p, const TFlowTriangle& q, TStreamVertex& s1, TStreamVertex& s2, TStreamVertex& o1,
                TStreamVertex& o2) {
    int shared = 0;
    bool inQ[3] = {false, false, false};
    bool inP[3] = {false, false, false};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (p.v[i].id == q.v[j].id) {
                inP[i] = inQ[j] = true;
                (shared == 0 ? s1 : s2) = p.v[i];
                ++shared;
            }
    if (shared != 2) return false;
    for (int i = 0; i < 3; ++i) {
        if (!inP[i]) o1 = p.v[i];
        if (!inQ[i]) o2 = q.v[i];
    }
    return true;
}

// The flip rule of the peeled triangulation: the quadrilateral of the shared edge s1-s2 is convex and its
// angles at the opposite vertices o1 and o2 add up to more than half a turn.
bool Flips(const TStreamVertex& s1, const TStreamVertex& s2, const TStreamVertex& o1, const TStreamVertex& o2) {
    const bool convex = !(Side(s1, s2, o1) * Side(s1, s2, o2) > 0.0f) && !(Side(o1, o2, s1) * Side(o1, o2, s2) > 0.0f);
    return convex && AngleAt(o1, s1, s2) + AngleAt(o2, s1, s2) > 3.1415927f;
}

bool HasArea(const TFlowTriangle& t) {
    const float e1x = t.v[1].x - t.v[0].x, e1y = t.v[1].y - t.v[0].y;
    const float e2x = t.v[2].x - t.v[0].x, e2y = t.v[2].y - t.v[0].y;
    return e1x * e2y - e1y * e2x != 0.0f;
}

// Passes over every pair of triangles i < j in list order; a flipped pair leaves the list and its two new
// triangles join the end, and the pass goes on at the same two places: the place i now holds the triangle
// after the old one, the place j the triangle two after the old one. Flips converge on exact arithmetic;
// rounding on near-cocircular points could undo one flip with another, points on one circle can keep a
// pass flipping for ever, and coordinates the float angles cannot take make a peeling whose triangles
// overlap and never settle: the passes and the flips are bounded, far above what a triangulation that
// settles needs. Exact flips from any triangulation of n points settle within n(n - 1) / 2 (an edge once
// flipped away never comes back); the flips here are bounded by half the square of the points, not of the
// triangles, which a peeling that overlaps makes many more of. The list keeps its length.
//
// Only triangles that share an edge can flip, so each place i looks up its partners through the edges:
// each triangle carries the number it was made with, and as new ones join the end, the numbers grow along
// the list and find a triangle's place. A triangle naming one point twice may share two points with a
// triangle without sharing an edge key: then every later triangle is looked at, as in a plain pass.
class CPeeledFlips {
public:
    explicit CPeeledFlips(std::vector<TFlowTriangle>& triangles) : triangles_(triangles) {}

    void Run() {
        const std::size_t count = triangles_.size();
        for (TFlowTriangle& t : triangles_) Append(t);
        const std::size_t maxPasses = count * count + 8;
        std::vector<std::int32_t> ids;
        for (const TFlowTriangle& t : triangles_)
            for (const TStreamVertex& v : t.v) ids.push_back(v.id);
        std::sort(ids.begin(), ids.end());
        const auto points = static_cast<std::size_t>(std::unique(ids.begin(), ids.end()) - ids.begin());
        flipsLeft_ = points * points / 2 + 64;
        for (std::size_t pass = 0; pass < maxPasses; ++pass)
            if (!Pass()) break;
        triangles_.clear();
        for (const TEntry& entry : list_) triangles_.push_back(entry.triangle);
    }

private:
    struct TEntry {
        std::uint64_t number;
        TFlowTriangle triangle;
    };

    static std::uint64_t EdgeKey(std::int32_t a, std::int32_t b) {
        const auto lo = static_cast<std::uint32_t>(std::min(a, b));
        const auto hi = static_cast<std::uint32_t>(std::max(a, b));
        return static_cast<std::uint64_t>(lo) << 32 | hi;
    }

    void Append(const TFlowTriangle& t) {
        const std::uint64_t number = made_++;
        list_.push_back({number, t});
        if (t.v[0].id == t.v[1].id || t.v[1].id == t.v[2].id || t.v[0].id == t.v[2].id) wild_ = true;
        for (int e = 0; e < 3; ++e) edges_[EdgeKey(t.v[e].id, t.v[(e + 1) % 3].id)].push_back(number);
    }
    void Erase(std::size_t place) {
        const TEntry& entry = list_[place];
        for (int e = 0; e < 3; ++e) {
            const auto it = edges_.find(EdgeKey(entry.triangle.v[e].id, entry.triangle.v[(e + 1) % 3].id));
            std::erase(it->second, entry.number);
            if (it->second.empty()) edges_.erase(it);
        }
        list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(place));
    }
    std::size_t PlaceOf(std::uint64_t number) const {
        return static_cast<std::size_t>(
            std::lower_bound(list_.begin(), list_.end(), number,
                             [](const TEntry& entry, std::uint64_t n) { return entry.number < n; }) -
            list_.begin());
    }

    // The first place from j on whose triangle flips with the one at place i; the list's length if none.
    std::size_t PartnerFrom(std::size_t i, std::size_t j) {
        TStreamVertex s1, s2, o1, o2;
        const auto flips = [&](std::size_t place) {
            return SharedEdge(list_[i].triangle, list_[place].triangle, s1, s2, o1, o2) && Flips(s1, s2, o1, o2);
        };
        if (wild_) {
            while (j < list_.size() && !flips(j)) ++j;
            return j;
        }
        if (j >= list_.size()) return list_.size();
        const std::uint64_t from = list_[j].number;
        candidates_.clear();
        const TFlowTriangle& t = list_[i].triangle;
        for (int e = 0; e < 3; ++e) {
            const auto it = edges_.find(EdgeKey(t.v[e].id, t.v[(e + 1) % 3].id));
            for (const std::uint64_t n : it->second)
                if (n >= from) candidates_.push_back(n);
        }
        std::sort(candidates_.begin(), candidates_.end());
        for (const std::uint64_t n : candidates_) {
            const std::size_t place = PlaceOf(n);
            if (place != i && flips(place)) return place;
        }
        return list_.size();
    }

    // One pass; false when it flipped nothing.
    bool Pass() {
        bool flipped = false;
        for (std::size_t i = 0; i < list_.size(); ++i) {
            for (std::size_t j = PartnerFrom(i, i + 1); j < list_.size(); j = PartnerFrom(i, j)) {
                if (flipsLeft_ == 0) return false;
                --flipsLeft_;
                TStreamVertex s1, s2, o1, o2;
                SharedEdge(list_[i].triangle, list_[j].triangle, s1, s2, o1, o2);
                Erase(j);
                Erase(i);
                Append(TFlowTriangle{{o1, o2, s1}});
                Append(TFlowTriangle{{o1, o2, s2}});
                flipped = true;
                if (i >= list_.size()) break;
            }
        }
        return flipped;
    }

    std::vector<TFlowTriangle>& triangles_;
    std::vector<TEntry> list_;
    std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> edges_;
    std::vector<std::uint64_t> candidates_;
    std::uint64_t made_ = 0;
    std::size_t flipsLeft_ = 0;
    bool wild_ = false;
};

// ---- Exact predicates ----
// The coordinates are floats, exact as doubles. A double evaluation with the classic forward error bounds
// decides the sign when it can; otherwise integers do: every float is a whole multiple of 2^-149, and
// below 2^128.

constexpr double kEpsilon = std::numeric_limits<double>::epsilon() / 2;  // 2^-53
const double kOrientBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;
const double kInCircleBound = (10.0 + 96.0 * kEpsilon) * kEpsilon;

mpz_class Scaled(float v) {
    mpz_class z;
    mpz_set_d(z.get_mpz_t(), std::ldexp(static_cast<double>(v), 149));
    return z;
}

int Sign(const mpz_class& z) { return sgn(z); }

// > 0 when a, b, c turn counter-clockwise, < 0 clockwise, 0 on one line.
int Orient(const TStreamVertex& a, const TStreamVertex& b, const TStreamVertex& c) {
    const double left = (static_cast<double>(a.x) - c.x) * (static_cast<double>(b.y) - c.y);
    const double right = (static_cast<double>(a.y) - c.y) * (static_cast<double>(b.x) - c.x);
    const double det = left - right;
    const double bound = kOrientBound * (std::fabs(left) + std::fabs(right));
    if (det > bound) return 1;
    if (-det > bound) return -1;
    const mpz_class cx = Scaled(c.x), cy = Scaled(c.y);
    return Sign((Scaled(a.x) - cx) * (Scaled(b.y) - cy) - (Scaled(a.y) - cy) * (Scaled(b.x) - cx));
}

// > 0 when d lies inside the circle through the counter-clockwise a, b, c; 0 on it.
int InCircle(const TStreamVertex& a, const TStreamVertex& b, const TStreamVertex& c, const TStreamVertex& d) {
    const double adx = static_cast<double>(a.x) - d.x, ady = static_cast<double>(a.y) - d.y;
    const double bdx = static_cast<double>(b.x) - d.x, bdy = static_cast<double>(b.y) - d.y;
    const double cdx = static_cast<double>(c.x) - d.x, cdy = static_cast<double>(c.y) - d.y;
    const double bc = bdx * cdy, cb = cdx * bdy, ca = cdx * ady, ac = adx * cdy, ab = adx * bdy, ba = bdx * ady;
    const double al = adx * adx + ady * ady, bl = bdx * bdx + bdy * bdy, cl = cdx * cdx + cdy * cdy;
    const double det = al * (bc - cb) + bl * (ca - ac) + cl * (ab - ba);
    const double permanent = (std::fabs(bc) + std::fabs(cb)) * al + (std::fabs(ca) + std::fabs(ac)) * bl +
                             (std::fabs(ab) + std::fabs(ba)) * cl;
    const double bound = kInCircleBound * permanent;
    if (det > bound) return 1;
    if (-det > bound) return -1;
    const mpz_class dx = Scaled(d.x), dy = Scaled(d.y);
    const mpz_class ax = Scaled(a.x) - dx, ay = Scaled(a.y) - dy;
    const mpz_class bx = Scaled(b.x) - dx, by = Scaled(b.y) - dy;
    const mpz_class cx = Scaled(c.x) - dx, cy = Scaled(c.y) - dy;
    const mpz_class exact = (ax * ax + ay * ay) * (bx * cy - cx * by) + (bx * bx + by * by) * (cx * ay - ax * cy) +
                            (cx * cx + cy * cy) * (ax * by - bx * ay);
    return Sign(exact);
}

// ---- Whether the sweep's triangles are the peeled ones ----

// Beyond these the peeling's float arithmetic overflows, or its top search never starts.
constexpr float kPlainCoordinate = 1e17f;
constexpr float kTinyCoordinate = 1e-10f;
// Triangles thinner than this (area over the longest edge squared), and quadrilaterals whose opposite
// angles add up to within this of half a turn, are ties the peeling's float angles may settle otherwise:
// it takes angles through float arc cosines, which near a small angle are off by up to about 1e-4.
constexpr double kThin = 1e-5;
constexpr double kCocircular = 1e-3;
bool Thin(const TStreamVertex& a, const TStreamVertex& b, const TStreamVertex& c) {
    const auto length2 = [](const TStreamVertex& u, const TStreamVertex& v) {
        const double dx = static_cast<double>(u.x) - v.x, dy = static_cast<double>(u.y) - v.y;
        return dx * dx + dy * dy;
    };
    const double twiceArea = std::fabs((static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
                                       (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x));
    return !(twiceArea > kThin * std::max({length2(a, b), length2(b, c), length2(c, a)}));
}

double AngleAtExactly(const TStreamVertex& o, const TStreamVertex& s1, const TStreamVertex& s2) {
    const double ux = static_cast<double>(s1.x) - o.x, uy = static_cast<double>(s1.y) - o.y;
    const double vx = static_cast<double>(s2.x) - o.x, vy = static_cast<double>(s2.y) - o.y;
    return std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy);
}

// Whether the quadrilateral of the edge a-b with the opposite vertices c and d is a tie for the peeling's
// flip rule: its opposite angles add up to nearly half a turn.
bool NearlyCocircular(const TStreamVertex& a, const TStreamVertex& b, const TStreamVertex& c, const TStreamVertex& d) {
    return std::fabs(AngleAtExactly(c, a, b) + AngleAtExactly(d, a, b) - 3.14159265358979323846) < kCocircular;
}

// ---- The sweep ----

// Which of two points lies nearer to c; exact, and (y, x) order between points as near as each other.
bool Nearer(const TStreamVertex& c, const TStreamVertex& a, const TStreamVertex& b) {
    const auto distance2 = [&](const TStreamVertex& p) {
        const double dx = static_cast<double>(p.x) - c.x, dy = static_cast<double>(p.y) - c.y;
        return dx * dx + dy * dy;
    };
    const double da = distance2(a), db = distance2(b);
    // Each square is within a few roundings of the exact one.
    if (std::fabs(da - db) > 8 * kEpsilon * (da + db)) return da < db;
    const mpz_class cx = Scaled(c.x), cy = Scaled(c.y);
    const mpz_class ax = Scaled(a.x) - cx, ay = Scaled(a.y) - cy, bx = Scaled(b.x) - cx, by = Scaled(b.y) - cy;
    const int order = sgn(ax * ax + ay * ay - bx * bx - by * by);
    if (order != 0) return order < 0;
    return a.y != b.y ? a.y < b.y : a.x < b.x;
}

// The Delaunay triangulation of distinct finite points by a sweep: each point lies outside the hull of
// those before it, joins the hull edges it sees, and the edges opposite it are flipped until they meet
// the empty-circle rule again (an edge stack, whose depth is bounded by the edges). Triangles are
// counter-clockwise; half-edge e of triangle e / 3 runs from corner e to the next. Cocircular points keep
// the edge they have.
//
// The order is (y, x) for the small sets whose ties are looked for: the hulls on the way are then those
// the peeling walks. Otherwise it is the distance from the point nearest the middle of the set: a sweep
// by height makes long slivers across the set's top, which the flips take apart at a cost that grows
// with the width, while a front that grows as a disc stays local; a table of the hull's corners by their
// direction from the centre finds the edges a point sees.
class CSweep {
public:
    CSweep(const std::vector<TStreamVertex>& points, bool byHeight) : p_(points), byHeight_(byHeight) {}

    // The corners, three to a triangle (indices into the points); empty when all points are collinear.
    const std::vector<std::int32_t>& Run();
    const std::vector<std::int32_t>& Twins() const { return twin_; }
    // By height only: whether the way had a tie for the peeling's float angles: two points at one height,
    // three points on one line, a hull corner or any triangle the sweep made (the fans are the peeling's,
    // and what the flips make of them) that nearly is one, or a pair of triangles it tested that is nearly
    // cocircular.
    bool Tied() const { return tied_; }

private:
    static std::int32_t Next(std::int32_t e) { return e % 3 == 2 ? e - 2 : e + 1; }
    static std::int32_t Prev(std::int32_t e) { return e % 3 == 0 ? e + 2 : e - 1; }

    const TStreamVertex& Point(std::int32_t i) const { return p_[static_cast<std::size_t>(i)]; }
    std::int32_t& HullNext(std::int32_t i) { return hullNext_[static_cast<std::size_t>(i)]; }
    std::int32_t& HullPrev(std::int32_t i) { return hullPrev_[static_cast<std::size_t>(i)]; }
    std::int32_t& HullEdge(std::int32_t i) { return hullEdge_[static_cast<std::size_t>(i)]; }
    bool Sees(std::int32_t i, std::int32_t a, std::int32_t b) const { return Orient(Point(a), Point(b), Point(i)) < 0; }
    void Link(std::int32_t a, std::int32_t b) {
        twin_[static_cast<std::size_t>(a)] = b;
        if (b >= 0) twin_[static_cast<std::size_t>(b)] = a;
    }
    std::int32_t AddTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2, std::int32_t a, std::int32_t b,
                             std::int32_t c) {
        const auto t = static_cast<std::int32_t>(corner_.size());
        if (byHeight_) tied_ = tied_ || Thin(Point(i0), Point(i1), Point(i2));
        corner_.insert(corner_.end(), {i0, i1, i2});
        twin_.insert(twin_.end(), {-1, -1, -1});
        Link(t, a);
        Link(t + 1, b);
        Link(t + 2, c);
        return t;
    }
    std::int32_t Legalize(std::int32_t a);
    // The slot of the direction from the centre in the table of hull corners.
    std::size_t Slot(std::int32_t i) const {
        const double dx = static_cast<double>(Point(i).x) - centreX_, dy = static_cast<double>(Point(i).y) - centreY_;
        const double sum = std::fabs(dx) + std::fabs(dy);
        if (!(sum > 0)) return 0;
        const double p = dx / sum;
        const double angle = (dy > 0 ? 3 - p : 1 + p) / 4;  // 0 to 1 round the centre, monotone in the angle
        return static_cast<std::size_t>(angle * static_cast<double>(slots_.size())) % slots_.size();
    }
    void Fan(const std::vector<std::int32_t>& order, std::size_t k);

    const std::vector<TStreamVertex>& p_;
    const bool byHeight_;
    std::vector<std::int32_t> corner_, twin_;
    std::vector<std::int32_t> hullNext_, hullPrev_, hullEdge_;
    std::vector<std::int32_t> stack_;
    std::vector<std::int32_t> slots_;
    double centreX_ = 0, centreY_ = 0;
    bool tied_ = false;
};

// Flips edge a while it fails the empty-circle rule, then the edges the flips expose; returns the
// half-edge that now leaves a's triangle's corner before a (the new hull edge from the inserted point).
std::int32_t CSweep::Legalize(std::int32_t a) {
    std::int32_t ar = 0;
    stack_.clear();
    for (;;) {
        const std::int32_t b = twin_[static_cast<std::size_t>(a)];
        ar = Prev(a);
        if (b < 0) {
            if (stack_.empty()) break;
            a = stack_.back();
            stack_.pop_back();
            continue;
        }
        const std::int32_t al = Next(a);
        const std::int32_t bl = Prev(b);
        const std::int32_t p0 = corner_[static_cast<std::size_t>(ar)];
        const std::int32_t pr = corner_[static_cast<std::size_t>(a)];
        const std::int32_t pl = corner_[static_cast<std::size_t>(al)];
        const std::int32_t p1 = corner_[static_cast<std::size_t>(bl)];
        if (byHeight_) tied_ = tied_ || NearlyCocircular(Point(pr), Point(pl), Point(p0), Point(p1));
        if (InCircle(Point(p0), Point(pr), Point(pl), Point(p1)) > 0) {
            corner_[static_cast<std::size_t>(a)] = p1;
            corner_[static_cast<std::size_t>(b)] = p0;
            // The triangles are now (p0, p1, pl) and (p0, pr, p1).
            if (byHeight_)
                tied_ = tied_ || Thin(Point(p0), Point(p1), Point(pl)) || Thin(Point(p0), Point(pr), Point(p1));
            const std::int32_t hbl = twin_[static_cast<std::size_t>(bl)];
            // The flipped edge's far side may have been a hull edge: it now belongs to half-edge a.
            if (hbl < 0 && hullEdge_[static_cast<std::size_t>(p1)] == bl) hullEdge_[static_cast<std::size_t>(p1)] = a;
            Link(a, hbl);
            Link(b, twin_[static_cast<std::size_t>(ar)]);
            Link(ar, bl);
            stack_.push_back(Next(b));
        } else {
            if (stack_.empty()) break;
            a = stack_.back();
            stack_.pop_back();
        }
    }
    return ar;
}

// The first k points of the order, on one line, fanned from the next one, off it: points on one line and
// one point off it have no other triangulation.
void CSweep::Fan(const std::vector<std::int32_t>& order, std::size_t k) {
    // Along the line: a sweep by distance may have taken them from both sides of the first.
    std::vector<std::int32_t> line(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(k));
    std::sort(line.begin(), line.end(), [&](std::int32_t l, std::int32_t r) {
        return Point(l).y != Point(r).y ? Point(l).y < Point(r).y : Point(l).x < Point(r).x;
    });
    const std::int32_t apex = order[k];
    const bool ccw = Orient(Point(line[0]), Point(line[1]), Point(apex)) > 0;
    std::int32_t previous = -1;  // the fan's last half-edge from the apex, to link with the next triangle
    for (std::size_t j = 0; j + 1 < k; ++j) {
        const std::int32_t u = line[j], w = line[j + 1];
        if (ccw) {
            // (u, w, apex): u->w on the hull, w->apex shared with the next, apex->u with the previous.
            const std::int32_t t = AddTriangle(u, w, apex, -1, -1, previous);
            HullEdge(u) = t;
            HullNext(u) = w;
            HullPrev(w) = u;
            previous = t + 1;
        } else {
            // (w, u, apex): w->u on the hull, u->apex shared with the previous, apex->w with the next.
            const std::int32_t t = AddTriangle(w, u, apex, -1, previous, -1);
            HullEdge(w) = t;
            HullNext(w) = u;
            HullPrev(u) = w;
            previous = t + 2;
        }
    }
    const std::int32_t first = line.front(), last = line.back();
    if (ccw) {
        // ... -> last -> apex -> first -> ...
        HullNext(last) = apex;
        HullPrev(apex) = last;
        HullEdge(last) = previous;
        HullNext(apex) = first;
        HullPrev(first) = apex;
        HullEdge(apex) = 2;  // apex->first in the first triangle
    } else {
        // ... -> first -> apex -> last -> ...
        HullNext(first) = apex;
        HullPrev(apex) = first;
        HullEdge(first) = 1;  // first->apex in the first triangle
        HullNext(apex) = last;
        HullPrev(last) = apex;
        HullEdge(apex) = previous;
    }
}

const std::vector<std::int32_t>& CSweep::Run() {
    const auto n = static_cast<std::int32_t>(p_.size());
    corner_.clear();
    twin_.clear();
    if (n < 3) return corner_;
    std::vector<std::int32_t> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    if (byHeight_) {
        std::sort(order.begin(), order.end(), [&](std::int32_t l, std::int32_t r) {
            return Point(l).y != Point(r).y ? Point(l).y < Point(r).y : Point(l).x < Point(r).x;
        });
    } else {
        // The centre: the point nearest the middle of the bounding box. The points at one distance from it
        // lie on a circle, outside the hull of those nearer: each point lies outside the hull before it.
        double minX = Point(0).x, maxX = minX, minY = Point(0).y, maxY = minY;
        for (const TStreamVertex& p : p_) {
            minX = std::min<double>(minX, p.x);
            maxX = std::max<double>(maxX, p.x);
            minY = std::min<double>(minY, p.y);
            maxY = std::max<double>(maxY, p.y);
        }
        const double midX = minX / 2 + maxX / 2, midY = minY / 2 + maxY / 2;
        const auto centre = *std::min_element(order.begin(), order.end(), [&](std::int32_t l, std::int32_t r) {
            const auto d = [&](std::int32_t i) {
                const double dx = Point(i).x - midX, dy = Point(i).y - midY;
                return dx * dx + dy * dy;
            };
            return d(l) < d(r);
        });
        centreX_ = Point(centre).x;
        centreY_ = Point(centre).y;
        std::sort(order.begin(), order.end(),
                  [&](std::int32_t l, std::int32_t r) { return Nearer(Point(centre), Point(l), Point(r)); });
        slots_.assign(static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n)))), -1);
    }
    corner_.reserve(static_cast<std::size_t>(n) * 6);
    twin_.reserve(static_cast<std::size_t>(n) * 6);
    hullNext_.assign(static_cast<std::size_t>(n), -1);
    hullPrev_.assign(static_cast<std::size_t>(n), -1);
    hullEdge_.assign(static_cast<std::size_t>(n), -1);

    std::size_t k = 2;
    while (k < order.size() && Orient(Point(order[0]), Point(order[1]), Point(order[k])) == 0) ++k;
    if (k == order.size()) return corner_;
    Fan(order, k);
    std::int32_t newest = order[k];
    if (byHeight_) {
        // Points on one line first: the peeling's last hulls are those of a line.
        tied_ = tied_ || k > 2;
        for (std::size_t j = 1; j < order.size(); ++j) tied_ = tied_ || Point(order[j - 1]).y == Point(order[j]).y;
    } else {
        for (std::size_t j = 0; j <= k; ++j) slots_[Slot(order[j])] = order[j];
    }

    for (std::size_t j = k + 1; j < order.size(); ++j) {
        const std::int32_t i = order[j];
        // A corner of the hull to start from: by height, the newest point is the top of the hull and one
        // of its hull edges faces the new point; by distance, the corner in the nearest filled slot.
        std::int32_t start = byHeight_ ? HullPrev(newest) : -1;
        if (!byHeight_) {
            const std::size_t slot = Slot(i);
            for (std::size_t m = 0; m < slots_.size() && start < 0; ++m) {
                const std::int32_t c = slots_[(slot + m) % slots_.size()];
                if (c >= 0 && HullNext(c) >= 0) start = c;
            }
            // That corner may lie just past the edges the point sees: the walk below only goes forward.
            start = HullPrev(start);
        }
        // Forward to an edge the point sees; every point lies outside the hull before it, so there is one.
        std::int32_t e = start;
        while (!Sees(i, e, HullNext(e))) {
            e = HullNext(e);
            if (e == start) break;
        }
        if (!Sees(i, e, HullNext(e))) continue;  // cannot happen; keeps the walk bounded
        // Back to the first edge the point sees. The hull has fewer corners than the points before this one:
        // a walk round all of them would mean an orientation test gone wrong, and the point is left out
        // rather than walked round for ever.
        std::size_t back = 0;
        while (Sees(i, HullPrev(e), e) && back <= j) {
            e = HullPrev(e);
            ++back;
        }
        if (back > j) continue;

        std::int32_t t = AddTriangle(e, i, HullNext(e), -1, -1, HullEdge(e));
        HullEdge(i) = Legalize(t + 2);
        HullEdge(e) = t;
        std::int32_t q = HullNext(e);
        while (Sees(i, q, HullNext(q))) {
            const std::int32_t r = HullNext(q);
            t = AddTriangle(q, i, r, HullEdge(i), -1, HullEdge(q));
            HullEdge(i) = Legalize(t + 2);
            HullNext(q) = -1;
            q = r;
        }
        HullNext(e) = i;
        HullPrev(i) = e;
        HullNext(i) = q;
        HullPrev(q) = i;
        newest = i;
        if (byHeight_) {
            // The corners the new point made on the hull: the peeling walks this hull the other way.
            tied_ = tied_ || Thin(Point(HullPrev(e)), Point(e), Point(i)) || Thin(Point(e), Point(i), Point(q)) ||
                    Thin(Point(i), Point(q), Point(HullNext(q)));
        } else {
            slots_[Slot(i)] = i;
            slots_[Slot(e)] = e;
        }
    }
    return corner_;
}

// True when the triangles are clear of every tie: the peeling and its flips then end at them too.
bool ClearOfTies(const std::vector<TStreamVertex>& points, const std::vector<std::int32_t>& corners,
                 const std::vector<std::int32_t>& twins) {
    const auto point = [&](std::int32_t e) -> const TStreamVertex& {
        return points[static_cast<std::size_t>(corners[static_cast<std::size_t>(e)])];
    };
    const auto next = [](std::int32_t e) { return e % 3 == 2 ? e - 2 : e + 1; };
    for (std::int32_t e = 0; e < static_cast<std::int32_t>(corners.size()); ++e) {
        const TStreamVertex& a = point(e);
        const TStreamVertex& b = point(next(e));
        const TStreamVertex& c = point(next(next(e)));
        if (e % 3 == 0) {
            const TFlowTriangle t{{a, b, c}};
            if (Thin(a, b, c) || !HasArea(t)) return false;
        }
        const std::int32_t f = twins[static_cast<std::size_t>(e)];
        if (f < e) continue;  // each inner edge once; hull edges are checked as the thin triangles' sides
        const TStreamVertex& d = point(next(next(f)));
        if (NearlyCocircular(a, b, c, d)) return false;
        // The peeling's rule reads the quadrilateral in the order its triangles were made: every order.
        if (Flips(a, b, c, d) || Flips(a, b, d, c) || Flips(b, a, c, d) || Flips(b, a, d, c)) return false;
    }
    return true;
}

// The peeling and its flips of points none of which coincide.
std::vector<TFlowTriangle> PeelDistinct(std::vector<TStreamVertex> points) {
    std::vector<TFlowTriangle> triangles;
    Peel(std::move(points), triangles);
    // A triangle without area has no matrix and would make the flips' angles meaningless.
    std::erase_if(triangles, [](const TFlowTriangle& t) { return !HasArea(t); });
    CPeeledFlips(triangles).Run();
    std::erase_if(triangles, [](TFlowTriangle& t) { return !t.ComputeMatrix(); });
    return triangles;
}

// The places of a set: which points are later copies, how many places there are, whether their
// coordinates are plain (one that is not finite, is huge or is tiny is a tie for the peeling), and the
// finite ones in (x, y) order, which the sweep takes.
struct TPlaces {
    std::vector<bool> later;
    std::size_t count = 0;
    bool plain = true;
    std::vector<TStreamVertex> finite;

    explicit TPlaces(const std::vector<TStreamVertex>& points) {
        const std::vector<std::uint32_t> byPlace = ByPlace(points);
        later = LaterCopies(points, byPlace);
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (later[i]) continue;
            ++count;
            const TStreamVertex& p = points[i];
            if (!(std::fabs(p.x) < kPlainCoordinate && std::fabs(p.y) < kPlainCoordinate && p.y > kTopSearchStart))
                plain = false;
            // Below this the peeling's float products of differences may underflow.
            if ((p.x != 0 && std::fabs(p.x) < kTinyCoordinate) || (p.y != 0 && std::fabs(p.y) < kTinyCoordinate))
                plain = false;
        }
        finite.reserve(byPlace.size());
        for (const std::uint32_t i : byPlace)
            if (!later[i] && std::isfinite(points[i].x) && std::isfinite(points[i].y)) finite.push_back(points[i]);
    }
    bool Peelable() const { return count <= kStreamPointsPeeledAtMost; }
};

// The sweep's triangles of the corners, each with its matrix; those whose float determinant vanishes
// (exact area is not float area) have none, and only `keepFlat` keeps them.
std::vector<TFlowTriangle> SweptTriangles(const std::vector<TStreamVertex>& points,
                                          const std::vector<std::int32_t>& corners, bool keepFlat) {
    std::vector<TFlowTriangle> triangles;
    triangles.reserve(corners.size() / 3);
    for (std::size_t e = 0; e < corners.size(); e += 3) {
        TFlowTriangle t{{points[static_cast<std::size_t>(corners[e])], points[static_cast<std::size_t>(corners[e + 1])],
                         points[static_cast<std::size_t>(corners[e + 2])]}};
        if (t.ComputeMatrix() || keepFlat) triangles.push_back(t);
    }
    return triangles;
}

}  // namespace stream_triangles
}  // namespace

std::vector<TFlowTriangle> TriangulateStreamPointsByPeeling(std::vector<TStreamVertex> points) {
    using namespace stream_triangles;
    DropLaterCopies(points, LaterCopies(points, ByPlace(points)));
    return PeelDistinct(std::move(points));
}

std::vector<TFlowTriangle> TriangulateStreamPointsBySweep(const std::vector<TStreamVertex>& points) {
    using namespace stream_triangles;
    const TPlaces places(points);
    CSweep sweep(places.finite, places.Peelable());
    return SweptTriangles(places.finite, sweep.Run(), true);
}

std::vector<TFlowTriangle> TriangulateStreamPoints(std::vector<TStreamVertex> points) {
    using namespace stream_triangles;
    const TPlaces places(points);
    CSweep sweep(places.finite, places.Peelable());
    const std::vector<std::int32_t>& corners = sweep.Run();
    if (places.Peelable() &&
        !(places.plain && !corners.empty() && !sweep.Tied() && ClearOfTies(places.finite, corners, sweep.Twins()))) {
        DropLaterCopies(points, places.later);
        return PeelDistinct(std::move(points));
    }
    return SweptTriangles(places.finite, corners, false);
}
