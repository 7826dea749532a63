// Triggers: which actors they find inside, and the events their evaluation raises on the trigger's and
// the mission's scripts.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "actors/GameObjects.h"
#include "actors/Volumes.h"
#include "game/Game.h"
#include "game/GameWorldFixture.h"
#include "ossel/HostCalls.h"
#include "support/ScriptMachine.h"

namespace {

TEST(TriggerShape, SidesAndCornersOfARectangleAreInsideAndTheRimOfACircleIsNot) {
    struct Case {
        const char* what;
        bool round;
        float rotation;
        float x, y;
        bool inside;
    };
    // A rectangle of width 100 (across) and length 200 (along the heading), or a circle of radius 50,
    // centred on the origin.
    const Case cases[] = {
        {"centre", false, 0, 0, 0, true},
        {"front left corner", false, 0, 100, 50, true},
        {"back right corner", false, 0, -100, -50, true},
        {"front side", false, 0, 100, 10, true},
        {"left side", false, 0, 20, 50, true},
        {"past the front", false, 0, 100.01f, 0, false},
        {"past the left side", false, 0, 0, 50.01f, false},
        {"along a turned heading", false, 1.5707964f, 0, 99, true},
        {"across a turned heading", false, 1.5707964f, 99, 0, false},
        {"circle inside", true, 0, 49.9f, 0, true},
        {"circle rim", true, 0, 0, 50, false},
        {"circle rim, diagonal", true, 0, 30, 40, false},
    };
    for (const Case& c : cases) {
        CTriggerRect rect("");
        CTrigger round("");
        CTriggerRect& trigger = c.round ? round : rect;
        trigger.radius = 50;
        trigger.rotation = c.rotation;
        CActor actor("");
        actor.position.x = c.x;
        actor.position.y = c.y;
        EXPECT_EQ(trigger.IsActorInside(&actor), c.inside) << c.what;
    }
    EXPECT_TRUE(CTriggerRect("").IsRectangular());
    EXPECT_FALSE(CTrigger("").IsRectangular());
}

// The trigger's class script and the mission script write what they receive into the game's `seen`:
// "T" for the trigger's "Tick", "+a"/"-a" for its touched and untouched events, "M+a"/"M-a" for the
// mission's.
class Triggers : public gametest::GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        game->SetLevelSize(10000, 10000);
        for (const char* kind : {"CTriggerRect", "CRectangleVolume"})
            AddClassScript(std::string("_") + kind + ".sc",
                           std::string("CActor this;\n"
                                       "string GetCPPClassName() { return \"") +
                               kind + "\"; }\nstring GetGameClassName() { return \"" + kind +
                               "\"; }\n"
                               "void Tick() { seen = seen + \"T\"; }\n"
                               "void ActorTouched(CActor a) { seen = seen + \"+\" + a.name; }\n"
                               "void ActorUnTouched(CActor a) { seen = seen + \"-\" + a.name; }\n");
        for (const char* gameClass : {"player", "squadron1"})
            AddClassScript(std::string("_") + gameClass + ".sc",
                           std::string("string GetCPPClassName() { return \"CActorSimple\"; }\n"
                                       "string GetGameClassName() { return \"") +
                               gameClass + "\"; }\n");
        AddClassScript("_shell.sc",
                       "string GetCPPClassName() { return \"CProjectile\"; }\n"
                       "string GetGameClassName() { return \"shell\"; }\n");
        mission.reset(ossel::CompileScript(
            "mission.sc",
            "void ActorTouched(CTrigger t, CActor a) { seen = seen + \"M+\" + a.name; }\n"
            // Takes the trigger and lets it go: a dying trigger must not be deleted under its events.
            "void ActorUnTouched(CTrigger t, CActor a) { t.AddRef(); seen = seen + \"M-\" + a.name; t.Release(); }\n",
            gameScript, skerrow::test::SharedScriptMachine()));
        game->missionScript = mission.get();
        trigger = static_cast<CTriggerRect*>(game->CreateActor("CTriggerRect"));
        trigger->SetName("t");
    }
    void TearDown() override {
        game->missionScript = nullptr;
        mission.reset();
        GameWorld::TearDown();
    }

    CActor* Ship(const char* gameClass, const char* shipName, float x = 0, float y = 0) {
        CActor* ship = game->CreateActor(gameClass);
        ship->SetName(shipName);
        ship->position.x = x;
        ship->position.y = y;
        return ship;
    }
    // One evaluation, after a physics step or not; what the scripts saw in it.
    std::string Evaluate(bool afterPhysics = true) {
        seenBefore = GameString("seen");
        game->physicsStepped = afterPhysics;
        trigger->Tick(1.0f / 60);
        game->physicsStepped = false;
        return GameString("seen").substr(seenBefore.size());
    }

    skerrow::test::ScriptPtr mission;
    CTriggerRect* trigger = nullptr;
    std::string seenBefore;
};

TEST_F(Triggers, TheEvaluationReportsComingsAndGoingsOnceEachTriggerScriptFirst) {
    CActor* a = Ship("player", "a");
    CActor* b = Ship("player", "b");
    const std::int32_t refsA = a->GetRefCount();

    // Registered three times: one reference, and nothing at all until a physics step has run.
    for (int i = 0; i < 3; ++i) trigger->RegisterTouch(a);
    EXPECT_EQ(a->GetRefCount(), refsA + 1);
    EXPECT_EQ(Evaluate(false), "");
    EXPECT_EQ(trigger->touchers.size(), 1u);
    EXPECT_EQ(Evaluate(), "T+aM+a");
    EXPECT_EQ(a->GetRefCount(), refsA + 1);  // the reference moved to `touched`

    // In both rounds: nothing; registered in reverse order, still reported in the order of creation.
    trigger->RegisterTouch(b);
    trigger->RegisterTouch(a);
    EXPECT_EQ(Evaluate(), "T+bM+b");

    // Disabled: nothing registers, so both leave at the next evaluation.
    trigger->Disable();
    trigger->RegisterTouch(b);
    trigger->RegisterTouch(a);
    EXPECT_EQ(Evaluate(), "T-aM-a-bM-b");
    EXPECT_EQ(a->GetRefCount(), refsA);
    trigger->Enable();
    EXPECT_EQ(Evaluate(), "T");
    trigger->RegisterTouch(b);
    trigger->RegisterTouch(a);
    EXPECT_EQ(Evaluate(), "T+aM+a+bM+b");

    // An ignored actor, even one registered already, is gone at the next evaluation.
    trigger->RegisterTouch(a);
    trigger->RegisterTouch(b);
    trigger->AddIgnoredActor(a);
    trigger->RegisterTouch(a);
    EXPECT_EQ(Evaluate(), "T-aM-a");
    EXPECT_EQ(a->GetRefCount(), refsA);

    // Outside: not registered.
    b->position.x = 500;
    trigger->RegisterTouch(b);
    EXPECT_EQ(Evaluate(), "T-bM-b");
}

TEST_F(Triggers, APlayerOnlyTriggerReportsOnlyThePlayer) {
    CActor* squad = Ship("squadron1", "s");
    CActor* shell = game->CreateProjectile("shell");
    shell->SetName("p");
    CActor* player = Ship("player", "a");
    trigger->checkProjectiles = true;
    for (CActor* actor : {squad, shell, player}) trigger->RegisterTouch(actor);
    EXPECT_EQ(Evaluate(), "T+aM+a");

    trigger->playerOnly = false;
    for (CActor* actor : {squad, shell, player}) trigger->RegisterTouch(actor);
    EXPECT_EQ(Evaluate(), "T+sM+s+pM+p");
}

TEST_F(Triggers, ADestroyedTriggerReportsWhoWasInsideAndGivesBackTheirReferences) {
    CActor* a = Ship("player", "a");
    CActor* b = Ship("player", "b");
    const std::int32_t refsA = a->GetRefCount(), refsB = b->GetRefCount();
    trigger->RegisterTouch(a);
    trigger->RegisterTouch(b);
    EXPECT_EQ(Evaluate(), "T+aM+a+bM+b");
    trigger->RegisterTouch(a);  // registered, not evaluated: released without an event

    const std::string before = GameString("seen");
    trigger->Remove();
    game->RemoveDeadActors();
    EXPECT_EQ(GameString("seen").substr(before.size()), "-aM-a-bM-b");
    EXPECT_EQ(a->GetRefCount(), refsA);
    EXPECT_EQ(b->GetRefCount(), refsB);
}

TEST_F(Triggers, ARectangleVolumeNeverRunsItsScriptTick) {
    CActor* volume = game->CreateActor("CRectangleVolume");
    const std::string before = GameString("seen");
    game->physicsStepped = true;
    volume->Tick(1.0f / 60);
    EXPECT_EQ(GameString("seen"), before);
}

}  // namespace
