// The steering step, the reverse manoeuvre, and the wishes toward a point or an AI target with the give-way
// rules between ships.

#include <array>
#include <cmath>

#include "actors/AITarget.h"
#include "actors/ActorWorld.h"
#include "actors/EventArgs.h"
#include "actors/GameObjects.h"
#include "actors/PathFiles.h"
#include "actors/PathGraph.h"
#include "game/MissionMarkers.h"
#include "ossel/HostCalls.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.14159265f;

// Steering without a game: the actor's own fields only.
class Steering : public actortest::ActorWorld {
protected:
    // A ship that turns at full rate whatever its speed, unless a test says otherwise.
    CActor* Ship(const char* nativeClass = "cactor") {
        CActor* ship = NewActor();
        ship->nativeClassName = nativeClass;
        ship->rotationSpeedDependency = 0.0f;
        return ship;
    }
};

TEST_F(Steering, TurnsTheShortWayAcrossZeroAndStopsOnTheHeading) {
    CActor* ship = Ship();
    ship->rotation = 6.2f;
    ship->rotationDesired = 0.1f;
    // One step of 0.5 rad reaches the heading from below 2π: it stays a full turn up until the next step.
    ship->UpdateMovement(0.1f);
    EXPECT_FLOAT_EQ(ship->rotation, 0.1f + kTwoPi);
    ship->UpdateMovement(0.1f);
    EXPECT_NEAR(ship->rotation, 0.1f, 1e-5f);
    // From just above 0 to just below 2π the short way is down, through 0.
    ship->rotation = 0.1f;
    ship->rotationDesired = 6.2f;
    ship->volant = 0.0f;
    ship->UpdateMovement(0.01f);
    EXPECT_LT(ship->rotation, 0.1f);
}

TEST_F(Steering, AFastWheelReachesItsLimitInOneTickAndNeverOvershoots) {
    CActor* ship = Ship();
    ship->volantSpeed = 1000.0f;
    ship->rotationSpeed = 5.0f;
    ship->rotationDesired = 2.0f;
    ship->UpdateMovement(0.1f);
    EXPECT_FLOAT_EQ(ship->volant, 5.0f);
    EXPECT_FLOAT_EQ(ship->rotation, 0.5f);
    for (int i = 0; i < 20; ++i) {
        ship->UpdateMovement(0.1f);
        EXPECT_LE(ship->rotation, 2.0f);
        EXPECT_LE(ship->volant, 5.0f);
    }
    EXPECT_FLOAT_EQ(ship->rotation, 2.0f);
}

TEST_F(Steering, TurnRateFollowsSpeedByItsDependency) {
    struct Case {
        float dependency, speed, expectedRotation;
    };
    // tf = speed × dependency + 1 − dependency; one tick of 0.1 s at the limit 5 turns 0.5 × tf.
    const std::array<Case, 4> cases{{{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.5f}, {1.0f, 0.5f, 0.25f}, {0.5f, 0.0f, 0.25f}}};
    for (const Case& c : cases) {
        CActor* ship = Ship();
        ship->rotationSpeedDependency = c.dependency;
        ship->speed = ship->speedDesired = c.speed;
        ship->rotationDesired = 2.0f;
        ship->UpdateMovement(0.1f);
        EXPECT_NEAR(ship->rotation, c.expectedRotation, 1e-5f) << "dependency " << c.dependency << " speed " << c.speed;
    }
}

TEST_F(Steering, BoostBlendsTheTurnLimitsAndAMultiplierOfOneDoesNot) {
    struct Case {
        float multiplier, realSpeed, expectedTurn;
    };
    // k = (realSpeed − realSpeed / m) / (m − 1): at m = 2 and real speed 1, k = 0.5 between 5 and 1.
    const std::array<Case, 3> cases{{{2.0f, 1.0f, 3.0f}, {1.0f, 1.0f, 5.0f}, {0.0f, 1.0f, 5.0f}}};
    for (const Case& c : cases) {
        CActor* ship = Ship();
        ship->boostActive = 1.0f;
        ship->boostSpeedMultiplier = c.multiplier;
        ship->boostRotationSpeed = 1.0f;
        ship->realSpeed = c.realSpeed;
        ship->rotationDesired = 3.0f;
        ship->UpdateMovement(0.1f);
        EXPECT_NEAR(ship->volant, c.expectedTurn, 1e-5f) << "multiplier " << c.multiplier;
        EXPECT_TRUE(std::isfinite(ship->rotation));
    }
}

TEST_F(Steering, WildHeadingsFromScriptsNeitherHangNorPoison) {
    for (float wild : {1e30f, -1e30f, INFINITY, NAN}) {
        CActor* ship = Ship();
        ship->rotationDesired = wild;
        ship->UpdateMovement(0.1f);
        EXPECT_TRUE(std::isfinite(ship->rotation)) << wild;
        EXPECT_TRUE(std::isfinite(ship->volant)) << wild;
    }
}

TEST_F(Steering, APlainActorStuckReversesUntilItsTimerPassesTheEnd) {
    CActor* ship = Ship();
    ship->speed = ship->speedDesired = 1.0f;
    ship->realSpeed = 0.0f;
    // Steps that add up exactly, so the thresholds fall where they should.
    const float dt = 0.125f;
    for (int i = 0; i < 3; ++i) ship->UpdateMovement(dt);
    EXPECT_FLOAT_EQ(ship->stuckTime, 0.375f);
    EXPECT_FLOAT_EQ(ship->speed, 1.0f) << "still driving forward before it reverses";
    // Reversing: three-fold acceleration toward −speedDesired.
    ship->UpdateMovement(dt);
    EXPECT_FLOAT_EQ(ship->speed, 0.625f);
    int reversingTicks = 1;
    while (ship->stuckTime != 0.0f && reversingTicks < 50) {
        ship->UpdateMovement(dt);
        ++reversingTicks;
    }
    EXPECT_EQ(reversingTicks, 10) << "from 0.5 s past 1.5 s";
    EXPECT_FLOAT_EQ(ship->speed, -1.0f);
    // Forward again, recovering at three-fold acceleration.
    ship->realSpeed = 1.0f;
    ship->UpdateMovement(dt);
    EXPECT_FLOAT_EQ(ship->speed, -0.625f);
    EXPECT_FLOAT_EQ(ship->stuckTime, 0.0f);
}

TEST_F(Steering, OtherKindsNeverReverse) {
    for (const char* kind : {"cactorsimple", "cplayer", ""}) {
        CActor* ship = Ship(kind);
        ship->speed = ship->speedDesired = 1.0f;
        for (int i = 0; i < 20; ++i) ship->UpdateMovement(0.1f);
        EXPECT_FLOAT_EQ(ship->stuckTime, 0.0f) << kind;
        EXPECT_FLOAT_EQ(ship->speed, 1.0f) << kind;
    }
}

TEST_F(Steering, ADeadActorIsNotSteered) {
    CActor* ship = Ship();
    ship->lifeStatus = 1;
    ship->speedDesired = 1.0f;
    ship->rotationDesired = 1.0f;
    ship->UpdateMovement(0.1f);
    EXPECT_FLOAT_EQ(ship->speed, 0.0f);
    EXPECT_FLOAT_EQ(ship->rotation, 0.0f);
}

TEST_F(Steering, ChangeMaxSpeedKeepsTheVelocity) {
    CActor* ship = Ship();
    ship->maximumSpeed = 100.0f;
    ship->speed = 0.5f;
    ship->ChangeMaxSpeed(200.0f);
    EXPECT_FLOAT_EQ(ship->speed, 0.25f);
    EXPECT_FLOAT_EQ(ship->maximumSpeed, 200.0f);
    ship->ChangeMaxSpeed(0.0f);
    EXPECT_FLOAT_EQ(ship->speed, 0.25f);
    EXPECT_FLOAT_EQ(ship->maximumSpeed, 200.0f);
}

TEST_F(Steering, LocatesAtANavigationPointByNameOrObject) {
    CActor* ship = Ship();
    game->CreateNavPoint(10.0f, 20.0f, 0.0f, 1.5f, "dock");
    EXPECT_EQ(ship->LocateAtNavpoint("nowhere"), 0);
    EXPECT_EQ(ship->LocateAtNavpointByObject(nullptr), 0);
    EXPECT_EQ(ship->LocateAtNavpoint("dock"), 1);
    EXPECT_FLOAT_EQ(ship->position.x, 10.0f);
    EXPECT_FLOAT_EQ(ship->position.y, 20.0f);
    EXPECT_FLOAT_EQ(ship->oldPosition[0], 10.0f);
    EXPECT_FLOAT_EQ(ship->oldPosition[1], 20.0f);
    EXPECT_FLOAT_EQ(ship->rotation, 1.5f);
    EXPECT_FLOAT_EQ(ship->rotationDesired, 1.5f);
}

// Ships in the game's grid for the avoidance rules. `me` sails from the origin toward +x.
class Avoidance : public Steering {
protected:
    void SetUp() override {
        Steering::SetUp();
        game->SetLevelSize(4000.0f, 4000.0f);
    }
    CActor* InGrid(float x, float y, float heading, float weight) {
        CActor* ship = Ship();
        ship->SetPosition3(x, y, 0.0f);
        ship->rotation = heading;
        ship->weight = weight;
        ship->speedDesired = 0.5f;
        ship->realSpeed = 0.5f;
        const TCellRange range = game->grid.ObjectCellRange(ship);
        ship->gridRect[0] = range.x0;
        ship->gridRect[1] = range.y0;
        ship->gridRect[2] = range.x1;
        ship->gridRect[3] = range.y1;
        game->grid.File(ship);
        return ship;
    }
    // The avoidance angle for two radii of 50 against the predicted distance.
    static float Alpha(float dist) { return 100.0f < dist ? 1.3f * std::asin(100.0f / dist) : kPi / 2.0f; }
};

TEST_F(Avoidance, SameWayTheYoungerOfTwoEquallyFastShipsGivesWay) {
    struct Case {
        bool meYounger;
        float expectedSpeed;
        float side;  // the multiple of α added to a (s = −1 here: the other ship heads left of me)
    };
    const std::array<Case, 2> cases{{{true, 0.1f, -1.0f}, {false, 1.0f, 1.0f}}};
    for (const Case& c : cases) {
        CActor* me = nullptr;
        CActor* other = nullptr;
        if (c.meYounger) {
            other = InGrid(100, 0, 0.2f, 200);
            me = InGrid(0, 0, 0.0f, 100);
        } else {
            me = InGrid(0, 0, 0.0f, 100);
            other = InGrid(100, 0, 0.2f, 200);
        }
        CVector point(D3DXVECTOR3(1000, 0, 0));
        me->CalculateDirectionToTarget(&point);
        // Two seconds on, the other ship is at its position plus its velocity × 2.
        const float drive = other->maximumSpeed * other->speedDesired * 2.0f;
        const float dist = std::hypot(100.0f + std::cos(0.2f) * drive, std::sin(0.2f) * drive);
        EXPECT_FLOAT_EQ(me->speedDesired, c.expectedSpeed) << "younger " << c.meYounger;
        EXPECT_NEAR(me->rotationDesired, c.side * Alpha(dist), 1e-5f) << "younger " << c.meYounger;
        game->grid.Unfile(me);
        game->grid.Unfile(other);
    }
}

TEST_F(Avoidance, HeadOnBothSwerveToTheSameSide) {
    CActor* west = InGrid(0, 0, 0.0f, 100);
    CActor* east = InGrid(150, 0, kPi, 200);
    CVector eastward(D3DXVECTOR3(1000, 0, 0));
    west->CalculateDirectionToTarget(&eastward);
    // Closing at 60 + 30 per second, they would meet within the horizon.
    // They would touch at the closest approach: α = π/2, and a − α with a = 0.
    EXPECT_FLOAT_EQ(west->speedDesired, 1.0f);
    EXPECT_NEAR(west->rotationDesired, -kPi / 2.0f, 1e-5f);
    // The other way round, with the weights swapped: a − α with a = π.
    west->weight = 300;
    west->speedDesired = 0.5f;
    CVector westward(D3DXVECTOR3(-1000, 0, 0));
    east->CalculateDirectionToTarget(&westward);
    EXPECT_FLOAT_EQ(east->speedDesired, 1.0f);
    EXPECT_NEAR(east->rotationDesired, kPi / 2.0f, 1e-5f);
}

TEST_F(Avoidance, OnlyALighterShipAvoidsAndNeverThePlayer) {
    struct Case {
        float otherWeight;
        const char* otherClass;
        bool avoids;
    };
    const std::array<Case, 4> cases{
        {{200, "ship", true}, {100, "ship", false}, {50, "ship", false}, {200, "Player", false}}};
    for (const Case& c : cases) {
        CActor* me = InGrid(0, 0, 0.0f, 100);
        CActor* other = InGrid(100, 0, 0.0f, c.otherWeight);
        other->gameClassName = c.otherClass;
        CVector point(D3DXVECTOR3(1000, 0, 0));
        me->CalculateDirectionToTarget(&point);
        EXPECT_EQ(me->rotationDesired != 0.0f, c.avoids) << c.otherWeight << " " << c.otherClass;
        game->grid.Unfile(me);
        game->grid.Unfile(other);
    }
}

TEST_F(Avoidance, AnAircraftHeadsStraightAtItsTarget) {
    CActor* plane = InGrid(0, 0, 0.0f, 100);
    plane->heightLayer = 8;
    CActor* blocker = InGrid(100, 0, 0.0f, 200);
    blocker->heightLayer = 8 | 6;
    CActor* goal = InGrid(1000, 300, 0.0f, 100);
    auto* target = new CAITarget(goal, CAITarget::GOTO);
    target->AddRef();
    // A plain course toward the goal would swerve around the blocker.
    CVector point(goal->position);
    plane->CalculateDirectionToTarget(&point);
    const float swerved = plane->rotationDesired;
    plane->CalculateDirectionToAITarget(target, 0.0f);
    EXPECT_FLOAT_EQ(plane->rotationDesired, std::atan2(300.0f, 1000.0f));
    EXPECT_NE(plane->rotationDesired, swerved);
    EXPECT_FLOAT_EQ(plane->speedDesired, 1.0f);
    target->Release();
}

TEST_F(Avoidance, AMovingTargetAboutToPassInFrontIsWaitedFor) {
    struct Case {
        float targetX, targetRealSpeed;
        bool objectless;
        float expectedSpeed, expectedHeading;
    };
    const std::array<Case, 4> cases{{
        {-50, 1.0f, false, 0.0f, 0.0f},  // behind, overtaking: wait
        {-50, 0.0f, false, 1.0f, kPi},   // behind and still: turn to it
        {200, 1.0f, false, 1.0f, 0.0f},  // ahead: steer to it
        {0, 0.0f, true, 1.0f, 0.0f},     // no object: the record's zero point, as a still target
    }};
    for (const Case& c : cases) {
        CActor* me = Ship();
        me->SetPosition3(0.0f, 0.0f, 0.0f);
        me->speedDesired = 0.5f;
        CActor* object = Ship();
        object->SetPosition3(c.targetX, 0.0f, 0.0f);
        object->realSpeed = c.targetRealSpeed;
        auto* target = new CAITarget(c.objectless ? nullptr : object, CAITarget::ATTACK);
        target->AddRef();
        me->CalculateDirectionToAITarget(target, 0.0f);
        EXPECT_FLOAT_EQ(me->speedDesired, c.expectedSpeed) << c.targetX;
        if (c.expectedSpeed > 0.0f) {
            EXPECT_NEAR(me->rotationDesired, c.expectedHeading, 1e-5f) << c.targetX;
        }
        target->Release();
    }
}

TEST_F(Avoidance, WithAControllerTheShipFollowsThePathGraph) {
    game->pathGraph = new CPathGraph(CPathGraph::TEmpty{});
    game->pathGraph->LoadText(actortest::ReadPathFile("corridor.ai").c_str(), "corridor.ai");
    CActor* me = Ship();
    me->radius = 5.0f;
    me->SetPosition3(50.0f, 50.0f, 0.0f);
    auto* controller = new CController("");
    me->SetController(controller);
    CActor* object = Ship();
    object->SetPosition3(150.0f, 150.0f, 0.0f);
    auto* target = new CAITarget(object, CAITarget::GOTO);
    target->AddRef();
    // Through the portal into node 1, then (one look-ahead) to the portal of the bay.
    me->CalculateDirectionToAITarget(target, 0.0f);
    EXPECT_NEAR(me->rotationDesired, std::atan2(50.0f, 100.0f), 1e-5f);
    EXPECT_FLOAT_EQ(me->speedDesired, 1.0f);
    EXPECT_EQ(controller->path->nodeId, (std::vector<std::int32_t>{0, 1, 4})) << "the controller keeps the route";
    me->SetController(nullptr);
    target->Release();
}

}  // namespace

namespace {

TEST_F(Steering, ScriptsReachTheSteeringMembers) {
    game->CreateNavPoint(10.0f, 20.0f, 0.0f, 1.5f, "dock");
    CActor* ship = ScriptedActor("pilot",
                                 "void Go(CActor goal) {\n"
                                 "  this.ChangeMaxSpeed(120.0);\n"
                                 "  if (this.LocateAtNavpoint(\"dock\") == 1) seen = seen + \"n\";\n"
                                 "  this.CalculateDirectionToAITarget(NULL, 0.0);\n"
                                 "  this.CalculateDirectionToTarget(goal.position);\n"
                                 "}\n");
    CActor* goal = NewActor();
    goal->SetPosition3(10.0f, 120.0f, 0.0f);
    ASSERT_NE(ship, nullptr);
    ossel::CallScriptFunction(ship->GetScript(), "Go", MakeActorArgs(goal), true);
    EXPECT_EQ(GameString("seen"), "n");
    EXPECT_FLOAT_EQ(ship->maximumSpeed, 120.0f);
    EXPECT_FLOAT_EQ(ship->position.x, 10.0f);
    EXPECT_FLOAT_EQ(ship->speedDesired, 1.0f);
    EXPECT_NEAR(ship->rotationDesired, kPi / 2.0f, 1e-5f);
}

}  // namespace
