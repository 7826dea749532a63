// The contact pass: which pairs of actors meet, whose bodies their contacts push, which events are
// queued, who wakes, the islands, and scripts that change the world while the pass runs.

#include <ode/ode.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/Shape2DNode.h"
#include "actors/Volumes.h"
#include "game/GameWorldFixture.h"
#include "render/Terrain.h"
#include "support/SquareOutline.h"

namespace {

using gametest::GameWorld;

std::unique_ptr<CPolygon2D> Square(float x, float y, float h) { return skerrow::test::SquareOutline(x, y, h); }

class ContactPass : public GameWorld {
protected:
    std::string GameScriptSource() const override {
        return std::string(gametest::kGameScript) + "CGame game;\nvoid ClearSeen() { seen = \"\"; }\n";
    }
    void SetUp() override {
        GameWorld::SetUp();
        gameScript->SetGlobalObject("game", game.get());
        game->SetLevelSize(10000, 10000);
        AddClassScript("_ship.sc",
                       "CActor this;\n"
                       "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                       "string GetGameClassName() { return \"ship\"; }\n"
                       "void WakeUpPhysics() { seen = seen + \"W\" + this.name; }\n");
        AddClassScript("_shell.sc",
                       "string GetCPPClassName() { return \"CProjectile\"; }\n"
                       "string GetGameClassName() { return \"shell\"; }\n");
    }
    void TearDown() override {
        game->terrain = nullptr;
        gameScript->SetGlobalObject("game", nullptr);
        GameWorld::TearDown();
    }
    void ClearSeen() { ossel::CallScriptFunction(gameScript, "ClearSeen", ossel::NoArgs, true); }

    // An actor of the game at (x, y) with a square outline of half-size 20, awake, with a body. Actors start
    // at the origin, and only a move files them in the grid: (x, y) must be another point.
    CActor* Add(CActor* actor, const char* actorName, float x, float y) {
        actor->name = actorName;
        actor->radius = 30;
        actor->isUnit = true;
        actor->physicsSleeping = 0;
        actor->odeBody = dBodyCreate(game->odeWorld);
        if (actor->allActorsIndex < 0) game->AddActor(actor);  // the factories add what they make
        actor->SetPosition(x, y);
        game->RefileMovedObjects();
        auto shape = std::make_unique<CShape2DNode>();
        shape->polygons.push_back(Square(x, y, 20));
        actor->shapeNodes.push_back(shape.get());
        shapes.push_back(std::move(shape));
        return actor;
    }
    CActor* Ship(const char* actorName, float x, float y) { return Add(game->CreateActor("ship"), actorName, x, y); }

    // The queued events as "actor>other" ("-" for none).
    std::string Events() {
        std::string text;
        for (const TContactCallback& e : game->contactBuffer.callbacks) {
            if (!text.empty()) text += ' ';
            text += e.actor->name + ">" + (e.other ? e.other->name : "-");
        }
        return text;
    }
    static int Joints(const CActor* actor) { return actor->odeBody ? dBodyGetNumJoints(actor->odeBody) : 0; }

    std::vector<std::unique_ptr<CShape2DNode>> shapes;
};

TEST_F(ContactPass, PairsPushTheirSidesQueueTheirEventsAndWakeWhomTheyTouch) {
    struct Case {
        const char* what;
        void (*setUp)(CActor& a, CActor& b);
        const char* events;
        int jointsA, jointsB;
        const char* seen;
    };
    const Case cases[] = {
        {"equal priorities", [](CActor&, CActor&) {}, "a>b b>a", 1, 1, ""},
        {"a above b", [](CActor& a, CActor&) { a.physicsPriority = 1; }, "b>-", 0, 1, ""},
        {"a above b and asking for events",
         [](CActor& a, CActor&) {
             a.physicsPriority = 1;
             a.hasContactCallback = 2;
         },
         "a>b b>-", 0, 1, ""},
        {"b static below a",
         [](CActor& a, CActor& b) {
             a.physicsPriority = 1;
             b.staticActor = 1;
         },
         "a>b b>a", 1, 1, ""},
        {"b asleep", [](CActor&, CActor& b) { b.physicsSleeping = 1; }, "a>b b>a", 1, 1, "Wb"},
        {"b always asleep",
         [](CActor&, CActor& b) {
             b.physicsSleeping = 1;
             b.physicsAlwaysSleeping = 1;
         },
         "a>b b>a", 1, 1, ""},
        {"same collision id", [](CActor& a, CActor& b) { b.collisionID = a.collisionID; }, "", 0, 0, ""},
        {"no common layer", [](CActor& a, CActor&) { a.heightLayer = 8; }, "", 0, 0, ""},
        {"b attached to a", [](CActor& a, CActor& b) { b.attachParent = &a; }, "", 0, 0, ""},
        {"too far apart for the radii", [](CActor& a, CActor& b) { a.radius = b.radius = 10; }, "", 0, 0, ""},
        {"outline layers apart", [](CActor& a, CActor&) { a.collisionHeightLayer = 8; }, "", 0, 0, ""},
        {"a asleep, b awake after it", [](CActor& a, CActor&) { a.physicsSleeping = 1; }, "b>a a>b", 1, 1, "Wa"},
    };
    for (const Case& c : cases) {
        game->TearDownMission();
        game->SetLevelSize(10000, 10000);
        ClearSeen();
        CActor* a = Ship("a", 100, 0);
        CActor* b = Ship("b", 130, 0);
        c.setUp(*a, *b);
        game->FindContacts();
        EXPECT_EQ(Events(), c.events) << c.what;
        EXPECT_EQ(Joints(a), c.jointsA) << c.what;
        EXPECT_EQ(Joints(b), c.jointsB) << c.what;
        EXPECT_EQ(GameString("seen"), c.seen) << c.what;
        // The attachment of the case is a bare link, not one the actors undo when they go.
        b->attachParent = nullptr;
        // Both events of a pair carry one contact.
        const auto& events = game->contactBuffer.callbacks;
        if (events.size() == 2) {
            EXPECT_EQ(events[0].position, events[1].position) << c.what;
            EXPECT_EQ(events[0].normal, events[1].normal) << c.what;
            EXPECT_EQ(events[0].depth, events[1].depth) << c.what;
            EXPECT_NEAR(events[0].position.x, 115, 1e-3) << c.what;
            EXPECT_NEAR(events[0].depth, 10, 1e-3) << c.what;
        }
    }

    // A woken actor wakes once: the next pass finds it awake.
    game->TearDownMission();
    game->SetLevelSize(10000, 10000);
    ClearSeen();
    Ship("a", 100, 0);
    Ship("b", 130, 0)->physicsSleeping = 1;
    game->FindContacts();
    game->FindContacts();
    EXPECT_EQ(GameString("seen"), "Wb");
    // Each pass starts from no joints and no events of its own before.
    EXPECT_EQ(Events(), "a>b b>a");
}

TEST_F(ContactPass, ProjectilesTriggersAndBlockVolumesMeetShipsByTheirOwnRules) {
    CActor* a = Ship("a", 100, 0);
    CActor* shell = Add(game->CreateProjectile("shell"), "shell", 130, 0);
    shell->staticActor = 1;
    game->FindContacts();
    EXPECT_EQ(Events(), "");
    EXPECT_EQ(Joints(a), 0);

    // A trigger without outlines is told of the touch and makes no contact.
    shell->SetPosition(5000, 5000);
    game->RefileMovedObjects();
    auto* trigger = new CTriggerRect("");
    trigger->name = "t";
    game->AddActor(trigger);
    trigger->SetPosition(110, 0);
    game->RefileMovedObjects();
    game->FindContacts();
    EXPECT_EQ(Events(), "");
    EXPECT_EQ(Joints(a), 0);

    // A block volume with an outline over the ship, no body, static.
    trigger->SetPosition(5000, -5000);
    game->RefileMovedObjects();
    auto* wall = new CBlockVolume("");
    Add(wall, "wall", 130, 0);
    dBodyDestroy(wall->odeBody);
    wall->odeBody = nullptr;
    struct Case {
        bool allowPlayer, allowAI;
        const char* gameClass;
        const char* events;
    };
    const Case cases[] = {
        {false, false, "player", "a>wall wall>a"},
        {true, false, "player", ""},
        {true, false, "squadron2", "a>wall wall>a"},
        {true, false, "pirate", "a>wall wall>a"},
        {false, true, "player", "a>wall wall>a"},
        {false, true, "squadron2", "a>wall wall>a"},
        {false, true, "pirate", ""},
    };
    for (const Case& c : cases) {
        wall->allowPlayer = c.allowPlayer;
        wall->allowAIShips = c.allowAI;
        a->gameClassName = c.gameClass;
        game->FindContacts();
        EXPECT_EQ(Events(), c.events) << c.gameClass << c.allowPlayer << c.allowAI;
        // The wall has no body: the ship's joint ties it to the world.
        EXPECT_EQ(Joints(a), c.events[0] ? 1 : 0) << c.gameClass;
    }
}

TEST_F(ContactPass, AShipOnIslandsGetsOneContactSetPerTouchingOutline) {
    auto terrain = std::make_unique<CTerrain>();
    terrain->shapes.push_back(Square(70, 0, 20));   // under the ship's left edge
    terrain->shapes.push_back(Square(130, 0, 20));  // under its right edge
    terrain->shapes.push_back(Square(400, 0, 20));  // far off
    terrain->BuildGrid();
    game->terrain = terrain.get();
    CActor* a = Ship("a", 100, 0);
    game->FindContacts();
    EXPECT_EQ(Events(), "a>- a>-");
    EXPECT_EQ(Joints(a), 2);
    const auto& events = game->contactBuffer.callbacks;
    ASSERT_EQ(events.size(), 2u);
    // Each set is its own: the ship is pushed right off the left island and left off the right one.
    EXPECT_GT(events[0].normal.x, 0.9f);
    EXPECT_LT(events[1].normal.x, -0.9f);
    game->terrain = nullptr;
}

TEST_F(ContactPass, WakeUpScriptsThatRemoveActorsAndRebuildTheGridEndThePassSafely) {
    AddClassScript("_rebuilder.sc",
                   "CActor this;\n"
                   "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                   "string GetGameClassName() { return \"rebuilder\"; }\n"
                   "void WakeUpPhysics() {\n"
                   "  seen = seen + \"W\" + this.name;\n"
                   "  this.Remove();\n"
                   "  game.CreateActor(\"ship\");\n"
                   "  game.SetLevelSize(8000, 8000);\n"
                   "}\n");
    CActor* a = Ship("a", 100, 0);
    CActor* b = Add(game->CreateActor("rebuilder"), "b", 130, 0);
    b->physicsSleeping = 1;
    CActor* c = Add(game->CreateActor("rebuilder"), "c", 70, 0);
    c->physicsSleeping = 1;
    game->FindContacts();
    // The first wake rebuilt the grid: the walk around a ended there, so c was never reached.
    EXPECT_EQ(GameString("seen"), "Wb");
    EXPECT_EQ(b->lifeStatus, 2);
    EXPECT_EQ(Events(), "a>b b>a");
    EXPECT_EQ(Joints(a), 1);
    game->contactBuffer.ClearCallbacks();
}

}  // namespace
