#include "render/SlabStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

constexpr std::size_t kSlab = 4096;

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Slots come out aligned, apart, inside their slab, and in address order while a slab is filled; the
// store asks for a new slab only when the last one is full.
TEST(SlabStoreTest, SlotsAreCarvedInOrderWithinAlignedSlabs) {
    CSlabStore store(100, kSlab);
    EXPECT_EQ(store.SlotSize() % alignof(std::max_align_t), 0u);
    EXPECT_GE(store.SlotSize(), 100u);
    const std::size_t perSlab = store.SlotsPerSlab();
    ASSERT_GE(perSlab, 4u);

    std::vector<void*> slots;
    for (std::size_t i = 0; i < perSlab + 1; ++i) slots.push_back(store.Take());
    EXPECT_EQ(store.SlabCount(), 2u);
    EXPECT_EQ(store.LiveSlots(), perSlab + 1);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        EXPECT_EQ(Address(slots[i]) % alignof(std::max_align_t), 0u) << i;
        std::memset(slots[i], static_cast<int>(i), 100);  // the whole slot is writable
    }
    for (std::size_t i = 1; i < perSlab; ++i) {
        EXPECT_EQ(Address(slots[i]) - Address(slots[i - 1]), store.SlotSize()) << i;
        EXPECT_EQ(Address(slots[i]) / kSlab, Address(slots[0]) / kSlab) << i;
    }
    EXPECT_NE(Address(slots[perSlab]) / kSlab, Address(slots[0]) / kSlab);
    for (void* slot : slots) store.Give(slot);
    EXPECT_EQ(store.LiveSlots(), 0u);
}

// A given-back slot is the next one handed out; a slab that was full takes requests again once a slot
// of it comes back, before any fresh slab is made.
TEST(SlabStoreTest, GivenSlotsAreReusedBeforeNewSlabs) {
    CSlabStore store(64, kSlab);
    const std::size_t perSlab = store.SlotsPerSlab();
    std::vector<void*> slots;
    for (std::size_t i = 0; i < perSlab * 2; ++i) slots.push_back(store.Take());
    ASSERT_EQ(store.SlabCount(), 2u);

    void* fromFirst = slots[3];
    store.Give(fromFirst);
    EXPECT_EQ(store.Take(), fromFirst);
    EXPECT_EQ(store.SlabCount(), 2u);

    store.Give(slots[1]);
    store.Give(slots[perSlab + 2]);
    const std::set<void*> back{store.Take(), store.Take()};
    EXPECT_EQ(back, (std::set<void*>{slots[1], slots[perSlab + 2]}));
    EXPECT_EQ(store.SlabCount(), 2u);
    for (void* slot : slots) store.Give(slot);
}

// Emptied slabs stay with the store and serve the next load from their first slot again, so a second load
// of the same size asks the heap for nothing.
TEST(SlabStoreTest, EmptiedSlabsServeTheNextLoadInOrder) {
    CSlabStore store(200, kSlab);
    const std::size_t count = store.SlotsPerSlab() * 3;
    std::vector<void*> first;
    for (std::size_t i = 0; i < count; ++i) first.push_back(store.Take());
    // Given back out of order, as deferred deletion may.
    std::reverse(first.begin(), first.end());
    for (void* slot : first) store.Give(slot);
    EXPECT_EQ(store.LiveSlots(), 0u);
    EXPECT_EQ(store.SlabCount(), 3u);

    std::vector<void*> second;
    for (std::size_t i = 0; i < count; ++i) second.push_back(store.Take());
    EXPECT_EQ(store.SlabCount(), 3u);
    const std::set<void*> before(first.begin(), first.end()), after(second.begin(), second.end());
    EXPECT_EQ(before, after);
    for (std::size_t i = 1; i < store.SlotsPerSlab(); ++i)
        EXPECT_EQ(Address(second[i]) - Address(second[i - 1]), store.SlotSize()) << i;
    for (void* slot : second) store.Give(slot);
    store.Give(nullptr);  // as delete of a null pointer
    EXPECT_EQ(store.LiveSlots(), 0u);
}

#if defined(__SANITIZE_ADDRESS__)
#define SLAB_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SLAB_TEST_ASAN 1
#endif
#endif

// Under the address sanitizer a slot that went back is poisoned, as freed heap memory would be: a patch
// read after its deletion is caught although its memory stays with the store.
TEST(SlabStoreDeathTest, ASlotUsedAfterItWentBackIsCaught) {
#ifndef SLAB_TEST_ASAN
    GTEST_SKIP() << "needs the address sanitizer";
#else
    CSlabStore store(64, kSlab);
    auto* slot = static_cast<volatile std::uint8_t*>(store.Take());
    slot[10] = 1;
    store.Give(const_cast<std::uint8_t*>(slot));
    EXPECT_DEATH(slot[10] = 2, "use-after-poison");
#endif
}

}  // namespace
