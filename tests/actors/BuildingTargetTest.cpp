// Building targets: the link to the island of their name, and the references they hold on it.

#include "actors/BuildingTarget.h"

#include "actors/ActorWorld.h"
#include "actors/Island.h"
#include <algorithm>

namespace {

// Buildings are made through a class script as a mission makes them, and islands are registered in
// the game's lists. The tests below link the two by name.
class BuildingTargetTest : public actortest::ActorWorld {
protected:
    // A building of a class script, made by the game's factory as a mission makes it.
    CBuildingTarget* Building(const std::string& buildingName) {
        // The class script's GetCPPClassName returns "CBuildingTarget", so the game's factory
        // builds that native class for "bunker". Its DebugRender body appends "debug;" to the game
        // global `seen`, which the last test reads.
        CActor* actor =
            ScriptedActor("bunker", "void DebugRender() { seen = seen + \"debug;\"; }\n", "CBuildingTarget");
        auto* building = dynamic_cast<CBuildingTarget*>(actor);
        EXPECT_NE(building, nullptr);
        if (building) building->name = buildingName;
        return building;
    }
    // An island the game holds under its name, as the mission's island creation leaves it.
    CIsland* Island(const std::string& islandName) {
        // The island takes one reference of its own here. It is listed both in game->islands and
        // under its name in islandsByName, where the building named "fort" is expected to find the
        // island named "fort".
        auto* island = new CIsland("");
        island->name = islandName;
        island->AddRef();
        game->islands.push_back(island);
        game->islandsByName[islandName].push_back(island);
        return island;
    }
};

TEST_F(BuildingTargetTest, IsMadeAsAQuietUndestroyableActor) {
    CBuildingTarget* building = Building("fort");
    ASSERT_NE(building, nullptr);
    EXPECT_EQ(building->GetTypeCode(), TYPE_ACTOR);
    EXPECT_FLOAT_EQ(building->radius, 0.0f);
    EXPECT_EQ(building->visibleOnRadar, 0);
    EXPECT_FALSE(building->destroyable);
    EXPECT_EQ(building->targetIsland, nullptr);
}

TEST_F(BuildingTargetTest, LinksToItsIslandAtTheFirstTickAfterItAppearsAndDiesWithIt) {
    CBuildingTarget* building = Building("fort");
    ASSERT_NE(building, nullptr);
    // The team is set before the link exists, so the later check on the island's teamID shows the
    // building handing its team over when it links.
    building->teamID = 7;
    // No island of this name exists yet: the tick leaves the link empty, and a later tick must
    // still link once the island appears.
    building->Tick(0.1f);
    EXPECT_EQ(building->targetIsland, nullptr);

    CIsland* island = Island("fort");
    island->heightLayer = 0x30;
    island->attackable = false;
    island->lifeStatus = 1;
    // The count is read after the island is fully set up, so the expected +1 below is the
    // building's reference alone.
    const std::int32_t held = island->GetRefCount();
    building->Tick(0.1f);
    EXPECT_EQ(building->targetIsland, island);
    EXPECT_EQ(island->GetRefCount(), held + 1);
    EXPECT_EQ(building->heightLayer, 0x30u);
    EXPECT_FALSE(building->attackable);
    EXPECT_EQ(island->teamID, 7);
    EXPECT_EQ(building->lifeStatus, 1);
    EXPECT_EQ(building->GetAttackedPoint(), island->GetAttackedPoint());

    // The island's death must carry over on the next tick. The building takes lifeStatus 2, drops
    // the link and gives its reference back. It also lands in game->deadActors and stops reporting
    // the island's attacked point.
    island->lifeStatus = 2;
    building->Tick(0.1f);
    EXPECT_EQ(building->lifeStatus, 2);
    EXPECT_EQ(building->targetIsland, nullptr);
    EXPECT_EQ(island->GetRefCount(), held);
    EXPECT_NE(std::find(game->deadActors.begin(), game->deadActors.end(), building), game->deadActors.end());
    EXPECT_NE(building->GetAttackedPoint(), island->GetAttackedPoint());
}

TEST_F(BuildingTargetTest, WritingTheIslandThroughThePropertyKeepsCountsBalanced) {
    CIsland* first = Island("a");
    CIsland* second = Island("b");
    const std::int32_t firstCount = first->GetRefCount();
    const std::int32_t secondCount = second->GetRefCount();
    {
        CBuildingTarget* building = Hold(new CBuildingTarget(""));
        // The property is reached by name, as a script reaches it. Writing first and then second
        // must move the single reference: first returns to firstCount while second gains one.
        ossel::interface_property* property = building->FindProperty("targetIsland");
        ASSERT_NE(property, nullptr);
        property->Set(building, ossel::PtrToSlot(static_cast<ossel::CObjectInterface*>(first)));
        EXPECT_EQ(first->GetRefCount(), firstCount + 1);
        property->Set(building, ossel::PtrToSlot(static_cast<ossel::CObjectInterface*>(second)));
        EXPECT_EQ(first->GetRefCount(), firstCount);
        EXPECT_EQ(second->GetRefCount(), secondCount + 1);
        EXPECT_EQ(ossel::SlotToPtr<ossel::CObjectInterface>(property->Get(nullptr, building)),
                  static_cast<ossel::CObjectInterface*>(second));
    }
    // The building goes with the test's holders; its destructor gives back the one reference it took.
    for (CActor* actor : held) actor->Release();
    held.clear();
    // Once the held references are released, second is back to its starting count, so no reference
    // taken through the property stays behind.
    EXPECT_EQ(second->GetRefCount(), secondCount);
}

// With showActorBounds at its starting value the script's DebugRender is not run and `seen` stays
// empty. Setting it to 1 lets one call append "debug;".
TEST_F(BuildingTargetTest, DebugRenderRunsTheScriptOnlyWhileBoundsAreShown) {
    CBuildingTarget* building = Building("fort");
    ASSERT_NE(building, nullptr);
    building->DebugRender();
    EXPECT_EQ(GameString("seen"), "");
    game->showActorBounds = 1;
    building->DebugRender();
    EXPECT_EQ(GameString("seen"), "debug;");
}

}  // namespace
