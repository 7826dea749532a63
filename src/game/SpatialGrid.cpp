/*
 * Keeps actors in a row-major grid of cells centred on the origin, each cell entry holding one
 * reference, and answers nearness queries by walking the cells in square rings around a start
 * cell. RefileMovedObjects drives RefileObject, which unfiles an actor by its old gridRect and
 * files it by the new one, so gridRect must name the cells that hold the actor. Walks share one
 * stamp counter: GetCurrent marks each actor it gives, and Advance skips marked ones. A change of
 * the grid's generation finishes every walk started before it, and the closest-actor queries and
 * the island clearance test are built on these walks.
 */
#include "game/SpatialGrid.h"

#include <algorithm>
#include <cmath>

#include "actors/Actor.h"
#include "actors/Shape2DNode.h"
#include "core/Check.h"
#include "game/LocatedNamedObject.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/ScriptMath.h"
#include "scene/BoundingBox.h"
#include "scene/Geometry2D.h"
#include "scene/PolygonLibrary2D.h"
#include "scene/SceneNode.h"

namespace {

// Shared by every walk; an actor whose gridStamp equals a walk's stamp has already been given by
// that walk.
std::uint32_t gWalkStamp = 0;
// Counts the RefileObject calls that get past the unchanged-point and lifeStatus 2 checks.
std::int64_t gRefileCount = 0;

// Cell coordinates are kept within this bound: far outside every grid, yet rings and sums of two of them
// stay exact in 64 bits.
constexpr double kCellBound = 1e12;

// trunc(v) as a cell coordinate; NaN and values beyond the bound land far outside.
std::int64_t ToCell(double v) {
    // NaN goes to the positive bound, which is outside every grid since no grid has more than
    // kMaxCells columns.
    if (std::isnan(v)) return static_cast<std::int64_t>(kCellBound);
    // Truncation goes toward zero, so -0.5 gives column 0: a point up to one cell width below the
    // grid's low edge lands in its first column or row.
    return static_cast<std::int64_t>(std::clamp(std::trunc(v), -kCellBound, kCellBound));
}

std::int64_t Abs64(std::int64_t v) { return v < 0 ? -v : v; }

float Distance2D(float ax, float ay, float bx, float by) {
    const float dx = ax - bx;
    const float dy = ay - by;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// Skips 0 on wrap-around, so an actor whose gridStamp RefileObject reset to 0 never matches a
// walk's stamp; stamps from 2^31 up read as negative through the cast but stay distinct from 0.
std::int32_t NextWalkStamp() {
    ++gWalkStamp;
    if (gWalkStamp == 0) gWalkStamp = 1;
    return static_cast<std::int32_t>(gWalkStamp);
}

std::int32_t TeamMatrixRelation(const TTeamMatrix& matrix, std::int32_t a, std::int32_t b) {
    // Any index outside 0..15 gives 0 without reading the matrix.
    if (a < 0 || b < 0 || a >= 16 || b >= 16) return 0;
    return matrix[a][b];
}

std::int64_t RefileCount() { return gRefileCount; }

CSpatialGrid::~CSpatialGrid() {
    // Only checks that every cell is empty and reports otherwise; nothing is released here.
    bool empty = true;
    for (const auto& cell : cells_) empty = empty && cell.empty();
    SOFT_CHECK_SITE(REPORT_CRITICAL, empty, "cells==0", "game", 763).Verify();
}

void CSpatialGrid::Build(float sizeX, float sizeY) {
    // Clear releases every entry of the old cells and leaves the grid without cells, which is also
    // the result when the size is refused.
    Clear();
    const bool finite = std::isfinite(sizeX) && std::isfinite(sizeY);
    // The counts are computed in double so the product below cannot overflow; a size of 1000 gives
    // trunc(1000 / 220 + 1) = trunc(5.55) = 5 cells.
    const double w = finite ? std::trunc(static_cast<double>(sizeX) / kGridCellSize + 1.0) : 0.0;
    const double h = finite ? std::trunc(static_cast<double>(sizeY) / kGridCellSize + 1.0) : 0.0;
    const bool fits = finite && sizeX >= 0.0f && sizeY >= 0.0f && w * h <= static_cast<double>(kMaxCells);
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, fits, "levelSize", "game")
          << "SetLevelSize: no grid for the level size " << sizeX << " x " << sizeY)
             .Ok())
        return;
    width_ = static_cast<std::int32_t>(w);
    height_ = static_cast<std::int32_t>(h);
    // Half the grid's extent, so the origin lies at its centre: 5 cells give an offset of 550 and
    // the grid spans -550 to 550.
    offsetX_ = static_cast<float>(width_) * kGridCellSize * 0.5f;
    offsetY_ = static_cast<float>(height_) * kGridCellSize * 0.5f;
    cells_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    // Build advances the generation twice, once in Clear and once here; either way any walk
    // started on the old cells finishes.
    ++generation_;
}

void CSpatialGrid::Clear() {
    // The cell array is taken over first, so scripts run by a Release below see a grid with no
    // cells.
    std::vector<std::vector<CActor*>> old;
    old.swap(cells_);
    width_ = 0;
    height_ = 0;
    ++generation_;
    // The entries are out of the grid before any of them is released.
    for (auto& cell : old)
        for (CActor* actor : cell) std::fill(std::begin(actor->gridRect), std::end(actor->gridRect), -1);
    // With every gridRect at -1, an Unfile that a release triggers walks no cells: its loop starts
    // at row 0 and stops since 0 > -1.
    for (auto& cell : old)
        for (CActor* actor : cell) actor->Release();
}

// With offsetX 550, x = 0 gives 550 / 220 = 2.5, column 2, the middle of five.
std::int64_t CSpatialGrid::ColumnOf(float x) const { return ToCell((x + offsetX_) / kGridCellSize); }

std::int64_t CSpatialGrid::RowOf(float y) const { return ToCell((y + offsetY_) / kGridCellSize); }

TCellRange CSpatialGrid::CircleCellRange(float cx, float cy, float r) const {
    TCellRange range;
    // The edges are found in 64 bits before any clamping, so a circle wholly outside is recognised
    // instead of being pulled into the border cells.
    const std::int64_t x0 = ColumnOf(cx - r);
    const std::int64_t x1 = ColumnOf(cx + r);
    const std::int64_t y0 = RowOf(cy - r);
    const std::int64_t y1 = RowOf(cy + r);
    // NaN inputs, and circles whose column or row span misses the grid, keep the invalid default
    // range.
    if (std::isnan(cx) || std::isnan(cy) || std::isnan(r) || x1 < 0 || x0 >= width_ || y1 < 0 || y0 >= height_)
        return range;
    // With offset 550, a circle at x = 0 with r = 100 gives columns trunc(450 / 220) = 2 and
    // trunc(650 / 220) = 2, a single column.
    range.x0 = static_cast<std::int32_t>(std::max<std::int64_t>(x0, 0));
    range.x1 = static_cast<std::int32_t>(std::min<std::int64_t>(x1, width_ - 1));
    range.y0 = static_cast<std::int32_t>(std::max<std::int64_t>(y0, 0));
    range.y1 = static_cast<std::int32_t>(std::min<std::int64_t>(y1, height_ - 1));
    range.valid = true;
    return range;
}

TCellRange CSpatialGrid::ObjectCellRange(CLocatedNamedObject* object) const {
    // The bounding box, when the model has a valid one, takes precedence over the object's own
    // position and radius.
    if (object->model)
        if (const CBoundingBox* box = object->model->GetValidBoundingBox())
            return CircleCellRange(box->worldCentre.x, box->worldCentre.y, box->TransformedVectorLength());
    return CircleCellRange(object->position.x, object->position.y, object->radius);
}

void CSpatialGrid::File(CActor* actor) {
    const std::int32_t* rect = actor->gridRect;
    // Rectangle sides are clamped to the grid, and an all -1 rectangle files nothing; an actor
    // spanning 2 x 2 cells gains four references.
    for (std::int64_t y = std::max(rect[1], 0); y <= rect[3] && y < height_; ++y)
        for (std::int64_t x = std::max(rect[0], 0); x <= rect[2] && x < width_; ++x) {
            cells_[static_cast<std::size_t>(y * width_ + x)].push_back(actor);
            actor->AddRef();
        }
}

void CSpatialGrid::Unfile(CActor* actor) {
    const std::int32_t* rect = actor->gridRect;
    // Counts only the entries actually removed, so the releases match the references this grid
    // held.
    int found = 0;
    for (std::int64_t y = std::max(rect[1], 0); y <= rect[3] && y < height_; ++y)
        for (std::int64_t x = std::max(rect[0], 0); x <= rect[2] && x < width_; ++x) {
            auto& cell = cells_[static_cast<std::size_t>(y * width_ + x)];
            // Only the first occurrence in a cell is removed, matching File's one entry per cell.
            auto it = std::find(cell.begin(), cell.end(), actor);
            if (it == cell.end()) continue;
            cell.erase(it);
            ++found;
        }
    // Released once every entry is out: a last release runs scripts that may file or unfile again.
    for (int i = 0; i < found; ++i) actor->Release();
}

void CSpatialGrid::RefileObject(CLocatedNamedObject* object) {
    // Objects that are not actors are never filed.
    auto* actor = dynamic_cast<CActor*>(object);
    if (!actor) return;
    const CVector* point = actor->GetAttackedPoint();
    // Nothing happens while the attacked point stays where it was last recorded.
    if (point->x == actor->lastFiledPoint[0] && point->y == actor->lastFiledPoint[1]) return;
    // The point is recorded even for an actor with lifeStatus 2, which then keeps its cells; a
    // later call at the same point returns above.
    actor->lastFiledPoint[0] = point->x;
    actor->lastFiledPoint[1] = point->y;
    if (actor->lifeStatus == 2) return;
    ++gRefileCount;

    TCellRange range;
    bool compare = true;
    if (actor->GetTypeCode() == TYPE_PROJECTILE) {
        // A projectile that is neither destroyable nor carries effect nodes keeps its current
        // cells.
        if (!actor->destroyable && actor->effectNodes.empty()) return;
        const std::int64_t cx = ColumnOf(point->x);
        const std::int64_t cy = RowOf(point->y);
        // Inside the grid a projectile takes just the cell of its point; outside, its circle's
        // range is used and compare is turned off, so it is unfiled and refiled even when the
        // rectangle is unchanged.
        if (Inside(cx, cy)) {
            range.x0 = range.x1 = static_cast<std::int32_t>(cx);
            range.y0 = range.y1 = static_cast<std::int32_t>(cy);
            range.valid = true;
        } else {
            range = ObjectCellRange(actor);
            compare = false;
        }
    } else {
        range = ObjectCellRange(actor);
    }
    // An unchanged rectangle keeps its entries and their references.
    if (compare && range.SameCells(actor->gridRect)) return;
    // Unfile reads the old gridRect, so it must run before the rectangle is overwritten.
    Unfile(actor);
    // No walk's stamp is 0, so a walk under way gives the actor again when it meets it in a new
    // cell.
    actor->gridStamp = 0;
    actor->gridRect[0] = range.x0;
    actor->gridRect[1] = range.y0;
    actor->gridRect[2] = range.x1;
    actor->gridRect[3] = range.y1;
    // An invalid range leaves gridRect all -1 and the actor in no cell.
    if (range.valid) File(actor);
}

void RefileMovedObjects(CSpatialGrid& grid, std::vector<CLocatedNamedObject*>& movedObjects,
                        std::vector<CLocatedNamedObject*>& spare) {
    // The two lists trade places, so the list the next frame fills keeps its capacity.
    std::vector<CLocatedNamedObject*>& moved = spare;
    // Clearing spare and swapping hands movedObjects the empty storage, so objects added during
    // the loops below go onto a fresh list.
    moved.clear();
    moved.swap(movedObjects);
    // All objects are refiled before any flag is cleared, and all flags are cleared before any
    // release, so scripts run by a release see every object already in its new cells.
    for (CLocatedNamedObject* object : moved) grid.RefileObject(object);
    for (CLocatedNamedObject* object : moved) object->moved = false;
    for (CLocatedNamedObject* object : moved) object->Release();
    moved.clear();
}

// The walk.

CGridIterator::CGridIterator(const CSpatialGrid& grid, float x, float y, float walkRadius)
    : radius(walkRadius), grid_(&grid), generation_(grid.Generation()) {
    // The generation is taken at construction; a later Build or Clear finishes the walk.
    startX = grid.ColumnOf(x);
    startY = grid.RowOf(y);
    Start();
}

CGridIterator::CGridIterator(const CSpatialGrid& grid, TStartCell start, float walkRadius)
    : radius(walkRadius), grid_(&grid), generation_(grid.Generation()) {
    // Clamped to the cell bound so the ring sums and differences below stay exact in 64 bits.
    startX = std::clamp<std::int64_t>(start.x, static_cast<std::int64_t>(-kCellBound),
                                      static_cast<std::int64_t>(kCellBound));
    startY = std::clamp<std::int64_t>(start.y, static_cast<std::int64_t>(-kCellBound),
                                      static_cast<std::int64_t>(kCellBound));
    Start();
}

CGridIterator* CGridIterator::Create(const CSpatialGrid& grid, float x, float y, float walkRadius) {
    // A pooled walk is set up field by field as the constructors do it, then started.
    CGridIterator* walk = CScriptObjectPool<CGridIterator>::Instance().Acquire();
    walk->radius = walkRadius;
    walk->grid_ = &grid;
    walk->generation_ = grid.Generation();
    walk->startX = grid.ColumnOf(x);
    walk->startY = grid.RowOf(y);
    walk->Start();
    return walk;
}

void CGridIterator::Destroy(CGridIterator* walk) { CScriptObjectPool<CGridIterator>::Instance().Release(walk); }

void CGridIterator::Start() {
    // Each start takes a fresh stamp, so marks left by earlier walks are not mistaken for this
    // walk's.
    stamp = NextWalkStamp();
    const double r = std::isnan(radius) || radius < 0.0f ? 0.0 : static_cast<double>(radius);
    // Radius 500 gives trunc(500 / 220) = 2, so rings 0 to 3 are walked; the cap keeps the cast
    // within 64 bits for huge radii.
    lastRing = 1 + static_cast<std::int64_t>(std::min(std::trunc(r / kGridCellSize), 4.0 * kCellBound));
    ring = 0;
    curX = startX;
    curY = startY;
    index = 0;
    const std::int64_t w = grid_->Width();
    const std::int64_t h = grid_->Height();
    if (w <= 0 || h <= 0) {
        Finish();
        return;
    }
    // The Chebyshev gap from the start to the nearest grid cell: on a 5 x 5 grid a start at (10,
    // 2) has gapX 6 and gapY 0, so rings below 6 hold no cells.
    const std::int64_t gapX = std::max<std::int64_t>({0, -startX, startX - (w - 1)});
    const std::int64_t gapY = std::max<std::int64_t>({0, -startY, startY - (h - 1)});
    firstUsefulRing_ = std::max(gapX, gapY);
    // The ring of the farthest grid corner, 10 in that example; no ring beyond it holds a cell.
    lastUsefulRing_ = std::max({Abs64(startX), Abs64(startX - (w - 1)), Abs64(startY), Abs64(startY - (h - 1))});
    // The start cell is left at once when it is outside or empty; otherwise index -1 lets Advance
    // step to entry 0 and skip entries already stamped.
    if (!grid_->Inside(curX, curY) || grid_->Cell(curX, curY).empty()) NextCell();
    if (Finished()) return;
    index = -1;
    Advance();
}

void CGridIterator::NextCell() {
    for (;;) {
        const std::int64_t dx = curX - startX;
        const std::int64_t dy = curY - startY;
        ring = std::max(Abs64(dx), Abs64(dy));
        // A ring ends at its corner offset (r, r); the next ring starts at offset (next, next -
        // 1), jumping straight to firstUsefulRing_ when that is farther.
        if (dx == ring && dy == ring) {
            // The walk ends after the last ring the radius allows or the last one that holds grid
            // cells.
            if (ring >= lastRing || ring >= lastUsefulRing_) {
                Finish();
                return;
            }
            const std::int64_t next = std::max(ring + 1, firstUsefulRing_);
            if (next > lastRing) {
                Finish();
                return;
            }
            ring = next;
            curX = startX + next;
            curY = startY + next - 1;
        } else if (dy == ring) {
            ++curX;
        } else if (dx == -ring) {
            ++curY;
        } else if (dy == -ring) {
            --curX;
        } else {
            --curY;
        }
        if (grid_->Inside(curX, curY)) return;
        // A cell outside the grid lets SkipOutside jump along the current side; if the jump still
        // lands outside, the loop steps on from there.
        SkipOutside(curX - startX, curY - startY);
        if (grid_->Inside(curX, curY)) return;
    }
}

void CGridIterator::SkipOutside(std::int64_t dx, std::int64_t dy) {
    const std::int64_t w = grid_->Width();
    const std::int64_t h = grid_->Height();
    // On a 5 x 5 grid from (10, 2), ring 7 starts at (17, 8), drops to (17, -5), jumps to (3, -5),
    // then rises to (3, 0), the ring's first cell in the grid.
    const std::int64_t r = std::max(Abs64(dx), Abs64(dy));
    if (dx == r && dy == r) return;  // a ring's end: NextCell decides
    if (dy == r) {                   // along the +y row toward +x
        const std::int64_t end = startX + r;
        // Outside the row's band, or already past the right edge, the rest of the row is skipped
        // to its end; left of the grid, the walk jumps to column 0 unless the row ends sooner.
        if (curY < 0 || curY >= h || curX >= w)
            curX = end;
        else if (curX < 0)
            curX = std::min<std::int64_t>(0, end);
    } else if (dx == -r) {  // up the -x column
        // The other three sides follow the same rule, mirrored for their direction of travel.
        const std::int64_t end = startY + r;
        if (curX < 0 || curX >= w || curY >= h)
            curY = end;
        else if (curY < 0)
            curY = std::min<std::int64_t>(0, end);
    } else if (dy == -r) {  // along the -y row toward -x
        const std::int64_t end = startX - r;
        if (curY < 0 || curY >= h || curX < 0)
            curX = end;
        else if (curX >= w)
            curX = std::max(w - 1, end);
    } else {  // down the +x column
        const std::int64_t end = startY - r;
        if (curX < 0 || curX >= w || curY < 0)
            curY = end;
        else if (curY >= h)
            curY = std::max(h - 1, end);
    }
}

void CGridIterator::Advance() {
    if (Finished()) return;
    ++index;
    for (;;) {
        if (Finished()) return;
        // The walk finishes when the grid's generation changed or its cell left the grid, rather
        // than reading cells that no longer exist.
        if (grid_->Generation() != generation_ || !grid_->Inside(curX, curY)) {
            Finish();
            return;
        }
        const std::vector<CActor*>& cell = grid_->Cell(curX, curY);
        // Past the cell's last entry the walk moves to the next cell and starts at its entry 0.
        if (index >= static_cast<std::int64_t>(cell.size())) {
            index = 0;
            NextCell();
            continue;
        }
        // An actor filed in several cells is skipped in the others once it has been given.
        if (cell[static_cast<std::size_t>(index)]->gridStamp == stamp) {
            ++index;
            continue;
        }
        return;
    }
}

CActor* CGridIterator::GetCurrent() {
    if (Finished()) return nullptr;
    if (grid_->Generation() != generation_ || !grid_->Inside(curX, curY)) {
        Finish();
        return nullptr;
    }
    const std::vector<CActor*>& cell = grid_->Cell(curX, curY);
    // An index beyond the cell's entries, as after entries were removed, finishes the walk.
    if (index < 0 || index >= static_cast<std::int64_t>(cell.size())) {
        Finish();
        return nullptr;
    }
    CActor* actor = cell[static_cast<std::size_t>(index)];
    // The stamp is set when the actor is given, not when Advance passes it.
    actor->gridStamp = stamp;
    return actor;
}

void CGridIterator::DefineScriptInterface() {
    // Registers the three script methods with their documentation and makes CScriptableClass the
    // base class index.
    ossel::CInterfaceDefinition<CGridIterator> def;
    def.Method("Get", &CGridIterator::Get, "Aktualny aktor, null ked je koniec.");
    def.Method("Move", &CGridIterator::Move, "Posunie sa na dalsieho aktora.");
    def.Method("Release", &CGridIterator::Release, "Zmaze iterator.");
    def.WriteDocXml(ossel::CClassStatics<CGridIterator>::documentation);
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CGridIterator>(), ossel::ClassIndexOf<CScriptableClass>());
}

// The queries.

namespace {

// The walk of every closest-actor query: `distance` gives an actor's distance when it qualifies, or a
// negative value when it does not.
template <class Measure>
CActor* ClosestInWalk(CGridIterator& walk, float radius, Measure distance) {
    // Only actors strictly nearer than the radius count, and a tie keeps the actor met first.
    float best = radius;
    CActor* result = nullptr;
    std::int64_t bestRing = 0;
    while (CActor* actor = walk.GetCurrent()) {
        // The ring is read before Advance, which may move on to the next ring.
        const std::int64_t ring = walk.ring;
        walk.Advance();
        // A best actor in ring 1 stops the walk at the first actor met in ring 3.
        if (result && bestRing + 1 < ring) return result;
        const float d = distance(actor);
        if (d >= 0.0f && d < best) {
            best = d;
            result = actor;
            bestRing = ring;
        }
    }
    return result;
}

constexpr float kNotQualified = -1.0f;

// A query for a team outside the matrix finds no one.
bool ValidTeam(std::int32_t team) { return team >= 0 && team < 16; }

}  // namespace

CActor* GetClosestLivingActor(const CSpatialGrid& grid, const TTeamMatrix& relations, std::int32_t team,
                              std::int32_t relation, std::uint32_t layerMask, float x, float y, float radius) {
    if (!ValidTeam(team)) return nullptr;
    CGridIterator walk(grid, x, y, radius);
    // Qualifies attackable actors of type TYPE_ACTOR in the asked relation and on a layer of the
    // mask; the distance is centre to centre.
    return ClosestInWalk(walk, radius, [&](CActor* a) {
        if (a->GetTypeCode() != TYPE_ACTOR || TeamMatrixRelation(relations, team, a->teamID) != relation ||
            (a->heightLayer & layerMask) == 0 || !a->attackable)
            return kNotQualified;
        return Distance2D(x, y, a->position.x, a->position.y);
    });
}

CActor* GetClosestLivingMobileEnemyActor(const CSpatialGrid& grid, const TTeamMatrix& relations, std::int32_t team,
                                         std::uint32_t layerMask, float x, float y, float radius) {
    if (!ValidTeam(team)) return nullptr;
    CGridIterator walk(grid, x, y, radius);
    float best = radius;
    CActor* result = nullptr;
    std::int64_t bestRing = 0;
    // The distance here is to the actor's rim and may be negative, so the walk is written out.
    while (CActor* a = walk.GetCurrent()) {
        const std::int64_t ring = walk.ring;
        walk.Advance();
        if (result && bestRing + 1 < ring) return result;
        // Only non-static actors with a nonzero maximum speed and relation -1 to the team count.
        if (a->GetTypeCode() != TYPE_ACTOR || TeamMatrixRelation(relations, team, a->teamID) != -1 ||
            a->staticActor != 0 || a->maximumSpeed == 0.0f || (a->heightLayer & layerMask) == 0)
            continue;
        const float d = Distance2D(x, y, a->position.x, a->position.y) - a->radius;
        // A rim distance below zero, from a point inside the actor, still beats any positive
        // distance.
        if (d < best) {
            best = d;
            result = a;
            bestRing = ring;
        }
    }
    return result;
}

CActor* GetClosestLivingActorInCone(const CSpatialGrid& grid, const TTeamMatrix& relations, std::int32_t team,
                                    std::int32_t relation, CLocatedNamedObject* from, float heading, float halfAngle,
                                    float minimumDistance, float radius, std::uint32_t layerMask) {
    if (!from || !ValidTeam(team)) return nullptr;
    const float fx = from->position.x;
    const float fy = from->position.y;
    auto* fromActor = dynamic_cast<CActor*>(from);
    const std::int64_t fromID = fromActor ? static_cast<std::int64_t>(fromActor->collisionID) : -1;
    CGridIterator walk(grid, fx, fy, radius);
    return ClosestInWalk(walk, radius, [&](CActor* a) {
        // The from object itself and actors sharing its collisionID are never chosen, and
        // lifeStatus must be 0.
        if (a == from || static_cast<std::int64_t>(a->collisionID) == fromID || a->GetTypeCode() != TYPE_ACTOR ||
            TeamMatrixRelation(relations, team, a->teamID) != relation || (a->heightLayer & layerMask) == 0 ||
            !a->attackable || a->lifeStatus != 0)
            return kNotQualified;
        const float dx = a->position.x - fx;
        const float dy = a->position.y - fy;
        const float d = std::sqrt(dx * dx + dy * dy);
        // Written as a negation so a NaN distance is rejected too; an actor exactly at
        // minimumDistance is rejected.
        if (!(d > minimumDistance)) return kNotQualified;
        // The bearing from the from object to the actor must lie within halfAngle of heading.
        if (CScriptMath::rotationDistance(heading, std::atan2(dy, dx)) > halfAngle) return kNotQualified;
        return d;
    });
}

bool CheckPlaceForSpawn(const std::vector<CActor*>& actors, float x, float y, float r) {
    for (CActor* actor : actors) {
        if (actor->GetTypeCode() == TYPE_PROJECTILE) continue;
        // Touching is allowed: r = 10 against an actor of radius 5 at distance 15 is not less than
        // 15, so the place stays free.
        if (Distance2D(actor->position.x, actor->position.y, x, y) < r + actor->radius) return false;
    }
    return true;
}

namespace {

// The segment with what the distance tests need of it, computed once.
struct TClearanceSegment {
    D3DXVECTOR2 start, end, dir, normal;
    float lengthSq;

    TClearanceSegment(float x0, float y0, float x1, float y1)
        : start(x0, y0),
          end(x1, y1),
          dir(x1 - x0, y1 - y0),
          normal(0.0f, 0.0f),
          lengthSq(dir.x * dir.x + dir.y * dir.y) {
        // A zero-length segment keeps a zero normal, since the division is skipped.
        const float length = std::sqrt(lengthSq);
        // The unit normal is dir turned a quarter turn counterclockwise: dir (3, 4) gives (-0.8,
        // 0.6).
        if (length > 0.0f) normal = D3DXVECTOR2(-dir.y / length, dir.x / length);
    }
    bool Near(const D3DXVECTOR2& p, float r) const {
        // Passes the squared radius, so callers give plain distances.
        return PointNearSegment(normal, p - start, dir, end, p, r * r, lengthSq, start);
    }
};

bool PolygonBlocks(const CPolygon2D& polygon, const TClearanceSegment& segment, float margin) {
    const std::vector<D3DXVECTOR2>& corners = polygon.worldVertices;
    const std::size_t n = corners.size();
    for (std::size_t i = 0; i < n; ++i) {
        const D3DXVECTOR2& a = corners[i];
        // Each corner is paired with the next, the last wrapping to the first, so every edge of
        // the closed outline is tested.
        if (SegmentsIntersect2D(segment.start, segment.end, a, corners[i + 1 == n ? 0 : i + 1])) return true;
        if (margin > kSegmentClearanceMinMargin && segment.Near(a, margin)) return true;
    }
    // ContainsPoint holds every point for a polygon without edges.
    return n >= 3 && (polygon.ContainsPoint(segment.start, 0.0f) || polygon.ContainsPoint(segment.end, 0.0f));
}

}  // namespace

bool IsSegmentClearOfIslands(const CSpatialGrid& grid, float x0, float y0, float x1, float y1, float margin,
                             std::uint32_t layerMask) {
    const TClearanceSegment segment(x0, y0, x1, y1);
    // A negative margin widens the coarse test by nothing, while PolygonBlocks receives the margin
    // as given.
    const float reachMargin = margin > 0.0f ? margin : 0.0f;
    // The walk's radius is the whole length, twice the distance from the midpoint to either end.
    CGridIterator walk(grid, (x0 + x1) * 0.5f, (y0 + y1) * 0.5f, std::sqrt(segment.lengthSq));
    while (CActor* actor = walk.GetCurrent()) {
        walk.Advance();
        if (actor->GetTypeCode() != TYPE_ISLAND) continue;
        // The coarse test: the island's circle, widened by the margin, must come near the segment
        // before its polygons are tested.
        if (!segment.Near(D3DXVECTOR2(actor->position.x, actor->position.y), actor->radius + reachMargin)) continue;
        for (CSceneNode* node : actor->shapeNodes) {
            const auto* shape = dynamic_cast<const CShape2DNode*>(node);
            // Only shape nodes whose layers share a bit with layerMask are tested.
            if (!shape || (static_cast<std::uint32_t>(shape->layerMask) & layerMask) == 0) continue;
            for (const auto& polygon : shape->polygons)
                if (polygon && PolygonBlocks(*polygon, segment, margin)) return false;
        }
    }
    return true;
}
