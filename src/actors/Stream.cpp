#include "actors/Stream.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <queue>
#include <unordered_map>

#include "actors/KeepAlive.h"
#include "game/Game.h"
#include "game/MissionMarkers.h"
#include "game/SpatialGrid.h"
#include "ossel/HostCalls.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/RegisterClasses.h"

namespace {

// The vortex turns its pull by an eighth of a turn clockwise: ships circle in as they are drawn.
const double kVortexTurn = static_cast<double>(-0.78539818525f);
// Stream pushes are scaled by the ship's weight and this factor.
constexpr float kStreamForceScale = 0.012f;
// The aircraft layer: streams leave aircraft alone.
constexpr std::uint32_t kAircraftLayer = 8;

float Distance(float ax, float ay, float bx, float by) {
    const float dx = ax - bx;
    const float dy = ay - by;
    return std::sqrt(dx * dx + dy * dy);
}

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

namespace {

// The grid of the flood fill: cells of side `side`, keyed by their column and row. A cell's column and row
// are whole doubles, never clamped: huge coordinates over a small side keep cells of their own (two floats
// that far out lie a great many sides apart when they differ at all), so no cell gathers far points that
// every point taken would walk.
class CFillGrid {
public:
    explicit CFillGrid(double side) : side_(side) {}

    double Index(float v) const {
        // + 0.0 makes -0.0 the same cell as 0.0, for the key as for the comparison.
        return std::floor(static_cast<double>(v) / side_) + 0.0;
    }
    std::vector<std::uint32_t>* Cell(double cx, double cy) {
        const auto it = cells_.find(Key(cx, cy));
        if (it == cells_.end()) return nullptr;
        // Keys may collide: the cell's own coordinates are checked.
        for (auto& cell : it->second)
            if (cell.cx == cx && cell.cy == cy) return &cell.points;
        return nullptr;
    }
    void Add(double cx, double cy, std::uint32_t point) {
        if (std::vector<std::uint32_t>* points = Cell(cx, cy)) {
            points->push_back(point);
            return;
        }
        cells_[Key(cx, cy)].push_back(TCell{cx, cy, {point}});
    }

private:
    struct TCell {
        double cx, cy;
        std::vector<std::uint32_t> points;
    };
    static std::uint64_t Key(double cx, double cy) {
        return std::bit_cast<std::uint64_t>(cx) ^ std::bit_cast<std::uint64_t>(cy) * 0x9E3779B97F4A7C15ull;
    }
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
    // beyond that the squared distance is no longer a finite float. Nor by less than 1e-19 where the
    // radius is smaller: below that the squared steps underflow, and points apart by a few 1e-23 are at
    // distance 0. Cells of that side, searched two cells round, also take the rounding of the distance.
    // Points with a coordinate that is not finite are near nothing and stay out.
    const double side = std::clamp(static_cast<double>(radius), 1e-19, 2e19);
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
        const double cx = grid.Index(p.x);
        const double cy = grid.Index(p.y);
        // Far out, a column two away may round to this one: each cell once.
        for (int col = -2; col <= 2; ++col) {
            const double gx = cx + col;
            if (col > -2 && gx == cx + (col - 1)) continue;
            for (int row = -2; row <= 2; ++row) {
                const double gy = cy + row;
                if (row > -2 && gy == cy + (row - 1)) continue;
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

void BuildStreamField(const std::vector<TStreamVertex>& all, float x, float y, float radius,
                      const std::vector<D3DXVECTOR2>& disablers, std::vector<TStreamVertex>& points,
                      std::vector<TFlowTriangle>& triangles) {
    points = CollectStreamPoints(all, x, y, radius);
    triangles = TriangulateStreamPoints(points);
    for (const D3DXVECTOR2& disabler : disablers) {
        std::erase_if(triangles, [&](const TFlowTriangle& t) {
            float b = 0.0f, d = 0.0f;
            return t.Contains(disabler.x, disabler.y, b, d);
        });
    }
}

bool CStream::BuildFlowField() {
    if (!gGame) return false;
    std::vector<TStreamVertex> all;
    for (const auto& point : gGame->markers.streamPoints)
        all.push_back(TStreamVertex{point->position.x, point->position.y, point->rotation, point->strength, 0});
    std::vector<D3DXVECTOR2> disablers;
    for (const auto& disabler : gGame->markers.streamDisablers)
        disablers.emplace_back(disabler->position.x, disabler->position.y);
    BuildStreamField(all, position.x, position.y, radius, disablers, streamPoints, flowTriangles);
    flowIndex.Build(flowTriangles);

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
    return true;
}

void CStream::Tick(float /*dt*/) {
    if (!flowBuilt) flowBuilt = BuildFlowField();
    if (!active || !gGame || flowTriangles.empty()) return;
    CKeepAlive hold(this);
    const CSpatialGrid& grid = gGame->grid;
    const std::int32_t stamp = NextWalkStamp();
    // The copy of a cell and its holds, and an actor's candidate triangles, their storage kept throughout.
    std::vector<CActor*> cell;
    std::vector<CGameClass*> held;
    std::vector<std::uint32_t> candidates;
    for (std::int32_t x = cellMinX; x <= cellMaxX; ++x) {
        for (std::int32_t y = cellMinY; y <= cellMaxY; ++y) {
            if (!grid.Inside(x, y)) continue;
            // A push may wake a ship whose script moves actors between cells: walk a held copy.
            cell = grid.Cell(x, y);
            const CKeepAliveAll holdCell(held, cell);
            for (CActor* actor : cell) PushActor(*actor, stamp, candidates);
        }
    }
}

void CStream::PushActor(CActor& actor, std::int32_t stamp, std::vector<std::uint32_t>& candidates) {
    if (actor.GetTypeCode() != TYPE_ACTOR || actor.gridStamp == stamp || actor.staticActor != 0 ||
        actor.heightLayer == kAircraftLayer)
        return;
    // The index answers for the list it was built from.
    if (flowIndex.TriangleCount() != flowTriangles.size()) flowIndex.Build(flowTriangles);
    const float ax = actor.position.x;
    const float ay = actor.position.y;
    const float heading = actor.rotation;
    // The triangles that contain the actor, in list order, are among the index's candidates.
    flowIndex.Candidates(ax, ay, candidates);
    for (const std::uint32_t index : candidates) {
        const TFlowTriangle& t = flowTriangles[index];
        float b = 0.0f, d = 0.0f;
        if (!t.Contains(ax, ay, b, d)) continue;
        actor.gridStamp = stamp;
        const float strength = TFlowTriangle::Interpolate(t.v[0].strength, t.v[1].strength, t.v[2].strength, b, d);
        const float flow = TFlowTriangle::Interpolate(t.v[0].rotation, t.v[1].rotation, t.v[2].rotation, b, d);
        actor.AddImpulse(ax, ay, std::cos(flow), std::sin(flow), power * strength * actor.weight * kStreamForceScale,
                         true);
        // The bow is pushed aside in proportion to how far it reaches ahead; a ship of no length has no bow
        // to push.
        if (actor.length == 0.0f) continue;
        const float bow = actor.centerOffsetY + actor.length;
        actor.AddImpulse(ax + bow * std::cos(heading), ay + bow * std::sin(heading), 0.0f, -1.0f,
                         2.0f * 0.6f * power * bow / actor.length * actor.weight * kStreamForceScale, true);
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
