/*
 * Pins down the particle random-number scheme with exact expected values. A global 15-bit
 * generator (SetRand15State, Rand15) feeds NewParticleSeed, which packs three draws into one
 * 32-bit seed. A fixed bit table gives each row a shuffled list of seed bit positions.
 * RandomBits15 gathers the seed bits that a row names into a 15-bit number, and RandomValue scales
 * that number to [0, 1]. The generator state is shared, so every test that relies on its sequence
 * resets it first.
 */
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
    // The seed is the first draw shifted up 17 bits, the second shifted up 2, and the low two bits
    // of the third, 21238 & 3 = 2.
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
        // Sorting undoes the shuffle, so each row must hold exactly its starting positions, only
        // permuted.
        std::sort(row.begin(), row.end());
        for (int j = 0; j < kRandomBitsPerRow; ++j) ASSERT_EQ(row[static_cast<std::size_t>(j)], i % 18 + j) << i;
    }
    // More than 60 rows must differ from their starting order, which shows the shuffle reached
    // them.
    EXPECT_GT(shuffledRows, 60);
}

TEST(ParticleRandom, BitTableAndDrawsMatchNumbersWorkedFromTheRules) {
    // Rows worked out apart from the implementation: start (i mod 18) + j, then the 10000 swaps.
    const auto& table = RandomBitTable();
    const RandomBitRow row0 = {12, 7, 13, 4, 14, 3, 11, 1, 10, 5, 6, 2, 9, 8, 0};
    const RandomBitRow row1 = {3, 6, 15, 4, 12, 5, 7, 2, 1, 9, 8, 10, 11, 14, 13};
    const RandomBitRow row17 = {31, 30, 28, 20, 23, 19, 29, 26, 24, 25, 17, 27, 21, 22, 18};
    const RandomBitRow row63 = {21, 19, 16, 18, 13, 15, 20, 17, 14, 23, 11, 12, 10, 22, 9};
    // Row 61 takes the 10000th swap (columns 13 and 8).
    const RandomBitRow row61 = {17, 20, 9, 21, 10, 19, 14, 11, 18, 16, 12, 8, 13, 15, 7};
    EXPECT_EQ(table[0], row0);
    EXPECT_EQ(table[1], row1);
    EXPECT_EQ(table[17], row17);
    EXPECT_EQ(table[63], row63);
    EXPECT_EQ(table[61], row61);

    struct Draw {
        int row;
        std::uint32_t seed;
        int bits;
        float value;
    };
    // bits is the 15-bit gather and value is bits / 32767: 1 gives 3.05e-05, and 32767 gives 1.0.
    const Draw draws[] = {
        {0, 0x12345678u, 5945, 0.18143254f},  {30, 0xDEADBEEFu, 11963, 0.36509293f},
        {17, 0x80000000u, 1, 3.0518509e-05f},  // column 0 of row 17 is bit 31
        {63, 0xFFFF0000u, 8911, 0.27195044f},  // the columns of row 63 that name bits 16..31
        {1, 0x0000FFFFu, 32767, 1.0f},         // every column of row 1 names a bit below 16
        {0, 0x004C789Eu, 2303, 0.070284127f},  // the first seed of a generator started at 0
    };
    for (const Draw& d : draws) {
        EXPECT_EQ(RandomBits15(d.row, d.seed), d.bits) << d.row << " " << d.seed;
        EXPECT_FLOAT_EQ(RandomValue(d.row, d.seed), d.value) << d.row << " " << d.seed;
    }
    SetRand15State(0);
    // Restarting the generator at 0 reproduces the seed of the last draw case.
    EXPECT_EQ(NewParticleSeed(), 0x004C789Eu);
}

TEST(ParticleRandom, ARowOfTheBitTableIsTheRowThatRandomBitsReads) {
    const RandomBitRow row17 = {31, 30, 28, 20, 23, 19, 29, 26, 24, 25, 17, 27, 21, 22, 18};
    // RandomBitTableRow answers a reference into the same table RandomBitTable returns, not a
    // copy, as the address checks show.
    EXPECT_EQ(RandomBitTableRow(17), row17);
    for (int row = 0; row < kRandomRows; ++row)
        EXPECT_EQ(&RandomBitTableRow(row), &RandomBitTable()[static_cast<std::size_t>(row)]) << row;
    // A row number past either end wraps, as RandomBits15 wraps it: never a read outside the table.
    EXPECT_EQ(&RandomBitTableRow(kRandomRows + 17), &RandomBitTableRow(17));
    EXPECT_EQ(&RandomBitTableRow(-1), &RandomBitTableRow(kRandomRows - 1));
    // RandomBits15 applies the same wrap to a negative row.
    EXPECT_EQ(RandomBits15(-1, 0x80000000u), RandomBits15(kRandomRows - 1, 0x80000000u));
}

TEST(ParticleRandom, BitsGatherTheTableBitsOfTheSeed) {
    const auto& table = RandomBitTable();
    SetRand15State(12345);
    for (int n = 0; n < 2000; ++n) {
        const std::uint32_t seed = NewParticleSeed() ^ (static_cast<std::uint32_t>(n) << 29);
        const int row = n % kRandomRows;
        int expected = 0;
        // Recomputes the gather independently: column k of the row names the seed bit that becomes
        // bit k of the result.
        for (int k = 0; k < kRandomBitsPerRow; ++k) {
            expected |=
                static_cast<int>((seed >> table[static_cast<std::size_t>(row)][static_cast<std::size_t>(k)]) & 1u) << k;
        }
        ASSERT_EQ(RandomBits15(row, seed), expected) << row << " " << seed;
        const float r = RandomValue(row, seed);
        ASSERT_GE(r, 0.0f);
        ASSERT_LE(r, 1.0f);
    }
    // Seed 0 has no set bits and gives 0. An all-ones seed sets all 15 gathered bits, 0x7FFF,
    // which scales to 1.
    EXPECT_EQ(RandomValue(5, 0), 0.0f);
    EXPECT_EQ(RandomBits15(5, 0xFFFFFFFFu), 0x7FFF);
    EXPECT_NEAR(RandomValue(5, 0xFFFFFFFFu), 1.0f, 1e-6f);
}

}  // namespace
