#pragma once

// The uniform grid of square cells over the level through which the game finds the actors near a point,
// and the walk over it in square rings around a start cell. Every cell entry holds one reference on its
// actor. The walk is also a script object (CGridIterator), and the game's closest-actor queries are walks.

#include <cstdint>
#include <vector>

#include "ossel/ScriptableClass.h"
#include "text/ScriptObjectPool.h"

class CActor;
class CLocatedNamedObject;

inline constexpr float kGridCellSize = 220.0f;

// The inclusive cell rectangle of an object; all -1 when it lies in no cell.
struct TCellRange {
    std::int32_t x0 = -1, x1 = -1, y0 = -1, y1 = -1;
    bool valid = false;

    bool SameCells(const std::int32_t (&rect)[4]) const {
        return x0 == rect[0] && y0 == rect[1] && x1 == rect[2] && y1 == rect[3];
    }
};

// Relations of team row to team column; a team outside the matrix counts as neutral (0) to every team.
using TTeamMatrix = std::int32_t[16][16];
std::int32_t TeamMatrixRelation(const TTeamMatrix& matrix, std::int32_t a, std::int32_t b);

class CSpatialGrid {
public:
    // Most cells a level may have: far above any real level (a 10000-unit square has 46 x 46), low enough
    // that a wrong size cannot take the memory.
    static constexpr std::int64_t kMaxCells = 1 << 20;

    CSpatialGrid() = default;
    // The owner empties the grid first (Clear); entries still held here are reported and not released,
    // since releasing may run scripts while the game is going away.
    ~CSpatialGrid();
    CSpatialGrid(const CSpatialGrid&) = delete;
    CSpatialGrid& operator=(const CSpatialGrid&) = delete;

    // An empty grid centred on the origin for a level of that size: trunc(size / 220 + 1) cells each way.
    // Negative or non-finite sizes, or more than kMaxCells cells, leave a grid without cells and are
    // reported. The entries of the old cells are released.
    void Build(float sizeX, float sizeY);
    // Releases every entry, each taken out of its cell before its Release (its "OnDestroy" may file or
    // unfile objects); the released actors lose their cell rectangle. Afterwards the grid has no cells.
    void Clear();

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    float OffsetX() const { return offsetX_; }
    float OffsetY() const { return offsetY_; }
    // Changes whenever the cell array is rebuilt or freed; walks started before finish.
    std::uint32_t Generation() const { return generation_; }

    bool Inside(std::int64_t cx, std::int64_t cy) const { return cx >= 0 && cy >= 0 && cx < width_ && cy < height_; }
    // The column (row) of a world x (y): (v + offset) / 220 truncated toward zero. Values beyond the range
    // of an int, and NaN, give a column far outside every grid.
    std::int64_t ColumnOf(float x) const;
    std::int64_t RowOf(float y) const;
    // The entries of a cell inside the grid.
    const std::vector<CActor*>& Cell(std::int64_t cx, std::int64_t cy) const {
        return cells_[static_cast<std::size_t>(cy * width_ + cx)];
    }

    // The cells of a circle, clamped to the grid; invalid (all -1) when the circle misses it.
    TCellRange CircleCellRange(float cx, float cy, float r) const;
    // The circle of an object: its model's bounding box (world centre and half-diagonal) when valid, else
    // its position and radius.
    TCellRange ObjectCellRange(CLocatedNamedObject* object) const;

    // Enters the actor into every cell of its gridRect inside the grid, one reference per cell.
    void File(CActor* actor);
    // Takes the first entry of the actor out of every cell of its gridRect and releases it once per entry
    // found; a cell that does not hold it (the grid was rebuilt meanwhile) releases nothing.
    void Unfile(CActor* actor);
    // The physics step's rule for one moved object: actors are refiled where their attacked point now lies
    // (projectiles in the single cell of that point, when they are in the grid at all).
    void RefileObject(CLocatedNamedObject* object);

private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    float offsetX_ = 0.0f;
    float offsetY_ = 0.0f;
    std::uint32_t generation_ = 0;
    std::vector<std::vector<CActor*>> cells_;  // row-major by y
};

// The next stamp of the walks' common counter (never 0). A visit that marks actors' gridStamp with it
// meets each actor once, even one filed in several cells, and never takes a walk's marks for its own.
std::int32_t NextWalkStamp();

// The program's count of refiled actors (a statistic).
std::int64_t RefileCount();

// Refiles every moved object in list order (CSpatialGrid::RefileObject), then clears their moved flags
// and gives back the list's references. The list is taken over first: objects that a release moves again
// go onto the new list. The list moves into `spare` (storage the caller keeps, left empty) and `spare`'s
// old capacity becomes the new list's, so refiling every frame allocates nothing once both have grown.
void RefileMovedObjects(CSpatialGrid& grid, std::vector<CLocatedNamedObject*>& movedObjects,
                        std::vector<CLocatedNamedObject*>& spare);

// Where a walk starts when it starts at a cell rather than at a world point.
struct TStartCell {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// A walk over the actors of the grid, ring by ring around the start cell (ring 0 is the start cell, ring r
// the cells at Chebyshev distance r, walked from (r, r-1) down +x, along -y, up -x and along +y to (r, r)),
// out to ring 1 + trunc(radius / 220). Each actor is given once per walk (by the walk's stamp, set when
// GetCurrent gives it). A negative or NaN radius counts as 0; rings beyond the grid are not walked.
class CGridIterator : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CGridIterator)

public:
    CGridIterator(const CSpatialGrid& grid, float x, float y, float radius);
    CGridIterator(const CSpatialGrid& grid, TStartCell start, float radius);

    // The actor the walk stands on, null when finished. A walk whose grid was rebuilt, or whose cell lost
    // the entry it stood on, finishes.
    CActor* GetCurrent();
    // The next actor not given yet; nothing once finished.
    void Advance();
    void NextCell();
    bool Finished() const { return index == -2; }

    // A walk for a script, from a pool (see ScriptObjectPool.h): a released walk reads NULL through every
    // variable that named it, and a second release does nothing. Destroy gives it back; nothing for null or a
    // walk given back.
    static CGridIterator* Create(const CSpatialGrid& grid, float x, float y, float radius);
    static void Destroy(CGridIterator* walk);
    bool IsAlive() const { return alive_; }

    // Script members: Get, Move and Release (which gives the walk back).
    CActor* Get() { return GetCurrent(); }
    void Move() {
        if (!Finished()) Advance();
    }
    void Release() { Destroy(this); }
    void DeleteByScript() override { Destroy(this); }

    std::int32_t stamp = 0;
    std::int64_t ring = 0;
    std::int64_t lastRing = 0;
    std::int64_t curX = 0, curY = 0;
    std::int64_t startX = 0, startY = 0;
    std::int64_t index = -2;  // -1 before the first step, -2 finished
    float radius = 0.0f;

private:
    friend class CScriptObjectPool<CGridIterator>;
    // A finished walk over no grid, as the pool keeps it.
    CGridIterator() = default;
    void Clear() {
        Finish();
        grid_ = nullptr;
    }
    void Start();
    void Finish() { index = -2; }
    // When the current cell is outside the grid, moves along the current side straight to the next cell
    // that can be inside (or to the side's end), so a start far outside never walks cell by cell.
    void SkipOutside(std::int64_t dx, std::int64_t dy);

    const CSpatialGrid* grid_ = nullptr;
    std::uint32_t generation_ = 0;
    bool alive_ = false;
    // The rings that hold grid cells: nearer ones are skipped, farther ones end the walk.
    std::int64_t firstUsefulRing_ = 0;
    std::int64_t lastUsefulRing_ = 0;
};

// The closest-actor queries: walks around the point that stop two rings beyond the ring of the best actor
// so far; ties keep the actor met first; null when none qualifies.
CActor* GetClosestLivingActor(const CSpatialGrid& grid, const TTeamMatrix& relations, std::int32_t team,
                              std::int32_t relation, std::uint32_t layerMask, float x, float y, float radius);
CActor* GetClosestLivingMobileEnemyActor(const CSpatialGrid& grid, const TTeamMatrix& relations, std::int32_t team,
                                         std::uint32_t layerMask, float x, float y, float radius);
CActor* GetClosestLivingActorInCone(const CSpatialGrid& grid, const TTeamMatrix& relations, std::int32_t team,
                                    std::int32_t relation, CLocatedNamedObject* from, float heading, float halfAngle,
                                    float minimumDistance, float radius, std::uint32_t layerMask);

// True when no actor of the list but projectiles (dead ones included) comes closer to (x, y) than r plus
// its own radius.
bool CheckPlaceForSpawn(const std::vector<CActor*>& actors, float x, float y, float r);

// Margins at or below this test only crossings, not the nearness of outline corners.
inline constexpr float kSegmentClearanceMinMargin = 0.0001f;

// Whether the segment from (x0, y0) to (x1, y1) keeps clear of the islands' outlines on the layers of
// layerMask. A walk around the segment's midpoint, as far as its length, meets the islands (type code 8)
// whose radius plus the margin reaches the segment; each of their shape polygons on those layers blocks
// the segment when one of its edges crosses or touches it, when (with a margin above
// kSegmentClearanceMinMargin) one of its corners lies within the margin of it, or when it holds an end of
// the segment (a segment wholly inside an outline crosses no edge).
bool IsSegmentClearOfIslands(const CSpatialGrid& grid, float x0, float y0, float x1, float y1, float margin,
                             std::uint32_t layerMask);
