// The game's side of its players: the slot recorded in a player, the pad each player steers with after
// the slots move, the player handed to the profile, the ships the application asks for, and the squads
// that die with the game.

#include <cmath>
#include <string>

#include "actors/Actor.h"
#include "actors/Player.h"
#include "app/App.h"
#include "game/GameWorldFixture.h"
#include "input/XboxGamepadInput.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"

namespace {

class GamePlayers : public gametest::GameWorldWithApp {
protected:
    void SetUp() override {
        GameWorldWithApp::SetUp();
        AddClassScript("_hero.sc",
                       "string GetCPPClassName() { return \"CPlayer\"; }\n"
                       "string GetGameClassName() { return \"hero\"; }\n");
        AddClassScript("_boat.sc",
                       "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                       "string GetGameClassName() { return \"boat\"; }\n");
    }
    CPlayer* Hero() {
        CPlayer* player = AsPlayer(game->CreateActor("hero"));
        EXPECT_NE(player, nullptr);
        return player;
    }
};

TEST_F(GamePlayers, APlayerKeepsItsIndexAndItsPadWhenTheSlotsMoveDown) {
    CCamera camera;
    CCamera* previousCamera = ei.mainCamera;
    ei.mainCamera = &camera;
    camera.fovX = camera.fovY = 1.0f;
    const D3DXVECTOR3 eye(0.0f, 0.0f, 1000.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&camera.view, &eye, &at, &up);
    D3DXMatrixInverse(&camera.invView, nullptr, &camera.view);
    D3DXMatrixPerspectiveFovLH(&camera.projection, 1.0f, 1.0f, 10.0f, 5000.0f);
    camera.UpdateMatrices();

    CPlayer* first = Hero();
    CPlayer* hero = Hero();
    game->SetPlayer(1, first);
    game->SetPlayer(2, hero);
    EXPECT_EQ(first->playerIndex, 1);
    EXPECT_EQ(hero->playerIndex, 2);
    game->SetPlayer(1, nullptr);
    ASSERT_EQ(game->players[1], hero);
    EXPECT_EQ(hero->playerIndex, 2);

    // Straight down, a screen angle a steers along pi - a: only pad 2 is turned.
    CXboxGamepadInput& own = app.GetGamepadRecord(2);
    CXboxGamepadInput& slot = app.GetGamepadRecord(1);
    own.xboxL_Angle = 0.3f;
    slot.xboxL_Angle = 0.3f;
    game->Tick(0.1f);
    EXPECT_NEAR(own.xboxL_Angle, 3.1415927f - 0.3f, 1e-3f);
    EXPECT_FLOAT_EQ(slot.xboxL_Angle, 0.3f);

    // An index a script set outside the pads steers nothing.
    hero->playerIndex = 9;
    own.xboxL_Angle = 0.3f;
    game->Tick(0.1f);
    EXPECT_FLOAT_EQ(own.xboxL_Angle, 0.3f);
    EXPECT_FLOAT_EQ(slot.xboxL_Angle, 0.3f);

    ei.mainCamera = previousCamera;
    game->SetPlayer(1, nullptr);
}

TEST_F(GamePlayers, TheProfileIsHandedOnlyASlotsPlayer) {
    CPlayer* hero = Hero();
    CActor* boat = game->CreateActor("boat");
    game->SetPlayer(0, hero);
    game->SetPlayer(2, boat);
    EXPECT_EQ(game->GetProfilePlayer(0), static_cast<IProfilePlayer*>(hero));
    for (std::int32_t slot : {-1, 1, 2, 4}) EXPECT_EQ(game->GetProfilePlayer(slot), nullptr) << slot;

    // The application's ships come from the game; the player's list owns them.
    auto* ship = dynamic_cast<CPlayerShip*>(app.CreatePlayerShip());
    ASSERT_NE(ship, nullptr);
    hero->AddShip(ship);
    IProfilePlayer* profile = game->GetProfilePlayer(0);
    EXPECT_EQ(profile->GetShip(0), static_cast<IProfileShip*>(ship));
    profile->GetShip(0)->EquipWeapon("Gun");
    EXPECT_EQ(ship->equipedWeapons, std::vector<std::string>{"Gun"});
    TPlayerStatistics statistics;
    statistics.totalKills = 4;
    statistics.campaignScore = 30;
    statistics.episodeEndScore = 20;
    statistics.episodeDeaths = 2;
    profile->SetStatistics(statistics);
    profile->AddCollectedCollectibles(3);
    profile->AddCollectedCollectibles(2);
    EXPECT_EQ(hero->killsTotal, 4);
    EXPECT_EQ(hero->score, 30);
    EXPECT_EQ(hero->episodeEndScore, 20);
    EXPECT_EQ(hero->episodeDeaths, 2);
    EXPECT_EQ(hero->totalCollectibles, 5);
    EXPECT_EQ(profile->GetPlayerScript(), hero->GetScript());
    game->SetPlayer(2, nullptr);
    game->SetPlayer(0, nullptr);
}

TEST_F(GamePlayers, TheGamesEndKillsEachPlayersSquad) {
    CPlayer* hero = Hero();
    game->SetPlayer(0, hero);
    auto* member = new CActor("");
    member->AddRef();
    hero->AddSquadMember(member);
    EXPECT_EQ(member->GetRefCount(), 2);
    game.reset();
    EXPECT_EQ(member->lifeStatus, 2);
    EXPECT_EQ(member->GetRefCount(), 1);
    member->Release();
}

}  // namespace
