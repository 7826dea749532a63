/*
 * Exercises a fixed-size slot allocator that hands out slots from batches of a set count, 1500 by
 * default. Freed slots are reused last-freed first, and earlier batches are preferred over later
 * ones. A batch is deleted once it empties, unless it is the only one left. Pointers the allocator
 * never handed out are logged as trivial errors and ignored. Per-batch free counts and batch start
 * addresses let the tests check this bookkeeping directly.
 */
#include "particles/BatchAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/LogFile.h"
#include "particles/SystemInstance.h"

namespace {

using Particle::BatchAllocator;

TEST(ParticleBatchAllocator, SlotsAreSizedFromTheParticleRecord) {
    BatchAllocator allocator(sizeof(Particle::ParticleData));
    EXPECT_GE(allocator.SlotSize(), sizeof(Particle::ParticleData));
    EXPECT_EQ(allocator.SlotSize() % alignof(Particle::ParticleData), 0u);
    EXPECT_EQ(allocator.SlotsPerBatch(), 1500);
    BatchAllocator tiny(1);
    // Each slot must hold a pointer for the free-list link, so a one-byte record grows to pointer
    // size.
    EXPECT_EQ(tiny.SlotSize(), sizeof(void*)) << "room for the free-list link";
}

TEST(ParticleBatchAllocator, FillsTheFirstBatchInAddressOrderThenAddsOne) {
    BatchAllocator allocator(72);
    std::vector<char*> slots;
    for (int i = 0; i < 1500; ++i) slots.push_back(static_cast<char*>(allocator.Allocate()));
    // Neighbouring slots lie exactly 72 bytes apart, so the first batch is handed out upward from
    // its start.
    for (int i = 1; i < 1500; ++i)
        ASSERT_EQ(slots[static_cast<std::size_t>(i)] - slots[static_cast<std::size_t>(i) - 1], 72);
    EXPECT_EQ(slots[0], allocator.BatchBegin(0));
    EXPECT_EQ(allocator.BatchCount(), 1u);
    char* second = static_cast<char*>(allocator.Allocate());
    EXPECT_EQ(allocator.BatchCount(), 2u);
    EXPECT_EQ(second, allocator.BatchBegin(1));
    // The new batch holds 1500 slots with one in use, leaving 1499 free.
    EXPECT_EQ(allocator.FreeCount(1), 1499);
}

TEST(ParticleBatchAllocator, ReusesLastFreedFirstAndPrefersTheOldestBatch) {
    BatchAllocator allocator(16, 4);
    void* a[4];
    for (void*& p : a) p = allocator.Allocate();
    void* b0 = allocator.Allocate();  // second batch
    allocator.Free(a[1]);
    allocator.Free(a[3]);
    // a[3] was freed after a[1] and comes back first; both are used before the free slots of the
    // second batch.
    EXPECT_EQ(allocator.Allocate(), a[3]);
    EXPECT_EQ(allocator.Allocate(), a[1]);
    // This slot comes from the second batch, and no third batch is made.
    void* b1 = allocator.Allocate();
    EXPECT_NE(b1, b0);
    EXPECT_EQ(allocator.BatchCount(), 2u);
}

TEST(ParticleBatchAllocator, EmptyBatchIsDeletedUnlessItIsTheLastOne) {
    BatchAllocator allocator(16, 2);
    void* first[2] = {allocator.Allocate(), allocator.Allocate()};
    void* second[2] = {allocator.Allocate(), allocator.Allocate()};
    ASSERT_EQ(allocator.BatchCount(), 2u);
    const void* secondBegin = allocator.BatchBegin(1);
    // Emptying the first batch deletes it although it is the oldest.
    allocator.Free(first[0]);
    allocator.Free(first[1]);
    ASSERT_EQ(allocator.BatchCount(), 1u);
    // The surviving batch moves down to index 0.
    EXPECT_EQ(allocator.BatchBegin(0), secondBegin);
    // The last batch stays when empty.
    allocator.Free(second[1]);
    allocator.Free(second[0]);
    EXPECT_EQ(allocator.BatchCount(), 1u);
    EXPECT_EQ(allocator.FreeCount(0), 2);
    // second[0] was freed last, so it is handed out first.
    EXPECT_EQ(allocator.Allocate(), second[0]);
}

TEST(ParticleBatchAllocator, ForeignPointerIsReportedAndChangesNothing) {
    BatchAllocator allocator(16, 4);
    void* slot = allocator.Allocate();
    CLogCapture log;
    int local = 0;
    allocator.Free(&local);
    allocator.Free(nullptr);
    // A batch of 4 slots of 16 bytes ends 64 bytes after its start, so this address counts as
    // foreign.
    allocator.Free(static_cast<char*>(const_cast<void*>(allocator.BatchBegin(0))) + 4 * 16);  // one past the end
    EXPECT_NE(log.Joined().find("Trivial error"), std::string::npos);
    // The three rejected frees left the count at 3 free of 4.
    EXPECT_EQ(allocator.FreeCount(0), 3);
    allocator.Free(slot);
    EXPECT_EQ(allocator.FreeCount(0), 4);
}

TEST(ParticleBatchAllocator, ChurnAcrossManyBatchesKeepsCountsConsistent) {
    BatchAllocator allocator(24, 8);
    std::vector<void*> live;
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 37; ++i) live.push_back(allocator.Allocate());
        // Free every third slot, oldest first, as dying particles do.
        std::vector<void*> keep;
        // Indices 0, 3, 6 and so on are freed, so each round frees a third of the live slots,
        // including survivors of earlier rounds.
        for (std::size_t i = 0; i < live.size(); ++i) {
            if (i % 3 == 0) {
                allocator.Free(live[i]);
            } else {
                keep.push_back(live[i]);
            }
        }
        live.swap(keep);
        std::vector<void*> sorted = live;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a slot handed out twice";
    }
    int used = 0;
    // Each batch has 8 slots, so its used count is 8 minus its free count.
    for (std::size_t b = 0; b < allocator.BatchCount(); ++b) used += 8 - allocator.FreeCount(b);
    EXPECT_EQ(used, static_cast<int>(live.size()));
    for (void* p : live) allocator.Free(p);
    // Freeing every slot leaves only the one batch that is never deleted.
    EXPECT_EQ(allocator.BatchCount(), 1u);
}

}  // namespace
