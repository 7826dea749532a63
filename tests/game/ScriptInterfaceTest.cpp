#include "actors/Actor.h"
#include "game/GameWorldFixture.h"

namespace {

using gametest::GameWorld;

TEST_F(GameWorld, InitRunsBeforeTheFactoryNamesTheObject) {
    AddClassScript("_boat.sc",
                   "CActor this;\n"
                   "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                   "string GetGameClassName() { return \"Boat\"; }\n"
                   "void Init() { seen = this.name + \"/\" + this.gameClassName; inits = inits + 1; }\n");
    CActor* boat = game->CreateActor("BOAT");
    ASSERT_NE(boat, nullptr);
    EXPECT_EQ(GameString("seen"), "gameclass/");
    EXPECT_EQ(boat->gameClassName, "boat");
    // A script without "this" still runs its Init.
    AddClassScript("_raft.sc",
                   "string GetCPPClassName() { return \"CActor\"; }\n"
                   "string GetGameClassName() { return \"raft\"; }\n"
                   "void Init() { inits = inits + 1; }\n");
    ASSERT_NE(game->CreateActor("raft"), nullptr);
    EXPECT_EQ(GameInt("inits"), 2);
}

TEST_F(GameWorld, OnDestroyThatTakesAndDropsReferencesDeletesOnce) {
    AddClassScript("_boat.sc",
                   "CActor this;\n"
                   "string GetCPPClassName() { return \"CActor\"; }\n"
                   "string GetGameClassName() { return \"boat\"; }\n"
                   "void OnDestroy() { this.AddRef(); this.AddRef(); this.Release(); this.Release();\n"
                   "  destroyed = destroyed + 1; }\n");
    CActor* boat = game->CreateActor("boat");
    ASSERT_NE(boat, nullptr);
    game->TearDownMission();  // the last reference; ASan sees a second delete or a leak
    EXPECT_EQ(GameInt("destroyed"), 1);
}

TEST_F(GameWorld, InitOnlySettersCalledFromAnotherFunctionReport) {
    AddClassScript("_ship.sc",
                   "CActor this;\n"
                   "string GetCPPClassName() { return \"CActor\"; }\n"
                   "string GetGameClassName() { return \"ship\"; }\n"
                   "void Init() { this.SetTickableInInit(false); }\n"
                   "void Later() { this.SetDestroyableInInit(false); }\n");
    CLogCapture log;
    CActor* ship = game->CreateActor("ship");
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(log.Joined(), "");
    // The flag set in Init keeps the game from listing it as tickable.
    EXPECT_FALSE(ship->tickable);
    EXPECT_TRUE(game->tickableActors.empty());
    EXPECT_TRUE(ossel::CallScriptFunction(ship->GetScript(), "Later", ossel::NoArgs, true));
    EXPECT_NE(log.Joined().find("SetDestroyableInInit called from Later in class ship"), std::string::npos);
    EXPECT_FALSE(ship->destroyable);
}

TEST_F(GameWorld, ScriptsCallTheirOwnFunctionsByName) {
    AddClassScript("_calc.sc",
                   "CActor this;\n"
                   "string GetCPPClassName() { return \"CActor\"; }\n"
                   "string GetGameClassName() { return \"calc\"; }\n"
                   "int Twice(float x) { return x * 2; }\n"
                   "float Half(int n) { return n / 2.0; }\n"
                   "string Hello() { return \"hi\"; }\n"
                   "int Run() { return this.ScriptFunc(\"Twice\", 2) * 100 + this.ScriptFunc(\"twice\", 2); }\n"
                   "int RunFloat() { return this.ScriptFuncFloat(\"Half\", 3) * 10; }\n"
                   "string RunString() { return this.ScriptFuncString(\"Hello\") + this.ScriptFuncString(\"Nope\"); }\n"
                   "bool Exists() { return this.ScriptFuncExists(\"twice\"); }\n"
                   "int Base() { return this.ScriptFuncInt(\"BaseOnly\"); }\n");
    CActor* calc = game->CreateActor("calc");
    ASSERT_NE(calc, nullptr);
    ossel::CScript* script = calc->GetScript();
    auto* vm = skerrow::test::SharedScriptMachine();
    std::int32_t n = 0;
    ossel::RInvoke(script->FindFunction("Run"), script, vm, &n);
    EXPECT_EQ(n, 400 - 1);  // 2 passed to a float parameter; the lower-case name finds nothing
    ossel::RInvoke(script->FindFunction("RunFloat"), script, vm, &n);
    EXPECT_EQ(n, 15);
    std::string s;
    ossel::RInvoke(script->FindFunction("RunString"), script, vm, &s);
    EXPECT_EQ(s, "hi");
    bool exists = false;
    ossel::RInvoke(script->FindFunction("Exists"), script, vm, &exists);
    EXPECT_TRUE(exists);
    ossel::RInvoke(script->FindFunction("Base"), script, vm, &n);
    EXPECT_EQ(n, 41);
}

TEST_F(GameWorld, AssigningAVectorPropertyCopiesIntoTheObjectsOwnVector) {
    AddClassScript("_mover.sc",
                   "CActor this;\n"
                   "string GetCPPClassName() { return \"CActor\"; }\n"
                   "string GetGameClassName() { return \"mover\"; }\n"
                   "void Move() { this.position = this.center; this.position.x = 7; this.teamID = 9; }\n"
                   "void Place() { this.SetPosition3(1, 2, 3); }\n");
    CActor* mover = game->CreateActor("mover");
    ASSERT_NE(mover, nullptr);
    mover->center.y = 4.0f;
    ASSERT_TRUE(ossel::CallScriptFunction(mover->GetScript(), "Move", ossel::NoArgs, true));
    // The position took the centre's values; changing it afterwards leaves the centre alone.
    EXPECT_FLOAT_EQ(mover->position.x, 7.0f);
    EXPECT_FLOAT_EQ(mover->position.y, 4.0f);
    EXPECT_FLOAT_EQ(mover->center.x, 0.0f);
    EXPECT_EQ(mover->teamID, 9);
    EXPECT_TRUE(game->movedObjects.empty());  // assigning a property has no side effect
    ASSERT_TRUE(ossel::CallScriptFunction(mover->GetScript(), "Place", ossel::NoArgs, true));
    EXPECT_FLOAT_EQ(mover->position.z, 3.0f);
    EXPECT_EQ(game->movedObjects.size(), 1u);
}

}  // namespace
