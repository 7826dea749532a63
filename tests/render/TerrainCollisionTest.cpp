/*
 * Checks the uniform collision grid of polygon outlines: BuildGrid sizes it from the outlines and
 * any preset or level bounds and files each outline into the cells it crosses, AddShapes files
 * more outlines by category, GatherInCircle and CircleHitsShapes answer queries, ReadShapes loads
 * outlines from bytes, and DebugDraw queues their lines. Outlines must be in `shapes` before
 * BuildGrid runs, and AddShapes only adds to cells that a build has already made. The fakes below
 * install themselves as process-wide sinks and value sources in their constructors and remove them
 * in their destructors, so each test sees only its own.
 */
#include "render/TerrainCollision.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "core/LogFile.h"
#include "render/RenderCommand.h"
#include "render/Terrain.h"
#include "render/WorldValues.h"
#include "support/ScopedValue.h"

namespace {

// Passing 0 as the second AddVertex argument makes every edge a real edge; the DebugDraw test
// passes 1 to mark a cut edge, which is drawn grey.
std::unique_ptr<CPolygon2D> Outline(std::initializer_list<D3DXVECTOR2> points) {
    auto polygon = std::make_unique<CPolygon2D>();
    for (const D3DXVECTOR2& p : points) polygon->AddVertex(p, 0);
    polygon->Close();
    return polygon;
}

// Corners run counter-clockwise when x1 > x0 and y1 > y0.
std::unique_ptr<CPolygon2D> Rect(float x0, float y0, float x1, float y1) {
    return Outline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// A grid holding the 0..1000 square: bounds -10..1010, 5 × 5 cells.
struct SquareGrid {
    SquareGrid() {
        grid.shapes.push_back(Rect(0, 0, 1000, 1000));
        // The grid owns the polygon through its unique_ptr, so this raw pointer stays valid while
        // `grid` lives.
        square = grid.shapes.back().get();
        grid.BuildGrid();
    }
    CTerrainCollision grid;
    CPolygon2D* square;
};

std::vector<CPolygon2D*> Gather(CTerrainCollision& grid, float x, float y, float r, std::uint32_t mask = 0xFFFFFFFF) {
    // The null seed shows whether GatherInCircle replaces the list or appends to it: if it
    // appended, every result would begin with a null and no comparison below would match.
    std::vector<CPolygon2D*> out{nullptr};  // a query starts from an empty list
    grid.GatherInCircle(out, x, y, r, mask);
    return out;
}

}  // namespace

// The span 1020 over 250-wide cells gives 1 + trunc(1020/250) = 1 + 4 = 5 columns and rows, and
// the square covers all 25 cells.
TEST(TerrainCollision, SquareOverTheLevelFillsAFiveByFiveGridAndIsGatheredOnce) {
    SquareGrid s;
    EXPECT_FLOAT_EQ(s.grid.gridMinX, -10.0f);
    EXPECT_FLOAT_EQ(s.grid.gridMaxY, 1010.0f);
    EXPECT_EQ(s.grid.width, 5);
    EXPECT_EQ(s.grid.height, 5);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) EXPECT_EQ(s.grid.Cell(i, j).size(), 1u) << i << "," << j;
    // BuildGrid stamps each outline with the filing category; 0x83 is that category at its
    // default.
    EXPECT_EQ(s.square->layerMask, 0x83u);

    // A radius of 600 reaches every cell, yet the square comes back once: results are
    // deduplicated, not gathered per cell.
    EXPECT_EQ(Gather(s.grid, 500, 500, 600), std::vector<CPolygon2D*>{s.square});
    // A mask that shares one bit (0x80) with 0x83 is enough; 0x04 shares none and finds nothing.
    EXPECT_EQ(Gather(s.grid, 500, 500, 1, 0x80), std::vector<CPolygon2D*>{s.square});
    EXPECT_TRUE(Gather(s.grid, 500, 500, 600, 0x04).empty());
}

// trunc rounds toward zero: a query whose right edge lies less than a cell left of the grid still
// reaches column 0; one a full cell further out reaches nothing.
TEST(TerrainCollision, QueriesOutsideTheGrid) {
    SquareGrid s;
    struct Case {
        float x, y, r;
        bool found;
    };
    const std::array<Case, 6> cases = {{
        {-200, 500, 50, true},   // (x + r - minX)/250 = -0.56 -> column 0
        {-400, 500, 50, false},  // -1.36 -> -1
        {500, 1200, 50, true},   // top row
        {500, 1600, 50, false},  // beyond the top row
        {5000, -5000, 10, false},
        {std::numeric_limits<float>::quiet_NaN(), 500, 50, false},
    }};
    // Each case expects either the square alone or nothing.
    for (const Case& c : cases) EXPECT_EQ(Gather(s.grid, c.x, c.y, c.r).size(), c.found ? 1u : 0u) << c.x << "," << c.y;
    // Coordinates this large overflow any cell index; only the bound on the count is checked, not
    // which cells were read.
    EXPECT_TRUE(Gather(s.grid, 1e30f, -1e30f, 1e30f).size() <= 1u);
}

// Filing tests the polygon itself against each cell, not its bounding square.
TEST(TerrainCollision, DiagonalOutlineIsFiledOnlyInTheCellsItCrosses) {
    CTerrainCollision grid;
    // The band's bounding square covers all 25 cells, but the band itself runs only along the
    // diagonal.
    grid.shapes.push_back(Outline({{0, 0}, {20, 0}, {1000, 980}, {1000, 1000}, {980, 1000}, {0, 20}}));
    grid.BuildGrid();
    ASSERT_EQ(grid.width, 5);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            // Cells next to the diagonal may hold the band's corners, so only the diagonal cells
            // and the far cells are asserted.
            const bool nearDiagonal = std::abs(i - j) <= 1;
            if (i == j) {
                EXPECT_EQ(grid.Cell(i, j).size(), 1u) << i << "," << j;
            }
            if (!nearDiagonal) {
                EXPECT_TRUE(grid.Cell(i, j).empty()) << i << "," << j;
            }
        }
    // The point (900, 100) lies inside the bounding square but well off the band.
    EXPECT_TRUE(Gather(grid, 900, 100, 50).empty());
    EXPECT_EQ(Gather(grid, 500, 500, 10).size(), 1u);
}

TEST(TerrainCollision, CategoriesSelectWhatIsFiledAndGathered) {
    SquareGrid s;
    const auto island = Rect(100, 100, 200, 200);
    island->layerMask = 4;
    const auto building = Rect(120, 120, 130, 130);
    building->layerMask = 8;
    const std::vector<CPolygon2D*> islands = {island.get(), building.get()};

    // A mask that matches nothing leaves the cells as they were.
    s.grid.AddShapes(islands, 0x10);
    EXPECT_EQ(s.grid.Cell(0, 0).size(), 1u);

    s.grid.AddShapes(islands, 0xFFFFFFFF);
    // Cell (0,0) covers -10..240 on both axes, so it holds the square, the island and the
    // building.
    EXPECT_EQ(s.grid.Cell(0, 0).size(), 3u);
    EXPECT_EQ(island->layerMask, 4u);  // filing by AddShapes keeps the category
    EXPECT_EQ(Gather(s.grid, 150, 150, 10, 4), std::vector<CPolygon2D*>{island.get()});
    EXPECT_EQ(Gather(s.grid, 150, 150, 10, 0x83), std::vector<CPolygon2D*>{s.square});
    // The mask 0xC matches both 4 and 8.
    EXPECT_EQ(Gather(s.grid, 150, 150, 10, 0xC).size(), 2u);

    // The same list filed twice is listed twice, yet gathered once.
    s.grid.AddShapes(islands, 4);
    EXPECT_EQ(s.grid.Cell(0, 0).size(), 4u);
    EXPECT_EQ(Gather(s.grid, 150, 150, 10, 4).size(), 1u);
}

TEST(TerrainCollision, BuildGridUsesPresetBoundsAndTheFilingCategory) {
    // ScopedValue puts back the previous gShapeCategory when the test ends.
    skerrow::test::ScopedValue<std::uint32_t> category(gShapeCategory, 4u);
    CTerrainCollision grid;
    grid.presetMinX = -2000;
    grid.presetMaxY = 3000;
    grid.shapes.push_back(Rect(0, 0, 100, 100));
    grid.BuildGrid();
    EXPECT_FLOAT_EQ(grid.gridMinX, -2010.0f);
    EXPECT_FLOAT_EQ(grid.gridMaxY, 3010.0f);
    // The x span runs from -2010 to 110 (the 10 margin on each side), so the width is 1 +
    // trunc(2120/250) = 1 + 8 = 9.
    EXPECT_EQ(grid.width, 1 + static_cast<int>((110.0f + 2010.0f) / 250.0f));
    EXPECT_EQ(grid.shapes[0]->layerMask, 4u);
}

TEST(TerrainCollision, GridWithoutCellsAnswersNothing) {
    CTerrainCollision grid;
    // A grid that was never built has no cells, so both queries miss however large the radius.
    EXPECT_TRUE(Gather(grid, 0, 0, 1e6f).empty());
    EXPECT_FALSE(grid.CircleHitsShapes(0, 0, 1e6f, false));
    grid.BuildGrid();  // no outlines: no cells
    EXPECT_EQ(grid.CellCount(), 0);

    // A rebuilt grid that lost its outlines keeps its sizes but has no cells to read.
    SquareGrid s;
    s.grid.ClearShapes();
    s.grid.BuildGrid();
    EXPECT_EQ(s.grid.CellCount(), 0);
    EXPECT_TRUE(Gather(s.grid, 500, 500, 100).empty());
    const auto island = Rect(100, 100, 200, 200);
    island->layerMask = 4;
    // AddShapes finds no cells to fill, so the island stays unfiled.
    s.grid.AddShapes({island.get()}, 0xFFFFFFFF);
    EXPECT_TRUE(Gather(s.grid, 150, 150, 10).empty());
}

TEST(TerrainCollision, OutlinesTooFarApartAreRefusedNotAllocated) {
    CTerrainCollision grid;
    // Two outlines about 6e38 apart would need far more cells than any cap allows; BuildGrid must
    // log and refuse instead of trying to allocate them.
    grid.shapes.push_back(Rect(-3e38f, 0, -2.9e38f, 10));
    grid.shapes.push_back(Rect(2.9e38f, 0, 3e38f, 10));
    // CLogCapture collects what is logged while it is alive, which Joined returns as one string.
    CLogCapture log;
    grid.BuildGrid();
    EXPECT_EQ(grid.CellCount(), 0);
    EXPECT_NE(log.Joined().find("too far for the collision grid"), std::string::npos) << log.Joined();
    EXPECT_TRUE(Gather(grid, 0, 0, 1e6f).empty());
}

// Outlines of a corrupt file as wide as the cell cap allows: with the level's extent known they are left
// out and the level's own outline is filed alone; without it, 40 of them would fill 40 million entries and
// the grid is refused before anything is allocated.
TEST(TerrainCollision, WorldSizedOutlinesCannotBlowUpTheGrid) {
    struct Case {
        bool levelKnown;
        std::int32_t cells;  // the grid's cell count afterwards: the filed outline alone sizes it
        const char* logged;
    };
    const std::array<Case, 2> cases = {{
        {true, 5 * 5, "40 collision outlines reach far beyond the level"},
        {false, 0, "the level has no collision grid"},
    }};
    for (const Case& c : cases) {
        CTerrainCollision grid;
        if (c.levelKnown) {
            grid.levelMinX = grid.levelMinY = -5000;
            grid.levelMaxX = grid.levelMaxY = 5000;
        }
        // Each outline is shifted by i so that all 40 are distinct. Each one spans 250000, so one
        // axis has 1 + trunc(250020/250) = 1001 cells, about a million cells in all.
        for (int i = 0; i < 40; ++i) grid.shapes.push_back(Rect(-125000.0f + i, -125000, 125000, 125000));
        grid.shapes.push_back(Rect(0, 0, 1000, 1000));
        CLogCapture log;
        grid.BuildGrid();
        EXPECT_EQ(grid.CellCount(), c.cells) << c.levelKnown;
        EXPECT_NE(log.Joined().find(c.logged), std::string::npos) << log.Joined();
        const std::vector<CPolygon2D*> found = Gather(grid, 500, 500, 10);
        if (c.levelKnown)
            EXPECT_EQ(found, std::vector<CPolygon2D*>{grid.shapes.back().get()});
        else
            EXPECT_TRUE(found.empty());
    }

    // An outline that sticks out of the level by less than the level's size is still filed.
    CTerrainCollision grid;
    grid.levelMinX = grid.levelMinY = 0;
    grid.levelMaxX = grid.levelMaxY = 1000;
    // The outline extends 900 past the level, which is less than the level's size of 1000, so it
    // stays.
    grid.shapes.push_back(Rect(-900, -900, 100, 100));
    grid.BuildGrid();
    EXPECT_EQ(Gather(grid, -800, -800, 1).size(), 1u);

    // The preset bounds span only the stored islands: a small one in a corner of a large level leaves
    // the terrain's outlines elsewhere in the grid.
    CTerrainCollision corner;
    corner.levelMinX = corner.levelMinY = -6000;
    corner.levelMaxX = corner.levelMaxY = 6000;
    corner.presetMinX = 1700;
    corner.presetMaxX = 1900;
    corner.presetMinY = 500;
    corner.presetMaxY = 700;
    corner.shapes.push_back(Rect(-200, -200, 200, 200));
    // An empty log shows that the terrain outline outside the preset bounds was not reported as
    // far-off.
    CLogCapture quiet;
    corner.BuildGrid();
    EXPECT_EQ(Gather(corner, 0, 0, 1).size(), 1u);
    EXPECT_EQ(quiet.Joined(), "");
}

TEST(TerrainCollision, CircleHitsShapesTestsThePointWidenedByTheRadius) {
    SquareGrid s;
    s.grid.extraShapes.push_back(s.square);  // stands in for an outline of the extra list
    // A radius of 0 still hits when the point lies inside the outline.
    EXPECT_TRUE(s.grid.CircleHitsShapes(500, 500, 0, false));
    // The point lies 5 outside the right edge, so a radius of 10 reaches the edge and a radius of
    // 1 does not.
    EXPECT_TRUE(s.grid.CircleHitsShapes(1005, 500, 10, false));
    EXPECT_FALSE(s.grid.CircleHitsShapes(1005, 500, 1, false));
    // With the last argument true, the same inside point reports no hit.
    EXPECT_FALSE(s.grid.CircleHitsShapes(500, 500, 0, true));
}

TEST(TerrainCollision, ExtraOutlinesAreFiledOnlyWhenIncluded) {
    CTerrainCollision extra;
    extra.shapes.push_back(Rect(600, 600, 700, 700));
    SquareGrid off;
    off.grid.extraSource = &extra;
    off.grid.BuildGrid();
    // The one outline found is the square itself: without includeExtra the extra rectangle is not
    // filed, or the count would be 2.
    EXPECT_EQ(Gather(off.grid, 650, 650, 1).size(), 1u);

    CTerrainCollision on;
    on.shapes.push_back(Rect(0, 0, 10, 10));
    on.includeExtra = true;
    on.extraSource = &extra;
    on.BuildGrid();
    // The extra outline's bounds widen the grid: its right edge 700 plus the margin 10 gives 710.
    EXPECT_FLOAT_EQ(on.gridMaxX, 710.0f);
    EXPECT_EQ(Gather(on, 650, 650, 1), std::vector<CPolygon2D*>{extra.shapes[0].get()});
}

TEST(TerrainCollision, ReadShapesTakesWholeBlocksOnly) {
    const auto block = [](std::initializer_list<std::uint32_t> words) {
        CByteWriter out;
        for (std::uint32_t w : words) out.U32(w);
        return out.Take();
    };
    // Floats are written by their bit pattern so that they fit in the 32-bit words of a block.
    const auto f = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool read;
        std::size_t shapes;
    };
    const std::array<Case, 7> cases = {{
        {"two shapes", block({2, 3, f(0), f(0), f(10), f(0), f(0), f(10), 0}), true, 2},
        {"no shapes", block({0}), true, 0},
        {"no count", {}, false, 0},
        {"count past the end", block({0x40000000, 0}), false, 0},
        {"vertex count past the end", block({1, 0x20000000, f(0), f(0)}), false, 0},
        {"second shape cut short", block({2, 1, f(1), f(1), 2, f(0)}), false, 0},
        {"not a number", block({1, 1, f(std::numeric_limits<float>::quiet_NaN()), f(0)}), false, 0},
    }};
    for (const Case& c : cases) {
        CTerrainCollision grid;
        CByteReader in(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(grid.ReadShapes(in), c.read) << c.name;
        // A refused block leaves no shapes at all, even when the first shape was read in full
        // before the second ran short.
        EXPECT_EQ(grid.shapes.size(), c.shapes) << c.name;
        if (c.read) {
            // A successful read consumes exactly the block.
            EXPECT_TRUE(in.AtEnd()) << c.name;
        }
    }

    const auto bytes = block({1, 3, f(0), f(0), f(10), f(0), f(0), f(10)});
    CTerrainCollision grid;
    CByteReader in(bytes.data(), bytes.size());
    ASSERT_TRUE(grid.ReadShapes(in));
    const CPolygon2D& triangle = *grid.shapes[0];
    EXPECT_EQ(triangle.extents.size(), 3u);
    EXPECT_FLOAT_EQ(triangle.worldNormals[0].x, -1.0f);
    EXPECT_FLOAT_EQ(triangle.radius, 5.0f);
    // ReadShapes also fills the extents, normals and radius, but it leaves the category at 0.
    EXPECT_EQ(triangle.layerMask, 0u);
}

namespace {

struct CapturedCommands : IRenderCommandSink {
    // The previous sink is kept so the destructor can put it back.
    CapturedCommands() : previous(SetRenderCommandSink(this)) {}
    ~CapturedCommands() { SetRenderCommandSink(previous); }
    void Push(std::unique_ptr<CRenderCommand> command) override { commands.push_back(std::move(command)); }
    std::vector<TLineRecord> Lines() const {
        std::vector<TLineRecord> lines;
        for (const auto& c : commands)
            if (auto* list = dynamic_cast<const CLineListRenderCommand*>(c.get()))
                lines.insert(lines.end(), list->lines.begin(), list->lines.end());
        return lines;
    }
    IRenderCommandSink* previous;
    std::vector<std::unique_ptr<CRenderCommand>> commands;
};

struct FakeGameCollision : IGameCollisionValues {
    FakeGameCollision() { SetGameCollisionValues(this); }
    // Clearing to null on destruction keeps later tests from reading a destroyed fake.
    ~FakeGameCollision() { SetGameCollisionValues(nullptr); }
    bool ShowActorBounds() const override { return show; }
    const CTerrainCollision* ExtraCollision() const override { return extra; }
    const CTerrainCollision* SecondCollision() const override { return second; }
    bool show = true;
    const CTerrainCollision* extra = nullptr;
    const CTerrainCollision* second = nullptr;
};

struct FakeEditor : IAppRenderValues {
    FakeEditor() { SetAppRenderValues(this); }
    ~FakeEditor() { SetAppRenderValues(nullptr); }
    bool EditorEnabled() const override { return editor; }
    bool FullScreenActive() const override { return true; }
    bool editor = false;
};

}  // namespace

TEST(TerrainCollision, DebugDrawQueuesOutlinesInTheGridsColour) {
    CapturedCommands sink;
    FakeGameCollision game;
    FakeEditor app;
    CTerrainCollision grid;
    auto square = std::make_unique<CPolygon2D>();
    const D3DXVECTOR2 corners[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    // The cut flag goes on vertex 2, and the cut edge drawn is (100,0) to (100,100).
    for (int k = 0; k < 4; ++k) square->AddVertex(corners[k], k == 2 ? 1 : 0);  // the right edge is a cut
    square->Close();
    grid.shapes.push_back(std::move(square));

    grid.DebugDraw();
    std::vector<TLineRecord> lines = sink.Lines();
    // Three real edges with their normal ticks and one grey cut edge.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].startColour, 0xFFFFFFFFu);
    EXPECT_EQ(lines[0].start[2], 2.0f);
    // The tick of the bottom edge (0,0)-(100,0) points down from its middle.
    EXPECT_EQ(lines[1].start[0], 50.0f);
    // The tick points outward from the edge's middle and is 20 long.
    EXPECT_EQ(lines[1].end[1], -20.0f);
    EXPECT_EQ(lines[2].startColour, 0x80808080u);
    EXPECT_EQ(lines[2].start[0], 100.0f);
    EXPECT_EQ(lines[2].end[1], 100.0f);

    struct Case {
        bool show, editor, isSecond, isExtra;
        std::size_t lines;
        D3DCOLOR colour;
    };
    // Hidden actor bounds draw nothing; the second grid and the extra grid each have their own
    // colour; with the editor on, only the extra grid is drawn.
    const std::array<Case, 5> cases = {{
        {false, false, false, false, 0, 0},
        {true, false, true, false, 7, 0xFFC8C8FFu},
        {true, false, false, true, 7, 0xFFFF00FFu},
        {true, true, false, false, 0, 0},
        {true, true, false, true, 7, 0xFFFF00FFu},
    }};
    for (const Case& c : cases) {
        // Clearing the commands first makes Lines count this draw alone.
        sink.commands.clear();
        game.show = c.show;
        app.editor = c.editor;
        game.second = c.isSecond ? &grid : nullptr;
        game.extra = c.isExtra ? &grid : nullptr;
        grid.DebugDraw();
        lines = sink.Lines();
        ASSERT_EQ(lines.size(), c.lines) << c.show << c.editor << c.isSecond << c.isExtra;
        if (!lines.empty()) {
            EXPECT_EQ(lines[0].startColour, c.colour);
        }
    }

    // The terrain never draws its outlines, whatever the game shows.
    sink.commands.clear();
    game.show = true;
    app.editor = false;
    CTerrain terrain;
    terrain.shapes.push_back(Rect(0, 0, 10, 10));
    terrain.DebugDraw();
    EXPECT_TRUE(sink.commands.empty());

    CLineListRenderCommand outline;
    // The last argument sets the depth of the lines, as lines[3].end[2] checks.
    AddRectOutline(outline, {0, 0}, {4, 3}, 0xFF00FF00u, 5);
    ASSERT_EQ(outline.lines.size(), 4u);
    EXPECT_EQ(outline.lines[1].start[0], 4.0f);
    EXPECT_EQ(outline.lines[1].end[1], 3.0f);
    EXPECT_EQ(outline.lines[3].end[2], 5.0f);
}
