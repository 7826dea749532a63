#include "core/Reused.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

TEST(ReusedTest, StorageComesBackEmptyWithItsCapacity) {
    CReused<std::vector<int>> store;
    const int* buffer = nullptr;
    {
        CReused<std::vector<int>>::CUse use(store);
        EXPECT_TRUE(use.Kept());
        EXPECT_TRUE(store.InUse());
        use->assign(100, 7);
        buffer = use->data();
    }
    EXPECT_FALSE(store.InUse());
    CReused<std::vector<int>>::CUse again(store);
    EXPECT_TRUE(again->empty());
    EXPECT_GE(again->capacity(), 100u);
    again->push_back(1);
    EXPECT_EQ(again->data(), buffer);  // the same block, not a new one
}

// A pass that runs inside itself: the inner use must neither clear nor refill the outer one's storage.
TEST(ReusedTest, InnerUseGetsStorageOfItsOwn) {
    CReused<std::vector<int>> store;
    CReused<std::vector<int>>::CUse outer(store);
    outer->assign({1, 2, 3});
    {
        CReused<std::vector<int>>::CUse inner(store);
        EXPECT_FALSE(inner.Kept());
        EXPECT_TRUE(inner->empty());
        inner->assign({9, 9});
    }
    EXPECT_EQ(*outer, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(store.InUse());  // the inner use's end does not end the outer one
}

TEST(ReusedTest, PointerSetTakesEachPointerOnceAcrossGrowthAndClears) {
    std::array<int, 500> objects{};
    CPointerSet<int> set;
    EXPECT_FALSE(set.Contains(&objects[0]));
    for (int round = 0; round < 2; ++round) {
        // Every other object, then all of them: the second half of the inserts meets half as repeats.
        for (std::size_t i = 0; i < objects.size(); i += 2) EXPECT_TRUE(set.Insert(&objects[i]));
        for (std::size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(set.Insert(&objects[i]), i % 2 == 1) << i;
        EXPECT_EQ(set.Size(), objects.size());
        for (int& object : objects) EXPECT_TRUE(set.Contains(&object));
        int outside = 0;
        EXPECT_FALSE(set.Contains(&outside));
        set.clear();
        EXPECT_EQ(set.Size(), 0u);
        EXPECT_FALSE(set.Contains(&objects[3]));
    }
}

}  // namespace
