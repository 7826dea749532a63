/*
 * Files 2D collision outlines into a uniform grid of square cells, so that a circle query looks
 * only at the cells its bounding square reaches. ReadShapes takes outlines from a byte reader.
 * BuildGrid sizes the grid from the preset box and the outlines it accepts, bounds the entry
 * count, and lists each outline in every cell whose square it overlaps; AddShapes can list further
 * outlines in an existing grid. GatherInCircle and CircleHitsShapes walk a clamped cell range and
 * use each outline's gridMark, which lives on the shape and so is shared by every grid listing it.
 * Until BuildGrid has made a grid, every query finds nothing.
 */
#include "render/TerrainCollision.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/Check.h"
#include "render/RenderCommand.h"
#include "render/WorldValues.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"

// Stamped into the layerMask of each outline BuildGrid files, so query masks can select these
// outlines; AddShapes leaves the masks of the outlines it files as they are.
std::uint32_t gShapeCategory = 0x83;

namespace {

// trunc(offset / 250) as a cell index. Far values saturate well outside any grid, so the int conversion
// is always defined; NaN gives -1, which empties any range that it ends.
std::int32_t CollisionCellOf(float offset) {
    // With the 250-unit cell an offset of 620 gives 2.48 and cell 2, while -100 gives -0.4 and
    // truncates towards zero to cell 0, which callers clamp anyway.
    const float q = offset / kCollisionCellSize;
    if (std::isnan(q)) return -1;
    if (q <= -1.0e9f) return -1000000000;
    if (q >= 1.0e9f) return 1000000000;
    return static_cast<std::int32_t>(q);
}

// Returned by Cell for a cell outside the grid, or when there is no grid, so callers can always
// iterate the result.
const std::vector<CPolygon2D*> kNoShapes;
// The game's provider; while it is null DebugDraw draws nothing.
const IGameCollisionValues* gGameCollision = nullptr;

// A line at height z over the ground, in one colour at both ends.
TLineRecord GroundLine(const D3DXVECTOR2& a, const D3DXVECTOR2& b, D3DCOLOR colour, float z) {
    return {{a.x, a.y, z}, {b.x, b.y, z}, colour, colour};
}

}  // namespace

// Separating-axis test of an outline against the axis-aligned square with corner (x, y) and side
// s: true unless an edge normal of the square or of the outline separates the two.
bool ShapeOverlapsSquare(const CPolygon2D& shape, float x, float y, float s) {
    // The square's normals belong to the edges that start at their vertex; the half test needs only
    // that each vertex lies on its edge.
    const std::array<D3DXVECTOR2, 4> corners = {{{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}};
    static constexpr std::array<D3DXVECTOR2, 4> normals = {{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};
    return NoEdgeSeparates(shape.worldVertices, corners, normals) &&
           NoEdgeSeparates(corners, shape.worldVertices, shape.worldNormals);
}

// Installs the provider that DebugDraw asks; null turns that drawing off.
void SetGameCollisionValues(const IGameCollisionValues* game) { gGameCollision = game; }
const IGameCollisionValues* GameCollisionValues() { return gGameCollision; }

void AddRectOutline(CLineListRenderCommand& command, const D3DXVECTOR2& a, const D3DXVECTOR2& b, D3DCOLOR colour,
                    float z) {
    // The corners go round from a, through (b.x, a.y), to b, and the last line returns to a,
    // closing the rectangle.
    const D3DXVECTOR2 corners[4] = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}};
    for (int k = 0; k < 4; ++k) command.lines.push_back(GroundLine(corners[k], corners[(k + 1) % 4], colour, z));
}

// Projects a point at ground height 0 with the main camera's view-projection to pixels: x from
// -1..1 maps to 0..screenWidth, and y from 1..-1 maps to 0..screenHeight, so y = 0 lands on the
// middle row. Without a camera the answer is (0, 0).
D3DXVECTOR2 ProjectGroundPointToScreen(const D3DXVECTOR2& point) {
    if (!ei.mainCamera) return {0.0f, 0.0f};
    const D3DXVECTOR3 ground(point.x, point.y, 0.0f);
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, &ground, &ei.mainCamera->viewProj);
    return {(p.x + 1.0f) / 2.0f * static_cast<float>(ei.screenWidth),
            (1.0f - p.y) / 2.0f * static_cast<float>(ei.screenHeight)};
}

CTerrainCollision::CTerrainCollision() = default;
CTerrainCollision::~CTerrainCollision() = default;

// Reads a count, then for each outline a vertex count and that many x, y float pairs, and closes
// each outline. Outlines are collected apart and appended to shapes only when the whole set was
// read, so short or bad input leaves shapes as they were and the reader failed.
bool CTerrainCollision::ReadShapes(CByteReader& in) {
    const std::uint32_t count = in.U32();
    // Every shape takes at least its vertex count.
    if (!in.HasItems(count, 4)) {
        in.Fail();
        return false;
    }
    std::vector<std::unique_ptr<CPolygon2D>> read;
    read.reserve(count);
    for (std::uint32_t s = 0; s < count; ++s) {
        const std::uint32_t n = in.U32();
        // Each vertex is two 4-byte floats, so n vertices need 8n bytes left; the check comes
        // before the loop so that a bad count fails at once.
        if (!in.HasItems(n, 8)) {
            in.Fail();
            return false;
        }
        auto shape = std::make_unique<CPolygon2D>();
        for (std::uint32_t k = 0; k < n; ++k) {
            const float x = in.F32();
            const float y = in.F32();
            // An outline far outside any level, or not a number, would size the grid past reason.
            if (!std::isfinite(x) || !std::isfinite(y)) {
                in.Fail();
                return false;
            }
            shape->AddVertex({x, y}, 0);
        }
        shape->Close();
        read.push_back(std::move(shape));
    }
    // Catches failures the reader recorded during the float reads.
    if (!in.Ok()) return false;
    for (auto& shape : read) shapes.push_back(std::move(shape));
    return true;
}

// The grid lists raw pointers into shapes, so it goes with them. Width and height are left as they
// are, but Cell and RangeAround look at cells_ first.
void CTerrainCollision::ClearShapes() {
    cells_.reset();
    shapes.clear();
}

// Cells are stored row by row in y: cell (i, j) sits at i + j * width.
const std::vector<CPolygon2D*>& CTerrainCollision::Cell(std::int32_t i, std::int32_t j) const {
    if (!cells_ || i < 0 || j < 0 || i >= width || j >= height) return kNoShapes;
    return cells_[i + j * width];
}

void CTerrainCollision::BuildGrid() {
    // The extra outlines are pointers into another collision's shapes, not owned here. They are
    // taken afresh on each build, but only when that source has any.
    if (includeExtra && extraSource && !extraSource->shapes.empty()) {
        extraShapes.clear();
        for (const auto& shape : extraSource->shapes) extraShapes.push_back(shape.get());
    }
    cells_.reset();
    // With no outline at all there is no grid.
    if (shapes.empty() && extraShapes.empty()) return;

    // An outline is filed in every cell it reaches, so a few huge outlines of a corrupt file would fill
    // millions of cells. With the level's extent known, an outline whose circle reaches beyond it by more
    // than the level's own size is refused: it neither sizes the grid nor is filed. The preset bounds are
    // no measure here: they span only the stored islands, and the terrain's outlines lie anywhere else.
    const bool levelKnown = levelMinX <= levelMaxX && levelMinY <= levelMaxY;
    // For a level spanning 0..10000 by 0..8000 the reach is 10000, so an outline's circle must lie
    // within -10000..20000 in x and -10000..18000 in y.
    const float reach = levelKnown ? std::max(levelMaxX - levelMinX, levelMaxY - levelMinY) : 0.0f;
    const auto withinReach = [&](const CPolygon2D& shape) {
        if (!levelKnown) return true;
        const D3DXVECTOR2& c = shape.localCentre;
        const float r = shape.radius;
        return c.x - r >= levelMinX - reach && c.x + r <= levelMaxX + reach && c.y - r >= levelMinY - reach &&
               c.y + r <= levelMaxY + reach;  // false for NaN
    };
    std::vector<CPolygon2D*> filed;
    filed.reserve(shapes.size() + extraShapes.size());
    for (const auto& shape : shapes)
        if (withinReach(*shape)) filed.push_back(shape.get());
    for (CPolygon2D* shape : extraShapes)
        if (withinReach(*shape)) filed.push_back(shape);
    const std::size_t refused = shapes.size() + extraShapes.size() - filed.size();
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, refused == 0, "outline within the level", "terrain")
     << refused << " collision outlines reach far beyond the level and are not filed")
        .Verify();

    // The bounds start from the preset box and grow to hold every vertex of the accepted outlines;
    // then the margin is added on each side.
    float minX = presetMinX, minY = presetMinY, maxX = presetMaxX, maxY = presetMaxY;
    for (const CPolygon2D* shape : filed) {
        for (const D3DXVECTOR2& v : shape->worldVertices) {
            minX = std::min(minX, v.x);
            minY = std::min(minY, v.y);
            maxX = std::max(maxX, v.x);
            maxY = std::max(maxY, v.y);
        }
    }
    gridMinX = minX - kCollisionBoundsMargin;
    gridMinY = minY - kCollisionBoundsMargin;
    gridMaxX = maxX + kCollisionBoundsMargin;
    gridMaxY = maxY + kCollisionBoundsMargin;

    // Cells needed to cover the span, counting the last partial one: a span of 1000 gives
    // trunc(1000/250) = 4, so 5 cells. A saturated span gives 1000000001, which the check below
    // meets.
    const std::int64_t w = 1 + static_cast<std::int64_t>(CollisionCellOf(gridMaxX - gridMinX));
    const std::int64_t h = 1 + static_cast<std::int64_t>(CollisionCellOf(gridMaxY - gridMinY));
    if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, w >= 1 && h >= 1 && w <= kMaxCollisionCells && h <= kMaxCollisionCells,
                          "width<=maxCells && height<=maxCells", "terrain")
          << "collision outlines span " << (gridMaxX - gridMinX) << " by " << (gridMaxY - gridMinY)
          << " units, too far for the collision grid; no outline is filed")
             .Ok()) {
        // On refusal the grid has no size and no cells, so queries find nothing until the next
        // build.
        width = 0;
        height = 0;
        return;
    }
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);

    // Every cell an outline's square reaches may list it: the sum bounds the entries before anything is
    // allocated or filed.
    std::uint64_t reachable = 0;
    for (const CPolygon2D* shape : filed) {
        // Counts by each outline's circle square rather than by the overlap test that File
        // applies, so the sum can only exceed the number of entries actually filed.
        const TCellRange range = CellsAround(shape->localCentre.x, shape->localCentre.y, shape->radius);
        if (!range.Empty())
            reachable += static_cast<std::uint64_t>(range.i1 - range.i0 + 1) *
                         static_cast<std::uint64_t>(range.j1 - range.j0 + 1);
    }
    if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, reachable <= kMaxCollisionEntries, "entries<=maxEntries", "terrain")
          << "collision outlines reach " << reachable << " grid entries, more than " << kMaxCollisionEntries
          << "; the level has no collision grid")
             .Ok()) {
        width = 0;
        height = 0;
        return;
    }
    // Every cell starts as an empty list; filing then fills them.
    cells_ = std::make_unique<std::vector<CPolygon2D*>[]>(static_cast<std::size_t>(width) * height);
    for (CPolygon2D* shape : filed) File(shape, shape->localCentre.x, shape->localCentre.y, shape->radius, true);
}

// Lists outlines in the built grid around their world centre, skipping any whose layerMask shares
// no bit with mask. Without a grid nothing is filed. An outline passed twice is listed twice in
// each of its cells.
void CTerrainCollision::AddShapes(const std::vector<CPolygon2D*>& list, std::uint32_t mask) {
    if (!cells_) return;
    for (CPolygon2D* shape : list) {
        if ((mask & shape->layerMask) == 0) continue;
        File(shape, shape->worldCentre.x, shape->worldCentre.y, shape->radius, false);
    }
}

// The range i0 0, i1 -1 makes every loop over it run zero times.
CTerrainCollision::TCellRange CTerrainCollision::RangeAround(float x, float y, float r) const {
    if (!cells_) return {0, -1, 0, -1};
    return CellsAround(x, y, r);
}

// Clamps the circle's bounding square to the grid. With gridMinX -100, x 400 and r 50 the offsets
// 450 and 550 give i0 1 and i1 2. A circle wholly off the grid, or NaN, gives i1 below i0, an
// empty range.
CTerrainCollision::TCellRange CTerrainCollision::CellsAround(float x, float y, float r) const {
    TCellRange range{
        std::max(0, CollisionCellOf(x - r - gridMinX)), std::min(width - 1, CollisionCellOf(x + r - gridMinX)),
        std::max(0, CollisionCellOf(y - r - gridMinY)), std::min(height - 1, CollisionCellOf(y + r - gridMinY))};
    return range;
}

// Lists the outline in each cell of its range whose square it overlaps. With setCategory, as
// BuildGrid passes it, layerMask takes gShapeCategory, but only when some cell was overlapped.
void CTerrainCollision::File(CPolygon2D* shape, float cx, float cy, float r, bool setCategory) {
    const TCellRange range = RangeAround(cx, cy, r);
    for (std::int32_t i = range.i0; i <= range.i1; ++i) {
        for (std::int32_t j = range.j0; j <= range.j1; ++j) {
            if (!ShapeOverlapsSquare(*shape, gridMinX + kCollisionCellSize * static_cast<float>(i),
                                     gridMinY + kCollisionCellSize * static_cast<float>(j), kCollisionCellSize))
                continue;
            cells_[i + j * width].push_back(shape);
            if (setCategory) shape->layerMask = gShapeCategory;
        }
    }
}

// Zeroes the marks of every outline listed in the range, so the walk that follows starts with none
// set; marks left in other cells do not matter, since only these cells are walked.
void CTerrainCollision::ClearMarks(const TCellRange& range) {
    for (std::int32_t i = range.i0; i <= range.i1; ++i)
        for (std::int32_t j = range.j0; j <= range.j1; ++j)
            for (CPolygon2D* shape : cells_[i + j * width]) shape->gridMark = 0;
}

// Collects, once each, the outlines listed in the reached cells whose layerMask shares a bit with
// mask: candidates, not tested against the circle. A mark of 1 keeps an outline listed in several
// cells from being added again. out is cleared even when the range is empty.
void CTerrainCollision::GatherInCircle(std::vector<CPolygon2D*>& out, float x, float y, float r, std::uint32_t mask) {
    out.clear();
    const TCellRange range = RangeAround(x, y, r);
    if (range.Empty()) return;
    ClearMarks(range);
    for (std::int32_t i = range.i0; i <= range.i1; ++i) {
        for (std::int32_t j = range.j0; j <= range.j1; ++j) {
            for (CPolygon2D* shape : cells_[i + j * width]) {
                if (shape->gridMark != 0 || (mask & shape->layerMask) == 0) continue;
                out.push_back(shape);
                shape->gridMark = 1;
            }
        }
    }
}

// True at the first outline listed in the reached cells for which ContainsPoint(point, r) holds.
// With skipExtra, outlines taken from the extra source are passed over, each found by a linear
// search of extraShapes.
bool CTerrainCollision::CircleHitsShapes(float x, float y, float r, bool skipExtra) {
    const TCellRange range = RangeAround(x, y, r);
    if (range.Empty()) return false;
    ClearMarks(range);
    const D3DXVECTOR2 point(x, y);
    for (std::int32_t i = range.i0; i <= range.i1; ++i) {
        for (std::int32_t j = range.j0; j <= range.j1; ++j) {
            for (CPolygon2D* shape : cells_[i + j * width]) {
                if (shape->gridMark != 0) continue;
                if (skipExtra && std::find(extraShapes.begin(), extraShapes.end(), shape) != extraShapes.end())
                    continue;
                if (shape->ContainsPoint(point, r)) return true;
            }
        }
    }
    return false;
}

void CTerrainCollision::DebugDraw() {
    if (!gGameCollision || !gGameCollision->ShowActorBounds()) return;
    const bool extraSlot = gGameCollision->ExtraCollision() == this;
    const IAppRenderValues* app = AppRenderValues();
    if (app && app->EditorEnabled() && !extraSlot) return;
    const D3DCOLOR colour = extraSlot                                   ? 0xFFFF00FFu
                            : gGameCollision->SecondCollision() == this ? 0xFFC8C8FFu
                                                                        : 0xFFFFFFFFu;
    constexpr float kHeight = 2.0f;
    auto command = std::make_unique<CLineListRenderCommand>();
    for (const auto& shape : shapes) {
        const std::vector<D3DXVECTOR2>& v = shape->worldVertices;
        for (std::size_t k = 0; k < v.size(); ++k) {
            const std::size_t next = (k + 1) % v.size();
            // An edge whose end vertex has a flag is drawn in a fixed colour with no normal. Other
            // edges take the collision's colour and a 20-unit tick from their middle, along the
            // end vertex's normal.
            if (shape->vertexFlags[next] != 0) {
                command->lines.push_back(GroundLine(v[k], v[next], 0x80808080u, kHeight));
                continue;
            }
            command->lines.push_back(GroundLine(v[k], v[next], colour, kHeight));
            const D3DXVECTOR2 middle = (v[k] + v[next]) * 0.5f;
            command->lines.push_back(GroundLine(middle, middle + shape->worldNormals[next] * 20.0f, colour, kHeight));
        }
    }
    // All lines of this call go to the render queue as one command.
    PushRenderCommand(std::move(command));
}
