// The least volumes: their places in the script class chain, what their constructors set, and which
// ships a blocking volume lets through.

#include "actors/Volumes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/GameWorldFixture.h"
#include "ossel/CPPExports.h"

namespace {

using gametest::GameWorld;
using Volumes = GameWorld;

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

}  // namespace
