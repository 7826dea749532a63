// The least volumes: their places in the script class chain, what their constructors set, and which
// ships a blocking volume lets through.

#include "actors/Volumes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "actors/Shape2DNode.h"
#include "game/GameWorldFixture.h"
#include "ActorWorld.h"
#include "ossel/CPPExports.h"

namespace {

using gametest::GameWorld;
using Volumes = GameWorld;
// Volumes that move go on the game's moved list, so they live on the heap.
using VolumeWorld = actortest::ActorWorld;

// The names of a script class and its bases up to CActor.
template <class X>
std::string ChainOf() {
    std::string chain;
    for (int index = ossel::ClassIndexOf<X>(); index >= 0 && index != ossel::ClassIndexOf<CActor>();
         index = ossel::GetBaseClassIndex(index)) {
        chain += ossel::GetScriptClassRows()[index - 1].name;
        chain += " < ";
    }
    return chain + "CActor";
}

TEST_F(Volumes, EachKindTakesItsPlaceInTheScriptClassChain) {
    EXPECT_EQ(ChainOf<CVolume>(), "CVolume < CActor");
    EXPECT_EQ(ChainOf<CTriggerRect>(), "CTriggerRect < CRectangleVolume < CVolume < CActor");
    EXPECT_EQ(ChainOf<CBlockVolume>(), "CBlockVolume < CRectVolumeWithCollision < CRectangleVolume < CVolume < CActor");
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
    Row rows[] = {
        {"volume", std::make_unique<CVolume>(""), TYPE_VOLUME, false, 6, 50, 50, true},
        {"rectangle", std::make_unique<CRectangleVolume>(""), TYPE_VOLUME, true, 6, 100, 200, true},
        {"trigger", std::make_unique<CTriggerRect>(""), TYPE_TRIGGER, true, 6, 100, 200, true},
        {"rectangle with collision", std::make_unique<CRectVolumeWithCollision>(""), TYPE_VOLUME, true, 6, 100, 200,
         true},
        {"block volume", std::make_unique<CBlockVolume>(""), TYPE_BLOCKVOLUME, true, 7, 100, 200, false},
    };
    for (Row& r : rows) {
        CActor& v = *r.volume;
        EXPECT_EQ(v.GetTypeCode(), r.type) << r.what;
        EXPECT_EQ(static_cast<CVolume&>(v).enabled, r.enabled) << r.what;
        EXPECT_EQ(v.heightLayer, r.layer) << r.what;
        EXPECT_EQ(v.width, r.width) << r.what;
        EXPECT_EQ(v.length, r.length) << r.what;
        EXPECT_EQ(v.tickable, r.tickable) << r.what;
        EXPECT_EQ(v.staticActor, 1) << r.what;
        EXPECT_FALSE(v.destroyable) << r.what;
    }
    const CBlockVolume block("");
    EXPECT_FALSE(block.allowPlayer);
    EXPECT_TRUE(block.allowProjectiles);
    EXPECT_FALSE(block.allowSquadShips);
    EXPECT_FALSE(block.allowAIShips);
    EXPECT_TRUE(block.ignoredActors.empty());
}

TEST_F(Volumes, ABlockVolumeStopsTheUnitsItsRulesDoNotLetThrough) {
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
    volume.enabled = true;
    CActorSimple other("");
    other.isUnit = true;
    volume.ignoredActors.push_back(&ship);
    EXPECT_FALSE(volume.Blocks(ship));
    EXPECT_TRUE(volume.Blocks(other));
}

TEST_F(Volumes, OnlyRectanglesAreRectangularAndEnableOnlySetsTheFlag) {
    CVolume volume("");
    CTriggerRect trigger("");
    CBlockVolume block("");
    EXPECT_FALSE(volume.IsRectangular());
    EXPECT_TRUE(trigger.IsRectangular());
    EXPECT_TRUE(block.IsRectangular());
    for (CVolume* v : {&volume, static_cast<CVolume*>(&trigger), static_cast<CVolume*>(&block)}) {
        v->Enable();
        EXPECT_TRUE(v->enabled);
        v->Disable();
        EXPECT_FALSE(v->enabled);
    }
}

TEST_F(VolumeWorld, CreateCollisionBuildsTheRectangleOutlineOnTheVolumesLayers) {
    CBlockVolume& volume = *Hold(new CBlockVolume(""));
    volume.SetPosition(1000, 500);
    volume.SetRotation(0.5f);  // turned: length runs along (cos 0.5, sin 0.5)
    volume.CreateCollision();
    ASSERT_EQ(volume.shapeNodes.size(), 1u);
    auto* shape = dynamic_cast<CShape2DNode*>(volume.shapeNodes[0]);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(volume.model, shape);
    EXPECT_EQ(shape->name, "shape2D");
    EXPECT_EQ(shape->layerMask, 7);
    EXPECT_FLOAT_EQ(volume.width, 100);
    EXPECT_FLOAT_EQ(volume.length, 200);
    EXPECT_FLOAT_EQ(volume.centerOffsetX, 0);
    EXPECT_NEAR(volume.radius, 111.803f, 1e-3);

    // 95 ahead along the heading is inside, 95 to the side is not; another layer never meets it.
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    EXPECT_TRUE(volume.HitTestPoint(1000 + 95 * c, 500 + 95 * s, 7, 0));
    EXPECT_FALSE(volume.HitTestPoint(1000 - 95 * s, 500 + 95 * c, 7, 0));
    EXPECT_FALSE(volume.HitTestPoint(1000, 500, 8, 0));

    // A second build replaces the first (the sanitizer sees the earlier node freed).
    volume.width = 40;
    volume.length = 60;
    volume.CreateCollision();
    ASSERT_EQ(volume.shapeNodes.size(), 1u);
    EXPECT_EQ(volume.model, volume.shapeNodes[0]);
    EXPECT_NEAR(volume.radius, std::sqrt(20.0f * 20 + 30 * 30), 1e-3);
    EXPECT_FALSE(volume.HitTestPoint(1000 + 95 * c, 500 + 95 * s, 7, 0));
}

TEST_F(Volumes, ABlockVolumeStopsProjectilesOnlyWhenEnabledAndSetToStopThem) {
    CBlockVolume volume("");
    CActor shell("");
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
    volume.AddIgnoredActor(&ship);
    volume.AddIgnoredActor(&ship);
    EXPECT_FALSE(volume.Blocks(ship));
    volume.RemoveIgnoredActor(&ship);
    EXPECT_TRUE(volume.Blocks(ship));
    volume.RemoveIgnoredActor(&ship);  // absent: nothing
    EXPECT_TRUE(volume.ignoredActors.empty());
}

}  // namespace
