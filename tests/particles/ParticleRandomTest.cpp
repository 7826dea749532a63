#include "particles/ParticleRandom.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Particle;

TEST(ParticleRandom, GeneratorFollowsItsRecurrence) {
    SetRand15State(0);
    EXPECT_EQ(Rand15(), 38);
    EXPECT_EQ(Rand15(), 7719);
    EXPECT_EQ(Rand15(), 21238);
    SetRand15State(0);
    const std::uint32_t a = 38, b = 7719, c = 21238;
    EXPECT_EQ(NewParticleSeed(), ((a << 15 | b) << 2) | (c & 3u));
}

TEST(ParticleRandom, BitTableRowsArePermutationsOfTheirStartingIndices) {
    const auto& table = RandomBitTable();
    int shuffledRows = 0;
    for (int i = 0; i < kRandomRows; ++i) {
        RandomBitRow row = table[static_cast<std::size_t>(i)];
        bool identity = true;
        for (int j = 0; j < kRandomBitsPerRow; ++j)
            identity = identity && row[static_cast<std::size_t>(j)] == i % 18 + j;
        shuffledRows += identity ? 0 : 1;
        std::sort(row.begin(), row.end());
        for (int j = 0; j < kRandomBitsPerRow; ++j) ASSERT_EQ(row[static_cast<std::size_t>(j)], i % 18 + j) << i;
    }
    EXPECT_GT(shuffledRows, 60);
}

TEST(ParticleRandom, BitsGatherTheTableBitsOfTheSeed) {
    const auto& table = RandomBitTable();
    SetRand15State(12345);
    for (int n = 0; n < 2000; ++n) {
        const std::uint32_t seed = NewParticleSeed() ^ (static_cast<std::uint32_t>(n) << 29);
        const int row = n % kRandomRows;
        int expected = 0;
        for (int k = 0; k < kRandomBitsPerRow; ++k) {
            expected |=
                static_cast<int>((seed >> table[static_cast<std::size_t>(row)][static_cast<std::size_t>(k)]) & 1u) << k;
        }
        ASSERT_EQ(RandomBits15(row, seed), expected) << row << " " << seed;
        const float r = RandomValue(row, seed);
        ASSERT_GE(r, 0.0f);
        ASSERT_LE(r, 1.0f);
    }
    EXPECT_EQ(RandomValue(5, 0), 0.0f);
    EXPECT_EQ(RandomBits15(5, 0xFFFFFFFFu), 0x7FFF);
    EXPECT_NEAR(RandomValue(5, 0xFFFFFFFFu), 1.0f, 1e-6f);
}

}  // namespace
