/*
 * Exercises the script bridge between class scripts, the game script and the C++ actor and game
 * objects. The GameWorld fixture supplies AddClassScript, the game, and GameInt and GameString,
 * which read the game script's globals. A class script is registered before CreateActor makes an
 * actor of that class. The first group of tests drives each actor's own script: the Init and
 * OnDestroy hooks, init-only setters, calls of script functions by name, and property assignment.
 * GameMembers swaps in a game script whose global `game` is bound to the C++ game in SetUp, and
 * its tests run that script's functions through Call.
 */
#include "actors/Actor.h"
#include "game/GameWorldFixture.h"
#include "game/ScriptCalls.h"

namespace {

using gametest::GameWorld;

// Init records this.name and this.gameClassName. The expected "gameclass/" shows that at Init time
// the name still reads "gameclass" and the game class name is still empty, so both are filled in
// after Init returns.
TEST_F(GameWorld, InitRunsBeforeTheFactoryNamesTheObject) {
    AddClassScript("_boat.sc",
                   "CActor this;\n"
                   "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                   "string GetGameClassName() { return \"Boat\"; }\n"
                   "void Init() { seen = this.name + \"/\" + this.gameClassName; inits = inits + 1; }\n");
    CActor* boat = game->CreateActor("BOAT");
    ASSERT_NE(boat, nullptr);
    EXPECT_EQ(GameString("seen"), "gameclass/");
    // The class was asked for as "BOAT" and the script returns "Boat", yet the stored name is
    // "boat": matching and storage are both in lower case.
    EXPECT_EQ(boat->gameClassName, "boat");
    // A script without "this" still runs its Init.
    AddClassScript("_raft.sc",
                   "string GetCPPClassName() { return \"CActor\"; }\n"
                   "string GetGameClassName() { return \"raft\"; }\n"
                   "void Init() { inits = inits + 1; }\n");
    ASSERT_NE(game->CreateActor("raft"), nullptr);
    // inits is a game-script global that each Init bumps once per created actor, so the boat and
    // the raft give 2.
    EXPECT_EQ(GameInt("inits"), 2);
}

// OnDestroy takes two references and gives both back while the object is already going away. The
// count must not reach zero again inside it and start a second destruction, so destroyed ends at
// 1.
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

// Each setter is meant for Init. Called from Init it is silent. Called from any other function it
// logs the function and class names, yet the flag still changes, as the destroyable check at the
// end shows.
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
    // Later runs outside creation, so its setter call produces the log line checked below.
    EXPECT_TRUE(ossel::CallScriptFunction(ship->GetScript(), "Later", ossel::NoArgs, true));
    EXPECT_NE(log.Joined().find("SetDestroyableInInit called from Later in class ship"), std::string::npos);
    EXPECT_FALSE(ship->destroyable);
}

// ScriptFunc, ScriptFuncFloat, ScriptFuncString, ScriptFuncExists and ScriptFuncInt look functions
// up by name at run time and call them on the actor's own script.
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
    // RInvoke writes the called function's return value through its last pointer, so n, s and
    // exists serve as outputs.
    auto* vm = skerrow::test::SharedScriptMachine();
    std::int32_t n = 0;
    ossel::RInvoke(script->FindFunction("Run"), script, vm, &n);
    EXPECT_EQ(n, 400 - 1);  // 2 passed to a float parameter; the lower-case name finds nothing
    ossel::RInvoke(script->FindFunction("RunFloat"), script, vm, &n);
    // Half(3) gives 1.5, and times 10 that is 15, truncated to int on return.
    EXPECT_EQ(n, 15);
    std::string s;
    ossel::RInvoke(script->FindFunction("RunString"), script, vm, &s);
    // The missing "Nope" adds nothing, which leaves "hi".
    EXPECT_EQ(s, "hi");
    bool exists = false;
    ossel::RInvoke(script->FindFunction("Exists"), script, vm, &exists);
    // ScriptFuncExists finds "twice" although only "Twice" is defined, unlike ScriptFunc in Run.
    EXPECT_TRUE(exists);
    ossel::RInvoke(script->FindFunction("Base"), script, vm, &n);
    // BaseOnly is not defined in this class script, so the 41 comes from a function the lookup
    // reaches outside it.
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
    // Move assigns center as a whole to position, then changes position.x. center.y was set to 4
    // first, so the copied value shows in position.y.
    ASSERT_TRUE(ossel::CallScriptFunction(mover->GetScript(), "Move", ossel::NoArgs, true));
    // The position took the centre's values; changing it afterwards leaves the centre alone.
    EXPECT_FLOAT_EQ(mover->position.x, 7.0f);
    EXPECT_FLOAT_EQ(mover->position.y, 4.0f);
    EXPECT_FLOAT_EQ(mover->center.x, 0.0f);
    EXPECT_EQ(mover->teamID, 9);
    EXPECT_TRUE(game->movedObjects.empty());  // assigning a property has no side effect
    ASSERT_TRUE(ossel::CallScriptFunction(mover->GetScript(), "Place", ossel::NoArgs, true));
    EXPECT_FLOAT_EQ(mover->position.z, 3.0f);
    // SetPosition3, unlike plain property assignment, records the actor in movedObjects once.
    EXPECT_EQ(game->movedObjects.size(), 1u);
}

}  // namespace

namespace {

// A game script that reaches the game through its global `game`, as the shipped scripts do.
class GameMembers : public GameWorld {
protected:
    // The globals inits, result and text are what GameInt and GameString read back after a call.
    // Lists, Properties, Camera and ActorProperties each pack several checks into one returned or
    // stored number.
    std::string GameScriptSource() const override {
        return "CGame game;\n"
               "int inits = 0;\n"
               "int result = 0;\n"
               "string text = \"\";\n"
               "int Lists() {\n"
               "  CActor a = game.CreateActor(\"boat\"); CActor b = game.CreateActor(\"boat\");\n"
               "  game.SetTeamRelation(2, 1, 1); b.teamID = 2; game.CreateActor(\"ally\");\n"
               "  text = game.Actor(1).name;\n"
               "  if (game.Actor(3) != NULL || game.Actor(-1) != NULL || game.GetNeutralActor(5) != NULL) return -1;\n"
               "  return game.GetNumActors() * 100 + game.GetNeutralActorsNum() * 10 + game.GetAllyActorsNum();\n"
               "}\n"
               "void Properties() {\n"
               "  game.particlesEnabled = false; game.stormPower = 2.5; game.missionMessage = \"hold\";\n"
               "  CVector v = game.screenCornerTopRight; v.x = 7; game.screenCenter = v;\n"
               "  game.SetTeamRelationAsymetric(3, 4, -1);\n"
               "  result = game.GetTeamRelation(3, 4) * 10 + game.GetTeamRelation(4, 3);\n"
               "  if (game.IsValidActorClassName(\"BOAT\") && !game.IsValidActorClassName(\"gun\")) result = result + "
               "1000;\n"
               "  if (game.ShowAI()) result = result + 10000;\n"
               "}\n"
               "int Camera() {\n"
               "  CActor a = game.CreateActor(\"boat\"); CVector v = game.screenCenter;\n"
               "  game.SetCameraParameters(0.5, 1500.0); game.MoveGameCameraTo(a, 2.0);\n"
               "  game.ResetCameraPosition(); game.SetCameraPositionToTarget(a);\n"
               "  game.SetShakingCamera(v, v, v, v, 0.1, 1.0, 0.5);\n"
               "  game.SetCutsceneCamera(1.0, 2.0, 3.0, 0.5, -0.5, 0.0); game.SetCutsceneCameraAccel(0.7, 3.0);\n"
               "  game.SetCutsceneCameraExported(\"intro\", 1.0, 2.0);\n"
               "  game.DisableCutsceneCamera(); game.LoadLevelSetup(\"none.lvl\", 1.0);\n"
               "  return 1;\n"
               "}\n"
               "int ActorProperties() {\n"
               "  CActor a = game.CreateActor(\"boat\");\n"
               "  a.hasContactCallback = 300; a.isBoss = 5; a.deathParticle = \"boom\";\n"
               "  a.SetWeapon(\"gun\"); CWeapon w = a.weapon; a.weapon = NULL;\n"
               "  if (a.weapon != w || w == NULL) return -1;\n"
               "  return a.hasContactCallback * 10 + a.isBoss;\n"
               "}\n";
    }
    // The base SetUp creates gameScript, so "game" can only be bound after it. The boat script has
    // no `this`, ally moves itself into team 2 from Init, and gun is a weapon class, not an actor
    // class.
    void SetUp() override {
        GameWorld::SetUp();
        gameScript->SetGlobalObject("game", game.get());
        AddClassScript("_boat.sc",
                       "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                       "string GetGameClassName() { return \"boat\"; }\n");
        AddClassScript("_ally.sc",
                       "CActor this;\n"
                       "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                       "string GetGameClassName() { return \"ally\"; }\n"
                       "void Init() { this.teamID = 2; }\n");
        AddClassScript("_gun.sc",
                       "string GetCPPClassName() { return \"CWeapon\"; }\n"
                       "string GetGameClassName() { return \"gun\"; }\n");
    }
    // result starts at 0, and a failed call's message names the function.
    std::int32_t Call(const char* function) {
        std::int32_t result = 0;
        EXPECT_TRUE(CallScriptFunctionInt(gameScript, function, result, ossel::NoArgs)) << function;
        return result;
    }
};

TEST_F(GameMembers, ScriptsReadTheActorListsByIndexAndNothingOutsideThem) {
    // Three actors, two of them neutral: the ally was made in a friendly team, the boat whose team changed
    // stays where it was listed until the tick rebuilds the lists.
    EXPECT_EQ(Call("Lists"), 321);
    // Actor(1) in the script is the second entry of allActors.
    EXPECT_EQ(GameString("text"), game->allActors[1]->name);
}

TEST_F(GameMembers, ScriptsWriteTheGamesPropertiesAndReadTheTeams) {
    Call("Properties");
    EXPECT_FALSE(game->particlesEnabled);
    EXPECT_FLOAT_EQ(game->stormPower, 2.5f);
    EXPECT_EQ(game->missionMessage, "hold");
    // The game keeps its own vectors; the assigned one's components are copied.
    EXPECT_FLOAT_EQ(game->screenCornerTopRight->x, 7.0f);
    EXPECT_FLOAT_EQ(game->screenCenter->x, 7.0f);
    game->screenCornerTopRight->x = 0.0f;
    EXPECT_FLOAT_EQ(game->screenCenter->x, 7.0f);
    // GetTeamRelation(3, 4) is -1 and (4, 3) is left at 0, giving -10. "BOAT" is a valid actor
    // class and the weapon "gun" is not, adding 1000, and ShowAI adds 10000, for 10990 in all.
    EXPECT_EQ(GameInt("result"), 11000 - 10);
    EXPECT_TRUE(game->showAI);
}

TEST_F(GameMembers, ScriptsDriveTheCameraAndItsCutscenes) {
    // Only the state after the whole sequence is checked: the cutscene is off, there is no camera
    // target, and the shake duration comes from the last argument.
    EXPECT_EQ(Call("Camera"), 1);
    EXPECT_FLOAT_EQ(game->cameraAngle, 0.5f);
    EXPECT_FLOAT_EQ(game->cameraDistance, 1500.0f);
    EXPECT_EQ(game->cameraTarget, nullptr);
    EXPECT_EQ(game->shake.duration, 0.5);
    EXPECT_EQ(game->cutscene.current.position, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(game->cutscene.accel, 0.5f);
    EXPECT_FALSE(game->cutscene.active);
    EXPECT_EQ(game->cutscene.exportedName, "");
    EXPECT_EQ(game->levelSetupName, "");
}

// 441 splits into hasContactCallback 44 and isBoss 1. So 300 comes back as 44 (300 minus 256) and
// 5 comes back as 1, each kept in its bound type. Assigning NULL to weapon leaves the mounted
// weapon in place and logs the message checked here.
TEST_F(GameMembers, ActorPropertiesStoreAsBoundAndTheWeaponSlotRefusesAssignment) {
    CLogCapture log;
    EXPECT_EQ(Call("ActorProperties"), 441);
    EXPECT_NE(log.Joined().find("A weapon is mounted with SetWeapon"), std::string::npos);
}

}  // namespace
