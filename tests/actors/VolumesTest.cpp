// The least volumes: their places in the script class chain, what their constructors set, and which
// ships a blocking volume lets through.

#include "actors/Volumes.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <memory>
#include <string>

#include "actors/Pickup.h"
#include "core/LogFile.h"
#include "actors/Shape2DNode.h"
#include "actors/Stream.h"
#include "game/GameWorldFixture.h"
#include "ActorWorld.h"
#include "ossel/CPPExports.h"
#include "scene/Polygon2D.h"

namespace {

using gametest::GameWorld;
using Volumes = GameWorld;
// Volumes that move go on the game's moved list, so they live on the heap.
using VolumeWorld = actortest::ActorWorld;

// The names of a script class and its bases up to CActor.
template <class X>
std::string ChainOf() {
    // The row table is read at index - 1, so the row for a class index sits one place below it.
    // The walk stops at CActor's index or at a negative base index, and "CActor" is appended
    // afterwards so it appears exactly once. For CTriggerRect this gives "CTriggerRect <
    // CRectangleVolume < CVolume < CActor".
    std::string chain;
    for (int index = ossel::ClassIndexOf<X>(); index >= 0 && index != ossel::ClassIndexOf<CActor>();
         index = ossel::GetBaseClassIndex(index)) {
        chain += ossel::GetScriptClassRows()[index - 1].name;
        chain += " < ";
    }
    return chain + "CActor";
}

TEST_F(Volumes, EachKindTakesItsPlaceInTheScriptClassChain) {
    // CTrigger sits under CTriggerRect here, which is why the shape test can bind a CTrigger to a
    // CTriggerRect reference.
    EXPECT_EQ(ChainOf<CVolume>(), "CVolume < CActor");
    EXPECT_EQ(ChainOf<CTriggerRect>(), "CTriggerRect < CRectangleVolume < CVolume < CActor");
    EXPECT_EQ(ChainOf<CBlockVolume>(), "CBlockVolume < CRectVolumeWithCollision < CRectangleVolume < CVolume < CActor");
    EXPECT_EQ(ChainOf<CTrigger>(), "CTrigger < CTriggerRect < CRectangleVolume < CVolume < CActor");
    EXPECT_EQ(ChainOf<CAIBlockVolume>(),
              "CAIBlockVolume < CRectVolumeWithCollision < CRectangleVolume < CVolume < CActor");
}

TEST_F(Volumes, ConstructorsSetTheKindsValues) {
    struct Row {
        const char* what;
        std::unique_ptr<CActor> volume;
        std::int32_t type;
        bool enabled;
        std::uint32_t layer;
        float width, length;
        bool tickable;
    };
    // Each row owns its volume through a unique_ptr, so nothing outlives the loop. The bare
    // CVolume starts disabled at 50 by 50, while the rectangle kinds start enabled at 100 by 200.
    // The block volume sits on layer 7 and does not tick, and the AI block volume sits on layer 0.
    Row rows[] = {
        {"volume", std::make_unique<CVolume>(""), TYPE_VOLUME, false, 6, 50, 50, true},
        {"rectangle", std::make_unique<CRectangleVolume>(""), TYPE_VOLUME, true, 6, 100, 200, true},
        {"trigger", std::make_unique<CTriggerRect>(""), TYPE_TRIGGER, true, 6, 100, 200, true},
        {"rectangle with collision", std::make_unique<CRectVolumeWithCollision>(""), TYPE_VOLUME, true, 6, 100, 200,
         true},
        {"block volume", std::make_unique<CBlockVolume>(""), TYPE_BLOCKVOLUME, true, 7, 100, 200, false},
        {"AI block volume", std::make_unique<CAIBlockVolume>(""), TYPE_AIBLOCKVOLUME, true, 0, 100, 200, true},
    };
    for (Row& r : rows) {
        CActor& v = *r.volume;
        EXPECT_EQ(v.GetTypeCode(), r.type) << r.what;
        // `enabled` is a CVolume member, so the CActor reference is cast down before it is read.
        EXPECT_EQ(static_cast<CVolume&>(v).enabled, r.enabled) << r.what;
        EXPECT_EQ(v.heightLayer, r.layer) << r.what;
        EXPECT_EQ(v.width, r.width) << r.what;
        EXPECT_EQ(v.length, r.length) << r.what;
        EXPECT_EQ(v.tickable, r.tickable) << r.what;
        EXPECT_EQ(v.staticActor, 1) << r.what;
        EXPECT_FALSE(v.destroyable) << r.what;
    }
    // A fresh block volume lets only projectiles through and starts with an empty ignore list.
    const CBlockVolume block("");
    EXPECT_FALSE(block.allowPlayer);
    EXPECT_TRUE(block.allowProjectiles);
    EXPECT_FALSE(block.allowSquadShips);
    EXPECT_FALSE(block.allowAIShips);
    EXPECT_TRUE(block.ignoredActors.empty());
}

TEST_F(Volumes, ABlockVolumeStopsTheUnitsItsRulesDoNotLetThrough) {
    // The settings are bit flags that combine. kDisabled clears `enabled` rather than setting an
    // allow flag, so kPlayer | kAI = 5 opens the wall to the player and to AI ships at once. With
    // kNone, every unit is blocked and a non-unit passes. The "PLAYER" row expects the player
    // class to be recognised regardless of letter case.
    enum Allow { kNone = 0, kPlayer = 1, kSquad = 2, kAI = 4, kDisabled = 8 };
    struct Case {
        int settings;
        const char* gameClass;
        bool unit;
        bool blocked;
    };
    const Case cases[] = {
        {kNone, "player", true, true},          {kNone, "squadron1", true, true},
        {kNone, "pirate", true, true},          {kNone, "pirate", false, false},  // not a unit
        {kDisabled, "player", true, false},     {kPlayer, "player", true, false},
        {kPlayer, "PLAYER", true, false},       {kPlayer, "squadron2", true, true},
        {kPlayer, "pirate", true, true},        {kSquad, "squadron2", true, false},
        {kSquad, "enemysquadron", true, true},  {kSquad, "player", true, true},
        {kAI, "pirate", true, false},           {kAI, "player", true, true},
        {kAI, "squadron2", true, true},         {kAI, "enemysquadron", true, true},
        {kPlayer | kAI, "player", true, false},
    };
    // One volume and one ship serve every case. Each case rewrites all four flags, the class name
    // and the unit flag, so nothing carries over from the case before.
    CBlockVolume volume("");
    CActorSimple ship("");
    for (const Case& c : cases) {
        volume.allowPlayer = (c.settings & kPlayer) != 0;
        volume.allowSquadShips = (c.settings & kSquad) != 0;
        volume.allowAIShips = (c.settings & kAI) != 0;
        volume.enabled = (c.settings & kDisabled) == 0;
        ship.gameClassName = c.gameClass;
        ship.isUnit = c.unit;
        EXPECT_EQ(volume.Blocks(ship), c.blocked) << c.settings << " " << c.gameClass << " " << c.unit;
    }

    // An ignored actor passes; another of its class does not.
    volume.allowPlayer = volume.allowSquadShips = volume.allowAIShips = false;
    // `other` keeps its default class name, has no allow flag to match and is a unit, so it is
    // blocked while the ignored `ship` passes.
    volume.enabled = true;
    CActorSimple other("");
    other.isUnit = true;
    volume.AddIgnoredActor(&ship);
    EXPECT_FALSE(volume.Blocks(ship));
    EXPECT_TRUE(volume.Blocks(other));
}

TEST_F(Volumes, OnlyRectanglesAreRectangularAndEnableOnlySetsTheFlag) {
    CVolume volume("");
    CTriggerRect trigger("");
    CBlockVolume block("");
    // The bare CVolume is the only one of the three that is not rectangular.
    EXPECT_FALSE(volume.IsRectangular());
    EXPECT_TRUE(trigger.IsRectangular());
    EXPECT_TRUE(block.IsRectangular());
    // Enable and Disable are checked only against `enabled`, on each of the three kinds.
    for (CVolume* v : {&volume, static_cast<CVolume*>(&trigger), static_cast<CVolume*>(&block)}) {
        v->Enable();
        EXPECT_TRUE(v->enabled);
        v->Disable();
        EXPECT_FALSE(v->enabled);
    }
}

TEST_F(VolumeWorld, CreateCollisionBuildsTheRectangleOutlineOnTheVolumesLayers) {
    // Hold keeps the heap volume alive for the fixture, because a volume that moves is put on the
    // game's moved list.
    CBlockVolume& volume = *Hold(new CBlockVolume(""));
    volume.SetPosition(1000, 500);
    volume.SetRotation(0.5f);  // turned: length runs along (cos 0.5, sin 0.5)
    volume.CreateCollision();
    ASSERT_EQ(volume.shapeNodes.size(), 1u);
    auto* shape = dynamic_cast<CShape2DNode*>(volume.shapeNodes[0]);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(volume.model, shape);
    EXPECT_EQ(shape->name, "shape2D");
    // The shape's mask is 7, which matches the block volume's layer 7 from the constructor table.
    EXPECT_EQ(shape->layerMask, 7);
    EXPECT_FLOAT_EQ(volume.width, 100);
    EXPECT_FLOAT_EQ(volume.length, 200);
    EXPECT_FLOAT_EQ(volume.centerOffsetX, 0);
    // The radius is half the diagonal of the 100 by 200 outline: sqrt(50 * 50 + 100 * 100) ≈
    // 111.803.
    EXPECT_NEAR(volume.radius, 111.803f, 1e-3);

    // 95 ahead along the heading is inside, 95 to the side is not; another layer never meets it.
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    // The length of 200 runs along the heading, so 95 ahead falls within the half-length of 100.
    // Sideways, 95 goes past the half-width of 50.
    EXPECT_TRUE(volume.HitTestPoint(1000 + 95 * c, 500 + 95 * s, 7, 0));
    EXPECT_FALSE(volume.HitTestPoint(1000 - 95 * s, 500 + 95 * c, 7, 0));
    // Layer 8 is used for the probe here, and it does not meet the outline the way layer 7 does.
    EXPECT_FALSE(volume.HitTestPoint(1000, 500, 8, 0));

    // A second build replaces the first (the sanitizer sees the earlier node freed).
    volume.width = 40;
    volume.length = 60;
    // With the outline at 40 by 60, the radius becomes sqrt(20 * 20 + 30 * 30) ≈ 36.06. The point
    // 95 ahead now lies past the half-length of 30.
    volume.CreateCollision();
    ASSERT_EQ(volume.shapeNodes.size(), 1u);
    EXPECT_EQ(volume.model, volume.shapeNodes[0]);
    EXPECT_NEAR(volume.radius, std::sqrt(20.0f * 20 + 30 * 30), 1e-3);
    EXPECT_FALSE(volume.HitTestPoint(1000 + 95 * c, 500 + 95 * s, 7, 0));

    // Sizes that are not finite build nothing, with a report, and leave no outline behind.
    CLogCapture log;
    // A NaN width empties shapeNodes and clears `model`, so no earlier outline stays in use.
    volume.width = std::nanf("");
    volume.CreateCollision();
    EXPECT_TRUE(volume.shapeNodes.empty());
    EXPECT_EQ(volume.model, nullptr);
    EXPECT_NE(log.Joined().find("CreateCollision: no outline"), std::string::npos);
}

TEST_F(Volumes, ABlockVolumeStopsProjectilesOnlyWhenEnabledAndSetToStopThem) {
    CBlockVolume volume("");
    CActor shell("");
    // By default allowProjectiles is true and the shell passes. A disabled volume lets the shell
    // pass even with allowProjectiles false.
    EXPECT_TRUE(volume.ProjectilePasses(shell));
    volume.allowProjectiles = false;
    EXPECT_FALSE(volume.ProjectilePasses(shell));
    volume.Disable();
    EXPECT_TRUE(volume.ProjectilePasses(shell));
}

TEST_F(Volumes, IgnoringTwiceAndUnignoringOnceLeavesTheActorBlocked) {
    CBlockVolume volume("");
    CActorSimple ship("");
    ship.isUnit = true;
    // Whether the second add stores nothing or the single removal takes every entry, one removal
    // ends the exemption and leaves the list empty.
    volume.AddIgnoredActor(&ship);
    volume.AddIgnoredActor(&ship);
    EXPECT_FALSE(volume.Blocks(ship));
    volume.RemoveIgnoredActor(&ship);
    EXPECT_TRUE(volume.Blocks(ship));
    volume.RemoveIgnoredActor(&ship);  // absent: nothing
    EXPECT_TRUE(volume.ignoredActors.empty());
}

TEST_F(VolumeWorld, ClassScriptsReachTheKindsMembers) {
    // The script's Init body holds the member accesses under test. The checks after each call rely
    // on Init having run by the time CreateActor returns.
    const auto script = [&](const char* gameClass, const char* native, const char* init) {
        AddClassScript(std::string("_") + gameClass + ".sc", std::string(native) + " this;\n" +
                                                                 "string GetCPPClassName() { return \"" + native +
                                                                 "\"; }\nstring GetGameClassName() { return \"" +
                                                                 gameClass + "\"; }\nvoid Init() { " + init + " }\n");
        CActor* actor = game->CreateActor(gameClass);
        EXPECT_NE(actor, nullptr) << gameClass;
        return actor;
    };
    // Adding `this` to the ignore list and then removing it leaves the list empty. The 40 by 60
    // outline gives the same radius as the direct build above.
    auto* wall = static_cast<CBlockVolume*>(
        script("wall", "CBlockVolume",
               "this.allowPlayer = true; this.allowProjectiles = false; this.allowSquadShips = true; "
               "this.allowAIShips = true; this.width = 40; this.length = 60; this.CreateCollision(); "
               "this.AddIgnoredActor(this); this.RemoveIgnoredActor(this); this.Disable();"));
    EXPECT_TRUE(wall->allowPlayer && !wall->allowProjectiles && wall->allowSquadShips && wall->allowAIShips);
    EXPECT_EQ(wall->shapeNodes.size(), 1u);
    EXPECT_NEAR(wall->radius, std::sqrt(20.0f * 20 + 30 * 30), 1e-3);
    EXPECT_TRUE(wall->ignoredActors.empty());
    EXPECT_FALSE(wall->enabled);

    // Setting `enabled` to false and then calling Enable shows that Enable restores the flag.
    // AddIgnoredActor(this) leaves exactly one entry.
    auto* gate = static_cast<CTrigger*>(
        script("gate", "CTrigger",
               "this.radius = 70.0; this.playerOnly = false; this.checkProjectiles = true; this.AddIgnoredActor(this); "
               "this.enabled = false; this.Enable();"));
    EXPECT_EQ(gate->radius, 70);
    EXPECT_FALSE(gate->playerOnly);
    EXPECT_TRUE(gate->checkProjectiles);
    EXPECT_EQ(gate->ignoredActors.size(), 1u);
    EXPECT_TRUE(gate->enabled);

    auto* whirl = static_cast<CVortex*>(script("whirl", "CVortex", "this.power = 9.0;"));
    EXPECT_EQ(whirl->power, 9);
    auto* flow = static_cast<CStream*>(script("flow", "CStream", "this.active = false; this.power = 7.0;"));
    EXPECT_FALSE(flow->active);
    EXPECT_EQ(flow->power, 7);
    auto* coin = static_cast<CPickup*>(script("coin", "CPickup", "this.timeToDeath = 4.0; this.pickable = false;"));
    EXPECT_EQ(coin->timeToDeath, 4);
    EXPECT_FALSE(coin->pickable);
}

// The contact pass against volumes as the game places them: a ship of the game, awake with a body, and a
// square outline of half-size 20 around it in world space (never transformed, so its local lists are its
// world lists).
class VolumeContacts : public actortest::ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        game->SetLevelSize(10000, 10000);
    }
    // The ship gets an ODE body so that contacts can be counted as joints on it. Its square
    // outline is written directly in world coordinates around (x, y). RefileMovedObjects after
    // SetPosition files the ship in the grid.
    CActor* Ship(const char* gameClass, float x, float y) {
        auto* ship = new CActorSimple("");
        ship->gameClassName = gameClass;
        ship->radius = 30;
        ship->isUnit = true;
        ship->heightLayer = 6;
        ship->physicsSleeping = 0;
        ship->odeBody = dBodyCreate(game->odeWorld);
        game->AddActor(ship);
        ship->SetPosition(x, y);
        game->RefileMovedObjects();
        auto square = std::make_unique<CPolygon2D>();
        for (const D3DXVECTOR2& p : {D3DXVECTOR2(x - 20, y - 20), D3DXVECTOR2(x + 20, y - 20),
                                     D3DXVECTOR2(x + 20, y + 20), D3DXVECTOR2(x - 20, y + 20)})
            square->AddVertex(p, 0);
        square->Close();
        auto shape = std::make_unique<CShape2DNode>();
        shape->polygons.push_back(std::move(square));
        // The ship keeps only a raw pointer to the shape node, while `shapes` owns it for the rest
        // of the test.
        ship->shapeNodes.push_back(shape.get());
        shapes.push_back(std::move(shape));
        return ship;
    }
    // Only a move files an actor in the grid: (x, y) must not be the origin.
    template <class Kind>
    Kind* Place(float x, float y) {
        auto* volume = new Kind("");
        game->AddActor(volume);
        volume->SetPosition(x, y);
        game->RefileMovedObjects();
        return volume;
    }
    // A stopping contact shows up as a joint on the ship's body, so more than zero joints means
    // the ship was stopped.
    static int Joints(const CActor* actor) { return dBodyGetNumJoints(actor->odeBody); }

    std::vector<std::unique_ptr<CShape2DNode>> shapes;
};

TEST_F(VolumeContacts, ABuiltBlockVolumeStopsTheShipsItsRulesDoNotLetThrough) {
    // The wall reaches from x = 0 to 200 along its heading; the ship's square overlaps its back end.
    auto* wall = Place<CBlockVolume>(100, 0);
    wall->CreateCollision();
    // The wall has to be refiled after CreateCollision before the contact pass can see it.
    game->RefileMovedObjects();
    struct Case {
        const char* what;
        const char* gameClass;
        void (*setUp)(CBlockVolume&, CActor&);
        bool stopped;
    };
    const Case cases[] = {
        {"player", "player", [](CBlockVolume&, CActor&) {}, true},
        {"allowed player", "player", [](CBlockVolume& w, CActor&) { w.allowPlayer = true; }, false},
        {"AI ships only: player", "player", [](CBlockVolume& w, CActor&) { w.allowAIShips = true; }, true},
        {"AI ships only: enemy", "pirate", [](CBlockVolume& w, CActor&) { w.allowAIShips = true; }, false},
        {"AI ships only: squadron", "squadron2", [](CBlockVolume& w, CActor&) { w.allowAIShips = true; }, true},
        {"not a unit", "mine", [](CBlockVolume&, CActor& s) { s.isUnit = false; }, false},
        {"disabled", "player", [](CBlockVolume& w, CActor&) { w.Disable(); }, false},
        {"ignored twice, then once no more", "player",
         [](CBlockVolume& w, CActor& s) {
             w.AddIgnoredActor(&s);
             w.AddIgnoredActor(&s);
             w.RemoveIgnoredActor(&s);
         },
         true},
    };
    for (const Case& c : cases) {
        // Each case re-enables the wall and clears the two allow flags the cases set. Each ship is
        // then removed and dead actors are cleared, so every case starts with a new body that has
        // no joints.
        wall->allowPlayer = wall->allowAIShips = false;
        wall->Enable();
        CActor* ship = Ship(c.gameClass, 10, 0);
        c.setUp(*wall, *ship);
        game->FindContacts();
        EXPECT_EQ(Joints(ship) > 0, c.stopped) << c.what;
        ship->Remove();
        game->RemoveDeadActors();
    }

    // An AI block volume lies on no layer: nothing meets it.
    auto* aiWall = Place<CAIBlockVolume>(100, 3000);
    aiWall->CreateCollision();
    game->RefileMovedObjects();
    CActor* ship = Ship("player", 10, 3000);
    game->FindContacts();
    EXPECT_EQ(Joints(ship), 0);
}

TEST_F(VolumeContacts, TheContactPassRegistersTheShipsInsideATrigger) {
    // Both ships lie inside the 100 by 200 trigger: 30 along its heading on either side of the
    // centre. The trigger starts player-only, so the first pass registers only the player.
    auto* trigger = Place<CTriggerRect>(500, 500);
    CActor* player = Ship("player", 530, 500);
    CActor* other = Ship("pirate", 470, 500);
    game->FindContacts();
    ASSERT_EQ(trigger->touchers.size(), 1u);
    EXPECT_EQ(*trigger->touchers.begin(), player);
    trigger->playerOnly = false;
    game->FindContacts();
    // `touchers` holds one entry per actor, so the second pass gives two entries, and `count`
    // finds the pirate exactly once.
    EXPECT_EQ(trigger->touchers.size(), 2u);
    EXPECT_EQ(trigger->touchers.count(other), 1u);
}

}  // namespace
