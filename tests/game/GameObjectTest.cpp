#include "actors/Actor.h"
#include "app/App.h"
#include "core/DirLoader.h"
#include "game/Game.h"
#include "game/GameWorldFixture.h"
#include "scene/EngInterface.h"
#include "support/TempDir.h"

namespace {

using gametest::GameWorld;

const char* kBoat =
    "CActor this;\n"
    "string GetCPPClassName() { return \"CActorSimple\"; }\n"
    "string GetGameClassName() { return \"Boat\"; }\n"
    "void Init() { seenInit = this.name; }\n";
const char* kGun =
    "string GetCPPClassName() { return \"CWeapon\"; }\n"
    "string GetGameClassName() { return \"gun\"; }\n";
// Reading either of these would throw: they must never be compiled.
const char* kBroken = "this does not compile";

// The game object made and loaded as start-up does it, under an application whose scripts folder holds
// game.sc and the class scripts.
class GameObject : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        game.reset();  // the game object below brings its own game.sc
        dir.Write("scripts/game.sc",
                  "CGame game;\n"
                  "string first = \"\";\n"
                  "string second = \"\";\n"
                  "string seenInit = \"\";\n"
                  "bool missing = false;\n"
                  "void InitGame() {\n"
                  "  CActor a = game.CreateActor(\"BOAT\"); CActor b = game.CreateActor(\"BOAT\");\n"
                  "  first = a.name; second = b.name;\n"
                  "  missing = game.CreateActor(\"nothing\") == NULL && game.CreateWeapon(\"\") == NULL;\n"
                  "  game.SetTeamRelation(2, 3, 1); game.SetTeamRelationAsymetric(2, 3, 2);\n"
                  "}\n");
        dir.Write("scripts/notes.sc", kBroken);
        dir.Write("scripts/.old/_x.sc", kBroken);
        app = std::make_unique<CApp>();
        app->scriptFolder = (dir.Path() / "scripts").string();
        previousApp = gApp;
        gApp = app.get();
    }
    void TearDown() override {
        world.reset();
        gApp = previousApp;
        app.reset();
        ei.dirLoader = previousLoader;
        GameWorld::TearDown();
    }

    // Makes the game over the files written so far and loads its scripts.
    void StartGame() {
        scriptLoader.AddDirectory(dir.Str(), true);
        previousLoader = ei.dirLoader;
        ei.dirLoader = &scriptLoader;
        world = std::make_unique<CGame>();
        script = world->GetGameScript();
        ASSERT_NE(script, nullptr);
        // No application script here to hand the game to its scripts.
        script->SetGlobalObject("game", world.get());
        world->LoadScripts();
    }

    std::string StringGlobal(const char* name) {
        return ossel::ToStdString(ossel::SlotToPtr<ossel::CStringObject>(script->GetGlobal(name)));
    }

    skerrow::test::TempDir dir;
    CDirLoader scriptLoader;
    CDirLoader* previousLoader = nullptr;
    std::unique_ptr<CApp> app;
    CApp* previousApp = nullptr;
    std::unique_ptr<CGame> world;
    ossel::CScript* script = nullptr;
};

TEST_F(GameObject, LoadScriptsRegistersTheClassScriptsAndInitGameMakesTwoBoats) {
    dir.Write("scripts/_boat.sc", kBoat);
    dir.Write("scripts/_Gun.SC", kGun);
    CLogCapture log;
    StartGame();
    EXPECT_EQ(world->actorRegistry.count("boat"), 1u);
    EXPECT_EQ(world->weaponRegistry.count("gun"), 1u);
    EXPECT_EQ(world->scriptCache.size(), 2u);
    const std::string first = StringGlobal("first");
    const std::string second = StringGlobal("second");
    // The counters never reset, so only the difference is fixed here.
    ASSERT_EQ(first.rfind("boat", 0), 0u);
    EXPECT_EQ(second, "boat" + std::to_string(std::stoi(first.substr(4)) + 1));
    // Init runs before the factory names the object.
    EXPECT_EQ(StringGlobal("seenInit"), "gameclass");
    CActor* boat = world->GetActor(first);
    ASSERT_NE(boat, nullptr);
    EXPECT_EQ(boat->gameClassName, "boat");
    EXPECT_EQ(boat->soundClassName, "Boat");
    ASSERT_EQ(world->neutralActors.size(), 2u);
    EXPECT_EQ(world->neutralActors[0], boat);
    EXPECT_NE(ossel::SlotToInt(script->GetGlobal("missing")), 0);
    const std::string reports = log.Joined();
    EXPECT_NE(reports.find("Error: Can not create ACTOR called nothing"), std::string::npos);
    EXPECT_EQ(reports.find("WEAPON"), std::string::npos);
    EXPECT_EQ(world->teamRelation[2][3], 2);
    EXPECT_EQ(world->teamRelation[3][2], 1);
}

}  // namespace
