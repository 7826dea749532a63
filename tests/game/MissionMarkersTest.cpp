/*
 * Exercises the mission marker tables and the seeded script random generator on their own, without
 * a game world. Navigation points are kept one per name in any case, and stream points and
 * disablers keep their creation order. Actor records hold a reference until they are released, and
 * DeleteMarkers empties the tables. The random test calls the shared gRandom between draws of two
 * equally seeded generators to show that their runs stay equal.
 */
#include <gtest/gtest.h>

#include <vector>

#include "actors/Actor.h"
#include "core/LogFile.h"
#include "game/MissionMarkers.h"
#include "game/ScriptRand.h"

namespace {

TEST(MissionMarkers, NavigationPointsAreOnePerNameInAnyCase) {
    CMissionMarkers markers;
    CNavPoint* dock = markers.CreateNavPoint(1.0f, 2.0f, 3.0f, 0.5f, "Dock");
    // A second create under the same name in another case returns the existing point and
    // overwrites its position and rotation.
    CNavPoint* again = markers.CreateNavPoint(10.0f, 20.0f, 30.0f, 1.5f, "dock");
    EXPECT_EQ(again, dock);
    ASSERT_EQ(markers.navPoints.size(), 1u);
    EXPECT_EQ(dock->name, "Dock");  // the name as first written
    EXPECT_FLOAT_EQ(dock->position.x, 10.0f);
    EXPECT_FLOAT_EQ(dock->position.z, 30.0f);
    EXPECT_FLOAT_EQ(dock->rotation, 1.5f);
    EXPECT_FALSE(dock->moved);  // placed directly, never on the moved list
    EXPECT_EQ(markers.GetNavigationPoint("DOCK"), dock);
    EXPECT_EQ(markers.GetNavigationPoint("dockx"), nullptr);
    EXPECT_EQ(dock->GetTypeCode(), TYPE_NAVPOINT);
    // Script arrays release what they held: the table still holds the point. A script's Release of a
    // reference it never took is refused.
    dock->AddRef();
    dock->Release();
    CLogCapture log;
    dock->ScriptRelease();
    EXPECT_NE(log.Joined().find("Release: the script gives back a reference it did not take"), std::string::npos);
    EXPECT_EQ(dock->GetRefCount(), 1);
    EXPECT_EQ(markers.GetNavigationPoint("Dock")->name, "Dock");
}

TEST(MissionMarkers, StreamMarkersKeepFileOrderAndActorRecordsHoldReferences) {
    CMissionMarkers markers;
    // A default-built stream point has strength 100; created ones take the value passed in.
    EXPECT_FLOAT_EQ(CStreamPoint().strength, 100.0f);
    CStreamPoint* first = markers.CreateStreamPoint(1.0f, 0.0f, 0.0f, 0.25f, 40.0f);
    markers.CreateStreamPoint(2.0f, 0.0f, 0.0f, 0.0f, 60.0f);
    CStreamDisabler* off = markers.CreateStreamDisabler(5.0f, 6.0f, 7.0f);
    ASSERT_EQ(markers.streamPoints.size(), 2u);
    EXPECT_EQ(markers.streamPoints[0].get(), first);
    EXPECT_FLOAT_EQ(first->strength, 40.0f);
    EXPECT_FLOAT_EQ(first->rotation, 0.25f);
    EXPECT_FLOAT_EQ(markers.streamPoints[1]->strength, 60.0f);
    EXPECT_FLOAT_EQ(off->position.y, 6.0f);
    EXPECT_EQ(first->GetTypeCode(), TYPE_STREAMPOINT);
    EXPECT_EQ(off->GetTypeCode(), TYPE_STREAMDISABLER);

    auto* actor = new CActor("");
    actor->AddRef();
    markers.AddMissionActorRecord(actor, 1.0f, 2.0f, 3.0f, 4.0f);
    // A null actor is not recorded, so the list stays at one entry.
    markers.AddMissionActorRecord(nullptr, 0.0f, 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(markers.missionActors.size(), 1u);
    // The count is 2: the test's own AddRef plus the record's.
    EXPECT_EQ(actor->GetRefCount(), 2);
    markers.ReleaseActorRecords();
    EXPECT_TRUE(markers.missionActors.empty());
    EXPECT_EQ(actor->GetRefCount(), 1);
    markers.DeleteMarkers();
    EXPECT_TRUE(markers.navPoints.empty() && markers.streamPoints.empty() && markers.streamDisablers.empty());
    // Balances the test's AddRef after the records are gone.
    actor->Release();
}

TEST(ScriptRand, EqualSeedsGiveEqualRunsWhateverTheSharedGeneratorDoes) {
    CScriptRand a(1234);
    CScriptRand b(1234);
    std::vector<float> runA, runB;
    for (int i = 0; i < 20; ++i) {
        runA.push_back(a.frand());
        // This call sits between the two draws so that a shared state would shift b's run away
        // from a's.
        gRandom.Next();
        runB.push_back(b.frand());
    }
    EXPECT_EQ(runA, runB);
    for (float v : runA) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
    CScriptRand other(99);
    // Seed 99 gives a different first value, and SetSeed(1234) restarts the sequence at seed
    // 1234's first value.
    EXPECT_NE(other.frand(), runA[0]);
    other.SetSeed(1234);
    EXPECT_EQ(other.frand(), runA[0]);
}

}  // namespace
