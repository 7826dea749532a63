// Objects that scripts hold and hand around: timers keep their object arguments, a timer that sets itself
// again waits for the next tick, scripts give back only the references they took, a script's delete goes
// through whatever holds the object, markers are forgotten by scripts when the mission goes, and the walks,
// generators and mission lists that scripts receive are never used after they are freed. Every test here
// touched freed memory (or never ended) before; the sanitizers are the main check.

#include <functional>
#include <string>
#include <vector>

#include "actors/EventArgs.h"
#include "app/App.h"
#include "game/GameWorldFixture.h"
#include "game/ScriptCalls.h"
#include "game/ScriptRand.h"
#include "ossel/Limits.h"
#include "ossel/PointerArrays.h"

namespace {

using gametest::GameWorld;

// Boats count their ends in the game script's `destroyed`; a gun and a pilot do the same. The mission
// script arms timers, takes and gives back references, and keeps markers and lists in its globals.
class ScriptHeldObjects : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        AddClassScript(
            "_boat.sc",
            "CActor this;\n"
            "string GetCPPClassName() { return \"CActorSimple\"; }\n"
            "string GetGameClassName() { return \"boat\"; }\n"
            "void OnDestroy() { destroyed = destroyed + 1; }\n"
            "void Seen(CActor other) { seen = seen + other.name + \":\" + string(other.lifeStatus) + \";\"; }\n"
            "void Watch(CActor other) { this.CreateTimer(1.0, \"Seen\", other); }\n"
            "void WatchSelf() { this.CreateTimer(100.0, \"Seen\", this); }\n"
            "void Again() { inits = inits + 1; this.CreateTimer(0, \"Again\"); }\n");
        AddClassScript("_gun.sc",
                       "string GetCPPClassName() { return \"CWeapon\"; }\n"
                       "string GetGameClassName() { return \"gun\"; }\n"
                       "void OnDestroy() { destroyed = destroyed + 1; }\n");
        AddClassScript("_pilot.sc",
                       "string GetCPPClassName() { return \"CController\"; }\n"
                       "string GetGameClassName() { return \"pilot\"; }\n"
                       "void OnDestroy() { destroyed = destroyed + 1; }\n");
        mission.reset(ossel::CompileScript("mission.sc", std::string(kMission), gameScript,
                                           skerrow::test::SharedScriptMachine()));
        mission->SetGlobalObject("game", game.get());
        game->missionScript = mission.get();
    }
    void TearDown() override {
        if (game) game->missionScript = nullptr;
        mission.reset();
        GameWorld::TearDown();
    }
    // The mission script is the test's, lent to the game: a teardown would delete it with the mission.
    static void TearDownKeepingScript(CGame& g) {
        ossel::CScript* lent = g.missionScript;
        g.missionScript = nullptr;
        g.TearDownMission();
        g.missionScript = lent;
    }

    static constexpr const char* kMission =
        "CGame game;\n"
        "string log = \"\";\n"
        "int fired = 0;\n"
        "CActor target;\n"
        "CNavPoint dock;\n"
        "CNavPoint[2] ports;\n"
        "CLNOArray list;\n"
        "CStringArray kept;\n"
        "void Explode(CActor t) { log = log + t.name + \":\" + string(t.lifeStatus) + \";\"; }\n"
        "int Arm() { return game.CreateTimer(2, \"Explode\", target); }\n"
        "int ArmWithGame() { return game.CreateTimer(1, \"Explode\", game); }\n"
        "int ArmWithGenerator() {\n"
        "  CScriptRand r = game.CreateRandGenerator(1);\n"
        "  int id = game.CreateTimer(1, \"Explode\", r);\n"
        "  game.ReleaseRandGenerator(r);\n"
        "  return id;\n"
        "}\n"
        "int ArmWithNull() { CActor none; return game.CreateTimer(5, \"Explode\", none); }\n"
        "void Again() { fired = fired + 1; game.CreateTimer(0, \"Again\"); }\n"
        "void StartAgain() { game.CreateTimer(0, \"Again\"); }\n"
        "void Take() { target.AddRef(); }\n"
        "void Drop() { target.Release(); }\n"
        "void Remember() { dock = game.GetNavigationPoint(\"dock\"); ports[1] = dock; list.AddItem(dock); }\n"
        "int Forgotten() { if (dock == NULL && ports[1] == NULL) return 1; return 0; }\n"
        "string Listed() { return list.GetItem(0).name; }\n"
        "int WalkTwice() {\n"
        "  CGridIterator it = game.CreateGridIterator(0.0, 0.0, 500.0); CGridIterator same = it;\n"
        "  it.Release();\n"
        "  CGridIterator next = game.CreateGridIterator(0.0, 0.0, 500.0);\n"
        "  if (it == NULL && same == NULL && next != same) { next.Release(); return 1; }\n"
        "  return 0;\n"
        "}\n"
        "int GeneratorTwice() {\n"
        "  CScriptRand r = game.CreateRandGenerator(3); CScriptRand same = r;\n"
        "  game.ReleaseRandGenerator(r); game.ReleaseRandGenerator(same);\n"
        "  CScriptRand next = game.CreateRandGenerator(4);\n"
        "  if (r == NULL && same == NULL && next != same) { game.ReleaseRandGenerator(next); return 1; }\n"
        "  return 0;\n"
        "}\n"
        "void Menu() { kept = game.GetMissionList(); }\n"
        "int TwoInOneCall() {\n"
        "  CStringArray first = game.GetMissionList();\n"
        "  CStringArray second = game.GetMissionList();\n"
        "  return first.Size() + second.Size();\n"
        "}\n";

    std::int32_t MissionInt(const char* function) {
        std::int32_t result = -99;
        EXPECT_TRUE(CallScriptFunctionInt(mission.get(), function, result, ossel::NoArgs)) << function;
        return result;
    }
    void MissionCall(const char* function) {
        EXPECT_TRUE(ossel::CallScriptFunction(mission.get(), function, ossel::NoArgs, false)) << function;
    }
    std::string MissionString(const char* global) {
        return ossel::ToStdString(ossel::SlotToPtr<ossel::CStringObject>(mission->GetGlobal(global)));
    }
    // Kills the boat and lets a tick take it out of the game.
    void KillAndRemove(CActor* boat) {
        boat->SetDead();
        game->Tick(0.1f);
        ASSERT_EQ(std::count(game->allActors.begin(), game->allActors.end(), boat), 0);
    }

    skerrow::test::ScriptPtr mission;
};

// ---- timers ----------------------------------------------------------------------------------------------

TEST_F(ScriptHeldObjects, AMissionTimerKeepsItsTargetUntilItFires) {
    CActor* boat = game->CreateActor("boat");
    const std::string name = boat->name;
    mission->SetGlobalObject("target", boat);
    EXPECT_GT(MissionInt("Arm"), 0);
    mission->SetGlobalObject("target", nullptr);
    KillAndRemove(boat);
    EXPECT_EQ(GameInt("destroyed"), 0);  // the timer still holds it
    game->time = 2.0f;
    game->Tick(0.1f);
    EXPECT_EQ(MissionString("log"), name + ":2;");  // the dead boat, whole
    EXPECT_EQ(GameInt("destroyed"), 1);             // and gone with the timer
}

TEST_F(ScriptHeldObjects, ATimerErasedAnyOtherWayGivesItsTargetBack) {
    const std::vector<std::pair<const char*, std::function<void(CGame&, std::int32_t)>>> ways = {
        {"KillTimer", [](CGame& g, std::int32_t id) { g.KillTimer(id); }},
        {"KillAllTimers", [](CGame& g, std::int32_t) { g.KillAllTimers(); }},
        {"teardown", [](CGame& g, std::int32_t) { TearDownKeepingScript(g); }},
    };
    std::int32_t ended = 0;
    for (const auto& [way, erase] : ways) {
        SCOPED_TRACE(way);
        CActor* boat = game->CreateActor("boat");
        mission->SetGlobalObject("target", boat);
        const std::int32_t id = MissionInt("Arm");
        mission->SetGlobalObject("target", nullptr);
        KillAndRemove(boat);
        EXPECT_EQ(GameInt("destroyed"), ended);
        erase(*game, id);
        EXPECT_EQ(GameInt("destroyed"), ++ended);
        EXPECT_TRUE(game->missionTimers.empty());
    }
    EXPECT_EQ(MissionString("log"), "");
}

TEST_F(ScriptHeldObjects, AnActorsTimerKeepsAnotherActorButNotItsOwner) {
    CActor* watcher = game->CreateActor("boat");
    CActor* watched = game->CreateActor("boat");
    const std::string name = watched->name;
    ASSERT_TRUE(ossel::CallScriptFunction(watcher->GetScript(), "Watch", MakeActorArgs(watched), true));
    ASSERT_TRUE(ossel::CallScriptFunction(watcher->GetScript(), "WatchSelf", ossel::NoArgs, true));
    EXPECT_EQ(watcher->GetRefCount(), 1);  // its own timer does not keep it
    EXPECT_EQ(watched->GetRefCount(), 2);
    KillAndRemove(watched);
    game->time = 1.0f;
    game->Tick(0.1f);
    EXPECT_EQ(GameString("seen"), name + ":2;");
    EXPECT_EQ(GameInt("destroyed"), 1);
    // The watcher goes with its timer still pending, and the timer goes with it.
    KillAndRemove(watcher);
    EXPECT_EQ(GameInt("destroyed"), 2);
}

TEST_F(ScriptHeldObjects, ATimerRefusesObjectsItCannotKeep) {
    CLogCapture log;
    EXPECT_EQ(MissionInt("ArmWithGame"), -1);
    EXPECT_EQ(MissionInt("ArmWithGenerator"), -1);
    EXPECT_NE(log.Joined().find("CreateTimer - 2. parameter is an object that a timer cannot keep"), std::string::npos)
        << log.Joined();
    EXPECT_TRUE(game->missionTimers.empty());
    // A freed actor is no object at all: the report says that it is gone, not that its kind cannot be kept.
    CActor* boat = game->CreateActor("boat");
    mission->SetGlobalObject("target", boat);
    KillAndRemove(boat);
    ASSERT_EQ(GameInt("destroyed"), 1);
    log.Clear();
    EXPECT_EQ(MissionInt("Arm"), -1);
    EXPECT_NE(log.Joined().find("CreateTimer - 2. parameter names an object that is gone"), std::string::npos)
        << log.Joined();
    EXPECT_EQ(log.Joined().find("only game objects"), std::string::npos) << log.Joined();
    EXPECT_TRUE(game->missionTimers.empty());
    // Null is no object to keep.
    EXPECT_GT(MissionInt("ArmWithNull"), 0);
    EXPECT_EQ(game->missionTimers.size(), 1u);
}

// A timer that sets itself again with no delay is due at once, so it would keep its pass going for ever: each
// pass fires it as often as the bound allows, and the last one it made waits for the next tick. The mission's
// list and an actor's are bounded alike. Each firing copies the function's name into a new string, half the
// script heap in a tick: the frame's collection runs between the ticks, as in the program.
TEST_F(ScriptHeldObjects, ATimerThatSetsItselfAgainWithNoDelayFiresUpToTheBoundEachTick) {
    MissionCall("StartAgain");
    CActor* boat = game->CreateActor("boat");
    ASSERT_TRUE(ossel::CallScriptFunction(boat->GetScript(), "Again", ossel::NoArgs, true));
    for (int tick = 1; tick <= 2; ++tick) {
        SCOPED_TRACE(tick);
        ossel::CollectGarbage(skerrow::test::SharedScriptMachine());
        game->Tick(0.1f);
        EXPECT_EQ(ossel::SlotToInt(mission->GetGlobal("fired")), tick * ossel::kMaxTimersFiredPerPass);
        EXPECT_EQ(GameInt("inits"), 1 + tick * ossel::kMaxTimersFiredPerPass);
    }
    EXPECT_EQ(game->missionTimers.size(), 1u);
    EXPECT_EQ(boat->timers.size(), 1u);
}

// ---- references that scripts take and give back ------------------------------------------------------------

TEST_F(ScriptHeldObjects, AScriptGivesBackOnlyTheReferencesItTook) {
    CActor* boat = game->CreateActor("boat");
    mission->SetGlobalObject("target", boat);
    CLogCapture log;
    MissionCall("Drop");
    EXPECT_NE(log.Joined().find("Release: the script gives back a reference it did not take"), std::string::npos);
    EXPECT_EQ(boat->GetRefCount(), 1);
    MissionCall("Take");
    MissionCall("Take");
    EXPECT_EQ(boat->GetRefCount(), 3);
    MissionCall("Drop");
    MissionCall("Drop");
    log.Clear();
    MissionCall("Drop");
    EXPECT_NE(log.Joined().find("did not take"), std::string::npos);
    EXPECT_EQ(boat->GetRefCount(), 1);
    EXPECT_EQ(game->allActors, std::vector<CActor*>{boat});
    game->Tick(0.1f);  // still listed and ticked
    EXPECT_EQ(GameInt("destroyed"), 0);
}

// ---- DeleteObject ----------------------------------------------------------------------------------------

TEST_F(ScriptHeldObjects, DeleteObjectGoesThroughWhatHoldsTheObject) {
    CApp app;
    game->SetLevelSize(1000.0f, 1000.0f);
    CActor* boat = game->CreateActor("boat");
    boat->SetPosition(10.0f, 10.0f);
    game->RefileMovedObjects();
    ASSERT_GE(boat->gridRect[0], 0);

    // A listed actor dies and leaves the game and its grid cells at the end of the tick.
    app.DeleteObject(boat);
    EXPECT_EQ(boat->lifeStatus, 2);
    EXPECT_EQ(GameInt("destroyed"), 0);
    game->Tick(0.1f);
    EXPECT_TRUE(game->allActors.empty());
    EXPECT_EQ(GameInt("destroyed"), 1);

    // A mounted weapon stays with its actor.
    CActor* armed = game->CreateActor("boat");
    armed->SetWeapon("gun");
    ASSERT_NE(armed->weapon, nullptr);
    // Mounting turned it: the moved list holds it until the next refile.
    game->RefileMovedObjects();
    CLogCapture log;
    app.DeleteObject(armed->weapon);
    EXPECT_NE(log.Joined().find("is still held (1 references)"), std::string::npos) << log.Joined();
    EXPECT_EQ(armed->weapon->GetRefCount(), 1);
    EXPECT_EQ(GameInt("destroyed"), 1);

    // What nothing holds ends as its last release would end it.
    app.DeleteObject(game->CreateController("pilot"));
    EXPECT_EQ(GameInt("destroyed"), 2);

    // An actor's inventory and the mission's markers belong to their owners.
    CInventory inventory(armed);
    CNavPoint* dock = game->CreateNavPoint(0.0f, 0.0f, 0.0f, 0.0f, "dock");
    log.Clear();
    app.DeleteObject(&inventory);
    app.DeleteObject(dock);
    EXPECT_NE(log.Joined().find("an inventory belongs to its actor"), std::string::npos);
    EXPECT_EQ(game->GetNavigationPoint("dock"), dock);
    EXPECT_EQ(dock->GetRefCount(), 1);
}

TEST_F(ScriptHeldObjects, WalksGeneratorsAndListsEndOnceWhateverScriptsDo) {
    CApp app;
    game->SetLevelSize(1000.0f, 1000.0f);
    EXPECT_EQ(MissionInt("WalkTwice"), 1);
    EXPECT_EQ(MissionInt("GeneratorTwice"), 1);
    CGridIterator* walk = game->CreateGridIterator(0.0f, 0.0f, 100.0f);
    app.DeleteObject(walk);
    app.DeleteObject(walk);
    EXPECT_FALSE(walk->IsAlive());
    CScriptRand* generator = game->CreateRandGenerator(1);
    app.DeleteObject(generator);
    game->ReleaseRandGenerator(generator);
    EXPECT_FALSE(generator->IsAlive());

    // A mission list ended by the script leaves the game's keeping; the game's own list is refused.
    MissionCall("Menu");
    auto* kept = dynamic_cast<CStringArray*>(ossel::SlotToObject(mission->GetGlobal("kept")));
    ASSERT_EQ(game->missionLists.size(), 1u);
    app.ReleaseStringArray(kept);
    EXPECT_TRUE(game->missionLists.empty());
    game->BuildMPMissionList();
    // Each refusal names the member the script called, and only that one.
    struct TDelete {
        const char* member;
        const char* other;
        std::function<void(CStringArray*)> call;
    };
    const TDelete deletes[] = {
        {"DeleteObject", "ReleaseStringArray", [&app](CStringArray* list) { app.DeleteObject(list); }},
        {"ReleaseStringArray", "DeleteObject", [&app](CStringArray* list) { app.ReleaseStringArray(list); }},
    };
    for (const TDelete& d : deletes) {
        CLogCapture log;
        d.call(game->GetMPMissionList());
        const std::string text = log.Joined();
        EXPECT_NE(text.find(std::string(d.member) + ": the array belongs to the game"), std::string::npos) << text;
        EXPECT_EQ(text.find(d.other), std::string::npos) << text;
    }
    ASSERT_NE(game->GetMPMissionList(), nullptr);
}

// ---- markers and mission lists ---------------------------------------------------------------------------

TEST_F(ScriptHeldObjects, ScriptsForgetMarkersWhenTheMissionGoesAndListsKeepThem) {
    auto* list = static_cast<CLNOArray*>(game->CreateLNOArray());
    mission->SetGlobalObject("list", list);
    game->CreateNavPoint(1.0f, 2.0f, 3.0f, 0.0f, "dock");
    MissionCall("Remember");
    EXPECT_EQ(MissionInt("Forgotten"), 0);
    TearDownKeepingScript(*game);
    EXPECT_EQ(game->GetNavigationPoint("dock"), nullptr);
    EXPECT_EQ(MissionInt("Forgotten"), 1);
    std::string name;
    ASSERT_TRUE(CallScriptFunctionString(mission.get(), "Listed", name));
    EXPECT_EQ(name, "dock");  // the list's reference keeps it
    game->ReleaseLNOArray(list);
    mission->SetGlobalObject("list", nullptr);
}

TEST_F(ScriptHeldObjects, MissionListsFollowTheScriptsReferences) {
    for (int frame = 0; frame < 50; ++frame) MissionCall("Menu");
    EXPECT_LE(game->missionLists.size(), 2u);
    const ossel::Slot kept = mission->GetGlobal("kept");
    ASSERT_NE(kept, 0);
    // A list in a running function's local is kept while that function asks for another.
    EXPECT_EQ(MissionInt("TwoInOneCall"), 0);
    MissionCall("Menu");
    EXPECT_NE(mission->GetGlobal("kept"), kept);
    // Scripts that outlive the game do not keep naming its lists.
    game->missionScript = nullptr;
    game.reset();
    EXPECT_EQ(mission->GetGlobal("kept"), 0);
}

}  // namespace
