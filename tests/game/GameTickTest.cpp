#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/EventArgs.h"
#include "game/GameWorldFixture.h"
#include "app/App.h"
#include "game/ScriptCalls.h"
#include "input/XboxGamepadInput.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"
#include "ossel/Exceptions.h"
#include "ossel/Limits.h"
#include "ossel/ScriptArray.h"
#include "game/ScriptTimer.h"

namespace {

// The list's timer at a place in id order.
const CScriptTimer& TimerAt(const CScriptTimerList& list, std::size_t index) {
    return std::next(list.ById().begin(), static_cast<std::ptrdiff_t>(index))->second;
}

using gametest::GameWorld;

// The game world with a mission script (compiled against the game script) that sees the game as `game`,
// and two class scripts: boats that note their timers and ticks in the game script's `seen`, and shells.
class GameTick : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        AddClassScript("_boat.sc",
                       "CActor this;\n"
                       "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                       "string GetGameClassName() { return \"boat\"; }\n"
                       "void Ping() { seen = seen + \"P\" + this.name; }\n"
                       "void Tick() { seen = seen + \"T\" + this.name; }\n"
                       "void Later() { this.CreateTimer(5.0, \"Ping\"); }\n");
        AddClassScript("_shell.sc",
                       "string GetCPPClassName() { return \"CProjectile\"; }\n"
                       "string GetGameClassName() { return \"shell\"; }\n");
    }
    void TearDown() override {
        game->missionScript = nullptr;
        mission.reset();
        GameWorld::TearDown();
    }

    ossel::CScript* UseMission(const std::string& source) {
        mission.reset(ossel::CompileScript("mission.sc", "CGame game;\nstring log = \"\";\n" + source, gameScript,
                                           skerrow::test::SharedScriptMachine()));
        mission->SetGlobalObject("game", game.get());
        game->missionScript = mission.get();
        return mission.get();
    }
    std::int32_t MissionInt(const char* function) {
        std::int32_t result = -99;
        EXPECT_TRUE(CallScriptFunctionInt(mission.get(), function, result, ossel::NoArgs)) << function;
        return result;
    }
    std::string MissionLog() {
        return ossel::ToStdString(ossel::SlotToPtr<ossel::CStringObject>(mission->GetGlobal("log")));
    }
    // A boat named by the test, so that `seen` reads well.
    CActor* Boat(const char* name) {
        CActor* boat = game->CreateActor("boat");
        boat->name = name;
        return boat;
    }

    skerrow::test::ScriptPtr mission;
};

const char* kTimerMission =
    "int boomId = 0;\n"
    "void Clear() { log = \"\"; }\n"
    "bool makeInTick = false;\n"
    "void Boom() { log = log + \"B\"; }\n"
    "void Arg(int n, string s) { log = log + s + string(n); }\n"
    "void Chain() { log = log + \"C\"; game.CreateTimer(-1, \"Boom\"); }\n"
    "void KillBoom() { log = log + \"K\"; game.KillTimer(boomId); }\n"
    "void MissionTick() { if (makeInTick) { makeInTick = false; game.CreateTimer(0, \"Boom\"); } }\n"
    "int MakeBoom() { boomId = game.CreateTimer(2, \"Boom\"); return boomId; }\n"
    "int TooFew() { return game.CreateTimer(1.5); }\n"
    "int NameFirst() { return game.CreateTimer(\"Boom\", 2); }\n"
    "int MakeArgs() {\n"
    "  string x = \"x\" + string(1); string y = \"y\" + string(2);\n"
    "  game.CreateTimer(1.0, \"Arg\", 5, x); return game.CreateTimer(1, \"Arg\", 6.0, y);\n"
    "}\n"
    "int MakeFewer() { game.CreateTimer(0, \"Arg\", 7, \"z\"); return game.CreateTimer(0, \"Boom\"); }\n"
    "int MakeChain() { return game.CreateTimer(0, \"Chain\"); }\n"
    "int MakeKiller() { return game.CreateTimer(0, \"KillBoom\"); }\n"
    "int selfId = 0;\n"
    "void KillSelf() { log = log + \"S\"; game.KillTimer(selfId); }\n"
    "int MakeSelfKiller() { selfId = game.CreateTimer(0, \"KillSelf\"); return selfId; }\n";

TEST_F(GameTick, AMissionTimerFiresInTheFirstTickAtOrAfterItsDueTime) {
    UseMission(kTimerMission);
    game->time = 10.0f;
    const std::int32_t id = MissionInt("MakeBoom");
    ASSERT_EQ(game->missionTimers.size(), 1u);
    EXPECT_EQ(TimerAt(game->missionTimers, 0).id, id);
    EXPECT_FLOAT_EQ(TimerAt(game->missionTimers, 0).dueTime, 12.0f);
    EXPECT_EQ(TimerAt(game->missionTimers, 0).arguments.size(), 1u);  // the function name only
    game->time = 11.9f;
    EXPECT_EQ(game->Tick(0.1f), 0);
    EXPECT_EQ(MissionLog(), "");
    game->time = 12.0f;
    game->Tick(0.1f);
    EXPECT_EQ(MissionLog(), "B");
    EXPECT_TRUE(game->missionTimers.empty());
    game->Tick(0.1f);
    EXPECT_EQ(MissionLog(), "B");  // once
}

TEST_F(GameTick, CreateTimerRefusesArgumentsThatDoNotFit) {
    UseMission(kTimerMission);
    CLogCapture log;
    EXPECT_EQ(MissionInt("TooFew"), -1);
    EXPECT_NE(log.Joined().find("CreateTimer - prilis malo parametrov, prvy parameter urci cas, druhy nazov funkcie "
                                "ktora sa vola"),
              std::string::npos);
    EXPECT_EQ(MissionInt("NameFirst"), -1);
    EXPECT_NE(log.Joined().find("CreateTimer - prvy parameter musi byt cislo"), std::string::npos);
    EXPECT_TRUE(game->missionTimers.empty());
}

TEST_F(GameTick, DueTimersFireInCreationOrderWithTheirOwnStrings) {
    UseMission(kTimerMission);
    const std::int32_t second = MissionInt("MakeArgs");
    // The strings the script made are garbage once the call returns; the timers keep their own.
    ossel::CollectGarbage(skerrow::test::SharedScriptMachine());
    game->time = 1.0f;
    game->Tick(0.1f);
    EXPECT_EQ(MissionLog(), "x15y26");
    EXPECT_GT(second, 0);
    // Later timers take over the fired timers' argument lists: none of the old arguments may remain.
    MissionInt("MakeFewer");
    game->Tick(0.1f);
    EXPECT_EQ(MissionLog(), "x15y26z7B");
}

TEST_F(GameTick, TimersMadeOrKilledByTimersNeitherSkipNorLeakFiring) {
    UseMission(kTimerMission);
    // A timer that a timer function sets with a negative delay is due already: it fires in the same tick.
    MissionInt("MakeChain");
    game->Tick(0.1f);
    EXPECT_EQ(MissionLog(), "CB");
    EXPECT_TRUE(game->missionTimers.empty());
    // A timer function that kills a timer which already fired makes no later due timer be skipped, and the
    // timer made meanwhile fires after those that were due before it.
    MissionInt("Clear");
    game->time = 10.0f;
    MissionInt("MakeBoom");  // due at 12
    MissionInt("MakeKiller");
    MissionInt("MakeChain");
    game->time = 12.0f;
    game->Tick(0.1f);
    EXPECT_EQ(MissionLog(), "BKCB");
    EXPECT_TRUE(game->missionTimers.empty());
    // One that kills a later due timer keeps it from firing.
    MissionInt("Clear");
    MissionInt("MakeKiller");
    MissionInt("MakeBoom");
    game->time = 14.0f;
    game->Tick(0.1f);
    EXPECT_EQ(MissionLog(), "K");
    EXPECT_TRUE(game->missionTimers.empty());
    // The running timer has left the list already: killing it from its own function finds nothing, and the
    // timers still waiting stay.
    MissionInt("Clear");
    const std::int32_t waiting = MissionInt("MakeBoom");
    MissionInt("MakeSelfKiller");
    game->Tick(0.1f);
    EXPECT_EQ(MissionLog(), "S");
    ASSERT_EQ(game->missionTimers.size(), 1u);
    EXPECT_EQ(TimerAt(game->missionTimers, 0).id, waiting);
    // A zero delay set in MissionTick fires in the next tick.
    MissionInt("Clear");
    mission->SetGlobalInt("makeInTick", 1);
    game->Tick(0.1f);
    EXPECT_EQ(MissionLog(), "");
    game->Tick(0.1f);
    EXPECT_EQ(MissionLog(), "B");
}

TEST_F(GameTick, KillingTimersTakesOnlyTheNamedOne) {
    UseMission(kTimerMission);
    const std::int32_t first = MissionInt("MakeBoom");
    const std::int32_t second = MissionInt("MakeBoom");
    game->KillTimer(first + 1000);
    EXPECT_EQ(game->missionTimers.size(), 2u);
    game->KillTimer(first);
    ASSERT_EQ(game->missionTimers.size(), 1u);
    EXPECT_EQ(TimerAt(game->missionTimers, 0).id, second);
    game->KillAllTimers();
    EXPECT_TRUE(game->missionTimers.empty());
    // Without a mission script a due timer calls nothing and goes all the same.
    MissionInt("MakeBoom");
    game->missionScript = nullptr;
    game->time = 100.0f;
    game->Tick(0.1f);
    EXPECT_TRUE(game->missionTimers.empty());
    game->missionScript = mission.get();
    EXPECT_EQ(MissionLog(), "");
}

// A zero-delay timer that sets itself twice each time: what it makes is due at once, so the list grows
// within the first tick, and at its limit the next CreateTimer is a script error that names the limit.
TEST_F(GameTick, ATimerThatSetsItselfTwiceGrowsTheListToItsLimitWithinATick) {
    UseMission(
        "int fired = 0;\n"
        "int Fired() { return fired; }\n"
        "void Twice() { fired = fired + 1; game.CreateTimer(0, \"Twice\"); game.CreateTimer(0, \"Twice\"); }\n"
        "int Start() { return game.CreateTimer(0, \"Twice\"); }\n");
    MissionInt("Start");
    try {
        game->Tick(0.1f);
        ADD_FAILURE() << "the list grew past its limit";
    } catch (const ossel::CScriptRuntimeError& error) {
        EXPECT_NE(std::string(error.what()).find("the mission holds 16384 timers, the most it may hold"),
                  std::string::npos)
            << error.what();
    }
    // Each fired timer left one more waiting, until the list was full.
    EXPECT_EQ(game->missionTimers.size(), static_cast<std::size_t>(ossel::kMaxTimers));
    EXPECT_EQ(MissionInt("Fired"), ossel::kMaxTimers);
}

// An actor's timers follow the same rule as the mission's: one that a timer function makes due already
// fires in the same tick, before the actor's own tick, and so does one that a mission timer makes for it.
TEST_F(GameTick, ATimerMadeDueWhileTimersFireFiresInTheSameTick) {
    UseMission(
        "CActor boat;\nvoid PingBoat() { boat.CreateTimer(0, \"Ping\"); }\n"
        "void Soon() { game.CreateTimer(-0.5, \"PingBoat\"); }\n");
    CActor* boat = Boat("a");
    mission->SetGlobalObject("boat", boat);
    AddClassScript("_chained.sc",
                   "CActor this;\n"
                   "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                   "string GetGameClassName() { return \"chained\"; }\n"
                   "void Tick() { seen = seen + \"T\"; }\n"
                   "void Last() { seen = seen + \"L\"; }\n"
                   "void First() { seen = seen + \"F\"; this.CreateTimer(-2.0, \"Last\"); }\n"
                   "void Start() { this.CreateTimer(0, \"First\"); }\n");
    CActor* chained = game->CreateActor("chained");
    ASSERT_TRUE(ossel::CallScriptFunction(chained->GetScript(), "Start", ossel::NoArgs, true));
    ASSERT_TRUE(ossel::CallScriptFunction(mission.get(), "Soon", ossel::NoArgs, true));
    game->Tick(0.1f);
    const std::string seen = GameString("seen");
    // The boat's timer, made by a mission timer in the same tick, fired before the boat's tick; the chained
    // actor's second timer, made by its first, before its tick.
    EXPECT_NE(seen.find("PaTa"), std::string::npos) << seen;
    EXPECT_NE(seen.find("FLT"), std::string::npos) << seen;
    EXPECT_TRUE(boat->timers.empty());
    EXPECT_TRUE(chained->timers.empty());
    EXPECT_TRUE(game->missionTimers.empty());
}

// A pass costs what it fires, not the square of the list: a list as full as scripts may make it, every timer
// due but one, empties in one pass but for that one, in its place. A longer list (only native code can make
// one) goes a bound's worth at a time, the rest waiting in their places for the next pass.
TEST_F(GameTick, OnePassFiresAFullListOfDueTimersAndNoMoreThanItsBound) {
    for (const std::size_t length : {static_cast<std::size_t>(ossel::kMaxTimers), std::size_t{200000}}) {
        SCOPED_TRACE(length);
        CScriptTimerList timers;
        std::int32_t waiting = 0;
        for (std::size_t i = 0; i < length; ++i) {
            const std::int32_t id = NextScriptTimerID();
            if (i == 1000) waiting = id;
            timers.Add(CScriptTimer{id, i == 1000 ? 50.0f : 1.0f, {}});
        }
        const auto bound = static_cast<std::size_t>(ossel::kMaxTimersFiredPerPass);
        std::size_t left = length;
        while (left > 1) {
            FireDueTimers(timers, nullptr, 2.0f);
            left -= std::min(bound, left - 1);
            ASSERT_EQ(timers.size(), left);
        }
        EXPECT_EQ(TimerAt(timers, 0).id, waiting);
        EXPECT_FALSE(KillScriptTimer(timers, waiting + 1));
        EXPECT_TRUE(KillScriptTimer(timers, waiting));
    }
}

// Seeded timers against the firing pass as it was first written, a walk of the whole list by id that reads
// the list's length again at every step: the same calls in the same order, pass after pass. Due times repeat
// (and some are NaN, which no comparison makes wait); timer functions kill later timers, and make timers,
// due at once, that the walk reaches in the same pass.
TEST_F(GameTick, TimersFireInTheOrderOfAWalkOfTheWholeList) {
    UseMission(
        "int base = 0;\n"
        "void T(int tag) {\n"
        "  log = log + \"T\" + string(tag) + \",\";\n"
        "  if (tag >= 1000) return;\n"
        "  if (tag % 3 == 0) game.KillTimer(base + tag + 2);\n"
        "  if (tag % 4 == 0) game.CreateTimer(0, \"N\", tag);\n"
        "  if (tag % 7 == 0) game.CreateTimer(-5.0, \"T\", tag + 1000);\n"
        "}\n"
        "void N(int from) { log = log + \"N\" + string(from) + \",\"; }\n");
    struct TModelTimer {
        std::int32_t id;
        float due;
        bool named;  // "N" rather than "T"
        std::int32_t tag;
        bool fired = false;
    };
    std::vector<TModelTimer> model;
    std::string expected;
    std::int32_t counter = 0;
    const std::int32_t base = NextScriptTimerID() + 1;
    const auto fireByWalking = [&](float now) {
        for (std::size_t i = 0; i < model.size(); ++i) {
            if (model[i].fired || model[i].due > now) continue;
            model[i].fired = true;
            const TModelTimer timer = model[i];
            expected += (timer.named ? "N" : "T") + std::to_string(timer.tag) + ",";
            if (timer.named || timer.tag >= 1000) continue;
            if (timer.tag % 3 == 0) {
                const std::int32_t doomed = base + timer.tag + 2;
                std::erase_if(model, [&](const TModelTimer& t) { return t.id == doomed && !t.fired; });
                i = static_cast<std::size_t>(
                    std::find_if(model.begin(), model.end(), [&](const TModelTimer& t) { return t.id == timer.id; }) -
                    model.begin());
            }
            if (timer.tag % 4 == 0) model.push_back({++counter, now, true, timer.tag});
            if (timer.tag % 7 == 0) model.push_back({++counter, now - 5.0f, false, timer.tag + 1000});
        }
        std::erase_if(model, [](const TModelTimer& t) { return t.fired; });
    };

    ossel::CVirtualMachine* vm = skerrow::test::SharedScriptMachine();
    ossel::CStringObject* name = ossel::NewString(vm, "T");
    std::mt19937 random(75);
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float dues[] = {1.0f, 2.0f, 2.0f, 3.0f, kNaN, 5.0f, 9.0f};
    mission->SetGlobalInt("base", base);
    for (std::int32_t tag = 0; tag < 300; ++tag) {
        const float due = dues[random() % std::size(dues)];
        CScriptTimer timer;
        const intptr_t values[] = {ossel::PtrToSlot(name), ossel::IntToSlot(tag)};
        ossel::CType* types[] = {ossel::CTypes::String, ossel::CTypes::Integer};
        ASSERT_TRUE(AppendTimerArguments(timer, 2, values, types, nullptr));
        timer.id = NextScriptTimerID();
        ASSERT_EQ(timer.id, base + tag);
        timer.dueTime = due;
        game->missionTimers.Add(std::move(timer));
        model.push_back({base + tag, due, false, tag});
    }
    // The model's ids run on from the real ones: each timer made takes the next.
    counter = base + 299;
    for (const float now : {0.0f, 1.0f, 2.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, kNaN, 10.0f}) {
        SCOPED_TRACE(now);
        game->time = now;
        fireByWalking(now);
        FireDueTimers(game->missionTimers, mission.get(), now);
        ASSERT_EQ(MissionLog(), expected);
        ASSERT_EQ(game->missionTimers.size(), model.size());
        std::size_t i = 0;
        for (const auto& [id, timer] : game->missionTimers.ById()) EXPECT_EQ(timer.id, model[i++].id);
    }
    EXPECT_TRUE(model.empty());
}

TEST_F(GameTick, AnActorsTimersHaveTheSameLimit) {
    CActor* boat = Boat("a");
    for (std::int32_t i = 0; i < ossel::kMaxTimers; ++i) boat->timers.Add(CScriptTimer{NextScriptTimerID(), 1e9f, {}});
    try {
        ossel::CallScriptFunction(boat->GetScript(), "Later", ossel::NoArgs, true);
        ADD_FAILURE() << "the actor's list grew past its limit";
    } catch (const ossel::CScriptRuntimeError& error) {
        EXPECT_NE(std::string(error.what()).find("CreateTimer: actor a holds 16384 timers"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(boat->timers.size(), static_cast<std::size_t>(ossel::kMaxTimers));
}

// A script that makes many actors in one call: each joins the game and the machine's live scripts once,
// and the mission's teardown takes them all out of the game's plain lists at once, leaving no list naming
// a freed actor and failing no check.
TEST_F(GameTick, ManyActorsMadeByOneScriptCallAllGoAtTheTeardown) {
    UseMission("void Make(int n) { int i = 0; while (i < n) { game.CreateActor(\"boat\"); i = i + 1; } }\n");
    ossel::CVirtualMachine* vm = skerrow::test::SharedScriptMachine();
    const std::size_t scriptsBefore = vm->LiveScripts().size();
    constexpr std::int32_t kBoats = 500;
    ASSERT_TRUE(ossel::CallScriptFunction(mission.get(), "Make", ossel::CArgsImpl1<std::int32_t>(vm, kBoats), true));
    EXPECT_EQ(game->allActors.size(), static_cast<std::size_t>(kBoats));
    EXPECT_EQ(game->tickableActors.size(), static_cast<std::size_t>(kBoats));
    EXPECT_EQ(vm->LiveScripts().size(), scriptsBefore + kBoats);
    game->Tick(0.1f);  // fills the team lists

    CLogCapture log;
    game->missionScript = nullptr;  // the test's own
    game->TearDownMission();
    EXPECT_TRUE(game->allActors.empty());
    for (const auto* list : {&game->tickableActors, &game->destroyableActors, &game->neutralActors, &game->allyActors,
                             &game->enemyActors, &game->deadActors})
        EXPECT_TRUE(list->empty());
    EXPECT_EQ(vm->LiveScripts().size(), scriptsBefore);
    EXPECT_EQ(log.Joined().find("failed in"), std::string::npos) << log.Joined();  // no failed check
}

TEST_F(GameTick, ActorTimersAndMissionTimersShareOneIdCounter) {
    UseMission(kTimerMission);
    CActor* boat = Boat("a");
    ASSERT_TRUE(ossel::CallScriptFunction(boat->GetScript(), "Later", ossel::NoArgs, true));
    ASSERT_EQ(boat->timers.size(), 1u);
    EXPECT_EQ(MissionInt("MakeBoom"), TimerAt(boat->timers, 0).id + 1);
    // An actor's due timers run before its tick, on its own script.
    game->time = 5.0f;
    game->Tick(0.1f);
    EXPECT_EQ(GameString("seen"), "PaTa");
    EXPECT_TRUE(boat->timers.empty());
}

TEST_F(GameTick, TeamListsFollowTheRelationToTeamOneFromTheNextTick) {
    CActor* boat = Boat("a");
    boat->teamID = 2;
    CProjectile* shell = game->CreateProjectile("shell");
    ASSERT_NE(shell, nullptr);
    shell->teamID = 3;
    game->SetTeamRelation(3, 1, 5);
    game->Tick(0.1f);
    EXPECT_EQ(game->neutralActors, std::vector<CActor*>{boat});
    EXPECT_EQ(game->enemyProjectiles, std::vector<CActor*>{shell});
    game->SetTeamRelation(2, 1, 1);
    EXPECT_TRUE(game->allyActors.empty());  // not before the tick
    game->Tick(0.1f);
    EXPECT_EQ(game->allyActors, std::vector<CActor*>{boat});
    EXPECT_TRUE(game->neutralActors.empty());
    // A team outside the matrix is neutral and reads nothing outside it.
    boat->teamID = 40;
    game->Tick(0.1f);
    EXPECT_EQ(game->neutralActors, std::vector<CActor*>{boat});
}

TEST_F(GameTick, DeadActorsLeaveAtTheTicksEndAndTheLastTakesTheirPlace) {
    CActor* a = Boat("a");
    CActor* b = Boat("b");
    CActor* c = Boat("c");
    a->AddRef();  // kept by the test to look at afterwards
    a->SetDead();
    game->Tick(0.1f);
    EXPECT_EQ(game->allActors, (std::vector<CActor*>{c, b}));
    EXPECT_EQ(c->allActorsIndex, 0);
    EXPECT_EQ(b->allActorsIndex, 1);
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_TRUE(game->deadActors.empty());
    EXPECT_EQ(std::count(game->tickableActors.begin(), game->tickableActors.end(), a), 0);
    a->Release();
    // The last one only shortens the list.
    b->SetDead();
    game->Tick(0.1f);
    EXPECT_EQ(game->allActors, std::vector<CActor*>{c});
    // Without any tickable actor the dead stay until some actor is tickable again.
    c->SetTickable(false);
    c->SetDead();
    game->Tick(0.1f);
    EXPECT_EQ(game->allActors, std::vector<CActor*>{c});
    CActor* d = Boat("d");
    game->Tick(0.1f);
    EXPECT_EQ(game->allActors, std::vector<CActor*>{d});
}

// A dead actor leaves the grid with the rest of the game at the tick's end, gives back the grid's
// reference, and the closest-actor query finds the living one behind it.
TEST_F(GameTick, ADeadActorLeavesTheGridAndTheClosestQueryAtTheTicksEnd) {
    game->grid.Build(2000.0f, 2000.0f);
    game->teamRelation[1][2] = -1;
    CActor* dead = Boat("dead");
    CActor* living = Boat("living");
    dead->position.x = 10.0f;
    living->position.x = 400.0f;
    for (CActor* actor : {dead, living}) {
        actor->teamID = 2;
        actor->heightLayer = 2;
        const std::int32_t cx = static_cast<std::int32_t>(game->grid.ColumnOf(actor->position.x));
        const std::int32_t cy = static_cast<std::int32_t>(game->grid.RowOf(actor->position.y));
        actor->gridRect[0] = actor->gridRect[2] = cx;
        actor->gridRect[1] = actor->gridRect[3] = cy;
        game->grid.File(actor);
    }
    const std::int64_t cx = game->grid.ColumnOf(10.0f), cy = game->grid.RowOf(0.0f);
    const std::int32_t layers = 2;
    ASSERT_EQ(game->GetClosestLivingActor(1, -1, layers, 0.0f, 0.0f, 2000.0f), dead);

    dead->AddRef();  // kept by the test to look at afterwards
    dead->SetDead();
    game->Tick(0.1f);
    const std::vector<CActor*>& cell = game->grid.Cell(cx, cy);
    EXPECT_EQ(std::count(cell.begin(), cell.end(), dead), 0);
    EXPECT_EQ(dead->gridRect[0], -1);
    EXPECT_EQ(dead->GetRefCount(), 1) << "the grid's and the game's references are given back";
    EXPECT_EQ(game->GetClosestLivingActor(1, -1, layers, 0.0f, 0.0f, 2000.0f), living);
    dead->Release();
}

TEST_F(GameTick, AnActorLeavingTheTickableListMidPassMakesNoOtherMissItsTick) {
    AddClassScript("_quitter.sc",
                   "CActor this;\n"
                   "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                   "string GetGameClassName() { return \"quitter\"; }\n"
                   "void Tick() { seen = seen + \"Q\"; this.SetTickable(false); }\n");
    Boat("a");
    CActor* quitter = game->CreateActor("quitter");
    Boat("c");
    Boat("d");
    ASSERT_EQ(game->tickableActors.size(), 4u);
    game->Tick(0.1f);
    EXPECT_EQ(GameString("seen"), "TaQTcTd");
    EXPECT_EQ(std::count(game->tickableActors.begin(), game->tickableActors.end(), quitter), 0);
}

TEST_F(GameTick, ADeadMissionStoredActorIsClearedFromTheMissionsGlobals) {
    UseMission("CActor keep;\nCActor[3] list;\nCActor other;\n");
    CActor* a = Boat("a");
    CActor* b = Boat("b");
    mission->SetGlobalObject("keep", a);
    mission->SetGlobalObject("other", b);
    ossel::CArrayInterface* list = mission->FindGlobal("list")->Array();
    ASSERT_TRUE(list && list->Slots());
    list->Slots()[0] = ossel::PtrToSlot(static_cast<ossel::CObjectInterface*>(b));
    list->Slots()[2] = ossel::PtrToSlot(static_cast<ossel::CObjectInterface*>(a));
    EXPECT_EQ(game->StoreActorInMission(a), a);
    EXPECT_EQ(game->StoreActorInMission(a), a);  // once
    EXPECT_EQ(game->missionStoredObjects.size(), 1u);
    a->SetDead();
    game->Tick(0.1f);
    EXPECT_EQ(mission->GetGlobal("keep"), 0);
    EXPECT_EQ(list->Slots()[2], 0);
    EXPECT_EQ(list->Slots()[0], ossel::PtrToSlot(static_cast<ossel::CObjectInterface*>(b)));
    EXPECT_EQ(mission->GetGlobal("other"), ossel::PtrToSlot(static_cast<ossel::CObjectInterface*>(b)));
    EXPECT_TRUE(game->missionStoredObjects.empty());
}

TEST_F(GameTick, PlayerSlotsMoveDownWhenOneIsEmptied) {
    CActor* ships[3] = {Boat("p0"), Boat("p1"), Boat("p2")};
    for (int i = 0; i < 3; ++i) game->SetPlayer(i, ships[i]);
    EXPECT_EQ(game->numPlayers, 3);
    EXPECT_EQ(ships[1]->GetRefCount(), 2);
    ships[1]->AddRef();
    game->SetPlayer(1, nullptr);
    EXPECT_EQ(game->players[1], ships[2]);
    EXPECT_EQ(game->players[2], nullptr);
    EXPECT_EQ(game->players[3], nullptr);
    EXPECT_EQ(game->numPlayers, 2);
    EXPECT_EQ(ships[1]->GetRefCount(), 2);
    ships[1]->Release();
    // An empty slot given null changes nothing; a slot above the others raises the count.
    game->SetPlayer(3, nullptr);
    EXPECT_EQ(game->numPlayers, 2);
    game->SetPlayer(3, ships[1]);
    EXPECT_EQ(game->numPlayers, 4);
    // The same player again keeps its reference count.
    game->SetPlayer(3, ships[1]);
    EXPECT_EQ(ships[1]->GetRefCount(), 2);
    // Slots outside 0..3 touch nothing.
    CLogCapture log;
    game->SetPlayer(4, ships[0]);
    game->SetPlayer(-1, nullptr);
    EXPECT_EQ(ships[0]->GetRefCount(), 2);
    EXPECT_EQ(game->numPlayers, 4);
    EXPECT_NE(log.Joined().find("SetPlayer: no player slot 4"), std::string::npos);
}

TEST_F(GameTick, ALoadRequestTakesTheNextTickInsteadOfPlay) {
    const auto path =
        gameDir.Write("game/mission01.sc", "string log = \"\";\nvoid MissionTick() { log = log + \"M\"; }\n");
    loader.AddFile(path.string(), -1);
    game->LoadMission("", "nothing.msn");
    EXPECT_EQ(game->navPointFileName, "");  // the empty name requests nothing
    game->LoadMission("Mission01.sc", "");
    game->AddMissionLoadingTip("MISSION01", "tip");
    EXPECT_EQ(game->GetMissionLoadingTip(), "tip");
    game->time = 3.0f;
    EXPECT_EQ(game->Tick(0.1f), 1);
    ossel::CScript* loaded = game->missionScript;
    ASSERT_NE(loaded, nullptr);
    const auto log = [loaded] {
        return ossel::ToStdString(ossel::SlotToPtr<ossel::CStringObject>(loaded->GetGlobal("log")));
    };
    EXPECT_EQ(log(), "");
    EXPECT_FLOAT_EQ(game->time, 0.0f);
    EXPECT_EQ(game->missionLoaded, "mission01.sc");
    EXPECT_TRUE(game->pendingMission.empty());
    EXPECT_EQ(game->Tick(0.1f), 0);
    EXPECT_EQ(log(), "M");
}

TEST_F(GameTick, MissionCallsGiveTheirResultsOrTheFailureValues) {
    UseMission(
        "float total = 0.0;\n"
        "string names = \"\";\n"
        "int Seen(CActor a) { log = a.name; return 7; }\n"
        "float Half(float x) { return x / 2.0; }\n"
        "string Name(CActor a) { return a.name; }\n"
        "int Twice(int n) { return n * 2; }\n"
        "void CallAll() {\n"
        "  total = game.MissionFunc(\"Twice\", 4) + game.MissionFuncInt(\"Twice\", 1.0) +\n"
        "          game.MissionFuncFloat(\"Half\", 3) + game.MissionFunc(\"Missing\");\n"
        "  names = game.MissionFuncString(\"Name\", game.GetActor(\"a\")) + \"|\" + game.MissionFuncString(\"Nope\");\n"
        "}\n");
    CActor* boat = Boat("a");
    EXPECT_EQ(game->CallMissionFunction("Seen", boat), 7);
    EXPECT_EQ(MissionLog(), "a");
    EXPECT_EQ(game->CallMissionFunction("Missing", boat), -1);
    ASSERT_TRUE(ossel::CallScriptFunction(mission.get(), "CallAll", ossel::NoArgs, true));
    EXPECT_FLOAT_EQ(ossel::SlotToFloat(mission->GetGlobal("total")), 8.0f + 2.0f + 1.5f - 1.0f);
    EXPECT_EQ(ossel::ToStdString(ossel::SlotToPtr<ossel::CStringObject>(mission->GetGlobal("names"))), "a|");
    game->missionScript = nullptr;
    EXPECT_EQ(game->CallMissionFunction("Seen", boat), -1);
}

TEST_F(GameTick, AnActorAttachedToADeadOneDiesInTheSameTickWhenItStandsAfterIt) {
    CActor* parent = Boat("p");
    CActor* child = Boat("c");
    CActor* grandchild = Boat("g");
    child->AttachTo(parent, "");
    grandchild->AttachTo(child, "");
    // Moved in front of its parent: it is met before the parent is marked.
    std::swap(game->allActors[1], game->allActors[2]);
    game->allActors[1]->allActorsIndex = 1;
    game->allActors[2]->allActorsIndex = 2;
    grandchild->AddRef();
    parent->SetDead();
    game->Tick(0.1f);
    EXPECT_EQ(game->allActors, std::vector<CActor*>{grandchild});
    EXPECT_EQ(grandchild->lifeStatus, 0);
    // Its parent let it go as it went.
    EXPECT_EQ(grandchild->attachParent, nullptr);
    grandchild->Release();
}

// A camera at `eye` looking at `at`, its matrices set directly.
void PlaceCamera(CCamera& camera, const D3DXVECTOR3& eye, const D3DXVECTOR3& at, const D3DXVECTOR3& up) {
    camera.fovX = camera.fovY = 1.0f;
    D3DXMatrixLookAtLH(&camera.view, &eye, &at, &up);
    D3DXMatrixInverse(&camera.invView, nullptr, &camera.view);
    D3DXMatrixPerspectiveFovLH(&camera.projection, 1.0f, 1.0f, 10.0f, 5000.0f);
    camera.UpdateMatrices();
}

TEST_F(GameTick, StickAnglesTurnFromTheScreenOntoTheSea) {
    CApp app;
    CApp* previousApp = gApp;
    gApp = &app;
    CCamera camera;
    CCamera* previousCamera = ei.mainCamera;
    ei.mainCamera = &camera;
    CActor* ship = Boat("s");
    ship->position.x = 100.0f;
    ship->position.y = 50.0f;
    game->SetPlayer(1, ship);  // slot 0 stays empty and is passed over
    CXboxGamepadInput& pad = gApp->GetGamepadRecord(1);

    // Straight down with +y up on the screen; the left-handed view puts sea -x on the screen's right, so a
    // screen angle a steers along pi - a.
    PlaceCamera(camera, D3DXVECTOR3(0.0f, 0.0f, 1000.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    pad.xboxL_Angle = 0.3f;
    pad.xboxR_Angle = 2.0f;
    game->Tick(0.1f);
    EXPECT_NEAR(pad.xboxL_Angle, 3.1415927f - 0.3f, 1e-3f);
    EXPECT_NEAR(pad.xboxR_Angle, 3.1415927f - 2.0f, 1e-3f);
    EXPECT_FLOAT_EQ(pad.pretransformLAngle, 0.3f);
    EXPECT_FLOAT_EQ(pad.pretransformRAngle, 2.0f);

    // Turned a quarter: screen up is sea -x, so a push up the screen steers west.
    PlaceCamera(camera, D3DXVECTOR3(0.0f, 0.0f, 1000.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                D3DXVECTOR3(-1.0f, 0.0f, 0.0f));
    pad.xboxL_Angle = 1.5707963f;
    game->Tick(0.1f);
    EXPECT_NEAR(std::fabs(pad.xboxL_Angle), 3.1415927f, 1e-3f);

    // A ship behind the camera keeps its angles.
    PlaceCamera(camera, D3DXVECTOR3(1000.0f, 50.0f, 100.0f), D3DXVECTOR3(2000.0f, 50.0f, 100.0f),
                D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    pad.xboxL_Angle = 0.7f;
    pad.pretransformLAngle = -5.0f;
    game->Tick(0.1f);
    EXPECT_FLOAT_EQ(pad.xboxL_Angle, 0.7f);
    EXPECT_FLOAT_EQ(pad.pretransformLAngle, -5.0f);

    ei.mainCamera = previousCamera;
    game->SetPlayer(1, nullptr);
    gApp = previousApp;
}

}  // namespace

namespace {

// A mission script on the game script, and an application script beside them, for a developer's lines.
class ScriptSnippet : public gametest::GameWorldWithApp {
protected:
    void SetUp() override {
        GameWorldWithApp::SetUp();
        mission.reset(ossel::CompileScript("mission.sc",
                                           "int count = 0;\n"
                                           "int Seven() { return 7; }\n"
                                           "bool Yes() { return true; }\n"
                                           "float Half() { return 0.5; }\n"
                                           "void Mark() { count = count + 1; }\n"
                                           "int Needs(int a) { return a; }\n",
                                           gameScript, skerrow::test::SharedScriptMachine()));
        game->missionScript = mission.get();
        app.appScript.reset(ossel::CompileScript("app.sc", "int FromApp() { return 5; }\nint Seven() { return 70; }\n",
                                                 nullptr, skerrow::test::SharedScriptMachine()));
    }
    void TearDown() override {
        app.appScript.reset();
        game->missionScript = nullptr;
        mission.reset();
        GameWorldWithApp::TearDown();
    }
    std::int32_t Count() { return ossel::SlotToInt(mission->GetGlobal("count")); }

    skerrow::test::ScriptPtr mission;
};

TEST_F(ScriptSnippet, NamesRunTheFirstScriptsFunctionAndOtherTextRunsOnTheMissionScript) {
    struct Case {
        const char* text;
        std::int32_t result;
        std::int32_t countAfter;  // what the mission's counter reads afterwards
    };
    const Case cases[] = {
        {"", 0, 0},
        // A name, in any case: the mission's function before the application's of the same name.
        {"seven", 7, 0},
        {"YES", 1, 0},
        {"BaseOnly", 41, 0},  // the game script's
        {"fromapp", 5, 0},
        {"Half", 0, 0},   // a result that is no int or bool
        {"Needs", 0, 0},  // wants an argument: the call fails and says 0
        {"mark", 0, 1},
        // Any other text is a function body over the mission script: 1 whatever it does.
        {"Mark()", 1, 2},
        {"count = count + 10", 1, 12},
        {"count = ", 1, 12},         // does not compile
        {"count = Needs()", 1, 12},  // does not compile either: an argument is missing
        {"Mark(); Mark()", 1, 14},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(game->RunScriptSnippet(c.text), c.result) << c.text;
        EXPECT_EQ(Count(), c.countAfter) << c.text;
    }
}

TEST_F(ScriptSnippet, ARunErrorInTheLineIsCaughtAndTheMachineGoesOn) {
    EXPECT_EQ(game->RunScriptSnippet("Mark(); CActor a = NULL; count = count + a.lifeStatus"), 1);
    EXPECT_EQ(Count(), 1) << "the part before the error ran";
    EXPECT_EQ(game->RunScriptSnippet("Mark"), 0);
    EXPECT_EQ(Count(), 2);
    // Without a mission the line still compiles on its own.
    game->missionScript = nullptr;
    EXPECT_EQ(game->RunScriptSnippet("seven"), 70);
    EXPECT_EQ(game->RunScriptSnippet("int x = 2"), 1);
}

}  // namespace
