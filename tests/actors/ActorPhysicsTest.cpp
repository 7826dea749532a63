/*
 * Checks how an actor drives its ODE body and the motion state around it: the damping and drive of
 * PhysicsStep, the rocking spring, impulses, teleports, point velocities, headings through
 * attachments, kinematic moves bounded by the level, the model's lean, contact callbacks and the
 * members scripts call. The fixture registers one boat model in SetUp, and BoatWithBody loads it
 * into a fresh actor so each test starts with a body. Tests set fields directly, call the actor's
 * methods, then read back through the ODE getters. CLogCapture collects the log so refusals of
 * non-finite numbers can be checked by message, and scripted actors report through game globals
 * such as inits, number and vx.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <ode/ode.h>

#include "ActorWorld.h"
#include "core/LogFile.h"
#include "scene/EngInterface.h"

namespace {

using actortest::ActorWorld;
using actortest::Rectangle;

// Copies the three components of an ODE vector into a std::vector, so whole vectors compare in one
// EXPECT_EQ and print readably when they differ.
std::vector<dReal> Vec(const dReal* v) { return {v[0], v[1], v[2]}; }

class ActorPhysics : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        // Registered under the name LoadModel looks up, built from one 20 by 20 rectangle shape;
        // BoatWithBody relies on it giving the actor a body.
        AddModel("boat", {NewShape(Rectangle(20, 20), 6)});
    }
    CActor* BoatWithBody() {
        CActor* actor = NewActor();
        actor->LoadModel("boat");
        // EXPECT rather than ASSERT: gtest's ASSERT macros return from the enclosing function and
        // only compile where it returns void, and this one returns the actor.
        EXPECT_NE(actor->odeBody, nullptr);
        return actor;
    }
};

TEST_F(ActorPhysics, AStepDrivesAndDampsALivingBodyAndStopsADyingOne) {
    CActor* actor = BoatWithBody();
    dBodySetLinearVel(actor->odeBody, 10, -5, 2);
    dBodySetAngularVel(actor->odeBody, 0, 0, 1);
    // One step of 0.02 s at rate 50 damps the linear velocity (10, -5, 2) to (8, -4, 1.6), a
    // factor of 0.8 on each axis, and the spin of 1 around z to 0.96.
    actor->PhysicsStep(1.0f / 50, 50);
    const std::vector<dReal> v = Vec(dBodyGetLinearVel(actor->odeBody));
    EXPECT_NEAR(v[0], 8.0, 1e-5);
    EXPECT_NEAR(v[1], -4.0, 1e-5);
    EXPECT_NEAR(v[2], 1.6, 1e-5);
    EXPECT_NEAR(dBodyGetAngularVel(actor->odeBody)[2], 0.96, 1e-5);
    EXPECT_EQ(Vec(dBodyGetForce(actor->odeBody)), (std::vector<dReal>{0, 0, 0})) << "speed 0 drives nothing";

    // The drive: speed × step × maximumSpeed × friction × 40000 × weight × rate / 200, along the heading.
    actor->speed = 0.5f;
    actor->rotation = 0.5f;
    actor->PhysicsStep(1.0f / 50, 50);
    // With the new actor's maximumSpeed 60, friction 0.05 and weight 100, and rate 50 giving 50 /
    // 200 = 0.25, the product is 0.01 × 60 × 0.05 × 40000 × 100 × 0.25 = 30000, so heading 0.5
    // expects about (26327, 14383).
    const double magnitude = 0.5 * 0.02 * 60 * 0.05 * 40000 * 100 * 0.25;
    const std::vector<dReal> force = Vec(dBodyGetForce(actor->odeBody));
    // The tolerance is relative, 30000 × 1e-5 = 0.3, since an absolute 1e-5 would be far tighter
    // than the precision of a force this large.
    EXPECT_NEAR(force[0], magnitude * std::cos(0.5), magnitude * 1e-5);
    EXPECT_NEAR(force[1], magnitude * std::sin(0.5), magnitude * 1e-5);

    // A drive that is no number never reaches the body.
    dBodySetForce(actor->odeBody, 0, 0, 0);
    actor->speed = NAN;
    // The capture is opened before the step, so the refusal that step logs is among the joined
    // lines checked below.
    CLogCapture log;
    actor->PhysicsStep(1.0f / 50, 50);
    EXPECT_EQ(Vec(dBodyGetForce(actor->odeBody)), (std::vector<dReal>{0, 0, 0}));
    EXPECT_NE(log.Joined().find("not a finite number"), std::string::npos);

    // A lifeStatus of 1 marks the actor as dying: the next step leaves both velocities at exactly
    // zero instead of damping them.
    actor->lifeStatus = 1;
    actor->PhysicsStep(1.0f / 50, 50);
    EXPECT_EQ(Vec(dBodyGetLinearVel(actor->odeBody)), (std::vector<dReal>{0, 0, 0}));
    EXPECT_EQ(Vec(dBodyGetAngularVel(actor->odeBody)), (std::vector<dReal>{0, 0, 0}));
}

TEST_F(ActorPhysics, TheRockingSpringSwingsBackAndSettles) {
    CActor* actor = BoatWithBody();
    // The first argument becomes the first axis's rocking velocity as it is; the spring then turns
    // it into a swing.
    actor->AddKnisanie(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(actor->rockVelocity[0], 1.0f);
    float largest = 0.0f;
    bool swungBack = false;
    // 2000 steps of 0.02 s simulate 40 s, long enough for the angle to swing past zero into the
    // negative and for the damping to shrink it below a tenth of its largest swing.
    for (int step = 0; step < 2000; ++step) {
        actor->PhysicsStep(1.0f / 50, 50);
        largest = std::max(largest, std::fabs(actor->rockAngle[0]));
        swungBack = swungBack || actor->rockAngle[0] < 0.0f;
    }
    EXPECT_GT(largest, 0.01f);
    EXPECT_TRUE(swungBack);
    EXPECT_LT(std::fabs(actor->rockAngle[0]), largest * 0.1f);
    actor->lifeStatus = 1;
    // Once the actor is dying, the push of 5 is not taken up: the second axis's rocking velocity
    // stays under 1.
    actor->AddKnisanie(5.0f, 5.0f);
    EXPECT_LT(std::fabs(actor->rockVelocity[1]), 1.0f) << "only the living rock on a push";
}

TEST_F(ActorPhysics, ImpulsesWakeAndPushUnlessThePriorityOrTheNumbersForbid) {
    // WakeUpPhysics counts its calls in the global inits, which shows when an impulse wakes the
    // actor.
    CActor* actor = ScriptedActor("pushed", "void WakeUpPhysics() { inits = inits + 1; }\n");
    actor->LoadModel("boat");
    ASSERT_NE(actor->odeBody, nullptr);
    // With physicsPriority 1 the impulse is dropped entirely: physicsSleeping reads 1 afterwards
    // and no force reaches the body.
    actor->physicsPriority = 1;
    actor->AddImpulse(1, 2, 3, 4, 10, false);
    EXPECT_EQ(actor->physicsSleeping, 1);
    EXPECT_EQ(Vec(dBodyGetForce(actor->odeBody)), (std::vector<dReal>{0, 0, 0}));

    actor->physicsPriority = 0;
    CLogCapture log;
    // Each non-finite value is tried once in a force component of an immediate impulse and once as
    // the multiplier of a deferred one; none of the four calls wakes, queues or pushes.
    for (float bad : {NAN, INFINITY}) {
        actor->AddImpulse(1, 2, bad, 4, 10, false);
        actor->AddImpulse(1, 2, 3, 4, bad, true);
    }
    EXPECT_EQ(Vec(dBodyGetForce(actor->odeBody)), (std::vector<dReal>{0, 0, 0}));
    EXPECT_TRUE(actor->pendingForces.empty());
    EXPECT_EQ(actor->physicsSleeping, 1);
    EXPECT_NE(log.Joined().find("AddImpulse of " + actor->name + " is not a finite number"), std::string::npos);

    // A deferred impulse (last argument true) wakes the actor, calling WakeUpPhysics once, and
    // queues the force scaled by the multiplier, (3, 4) × 10 = (30, 40), at the point (1, 2).
    actor->AddImpulse(1, 2, 3, 4, 10, true);
    EXPECT_EQ(actor->physicsSleeping, 0);
    EXPECT_EQ(GameInt("inits"), 1);
    ASSERT_EQ(actor->pendingForces.size(), 1u);
    const TPendingForce& f = actor->pendingForces[0];
    EXPECT_EQ((std::vector<float>{f.px, f.py, f.fx, f.fy}), (std::vector<float>{1, 2, 30, 40}));
    EXPECT_EQ(Vec(dBodyGetForce(actor->odeBody)), (std::vector<dReal>{0, 0, 0})) << "deferred";
    // An immediate impulse reaches the body at once: (3, 4) with multiplier 10 arrives as (15, 20,
    // 0), half of the queued (30, 40), and the awake actor is not woken again.
    actor->AddImpulse(0, 0, 3, 4, 10, false);
    EXPECT_EQ(Vec(dBodyGetForce(actor->odeBody)), (std::vector<dReal>{15, 20, 0}));
    EXPECT_EQ(GameInt("inits"), 1) << "awake already";

    // Without a body only the waking happens.
    CActor* bare = NewActor();
    // A plain actor has no odeBody, so the impulse only clears physicsSleeping.
    bare->AddImpulse(0, 0, 1, 0, 1, false);
    EXPECT_EQ(bare->physicsSleeping, 0);
    EXPECT_TRUE(bare->pendingForces.empty());
}

TEST_F(ActorPhysics, TeleportsVelocitiesAndHeadingsServeTheScripts) {
    CActor* actor = BoatWithBody();
    actor->rotation = 0.25f;
    // MoveTo keeps all three coordinates in oldPosition, but the body is placed at height 0.
    actor->MoveTo(10, 20, 3);
    EXPECT_EQ((std::vector<float>{actor->oldPosition[0], actor->oldPosition[1], actor->oldPosition[2]}),
              (std::vector<float>{10, 20, 3}));
    EXPECT_EQ(Vec(dBodyGetPosition(actor->odeBody)), (std::vector<dReal>{10, 20, 0}));
    // ODE stores the rotation matrix as 3×4 rows, so element 4 is the second row's first entry,
    // which for a turn of 0.25 around z is sin(0.25).
    EXPECT_NEAR(dBodyGetRotation(actor->odeBody)[4], std::sin(0.25), 1e-6);
    CLogCapture log;
    // A non-finite coordinate is refused with a log line, leaving both the actor and the body at x
    // = 10.
    actor->MoveTo(NAN, 0, 0);
    EXPECT_FLOAT_EQ(actor->position.x, 10.0f);
    EXPECT_EQ(Vec(dBodyGetPosition(actor->odeBody))[0], 10);
    EXPECT_NE(log.Joined().find("not a finite number"), std::string::npos);

    dBodySetLinearVel(actor->odeBody, 1, 2, 0);
    dBodySetAngularVel(actor->odeBody, 0, 0, 1);
    CVector at(D3DXVECTOR3(10, 25, 0));  // 5 ahead of the centre along y: the spin adds -5 along x
    // Linear velocity plus spin crossed with the offset from the centre (10, 20): (1, 2) + (0, 0,
    // 1) × (0, 5, 0) = (1 − 5, 2) = (−4, 2).
    const CVector* velocity = actor->GetVelocityInPoint(&at);
    // The result points into the actor's own pointVelocity member, so every call overwrites the
    // same vector rather than making a new one.
    EXPECT_EQ(velocity, &actor->pointVelocity);
    EXPECT_NEAR(velocity->x, -4.0f, 1e-5f);
    EXPECT_NEAR(velocity->y, 2.0f, 1e-5f);
    actor->ConvertToStaticActor();
    EXPECT_EQ(actor->odeBody, nullptr);
    EXPECT_EQ(actor->staticActor, 1);
    // Without a body the same vector answers zero: nothing of the last velocity stays.
    const CVector* none = actor->GetVelocityInPoint(&at);
    ASSERT_EQ(none, velocity);
    EXPECT_EQ((std::vector<float>{none->x, none->y, none->z}), (std::vector<float>{0, 0, 0}));

    CVector west(D3DXVECTOR3(0, 20, 0));
    // Both expectations fit the angle of the vector from the hit point to the centre (10, 20):
    // from (0, 20) that is (10, 0), angle 0; from (10, 30) it is (0, −10), angle atan2(−10, 0).
    EXPECT_FLOAT_EQ(actor->GetHitNormalRotation(&west, 1, 2), 0.0f);
    CVector north(D3DXVECTOR3(10, 30, 0));
    EXPECT_FLOAT_EQ(actor->GetHitNormalRotation(&north, 0, 0), std::atan2(-10.0f, 0.0f));

    // Headings through the attachment chain.
    CActor* parent = NewActor();
    CActor* grandparent = NewActor();
    parent->rotation = 1.0f;
    parent->modelRotation = 2.0f;
    grandparent->modelRotation = 4.0f;
    actor->rotation = 0.5f;
    EXPECT_FLOAT_EQ(actor->GetParentRotation(), 0.0f);
    actor->attachParent = parent;
    // Attached, the heading adds the parent's modelRotation, 0.5 + 2 = 2.5, while
    // GetParentRotation gives the parent's own rotation 1.
    EXPECT_FLOAT_EQ(actor->GetRotation(), 2.5f);
    EXPECT_FLOAT_EQ(actor->GetParentRotation(), 1.0f);
    parent->attachParent = grandparent;
    // With a grandparent, the parent heading becomes 1 + 4 = 5: the parent's rotation plus the
    // grandparent's modelRotation.
    EXPECT_FLOAT_EQ(actor->GetParentRotation(), 5.0f);
    actor->attachParent = nullptr;
    parent->attachParent = nullptr;
}

TEST_F(ActorPhysics, KinematicMovesStopOnTheLevelsWholeSize) {
    game->levelWidth = 1000;
    game->levelHeight = 800;
    CActor* actor = NewActor();
    actor->radius = 10;
    EXPECT_FALSE(actor->MoveKinematic(1.0f)) << "speed 0";
    actor->speed = 1.0f;
    actor->maximumSpeed = 100;
    // Speed 1 × maximumSpeed 100 × 0.5 s moves 50 along heading 0; the move stays inside the
    // level, so MoveKinematic returns false.
    EXPECT_FALSE(actor->MoveKinematic(0.5f));
    EXPECT_FLOAT_EQ(actor->position.x, 50.0f);
    actor->SetPosition(950, 0);
    // From x = 950 a full second would reach 1050, so the move stops at 990, the level width 1000
    // less the radius 10, and returns true.
    EXPECT_TRUE(actor->MoveKinematic(1.0f));
    EXPECT_FLOAT_EQ(actor->position.x, 990.0f);
    // Heading −π/2 moves toward −y: from −750 the move would end at −850 and stops at −790, the
    // height 800 less the radius, on the negative side.
    actor->rotation = -1.5707964f;
    actor->SetPosition(0, -750);
    EXPECT_TRUE(actor->MoveKinematic(1.0f));
    EXPECT_FLOAT_EQ(actor->position.y, -790.0f);
    actor->lifeStatus = 1;
    EXPECT_FALSE(actor->MoveKinematic(1.0f));
}

TEST_F(ActorPhysics, TheModelLeansAtSpeedWithoutEverTurningToNaN) {
    CActor* actor = BoatWithBody();
    actor->naklananie = 0.1f;
    actor->speed = 1.5f;
    actor->realSpeed = 2.0f;
    // SetModelRotation stores the heading, marks the orientation set and lifts position.z by the
    // lean, here 0.1 × 25 × 1.5 = 3.75.
    actor->SetModelRotation(0.3f);
    EXPECT_FLOAT_EQ(actor->modelRotation, 0.3f);
    EXPECT_TRUE(actor->modelOrientationSet);
    // f = speed - (boostSpeedMultiplier - 1) = 1.5.
    EXPECT_FLOAT_EQ(actor->position.z, 0.1f * 25 * 1.5f);
    const D3DXQUATERNION leaning = actor->modelOrientation;
    actor->naklananie = 0.0f;
    actor->SetPosition3(actor->position.x, actor->position.y, 7);
    actor->SetModelRotation(0.3f);
    EXPECT_FLOAT_EQ(actor->position.z, 7.0f) << "no lean keeps the height";
    EXPECT_NE(actor->modelOrientation.x, leaning.x);

    actor->naklananie = 0.1f;
    // An active boost with multiplier 0 is the edge case here: the orientation must still come out
    // finite, and the height comes out 0.
    actor->boostActive = 1.0f;
    actor->boostSpeedMultiplier = 0.0f;
    actor->SetModelRotation(0.3f);
    const D3DXQUATERNION& q = actor->modelOrientation;
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
    EXPECT_FLOAT_EQ(actor->position.z, 0.0f);

    // Turning the actor: the heading's cosine and sine, the model's orientation, or only the moved mark.
    CActor* turner = BoatWithBody();
    turner->ApplyRotation(1.0f);
    EXPECT_FLOAT_EQ(turner->headingSin, std::sin(1.0f));
    EXPECT_FLOAT_EQ(turner->modelRotation, 1.0f);
    // With dontUseFixedRotationForModel set, the model keeps its rotation of 1 and only the moved
    // flag records the turn.
    turner->dontUseFixedRotationForModel = 1;
    turner->ApplyRotation(2.0f);
    EXPECT_FLOAT_EQ(turner->modelRotation, 1.0f);
    EXPECT_TRUE(turner->moved);
    // Without a model only the orientation flag goes.
    CActor* bare = NewActor();
    bare->modelOrientationSet = true;
    bare->SetModelRotation(1.0f);
    EXPECT_FALSE(bare->modelOrientationSet);
    EXPECT_FLOAT_EQ(bare->modelRotation, 0.0f);
}

TEST_F(ActorPhysics, ContactCallbacksAreLookedUpOnceAndGetTheContact) {
    CActor* silent = ScriptedActor("silent", "");
    CActor* other = NewActor();
    // A script without ContactCallback makes the first call record 0 in hasContactCallback; the
    // second call leaves it 0 rather than looking again.
    silent->CallContactCallback({1, 2, 3}, other, {0, 1, 0}, 0.5f);
    EXPECT_EQ(silent->hasContactCallback, 0);
    silent->CallContactCallback({1, 2, 3}, other, {0, 1, 0}, 0.5f);
    EXPECT_EQ(silent->hasContactCallback, 0);

    CActor* feeler = ScriptedActor("feeler",
                                   "CVector kept;\n"
                                   "void ContactCallback(CActor o, CVector p, CVector n, float d) {\n"
                                   "  if (o != NULL) inits = inits + 1;\n"
                                   "  number = p.x * 100.0 + p.y * 10.0 + p.z + n.y * 1000.0;\n"
                                   "  vx = d;\n"
                                   "  kept = p;\n"
                                   "}\n");
    // The found callback records 1; the script packs the point (1, 2, 3) and normal y 1 into 100 +
    // 20 + 3 + 1000 = 1123 and stores the distance 0.5 in vx.
    feeler->CallContactCallback({1, 2, 3}, other, {0, 1, 0}, 0.5f);
    EXPECT_EQ(feeler->hasContactCallback, 1);
    EXPECT_EQ(GameInt("inits"), 1);
    EXPECT_FLOAT_EQ(ossel::SlotToFloat(gameScript->GetGlobal("number")), 1123.0f);
    EXPECT_FLOAT_EQ(ossel::SlotToFloat(gameScript->GetGlobal("vx")), 0.5f);
    // The point is kept in a script global, yet reads null after the call: the vectors handed to
    // the callback end with it.
    EXPECT_EQ(ossel::SlotToObject(feeler->GetScript()->GetGlobal("kept")), nullptr)
        << "the contact's vectors end with the call";
    // Switched off by the script, it is not called; forced, it is.
    feeler->hasContactCallback = 0;
    feeler->CallContactCallback({1, 2, 3}, nullptr, {0, 1, 0}, 0.5f);
    EXPECT_FLOAT_EQ(ossel::SlotToFloat(gameScript->GetGlobal("vx")), 0.5f);
    // 2 calls the script without a lookup and is left as it is, so vx becomes 0.25.
    feeler->hasContactCallback = 2;
    feeler->CallContactCallback({1, 2, 3}, nullptr, {0, 1, 0}, 0.25f);
    EXPECT_EQ(feeler->hasContactCallback, 2);
    EXPECT_FLOAT_EQ(ossel::SlotToFloat(gameScript->GetGlobal("vx")), 0.25f);
}

TEST_F(ActorPhysics, ScriptsReachTheMembers) {
    CActor* actor = ScriptedActor("probe",
                                  "void Inside() { inside = this.IsPointInside(10.0, 0.0, 6); }\n"
                                  "void Outside() { inside = this.IsPointInside(100.0, 0.0, 6); }\n"
                                  "void Move() { this.MoveTo(5.0, 6.0, 0.0); }\n"
                                  "void Push() { this.AddImpulse(0.0, 0.0, 1.0, 0.0, 10.0, true); }\n"
                                  "void Height() { number = this.GetModelHeight() + 1.0; }\n"
                                  "void Velocity() { got = this.GetVelocityInPoint(this.position); }\n"
                                  "void Ignore() { this.GetVelocityInPoint(this.position); }\n");
    // Each case runs a script function and reads back the global it set; inside is an int and
    // number a float, hence the split in the loop.
    struct Case {
        const char* function;
        const char* global;
        float expected;
    } cases[] = {
        {"Inside", "inside", 1},
        {"Outside", "inside", 0},
        {"Height", "number", 1},
    };
    // Height stores 1 because GetModelHeight answers 0 while no model is loaded; the boat is
    // loaded only further down.
    for (const Case& c : cases) {
        ASSERT_TRUE(ossel::CallScriptFunction(actor->GetScript(), c.function, ossel::NoArgs, true)) << c.function;
        const intptr_t value = gameScript->GetGlobal(c.global);
        const float got =
            std::string(c.global) == "inside" ? static_cast<float>(ossel::SlotToInt(value)) : ossel::SlotToFloat(value);
        EXPECT_FLOAT_EQ(got, c.expected) << c.function;
    }
    // The velocity is the actor's own vector: a script that keeps it or drops it has nothing to delete
    // (the leak check of the sanitised build fails the run otherwise).
    ASSERT_TRUE(ossel::CallScriptFunction(actor->GetScript(), "Velocity", ossel::NoArgs, true));
    // The global holds an object pointer; casting it back to CVector shows the script received the
    // actor's own pointVelocity.
    const auto* got = dynamic_cast<CVector*>(ossel::SlotToPtr<ossel::CObjectInterface>(gameScript->GetGlobal("got")));
    EXPECT_EQ(got, &actor->pointVelocity);
    ASSERT_TRUE(ossel::CallScriptFunction(actor->GetScript(), "Ignore", ossel::NoArgs, true));
    // Ignore calls again without keeping the result; with no body the same vector now reads zero.
    EXPECT_EQ((std::vector<float>{got->x, got->y, got->z}), (std::vector<float>{0, 0, 0}));
    ASSERT_TRUE(ossel::CallScriptFunction(actor->GetScript(), "Move", ossel::NoArgs, true));
    EXPECT_EQ((std::vector<float>{actor->position.x, actor->position.y}), (std::vector<float>{5, 6}));
    // Loading the boat gives the actor a body, which an impulse needs before it is queued; the
    // push of (1, 0) with multiplier 10 queues fx = 10.
    actor->LoadModel("boat");
    ASSERT_TRUE(ossel::CallScriptFunction(actor->GetScript(), "Push", ossel::NoArgs, true));
    ASSERT_EQ(actor->pendingForces.size(), 1u);
    EXPECT_FLOAT_EQ(actor->pendingForces[0].fx, 10.0f);
}

}  // namespace
