/*
 * Tests cover what a new CGame sets up, which teardown hooks it runs and in what order, and what
 * it takes over at start-up from the application's options and the pending loading music. Fixtures
 * replace the game script source so that its globals record hook calls and values handed over, and
 * tests read those globals back through GameInt and GameString. The tests share global state in
 * gGame, ::GameWorld(), gApp and ei.dirLoader, and each of these is pointed at test objects and
 * restored afterwards. The scene-settings copy is also checked.
 */
#include <ode/ode.h>

#include "actors/Actor.h"
#include "app/App.h"
#include "game/GameWorldFixture.h"

namespace {

using gametest::GameWorld;

TEST_F(GameWorld, TheGameStartsWithItsDefaultsAndASettledPhysicsWorld) {
    EXPECT_EQ(gGame, game.get());
    EXPECT_EQ(::GameWorld(), static_cast<IGameWorld*>(game.get()));
    for (std::int32_t a = 0; a < kTeamCount; ++a)
        for (std::int32_t b = 0; b < kTeamCount; ++b) ASSERT_EQ(game->teamRelation[a][b], a == b ? 1 : 0);
    EXPECT_EQ(game->numPlayers, 0);
    for (CActor* player : game->players) EXPECT_EQ(player, nullptr);
    EXPECT_FLOAT_EQ(game->projectilePrediction, 1.0f);
    EXPECT_FLOAT_EQ(game->rotatedCameraOffsetType, 1.0f);
    EXPECT_FLOAT_EQ(game->cameraRotationSpeed, 1.0f);
    EXPECT_FLOAT_EQ(game->postProcessColorG, 1.0f);
    EXPECT_FLOAT_EQ(game->cameraAngle, 1.0f);
    EXPECT_FLOAT_EQ(game->cameraDistance, 1000.0f);
    EXPECT_FLOAT_EQ(game->camera.nearPlane, 50.0f);
    EXPECT_FLOAT_EQ(game->camera.farPlane, 20000.0f);
    EXPECT_TRUE(game->particlesEnabled);
    EXPECT_EQ(game->missionScript, nullptr);
    // The screen points are the game's own vectors, zero until the camera writes them.
    ASSERT_NE(game->screenCenter, nullptr);
    EXPECT_NE(game->screenCenter, game->screenCornerTopRight);
    EXPECT_FLOAT_EQ(game->screenCenter->x, 0.0f);

    ASSERT_NE(game->odeWorld, nullptr);
    ASSERT_NE(game->contactGroup, nullptr);
    // The expected values are built from float literals and then widened, so they match parameters
    // that were set from float values.
    EXPECT_DOUBLE_EQ(dWorldGetCFM(game->odeWorld), static_cast<dReal>(1e-7f));
    EXPECT_DOUBLE_EQ(dWorldGetERP(game->odeWorld), static_cast<dReal>(0.4f));
    EXPECT_DOUBLE_EQ(dWorldGetContactMaxCorrectingVel(game->odeWorld), 1000.0);
    dVector3 gravity;
    dWorldGetGravity(game->odeWorld, gravity);
    EXPECT_EQ(gravity[0], 0.0);
    EXPECT_EQ(gravity[1], 0.0);
    EXPECT_EQ(gravity[2], 0.0);
}

// A game script whose teardown hooks leave their marks on a vector that the test owns.
class GameTeardown : public GameWorld {
protected:
    // DestroyGame writes z as y + 1, so z records the value y had when that hook ran.
    std::string GameScriptSource() const override {
        return "CVector probe;\n"
               "void OnMissionDestroy() { probe.x = probe.x + 1; }\n"
               "void DestroyGame() { probe.z = probe.y + 1; }\n";
    }
};

// With x = 1 from OnMissionDestroy, the boat's OnDestroy sets y = 0 + 1 + 1 = 2, and DestroyGame
// then sets z = 2 + 1 = 3. Any other order would give different numbers.
TEST_F(GameTeardown, DestructionReleasesPlayersAndActorsBetweenTheHooks) {
    CVector probe;
    gameScript->SetGlobalObject("probe", &probe);
    AddClassScript("_boat.sc",
                   "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                   "string GetGameClassName() { return \"boat\"; }\n"
                   "void OnDestroy() { probe.y = probe.y + probe.x + 1; }\n");
    CActor* boat = game->CreateActor("boat");
    ASSERT_NE(boat, nullptr);
    // The player slot holds a reference of its own besides allActors.
    game->players[0] = boat;
    boat->AddRef();
    game->numPlayers = 1;
    game.reset();
    EXPECT_EQ(gGame, nullptr);
    EXPECT_EQ(::GameWorld(), nullptr);
    // OnMissionDestroy once, then the boat's OnDestroy once, then DestroyGame.
    EXPECT_FLOAT_EQ(probe.x, 1.0f);
    EXPECT_FLOAT_EQ(probe.y, 2.0f);
    EXPECT_FLOAT_EQ(probe.z, 3.0f);
}

}  // namespace

namespace {

// A game script that records what start-up hands it.
class GameStart : public GameWorld {
protected:
    std::string GameScriptSource() const override {
        return "int currentMusicTrack = 0;\n"
               "string played = \"\";\n"
               "string mission = \"\";\n"
               "void SetPlayedMusic(string s) { played = s; }\n"
               "void SetCommandLineMission(string m) { mission = m; }\n";
    }
    // The game is destroyed while the test's application is still gApp, and the previous
    // application is restored only after that.
    void TearDown() override {
        game.reset();
        gApp = previousApp;
        GameWorld::TearDown();
    }
    // Remakes the game under an application whose start options hold `options`.
    void RemakeGame(std::map<std::string, std::string> options) {
        game.reset();
        app = std::make_unique<CApp>();
        ei.dirLoader = &loader;  // the application installs its own
        // The options are stored before the CGame is constructed, because the constructor reads
        // them at start-up.
        app->commandLineOptions = std::move(options);
        previousApp = gApp;
        gApp = app.get();
        game = std::make_unique<CGame>();
        // The old script pointer belonged to the destroyed game, so it has to be fetched again
        // from the new one.
        gameScript = game->GetGameScript();
    }

    std::unique_ptr<CApp> app;
    CApp* previousApp = nullptr;
};

TEST_F(GameStart, WithoutMusicOrMissionOptionNothingIsHandedOver) {
    // With no options and no pending music, the script globals keep their initial values.
    RemakeGame({});
    EXPECT_EQ(GameInt("currentMusicTrack"), 0);
    EXPECT_EQ(GameString("played"), "");
    EXPECT_EQ(GameString("mission"), "");
}

TEST_F(GameStart, TheGameTakesOverTheLoadingMusicAndTheMissionOption) {
    SetStartupLoadingMusic(77);
    CLogCapture log;
    RemakeGame({{"m", "m1"}});
    // Track 77 reaches currentMusicTrack, and taking the startup music then returns 0, which shows
    // the value was used up rather than copied.
    EXPECT_EQ(GameInt("currentMusicTrack"), 77);
    EXPECT_EQ(GameString("played"), "Theme_Choir");
    EXPECT_EQ(TakeStartupLoadingMusic(), 0);
    EXPECT_EQ(GameString("mission"), "m1");
    // The suite has no arrow texture: reported, and the game is made all the same.
    EXPECT_NE(log.Joined().find("ERROR: can not find texture for arrow"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(GameWorld, CopyingTheSceneSettingsLeavesTheTargetsSkyAlone) {
    game->sceneSettings.lightColor[2] = 0.5f;
    game->sceneSettings.depthContrast = 3.0f;
    game->sceneSettings.unusedWater = 9.0f;
    game->sceneSettings.glowColor[3] = 0.25f;
    game->sceneSettings.skyTop.fileName = "stormTop.tga";
    game->sceneSettingsTarget.skySide.fileName = "calmSide.tga";
    // Light, contrast and glow values are copied into the target, but unusedWater and both sky
    // file names keep the target's own values.
    game->CopySceneSettings();
    const TSceneSettings& target = game->sceneSettingsTarget;
    EXPECT_FLOAT_EQ(target.lightColor[2], 0.5f);
    EXPECT_FLOAT_EQ(target.depthContrast, 3.0f);
    EXPECT_FLOAT_EQ(target.glowColor[3], 0.25f);
    EXPECT_FLOAT_EQ(target.unusedWater, 0.0f);
    EXPECT_EQ(target.skyTop.fileName, "");
    EXPECT_EQ(target.skySide.fileName, "calmSide.tga");
}

}  // namespace
