// The frame's physics: fixed sub-steps, the bodies set back to the game time, the actors read from their
// bodies, moved objects synced and refiled, and the contact pass through the actors' own scripts.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <ode/ode.h>

#include "actors/ActorWorld.h"
#include "actors/Volumes.h"
#include "render/Terrain.h"
#include "scene/SceneNode.h"

namespace {

using actortest::ActorWorld;
using actortest::Rectangle;

constexpr float kStep = 1.0f / 50.0f;

// An actor that counts the sub-steps that push its body.
class CCountingActor : public CActor {
public:
    CCountingActor() : CActor("") {}
    void PhysicsStep(float stepSize, float stepsPerSecond) override {
        ++steps;
        EXPECT_FLOAT_EQ(stepSize, kStep);
        EXPECT_FLOAT_EQ(stepsPerSecond, 50.0f);
        CActor::PhysicsStep(stepSize, stepsPerSecond);
    }
    int steps = 0;
};

class PhysicsStep : public ActorWorld {
protected:
    std::string GameScriptSource() const override {
        return std::string(actortest::kActorGameScript) + "CGame game;\nvoid ClearSeen() { seen = \"\"; }\n";
    }
    void SetUp() override {
        ActorWorld::SetUp();
        gameScript->SetGlobalObject("game", game.get());
        game->SetLevelSize(10000, 10000);
        AddModel("boat", {NewShape(Rectangle(40, 40), 6)});
    }
    void TearDown() override {
        game->terrain = nullptr;
        gameScript->SetGlobalObject("game", nullptr);
        ActorWorld::TearDown();
    }

    // A body of its own (no model) coasting along x, turning about z, neither damped.
    CCountingActor* Coaster(float heading, float vx, float turn) {
        auto* actor = Hold(new CCountingActor());
        actor->odeBody = dBodyCreate(game->odeWorld);
        actor->friction = 0;
        actor->angularDampening = 0;
        actor->physicsSleeping = 0;
        actor->SetRotation(heading);
        dMatrix3 r;
        dRFromAxisAndAngle(r, 0, 0, 1, heading);
        dBodySetRotation(actor->odeBody, r);
        dBodySetLinearVel(actor->odeBody, vx, 0, 0);
        dBodySetAngularVel(actor->odeBody, 0, 0, turn);
        return actor;
    }
    // What the tick does for an awake actor with a body.
    void Simulate(CActor* actor) {
        actor->AddRef();
        game->physicsActors.push_back(actor);
    }
    // One frame as the main loop runs it: the clock moves on, then the physics.
    void Frame(float step) {
        game->time += step;
        game->StepPhysics(step);
    }
};

TEST_F(PhysicsStep, SubStepsAdvanceByAFiftiethAndTheBodiesStandWhereTheGameTimeSays) {
    CCountingActor* coaster = Coaster(0.7f, 10.0f, 1.0f);
    CCountingActor* still = Coaster(0.7f, 0.0f, 0.0f);
    struct Case {
        float step;
        int subSteps;
        float lastStart;  // the physics time at which the frame's last sub-step began
    };
    const Case cases[] = {
        {1.0f / 60, 1, 0.0f},                   // one sub-step, set back to 5/6 of it
        {0.05f, 3, 1.0f / 60 + 2 * kStep},      // three, set back to half the third
        {0.03f, 2, 1.0f / 60 + 0.05f + kStep},  // two, set back to half the second
        {0.001f, 1, 1.0f / 60 + 0.08f},         // a short frame still runs one, set back to 1/20
        {0.000005f, 0, 0.0f},                   // too short: nothing moves
    };
    for (const Case& c : cases) {
        Simulate(coaster);
        Simulate(still);
        coaster->steps = still->steps = 0;
        const float before = coaster->position.x;
        Frame(c.step);
        const float t = game->time;
        EXPECT_EQ(coaster->steps, c.subSteps) << c.step;
        EXPECT_EQ(still->steps, c.subSteps) << c.step;
        if (c.subSteps == 0) {
            EXPECT_EQ(coaster->position.x, before) << c.step;
            EXPECT_EQ(game->physicsActors.size(), 2u) << "the tick releases them";
            for (CActor* actor : game->physicsActors) actor->Release();
            game->physicsActors.clear();
            continue;
        }
        EXPECT_TRUE(game->physicsActors.empty()) << c.step;
        EXPECT_EQ(game->physicsTime, t) << c.step;
        EXPECT_NEAR(coaster->position.x, 10.0f * t, 1e-4f) << c.step;
        EXPECT_NEAR(dBodyGetPosition(coaster->odeBody)[0], 10.0 * t, 1e-4) << c.step;
        EXPECT_NEAR(coaster->rotation, 0.7f + t, 1e-4f) << c.step;
        EXPECT_NEAR(still->rotation, 0.7f, 1e-6f) << c.step;
        EXPECT_NEAR(coaster->lastBodyState.physicsTime, c.lastStart, 1e-6f) << c.step;
        EXPECT_NEAR(coaster->lastBodyState.position.x, 10.0f * c.lastStart, 1e-4f) << c.step;
        // The saved orientation is the body's turn, read in the math library's order.
        D3DXQUATERNION expected;
        D3DXQuaternionRotationYawPitchRoll(&expected, 0, 0, 0.7f);
        EXPECT_NEAR(still->lastBodyState.orientation.z, expected.z, 1e-5f) << c.step;
        EXPECT_NEAR(still->lastBodyState.orientation.w, expected.w, 1e-5f) << c.step;
        // The velocities are interpolated too: the coast goes on unchanged.
        EXPECT_NEAR(dBodyGetLinearVel(coaster->odeBody)[0], 10.0, 1e-4) << c.step;
        EXPECT_NEAR(dBodyGetAngularVel(coaster->odeBody)[2], 1.0, 1e-4) << c.step;
    }
}

TEST_F(PhysicsStep, PendingForcesPushAtHalfInEverySubStepAndTheFlagLastsUntilTheTick) {
    CCountingActor* pushed = Coaster(0.0f, 0.0f, 0.0f);
    dMass mass;
    dBodyGetMass(pushed->odeBody, &mass);
    pushed->pendingForces.push_back({0, 0, 100, 0});
    EXPECT_FALSE(game->physicsStepped);

    // Skipped frames keep the forces for later.
    Simulate(pushed);
    Frame(0.000005f);
    EXPECT_EQ(pushed->pendingForces.size(), 1u);
    EXPECT_FALSE(game->physicsStepped);
    // The world takes the game's parameters at every call, a skipped one too.
    game->odeCFM = 0.25f;
    game->odeERP = 0.5f;
    game->odeMaxVel = 7.0f;
    game->StepPhysics(0.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(dWorldGetCFM(game->odeWorld)), 0.25f);
    EXPECT_FLOAT_EQ(static_cast<float>(dWorldGetERP(game->odeWorld)), 0.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(dWorldGetContactMaxCorrectingVel(game->odeWorld)), 7.0f);
    game->odeCFM = 1e-7f;
    game->odeERP = 0.4f;
    game->odeMaxVel = 1000.0f;

    // A fiftieth at half the force, set back to 5/6 of the way.
    game->time = game->physicsTime;
    Frame(1.0f / 60);
    EXPECT_NEAR(dBodyGetLinearVel(pushed->odeBody)[0], 50.0 * kStep / mass.mass * 5.0 / 6.0, 1e-4);
    EXPECT_TRUE(pushed->pendingForces.empty());
    EXPECT_TRUE(game->physicsStepped);
    game->Tick(1.0f / 60);
    EXPECT_FALSE(game->physicsStepped);
}

TEST_F(PhysicsStep, GameTimesThatJumpOrAreNoNumberEndTheCallPromptly) {
    CCountingActor* coaster = Coaster(0.0f, 1.0f, 0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float physicsTime, time;
        int mostSubSteps;
    };
    const Case cases[] = {
        {"a script moved the clock a day ahead", 0.0f, 86400.0f, 500},
        {"so far from zero that a fiftieth no longer counts", 1e6f - 30.0f, 1e6f, 0},
        {"a physics time that is no number", nan, 5.0f, 0},
        {"a game time that is no number", 5.0f, nan, 0},
    };
    for (const Case& c : cases) {
        Simulate(coaster);
        coaster->steps = 0;
        game->physicsTime = c.physicsTime;
        game->time = c.time;
        game->StepPhysics(1.0f / 60);
        EXPECT_LE(coaster->steps, c.mostSubSteps) << c.what;
        if (std::isnan(c.time))
            EXPECT_TRUE(std::isnan(game->physicsTime)) << c.what;
        else
            EXPECT_EQ(game->physicsTime, c.time) << c.what;
    }
    // After a clock that was no number the physics clock starts over at the game time, and the steps
    // go on from there.
    game->time = 5.0f;
    for (int steps : {0, 1}) {
        Simulate(coaster);
        coaster->steps = 0;
        Frame(1.0f / 60);
        EXPECT_EQ(coaster->steps, steps);
        EXPECT_EQ(game->physicsTime, game->time);
    }
}

TEST_F(PhysicsStep, MovedActorsCarryTheirRidersAndAreSyncedAndRefiledAfterTheSubSteps) {
    CObjectNode* ship = AddModel("ship", {Named("Mast"), NewShape(Rectangle(10, 10), 6)});
    ship->GetChild(0)->Motion().SetPosition(D3DXVECTOR3(0, 5, 0));
    CActor* parent = ScriptedActor("carrier", "");
    parent->LoadModel("ship");
    ASSERT_NE(parent->odeBody, nullptr);
    // The mast moves as an animation would move it: changed-only updates reach it.
    for (CSceneNode* node = parent->FindModelNode("mast"); node; node = node->parent) node->needsUpdate = 1;
    CActor* rider = ScriptedActor("rider", "");
    rider->AttachTo(parent, "Mast");
    game->StepPhysics(1.0f / 60);

    // The parent moves by game logic: its model is still where it was when the physics step starts.
    parent->SetPosition(300, 0);
    game->StepPhysics(1.0f / 60);
    // The rider stands on the mast of the model brought up to date (the model's heading is turned back
    // by a quarter, so the mast's offset along y lies along x in the world).
    EXPECT_NEAR(rider->position.x, 305, 1e-3f);
    EXPECT_NEAR(rider->position.y, 0, 1e-3f);
    EXPECT_TRUE(game->movedObjects.empty());
    EXPECT_FALSE(parent->moved);

    // A body carries its actor far away; the actor's model and grid cell follow.
    Simulate(parent);
    parent->physicsSleeping = 0;
    parent->friction = 0;
    dBodySetLinearVel(parent->odeBody, 30000, 0, 0);
    Frame(1.0f / 60);
    EXPECT_NEAR(parent->position.x, 800, 0.1f);
    EXPECT_FLOAT_EQ(parent->model->world._41, parent->position.x);
    CGridIterator there(game->grid, parent->position.x, 0, 0);
    bool found = false;
    for (CActor* a = there.GetCurrent(); a; there.Advance(), a = there.GetCurrent()) found = found || a == parent;
    EXPECT_TRUE(found);
    CGridIterator before(game->grid, 300, 0, 0);
    for (CActor* a = before.GetCurrent(); a; before.Advance(), a = before.GetCurrent()) EXPECT_NE(a, parent);

    // A move that game logic makes between frames puts the body there before it is simulated.
    CActor* boat = ScriptedActor("boat", "");
    boat->LoadModel("boat");
    boat->physicsSleeping = 0;
    game->RefileMovedObjects();
    boat->SetPosition(-400, 50);
    Simulate(boat);
    Frame(1.0f / 60);
    EXPECT_NEAR(boat->position.x, -400, 1e-3f);
    EXPECT_NEAR(boat->position.y, 50, 1e-3f);
    EXPECT_NEAR(dBodyGetPosition(boat->odeBody)[0], -400, 1e-3);
}

// Ships whose scripts tell what reaches them, through full frames of physics.
class ScriptedContacts : public PhysicsStep {
protected:
    void SetUp() override {
        PhysicsStep::SetUp();
        AddClassScript("_ship.sc",
                       "string GetCPPClassName() { return \"CActor\"; }\n"
                       "string GetGameClassName() { return \"ship\"; }\n"
                       "CActor this;\n"
                       "float px = 0.0;\n"
                       "float nx = 0.0;\n"
                       "float depth = 0.0;\n"
                       "void WakeUpPhysics() { seen = seen + \" W\" + this.name; }\n"
                       "void ContactCallback(CActor o, CVector p, CVector n, float d) {\n"
                       "  if (o == NULL) seen = seen + \" \" + this.name + \">-\";\n"
                       "  else seen = seen + \" \" + this.name + \">\" + o.name;\n"
                       "  px = p.x;\n"
                       "  nx = n.x;\n"
                       "  depth = d;\n"
                       "}\n");
    }
    // A ship of the game at (x, y), awake. Ships side by side stand a little apart in y, so that no two
    // of their outline edges lie along one line.
    CActor* Ship(const char* shipName, float x, float y, const char* gameClass = "ship") {
        CActor* ship = game->CreateActor(gameClass);
        ship->name = shipName;
        ship->LoadModel("boat");
        ship->radius = 30;
        ship->isUnit = true;
        ship->physicsSleeping = 0;
        ship->MoveTo(x, y, 0);
        ship->UpdateModel();
        return ship;
    }
    // Runs one frame of one sub-step over the awake ships.
    void OneFrame(const std::vector<CActor*>& ships) {
        game->RefileMovedObjects();
        for (CActor* ship : ships)
            if (ship->physicsSleeping == 0 || ship->physicsAlwaysSleeping == 1) Simulate(ship);
        Frame(1.0f / 60);
    }
    float Float(CActor* actor, const char* global) { return ossel::SlotToFloat(actor->GetScript()->GetGlobal(global)); }
    void Restart() {
        game->TearDownMission();
        game->SetLevelSize(10000, 10000);
        ossel::CallScriptFunction(gameScript, "ClearSeen", ossel::NoArgs, true);
        game->time = game->physicsTime = 0;
    }
};

TEST_F(ScriptedContacts, OverlappingShipsAreToldOfTheContactByPriorityAndWake) {
    struct Case {
        const char* what;
        void (*setUp)(CActor& a, CActor& b);
        const char* seen;
        bool aPushed, bPushed;
    };
    const Case cases[] = {
        {"equal priorities", [](CActor&, CActor&) {}, " a>b b>a", true, true},
        {"a above b", [](CActor& a, CActor&) { a.physicsPriority = 1; }, " b>-", false, true},
        {"a above b and asking for events",
         [](CActor& a, CActor&) {
             a.physicsPriority = 1;
             a.hasContactCallback = 2;
         },
         " a>b b>-", false, true},
        {"b asleep", [](CActor&, CActor& b) { b.physicsSleeping = 1; }, " Wb a>b b>a", true, true},
        {"b always asleep",
         [](CActor&, CActor& b) {
             b.physicsSleeping = 1;
             b.physicsAlwaysSleeping = 1;
         },
         " a>b b>a", true, true},
    };
    for (const Case& c : cases) {
        Restart();
        CActor* a = Ship("a", 100, 0);
        CActor* b = Ship("b", 130, 5);
        c.setUp(*a, *b);
        const std::int32_t bAlwaysAsleep = b->physicsAlwaysSleeping;
        OneFrame({a, b});
        EXPECT_EQ(GameString("seen"), c.seen) << c.what;
        // A pushed ship is moved apart along x; one not pushed keeps still.
        EXPECT_EQ(dBodyGetLinearVel(a->odeBody)[0] < -1e-3, c.aPushed) << c.what;
        EXPECT_EQ(dBodyGetLinearVel(b->odeBody)[0] > 1e-3, c.bPushed) << c.what;
        EXPECT_EQ(b->physicsSleeping, bAlwaysAsleep) << c.what;
        if (std::string(c.seen).find("a>") != std::string::npos &&
            std::string(c.seen).find("b>") != std::string::npos) {
            // Both events of a pair carry one contact.
            EXPECT_EQ(Float(a, "px"), Float(b, "px")) << c.what;
            EXPECT_EQ(Float(a, "nx"), Float(b, "nx")) << c.what;
            EXPECT_EQ(Float(a, "depth"), Float(b, "depth")) << c.what;
            EXPECT_NEAR(Float(a, "px"), 115, 0.5f) << c.what;
            EXPECT_GT(Float(a, "depth"), 0.0f) << c.what;
        }
    }

    // A woken ship wakes once.
    Restart();
    CActor* a = Ship("a", 100, 0);
    CActor* b = Ship("b", 130, 5);
    b->physicsSleeping = 1;
    OneFrame({a, b});
    OneFrame({a, b});
    EXPECT_EQ(GameString("seen").find(" Wb"), GameString("seen").rfind(" Wb"));
}

TEST_F(ScriptedContacts, IslandsGiveEachTouchingOutlineItsOwnEvent) {
    auto terrain = std::make_unique<CTerrain>();
    auto square = [](float x) {
        auto polygon = std::make_unique<CPolygon2D>();
        for (const D3DXVECTOR2& p :
             {D3DXVECTOR2(x - 20, -20), D3DXVECTOR2(x + 20, -20), D3DXVECTOR2(x + 20, 20), D3DXVECTOR2(x - 20, 20)})
            polygon->AddVertex(p, 0);
        polygon->Close();
        return polygon;
    };
    terrain->shapes.push_back(square(70));   // under the ship's left edge
    terrain->shapes.push_back(square(130));  // under its right edge
    terrain->shapes.push_back(square(400));  // far off
    terrain->BuildGrid();
    game->terrain = terrain.get();
    CActor* a = Ship("a", 100, 0);
    OneFrame({a});
    EXPECT_EQ(GameString("seen"), " a>- a>-");
    game->terrain = nullptr;
}

TEST_F(ScriptedContacts, ScriptsThatRemoveConvertCreateAndRebuildDuringTheStepLeaveTheWorldWhole) {
    AddClassScript("_wrecker.sc",
                   "string GetCPPClassName() { return \"CActor\"; }\n"
                   "string GetGameClassName() { return \"wrecker\"; }\n"
                   "CActor this;\n"
                   "void WakeUpPhysics() {\n"
                   "  seen = seen + \" W\" + this.name;\n"
                   "  this.Remove();\n"
                   "}\n"
                   "void ContactCallback(CActor o, CVector p, CVector n, float d) {\n"
                   "  seen = seen + \" \" + this.name;\n"
                   "  this.ConvertToStaticActor();\n"
                   "  this.Remove();\n"
                   "  if (o != NULL) o.Remove();\n"
                   "  game.CreateActor(\"ship\");\n"
                   "  game.CreateActor(\"ship\");\n"
                   "  game.SetLevelSize(8000, 8000);\n"
                   "}\n");
    CActor* a = Ship("a", 100, 0, "wrecker");
    CActor* b = Ship("b", 130, 5, "wrecker");
    b->physicsSleeping = 1;
    Ship("c", 500, 0, "wrecker");
    Ship("d", 530, 5, "ship");
    OneFrame(game->allActors);
    // b woke and went; a's event took its own body, made actors and rebuilt the grid.
    EXPECT_NE(GameString("seen").find(" Wb"), std::string::npos);
    EXPECT_NE(GameString("seen").find(" a"), std::string::npos);
    EXPECT_EQ(a->odeBody, nullptr);
    EXPECT_EQ(a->lifeStatus, 2);
    EXPECT_EQ(b->lifeStatus, 2);
    EXPECT_TRUE(game->contactBuffer.callbacks.empty());
    // The next tick removes the dead; the frames after it run on what is left.
    game->Tick(1.0f / 60);
    OneFrame(game->allActors);
    game->Tick(1.0f / 60);
    OneFrame(game->allActors);
    EXPECT_EQ(game->physicsTime, game->time);
}

}  // namespace
