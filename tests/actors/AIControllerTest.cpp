// The AI controllers: counted targets and side targets, escorts, module slots, the fixed controller's
// choice of main targets and side targets, and its reaction to hits.

#include <cmath>
#include <string>
#include <vector>

#include "AIWorld.h"
#include "actors/AIController.h"
#include "actors/BuildingTarget.h"
#include "actors/Island.h"
#include "core/LogFile.h"
#include "core/Random.h"
#include "ossel/Args.h"
#include "ossel/HostCalls.h"
#include "ossel/VirtualMachine.h"

namespace {

using aitest::AIWorld;

// ---- Targets, side targets and escorts ----

class AIController : public AIWorld {};

// Expects each added target to become a record that holds the only count on itself and one count
// on the actor. Null targets are refused with a logged script error, and removing an index past
// the end changes nothing.
TEST_F(AIController, TargetsAreCountedRecordsAndNullOnesAreReported) {
    auto* ai = new CAIController("");
    ai->AddRef();
    CActor* rock = NewActor();
    const std::int32_t before = rock->GetRefCount();
    ai->AddMainTargetWithSocket(rock, CAITarget::GOTO, "escort1");
    ai->AddIdleTarget(rock, CAITarget::ATTACK);
    ASSERT_EQ(ai->mainTargets->Size(), 1);
    CAITarget* main = ai->mainTargets->GetItem(0);
    EXPECT_EQ(main->GetRefCount(), 1) << "the list's count is the only one";
    EXPECT_EQ(main->targetType, CAITarget::GOTO);
    EXPECT_TRUE(main->useSocket);
    EXPECT_EQ(main->socketName, "escort1");
    EXPECT_EQ(ai->idleTargets->GetItem(0)->targetType, CAITarget::ATTACK);
    // The main record and the idle record each hold one count on rock.
    EXPECT_EQ(rock->GetRefCount(), before + 2);

    {
        CLogCapture log;
        // These nulls are expected to add nothing, so the idle list keeps its one record, as
        // checked after the block.
        ai->AddIdleTarget(nullptr, 1);
        ai->AddMainTarget(nullptr, 1);
        EXPECT_NE(log.Joined().find("Error from script: Trying to add NULL Idle target to actor NULL"),
                  std::string::npos)
            << log.Joined();
        EXPECT_NE(log.Joined().find("NULL target in AddMainTargetWithSocket function, actor name = NULL"),
                  std::string::npos);
    }
    EXPECT_EQ(ai->idleTargets->Size(), 1);

    ai->RemoveMainTarget(5);
    // Index 5 is past the end of the one-record list, so only this call removes anything.
    ai->RemoveMainTarget(0);
    EXPECT_EQ(ai->mainTargets->Size(), 0);
    ai->Release();
    // Releasing the controller is expected to drop both records, and with them both counts on
    // rock.
    EXPECT_EQ(rock->GetRefCount(), before);
}

// The building actor is named "Fort" and the island "fort", so the match that this test expects
// ignores case.
TEST_F(AIController, AnIslandWithABuildingTargetOfItsNameBecomesThatBuilding) {
    CActor* actor = ScriptedActor("bunker", "", "CBuildingTarget");
    ASSERT_NE(actor, nullptr);
    actor->name = "Fort";
    auto* island = new CIsland("");
    island->name = "fort";
    island->AddRef();
    auto* bare = new CIsland("");
    bare->name = "reef";
    bare->AddRef();
    auto* ai = new CAIController("");
    ai->AddRef();
    ai->AddMainTarget(island, 0);
    ai->AddIdleTarget(bare, 1);
    EXPECT_EQ(ai->mainTargets->GetItem(0)->GetTarget(), actor);
    EXPECT_EQ(ai->idleTargets->GetItem(0)->GetTarget(), bare) << "an island without a building stays";
    ai->Release();
    island->Release();
    bare->Release();
}

// The main list pointer is swapped for a list that the test owns. Release is then expected to
// clear only the lists the controller embeds and to leave the test's list with its records and
// their counts.
TEST_F(AIController, TheEndClearsOnlyTheEmbeddedListsAndBalancesEveryCount) {
    CActor* listed = NewActor();
    CActor* side = NewActor();
    const std::int32_t before = listed->GetRefCount();
    CTargetArray scriptList;
    auto* foreign = new CAITarget(listed, 0);
    scriptList.Add(foreign);

    auto* ai = new CAIController("");
    ai->AddRef();
    ai->AddMainTarget(listed, 0);
    // From here on, AddMainTarget appends to scriptList, which then holds foreign and the new
    // record.
    ai->mainTargets = &scriptList;
    ai->AddMainTarget(listed, 1);
    ai->SetAISideTarget(side);
    auto* record = new CAITarget(listed, 0);
    ai->SetAITarget(record);
    EXPECT_EQ(ai->target, listed);
    EXPECT_EQ(side->GetRefCount(), before + 2) << "sideTarget and the side record";
    ai->Release();
    EXPECT_EQ(scriptList.Size(), 2) << "the script's list is the script's";
    // The two records in scriptList still count listed. The first record, in the embedded list,
    // and the one given to SetAITarget have given their counts back.
    EXPECT_EQ(listed->GetRefCount(), before + 2);
    EXPECT_EQ(side->GetRefCount(), before);
    // Clearing the test's own list returns the last two counts.
    scriptList.Clear();
    EXPECT_EQ(listed->GetRefCount(), before);
}

// The script writes sideTarget twice with the same actor, which must not count it twice. It also
// tries to replace aiSideTarget, which the controller is expected to refuse with a log line naming
// that property.
TEST_F(AIController, ScriptWritesOfTheCountedPropertiesKeepTheCountsBalanced) {
    CActor* pilot = ScriptedActor("pilot",
                                  "void Write(CAIController c, CActor x, CAITarget t) {\n"
                                  "  c.sideTarget = x;\n"
                                  "  c.sideTarget = x;\n"
                                  "  c.aiTarget = t;\n"
                                  "  c.aiSideTarget = t;\n"
                                  "}\n");
    ASSERT_NE(pilot, nullptr);
    auto* ai = new CAIController("");
    pilot->SetController(ai);
    CActor* x = NewActor();
    const std::int32_t before = x->GetRefCount();
    auto* record = new CAITarget(x, 0);
    CAITarget* sideRecord = ai->aiSideTarget;
    CLogCapture log;
    ASSERT_TRUE(ossel::CallScriptFunction(
        pilot->GetScript(), "Write",
        ossel::CArgsImpl3<CAIController*, CActor*, CAITarget*>(ossel::GetVirtualMachine(), ai, x, record), true));
    EXPECT_EQ(ai->sideTarget, x);
    EXPECT_EQ(ai->aiTarget, record);
    // The record's only count is the one aiTarget holds, because a new record starts uncounted.
    EXPECT_EQ(record->GetRefCount(), 1);
    EXPECT_EQ(ai->aiSideTarget, sideRecord) << "the side record is the controller's";
    EXPECT_NE(log.Joined().find("aiSideTarget"), std::string::npos);
    EXPECT_EQ(x->GetRefCount(), before + 2);
    pilot->SetController(nullptr);
    EXPECT_EQ(x->GetRefCount(), before) << "the record went with the controller and gave its object back";
}

// Expects commander and arenaCenter to read null once the last Release of their objects has run,
// while SetAIGoto has made the controller the module's owner.
TEST_F(AIController, LinksReadNullOnceTheirObjectIsGone) {
    auto* ai = new CAIController("");
    ai->AddRef();
    auto* goTo = new CAIModuleGotoFixed("");
    ai->SetAIGoto(goTo);
    auto* commander = new CActor("");
    commander->AddRef();
    auto* centre = new CActor("");
    centre->AddRef();
    ai->commander = commander;
    goTo->arenaCenter = centre;
    EXPECT_EQ(static_cast<CActor*>(ai->commander), commander);
    commander->Release();
    centre->Release();
    EXPECT_EQ(static_cast<CActor*>(ai->commander), nullptr);
    EXPECT_EQ(static_cast<CLocatedNamedObject*>(goTo->arenaCenter), nullptr);
    EXPECT_EQ(goTo->owner, ai);
    ai->Release();
}

// Each module from ScriptModule appends "gone;" to the game global seen in its OnDestroy, so the
// test can see exactly when a slot destroys a module.
TEST_F(AIController, ModuleSlotsOwnTheirModulesAndRefuseForeignOnes) {
    const std::string body = "void OnDestroy() { seen = seen + \"gone;\"; }\n";
    auto* ai = new CAIController("");
    ai->AddRef();
    auto* other = new CAIController("");
    other->AddRef();
    CAIModule* first = ScriptModule("first", body);
    CAIModule* second = ScriptModule("second", body);
    CAIModule* foreign = ScriptModule("foreign", body);
    ai->SetAIFollow(first);
    // Installing the same module again destroys nothing.
    ai->SetAIFollow(first);
    EXPECT_EQ(GameString("seen"), "") << "the same module again stays";
    EXPECT_EQ(first->owner, ai);
    // Replacing first with second destroys first.
    ai->SetAIFollow(second);
    EXPECT_EQ(GameString("seen"), "gone;");
    EXPECT_EQ(ai->GetAIFollow(), second);
    EXPECT_EQ(ai->GetAIAttack(), nullptr);

    other->SetAIAttack(foreign);
    {
        CLogCapture log;
        // second already sits in this controller's follow slot and foreign in other's attack slot,
        // so both calls are expected to be refused and the attack slot to stay empty.
        ai->SetAIAttack(second);
        ai->SetAIAttack(foreign);
        EXPECT_NE(log.Joined().find("cannot be installed again"), std::string::npos);
    }
    EXPECT_EQ(ai->GetAIAttack(), nullptr);
    EXPECT_EQ(ai->GetAIFollow(), second);
    EXPECT_EQ(other->GetAIAttack(), foreign);
    ClearSeen();
    ai->Release();
    other->Release();
    // Releasing ai destroys second, and releasing other destroys foreign, giving two "gone;" after
    // ClearSeen.
    EXPECT_EQ(GameString("seen"), "gone;gone;");
}

// The leader's controller comes from a class script with the escort events. Expects them to reach
// that controller's script until a leader module is installed, and the module after that.
TEST_F(AIController, FollowingALeaderTellsItsLeaderModuleElseItsController) {
    const std::string events =
        "void AddEscort(CActor a) { seen = seen + \"add:\" + a.name + \";\"; }\n"
        "void RemoveEscort(CActor a) { seen = seen + \"remove:\" + a.name + \";\"; }\n";
    AddClassScript("_leadctl.sc",
                   "string GetCPPClassName() { return \"CAIController\"; }\n"
                   "string GetGameClassName() { return \"leadctl\"; }\n" +
                       events);
    CActor* leader = NewActor();
    leader->name = "leader";
    CActor* follower = NewActor();
    follower->name = "wing";
    auto* ai = new CAIController("");
    follower->SetController(ai);
    // CreateController builds the controller from the "leadctl" class script added above.
    leader->SetController(game->CreateController("leadctl"));
    ASSERT_NE(leader->controller, nullptr);

    auto* follow = new CAITarget(leader, CAITarget::FOLLOW);
    follow->AddRef();
    ai->SetAITarget(follow);
    EXPECT_EQ(ai->GetLeader(), leader);
    EXPECT_EQ(ai->targetType, CAITarget::FOLLOW);
    EXPECT_EQ(GameString("seen"), "add:wing;") << "the leader's controller script, without a leader module";

    static_cast<CAIController*>(leader->controller)->SetAILeader(ScriptModule("lead", events));
    ClearSeen();
    auto* attack = new CAITarget(leader, CAITarget::ATTACK);
    ai->SetAITarget(attack);
    EXPECT_EQ(GameString("seen"), "remove:wing;");
    EXPECT_EQ(ai->GetLeader(), nullptr) << "an attack target is no leader";
    ai->SetAITarget(follow);
    ai->SetAITarget(nullptr);
    // Each switch is expected to be reported: follow to attack removes the follower, attack to
    // follow adds it, and follow to null removes it again.
    EXPECT_EQ(GameString("seen"), "remove:wing;add:wing;remove:wing;");
    EXPECT_EQ(ai->GetLeader(), nullptr);
    EXPECT_EQ(ai->target, nullptr);
    follow->Release();
}

// Expects scripts to reach GetFireDirection through a CGame global, and a script's write of a
// module's owner to be refused with a log line.
TEST_F(AIController, ScriptsAimThroughTheGameAndCannotHandAModuleToAnotherController) {
    CActor* pilot = ScriptedActor("gunner",
                                  "CGame world;\n"
                                  "void Aim(CVector a, CVector b) { number = world.GetFireDirection(a, b, 0.0, 0.0, "
                                  "100.0, 1.0); }\n"
                                  "void Own(CAIModule m, CAIController c) { m.owner = c; }\n");
    ASSERT_NE(pilot, nullptr);
    // The script's world variable must be bound to the game before Aim can call through it.
    pilot->GetScript()->SetGlobalObject("world", game.get());
    CVector from;
    CVector to;
    to.x = -5.0f;
    to.y = 5.0f;
    ASSERT_TRUE(ossel::CallScriptFunction(pilot->GetScript(), "Aim",
                                          ossel::CArgsImpl2<CVector*, CVector*>(ossel::GetVirtualMachine(), &from, &to),
                                          true));
    // With a zero heading and zero speeds, aiming from the origin to (-5, 5) is the plain angle
    // atan2(5, -5) = 3π/4.
    EXPECT_NEAR(ossel::SlotToFloat(gameScript->GetGlobal("number")), 3.0f * 3.14159265f / 4.0f, 1e-5f);

    auto* holder = new CAIController("");
    holder->AddRef();
    auto* stranger = new CAIController("");
    stranger->AddRef();
    auto* module = new CAIModuleGotoFixed("");
    holder->SetAIGoto(module);
    {
        CLogCapture log;
        ASSERT_TRUE(ossel::CallScriptFunction(
            pilot->GetScript(), "Own",
            ossel::CArgsImpl2<CAIModule*, CAIController*>(ossel::GetVirtualMachine(), module, stranger), true));
        EXPECT_NE(log.Joined().find("owner is the controller that holds it"), std::string::npos);
    }
    // The refused write leaves the module with the controller that installed it.
    EXPECT_EQ(module->owner, holder);
    stranger->Release();
    holder->Release();
}

// ---- The fixed controller's choice of main targets ----

class AIChoice : public AIWorld {};

// Each case sets a choosing mode and the two lists, then chooses and reaches targets in turn.
// Among these cases, only mode 2 falls back to idle targets once the main list is done, and mode 1
// starts over from the first main target.
TEST_F(AIChoice, TheListsAndTheChoosingModeDecideTheOrder) {
    struct Case {
        const char* what;
        std::int32_t choosing;
        std::vector<const char*> main;
        std::vector<const char*> idle;
        // The targets chosen in turn, each reached before the next choice; "-" for none.
        std::vector<const char*> chosen;
        bool draws;
    };
    const Case cases[] = {
        {"one main target, roaming", 0, {"a"}, {}, {"a", "a", "a"}, false},
        {"circle", 1, {"a", "b", "c"}, {"i"}, {"a", "b", "c", "a"}, false},
        {"line", 2, {"a", "b"}, {"i"}, {"a", "b", "i", "i"}, false},
        {"only idle targets", 0, {}, {"i"}, {"i", "i"}, false},
        {"nothing", 0, {}, {}, {"-"}, false},
    };
    for (const Case& c : cases) {
        CAIControllerFixed* ai = Ship(0, 0, false);
        ai->targetsChoosing = c.choosing;
        for (const char* n : c.main) ai->AddMainTarget(Place(n, 500, 0), CAITarget::GOTO);
        for (const char* n : c.idle) ai->AddIdleTarget(Place(n, 500, 0), CAITarget::GOTO);
        ship->speedDesired = 1.0f;
        // A copy of the generator is compared afterwards to show whether any random draw happened.
        // None of these cases is expected to draw, including roaming with one main target.
        const CRandom before = gRandom;
        std::string got;
        for (std::size_t i = 0; i < c.chosen.size(); ++i) {
            ai->ChooseMainTarget();
            got += TargetName(ai) + " ";
            // The chosen target is reached before the next choice; when nothing was chosen there
            // is nothing to reach.
            if (ai->aiTarget) ai->MainTargetReached();
        }
        std::string expected;
        for (const char* n : c.chosen) expected += std::string(n) + " ";
        EXPECT_EQ(got, expected) << c.what;
        EXPECT_EQ(gRandom.inext == before.inext, !c.draws) << c.what;
        // With no targets at all, the ship is expected to stop.
        if (c.main.empty() && c.idle.empty()) {
            EXPECT_FLOAT_EQ(ship->speedDesired, 0.0f) << c.what;
        }
        // The controller is detached so that each case starts with a fresh ship and controller.
        ship->SetController(nullptr);
    }
}

// The seed whose first draws of two give `pattern` (0 or 1 each), searched with the generator itself.
std::int32_t SeedDrawing(const std::vector<int>& pattern) {
    // The search is linear. It returns -1 when no seed below 2000000 gives the pattern, and the
    // ASSERT_GT calls below catch that.
    for (std::int32_t seed = 1; seed < 2000000; ++seed) {
        CRandom r(seed);
        bool all = true;
        for (int want : pattern)
            if (ScaleRandom(r.Next(), 2) != want) {
                all = false;
                break;
            }
        if (all) return seed;
    }
    return -1;
}

TEST_F(AIChoice, RoamingAvoidsTheLastChoiceUnlessTenDrawsHitIt) {
    CAIControllerFixed* ai = Ship(0, 0, false);
    ai->AddMainTarget(Place("a", 500, 0), CAITarget::GOTO);
    ai->AddMainTarget(Place("b", 500, 0), CAITarget::GOTO);
    // The last choice is a, so a draw of 0 hits it and another draw is expected.
    ai->lastChosen = ai->mainTargets->GetItem(0);

    const std::int32_t hitOnce = SeedDrawing({0, 1});
    ASSERT_GT(hitOnce, 0);
    gRandom.Seed(hitOnce);
    ai->ChooseMainTarget();
    // The pattern {0, 1} first draws a, the last choice, and then b.
    EXPECT_EQ(TargetName(ai), "b") << "the second draw missed the last choice";

    const std::int32_t hitTen = SeedDrawing({1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    ASSERT_GT(hitTen, 0);
    gRandom.Seed(hitTen);
    // After b was chosen, ten draws of 1 all hit the last choice, and the test expects the tenth
    // draw to be accepted.
    ai->MainTargetReached();
    ai->ChooseMainTarget();
    EXPECT_EQ(TargetName(ai), "b") << "ten draws of the last choice: the last draw stands";
    CRandom afterTen(hitTen);
    for (int i = 0; i < 10; ++i) afterTen.Next();
    // Comparing with a generator advanced exactly ten times shows that no eleventh draw was made.
    EXPECT_EQ(gRandom.inext, afterTen.inext) << "exactly ten draws";
}

// The near target at 50 is expected to be reached in the first tick, and the circling mode is
// expected to move its record to the end of the list, so the second tick sails to the far one.
TEST_F(AIChoice, TheTickRunsTheModuleOfTheTargetAndMovesOnWhenItIsReached) {
    CAIControllerFixed* ai = Ship(0, 0, false);
    ai->SetAIGoto(new CAIModuleGotoFixed(""));
    ai->targetsChoosing = 1;
    ai->AddMainTarget(Place("near", 50, 0), CAITarget::GOTO);
    ai->AddMainTarget(Place("far", 3000, 0), CAITarget::GOTO);
    ai->Tick(0.1f);
    EXPECT_EQ(ai->aiTarget, nullptr) << "the near one was reached at once";
    EXPECT_EQ(ai->mainTargets->GetItem(1)->GetTarget()->name, "near") << "circled to the end";
    ai->Tick(0.1f);
    EXPECT_EQ(TargetName(ai), "far");
    EXPECT_GT(ship->speedDesired, 0.0f) << "sailing to it";

    // A disabled controller does nothing at all.
    ai->Disable();
    ai->SetAITarget(nullptr);
    // With the target cleared, a long tick that still chooses nothing shows that the disabled
    // controller skipped the choice.
    ai->Tick(5.0f);
    EXPECT_EQ(ai->aiTarget, nullptr);
}

TEST_F(AIChoice, AnAttackTargetTurnedAllyEndsTheAttackInTheSameTick) {
    CAIControllerFixed* ai = Ship(0, 0);
    ai->SetAIAttack(new CAIModuleAttackFixed(""));
    CActor* prey = Place("prey", 2000, 0);
    ai->AddMainTarget(prey, CAITarget::ATTACK);
    ai->limitSTB = 0;
    ai->Tick(0.1f);
    EXPECT_EQ(TargetName(ai), "prey");
    // Setting the relation between teams 1 and 2 to 1 is expected to end the attack within the
    // next tick.
    game->SetTeamRelation(1, 2, 1);
    ai->Tick(0.1f);
    EXPECT_EQ(ai->aiTarget, nullptr);
    EXPECT_EQ(ai->mainTargets->Size(), 1) << "roaming keeps the list";
}

// ---- Side targets ----

class AISideTargets : public AIWorld {};

// Cases for taking an enemy in sight as the side target: an armed ship within the limit takes it,
// while a zero limit with an empty main list or an unarmed ship does not.
TEST_F(AISideTargets, AreTakenBySightOnlyWithAWeaponAndWithinTheLimit) {
    struct Case {
        const char* what;
        bool armed;
        std::int32_t limit;
        bool taken;
    };
    const Case cases[] = {
        {"armed", true, 2, true},
        {"limit 0, empty main list", true, 0, false},
        {"no weapon", false, 2, false},
    };
    for (const Case& c : cases) {
        CAIControllerFixed* ai = Ship(0, 0, c.armed);
        ai->SetAIAttack(new CAIModuleAttackFixed(""));
        ai->limitSTB = c.limit;
        CActor* enemy = Place("enemy", 300, 0);
        ai->Tick(0.1f);
        EXPECT_EQ(ai->sideTarget, c.taken ? enemy : nullptr) << c.what;
        // The side record's target is expected to follow sideTarget in every case, null included.
        EXPECT_EQ(ai->aiSideTarget->GetTarget(), ai->sideTarget) << c.what;
        if (c.armed) {
            EXPECT_FLOAT_EQ(ai->sideSeeRange, 1000.0f) << c.what;
        }
        ship->SetController(nullptr);
        // The enemy is made unattackable so that the next case's ship sees only the enemy that
        // case places.
        enemy->attackable = false;
    }
}

TEST_F(AISideTargets, AreDroppedBeyondTheLostRangeAtTheNextCheck) {
    CAIControllerFixed* ai = Ship(0, 0);
    ai->SetAIAttack(new CAIModuleAttackFixed(""));
    CActor* enemy = Place("enemy", 300, 0);
    ai->Tick(0.1f);
    ASSERT_EQ(ai->sideTarget, enemy);
    // At 2400 the enemy is past the 1300 that the message below gives as the limit.
    enemy->SetPosition(2400, 0);
    game->RefileMovedObjects();
    ai->Tick(1.0f);
    EXPECT_EQ(ai->sideTarget, enemy) << "held for 5 s after it was taken";
    // The ticks add up to 5.5 s after the enemy was taken, past the 5 s hold.
    ai->Tick(4.5f);
    EXPECT_EQ(ai->sideTarget, nullptr) << "beyond 1300";
    EXPECT_EQ(ai->aiSideTarget->GetTarget(), nullptr);
}

// Expects hits to change nothing under the default behaviour. Under behaviour 2 the first shooter
// is taken at once, and a later shooter takes over only when the annoyance is past 10 and at least
// four seconds have passed since the last switch.
TEST_F(AISideTargets, ASecondShooterTakesOverOnlyWhenAnnoyedAndAfterFourSeconds) {
    CAIControllerFixed* ai = Ship(0, 0);
    CActor* first = Place("first", 3000, 0);
    CActor* second = Place("second", 3000, 100);
    CActor* third = Place("third", 3000, 200);
    ai->ProjectileHitFixed(ShellOf(first));
    EXPECT_EQ(ai->sideTarget, nullptr) << "ignoring side targets, hits change nothing";

    ai->sideTargetBehaviour = 2;
    game->time = 1.0f;
    ai->ProjectileHitFixed(ShellOf(first));
    EXPECT_EQ(ai->sideTarget, first) << "the first shooter is taken at once";
    EXPECT_FLOAT_EQ(ai->sideTargetAssignTime, 1.0f);

    game->time = 10.0f;
    // Five hits give an annoyance of 10, which the message says is not past the limit, so each hit
    // adds 2.
    for (int hit = 0; hit < 5; ++hit) ai->ProjectileHitFixed(ShellOf(second));
    EXPECT_EQ(ai->sideTarget, first) << "an annoyance of 10 is not past the limit";
    ai->ProjectileHitFixed(ShellOf(second));
    EXPECT_EQ(ai->sideTarget, second);
    // The switch is expected to reset the annoyance.
    EXPECT_FLOAT_EQ(ai->annoyance, 0.0f);

    game->time = 13.0f;
    for (int hit = 0; hit < 7; ++hit) ai->ProjectileHitFixed(ShellOf(third));
    // Seven hits give 14, past the limit, but only 3 s have passed since the switch at 10 s.
    EXPECT_EQ(ai->sideTarget, second) << "3 s after the last switch";
    game->time = 14.5f;
    // 4.5 s after the switch, one more hit is enough, because the annoyance is already past the
    // limit.
    ai->ProjectileHitFixed(ShellOf(third));
    EXPECT_EQ(ai->sideTarget, third);
}

// Expects a controller without an attack module to set behaviour 1. It fires on the second tick in
// range, straight along the x axis at angle 0, and the fireTarget global reads 0 afterwards.
TEST_F(AISideTargets, FireOnlyWaitsOneTickThenShootsAndClearsTheIntFireTarget) {
    CAIControllerFixed* ai = Ship(0, 0);
    CActor* enemy = Place("enemy", 400, 0);
    ai->Tick(0.1f);
    ASSERT_EQ(ai->sideTarget, enemy);
    EXPECT_EQ(ai->sideTargetBehaviour, 1) << "without an attack module only fire";
    EXPECT_EQ(GameString("seen"), "") << "the first time in range no shot";
    // The weapon's last fire time is expected to lie between now and one second ahead after the
    // first tick.
    EXPECT_GE(ship->weapon->lastTimeFired, game->time);
    EXPECT_LE(ship->weapon->lastTimeFired, game->time + 1.0f);
    ai->Tick(0.1f);
    EXPECT_EQ(GameString("seen"), "WeaponFire;");
    EXPECT_NEAR(ossel::SlotToFloat(gameScript->GetGlobal("number")), 0.0f, 1e-5f);
    EXPECT_EQ(GameInt("fireTarget"), 0);
}

// A shooter's shells reach the fixed controller as they do in a game: the ship's ProjectileHit hands the shell
// to its controller's script, whose "ProjectileHit" calls ProjectileHitFixed. Past the annoyance limit the
// shooter becomes the side target, and the next tick fires at it: through the fire-only step while a far
// main target keeps the controller firing only, through the attack module when it has nothing else to do.
TEST_F(AISideTargets, AnAnnoyingShooterBecomesTheSideTargetAndIsShotAt) {
    // The "angry" class binds this to the controller and passes each hit on to ProjectileHitFixed,
    // as a game script would.
    AddClassScript("_angry.sc",
                   "string GetCPPClassName() { return \"CAIControllerFixed\"; }\n"
                   "string GetGameClassName() { return \"angry\"; }\n"
                   "CAIControllerFixed this;\n"
                   "void ProjectileHit(CProjectile p) { this.ProjectileHitFixed(p); }\n");
    AddGunClass("gun");
    constexpr float kHalfPi = 1.5707964f;
    struct Case {
        const char* what;
        bool farMainTarget;
        std::int32_t behaviour;  // while the second shooter is shot at
    };
    const Case cases[] = {
        {"a far main target: fire only", true, 1},
        {"no main target: the attack module", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ship = Place("hunter", 0, 0, 1);
        ship->SetWeapon("gun");
        ASSERT_NE(ship->weapon, nullptr);
        ship->weapon->heightLayer = 1;
        auto* ai = dynamic_cast<CAIControllerFixed*>(game->CreateController("angry"));
        ASSERT_NE(ai, nullptr);
        ship->SetController(ai);
        ai->SetAIAttack(new CAIModuleAttackFixed(""));
        CActor* prey = c.farMainTarget ? Place("prey", 2500, 0) : nullptr;
        if (prey) ai->AddMainTarget(prey, CAITarget::ATTACK);
        // The first shooter, north, is nearest and taken by sight; the second lies south.
        CActor* first = Place("first", 0, 250);
        CActor* second = Place("second", 0, -400);
        // The game time is set before each tick so that the switch times below are known.
        game->time = 1.0f;
        ai->Tick(0.1f);
        ASSERT_EQ(ai->sideTarget, first);
        ClearSeen();
        game->time = 1.1f;
        ai->Tick(0.1f);
        EXPECT_EQ(GameString("seen"), "WeaponFire;");
        // The first shooter at (0, 250) lies at atan2(250, 0) = π/2.
        EXPECT_NEAR(ossel::SlotToFloat(gameScript->GetGlobal("number")), kHalfPi, 1e-4f) << "north, at the first";

        game->time = 10.0f;
        // Six hits give an annoyance of 12, 9 s after the switch at 1 s.
        for (int hit = 0; hit < 6; ++hit) ship->ProjectileHit(ShellOf(second));
        ASSERT_EQ(ai->sideTarget, second) << "past an annoyance of 10, 9 s after the last switch";
        ClearSeen();
        game->time = 10.1f;
        ai->Tick(0.1f);
        EXPECT_EQ(ai->sideTargetBehaviour, c.behaviour);
        EXPECT_EQ(GameString("seen"), "WeaponFire;");
        // The second shooter at (0, -400) lies at atan2(-400, 0) = -π/2.
        EXPECT_NEAR(ossel::SlotToFloat(gameScript->GetGlobal("number")), -kHalfPi, 1e-4f) << "south, at the second";

        ship->SetController(nullptr);
        // Every actor of the case is made unattackable so that the next case sees only its own
        // actors.
        for (CActor* actor : {prey, first, second, ship})
            if (actor) actor->attackable = false;
    }
}

// ---- Aiming ----

TEST(FireDirection, LeadsAMovingTargetAsFarAsThePredictionSays) {
    // A target at (100, 0) moving at 10 along +y, against shells at 100, is led by atan2(10, 100),
    // about 0.0997 rad, at full prediction.
    const float lead = std::atan2(10.0f, 100.0f);
    struct Case {
        const char* what;
        CVector to;
        float heading, targetSpeed, projectileSpeed, prediction, expected;
    };
    const auto at = [](float x, float y) {
        CVector v;
        v.x = x;
        v.y = y;
        return v;
    };
    const float kHalfPi = 1.5707964f;
    // A prediction of 0, a still target, a shell speed of 0 or below, or a NaN heading all fall
    // back to the plain direction 0.
    const Case cases[] = {
        {"no prediction", at(100, 0), kHalfPi, 10, 100, 0, 0},
        {"full prediction", at(100, 0), kHalfPi, 10, 100, 1, lead},
        {"half", at(100, 0), kHalfPi, 10, 100, 0.5f, lead / 2},
        {"a still target", at(100, 0), kHalfPi, 0, 100, 1, 0},
        {"a shell that does not fly", at(100, 0), kHalfPi, 10, 0, 1, 0},
        {"a negative shell speed", at(100, 0), kHalfPi, 10, -5, 1, 0},
        {"a heading that is no number", at(100, 0), NAN, 10, 100, 1, 0},
        // Behind the shooter's back the predicted heading is taken round the circle, not wrapped back.
        {"across the back", at(-100, 0.001f), -kHalfPi, 100, 100, 1,
         std::atan2(-100.0f + 0.001f, -100.0f) + 6.2831855f},
    };
    CVector from;
    for (const Case& c : cases) {
        // GetFireDirection is called on the class, without a game instance.
        const float got =
            CGame::GetFireDirection(&from, &c.to, c.heading, c.targetSpeed, c.projectileSpeed, c.prediction);
        EXPECT_NEAR(got, c.expected, 1e-4f) << c.what;
    }
}

}  // namespace
