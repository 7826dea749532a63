// The AI modules: script modules answering through their functions, and the native follow, attack and
// go-to behaviours.

#include <cmath>
#include <string>

#include "AIWorld.h"
#include "actors/AIController.h"
#include "core/LogFile.h"
#include "game/Game.h"
#include "ossel/HostCalls.h"

namespace {

// Tests the AI modules by placing a ship and its targets in a small world, calling a module's
// GetAction or Go, and then reading what the call left behind: the ship's desired heading and
// speed, the controller's sideTargetBehaviour, and script globals such as seen and number. The
// AIModules fixture sets up each test the same way: Rig gives the ship a fixed controller that
// holds the module under test, and On wraps each target in a CAITarget. Each test holds a
// reference to every CAITarget it makes, and TearDown releases them all before the base world
// tears down.
constexpr float kPi = 3.14159265f;

class AIModules : public aitest::AIWorld {
protected:
    // The ship at the origin (team 1, radius 50) with a fixed controller holding the module in its slot.
    template <class Module>
    Module* Rig(Module* module, CAIController::EModuleSlot slot, bool armed = false) {
        CAIControllerFixed* ai = Ship(0, 0, armed);
        // Rig sets the radius to 50 after calling Ship. With both radii at 50, a centre distance
        // of 100 plus g leaves an edge-to-edge gap of g, which the tests below rely on.
        ship->radius = 50.0f;
        ai->SetModule(slot, module);
        controller = ai;
        return module;
    }
    // A counted record on the object, released at the end of the test.
    CAITarget* On(CLocatedNamedObject* object, std::int32_t type = CAITarget::ATTACK) {
        auto* record = new CAITarget(object, type);
        // The test holds its own reference so the record lives as long as the test does, whatever
        // the modules do with it. TearDown drops that reference.
        record->AddRef();
        records.push_back(record);
        return record;
    }
    void TearDown() override {
        // The records are released before AIWorld::TearDown, so each one goes while the objects it
        // names still exist.
        for (CAITarget* record : records) record->Release();
        records.clear();
        AIWorld::TearDown();
    }

    CAIControllerFixed* controller = nullptr;
    std::vector<CAITarget*> records;
};

TEST_F(AIModules, AScriptModuleAnswersThroughItsFunctionsAndCountsEachCall) {
    CAIModule* module = ScriptModule("scripted", "int GetAction(CAITarget t) { return t.targetType + 40; }\n");
    ASSERT_NE(module, nullptr);
    CAITarget* target = On(Place("rock", 10, 0), CAITarget::GOTO);
    // The count is read after the target is set up, so that only the module calls below add to it.
    const std::uint64_t calls = ossel::GetScriptCallStats().count;
    // targetType plus 40 gives 41 here, so a GOTO record carries type 1.
    EXPECT_EQ(module->GetAction(target), 41) << "found without regard to case";
    EXPECT_EQ(module->Go(target), -1) << "no go function";
    // Only GetAction ran a script function. Go found none to call and returned -1 without adding
    // to the count.
    EXPECT_EQ(ossel::GetScriptCallStats().count, calls + 1);
    // A module made with an empty name has no functions and answers -1.
    auto* bare = new CAIModule("");
    EXPECT_EQ(bare->GetAction(target), -1);
    delete bare;
    delete module;
}

// A module that no slot holds is the script's to delete, but not under its own call: one deleted from its
// "getaction" or "go" goes when that call ends, and its "Init" cannot delete it (the factory hands it out).
TEST_F(AIModules, AModuleDeletedFromItsOwnCallGoesWhenTheCallEnds) {
    CAITarget* target = On(Place("rock", 10, 0));
    for (const char* function : {"GetAction", "Go"}) {
        SCOPED_TRACE(function);
        // Each module's OnDestroy adds one to the global destroyed, so this snapshot shows whether
        // that module was really destroyed.
        const std::int32_t destroyedBefore = GameInt("destroyed");
        CAIModule* rash =
            ScriptModule(std::string("rash") + function, std::string("CAIModule this;\nint ") + function +
                                                             "(CAITarget t) { app.DeleteObject(this); return 5; }\n"
                                                             "void OnDestroy() { destroyed = destroyed + 1; }\n");
        ASSERT_NE(rash, nullptr);
        // The call still returns its 5 even though it deleted its own module, because the deletion
        // waits until the call ends.
        EXPECT_EQ(std::string(function) == "Go" ? rash->Go(target) : rash->GetAction(target), 5);
        EXPECT_EQ(GameInt("destroyed"), destroyedBefore + 1);
    }
    // The capture starts before the module is created, so it catches the warning that comes from
    // Init.
    CLogCapture log;
    CAIModule* stubborn = ScriptModule("stubborn", "CAIModule this;\nvoid Init() { app.DeleteObject(this); }\n");
    ASSERT_NE(stubborn, nullptr);
    EXPECT_NE(log.Joined().find("an AI module cannot be deleted by its own Init"), std::string::npos) << log.Joined();
    // Init could not delete the module, so the test deletes it here.
    delete stubborn;
}

TEST_F(AIModules, AttackCirclesAtTheTargetRange) {
    // In the expected headings, away from the target is π and the tangent is π/2. The weight on
    // away is 0.8 at gap 0, 0.4 at gap 50 and 0 at gap 100, giving 0.9π, 0.7π and π/2 in turn.
    struct Case {
        const char* what;
        float gap;
        std::int32_t direction;
        float heading;
    };
    // The target lies due east: the tangent is north for +1, south for -1.
    const Case cases[] = {
        {"at the range: the tangent", 100, 1, kPi / 2},
        {"at the range the other way", 100, -1, -kPi / 2},
        {"2.25 times the range: straight in", 225, 1, 0},
        {"farther still: straight in", 400, 1, 0},
        {"touching: 0.8 of the way to away", 0, 1, 0.8f * kPi + 0.2f * kPi / 2},
        {"half the range", 50, 1, 0.4f * kPi + 0.6f * kPi / 2},
    };
    auto* attack = Rig(new CAIModuleAttackFixed(""), CAIController::SLOT_ATTACK);
    attack->targetRange = 100.0f;
    CActor* prey = Place("prey", 1000, 0);
    prey->radius = 50.0f;
    CAITarget* target = On(prey);
    for (const Case& c : cases) {
        // The prey's centre is placed at 100 + gap, so the edge-to-edge gap is exactly c.gap.
        prey->SetPosition(100.0f + c.gap, 0.0f);
        attack->direction = c.direction;
        // The switch time is pushed far ahead so a timed reversal cannot change direction partway
        // through the cases.
        attack->nextSwitchTime = 1e9f;
        EXPECT_EQ(attack->Go(target), 1) << c.what;
        EXPECT_NEAR(ship->rotationDesired, c.heading, 1e-4f) << c.what;
        EXPECT_FLOAT_EQ(ship->speedDesired, 1.0f) << c.what;
    }
}

TEST_F(AIModules, AttackTurnsAboutWhenStuckOrWhenItsTimeComes) {
    auto* attack = Rig(new CAIModuleAttackFixed(""), CAIController::SLOT_ATTACK);
    EXPECT_GE(attack->targetRange, 100.0f);
    EXPECT_LE(attack->targetRange, 250.0f);
    CAITarget* target = On(Place("prey", 600, 0));
    // A far switch time means any change of direction below can only come from being stuck.
    attack->nextSwitchTime = 1e9f;
    ship->realSpeed = 0.1f;
    // At speed 0.1 each call adds 0.15 s of slow time. After one call the total is 0.15, after two
    // it is 0.30, which is past the 0.2 s limit.
    ei.gameTimeDelta = 0.15;
    attack->Go(target);
    EXPECT_EQ(attack->direction, 1) << "0.15 s slow is not yet stuck";
    attack->Go(target);
    EXPECT_EQ(attack->direction, -1) << "past 0.2 s slow";
    EXPECT_FLOAT_EQ(attack->slowTime, -1.0f);
    ship->realSpeed = 1.0f;
    // After the reversal the counter starts at -1 and gains 0.15 per call: seven calls bring it to
    // 0.05, still below 0.2.
    for (int i = 0; i < 7; ++i) attack->Go(target);
    EXPECT_EQ(attack->direction, -1) << "the counter climbs from -1 whatever the speed";
    EXPECT_GT(attack->nextSwitchTime, game->time + 1.0f - 1e-4f);

    // Setting the clock to the stored switch time makes the timed reversal due on the next Go.
    game->time = attack->nextSwitchTime;
    attack->Go(target);
    EXPECT_EQ(attack->direction, 1) << "the switch was due";
    EXPECT_GE(attack->nextSwitchTime, game->time + 1.0f);
    EXPECT_LE(attack->nextSwitchTime, game->time + 8.0f);
}

TEST_F(AIModules, AttackHoldsItsFirstShotThenFires) {
    auto* attack = Rig(new CAIModuleAttackFixed(""), CAIController::SLOT_ATTACK, true);
    CActor* prey = Place("prey", 0, 600);
    CAITarget* target = On(prey);
    attack->nextSwitchTime = 1e9f;
    // The game time is fixed at 3 so the held shot's lastTimeFired can be checked against [3, 4].
    game->time = 3.0f;
    EXPECT_EQ(attack->Go(target), 0);
    EXPECT_EQ(GameString("seen"), "") << "the first time in range no shot";
    EXPECT_GE(ship->weapon->lastTimeFired, 3.0f);
    EXPECT_LE(ship->weapon->lastTimeFired, 4.0f);
    // The second Go fires. The prey lies due north, so the global number, which receives the
    // firing direction, comes to π/2.
    EXPECT_EQ(attack->Go(target), 1);
    EXPECT_EQ(GameString("seen"), "WeaponFire;");
    EXPECT_NEAR(ossel::SlotToFloat(gameScript->GetGlobal("number")), kPi / 2, 1e-4f);
    EXPECT_EQ(GameInt("fireTarget"), 7) << "an int fireTarget is no place for an object";

    ClearSeen();
    // Each change is made one at a time and then undone, so that each of the two Go calls fails
    // for a single reason.
    prey->heightLayer = 2;
    attack->Go(target);
    prey->heightLayer = 1;
    prey->SetPosition(0, 1200);
    attack->Go(target);
    EXPECT_EQ(GameString("seen"), "") << "out of the gun's layers, then out of its range";
}

// The second weapon fires in its band of gaps (team 1's wider, set at the first Go), in the target's layer,
// leading a moving target at its own shell speed; the gun's held first shot ends Go before it.
TEST_F(AIModules, AttackFiresTorpedoesInTheirBandOfGaps) {
    AddGunClass("tube");
    struct Case {
        const char* what;
        std::int32_t team;
        float gap;
        bool gun;
        std::uint32_t preyLayer;
        const char* seen;  // the first Go, then the second
    };
    const Case cases[] = {
        {"team 1 at 1000: within 100..1250", 1, 1000, false, 1, "WeaponFire;|WeaponFire;"},
        {"team 1 at 120", 1, 120, false, 1, "WeaponFire;|WeaponFire;"},
        {"team 1 at 1300: beyond", 1, 1300, false, 1, "|"},
        {"team 3 at 1000: beyond 650", 3, 1000, false, 1, "|"},
        {"team 3 at 500: within 300..650", 3, 500, false, 1, "WeaponFire;|WeaponFire;"},
        {"team 3 at 200: too close", 3, 200, false, 1, "|"},
        {"another layer", 1, 500, false, 2, "|"},
        {"the gun's first shot ends the first Go", 1, 500, true, 1, "|WeaponFire;WeaponFire;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new module, because the band of gaps is fixed at the module's first Go
        // and depends on the team.
        auto* attack = Rig(new CAIModuleAttackFixed(""), CAIController::SLOT_ATTACK, c.gun);
        attack->nextSwitchTime = 1e9f;
        // The team is set before the first Go, since the band is chosen then.
        ship->teamID = c.team;
        ship->SetWeaponSecondary("tube");
        ASSERT_NE(ship->weaponSecondary, nullptr);
        CWeapon* tube = ship->weaponSecondary;
        tube->heightLayer = 1;
        // These three settings make the lead depend only on the tube's shell speed of 250.
        tube->projectileMinSpeed = 250.0f;
        ship->projectilePrediction = 1.0f;
        ship->projectilePredictionIndependent = true;
        // North of the ship, sailing east.
        CActor* prey = Place("prey", 0, 100.0f + c.gap);
        prey->heightLayer = c.preyLayer;
        prey->maximumSpeed = 100.0f;
        // Half of a maximum speed of 100 gives the prey a speed of 50, the same value passed to
        // GetFireDirection below.
        prey->realSpeed = 0.5f;
        CAITarget* target = On(prey);
        std::string seen;
        // The two calls' seen strings are joined with "|", so each case's expected string shows
        // the first Go on the left and the second on the right.
        for (int go = 0; go < 2; ++go) {
            ClearSeen();
            attack->Go(target);
            seen += GameString("seen") + (go == 0 ? "|" : "");
        }
        EXPECT_EQ(seen, c.seen);
        // The lead is checked only in cases where something fired.
        if (std::string(c.seen) != "|") {
            const CVector from(*tube->GetSpawnPoint(0));
            const float lead =
                CGame::GetFireDirection(&from, prey->GetAttackedPoint(), prey->rotation, 50.0f, 250.0f, 1.0f);
            EXPECT_NEAR(ossel::SlotToFloat(gameScript->GetGlobal("number")), lead, 1e-4f);
            EXPECT_LT(lead, kPi / 2 - 0.01f) << "led east of due north";
        }
        // The ship loses its controller and the prey becomes unattackable, so neither can act on
        // the ships and targets of the cases that follow.
        ship->SetController(nullptr);
        prey->attackable = false;
    }
}

TEST_F(AIModules, AttackAsksWhatToDoAboutItsTarget) {
    auto* attack = Rig(new CAIModuleAttackFixed(""), CAIController::SLOT_ATTACK, true);
    CActor* prey = Place("prey", 300, 0);
    CAITarget* target = On(prey);
    // At 300 the prey is within 500; it is also nearer than 400, so side targets get behaviour 2
    // (chase).
    EXPECT_EQ(attack->GetAction(target), 0) << "within 500";
    EXPECT_EQ(controller->sideTargetBehaviour, 2) << "nearer than 400 it chases";
    prey->SetPosition(900, 0);
    EXPECT_EQ(attack->GetAction(target), 1);
    EXPECT_EQ(controller->sideTargetBehaviour, 1) << "farther than 600 it only fires";
    game->SetTeamRelation(1, 2, 1);
    EXPECT_EQ(attack->GetAction(target), -2) << "an ally";
    // The relation is set back to hostile so that the next check fails only because the prey is
    // dying.
    game->SetTeamRelation(1, 2, -1);
    prey->lifeStatus = 1;
    EXPECT_EQ(attack->GetAction(target), -2) << "dying";
    prey->lifeStatus = 0;
    // An empty name leaves the ship without a weapon.
    ship->SetWeapon("");
    EXPECT_EQ(attack->GetAction(target), -2) << "no weapon";
}

TEST_F(AIModules, GotoStopsWithinReachAndWatchesTheArena) {
    auto* go = Rig(new CAIModuleGotoFixed(""), CAIController::SLOT_GOTO);
    CActor* buoy = Place("buoy", 170, 0);
    buoy->radius = 10.0f;
    CAITarget* target = On(buoy, CAITarget::GOTO);
    ship->speedDesired = 1.0f;
    // The buoy's centre is 170 away and the radii are 50 and 10, which leaves a gap of 110. That
    // is beyond reach, so the desired speed is left alone.
    EXPECT_EQ(go->GetAction(target), 1) << "a gap of 110";
    EXPECT_FLOAT_EQ(ship->speedDesired, 1.0f);
    buoy->SetPosition(150, 0);
    // At a gap of 90 the ship is within reach: GetAction returns -2 and sets the desired speed to
    // 0.
    EXPECT_EQ(go->GetAction(target), -2) << "a gap of 90";
    EXPECT_FLOAT_EQ(ship->speedDesired, 0.0f);

    CActor* centre = Place("centre", 700, 0);
    // When an arena centre is set, the distance to it decides the side-target behaviour: 1 when
    // the centre is at 700, 2 when it is at 300.
    go->arenaCenter = centre;
    go->GetAction(target);
    EXPECT_EQ(controller->sideTargetBehaviour, 1);
    centre->SetPosition(300, 0);
    go->GetAction(target);
    EXPECT_EQ(controller->sideTargetBehaviour, 2);

    // Sailing away from its heading it slows to turn.
    buoy->SetPosition(-2000, 0);
    // The ship heads east (rotation 0) while the buoy lies far to the west, directly behind it.
    ship->rotation = 0.0f;
    EXPECT_EQ(go->Go(target), 1);
    EXPECT_FLOAT_EQ(ship->speedDesired, 0.5f);
}

TEST_F(AIModules, FollowKeepsStationWithHysteresisAndALeash) {
    auto* follow = Rig(new CAIModuleFollowFixed(""), CAIController::SLOT_FOLLOW);
    CActor* leader = Place("leader", 0, 0, 1);
    leader->radius = 50.0f;
    CAITarget* target = On(leader, CAITarget::FOLLOW);
    struct Step {
        float gap;
        std::int32_t action;
        std::int32_t behaviour;
    };
    // Gaps to the leader in turn; the behaviour is the one the call leaves for side targets.
    const Step steps[] = {
        {700, 1, 2},  // beyond the leash: the flag is cleared after this call's behaviour
        {400, 1, 1},  // still far: only fire
        {90, 3, 1},   // close: follow, near again
        {120, 3, 2},  // inside 1.5 × 100 after following
        {160, 1, 2},  // beyond it: go
        {120, 1, 2},  // and not back to following until close
    };
    int i = 0;
    for (const Step& s : steps) {
        // The leader and the ship both have radius 50, so a centre distance of 100 plus s.gap
        // gives a gap of s.gap. The steps run in order, and each one depends on the state the one
        // before it left.
        leader->SetPosition(100.0f + s.gap, 0.0f);
        EXPECT_EQ(follow->GetAction(target), s.action) << "step " << i;
        EXPECT_EQ(controller->sideTargetBehaviour, s.behaviour) << "step " << i;
        ++i;
    }

    leader->maximumSpeed = 20.0f;
    // Half of a maximum speed of 20 gives the leader a speed of 10. Against the ship's maximum of
    // 40, that is a desired speed of 0.25.
    leader->realSpeed = 0.5f;
    leader->rotation = 1.0f;
    ship->maximumSpeed = 40.0f;
    // To keep station, the ship matches both the leader's speed and its heading of 1.0.
    EXPECT_EQ(follow->Go(target), 1);
    EXPECT_FLOAT_EQ(ship->speedDesired, 0.25f);
    EXPECT_FLOAT_EQ(ship->rotationDesired, 1.0f);
}

}  // namespace
