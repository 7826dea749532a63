#include "ossel/PointerArrays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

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

// Removing the first entry takes no move of the others; the list must still read as a plain vector would
// through any mix of changes, and an owner that empties it from the front must release in order, each
// release seeing the entries after it.
TEST_F(PointerArraysTest, FrontRemovalsKeepTheListAsAVectorWould) {
    CActorArray list;
    std::vector<CActor*> model;
    std::vector<CActor*> pool;
    for (int i = 0; i < 64; ++i) {
        pool.push_back(NewActor());
        pool.back()->AddRef();  // the test's own, so that no removal here destroys
    }
    std::mt19937 random(75);
    const auto expectSame = [&] {
        ASSERT_EQ(list.Size(), static_cast<std::int32_t>(model.size()));
        for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(list.GetItem(static_cast<std::int32_t>(i)), model[i]);
        for (CActor* a : {pool[0], pool[31], pool[63]}) {
            const auto at = std::find(model.begin(), model.end(), a);
            ASSERT_EQ(list.GetItemIndex(a), at == model.end() ? -1 : static_cast<std::int32_t>(at - model.begin()));
        }
    };
    for (int step = 0; step < 4000; ++step) {
        const unsigned op = random() % 10;
        if (op < 4 || model.empty()) {
            CActor* a = pool[random() % pool.size()];
            list.Add(a);
            model.push_back(a);
        } else if (op < 8) {
            list.RemoveAt(0);
            model.erase(model.begin());
        } else if (op == 8) {
            const std::size_t at = random() % model.size();
            list.RemoveAt(static_cast<std::int32_t>(at));
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
            CActor* a = model[random() % model.size()];
            list.Remove(a);
            model.erase(std::find(model.begin(), model.end(), a));
        }
        expectSame();
        if (HasFatalFailure()) return;
    }
    list.Clear();
    model.clear();
    expectSame();
    for (CActor* a : pool) EXPECT_EQ(a->refs, 1);
    for (CActor* a : pool) a->Release();

    // The teardown's drain: each last release sees exactly the entries after it; one that adds a newcomer
    // has it released last.
    std::vector<CActor*> order;
    for (int i = 0; i < 200; ++i) {
        CActor* a = NewActor();
        list.Add(a);
        order.push_back(a);
    }
    CActor* newcomer = NewActor();
    std::vector<CActor*> released;
    for (std::size_t i = 0; i < order.size(); ++i) {
        CActor* self = order[i];
        self->onDestroy = [&, i, self] {
            released.push_back(self);
            const std::size_t after = order.size() - i - 1 + (i > 50 ? 1 : 0);
            EXPECT_EQ(list.Size(), static_cast<std::int32_t>(after)) << i;
            if (i + 1 < order.size()) EXPECT_EQ(list.GetItem(0), order[i + 1]) << i;
            if (i == 50) list.Add(newcomer);
        };
    }
    newcomer->onDestroy = [&] { released.push_back(newcomer); };
    while (list.Size() > 0) list.RemoveAt(0);
    order.push_back(newcomer);
    EXPECT_EQ(released, order);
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
