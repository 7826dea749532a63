#include "actors/Actor.h"
#include "core/DirLoader.h"
#include "game/Game.h"
#include "game/GameWorldFixture.h"
#include "scene/EngInterface.h"
#include "support/TempDir.h"

namespace {

using gametest::GameWorld;

// The game object over a folder of scripts: game.sc and the class scripts of the example.
class GameObject : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        game.reset();  // the game object brings its own world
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
        dir.Write("scripts/_boat.sc",
                  "CActor this;\n"
                  "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                  "string GetGameClassName() { return \"Boat\"; }\n"
                  "void Init() { seenInit = this.name; }\n");
        dir.Write("scripts/_Gun.SC",
                  "string GetCPPClassName() { return \"CWeapon\"; }\n"
                  "string GetGameClassName() { return \"gun\"; }\n");
        loader.AddDirectory(dir.Str(), true);
        previousLoader = ei.dirLoader;
        ei.dirLoader = &loader;
    }
    void TearDown() override {
        ei.dirLoader = previousLoader;
        GameWorld::TearDown();
    }

    skerrow::test::TempDir dir;
    CDirLoader loader;
    CDirLoader* previousLoader = nullptr;
};

std::string StringGlobal(ossel::CScript* script, const char* name) {
    return ossel::ToStdString(ossel::SlotToPtr<ossel::CStringObject>(script->GetGlobal(name)));
}

TEST_F(GameObject, InitGameMakesScriptedActorsThroughTheRegisteredClasses) {
    CGame world;
    ossel::CScript* script = world.GetGameScript();
    ASSERT_NE(script, nullptr);
    script->SetGlobalObject("game", &world);
    world.LoadClassScripts((dir.Path() / "scripts").string());
    CLogCapture log;
    ASSERT_TRUE(ossel::CallScriptFunction(script, "InitGame", ossel::NoArgs, true));
    const std::string first = StringGlobal(script, "first");
    const std::string second = StringGlobal(script, "second");
    ASSERT_EQ(first.rfind("boat", 0), 0u);
    EXPECT_EQ(second, "boat" + std::to_string(std::stoi(first.substr(4)) + 1));
    EXPECT_EQ(StringGlobal(script, "seenInit"), "gameclass");
    CActor* boat = world.GetActor(first);
    ASSERT_NE(boat, nullptr);
    EXPECT_EQ(boat->gameClassName, "boat");
    EXPECT_EQ(boat->soundClassName, "Boat");
    EXPECT_EQ(world.neutralActors.size(), 2u);
    EXPECT_EQ(world.weaponRegistry.count("gun"), 1u);
    EXPECT_NE(ossel::SlotToInt(script->GetGlobal("missing")), 0);
    EXPECT_NE(log.Joined().find("Error: Can not create ACTOR called nothing"), std::string::npos);
    EXPECT_EQ(world.teamRelation[2][3], 2);
    EXPECT_EQ(world.teamRelation[3][2], 1);
}

}  // namespace
