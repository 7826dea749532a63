#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "actors/Actor.h"
#include "actors/GameObjects.h"
#include "actors/Island.h"
#include "actors/Shape2DNode.h"
#include "core/LogFile.h"
#include "game/SpatialGrid.h"
#include "support/SquareOutline.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Actors that the test holds one reference on; the grid adds its own.
class GridTest : public ::testing::Test {
protected:
    void TearDown() override {
        grid.Clear();
        for (CActor* actor : actors) actor->Release();
    }

    template <class T = CActor>
    T* Make(float x, float y, float radius = 1.0f) {
        T* actor = new T("");
        actor->AddRef();
        actor->position.x = x;
        actor->position.y = y;
        actor->radius = radius;
        actors.push_back(actor);
        return actor;
    }
    // Files the actor where its circle lies, as the physics step does for a moved actor.
    void FileByCircle(CActor* actor) {
        const TCellRange range = grid.ObjectCellRange(actor);
        actor->gridRect[0] = range.x0;
        actor->gridRect[1] = range.y0;
        actor->gridRect[2] = range.x1;
        actor->gridRect[3] = range.y1;
        grid.File(actor);
    }
    // Files the actor into one cell only.
    void FileInCell(CActor* actor, std::int32_t cx, std::int32_t cy) {
        actor->gridRect[0] = actor->gridRect[2] = cx;
        actor->gridRect[1] = actor->gridRect[3] = cy;
        grid.File(actor);
    }
    // The world centre of a cell.
    std::pair<float, float> CellCentre(std::int32_t cx, std::int32_t cy) const {
        return {cx * kGridCellSize + 110.0f - grid.OffsetX(), cy * kGridCellSize + 110.0f - grid.OffsetY()};
    }
    // One actor in the middle of every cell.
    void FillEveryCell() {
        for (std::int32_t y = 0; y < grid.Height(); ++y)
            for (std::int32_t x = 0; x < grid.Width(); ++x) {
                auto [wx, wy] = CellCentre(x, y);
                FileInCell(Make(wx, wy), x, y);
            }
    }
    // The cells of a walk, one per actor it gives.
    static std::vector<std::pair<std::int64_t, std::int64_t>> WalkCells(CGridIterator& walk) {
        std::vector<std::pair<std::int64_t, std::int64_t>> cells;
        while (walk.GetCurrent()) {
            cells.emplace_back(walk.curX, walk.curY);
            walk.Advance();
        }
        return cells;
    }

    CSpatialGrid grid;
    std::vector<CActor*> actors;
};

TEST_F(GridTest, LevelSizeGivesCentredCellsAndBadSizesGiveNoGrid) {
    grid.Build(1000.0f, 500.0f);
    EXPECT_EQ(grid.Width(), 5);
    EXPECT_EQ(grid.Height(), 3);
    EXPECT_FLOAT_EQ(grid.OffsetX(), 550.0f);
    EXPECT_FLOAT_EQ(grid.OffsetY(), 330.0f);
    // Points between -220 and 0 after the offset fall into column 0 (truncation toward zero); points too
    // far for an int are outside.
    EXPECT_EQ(grid.ColumnOf(-550.0f - 100.0f), 0);
    EXPECT_EQ(grid.ColumnOf(0.0f), 2);
    EXPECT_FALSE(grid.Inside(grid.ColumnOf(3e38f), 0));
    EXPECT_FALSE(grid.Inside(grid.ColumnOf(-3e38f), 0));
    EXPECT_FALSE(grid.Inside(grid.ColumnOf(kNaN), 0));

    const struct {
        float x, y;
    } bad[] = {{-500.0f, 100.0f}, {100.0f, -221.0f}, {kNaN, 100.0f}, {100.0f, kInf}, {1e9f, 1e9f}};
    for (const auto& size : bad) {
        CLogCapture log;
        grid.Build(1000.0f, 500.0f);
        grid.Build(size.x, size.y);
        EXPECT_EQ(grid.Width() * grid.Height(), 0) << size.x << " x " << size.y;
        EXPECT_NE(log.Joined().find("SetLevelSize"), std::string::npos) << size.x << " x " << size.y;
        CActor* actor = Make(0.0f, 0.0f);
        FileByCircle(actor);
        CGridIterator walk(grid, 0.0f, 0.0f, 1000.0f);
        EXPECT_EQ(walk.GetCurrent(), nullptr);
        EXPECT_FALSE(grid.ObjectCellRange(actor).valid);
    }
}

TEST_F(GridTest, RingsRunFromTheStartCellOutwardInTheirFixedOrder) {
    grid.Build(1000.0f, 1000.0f);  // 5 x 5
    FillEveryCell();
    CGridIterator walk(grid, TStartCell{2, 2}, 220.0f);
    const auto cells = WalkCells(walk);
    const std::vector<std::pair<std::int64_t, std::int64_t>> first = {{2, 2}, {3, 2}, {3, 1}, {2, 1}, {1, 1},
                                                                      {1, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}};
    ASSERT_EQ(cells.size(), 25u);
    EXPECT_EQ(std::vector(cells.begin(), cells.begin() + 10), first);
    EXPECT_TRUE(walk.Finished());
    walk.Move();  // nothing once finished
    EXPECT_EQ(walk.GetCurrent(), nullptr);
}

TEST_F(GridTest, TheRadiusSetsTheRingsAndEveryWalkEnds) {
    grid.Build(1500.0f, 1500.0f);  // 7 x 7, start at the middle cell (3, 3)
    FillEveryCell();
    const struct {
        float radius;
        std::size_t cells;
    } rows[] = {{0.0f, 9}, {219.0f, 9}, {220.0f, 25}, {-500.0f, 9}, {kNaN, 9}, {440.0f, 49}, {3e38f, 49}, {kInf, 49}};
    for (const auto& row : rows) {
        CGridIterator walk(grid, 0.0f, 0.0f, row.radius);
        EXPECT_EQ(walk.startX, 3);
        EXPECT_EQ(WalkCells(walk).size(), row.cells) << row.radius;
    }
    // Starts far outside the grid reach only the cells that exist, and end.
    const struct {
        float x, y, radius;
        std::size_t cells;
    } outside[] = {{3e38f, 0.0f, 3e38f, 49},
                   {-3e38f, -3e38f, kInf, 49},
                   {kNaN, kNaN, 3e38f, 49},
                   {1e9f, 1e9f, 1000.0f, 0},
                   {-1000.0f, 0.0f, 0.0f, 3}};
    for (const auto& row : outside) {
        CGridIterator walk(grid, row.x, row.y, row.radius);
        EXPECT_EQ(WalkCells(walk).size(), row.cells) << row.x << ", " << row.y << " r " << row.radius;
    }
}

TEST_F(GridTest, AnActorInSeveralCellsIsGivenOncePerWalk) {
    grid.Build(1000.0f, 1000.0f);
    // Centred on the corner of four cells.
    auto [cx, cy] = CellCentre(2, 2);
    CActor* big = Make(cx + 110.0f, cy + 110.0f, 50.0f);
    FileByCircle(big);
    EXPECT_EQ(big->gridRect[0], 2);
    EXPECT_EQ(big->gridRect[2], 3);
    EXPECT_EQ(big->GetRefCount(), 5);  // the test's and one per cell
    CGridIterator walk(grid, cx, cy, 500.0f);
    std::vector<CActor*> seen;
    while (CActor* actor = walk.GetCurrent()) {
        seen.push_back(actor);
        walk.Advance();
    }
    EXPECT_EQ(seen, std::vector<CActor*>{big});
    // A walk that never takes the actor passes over none of its entries.
    CGridIterator blind(grid, cx, cy, 500.0f);
    int steps = 0;
    for (; !blind.Finished(); blind.Advance()) ++steps;
    EXPECT_EQ(steps, 4);
    grid.Unfile(big);
    EXPECT_EQ(big->GetRefCount(), 1);
}

TEST_F(GridTest, AWalkWhoseGridChangesFinishesInsteadOfReadingOutsideACell) {
    grid.Build(1000.0f, 1000.0f);
    auto [cx, cy] = CellCentre(2, 2);
    CActor* a = Make(cx, cy);
    CActor* b = Make(cx, cy);
    FileInCell(a, 2, 2);
    FileInCell(b, 2, 2);
    {
        CGridIterator walk(grid, cx, cy, 0.0f);
        ASSERT_EQ(walk.GetCurrent(), a);
        walk.Advance();
        ASSERT_EQ(walk.GetCurrent(), b);
        // The cell loses the entry the walk stands on.
        grid.Unfile(b);
        EXPECT_EQ(walk.GetCurrent(), nullptr);
        EXPECT_TRUE(walk.Finished());
    }
    {
        CGridIterator walk(grid, cx, cy, 0.0f);
        ASSERT_EQ(walk.GetCurrent(), a);
        grid.Build(500.0f, 500.0f);  // released a's cell entry and rebuilt the cells
        EXPECT_EQ(a->gridRect[0], -1);
        EXPECT_EQ(a->GetRefCount(), 1);
        walk.Advance();
        EXPECT_EQ(walk.GetCurrent(), nullptr);
    }
}

TEST_F(GridTest, ClosestQueriesStopTwoRingsBeyondTheBestAndKeepTheFirstOfEqualOnes) {
    grid.Build(2000.0f, 2000.0f);  // 10 x 10
    TTeamMatrix relations{};
    for (int i = 0; i < 16; ++i) relations[i][i] = 1;
    relations[1][2] = relations[2][1] = -1;
    auto [cx, cy] = CellCentre(4, 4);
    CActor* near = Make(cx + 10.0f, cy);
    near->teamID = 2;
    FileInCell(near, 4, 4);
    // Filed two rings away although it stands closer: the walk stops on it without testing it.
    CActor* far = Make(cx + 5.0f, cy);
    far->teamID = 2;
    FileInCell(far, 6, 5);
    CActor* later = Make(cx, cy);
    later->teamID = 2;
    FileInCell(later, 6, 6);
    EXPECT_EQ(GetClosestLivingActor(grid, relations, 1, -1, 6, cx, cy, 2000.0f), near);
    EXPECT_EQ(later->gridStamp, 0);  // never reached
    EXPECT_NE(far->gridStamp, 0);

    // Ties keep the first met; the filters are team relation, layer, kind and attackable.
    CActor* twin = Make(cx - 10.0f, cy);
    twin->teamID = 2;
    FileInCell(twin, 4, 4);
    EXPECT_EQ(GetClosestLivingActor(grid, relations, 1, -1, 6, cx, cy, 2000.0f), near);
    near->attackable = false;
    EXPECT_EQ(GetClosestLivingActor(grid, relations, 1, -1, 6, cx, cy, 2000.0f), twin);
    EXPECT_EQ(GetClosestLivingActor(grid, relations, 1, -1, 8, cx, cy, 2000.0f), nullptr);  // no shared layer
    EXPECT_EQ(GetClosestLivingActor(grid, relations, 1, 0, 6, cx, cy, 2000.0f), nullptr);
    EXPECT_EQ(GetClosestLivingActor(grid, relations, 1, -1, 6, cx, cy, 5.0f), nullptr);  // beyond the range
    // A query for a team outside the matrix finds no one.
    EXPECT_EQ(GetClosestLivingActor(grid, relations, 99, -1, 6, cx, cy, 2000.0f), nullptr);
    EXPECT_EQ(GetClosestLivingActor(grid, relations, -7, 0, 6, cx, cy, 2000.0f), nullptr);
}

// The start cell is walked first, so a far actor in it is met before a near one just across its border;
// every query still walks the next ring and returns the near one.
TEST_F(GridTest, EachClosestQueryFindsTheNearestActorJustAcrossACellBorder) {
    grid.Build(2000.0f, 2000.0f);  // 10 x 10, rebuilt empty for each border
    TTeamMatrix relations{};
    relations[1][2] = relations[2][1] = -1;
    auto [cx, cy] = CellCentre(4, 4);
    struct Border {
        const char* what;
        float dx, dy;  // from the cell's centre to the point, 10 units inside the border
        std::int32_t nearCellX, nearCellY;
    };
    const Border borders[] = {
        {"east", 100.0f, 0.0f, 5, 4},
        {"south", 0.0f, -100.0f, 4, 3},
    };
    // The three queries around the point, each with a filter every actor of the test passes.
    auto closest = [&](std::string_view query, CLocatedNamedObject* from, float x, float y) -> CActor* {
        if (query == "living") return GetClosestLivingActor(grid, relations, 1, -1, 6, x, y, 2000.0f);
        if (query == "mobile enemy") return GetClosestLivingMobileEnemyActor(grid, relations, 1, 6, x, y, 2000.0f);
        return GetClosestLivingActorInCone(grid, relations, 1, -1, from, 0.0f, 3.5f, 0.0f, 2000.0f, 6);
    };
    for (const Border& border : borders) {
        grid.Build(2000.0f, 2000.0f);
        const float px = cx + border.dx, py = cy + border.dy;
        CActor* from = Make(px, py);
        from->teamID = 1;
        FileInCell(from, 4, 4);
        // 200 away on the far side of the start cell, and 20 away across the border.
        CActor* far = Make(px - 2.0f * border.dx, py - 2.0f * border.dy);
        CActor* near = Make(px + 0.2f * border.dx, py + 0.2f * border.dy);
        for (CActor* actor : {far, near}) {
            actor->teamID = 2;
            actor->heightLayer = 2;
            actor->maximumSpeed = 10.0f;
        }
        FileInCell(far, 4, 4);
        FileInCell(near, border.nearCellX, border.nearCellY);
        for (const char* query : {"living", "mobile enemy", "cone"})
            EXPECT_EQ(closest(query, from, px, py), near) << border.what << " " << query;
    }
}

TEST_F(GridTest, MobileEnemyAndConeQueriesApplyTheirOwnFilters) {
    grid.Build(2000.0f, 2000.0f);
    TTeamMatrix relations{};
    relations[1][2] = -1;
    auto [cx, cy] = CellCentre(4, 4);
    CActor* shooter = Make(cx, cy);
    shooter->teamID = 1;
    FileInCell(shooter, 4, 4);
    CActor* still = Make(cx + 30.0f, cy);
    still->teamID = 2;
    still->maximumSpeed = 0.0f;
    FileInCell(still, 4, 4);
    CActor* boat = Make(cx + 100.0f, cy, 80.0f);
    boat->teamID = 2;
    FileInCell(boat, 4, 4);
    CActor* behind = Make(cx - 50.0f, cy);
    behind->teamID = 2;
    FileInCell(behind, 4, 4);
    EXPECT_EQ(GetClosestLivingMobileEnemyActor(grid, relations, 1, 6, cx, cy, 1000.0f), boat);  // 100 - 80 < 50
    // Heading +x with a narrow cone: the one behind is out, the still one is in.
    EXPECT_EQ(GetClosestLivingActorInCone(grid, relations, 1, -1, shooter, 0.0f, 0.3f, 0.0f, 1000.0f, 6), still);
    EXPECT_EQ(GetClosestLivingActorInCone(grid, relations, 1, -1, shooter, 0.0f, 0.3f, 40.0f, 1000.0f, 6), boat);
    EXPECT_EQ(GetClosestLivingActorInCone(grid, relations, 1, -1, shooter, 3.14159f, 0.3f, 0.0f, 1000.0f, 6), behind);
    behind->lifeStatus = 1;
    EXPECT_EQ(GetClosestLivingActorInCone(grid, relations, 1, -1, shooter, 3.14159f, 0.3f, 0.0f, 1000.0f, 6), nullptr);
    // The same collision id as the origin counts as the origin itself.
    still->collisionID = shooter->collisionID;
    EXPECT_EQ(GetClosestLivingActorInCone(grid, relations, 1, -1, shooter, 0.0f, 0.3f, 0.0f, 1000.0f, 6), boat);
    EXPECT_EQ(GetClosestLivingActorInCone(grid, relations, 1, -1, nullptr, 0.0f, 0.3f, 0.0f, 1000.0f, 6), nullptr);
}

TEST_F(GridTest, SpawnPlaceTestsEveryActorButProjectiles) {
    std::vector<CActor*> list = {Make(0.0f, 0.0f, 50.0f), Make<CProjectile>(300.0f, 0.0f, 50.0f)};
    EXPECT_FALSE(CheckPlaceForSpawn(list, 100.0f, 0.0f, 51.0f));
    EXPECT_TRUE(CheckPlaceForSpawn(list, 100.0f, 0.0f, 50.0f));  // exactly touching is free
    EXPECT_TRUE(CheckPlaceForSpawn(list, 300.0f, 0.0f, 10.0f));  // on the projectile
    list[0]->lifeStatus = 2;
    EXPECT_FALSE(CheckPlaceForSpawn(list, 100.0f, 0.0f, 51.0f));  // dead ones count
}

TEST_F(GridTest, SegmentsClearOnlyOfTheIslandOutlinesTheyMeetOnTheirLayers) {
    grid.Build(4000.0f, 4000.0f);
    std::vector<std::unique_ptr<CShape2DNode>> shapes;
    // An outline on layers `layers`, carried by `owner`.
    const auto outline = [&](CActor* owner, std::unique_ptr<CPolygon2D> polygon, std::int32_t layers) {
        auto shape = std::make_unique<CShape2DNode>();
        shape->layerMask = layers;
        shape->polygons.push_back(std::move(polygon));
        owner->shapeNodes.push_back(shape.get());
        shapes.push_back(std::move(shape));
        FileByCircle(owner);
    };
    using skerrow::test::SquareOutline;
    outline(Make<CIsland>(0.0f, 0.0f, 30.0f), SquareOutline(0.0f, 0.0f, 20.0f), 2);
    // Its radius says it reaches 5 from its centre, though its outline reaches 20.
    outline(Make<CIsland>(0.0f, 400.0f, 5.0f), SquareOutline(0.0f, 400.0f, 20.0f), 2);
    // Not an island: never in the way.
    outline(Make(300.0f, 0.0f, 30.0f), SquareOutline(300.0f, 0.0f, 20.0f), 2);
    // An island of three corners, the fewest an outline has.
    auto triangle = std::make_unique<CPolygon2D>();
    for (const D3DXVECTOR2& corner :
         {D3DXVECTOR2(-30.0f, 780.0f), D3DXVECTOR2(30.0f, 780.0f), D3DXVECTOR2(0.0f, 830.0f)})
        triangle->AddVertex(corner, 0);
    triangle->Close();
    outline(Make<CIsland>(0.0f, 800.0f, 40.0f), std::move(triangle), 2);
    struct Case {
        const char* what;
        float x0, y0, x1, y1, margin;
        std::int32_t layers;
        bool clear;
    };
    const Case cases[] = {
        {"across the outline", -100, 0, 100, 0, 0, 2, false},
        {"across it on another layer", -100, 0, 100, 0, 0, 4, true},
        {"5 above its top edge, margin 0", -100, 25, 100, 25, 0, 2, true},
        {"5 above its top edge, corners within the margin 6", -100, 25, 100, 25, 6, 2, false},
        {"5 above its top edge, margin 4", -100, 25, 100, 25, 4, 2, true},
        {"touching a corner", 20, 20, 60, 60, 0, 2, false},
        {"wholly inside", -5, 0, 5, 0, 0, 2, false},
        {"wholly inside the three-corner outline", -5, 790, 5, 790, 0, 2, false},
        {"beside the three-corner outline", 20, 820, 40, 820, 0, 2, true},
        {"a point inside", 3, 3, 3, 3, 0, 2, false},
        {"a point outside", 50, 50, 50, 50, 0, 2, true},
        {"long, its midpoint far off", -100, 0, 3500, 0, 0, 2, false},
        {"through the outline beyond the island's radius", -100, 415, 100, 415, 0, 2, true},
        {"the same, the margin bringing it within reach", -100, 415, 100, 415, 11, 2, false},
        {"across the outline of an actor that is no island", 250, 0, 350, 0, 0, 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSegmentClearOfIslands(grid, c.x0, c.y0, c.x1, c.y1, c.margin, static_cast<std::uint32_t>(c.layers)),
                  c.clear)
            << c.what;
    for (CActor* actor : actors) actor->shapeNodes.clear();
}

TEST_F(GridTest, RefilingMovesActorsBetweenCellsAndGivesBackTheMovedList) {
    grid.Build(2000.0f, 2000.0f);
    auto [cx, cy] = CellCentre(4, 4);
    CActor* boat = Make(cx, cy, 10.0f);
    CProjectile* shell = Make<CProjectile>(cx, cy);
    shell->destroyable = false;
    CProjectile* live = Make<CProjectile>(cx, cy);
    live->destroyable = true;
    CActor* dead = Make(cx, cy);
    dead->lifeStatus = 2;
    std::vector<CLocatedNamedObject*> moved;
    std::vector<CLocatedNamedObject*> spare;
    for (CActor* actor : {boat, static_cast<CActor*>(shell), static_cast<CActor*>(live), dead}) {
        actor->moved = true;
        actor->AddRef();
        moved.push_back(actor);
    }
    RefileMovedObjects(grid, moved, spare);
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(grid.Cell(4, 4), (std::vector<CActor*>{boat, live}));
    EXPECT_EQ(shell->gridRect[0], -1);  // neither destroyable nor with effects: never filed
    EXPECT_EQ(dead->gridRect[0], -1);
    for (CActor* actor : actors) {
        EXPECT_FALSE(actor->moved);
        EXPECT_EQ(actor->GetRefCount(), actor->gridRect[0] == -1 ? 1 : 2) << actor->name;
    }
    // A point that has not changed keeps the cells even when the filing was lost meanwhile.
    grid.Unfile(boat);
    moved.push_back(boat);
    boat->AddRef();
    RefileMovedObjects(grid, moved, spare);
    EXPECT_TRUE(grid.Cell(4, 4) == std::vector<CActor*>{live});
    // The lists trade places: the first list's storage is the moved list again, and the spare is empty.
    EXPECT_GE(moved.capacity(), 4u);
    EXPECT_TRUE(spare.empty());
    // A real move refiles; off the grid the actor leaves every cell.
    boat->position.x += 220.0f;
    boat->AddRef();
    moved.push_back(boat);
    RefileMovedObjects(grid, moved, spare);
    EXPECT_EQ(grid.Cell(5, 4), std::vector<CActor*>{boat});
    boat->position.x = 5000.0f;
    boat->AddRef();
    moved.push_back(boat);
    RefileMovedObjects(grid, moved, spare);
    EXPECT_TRUE(grid.Cell(5, 4).empty());
    EXPECT_EQ(boat->gridRect[0], -1);
    EXPECT_EQ(boat->GetRefCount(), 1);
    // A projectile leaving the grid is taken out without the equality test.
    live->position.x = -5000.0f;
    live->AddRef();
    moved.push_back(live);
    RefileMovedObjects(grid, moved, spare);
    EXPECT_TRUE(grid.Cell(4, 4).empty());
    EXPECT_EQ(live->GetRefCount(), 1);
}

}  // namespace
