// Path following over a small path graph: four squares in a row from x = 0 to 400 (nodes 0 to 3), a bay
// above the second square (node 4) and a square of another sea (node 5).

#include "actors/AIPath.h"

#include <gtest/gtest.h>

#include <string>

#include "actors/PathGraph.h"
#include "actors/PathFiles.h"
#include "core/LogFile.h"

namespace {

using actortest::ReadPathFile;

D3DXVECTOR3 At(float x, float y, float z = 0.0f) { return D3DXVECTOR3(x, y, z); }

class AIPathTest : public ::testing::Test {
protected:
    void SetUp() override { graph.LoadText(ReadPathFile("corridor.ai").c_str(), "corridor.ai"); }
    void TearDown() override { path->Release(); }

    // One query for a ship of radius 5; the waypoint lands in `out`.
    bool Ask(const D3DXVECTOR3& from, const D3DXVECTOR3& target, CPathGraph* g = nullptr) {
        return path->Waypoint(g ? g : &graph, 5.0f, out, from, target);
    }
    void ExpectOut(const D3DXVECTOR3& expected) {
        EXPECT_FLOAT_EQ(out.x, expected.x);
        EXPECT_FLOAT_EQ(out.y, expected.y);
        EXPECT_FLOAT_EQ(out.z, expected.z);
    }

    CPathGraph graph{CPathGraph::TEmpty{}};
    CAIPath* path = new CAIPath();
    D3DXVECTOR3 out{-1.0f, -1.0f, -1.0f};
};

TEST_F(AIPathTest, WithoutAGraphOrInOneNodeTheTargetItselfAndNoRoute) {
    CPathGraph empty{CPathGraph::TEmpty{}};
    const D3DXVECTOR3 target = At(80, 30, 5);
    EXPECT_TRUE(path->Waypoint(nullptr, 5.0f, out, At(20, 50), target));
    ExpectOut(target);
    EXPECT_TRUE(Ask(At(20, 50), target, &empty));
    ExpectOut(target);
    // Owner and target in node 0: no search is made.
    EXPECT_TRUE(Ask(At(20, 50), target));
    ExpectOut(target);
    EXPECT_TRUE(path->nodeId.empty());
    EXPECT_TRUE(path->points.empty());
}

TEST_F(AIPathTest, RouteRunsThroughThePortalsAndLooksAheadOnePointPerCall) {
    const D3DXVECTOR3 target = At(350, 50, 3);
    // The whole corridor is in plain sight, yet each call skips only one point.
    EXPECT_FALSE(Ask(At(50, 50), target));
    EXPECT_EQ(path->nodeId, (std::vector<std::int32_t>{0, 1, 2, 3}));
    ASSERT_EQ(path->points.size(), 4u);
    EXPECT_FLOAT_EQ(path->points[0].x, 100.0f);
    EXPECT_FLOAT_EQ(path->points[2].x, 300.0f);
    EXPECT_EQ(path->pointIndex, 1);
    ExpectOut(At(200, 50, 3));
    EXPECT_FALSE(Ask(At(50, 50), target));
    ExpectOut(At(300, 50, 3));
    EXPECT_TRUE(Ask(At(50, 50), target));
    ExpectOut(target);
}

TEST_F(AIPathTest, ALookAheadPastAWallIsNotTaken) {
    // From the far corner of node 0 the bay's portal mid lies behind node 0's top wall for this radius.
    EXPECT_FALSE(path->Waypoint(&graph, 5.0f, out, At(2, 97), At(150, 150)));
    EXPECT_EQ(path->nodeId, (std::vector<std::int32_t>{0, 1, 4}));
    EXPECT_EQ(path->pointIndex, 0);
    ExpectOut(At(100, 50));
}

TEST_F(AIPathTest, ATargetMovingIntoANodeOnTheRouteCutsIt) {
    Ask(At(50, 50), At(350, 50));
    const D3DXVECTOR3 nearer = At(250, 60);
    Ask(At(50, 50), nearer);
    EXPECT_EQ(path->nodeId, (std::vector<std::int32_t>{0, 1, 2}));
    ASSERT_EQ(path->points.size(), path->nodeId.size());
    EXPECT_FLOAT_EQ(path->points.back().x, 250.0f);
    EXPECT_FLOAT_EQ(path->points.back().y, 60.0f);
}

TEST_F(AIPathTest, ATargetMovingWithinTheLastNodeKeepsTheRouteAndMovesItsEnd) {
    Ask(At(50, 50), At(350, 50));
    Ask(At(50, 50), At(380, 20));
    EXPECT_EQ(path->nodeId, (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_FLOAT_EQ(path->points.back().x, 380.0f);
    EXPECT_FLOAT_EQ(path->points.back().y, 20.0f);
    EXPECT_EQ(path->pointIndex, 2);
}

TEST_F(AIPathTest, TheOwnerFurtherAlongReentersTheRouteAndLeavingItSidewaysSearchesAgain) {
    Ask(At(50, 50), At(350, 50));
    // Into node 2, which is on the route: kept, steering from there on.
    Ask(At(250, 50), At(350, 50));
    EXPECT_EQ(path->nodeId, (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(path->pointIndex, 3);
    // Into the bay, which is not: a new route from there.
    EXPECT_FALSE(Ask(At(150, 150), At(350, 50)));
    EXPECT_EQ(path->nodeId, (std::vector<std::int32_t>{4, 1, 2, 3}));
    EXPECT_EQ(path->pointIndex, 1);
    ExpectOut(At(200, 50));
}

TEST_F(AIPathTest, NoRouteGivesTheOwnersOwnPositionAndLeavesTheCache) {
    Ask(At(50, 50), At(350, 50));
    const std::vector<std::int32_t> before = path->nodeId;
    const D3DXVECTOR3 from = At(50, 50, 2);
    EXPECT_FALSE(Ask(from, At(1050, 50)));
    ExpectOut(from);
    EXPECT_EQ(path->nodeId, before);
}

TEST_F(AIPathTest, ARouteOfAnOlderGraphIsDroppedNotIndexed) {
    Ask(At(50, 50), At(350, 50));
    ASSERT_EQ(path->nodeId.back(), 3);
    // Reloaded with the three-square file: node 3 no longer exists.
    graph.LoadText(ReadPathFile("squares.ai").c_str(), "squares.ai");
    EXPECT_TRUE(Ask(At(50, 50), At(150, 50)));
    EXPECT_EQ(path->nodeId, (std::vector<std::int32_t>{0, 1}));
    ExpectOut(At(150, 50));
}

}  // namespace
