#include "ossel/PointerArrays.h"

#include <gtest/gtest.h>

#include "BindingFixture.h"
#include "ossel/Exceptions.h"

namespace {

using namespace bindtest;

class PointerArraysTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureRegistered(); }

    // A heap actor whose deletion is counted.
    CActor* NewActor() {
        auto* a = new CActor;
        a->destroyed = &destroyed;
        return a;
    }

    int destroyed = 0;
};

TEST_F(PointerArraysTest, EntriesHoldOneReferenceEach) {
    CActorArray list;
    CActor* a = NewActor();
    a->AddRef();  // the test's own reference
    CallMethod(&list, "AddItem", {ObjectSlot(a)});
    CallMethod(&list, "AddItem", {ObjectSlot(a)});
    EXPECT_EQ(CallMethod(&list, "Size"), 2);
    EXPECT_EQ(a->refs, 3);
    EXPECT_EQ(CallMethod(&list, "GetItem", {1}), ObjectSlot(a));
    EXPECT_EQ(CallMethod(&list, "GetItem", {-1}), 0);
    EXPECT_EQ(CallMethod(&list, "GetItem", {2}), 0);

    CallMethod(&list, "Remove", {ObjectSlot(a)});
    EXPECT_EQ(CallMethod(&list, "Size"), 1);
    EXPECT_EQ(a->refs, 2);
    EXPECT_EQ(CallMethod(&list, "GetItemIndex", {ObjectSlot(a)}), 0);

    CActor* stranger = NewActor();
    EXPECT_EQ(CallMethod(&list, "GetItemIndex", {ObjectSlot(stranger)}), -1);
    CallMethod(&list, "Remove", {ObjectSlot(stranger)});
    CallMethod(&list, "RemoveItem", {4});  // reported, nothing changes
    CallMethod(&list, "RemoveItem", {-1});
    EXPECT_EQ(a->refs, 2);
    delete stranger;

    CallMethod(&list, "Clear");
    CallMethod(&list, "Clear");  // gives nothing back the second time
    EXPECT_EQ(a->refs, 1);
    EXPECT_EQ(destroyed, 0);
    a->Release();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(PointerArraysTest, TheLastReferenceDestroysTheObject) {
    CActorArray list;
    for (const char* how : {"Remove", "RemoveItem", "Clear"}) {
        CActor* a = NewActor();
        list.Add(a);
        int before = destroyed;
        if (std::string(how) == "Remove")
            CallMethod(&list, how, {ObjectSlot(a)});
        else if (std::string(how) == "RemoveItem")
            CallMethod(&list, how, {0});
        else
            CallMethod(&list, how);
        EXPECT_EQ(destroyed, before + 1) << how;
        EXPECT_EQ(list.Size(), 0) << how;
    }
}

TEST_F(PointerArraysTest, NullItemsAreReportedAndNotStored) {
    CActorArray list;
    CallMethod(&list, "AddItem", {0});
    EXPECT_EQ(list.Size(), 0);
    EXPECT_NE(CCheck<CActor*>::GetReportManager(), nullptr);
    CallMethod(&list, "Clear");
}

// An object's OnDestroy runs inside the list's Release and may change the same list.
TEST_F(PointerArraysTest, ListStaysConsistentWhenOnDestroyChangesIt) {
    CActorArray list;
    CActor* a = NewActor();
    CActor* b = NewActor();
    CActor* c = NewActor();
    list.Add(a);
    list.Add(b);
    list.Add(c);
    a->onDestroy = [&] { list.Remove(c); };  // removes a later entry

    list.RemoveAt(0);
    EXPECT_EQ(destroyed, 2);  // a and, through its OnDestroy, c
    ASSERT_EQ(list.Size(), 1);
    EXPECT_EQ(list.GetItem(0), b);

    // During Clear, an OnDestroy that removes others and adds a newcomer: every reference is given back
    // once, and the newcomer stays listed with its reference.
    CActor* d = NewActor();
    CActor* newcomer = NewActor();
    list.Add(d);
    b->onDestroy = [&] {
        list.Remove(d);
        list.Add(newcomer);
    };
    list.Clear();
    EXPECT_EQ(destroyed, 4);  // b and d
    ASSERT_EQ(list.Size(), 1);
    EXPECT_EQ(list.GetItem(0), newcomer);
    EXPECT_EQ(newcomer->refs, 1);
    list.Clear();
    EXPECT_EQ(destroyed, 5);
}

TEST_F(PointerArraysTest, ScriptsCanOnlyAddObjectsOfTheItemClass) {
    CActorArray actors;
    auto* plain = new CLocatedNamedObject;
    try {
        CallMethod(&actors, "AddItem", {ObjectSlot(plain)});
        ADD_FAILURE() << "a located object is not an actor";
    } catch (const ossel::CScriptRuntimeError& e) {
        EXPECT_EQ(e.message,
                  "Method \"AddItem\" awaits arg. 1 of type 'CActor', whereas you provided 'CLocatedNamedObject'.");
    }
    EXPECT_EQ(plain->refs, 0);

    // A list of located objects takes actors too.
    CLNOArray located;
    CActor* a = NewActor();
    CallMethod(&located, "AddItem", {ObjectSlot(a)});
    CallMethod(&located, "AddItem", {ObjectSlot(plain)});
    EXPECT_EQ(CallMethod(&located, "GetItem", {0}), ObjectSlot(a));
    EXPECT_EQ(located.FindMethod("RemoveItem")->GetReturnType(), ossel::CTypes::Void);
    located.Clear();
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
