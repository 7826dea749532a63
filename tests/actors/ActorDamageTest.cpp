// Hits, damage and death events, health, and the destruction effects of actors.

#include <set>
#include <vector>

#include "actors/Actor.h"
#include "actors/GameObjects.h"
#include "app/App.h"
#include "game/GameWorldFixture.h"
#include "scene/AnimNode.h"
#include "scene/SceneNode.h"
#include "game/Prototypes.h"

namespace {

// The game script's handlers of the events note what they saw in `seen`.
class ActorDamage : public gametest::GameWorld {
protected:
    std::string GameScriptSource() const override {
        return std::string(gametest::kGameScript) +
               "void TakeDamage(CActor a, float amount) { seen = seen + \"g\" + a.name + \";\"; }\n"
               "void ProjectileHit(CActor a, CProjectile p) { seen = seen + \"gh\" + a.name + \";\"; }\n"
               "void ActorDestroyed(CActor a) { seen = seen + \"D\" + a.name + \";\"; }\n"
               "void Clear() { seen = \"\"; }\n";
    }
    void SetUp() override {
        GameWorld::SetUp();
        const std::string killed = "void OnKilled() { seen = seen + \"K;\"; }\n";
        const std::string kinds[][2] = {
            {"killer", killed + "void TakeDamage(float amount) { seen = seen + \"t\"; this.lifeStatus = 1; }\n"},
            {"wounded", killed + "void TakeDamage(float amount) { seen = seen + \"t\"; this.health = 0; }\n"},
            {"plain", killed},
            {"hit", "void ProjectileHit(CProjectile p) { seen = seen + \"h\"; }\n"},
            // Holds itself from "Init" and lets go as it dies: the events after that still need the actor.
            {"fragile",
             "void Init() { this.AddRef(); }\n"
             "void TakeDamage(float amount) { this.lifeStatus = 2; }\n"
             "void OnKilled() { this.Release(); }\n"
             "void OnDestroy() { destroyed = destroyed + 1; }\n"},
        };
        for (const auto& [kind, body] : kinds)
            AddClassScript("_" + kind + ".sc",
                           "CActor this;\n"
                           "string GetCPPClassName() { return \"CActor\"; }\n"
                           "string GetGameClassName() { return \"" +
                               kind + "\"; }\n" + body);
        AddClassScript("_brain.sc",
                       "string GetCPPClassName() { return \"CController\"; }\n"
                       "string GetGameClassName() { return \"brain\"; }\n"
                       "void ProjectileHit(CProjectile p) { seen = seen + \"c\"; }\n");
        mission.reset(ossel::CompileScript("mission.sc",
                                           "void ActorKilled(CActor a) { seen = seen + \"M\" + a.name + \";\"; }\n",
                                           gameScript, skerrow::test::SharedScriptMachine()));
        game->missionScript = mission.get();
    }
    void TearDown() override {
        game->missionScript = nullptr;
        mission.reset();
        GameWorld::TearDown();
    }

    void Clear() { ossel::CallScriptFunction(gameScript, "Clear", ossel::NoArgs, true); }

    // Named "a" whatever its class; null when the class is unknown.
    CActor* Make(const std::string& kind) {
        CActor* actor = game->CreateActor(kind);
        if (actor) actor->SetName(kShortName);
        return actor;
    }
    const std::string kShortName = "a";

    skerrow::test::ScriptPtr mission;
};

TEST_F(ActorDamage, DamageRaisesTheDeathEventsOncePerLife) {
    struct Case {
        const char* kind;
        bool destroyable;
        const char* seen;  // after two TakeDamage calls
    } cases[] = {
        {"killer", true, "tK;Ma;Da;"},  // dying: the three events, in order, once
        {"wounded", true, "tt"},        // no health but still living: no events
        {"plain", true, "ga;ga;"},      // no handler: the game's, with the actor first
        {"killer", false, ""},          // not destroyable: nothing
    };
    for (const Case& c : cases) {
        CActor* actor = Make(c.kind);
        ASSERT_NE(actor, nullptr) << c.kind;
        actor->SetDestroyable(c.destroyable);
        actor->TakeDamage(5.0f);
        actor->TakeDamage(5.0f);
        EXPECT_EQ(GameString("seen"), c.seen) << c.kind;
        Clear();
    }
}

TEST_F(ActorDamage, HitsReachTheActorOrTheGameAndTheControllerAlways) {
    struct Case {
        const char* kind;
        bool withController;
        const char* seen;
    } cases[] = {
        {"hit", true, "hc"},
        {"plain", true, "gha;c"},
        {"hit", false, "h"},
    };
    for (const Case& c : cases) {
        CActor* actor = Make(c.kind);
        ASSERT_NE(actor, nullptr) << c.kind;
        if (c.withController) actor->SetController(game->CreateController("brain"));
        actor->ProjectileHit(nullptr);
        EXPECT_EQ(GameString("seen"), c.seen) << c.kind;
        Clear();
        actor->lifeStatus = 1;
        actor->ProjectileHit(nullptr);  // a dying actor takes no hits
        EXPECT_EQ(GameString("seen"), "") << c.kind;
    }
}

// Nothing sends hits to a controller or a modifier; told of one all the same, a controller runs its own
// handler, else the game's for the actor it steers, and a modifier does nothing.
TEST_F(ActorDamage, AControllerToldOfAHitUsesItsScriptElseTheGamesForItsOwner) {
    CActor* actor = Make("plain");
    ASSERT_NE(actor, nullptr);
    CController* steering = game->CreateController("brain");
    actor->SetController(steering);
    CController* idle = game->CreateController("brain");
    idle->AddRef();
    auto* modifier = new CModifier("");
    modifier->AddRef();
    modifier->owner = actor;

    struct Case {
        const char* what;
        CGameClass* object;
        bool hit;  // else damage
        const char* seen;
    } cases[] = {
        {"own handler", steering, true, "c"},           {"owner to the game", steering, false, "ga;"},
        {"own handler without owner", idle, true, "c"}, {"no owner, no handler", idle, false, ""},
        {"modifier hit", modifier, true, ""},           {"modifier damage", modifier, false, ""},
    };
    for (const Case& c : cases) {
        Clear();
        if (auto* controller = dynamic_cast<CController*>(c.object))
            c.hit ? controller->ProjectileHit(nullptr) : controller->TakeDamage(3.0f);
        else
            c.hit ? modifier->ProjectileHit(nullptr) : modifier->TakeDamage(3.0f);
        EXPECT_EQ(GameString("seen"), c.seen) << c.what;
    }
    EXPECT_EQ(actor->lifeStatus, 0);
    modifier->Release();
    idle->Release();
}

TEST_F(ActorDamage, AnActorOutlivesTheEventsOfItsOwnDeath) {
    // Outside the game: only the reference its script took in "Init" holds it, and "OnKilled" gives that
    // back before the mission and the game hear of the death.
    auto* prototype = static_cast<CGameClass*>(FindPrototype(EPrototypeKind::Actor, "CActor"));
    auto* actor = static_cast<CActor*>(prototype->CreateFromPrototype("_fragile.sc"));
    actor->name = "f";
    ASSERT_EQ(actor->GetRefCount(), 1);
    actor->TakeDamage(1.0f);
    EXPECT_EQ(GameString("seen"), "Mf;Df;");
    EXPECT_EQ(GameInt("destroyed"), 1);
}

TEST_F(ActorDamage, HealthIsClampedToItsMaximum) {
    CActor actor("");
    actor.InitHealth(80.0f);
    EXPECT_FLOAT_EQ(actor.maxHealth, 80.0f);
    struct Case {
        float in, out;
    } cases[] = {{-5.0f, 0.0f}, {120.0f, 80.0f}, {30.5f, 30.5f}, {80.0f, 80.0f}};
    for (const Case& c : cases) {
        actor.SetHealth(c.in);
        EXPECT_FLOAT_EQ(actor.health, c.out) << c.in;
    }
}

TEST(DeathParticles, FamiliesPickAVariantByTheirFirstNineCharacters) {
    struct Case {
        const char* name;
        bool random;
        std::set<std::string> variants;
    } cases[] = {
        {"EXP_SMALL", true, {"exp_small", "exp_small_2", "exp_small_3"}},
        {"exp_barrel", true, {"exp_barrel", "exp_barrel_2"}},
        {"exp_medium_big", true, {"exp_medium", "exp_medium_2"}},
        {"smoke", true, {"smoke"}},
        {"exp_sm", true, {"exp_sm"}},  // shorter than any family's prefix
        {"EXP_SMALL", false, {"EXP_SMALL"}},
    };
    for (const Case& c : cases) {
        std::set<std::string> seen;
        for (int i = 0; i < 60; ++i) seen.insert(PickDeathParticle(c.name, c.random));
        EXPECT_EQ(seen, c.variants) << c.name;
    }
}

// An application with the model "boat" (a root and a hull to animate) and its three destruction variants
// of 1, 2 and 3 seconds, and the model "raft" with none.
class Destructions : public gametest::GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        previous = gApp;
        gApp = &app;
        for (int n = 1; n <= 3; ++n) {
            auto* variant = new CAnimNode("boat" + std::to_string(n));
            variant->frames = 30 * n;
            app.animations["boat" + std::to_string(n) + ".ani"].reset(variant);
        }
        for (const char* name : {"boat", "raft"}) {
            auto* root = new CSceneNode();
            root->name = std::string(name) + "_root";
            auto* hull = new CSceneNode();
            hull->name = "hull";
            root->AddChild(hull);
            app.objectMeshes[root->name] = root;
        }
        ResetDestructionVariants();
    }
    void TearDown() override {
        for (auto& [key, mesh] : app.objectMeshes) mesh->DeleteTree();
        app.objectMeshes.clear();
        gApp = previous;
        GameWorld::TearDown();
    }

    CApp app;
    CApp* previous = nullptr;
};

TEST_F(Destructions, VariantsOfAModelPlayInTurnProgramWide) {
    // Held on the heap: loading a model turns it, which puts the actor on the game's moved list.
    std::vector<CActor*> actors{new CActor(""), new CActor(""), new CActor("")};
    for (CActor* actor : actors) actor->AddRef();
    CActor& first = *actors[0];
    CActor& second = *actors[1];
    CActor& raft = *actors[2];
    first.LoadModel("boat");
    second.LoadModel("BOAT");
    raft.LoadModel("raft");
    // Seconds of the variant each destruction played, alternating between two actors of one model.
    const float expected[] = {1.0f, 2.0f, 3.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        CActor& actor = i % 2 ? second : first;
        actor.animDuration = 0.0f;
        actor.PlayDestructionAnimation();
        EXPECT_FLOAT_EQ(actor.animDuration, expected[i]) << i;
        EXPECT_FALSE(actor.animLoop);
    }
    raft.animDuration = 0.5f;
    raft.PlayDestructionAnimation();
    EXPECT_FLOAT_EQ(raft.animDuration, 0.5f);
    for (CActor* actor : actors) actor->Release();
}

}  // namespace
