#include "actors/Stream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <queue>
#include <set>
#include <unordered_map>

#include "actors/KeepAlive.h"
#include "game/Game.h"
#include "game/MissionMarkers.h"
#include "game/SpatialGrid.h"
#include "ossel/HostCalls.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/RegisterClasses.h"
#include "ossel/ScriptMath.h"

namespace {

// The vortex turns its pull by an eighth of a turn clockwise: ships circle in as they are drawn.
const double kVortexTurn = static_cast<double>(-0.78539818525f);
// Stream pushes are scaled by the ship's weight and this factor.
constexpr float kStreamForceScale = 0.012f;
// The aircraft layer: streams leave aircraft alone.
constexpr std::uint32_t kAircraftLayer = 8;
constexpr float kTopSearchStart = -100000000.0f;

float Distance(float ax, float ay, float bx, float by) {
    const float dx = ax - bx;
    const float dy = ay - by;
    return std::sqrt(dx * dx + dy * dy);
}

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

bool SameVertex(const TStreamVertex& a, const TStreamVertex& b) { return a.id == b.id; }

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
            if (SameVertex(p.v[i], q.v[j])) {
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

bool HasArea(const TFlowTriangle& t) {
    const float e1x = t.v[1].x - t.v[0].x, e1y = t.v[1].y - t.v[0].y;
    const float e2x = t.v[2].x - t.v[0].x, e2y = t.v[2].y - t.v[0].y;
    return e1x * e2y - e1y * e2x != 0.0f;
}

bool Flippable(const TFlowTriangle& lower, const TFlowTriangle& higher, TFlowTriangle* made = nullptr) {
    TStreamVertex s1, s2, o1, o2;
    if (!SharedEdge(lower, higher, s1, s2, o1, o2)) return false;
    const bool convex = !(Side(s1, s2, o1) * Side(s1, s2, o2) > 0.0f) && !(Side(o1, o2, s1) * Side(o1, o2, s2) > 0.0f);
    if (!convex || !(AngleAt(o1, s1, s2) + AngleAt(o2, s1, s2) > 3.1415927f)) return false;
    if (made) {
        made[0] = TFlowTriangle{{o1, o2, s1}};
        made[1] = TFlowTriangle{{o1, o2, s2}};
    }
    return true;
}

// The flips as passes over every pair of triangles i < j in list order would make them: a flip removes
// the pair, appends the two new triangles, and the pass goes on at the same two places, so that the
// place i now holds the triangle after the old one and the place j the triangle two after the old one.
// Whether a pair flips depends on the pair alone, so the pairs that would flip are kept as they appear
// (found through the edges the triangles share) and a pass jumps from one to the next. The list order is
// the order triangles were made in, each keeping its number.
class CFlipper {
public:
    explicit CFlipper(std::vector<TFlowTriangle>& triangles) : triangles_(triangles) {}

    void Run() {
        const std::size_t count = triangles_.size();
        for (TFlowTriangle& t : triangles_) Add(std::move(t), false);
        for (std::uint32_t k = 0; k < made_.size(); ++k) FindPartners(k);
        // Flips converge on exact arithmetic; rounding on near-cocircular points could undo one flip with
        // another, so the passes are bounded.
        const std::size_t maxPasses = count * count + 8;
        // Points on one circle can keep a single pass flipping the same pairs for ever, each flip appending
        // two triangles: the flips are bounded too, far above what a triangulation that settles needs.
        flipsLeft_ = count * count / 2 + 64;
        for (std::size_t pass = 0; pass < maxPasses; ++pass)
            if (!Pass()) break;
        triangles_.clear();
        for (std::uint32_t k = first_; k != kNone; k = next_[k]) triangles_.push_back(made_[k]);
    }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    static std::uint64_t EdgeKey(std::int32_t a, std::int32_t b) {
        const auto lo = static_cast<std::uint32_t>(std::min(a, b));
        const auto hi = static_cast<std::uint32_t>(std::max(a, b));
        return static_cast<std::uint64_t>(lo) << 32 | hi;
    }
    static bool Wild(const TFlowTriangle& t) {
        return t.v[0].id == t.v[1].id || t.v[1].id == t.v[2].id || t.v[0].id == t.v[2].id;
    }

    std::uint32_t Add(TFlowTriangle t, bool findPartners) {
        const auto k = static_cast<std::uint32_t>(made_.size());
        // A triangle naming one point twice may pair with any triangle naming that point: then every
        // triangle is a candidate partner of every other.
        if (Wild(t)) wild_ = true;
        made_.push_back(std::move(t));
        alive_.push_back(true);
        up_.emplace_back();
        next_.push_back(kNone);
        prev_.push_back(last_);
        (last_ == kNone ? first_ : next_[last_]) = k;
        last_ = k;
        const TFlowTriangle& m = made_[k];
        for (int e = 0; e < 3; ++e) edges_[EdgeKey(m.v[e].id, m.v[(e + 1) % 3].id)].push_back(k);
        if (findPartners) FindPartners(k);
        return k;
    }

    void Remove(std::uint32_t k) {
        alive_[k] = false;
        (prev_[k] == kNone ? first_ : next_[prev_[k]]) = next_[k];
        (next_[k] == kNone ? last_ : prev_[next_[k]]) = prev_[k];
        const TFlowTriangle& m = made_[k];
        for (int e = 0; e < 3; ++e) {
            std::vector<std::uint32_t>& bucket = edges_[EdgeKey(m.v[e].id, m.v[(e + 1) % 3].id)];
            std::erase(bucket, k);
        }
    }

    // Records every pair that k forms with a living triangle and that would flip.
    void FindPartners(std::uint32_t k) {
        std::vector<std::uint32_t> others;
        if (wild_) {
            for (std::uint32_t o = first_; o != kNone; o = next_[o]) others.push_back(o);
        } else {
            const TFlowTriangle& m = made_[k];
            for (int e = 0; e < 3; ++e) {
                const std::vector<std::uint32_t>& bucket = edges_[EdgeKey(m.v[e].id, m.v[(e + 1) % 3].id)];
                others.insert(others.end(), bucket.begin(), bucket.end());
            }
            std::sort(others.begin(), others.end());
            others.erase(std::unique(others.begin(), others.end()), others.end());
        }
        for (const std::uint32_t o : others) {
            if (o == k || !alive_[o]) continue;
            const std::uint32_t lower = std::min(o, k), higher = std::max(o, k);
            std::vector<std::uint32_t>& up = up_[lower];
            if (std::find(up.begin(), up.end(), higher) != up.end()) continue;
            if (!Flippable(made_[lower], made_[higher])) continue;
            up.push_back(higher);
            lows_.insert(lower);
        }
    }

    // The first living later partner of k from place `from` on.
    std::uint32_t PartnerFrom(std::uint32_t k, std::uint32_t from) const {
        std::uint32_t best = kNone;
        for (const std::uint32_t o : up_[k])
            if (alive_[o] && o >= from && o < best) best = o;
        return best;
    }

    // The first triangle from `it` on with a living later partner; those passed over have none left and
    // leave the set.
    std::uint32_t LowFrom(std::set<std::uint32_t>::iterator it) {
        while (it != lows_.end()) {
            if (alive_[*it] && PartnerFrom(*it, 0) != kNone) return *it;
            it = lows_.erase(it);
        }
        return kNone;
    }
    std::uint32_t FirstLow() { return LowFrom(lows_.begin()); }
    // The first triangle after `after` with a living later partner.
    std::uint32_t NextLow(std::uint32_t after) { return LowFrom(lows_.upper_bound(after)); }

    // One pass; false when it flipped nothing.
    bool Pass() {
        bool flipped = false;
        std::uint32_t i = FirstLow();
        std::uint32_t from = 0;
        while (i != kNone) {
            const std::uint32_t j = PartnerFrom(i, from);
            if (j == kNone) {
                i = NextLow(i);
                from = 0;
                continue;
            }
            if (flipsLeft_ == 0) return false;
            --flipsLeft_;
            TFlowTriangle pair[2];
            Flippable(made_[i], made_[j], pair);
            const std::uint32_t n1 = Add(pair[0], false);
            Add(pair[1], false);
            std::uint32_t nextI = next_[i] == j ? next_[j] : next_[i];
            const std::uint32_t x = next_[j];
            const std::uint32_t y = next_[x];
            Remove(j);
            Remove(i);
            FindPartners(n1);
            FindPartners(n1 + 1);
            flipped = true;
            i = nextI;
            from = y;
            if (y == kNone) {
                i = NextLow(i);
                from = 0;
            }
        }
        return flipped;
    }

    std::vector<TFlowTriangle>& triangles_;
    std::size_t flipsLeft_ = 0;
    std::vector<TFlowTriangle> made_;
    std::vector<bool> alive_;
    std::vector<std::vector<std::uint32_t>> up_;
    std::vector<std::uint32_t> next_, prev_;
    std::uint32_t first_ = kNone, last_ = kNone;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> edges_;
    std::set<std::uint32_t> lows_;
    bool wild_ = false;
};

void FlipToDelaunay(std::vector<TFlowTriangle>& triangles) { CFlipper(triangles).Run(); }

}  // namespace

bool TFlowTriangle::ComputeMatrix() {
    const float e1x = v[1].x - v[0].x, e1y = v[1].y - v[0].y;
    const float e2x = v[2].x - v[0].x, e2y = v[2].y - v[0].y;
    const float det = e1x * e2y - e1y * e2x;
    if (det == 0.0f) return false;
    m11 = e2y / det;
    m12 = -e2x / det;
    m21 = -e1y / det;
    m22 = e1x / det;
    return true;
}

bool TFlowTriangle::Contains(float x, float y, float& b, float& d) const {
    const float dx = x - v[0].x;
    const float dy = y - v[0].y;
    b = m11 * dx + m12 * dy;
    d = m21 * dx + m22 * dy;
    return b >= 0.0f && d >= 0.0f && b + d <= 1.0f;
}

std::vector<TFlowTriangle> TriangulateStreamPoints(std::vector<TStreamVertex> points) {
    std::vector<TFlowTriangle> triangles;
    Peel(std::move(points), triangles);
    // A triangle without area has no matrix and would make the flips' angles meaningless.
    std::erase_if(triangles, [](const TFlowTriangle& t) { return !HasArea(t); });
    FlipToDelaunay(triangles);
    std::erase_if(triangles, [](TFlowTriangle& t) { return !t.ComputeMatrix(); });
    return triangles;
}

namespace {

// The grid of the flood fill: cells of side `side`, keyed by their column and row. Indices are clamped
// far beyond any real map, so that huge coordinates over a tiny radius neither overflow nor lose a point:
// clamped cells merge, and every candidate is tested with the exact distance anyway.
class CFillGrid {
public:
    explicit CFillGrid(double side) : side_(side) {}

    static std::uint64_t Key(std::int64_t cx, std::int64_t cy) {
        return (static_cast<std::uint64_t>(cx) << 32) ^ static_cast<std::uint64_t>(cy) * 0x9E3779B97F4A7C15ull;
    }
    std::int64_t Index(float v) const {
        constexpr double kLimit = 1e15;
        return static_cast<std::int64_t>(std::clamp(std::floor(static_cast<double>(v) / side_), -kLimit, kLimit));
    }
    std::vector<std::uint32_t>* Cell(std::int64_t cx, std::int64_t cy) {
        const auto it = cells_.find(Key(cx, cy));
        if (it == cells_.end()) return nullptr;
        // Keys may collide: the cell's own coordinates are checked.
        for (auto& cell : it->second)
            if (cell.cx == cx && cell.cy == cy) return &cell.points;
        return nullptr;
    }
    void Add(std::int64_t cx, std::int64_t cy, std::uint32_t point) {
        if (std::vector<std::uint32_t>* points = Cell(cx, cy)) {
            points->push_back(point);
            return;
        }
        cells_[Key(cx, cy)].push_back(TCell{cx, cy, {point}});
    }

private:
    struct TCell {
        std::int64_t cx, cy;
        std::vector<std::uint32_t> points;
    };
    double side_;
    std::unordered_map<std::uint64_t, std::vector<TCell>> cells_;
};

}  // namespace

std::vector<TStreamVertex> CollectStreamPoints(const std::vector<TStreamVertex>& points, float x, float y,
                                               float radius) {
    // Each step takes the first point of the list that is near the position or near a point taken before.
    // A point once near stays near, so the step takes the smallest index among the points reached so far:
    // a heap of indices gives the same order without rescanning the list, and a grid finds the points
    // that each taken point reaches.
    std::vector<TStreamVertex> taken;
    const std::size_t n = points.size();
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> reached;
    std::vector<bool> queued(n, false);
    for (std::size_t i = 0; i < n; ++i)
        if (Distance(points[i].x, points[i].y, x, y) < radius) {
            queued[i] = true;
            reached.push(static_cast<std::uint32_t>(i));
        }
    if (reached.empty()) return taken;

    // Two points near each other differ by less than the radius along each axis, and by less than 2e19:
    // beyond that the squared distance is no longer a finite float. Cells of that side, searched two
    // cells round, also take the rounding of the distance. Points with a coordinate that is not finite
    // are near nothing and stay out.
    const double side = std::min(static_cast<double>(radius), 2e19);
    CFillGrid grid(side);
    for (std::size_t i = 0; i < n; ++i)
        if (!queued[i] && std::isfinite(points[i].x) && std::isfinite(points[i].y))
            grid.Add(grid.Index(points[i].x), grid.Index(points[i].y), static_cast<std::uint32_t>(i));

    while (!reached.empty()) {
        const std::uint32_t i = reached.top();
        reached.pop();
        const TStreamVertex& p = points[i];
        taken.push_back(p);
        taken.back().id = static_cast<std::int32_t>(taken.size() - 1);
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        const std::int64_t cx = grid.Index(p.x);
        const std::int64_t cy = grid.Index(p.y);
        for (std::int64_t gx = cx - 2; gx <= cx + 2; ++gx)
            for (std::int64_t gy = cy - 2; gy <= cy + 2; ++gy) {
                std::vector<std::uint32_t>* cell = grid.Cell(gx, gy);
                if (!cell) continue;
                // The points reached leave the cell as it is walked.
                std::size_t kept = 0;
                for (const std::uint32_t j : *cell) {
                    if (Distance(points[j].x, points[j].y, p.x, p.y) < radius) {
                        queued[j] = true;
                        reached.push(j);
                    } else {
                        (*cell)[kept++] = j;
                    }
                }
                cell->resize(kept);
            }
    }
    return taken;
}

CVortex::CVortex(const std::string& scriptName) : CVolume(scriptName) { radius = 500.0f; }

void CVortex::Tick(float /*dt*/) {
    if (!gGame) return;
    CKeepAlive hold(this);
    const double c = std::cos(kVortexTurn);
    const double s = std::sin(kVortexTurn);
    CGridIterator walk(gGame->grid, position.x, position.y, radius);
    while (CActor* actor = walk.GetCurrent()) {
        walk.Advance();
        if (actor->GetTypeCode() != TYPE_ACTOR || actor->lifeStatus != 0) continue;
        D3DXVECTOR2 v(position.x - actor->position.x, position.y - actor->position.y);
        const float dist = D3DXVec2Length(&v);
        D3DXVec2Normalize(&v, &v);
        const auto tx = static_cast<float>(c * v.x - s * v.y);
        const auto ty = static_cast<float>(s * v.x + c * v.y);
        if (!(radius > dist)) continue;
        const float strength = (radius - dist) / radius * power + power * 0.25f;
        actor->AddImpulse(actor->position.x, actor->position.y, tx, ty, strength, true);
    }
    ossel::CallScriptFunction(script, "Tick", ossel::NoArgs, true);
}

CStream::CStream(const std::string& scriptName) : CVolume(scriptName) {}

bool CStream::BuildFlowField() {
    if (!gGame) return false;
    streamPoints.clear();
    std::vector<TStreamVertex> work;
    for (const auto& point : gGame->markers.streamPoints)
        work.push_back(TStreamVertex{point->position.x, point->position.y, point->rotation, point->strength, 0});
    streamPoints = CollectStreamPoints(work, position.x, position.y, radius);

    // The cells the points fall in, kept inside the grid: points beyond it bring no cell to walk.
    const CSpatialGrid& grid = gGame->grid;
    cellMinX = cellMinY = 999999;
    cellMaxX = cellMaxY = -999999;
    for (const TStreamVertex& p : streamPoints) {
        const auto cx = static_cast<std::int32_t>(std::clamp<std::int64_t>(grid.ColumnOf(p.x), -1, grid.Width()));
        const auto cy = static_cast<std::int32_t>(std::clamp<std::int64_t>(grid.RowOf(p.y), -1, grid.Height()));
        cellMinX = std::min(cellMinX, cx);
        cellMaxX = std::max(cellMaxX, cx);
        cellMinY = std::min(cellMinY, cy);
        cellMaxY = std::max(cellMaxY, cy);
    }
    if (!streamPoints.empty()) {
        cellMinX = std::max(cellMinX, 0);
        cellMinY = std::max(cellMinY, 0);
        cellMaxX = std::min(cellMaxX, grid.Width() - 1);
        cellMaxY = std::min(cellMaxY, grid.Height() - 1);
    }

    flowTriangles = TriangulateStreamPoints(streamPoints);
    for (const auto& disabler : gGame->markers.streamDisablers) {
        std::erase_if(flowTriangles, [&](const TFlowTriangle& t) {
            float b = 0.0f, d = 0.0f;
            return t.Contains(disabler->position.x, disabler->position.y, b, d);
        });
    }
    return true;
}

void CStream::Tick(float /*dt*/) {
    if (!flowBuilt) flowBuilt = BuildFlowField();
    if (!active || !gGame || flowTriangles.empty()) return;
    CKeepAlive hold(this);
    const CSpatialGrid& grid = gGame->grid;
    const std::int32_t stamp = NextWalkStamp();
    // The copy of a cell and its holds, their storage kept from cell to cell.
    std::vector<CActor*> cell;
    std::vector<CGameClass*> held;
    for (std::int32_t x = cellMinX; x <= cellMaxX; ++x) {
        for (std::int32_t y = cellMinY; y <= cellMaxY; ++y) {
            if (!grid.Inside(x, y)) continue;
            // A push may wake a ship whose script moves actors between cells: walk a held copy.
            cell = grid.Cell(x, y);
            const CKeepAliveAll holdCell(held, cell);
            for (CActor* actor : cell) {
                if (actor->GetTypeCode() != TYPE_ACTOR || actor->gridStamp == stamp || actor->staticActor != 0 ||
                    actor->heightLayer == kAircraftLayer)
                    continue;
                const float ax = actor->position.x;
                const float ay = actor->position.y;
                const float heading = actor->rotation;
                for (const TFlowTriangle& t : flowTriangles) {
                    float b = 0.0f, d = 0.0f;
                    if (!t.Contains(ax, ay, b, d)) continue;
                    actor->gridStamp = stamp;
                    const float strength =
                        TFlowTriangle::Interpolate(t.v[0].strength, t.v[1].strength, t.v[2].strength, b, d);
                    const float flow =
                        TFlowTriangle::Interpolate(t.v[0].rotation, t.v[1].rotation, t.v[2].rotation, b, d);
                    actor->AddImpulse(ax, ay, std::cos(flow), std::sin(flow),
                                      power * strength * actor->weight * kStreamForceScale, true);
                    // The bow is pushed aside in proportion to how far it reaches ahead; a ship of no length
                    // has no bow to push.
                    if (actor->length == 0.0f) continue;
                    const float bow = actor->centerOffsetY + actor->length;
                    actor->AddImpulse(ax + bow * std::cos(heading), ay + bow * std::sin(heading), 0.0f, -1.0f,
                                      2.0f * 0.6f * power * bow / actor->length * actor->weight * kStreamForceScale,
                                      true);
                }
            }
        }
    }
}

void CVortex::DefineScriptInterface() {
    ossel::CInterfaceDefinition<CVortex> def;
    def.Property("power", &CVortex::power, "sila viru");
    def.WriteDocXml(ossel::CClassStatics<CVortex>::documentation);
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CVortex>(), ossel::ClassIndexOf<CVolume>());
}

void CStream::DefineScriptInterface() {
    ossel::CInterfaceDefinition<CStream> def;
    def.Property("active", &CStream::active, "is water flowing?");
    def.Property("power", &CStream::power, "power multiplier for entire stream");
    def.WriteDocXml(ossel::CClassStatics<CStream>::documentation);
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CStream>(), ossel::ClassIndexOf<CVolume>());
}
