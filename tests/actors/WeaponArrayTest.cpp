// The weapon list: counted entries, lookups out of range, and its six script members.

#include <string>

#include "ShotWorld.h"
#include "actors/WeaponArray.h"
#include "core/LogFile.h"
#include "ossel/Args.h"
#include "game/ScriptCalls.h"
#include "ossel/CPPExports.h"
#include "ossel/RegisterClasses.h"
#include "ossel/Script.h"
#include "ossel/VirtualMachine.h"

namespace {

class WeaponArrays : public shottest::ShotWorld {
protected:
    void SetUp() override {
        ShotWorld::SetUp();
        // The gun class's OnDestroy counts into the game's `destroyed`, so the test can see when a
        // weapon's references run out.
        AddGunClass("gun", "void OnDestroy() { destroyed = destroyed + 1; }\n");
    }
};

TEST_F(WeaponArrays, EachEntryHoldsAReferenceAndClearGivesThemAllBack) {
    CWeapon* gun = game->CreateWeapon("gun");
    CWeapon* other = game->CreateWeapon("gun");
    // Each weapon holds one reference of the test's own before it goes into the list. Each list
    // entry adds one more, so the gun listed twice reaches 3.
    gun->AddRef();
    other->AddRef();
    CWeaponArray list;
    list.Add(gun);
    list.Add(other);
    list.Add(gun);
    EXPECT_EQ(list.Size(), 3);
    EXPECT_EQ(gun->GetRefCount(), 3);
    // GetItemIndex reports the first matching entry, here 0. Indexes of -1 and Size() both give
    // null.
    EXPECT_EQ(list.GetItemIndex(gun), 0);
    EXPECT_EQ(list.GetItem(-1), nullptr);
    EXPECT_EQ(list.GetItem(list.Size()), nullptr);
    list.RemoveAt(0);
    EXPECT_EQ(list.GetItem(0), other) << "later entries move down";
    EXPECT_EQ(list.GetItem(1), gun);
    // Removing at an index past the end leaves the list unchanged.
    list.RemoveAt(7);
    EXPECT_EQ(list.Size(), 2);
    CLogCapture log;
    // A null item is refused with a log line and does not grow the list.
    list.Add(nullptr);
    EXPECT_NE(log.Joined().find("Array: adding item which is NULL"), std::string::npos);
    EXPECT_EQ(list.Size(), 2);
    list.Add(gun);
    // Clear gives back every entry's reference, leaving the gun at 1. The two Release calls then
    // take both weapons to zero, and OnDestroy runs twice.
    list.Clear();
    EXPECT_EQ(list.Size(), 0);
    EXPECT_EQ(gun->GetRefCount(), 1);
    gun->Release();
    other->Release();
    EXPECT_EQ(GameInt("destroyed"), 2);
}

TEST_F(WeaponArrays, ScriptsSeeSixMembersAndNoRemoveByObject) {
    const ossel::TScriptClassRow* row = ossel::FindScriptClassRow("CWeaponArray");
    ASSERT_NE(row, nullptr);
    for (const char* member : {"Size", "AddItem", "GetItem", "GetItemIndex", "RemoveItem", "Clear"})
        EXPECT_NE(row->methods->Find(member), nullptr) << member;
    EXPECT_EQ(row->methods->Find("Remove"), nullptr);

    AddClassScript("_armoury.sc",
                   "string GetCPPClassName() { return \"CActor\"; }\n"
                   "string GetGameClassName() { return \"armoury\"; }\n"
                   "int Count(CWeaponArray list, CWeapon w) {\n"
                   "  list.AddItem(w); list.AddItem(w);\n"
                   "  if (list.GetItem(-1) != NULL || list.GetItem(list.Size()) != NULL) return -1;\n"
                   "  return list.Size() * 10 + list.GetItemIndex(w);\n"
                   "}\n");
    CActor* armoury = game->CreateActor("armoury");
    ASSERT_NE(armoury, nullptr);
    CWeapon* gun = game->CreateWeapon("gun");
    gun->AddRef();
    CWeaponArray list;
    std::int32_t result = 0;
    // The script adds `w` twice, so the result is 2 * 10 + 0 = 20. The gun's count is 1 from the
    // test plus 2 from the list, which makes 3.
    ASSERT_TRUE(
        CallScriptFunctionInt(armoury->GetScript(), "Count", result,
                              ossel::CArgsImpl2<CWeaponArray*, CWeapon*>(ossel::GetVirtualMachine(), &list, gun)));
    EXPECT_EQ(result, 20);
    EXPECT_EQ(gun->GetRefCount(), 3);
    list.Clear();
    gun->Release();
}

}  // namespace
