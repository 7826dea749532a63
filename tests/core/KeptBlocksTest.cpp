#include "core/KeptBlocks.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(KeptBlocksTest, GivenBlockComesBackForItsSizeClassOnly) {
    CKeptBlocks blocks(64, 256, 4);
    void* first = blocks.Take(100);
    std::memset(first, 0xAB, 100);
    blocks.Give(first, 100);
    EXPECT_EQ(blocks.KeptCount(), 1u);
    // Another size class does not get it; the same class (65..128 bytes) does, at its full length.
    void* other = blocks.Take(40);
    EXPECT_NE(other, first);
    void* again = blocks.Take(128);
    EXPECT_EQ(again, first);
    std::memset(again, 0, 128);
    EXPECT_EQ(blocks.KeptCount(), 0u);
    blocks.Give(other, 40);
    blocks.Give(again, 128);
    blocks.Release();
    EXPECT_EQ(blocks.KeptCount(), 0u);
}

TEST(KeptBlocksTest, KeepsAtMostItsLimitAndNothingOversized) {
    CKeptBlocks blocks(64, 256, 2);
    void* taken[3] = {blocks.Take(64), blocks.Take(64), blocks.Take(64)};
    for (void* block : taken) blocks.Give(block, 64);
    EXPECT_EQ(blocks.KeptCount(), 2u);
    // Larger than the largest kept size, and zero bytes: straight from the heap and back to it.
    void* big = blocks.Take(257);
    std::memset(big, 1, 257);
    blocks.Give(big, 257);
    blocks.Give(blocks.Take(0), 0);
    EXPECT_EQ(blocks.KeptCount(), 2u);
    blocks.Give(nullptr, 64);
    EXPECT_EQ(blocks.KeptCount(), 2u);
}

}  // namespace
