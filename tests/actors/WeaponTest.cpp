// Weapons: turret turning and firing, the weapon model and its spawn points, the fire cues, mounting by
// name on an actor, and the actor's controller switches.

#include <cmath>
#include <string>

#include "ShotWorld.h"
#include "actors/EventArgs.h"
#include "actors/GameObjects.h"
#include "core/LogFile.h"
#include "game/Game.h"
#include "ossel/Args.h"
#include "ossel/HostCalls.h"
#include "ossel/VirtualMachine.h"
#include "scene/Camera.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegree = kPi / 180.0f;

// A script Fire that counts its calls in the global inits, keeps its argument in number and
// returns 7. From these a test reads whether the script ran, which angle it was given, and whether
// CWeapon::Fire passed its result back.
const char* kCountingFire = "int Fire(float a) { inits = inits + 1; number = a; return 7; }\n";

class Weapons : public shottest::ShotWorld {
protected:
    // The barrel model carries the plain spawn point and the numbered points 1 and 3, but not 2;
    // the spawn-point test relies on that gap. Both weapon classes share the counting Fire. Only
    // turret sets rotateToFireDirection in Init, and it appends "attached;" to seen each time its
    // model is attached.
    void SetUp() override {
        ShotWorld::SetUp();
        AddModel("ship", {Named("gunSocket")});
        AddModel("barrel",
                 {Named("projectileSpawnPoint"), Named("projectileSpawnPoint1"), Named("projectileSpawnPoint3")});
        AddGunClass("gun", kCountingFire);
        AddGunClass("turret", std::string(kCountingFire) +
                                  "void Init() { this.rotateToFireDirection = true; }\n"
                                  "void OnModelAttach() { seen = seen + \"attached;\"; }\n");
    }

    // A ship carrying a weapon of the class, its model on the ship's socket.
    CWeapon* Mounted(const std::string& gameClass, CActor*& ship) {
        // The ship loads its model before the weapon is set, so that gunSocket exists when the
        // barrel is hung on it. The check is EXPECT rather than ASSERT because gtest's ASSERT
        // macros only compile in functions returning void. Callers assert on the returned pointer
        // instead.
        ship = NewActor();
        ship->LoadModel("ship");
        ship->SetWeapon(gameClass);
        CWeapon* weapon = ship->weapon;
        EXPECT_NE(weapon, nullptr);
        if (weapon) weapon->AttachWeaponModel("barrel", "gunSocket");
        return weapon;
    }
};

// A weapon built without a class: it has range 1000, height layer 12 and an arc of at least a full
// turn, and InitClipSize fills both the clip and the projectile count to the given size.
TEST_F(Weapons, DefaultsGiveARangeOf1000AndTheFullArc) {
    CWeapon weapon("");
    EXPECT_FLOAT_EQ(weapon.GetRange(), 1000.0f);
    EXPECT_EQ(weapon.heightLayer, 12u);
    // The comparison runs in double. The float nearest 2π, 6.2831855, widens to about 6.28318548,
    // which is above the double 6.283185307. A default equal to that float therefore passes, while
    // any arc narrower than a full turn fails.
    EXPECT_FALSE(static_cast<double>(weapon.weaponAngle) < 6.283185307179586) << "the default arc is no limit";
    weapon.InitClipSize(5);
    EXPECT_EQ(weapon.clipSize, 5);
    EXPECT_EQ(weapon.numProjectiles, 5);
}

// Each case mounts a fresh turret and sets its relative rotation, arc, turn speed and the frame
// time, then calls Fire with a world heading. The turn per call is speed * dt, and the wanted
// relative angle is wanted − heading. The script's Fire runs, and Fire returns its 7, only when
// that step reaches the wanted angle; otherwise Fire returns 0 and the script is not called.
TEST_F(Weapons, ATurretTurnsAStepAndFiresOnlyOnceAligned) {
    struct Case {
        const char* what;
        float current;  // relative to the ship
        float wanted;   // world heading asked for
        float heading;  // the ship's
        float arc;
        float dt;
        float speed;
        float expected;  // relative rotation after the call
        bool fires;
    } cases[] = {
        {"stops at the edge of a half arc", 80 * kDegree, 170 * kDegree, 0, kPi, 0.1f, 12 * kPi, kPi / 2, false},
        {"an unlimited turret turns the short way", 170 * kDegree, -170 * kDegree, 0, 6.2831855f, 0.01f, 1.0f,
         170 * kDegree + 0.01f, false},
        {"a limited turret turns the long way", 170 * kDegree, -170 * kDegree, 0, 6.0f, 0.01f, 1.0f,
         170 * kDegree - 0.01f, false},
        {"a paused game does not turn", 0.5f, 1.0f, 0, 6.2831855f, 0.0f, 12 * kPi, 0.5f, false},
        {"within one step it reaches the angle and fires", 0.0f, 1.05f, 1.0f, 6.2831855f, 0.1f, 1.0f, 0.05f, true},
    };
    // Traces of the cases. A half arc of π limits the relative angle to ±π/2, so a step of 12π *
    // 0.1 from 80° stops at π/2. With the full 2π arc, 170° to −170° crosses ±180° the short way,
    // +0.01 per call. An arc of 6.0 allows only ±3.0, which 180° (≈3.1416) exceeds, so the same
    // turn goes the long way, −0.01. A dt of 0 leaves 0.5. Heading 1.0 and wanted 1.05 give a
    // relative 0.05, within the 0.1 step, so the turret lands on it and fires.
    for (const Case& c : cases) {
        CActor* ship = nullptr;
        CWeapon* turret = Mounted("turret", ship);
        ASSERT_NE(turret, nullptr);
        ASSERT_NE(turret->model, nullptr);
        ship->rotation = c.heading;
        turret->rotation = c.current;
        turret->weaponAngle = c.arc;
        turret->rotationSpeed = c.speed;
        // The frame time comes from ei.gameTimeDelta, so setting it here gives this call its dt;
        // the paused case sets it to 0.
        ei.gameTimeDelta = c.dt;
        // inits keeps growing across cases, so only the change during this one call is compared.
        const std::int32_t before = GameInt("inits");
        const std::int32_t result = turret->Fire(c.wanted);
        EXPECT_NEAR(turret->rotation, c.expected, 1e-5f) << c.what;
        EXPECT_EQ(GameInt("inits") - before, c.fires ? 1 : 0) << c.what;
        EXPECT_EQ(result, c.fires ? 7 : 0) << c.what;
        if (c.fires) {
            // number holds the world heading that was passed to Fire (1.05), not the relative 0.05
            // the turret turned to.
            EXPECT_NEAR(ossel::SlotToFloat(gameScript->GetGlobal("number")), c.wanted, 1e-5f) << c.what;
        }
    }
}

// A gun without rotateToFireDirection fires at the angle it is given, whatever the ship's heading
// (2.0 here): the script receives −0.75 unchanged.
TEST_F(Weapons, AFixedGunFiresTheAngleGivenElseTheGameFiresForIt) {
    CActor* ship = nullptr;
    CWeapon* gun = Mounted("gun", ship);
    ASSERT_NE(gun, nullptr);
    ship->rotation = 2.0f;
    EXPECT_EQ(gun->Fire(-0.75f), 7);
    EXPECT_FLOAT_EQ(ossel::SlotToFloat(gameScript->GetGlobal("number")), -0.75f);

    // A weapon script without "Fire" leaves it to the game's "WeaponFire".
    AddGunClass("mute");
    // The mute class goes into the secondary slot. Its Fire falls through to the game's
    // WeaponFire, which, as the checks show, appends "WeaponFire;" to seen, stores the angle 0.5
    // in number and returns 3.
    ship->SetWeaponSecondary("mute");
    ASSERT_NE(ship->weaponSecondary, nullptr);
    EXPECT_EQ(ship->weaponSecondary->Fire(0.5f), 3);
    EXPECT_EQ(GameString("seen"), "WeaponFire;");
    EXPECT_FLOAT_EQ(ossel::SlotToFloat(gameScript->GetGlobal("number")), 0.5f);
}

TEST_F(Weapons, NumberedSpawnPointsReplaceThePlainOneAndStopAtAGap) {
    CActor* ship = nullptr;
    CWeapon* turret = Mounted("turret", ship);
    ASSERT_NE(turret, nullptr);
    ASSERT_NE(turret->model, nullptr);
    // The barrel hangs under the ship's gunSocket node, its default model name is recorded, and
    // OnModelAttach has run once.
    EXPECT_EQ(turret->model->parent, ship->FindModelNode("gunSocket"));
    EXPECT_EQ(turret->modelDefaultName, "barrel");
    EXPECT_EQ(GameString("seen"), "attached;");
    // Spawn points are looked up by number from 1. projectileSpawnPoint1 is found, 2 is absent, so
    // the search ends there and projectileSpawnPoint3 is never reached. The plain
    // projectileSpawnPoint is not used once a numbered point exists.
    ASSERT_NE(turret->SpawnPointNode(0), nullptr);
    EXPECT_EQ(turret->SpawnPointNode(0)->name, "projectileSpawnPoint1");
    EXPECT_EQ(turret->SpawnPointNode(1), nullptr) << "numbering stops at the missing 2";

    // _41 is the x of the translation row in the row-major world matrix. Writing 7 there shows
    // that GetSpawnPoint reads the node's world matrix at the time of the call.
    turret->SpawnPointNode(0)->world._41 = 7.0f;
    EXPECT_FLOAT_EQ(turret->GetSpawnPoint(0)->x, 7.0f);
    ship->SetPosition(30, 40);
    // Index 1 lies past the one point found, and 32 and −1 are out of range. Each of them returns
    // the address of the owner's position, which SetPosition moved to (30, 40).
    for (std::int32_t index : {1, 32, -1}) EXPECT_EQ(turret->GetSpawnPoint(index), &ship->position) << index;

    // A model loaded again deletes the old nodes: the points found there are gone.
    turret->LoadModel("barrel");
    EXPECT_EQ(turret->SpawnPointNode(0), nullptr);
    EXPECT_EQ(turret->GetSpawnPoint(0), &ship->position);
}

// The mounted weapon is attached again, this time to a socket the ship lacks. The failure goes to
// the log as a line containing the socket's name, and the barrel stays loaded but has no parent.
TEST_F(Weapons, AMissingSocketIsReportedAndLeavesTheModelDetached) {
    CActor* ship = nullptr;
    CWeapon* turret = Mounted("turret", ship);
    ASSERT_NE(turret, nullptr);
    CLogCapture log;
    turret->AttachWeaponModel("barrel", "noSuchSocket");
    EXPECT_NE(log.Joined().find("ship_root nema socket noSuchSocket"), std::string::npos) << log.Joined();
    ASSERT_NE(turret->model, nullptr);
    EXPECT_EQ(turret->model->parent, nullptr);
    // seen still holds a single "attached;", so OnModelAttach did not run for the failed attach.
    EXPECT_EQ(GameString("seen"), "attached;") << "only the first attach";

    // Without an owner nothing happens.
    CWeapon loose("");
    loose.AttachWeaponModel("barrel", "gunSocket");
    EXPECT_EQ(loose.model, nullptr);
    EXPECT_EQ(loose.GetSpawnPoint(0), &loose.position);
    EXPECT_EQ(loose.GetDirectionToMouseCursor(), 0.0f);
}

// The cue depends on the owner's game class. For "player" it is in Player and uses the weapon's
// own soundFire. For any other class it is in Units and uses the ship's primary or secondary fire
// sound, chosen by the slot the weapon sits in.
TEST_F(Weapons, FireCuesComeFromThePlayersWeaponOrTheShipsSound) {
    CActor* ship = nullptr;
    CWeapon* gun = Mounted("gun", ship);
    ASSERT_NE(gun, nullptr);
    gun->soundFire = "Cannon";
    ship->soundPrimaryFire = "Gun1";
    ship->soundSecondaryFire = "Gun2";
    ship->SetWeaponSecondary("gun");
    CVector anywhere;
    struct Case {
        const char* gameClass;
        bool secondary;
        const char* cue;
    } cases[] = {{"player", false, "Player:Cannon"}, {"pirate", false, "Units:Gun1"}, {"pirate", true, "Units:Gun2"}};
    for (const Case& c : cases) {
        // The list of started cues is cleared for each case, so CueStarted sees only the cue this
        // call started.
        TheSoundEngine().ClearStartedCueNames();
        ship->gameClassName = c.gameClass;
        CWeapon* weapon = c.secondary ? ship->weaponSecondary : ship->weapon;
        weapon->soundFire = "Cannon";
        weapon->PlayFireSound(&anywhere);
        EXPECT_TRUE(CueStarted(c.cue)) << c.cue;
    }
}

// owner reads back the actor while it lives and reads null once the actor is deleted;
// GetSpawnPoint then falls back to the weapon's own position. The AddRef/Release pair keeps the
// weapon alive for the whole test.
TEST_F(Weapons, AWeaponsOwnerReadsNullOnceTheActorIsGone) {
    AddGunClass("spare");
    CWeapon* weapon = game->CreateWeapon("spare");
    ASSERT_NE(weapon, nullptr);
    weapon->AddRef();
    auto* boat = new CActor("");
    weapon->owner = boat;
    EXPECT_EQ(weapon->owner.Get(), boat);
    delete boat;
    EXPECT_EQ(weapon->owner.Get(), nullptr);
    EXPECT_EQ(weapon->GetSpawnPoint(3), &weapon->position);
    weapon->Release();
}

// A weapon's model hangs on a socket of its owner's model, whatever weapon it is: here a script's own, whose
// owner the script set. The owner takes the model back, detached, before its own model goes, whether it
// loads another or ends; the weapon keeps a whole model.
TEST_F(Weapons, AModelOnASocketIsTakenBackBeforeTheOwnersModelGoes) {
    AddGunClass("spare",
                "void Hang(CActor a) { this.owner = a; this.AttachWeaponModel(\"barrel\", \"gunSocket\"); }\n");
    // For each way the owner's model can go, a script hangs the barrel on a fresh ship. The test
    // then drops the other references to the ship and either ends it or reloads its model.
    for (const bool ownerEnds : {false, true}) {
        SCOPED_TRACE(ownerEnds ? "the owner ends" : "the owner loads another model");
        CWeapon* spare = game->CreateWeapon("spare");
        ASSERT_NE(spare, nullptr);
        spare->AddRef();
        auto* ship = new CActor("");
        ship->AddRef();
        ship->LoadModel("ship");
        ASSERT_TRUE(ossel::CallScriptFunction(spare->GetScript(), "Hang",
                                              ossel::CArgsImpl1<CActor*>(ossel::GetVirtualMachine(), ship), true));
        ASSERT_NE(spare->model, nullptr);
        ASSERT_NE(spare->model->parent, nullptr) << "on the socket";
        CSceneNode* barrel = spare->model;
        game->RefileMovedObjects();  // the moved list's references go: the test's are the last
        if (ownerEnds)
            ship->Release();
        else
            ship->LoadModel("ship");
        // The weapon still holds the same node, now with no parent and with its three spawn-point
        // children. The teardown of the owner's model did not take the barrel with it.
        ASSERT_EQ(spare->model, barrel);
        EXPECT_EQ(barrel->parent, nullptr);
        EXPECT_EQ(barrel->children.size(), 3u) << "the spawn points are still the weapon's";
        // Its next model replaces the old one as usual (the sanitizers see a freed one).
        spare->LoadModel("barrel");
        // In the reload case the test still holds the ship and releases it only now; a second
        // RefileMovedObjects follows, as after the mount.
        if (!ownerEnds) ship->Release();
        game->RefileMovedObjects();
        spare->Release();
    }
}

TEST_F(Weapons, TheMouseAimMeetsTheSeaUnderTheCursorElseTakesTheScreenDirection) {
    // A main camera 1000 behind and 1000 above the origin, looking at it, on a 640x480 screen.
    CCameraTarget camera;
    camera.eye = {0, -1000, 1000};
    camera.target = {0, 0, 0};
    camera.SetClipPlanes(50, 20000);
    camera.UpdateAll();
    CCamera* previousCamera = ei.mainCamera;
    ei.mainCamera = &camera;
    ei.screenWidth = 640;
    ei.screenHeight = 480;
    CActor* ship = NewActor();
    ship->position.y = -200;
    CWeapon gun("");
    gun.owner = ship;
    struct Case {
        int x, y;
        float low, high;
    } cases[] = {
        {320, 240, 1.5697963f, 1.5717963f},  // the screen centre lies over the origin, straight ahead
        {480, 240, 0.1f, 1.5f},              // right of it
        {-50, 240, 1.6f, 3.1f},              // off screen: the direction on the screen, to the left
    };
    // Angles are measured from the ship at (0, −200). The centre's sea point is the origin,
    // straight along +y, so the centre gives π/2 ± 0.001. AimWeaponAtMouse returns the same value
    // as GetDirectionToMouseCursor for every cursor position.
    for (const Case& c : cases) {
        app.cursorX = c.x;
        app.cursorY = c.y;
        const float angle = gun.GetDirectionToMouseCursor();
        EXPECT_GT(angle, c.low) << c.x;
        EXPECT_LT(angle, c.high) << c.x;
        EXPECT_EQ(AimWeaponAtMouse(&gun), angle);
    }
    // The local camera ends with the test, so ei.mainCamera is pointed back at the previous
    // camera.
    ei.mainCamera = previousCamera;
    ei.screenWidth = ei.screenHeight = 100;
}

// A script declared against CWeapon can set owner and fireDelay through this. A script whose C++
// class is CProjectileBasic gets a shell whose target, lifeSpan and airPlaneProjectile it can set.
TEST_F(Weapons, ScriptsReachTheMembersOfWeaponsAndBasicShells) {
    AddGunClass(
        "probe",
        "float Probe(CActor a) { this.owner = a; this.fireDelay = 2.5; return this.GetRange() + this.fireDelay; }\n");
    AddClassScript("_probeshell.sc",
                   "string GetCPPClassName() { return \"CProjectileBasic\"; }\n"
                   "string GetGameClassName() { return \"probeshell\"; }\n"
                   "CProjectileBasic this;\n"
                   "float Probe(CActor a) { this.target = a; this.lifeSpan = 3.0; this.airPlaneProjectile = true;\n"
                   "  return this.radius; }\n");
    CActor* ship = NewActor();
    CWeapon* probe = game->CreateWeapon("probe");
    probe->AddRef();
    ASSERT_TRUE(ossel::CallScriptFunction(probe->GetScript(), "Probe", MakeActorArgs(ship), true));
    EXPECT_EQ(probe->owner.Get(), ship);
    EXPECT_FLOAT_EQ(probe->fireDelay, 2.5f);
    probe->Release();

    auto* shell = static_cast<CProjectileBasic*>(game->CreateProjectile("probeshell"));
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(ossel::CallScriptFunction(shell->GetScript(), "Probe", MakeActorArgs(ship), true));
    EXPECT_EQ(shell->target.Get(), ship);
    EXPECT_FLOAT_EQ(shell->lifeSpan, 3.0f);
    EXPECT_TRUE(shell->airPlaneProjectile);
}

class Mounting : public shottest::ShotWorld {};

// Mounting the empty name takes the weapon off. OnUnset runs, the weapon ends during the call
// (OnDestroy is counted once), nothing is logged, and the remembered weapon name becomes empty.
TEST_F(Mounting, AnEmptyNameUnmountsWithOnUnsetAndNoReport) {
    AddGunClass("gun",
                "void OnUnset() { seen = seen + \"unset;\"; }\nvoid OnDestroy() { destroyed = destroyed + 1; }\n");
    CActor* ship = NewActor();
    ship->SetWeapon("gun");
    ASSERT_NE(ship->weapon, nullptr);
    // The moved list is refiled before the unmount, so that OnDestroy has already run by the time
    // the checks read destroyed.
    game->RefileMovedObjects();
    CLogCapture log;
    ship->SetWeapon("");
    EXPECT_EQ(ship->weapon, nullptr);
    EXPECT_EQ(GameString("seen"), "unset;");
    EXPECT_EQ(GameInt("destroyed"), 1);
    EXPECT_TRUE(log.Joined().empty()) << log.Joined();
    EXPECT_EQ(ship->lastWeaponName, "");
}

// lastTimeFired becomes the game time minus fireDelay, 5.0 − 1.5 = 3.5. A full delay has therefore
// already passed and the replacement can fire at once. The new weapon also takes the old one's
// rotation relative to the ship and takes the ship as its owner.
TEST_F(Mounting, AReplacementKeepsTheHeadingOffsetAndCanFireAtOnce) {
    AddGunClass("gun");
    AddGunClass("turret", "void Init() { this.rotateToFireDirection = true; this.fireDelay = 1.5; }\n");
    CActor* ship = NewActor();
    ship->rotation = 0.3f;
    game->time = 5.0f;
    ship->SetWeapon("gun");
    ASSERT_NE(ship->weapon, nullptr);
    EXPECT_FLOAT_EQ(ship->weapon->rotation, 0.0f) << "an empty slot starts at rotation 0 off the heading";
    ship->weapon->rotation = 0.7f;
    ship->SetWeapon("turret");
    ASSERT_NE(ship->weapon, nullptr);
    EXPECT_EQ(ship->weapon->gameClassName, "turret");
    EXPECT_FLOAT_EQ(ship->weapon->rotation, 0.7f) << "relative to the ship, as the old one stood";
    EXPECT_FLOAT_EQ(ship->weapon->lastTimeFired, 3.5f);
    EXPECT_EQ(ship->weapon->owner.Get(), ship);
}

// restless's OnSet mounts sticky, so the ship ends up with sticky. Unmounting sticky makes its
// OnUnset mount plain from inside the unmount, yet the outer unmount finishes last and leaves the
// slot empty. After the ship is released and the moved list is refiled, each weapon created has
// ended exactly once: destroyed equals inits, and more than two were made.
TEST_F(Mounting, EventsThatMountAgainLeaveEveryWeaponReleasedOnce) {
    // Each weapon counts its creation in inits and its end in destroyed.
    const std::string counting =
        "void Init() { inits = inits + 1; }\nvoid OnDestroy() { destroyed = destroyed + 1; }\n";
    AddGunClass("plain", counting);
    AddGunClass("sticky", counting + "void OnUnset() { if (this.owner != NULL) this.owner.SetWeapon(\"plain\"); }\n");
    AddGunClass("restless", counting + "void OnSet() { this.owner.SetWeapon(\"sticky\"); }\n");
    auto* ship = new CActor("");
    ship->AddRef();
    ship->SetWeapon("restless");
    ASSERT_NE(ship->weapon, nullptr);
    EXPECT_EQ(ship->weapon->gameClassName, "sticky");
    ship->SetWeapon("");
    EXPECT_EQ(ship->weapon, nullptr) << "the outer unmount comes last";
    ship->SetWeapon("sticky");
    ship->Release();
    game->RefileMovedObjects();
    EXPECT_GT(GameInt("inits"), 2);
    EXPECT_EQ(GameInt("destroyed"), GameInt("inits"));
}

class Controllers : public shottest::ShotWorld {};

// Of the three classes, only the one whose script declares CAIController and whose game class is
// controllerAI counts as AI. With the other two, GetAIController is null and AddMainTarget keeps
// no reference to the target.
TEST_F(Controllers, OnlyAnAIControllerOfAnAIClassTakesTargets) {
    AddClassScript("_ai.sc",
                   "string GetCPPClassName() { return \"CAIController\"; }\n"
                   "string GetGameClassName() { return \"controllerAI\"; }\n");
    AddClassScript("_fake.sc",
                   "string GetCPPClassName() { return \"CController\"; }\n"
                   "string GetGameClassName() { return \"controllerAIFixed\"; }\n");
    AddClassScript("_oddai.sc",
                   "string GetCPPClassName() { return \"CAIController\"; }\n"
                   "string GetGameClassName() { return \"escortBrain\"; }\n");
    CActor* ship = NewActor();
    CActor* rock = NewActor();
    for (const char* plain : {"controllerAIFixed", "escortBrain"}) {
        ship->SetController(game->CreateController(plain));
        ASSERT_NE(ship->controller, nullptr) << plain;
        EXPECT_EQ(ship->GetAIController(), nullptr) << plain;
        ship->AddMainTarget(rock, 3);
    }
    EXPECT_EQ(rock->GetRefCount(), 1) << "dropped, not held";

    ship->SetController(game->CreateController("controllerAI"));
    CAIController* ai = ship->GetAIController();
    ASSERT_NE(ai, nullptr);
    // Each target entry in the AI controller holds a reference. The rock's count goes from 1 to 3
    // with one main and one idle entry, and drops back to 1 once SetController(nullptr) removes
    // the controller.
    ship->AddMainTarget(rock, 3);
    ship->AddIdleTarget(rock, 1);
    ASSERT_EQ(ai->mainTargets->Size(), 1);
    EXPECT_EQ(ai->mainTargets->GetItem(0)->targetType, 3);
    EXPECT_EQ(ai->idleTargets->Size(), 1);
    EXPECT_EQ(rock->GetRefCount(), 3);
    CLogCapture log;
    // A null idle target is reported in the log.
    ship->AddIdleTarget(nullptr, 1);
    EXPECT_NE(log.Joined().find("Trying to add NULL Idle target to actor "), std::string::npos) << log.Joined();
    ship->SetController(nullptr);
    EXPECT_EQ(rock->GetRefCount(), 1) << "the controller gave its targets back";
}

// DisableController centres the wheel (volant 0) even when there is no controller. With a
// controller it also clears enabled and the desired speed; EnableController sets enabled back.
TEST_F(Controllers, DisablingStopsTheControllerAndCentresTheWheel) {
    CActor* ship = NewActor();
    ship->volant = 0.4f;
    ship->DisableController();
    EXPECT_EQ(ship->volant, 0.0f) << "also without a controller";

    AddClassScript("_pilot.sc",
                   "string GetCPPClassName() { return \"CController\"; }\n"
                   "string GetGameClassName() { return \"pilot\"; }\n");
    ship->SetController(game->CreateController("pilot"));
    ASSERT_NE(ship->controller, nullptr);
    ship->speedDesired = 0.8f;
    ship->volant = 0.4f;
    ship->DisableController();
    EXPECT_FALSE(ship->controller->enabled);
    EXPECT_EQ(ship->speedDesired, 0.0f);
    EXPECT_EQ(ship->volant, 0.0f);
    ship->EnableController();
    EXPECT_TRUE(ship->controller->enabled);
}

// A controller that counts its ticks. The actor's Tick reaches it while enabled, skips it while
// disabled, and reaches it again after EnableController, so the count goes 1, 1, then 2.
TEST_F(Controllers, ADisabledControllerIsNotTicked) {
    struct CCounting : CController {
        CCounting() : CController("") {}
        void Tick(float) override { ++ticks; }
        int ticks = 0;
    };
    auto* counting = new CCounting();
    CActor* ship = NewActor();
    ship->SetController(counting);
    ship->Tick(0.1f);
    ship->DisableController();
    ship->Tick(0.1f);
    EXPECT_EQ(counting->ticks, 1);
    ship->EnableController();
    ship->Tick(0.1f);
    EXPECT_EQ(counting->ticks, 2);
}

}  // namespace
