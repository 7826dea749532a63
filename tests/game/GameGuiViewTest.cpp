// The game as the GUI reads it: the view the game installs and removes, the objects its grid walk hands
// the radar, and the radar's picture of a mission drawn from them.

#include "game/GameGuiView.h"

#include <gtest/gtest.h>

#include <memory>

#include "GameWorldFixture.h"
#include "actors/Actor.h"
#include "actors/Shape2DNode.h"
#include "gui/GuiRadar.h"

namespace {

using gametest::GameWorld;

TEST_F(GameWorld, TheGameInstallsItsViewForTheGuiAndRemovesItWhenItGoes) {
    IGuiGameView* view = GuiGameView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view, static_cast<IGuiGameView*>(game->guiView.get()));
    EXPECT_EQ(view->GetRadarRenderTarget(), game->localRenderTarget);
    EXPECT_EQ(view->GetTerrainCollision(), game->terrainCollision);
    EXPECT_EQ(view->GetMissionLoadingTip(), game->GetMissionLoadingTip());
    EXPECT_FALSE(view->IsSkippingCutscene());
    game->skippingCutscene = true;
    EXPECT_TRUE(view->IsSkippingCutscene());
    game->skippingCutscene = false;
    game->cameraFocus = {30, -40, 5};
    EXPECT_EQ(view->GetCameraFocus(), D3DXVECTOR2(30, -40));
    std::vector<TRadarGroupView> groups;
    EXPECT_FALSE(view->CollectRadarGroups(1, groups));
    game.reset();
    EXPECT_EQ(GuiGameView(), nullptr);
}

// The radar's mission: a level of 4000 with a boat class, and the enemy the radar draws.
class RadarWorld : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        AddClassScript("_boat.sc",
                       "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                       "string GetGameClassName() { return \"boat\"; }\n");
        game->SetLevelSize(4000.0f, 4000.0f);
    }

    // A boat of a team hostile to the player's team 1, 1000 east of the centre, facing north.
    CActor* CreateEnemyBoat() {
        CActor* enemy = game->CreateActor("boat");
        if (enemy == nullptr) return nullptr;
        enemy->teamID = 5;
        game->teamRelation[5][1] = -1;
        enemy->SetPosition(1000.0f, 0.0f);
        enemy->modelRotation = 0.0f;
        return enemy;
    }
};

TEST_F(RadarWorld, TheRadarDrawsAnEnemyOfTheGameAsARedTriangle) {
    CActor* enemy = CreateEnemyBoat();
    CActor* friendOfNoOne = game->CreateActor("boat");
    ASSERT_NE(enemy, nullptr);
    ASSERT_NE(friendOfNoOne, nullptr);
    friendOfNoOne->teamID = 6;
    game->teamRelation[6][1] = 0;
    friendOfNoOne->SetPosition(-500.0f, 0.0f);
    game->RefileMovedObjects();
    game->cameraFocus = {0, 0, 0};

    // What the walk hands out of each.
    std::vector<TRadarObjectView> seen;
    GuiGameView()->WalkGrid(0, 0, 2000, [&](TRadarObjectView& o) { seen.push_back(o); });
    ASSERT_EQ(seen.size(), 2u);
    const auto& e = seen[0].object == enemy ? seen[0] : seen[1];
    EXPECT_EQ(e.typeCode, 3);
    EXPECT_EQ(e.teamRelation, -1);
    EXPECT_TRUE(e.visibleOnRadar);
    EXPECT_EQ(e.position.x, 1000.0f);
    EXPECT_EQ(e.radarStamp, &enemy->radarStamp);

    // The radar's strip of this frame: the enemy alone, stamped.
    CGuiRadar radar;
    radar.PreRender();
    const CRadarVertexRing& ring = RadarVertexRing();
    ASSERT_EQ(ring.Count(), 4);
    EXPECT_EQ(enemy->radarStamp, ring.Stamp());
    EXPECT_NE(friendOfNoOne->radarStamp, ring.Stamp());
    EXPECT_NEAR(ring.Block()[0].x, 393.0f, 1e-3f);
    EXPECT_NEAR(ring.Block()[0].y, 256.0f, 1e-3f);
    EXPECT_EQ(ring.Block()[0].colour, 0xFFFF0000u);

    // A radar group of the game's own reaches the radar through the game's view: its member's position
    // in the group's colour, stamped; once the member has died, the next frame drops it with its group
    // and gives its reference back.
    const std::int32_t references = enemy->GetRefCount();
    const std::int32_t group = game->radarGroups.Add(enemy, 0xFF00FF00u);
    ASSERT_NE(group, 0);
    EXPECT_EQ(enemy->GetRefCount(), references + 1);
    std::vector<TRadarGroupView> groups;
    ASSERT_TRUE(GuiGameView()->CollectRadarGroups(77, groups));
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].positions.size(), 1u);
    EXPECT_EQ(groups[0].positions[0], D3DXVECTOR2(1000.0f, 0.0f));
    EXPECT_EQ(groups[0].color, 0xFF00FF00u);
    EXPECT_EQ(enemy->radarStamp, 77);
    enemy->lifeStatus = 2;
    radar.PreRender();
    EXPECT_TRUE(game->radarGroups.Groups().empty());
    EXPECT_EQ(enemy->GetRefCount(), references);
}

// An island of the game is land on the radar: its shape's polygon joins the strip in the island's radar
// colour, read through the game's view of the actor, beside the enemy's triangle.
TEST_F(RadarWorld, TheRadarDrawsAnIslandOfTheGameFromItsShape) {
    AddClassScript("_island.sc",
                   "string GetCPPClassName() { return \"CIsland\"; }\n"
                   "string GetGameClassName() { return \"island\"; }\n");
    CActor* island = game->CreateActor("island");
    CActor* enemy = CreateEnemyBoat();
    ASSERT_NE(island, nullptr);
    ASSERT_NE(enemy, nullptr);
    ASSERT_EQ(island->GetTypeCode(), 8);
    island->SetPosition(0.0f, 500.0f);
    island->radarColor = static_cast<std::int32_t>(0xFF00FF00u);

    // A square of 200 around the island's place, as its model's shape node would carry it.
    CShape2DNode shape;
    auto square = std::make_unique<CPolygon2D>();
    for (const D3DXVECTOR2 corner :
         {D3DXVECTOR2(-100, 400), D3DXVECTOR2(100, 400), D3DXVECTOR2(100, 600), D3DXVECTOR2(-100, 600)})
        square->AddVertex(corner, 0);
    square->Close();
    shape.polygons.push_back(std::move(square));
    island->shapeNodes.push_back(&shape);
    game->RefileMovedObjects();
    game->cameraFocus = {0, 0, 0};

    CGuiRadar radar;
    radar.PreRender();
    const CRadarVertexRing& ring = RadarVertexRing();
    std::int32_t land = 0, ship = 0;
    for (std::int32_t i = 0; i < ring.Count(); ++i) {
        // Land is drawn with alpha 0.
        if (ring.Block()[i].colour == 0x0000FF00u) ++land;
        if (ring.Block()[i].colour == 0xFFFF0000u) ++ship;
    }
    // The four corners and the repeated last one that joins the ship behind them into one strip.
    EXPECT_EQ(land, 5);
    // The square's first corner, 400 north and 100 west of the focus, in the picture's pixels.
    EXPECT_NEAR(ring.Block()[0].x, 256.0f - 256.0f * 100.0f / CGuiRadar::kRange, 1e-3f);
    EXPECT_NEAR(ring.Block()[0].y, 256.0f - 256.0f * 400.0f / CGuiRadar::kRange, 1e-3f);
    EXPECT_GE(ship, 3);
    EXPECT_EQ(island->radarStamp, ring.Stamp());
    island->shapeNodes.clear();
}

}  // namespace
