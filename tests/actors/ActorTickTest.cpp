#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ActorWorld.h"
#include "actors/GameObjects.h"

namespace {

using actortest::ActorWorld;
using actortest::Rectangle;

// "boat" has one outline, so loading it makes a body; "hull" has none.
class ActorTicks : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        AddModel("boat", {NewShape(Rectangle(20, 20), 6)});
        AddModel("hull");
    }
    // What the game's next tick does with the physics list: each entry's reference goes.
    std::size_t TakePhysicsList(CActor* expected) {
        const std::size_t n =
            static_cast<std::size_t>(std::count(game->physicsActors.begin(), game->physicsActors.end(), expected));
        EXPECT_EQ(n, game->physicsActors.size()) << "only the expected actor";
        for (CActor* actor : game->physicsActors) actor->Release();
        game->physicsActors.clear();
        return n;
    }
};

TEST_F(ActorTicks, AFrozenActorOnlyClearsItsSlowedMark) {
    CActor* actor = ScriptedActor("iceboat", "void Tick() { inits = inits + 1; }\n");
    actor->frozen = true;
    actor->realSpeed = 3.0f;
    actor->hasBeenSlowedThisTick = true;
    actor->SetPosition(100, 0);
    actor->Tick(0.1f);
    EXPECT_EQ(GameInt("inits"), 0);
    EXPECT_FLOAT_EQ(actor->realSpeed, 3.0f);
    EXPECT_FALSE(actor->hasBeenSlowedThisTick);
    actor->frozen = false;
    actor->Tick(0.1f);
    actor->Tick(0.1f);
    EXPECT_EQ(GameInt("inits"), 2);
    EXPECT_EQ(actor->tickFunctionState, 1);

    // The simple tick has no frozen test.
    CActor* simple = ScriptedActor("icebuoy", "void Tick() { inits = inits + 10; }\n", "CActorSimple");
    simple->frozen = true;
    simple->Tick(0.1f);
    EXPECT_EQ(GameInt("inits"), 12);
}

TEST_F(ActorTicks, RealSpeedIsTheStepOverTheLastTickUnlessItWasAJump) {
    CActor* actor = NewActor();
    actor->LoadModel("hull");
    ASSERT_EQ(actor->model->GetType(), NODE_OBJECT);
    auto* node = static_cast<CObjectNode*>(actor->model);
    actor->Tick(0.1f);
    EXPECT_FLOAT_EQ(actor->realSpeed, 0.0f) << "no last step yet";
    struct Case {
        float dx;
        float realSpeed;
    } cases[] = {{30, 5}, {59, 59.0f / 6}, {61, 0}, {0, 0}};  // maximumSpeed 60 over 0.1 s
    for (const Case& c : cases) {
        actor->SetPosition(actor->position.x + c.dx, 0);
        actor->Tick(0.1f);
        EXPECT_NEAR(actor->realSpeed, c.realSpeed, 1e-4f) << c.dx;
        EXPECT_FLOAT_EQ(node->movement.x, c.dx);
    }
    // A step too short to measure reads 0 and no displacement.
    actor->Tick(0.00001f);
    actor->SetPosition(actor->position.x + 1, 0);
    actor->Tick(0.1f);
    EXPECT_FLOAT_EQ(actor->realSpeed, 0.0f);
    EXPECT_FLOAT_EQ(node->movement.x, 0.0f);

    // An actor nobody holds comes out of its tick neither held nor deleted.
    CActor loose("");
    loose.Tick(0.1f);
    EXPECT_EQ(loose.GetRefCount(), 0);
}

TEST_F(ActorTicks, ADyingActorWithoutAnimationDiesAtItsNextTick) {
    CActor* own = ScriptedActor("wreck", "void OnDeathAnimationFinished() { seen = seen + \"own;\"; }\n");
    CActor* plain = ScriptedActor("hulk", "");
    own->lifeStatus = 1;
    own->Tick(0.1f);
    EXPECT_EQ(own->lifeStatus, 2);
    EXPECT_EQ(GameString("seen"), "own;");
    plain->lifeStatus = 1;
    plain->Tick(0.1f);
    EXPECT_EQ(plain->lifeStatus, 2);
    EXPECT_EQ(GameString("seen"), "own;game:" + plain->name);
    EXPECT_EQ(std::count(game->deadActors.begin(), game->deadActors.end(), plain), 1);
    // Dead is dead: no second event.
    plain->Tick(0.1f);
    EXPECT_EQ(GameString("seen"), "own;game:" + plain->name);
}

TEST_F(ActorTicks, ANotLivingActorLetsItsControllerGo) {
    CActor* actor = NewActor();
    auto* brain = new CController("");
    brain->AddRef();
    actor->SetController(brain);
    EXPECT_EQ(brain->GetRefCount(), 2);
    actor->Tick(0.1f);
    EXPECT_EQ(actor->controller, brain) << "a living actor keeps it";
    actor->lifeStatus = 1;
    actor->Tick(0.1f);
    EXPECT_EQ(actor->controller, nullptr);
    EXPECT_EQ(brain->owner, nullptr);
    EXPECT_EQ(brain->GetRefCount(), 1);
    brain->Release();
}

TEST_F(ActorTicks, BodiesJoinThePhysicsListAndWakeWhenTheyMove) {
    const char* wakes = "void WakeUpPhysics() { inits = inits + 1; }\n";
    for (const char* kind : {"CActor", "CActorSimple"}) {
        SCOPED_TRACE(kind);
        const std::string prefix = kind == std::string("CActor") ? "full" : "simple";
        const std::int32_t wokenBefore = GameInt("inits");

        // Always sleeping: listed every tick with one reference each, never woken.
        CActor* sleeper = ScriptedActor(prefix + "sleeper", wakes, kind);
        sleeper->LoadModel("boat");
        ASSERT_NE(sleeper->odeBody, nullptr);
        sleeper->physicsAlwaysSleeping = 1;
        sleeper->speed = 0.5f;
        const std::int32_t references = sleeper->GetRefCount();
        for (int tick = 0; tick < 2; ++tick) {
            sleeper->Tick(0.1f);
            EXPECT_EQ(sleeper->GetRefCount(), references + 1);
            EXPECT_EQ(TakePhysicsList(sleeper), 1u);
        }
        EXPECT_EQ(sleeper->physicsSleeping, 1);
        EXPECT_EQ(GameInt("inits"), wokenBefore);

        // Asleep and still: not listed. Moving: woken once, listed from then on.
        CActor* boat = ScriptedActor(prefix + "boat", wakes, kind);
        boat->LoadModel("boat");
        boat->Tick(0.1f);
        EXPECT_EQ(TakePhysicsList(boat), 0u);
        // Driven, so the steering step keeps the speed.
        boat->speed = boat->speedDesired = 0.02f;
        boat->Tick(0.1f);
        boat->Tick(0.1f);
        EXPECT_EQ(GameInt("inits"), wokenBefore + 1);
        EXPECT_EQ(boat->physicsSleeping, 0);
        EXPECT_EQ(TakePhysicsList(boat), 2u);

        // Static actors and the dead are not simulated.
        boat->lifeStatus = 2;
        boat->Tick(0.1f);
        EXPECT_EQ(TakePhysicsList(boat), 0u);
        boat->lifeStatus = 0;
        boat->ConvertToStaticActor();
        boat->Tick(0.1f);
        EXPECT_EQ(TakePhysicsList(boat), 0u);
    }
}

TEST_F(ActorTicks, AttachedActorsFollowTheirSocketAndAnimatedOnesCountAsMoved) {
    AddModel("mast", {Named("top")});
    CActor* parent = NewActor();
    parent->LoadModel("mast");
    CActor* actor = NewActor();
    actor->AttachTo(parent, "top");
    // The parent moves; its model follows at the transform sync, and the rider at its own tick.
    parent->SetPosition3(5, 6, 7);
    parent->UpdateModel();
    actor->Tick(0.1f);
    EXPECT_EQ((std::vector<float>{actor->position.x, actor->position.y, actor->position.z}),
              (std::vector<float>{5, 6, 7}));
    actor->Detach();

    CActor* animated = NewActor();
    animated->LoadModel("hull");
    // The steering step turns the model every tick, which marks it moved whenever its orientation is not
    // yet the model node's; with the model's own heading only the animation rule is left.
    animated->dontUseFixedRotationForModel = 1;
    if (animated->moved) {
        animated->moved = false;
        std::erase(game->movedObjects, animated);
        animated->Release();  // the moved list's reference
    }
    animated->Tick(0.1f);
    EXPECT_FALSE(animated->moved) << "no animation runs";
    animated->animLoop = true;
    animated->animDuration = 1.0f;
    animated->Tick(0.1f);
    EXPECT_TRUE(animated->moved);
    EXPECT_EQ(std::count(game->movedObjects.begin(), game->movedObjects.end(), animated), 1);
}

TEST_F(ActorTicks, WeaponsTickWithTheirActorAndRemountOnEveryModel) {
    AddClassScript("_gun.sc",
                   "string GetCPPClassName() { return \"CWeapon\"; }\n"
                   "string GetGameClassName() { return \"gun\"; }\n"
                   "void OnSet() { inits = inits + 1; }\n"
                   "void Tick() { inits = inits + 100; }\n");
    CActor* actor = NewActor();
    actor->SetWeapon("gun");
    actor->SetWeaponSecondary("gun");
    ASSERT_NE(actor->weaponSecondary, nullptr);
    EXPECT_EQ(GameInt("inits"), 2) << "mounting runs OnSet";
    actor->LoadModel("hull");
    EXPECT_EQ(GameInt("inits"), 4);
    actor->LoadModel("missing");
    EXPECT_EQ(GameInt("inits"), 6) << "even when the model cannot be loaded";
    actor->Tick(0.1f);
    EXPECT_EQ(GameInt("inits"), 206);
    actor->lifeStatus = 2;
    actor->Tick(0.1f);
    EXPECT_EQ(GameInt("inits"), 206) << "the dead do not fire";
}

TEST_F(ActorTicks, AWakeUpScriptThatTakesTheBodyLeavesTheActorOutOfTheList) {
    CActor* actor = ScriptedActor("fragile", "void WakeUpPhysics() { this.ConvertToStaticActor(); }\n");
    actor->LoadModel("boat");
    actor->speed = 1.0f;
    actor->Tick(0.1f);
    EXPECT_EQ(actor->odeBody, nullptr);
    EXPECT_EQ(actor->staticActor, 1);
    EXPECT_TRUE(game->physicsActors.empty());
}

}  // namespace
