/*
 * Exercises CObjGroup, a slot table that owns heap objects and hands out std::uint32_t slot
 * indices as handles. It runs under both a reference-counting strategy and a void strategy. Add
 * fills the most recently freed slot or appends at the end. GetAddRef, FindByName and
 * CurrentAddRef each take a further reference, and Release gives one back through the caller's
 * handle. Name lookups, Dump and the First/Next cursor read the same table, while the Named live
 * counter shows exactly when a deletion happens.
 */
#include "scene/ObjGroup.h"

#include "core/LogFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Counts live instances so tests see exactly when the group deletes.
struct Named {
    // Every construction and destruction moves the shared counter, so live always equals the
    // number of Named objects not yet deleted.
    explicit Named(std::string n, int* live) : name(std::move(n)), live(live) { ++*live; }
    ~Named() { --*live; }
    std::string name;
    int* live;
};

// Polymorphic kind answering its name through a getter, as shaders do.
struct Getter {
    virtual ~Getter() = default;
    virtual const std::string& GetName() const { return label; }
    std::string label;
};

using Counting = CObjGroup<Named, CObjGroupRefCountStrategy>;
using Void = CObjGroup<Named, CObjGroupRefCountStrategyVoid>;

}  // namespace

TEST(ObjGroup, ReusesFreedHandlesLastFreedFirst) {
    int live = 0;
    Counting g;
    EXPECT_EQ(g.Add(new Named("A", &live)), 0u);
    EXPECT_EQ(g.Add(new Named("B", &live)), 1u);
    EXPECT_EQ(g.Add(new Named("C", &live)), 2u);
    std::uint32_t h1 = 1, h0 = 0;
    EXPECT_TRUE(g.Release(h1));
    EXPECT_TRUE(g.Release(h0));
    EXPECT_EQ(live, 1);
    EXPECT_EQ(g.GetLiveCount(), 1);
    // Slot 1 was freed before slot 0, so slot 0, freed last, is handed out first and slot 1
    // follows.
    EXPECT_EQ(g.Add(new Named("D", &live)), 0u);
    EXPECT_EQ(g.Add(new Named("E", &live)), 1u);
    EXPECT_EQ(g.GetCount(), 3u);
    EXPECT_EQ(g.Get(0)->name, "D");
    EXPECT_EQ(g.Add(new Named("F", &live)), 3u);  // no free slot left: the table grows
}

TEST(ObjGroup, DeletesOnLastReleaseAndZeroesEveryReleasedHandle) {
    int live = 0;
    Counting g;
    g.Add(new Named("pad", &live));
    std::uint32_t idx = g.Add(new Named("shared", &live));
    ASSERT_NE(g.GetAddRef(idx), nullptr);
    ASSERT_NE(g.GetAddRef(idx), nullptr);
    // After two GetAddRef calls the object holds three references, so each of the first two
    // releases zeroes the caller's handle without deleting.
    for (int i = 0; i < 2; ++i) {
        std::uint32_t h = idx;
        EXPECT_FALSE(g.Release(h));
        EXPECT_EQ(h, 0u);
        EXPECT_EQ(live, 2);
    }
    std::uint32_t h = idx;
    EXPECT_TRUE(g.Release(h));
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(live, 1);
    EXPECT_EQ(g.Get(idx), nullptr);
    EXPECT_EQ(g.GetLiveCount(), 1);
}

TEST(ObjGroup, ReleaseOfFreeOrOutOfRangeSlotLeavesHandle) {
    int live = 0;
    Counting g;
    g.Add(new Named("A", &live));
    std::uint32_t freed = g.Add(new Named("B", &live));
    std::uint32_t tmp = freed;
    ASSERT_TRUE(g.Release(tmp));
    // A freed slot, an index past the table and the all-ones value each fail to release and leave
    // the copy exactly as it was.
    for (std::uint32_t h : {freed, 7u, 0xFFFFFFFFu}) {
        std::uint32_t copy = h;
        EXPECT_FALSE(g.Release(copy));
        EXPECT_EQ(copy, h);
    }
    EXPECT_EQ(g.Get(99), nullptr);
    EXPECT_EQ(g.GetAddRef(99), nullptr);
    EXPECT_FALSE(g.ReleaseObject(nullptr));
    Named stranger("X", &live);
    EXPECT_FALSE(g.ReleaseObject(&stranger));
}

TEST(ObjGroup, ReleaseObjectReleasesTheSlotHoldingIt) {
    int live = 0;
    Counting g;
    g.Add(new Named("A", &live));
    Named* b = new Named("B", &live);
    g.Add(b);
    EXPECT_TRUE(g.ReleaseObject(b));
    EXPECT_EQ(live, 1);
    EXPECT_EQ(g.Add(new Named("C", &live)), 1u);
}

TEST(ObjGroup, VoidStrategyOnlyZeroesTheHandle) {
    int live = 0;
    {
        Void g;
        g.Add(new Named("A", &live));
        std::uint32_t h = g.Add(new Named("B", &live));
        // Under the void strategy Release neither deletes nor frees the slot. The next Add
        // therefore appends at 2, and only the group's destructor deletes A, B and C.
        EXPECT_FALSE(g.Release(h));
        EXPECT_EQ(h, 0u);
        EXPECT_EQ(live, 2);
        EXPECT_EQ(g.GetLiveCount(), 2);
        EXPECT_EQ(g.Add(new Named("C", &live)), 2u);
        std::uint32_t bad = 9;
        EXPECT_FALSE(g.Release(bad));
        EXPECT_EQ(bad, 9u);
    }
    EXPECT_EQ(live, 0);
}

TEST(ObjGroup, DestructorAndDeleteAllDeleteReferencedObjects) {
    int live = 0;
    {
        Counting g;
        std::uint32_t h = g.Add(new Named("A", &live));
        g.GetAddRef(h);
        g.Add(new Named("B", &live));
        // DeleteAll deletes A even though it still holds an extra reference, and it resets the
        // table to zero slots.
        g.DeleteAll();
        EXPECT_EQ(live, 0);
        EXPECT_TRUE(g.IsEmpty());
        EXPECT_EQ(g.GetCount(), 0u);
        EXPECT_EQ(g.Add(new Named("C", &live)), 0u);  // starts again at 0
        g.GetAddRef(0);
    }
    EXPECT_EQ(live, 0);
}

TEST(ObjGroup, NameLookups) {
    int live = 0;
    Counting g;
    g.Add(new Named("default0", &live));
    g.Add(new Named("Twin", &live));
    g.Add(new Named("Twin", &live));
    g.Add(new Named("Capital", &live));
    EXPECT_EQ(g.FindIndex("Twin"), 1u);
    EXPECT_EQ(g.FindIndex("twin"), 0xFFFFFFFFu);
    EXPECT_EQ(g.FindIndex("nobody"), 0xFFFFFFFFu);

    std::string query = "Default0";
    EXPECT_EQ(g.FindIndexNoCase(query), 0u);
    EXPECT_EQ(query, "default0");  // the caller's string comes back lower-cased
    std::string capital = "Capital";
    // The query is lowered before matching, but stored names are compared as they stand, so
    // "capital" misses "Capital".
    EXPECT_EQ(g.FindIndexNoCase(capital), 0xFFFFFFFFu);

    // FindByName hands out a reference: one release is not enough to delete.
    Named* twin = g.FindByName("Twin");
    ASSERT_NE(twin, nullptr);
    // FindByName added a reference to slot 1, the first "Twin", so that slot needs two releases
    // before it is deleted.
    std::uint32_t h = 1;
    EXPECT_FALSE(g.Release(h));
    h = 1;
    EXPECT_TRUE(g.Release(h));
    EXPECT_EQ(g.FindIndex("Twin"), 2u);  // the second twin is found once the first is gone
    EXPECT_EQ(g.FindByName("nobody"), nullptr);
}

TEST(ObjGroup, NamesThroughAGetter) {
    CObjGroup<Getter, CObjGroupRefCountStrategyVoid> g;
    auto* s = new Getter;
    s->label = "water";
    g.Add(new Getter);
    g.Add(s);
    EXPECT_EQ(g.FindIndex("water"), 1u);
    CLogCapture log;
    g.Dump();
    // Dump logs one line per slot: the index, then the GetName result in quotes, with the empty
    // label shown as ''.
    EXPECT_EQ(log.Joined(), " 0 - ''\n 1 - 'water'\n");
}

TEST(ObjGroup, CursorWalksOccupiedSlots) {
    int live = 0;
    Counting g;
    g.First();
    EXPECT_EQ(g.GetCursor(), 0u);
    // On an empty table Next fails and leaves the cursor at 0.
    EXPECT_FALSE(g.Next());
    EXPECT_EQ(g.GetCursor(), 0u);

    for (const char* n : {"A", "B", "C", "D"}) g.Add(new Named(n, &live));
    std::uint32_t h0 = 0, h2 = 2;
    g.Release(h0);
    g.Release(h2);
    g.First();
    // First skips the freed slot 0 and stops on the first occupied slot.
    EXPECT_EQ(g.GetCursor(), 1u);
    EXPECT_EQ(g.Current()->name, "B");
    ASSERT_TRUE(g.Next());
    EXPECT_EQ(g.GetCursor(), 3u);
    Named* d = g.CurrentAddRef();
    EXPECT_EQ(d->name, "D");
    EXPECT_FALSE(g.Next());
    EXPECT_EQ(g.GetCursor(), 3u);  // left on the last slot

    std::uint32_t h3 = 3;
    EXPECT_FALSE(g.Release(h3));  // CurrentAddRef took a reference
    std::uint32_t h1 = 1;
    g.Release(h1);
    h3 = 3;
    g.Release(h3);
    // With every slot free, First leaves the cursor at 0 and Current yields null.
    g.First();  // every slot free
    EXPECT_EQ(g.GetCursor(), 0u);
    EXPECT_EQ(g.Current(), nullptr);
}
