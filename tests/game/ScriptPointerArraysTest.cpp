// The game's three counted lists that scripts index: an index outside the list finds nothing and removes
// nothing, and Clear gives back exactly the one reference each entry took.

#include <string>

#include "actors/AITarget.h"
#include "actors/Actor.h"
#include "actors/GameObjects.h"
#include "actors/WeaponArray.h"
#include "game/GameWorldFixture.h"
#include "ossel/PointerArrays.h"

namespace {

using gametest::GameWorld;

// Adding takes one reference per entry. GetItem gives null for -1 and for Size(), and RemoveAt
// ignores 5 and -1. Clear must bring each count back to where it started, so a reference taken
// twice or never given back fails here.
template <class Array, class T>
void ExpectIndexedRows(const char* what, T* a, T* b) {
    SCOPED_TRACE(what);
    const std::int32_t refA = a->GetRefCount();
    const std::int32_t refB = b->GetRefCount();
    Array array;
    array.Add(a);
    array.Add(b);
    EXPECT_EQ(a->GetRefCount(), refA + 1);
    EXPECT_EQ(array.GetItem(-1), nullptr);
    EXPECT_EQ(array.GetItem(array.Size()), nullptr);
    EXPECT_EQ(array.GetItem(1), b);
    array.RemoveAt(5);
    array.RemoveAt(-1);
    ASSERT_EQ(array.Size(), 2);
    EXPECT_EQ(array.GetItem(0), a);
    EXPECT_EQ(b->GetRefCount(), refB + 1);
    array.Clear();
    EXPECT_EQ(array.Size(), 0);
    EXPECT_EQ(a->GetRefCount(), refA);
    EXPECT_EQ(b->GetRefCount(), refB);
}

// The two boats and the two guns come from the game, while the targets are made in this test.
TEST_F(GameWorld, ScriptListsFindNothingOutsideThemAndClearGivesBackOneReferenceEach) {
    AddClassScript("_boat.sc",
                   "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                   "string GetGameClassName() { return \"boat\"; }\n");
    AddClassScript("_gun.sc",
                   "string GetCPPClassName() { return \"CWeapon\"; }\n"
                   "string GetGameClassName() { return \"gun\"; }\n");
    CActor* boat = game->CreateActor("boat");
    CActor* raft = game->CreateActor("boat");
    ASSERT_NE(boat, nullptr);
    ASSERT_NE(raft, nullptr);
    ExpectIndexedRows<CActorArray>("CActorArray", boat, raft);

    CWeapon* gun = game->CreateWeapon("gun");
    CWeapon* spare = game->CreateWeapon("gun");
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(spare, nullptr);
    // The test holds its own reference on each weapon while the array lives and gives it back
    // afterwards.
    gun->AddRef();
    spare->AddRef();
    ExpectIndexedRows<CWeaponArray>("CWeaponArray", gun, spare);
    gun->Release();
    spare->Release();

    auto* first = new CAITarget(boat, 0);
    auto* second = new CAITarget(raft, 0);
    first->AddRef();  // the test's own, given back last
    second->AddRef();
    // Clear must give back only the array's references and leave the test's, which are released
    // just after.
    ExpectIndexedRows<CTargetArray>("CTargetArray", first, second);
    first->Release();
    second->Release();
}

}  // namespace
