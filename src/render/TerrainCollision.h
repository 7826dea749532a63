#pragma once

// The 2D grid of collision outlines over the level: square cells of 250 units, each listing the convex
// outlines that overlap it, so that contacts, projectiles and the radar fetch the few outlines near a
// point instead of testing all of them. The terrain is one such grid (its own outlines from the cooked
// file, plus the islands' outlines the game files into it); a mission may have a second one.
//
// Main thread only. The polygons' gridMark is the scratch flag of one query: two queries must not run
// at once, and a polygon filed into two grids shares its flag between them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ByteStream.h"
#include "platform/d3d/D3D9Types.h"
#include "scene/Polygon2D.h"

class CLineListRenderCommand;
class CTerrainCollision;

// What the grids' debug drawing reads of the game. The rendering declares it; the game implements it and
// installs itself.
class IGameCollisionValues {
public:
    // The script property showActorBounds.
    virtual bool ShowActorBounds() const = 0;
    // The game's extra collision slot and its second grid (null when it has none).
    virtual const CTerrainCollision* ExtraCollision() const = 0;
    virtual const CTerrainCollision* SecondCollision() const = 0;

protected:
    ~IGameCollisionValues() = default;
};

// Installs the provider (null: none, and the grids draw nothing); main thread.
void SetGameCollisionValues(const IGameCollisionValues* game);
const IGameCollisionValues* GameCollisionValues();

// The category BuildGrid gives every polygon it files. The game sets it to 4 while it builds its second
// grid and back to 0x83 afterwards.
extern std::uint32_t gShapeCategory;

inline constexpr float kCollisionCellSize = 250.0f;
inline constexpr float kCollisionBoundsMargin = 10.0f;
// Cells per side beyond which BuildGrid refuses to build: a level is some 10000 units wide, so only
// outlines thrown far out by a corrupt file reach it.
inline constexpr std::int32_t kMaxCollisionCells = 1024;
// Cell entries BuildGrid may file in all, counted as the cells each outline's square reaches: a level's
// outlines reach some tens of thousands; past the budget the grid is refused whole.
inline constexpr std::size_t kMaxCollisionEntries = 4'000'000;

// Whether a polygon's world lists overlap the axis-aligned square [x, x + size] × [y, y + size]; a
// polygon that only touches the square does not.
bool ShapeOverlapsSquare(const CPolygon2D& shape, float x, float y, float size);

class CTerrainCollision {
public:
    CTerrainCollision();
    virtual ~CTerrainCollision();
    CTerrainCollision(const CTerrainCollision&) = delete;
    CTerrainCollision& operator=(const CTerrainCollision&) = delete;

    // Appends the outlines of one collision block of a cooked terrain file: u32 shape count, then per
    // shape a u32 vertex count and that many (x, y) float pairs. The block is read whole before any
    // outline joins the grid; on a short or corrupt block nothing is appended, the reader is failed and
    // the result is false.
    bool ReadShapes(CByteReader& in);

    // Sizes the grid from the preset bounds and every vertex of the own and extra outlines, then files
    // them, giving each filed outline the category gShapeCategory. Without outlines no cells exist. With
    // the level's extent set, outlines reaching beyond it by more than the level's size are left out; a
    // grid past kMaxCollisionCells per side or kMaxCollisionEntries entries is refused (no cells).
    void BuildGrid();
    // Files the listed outlines whose category shares a bit with the mask, by their world circle; their
    // categories stay. Filing a list twice lists its outlines twice.
    void AddShapes(const std::vector<CPolygon2D*>& list, std::uint32_t mask);
    // Every filed outline with a category bit of the mask in the cells that the square of half-size r
    // around (x, y) touches, each once, in cell order. No distance test: callers test the candidates.
    void GatherInCircle(std::vector<CPolygon2D*>& out, float x, float y, float r, std::uint32_t mask);
    // Whether some outline filed near (x, y) contains the point widened by r; skipExtra leaves out the
    // extra outlines.
    bool CircleHitsShapes(float x, float y, float r, bool skipExtra);

    // Queues the own outlines as lines 2 units above the sea while the game shows actor bounds (in the
    // editor only the extra slot's grid draws): cut edges grey, real edges in the grid's colour with a
    // 20-unit tick along their normal.
    virtual void DebugDraw();

    // Drops the own outlines and the cells (a new load of the terrain).
    void ClearShapes();

    std::int32_t CellCount() const { return cells_ ? width * height : 0; }
    // The outlines filed in cell (i, j); empty outside the grid.
    const std::vector<CPolygon2D*>& Cell(std::int32_t i, std::int32_t j) const;

    // The grid's own outlines, owned.
    std::vector<std::unique_ptr<CPolygon2D>> shapes;
    // When set, BuildGrid also files the outlines of extraSource (the game's extra collision slot, which
    // nothing fills in a normal game); they are copied to extraShapes, not owned.
    bool includeExtra = false;
    const CTerrainCollision* extraSource = nullptr;
    std::vector<CPolygon2D*> extraShapes;

    float gridMinX = 0.0f, gridMinY = 0.0f, gridMaxX = 0.0f, gridMaxY = 0.0f;
    // The bounds BuildGrid starts from; the game sets them to the bounds of its stored islands' outlines,
    // which may cover a small corner of the level or nothing.
    float presetMinX = 3.4028235e38f, presetMinY = 3.4028235e38f;
    float presetMaxX = -3.4028235e38f, presetMaxY = -3.4028235e38f;
    // The level's extent when the game knows it: what BuildGrid measures the reach of an outline against.
    float levelMinX = 3.4028235e38f, levelMinY = 3.4028235e38f;
    float levelMaxX = -3.4028235e38f, levelMaxY = -3.4028235e38f;
    std::int32_t width = 0, height = 0;

private:
    struct TCellRange {
        std::int32_t i0, i1, j0, j1;
        bool Empty() const { return i0 > i1 || j0 > j1; }
    };
    // The cells that the square of half-size r around (x, y) touches, clipped to the grid.
    TCellRange RangeAround(float x, float y, float r) const;
    // The same range by the grid's sizes alone, before the cells exist.
    TCellRange CellsAround(float x, float y, float r) const;
    void File(CPolygon2D* shape, float cx, float cy, float r, bool setCategory);
    void ClearMarks(const TCellRange& range);

    // width × height cells, cell (i, j) at i + j·width; null before the first BuildGrid.
    std::unique_ptr<std::vector<CPolygon2D*>[]> cells_;
};

// Appends the four edges of the axis-aligned rectangle with corners a and b, at height z, in one colour.
void AddRectOutline(CLineListRenderCommand& command, const D3DXVECTOR2& a, const D3DXVECTOR2& b, D3DCOLOR colour,
                    float z);
// The back-buffer pixel of the sea-level point (x, y, 0) seen by the engine's main camera; (0, 0) without one.
D3DXVECTOR2 ProjectGroundPointToScreen(const D3DXVECTOR2& point);
