/*
 * These tests check CRandom draw for draw against an independent reference generator over many
 * seeds and pin a few exact outputs. They also check that the seed's sign is ignored, that the
 * default seed is -1 and that Seed fully resets the state. Further tests cover compile-time use of
 * the generator, the range mapping of ScaleRandom, and whether RandomInt and RandomRange draw from
 * gRandom. Tests that move gRandom restore or reseed it at the end, so later tests see the default
 * sequence.
 */
#include "core/Random.h"
#include "core/LogFile.h"
#include "core/ReportManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>
#include <cstdlib>
#include <vector>

namespace {

// The published ran3 initialisation and step, written out independently of CRandom: idum-style seed,
// 1-based table, long arithmetic.
class ReferenceRan3 {
public:
    explicit ReferenceRan3(long long idum) {
        const long long mbig = 1000000000, mseed = 161803398;
        // Taking the absolute value first makes seeds 5 and -5 both give |161803398 - 5| =
        // 161803393. Long long keeps INT_MIN from overflowing: |161803398 - 2147483648| =
        // 1985680250, and mod 1000000000 that is 985680250.
        long long mj = std::llabs(mseed - std::llabs(idum)) % mbig;
        ma_[55] = mj;
        long long mk = 1;
        for (int i = 1; i <= 54; i++) {
            // Because 21 and 55 share no factor, i = 1..54 lands on each index 1..54 exactly once,
            // and never on 0. Index 55 was set just above.
            const int ii = (21 * i) % 55;
            ma_[ii] = mk;
            mk = mj - mk;
            if (mk < 0) mk += mbig;
            mj = ma_[ii];
        }
        // Four passes over the whole table, subtracting an entry 30 places ahead with wrap-around,
        // before any value is handed out.
        for (int k = 1; k <= 4; k++)
            for (int i = 1; i <= 55; i++) {
                // The index stays in 1..55. For example, i = 25 gives 1 + 55 % 55 = 1, and i = 1
                // gives 32.
                ma_[i] -= ma_[1 + (i + 30) % 55];
                if (ma_[i] < 0) ma_[i] += mbig;
            }
    }
    long long Next() {
        // Both cursors wrap from 56 back to 1 and stay 31 apart. Starting at 0 and 31, the first
        // draw uses slots 1 and 32.
        if (++inext_ == 56) inext_ = 1;
        if (++inextp_ == 56) inextp_ = 1;
        long long mj = ma_[inext_] - ma_[inextp_];
        // Every result lies in [0, 1000000000).
        if (mj < 0) mj += 1000000000;
        ma_[inext_] = mj;
        return mj;
    }

private:
    // Slot 0 is never used, so the indices match the 1-based loops.
    long long ma_[56] = {};
    int inext_ = 0, inextp_ = 31;
};

std::vector<std::int32_t> Draw(CRandom& r, int n) {
    std::vector<std::int32_t> v;
    for (int i = 0; i < n; ++i) v.push_back(r.Next());
    return v;
}

TEST(Random, FollowsThePublishedSequence) {
    // The seeds cover zero, both signs, the seed constant itself (where mj starts at 0), its
    // neighbour, the largest value below the modulus, and both int limits.
    for (std::int32_t seed : {0, 1, -1, 5, -5, 42, 161803398, 161803399, 999999999, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(seed);
        CRandom r(seed);
        ReferenceRan3 ref(seed);
        // ASSERT stops at the first mismatch for a seed, so a single divergence does not flood the
        // output.
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(r.Next(), ref.Next()) << "draw " << i;
    }
}

TEST(Random, KnownValues) {
    struct Case {
        std::int32_t seed;
        std::int32_t first[5];
        std::int32_t hundredth;
    };
    // The fixed outputs catch a change that alters both CRandom and the reference in the same way.
    const Case cases[] = {
        {0, {533923850, 323008803, 401103978, 459259507, 390269598}, 4607794},
        {1, {298227348, 715119168, 33021107, 874393600, 534194424}, 382720173},
        {5, {355441340, 283560628, 560689623, 534929972, 109893728}, 895169689},
        {161803398, {613610054, 771029073, 127708320, 332307521, 293628346}, 752671636},
        {INT_MIN, {629095554, 170237823, 435706070, 760544271, 820741846}, 491856886},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        CRandom r(c.seed);
        const auto v = Draw(r, 100);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i], c.first[i]);
        EXPECT_EQ(v[99], c.hundredth);
    }
}

TEST(Random, SignOfTheSeedDoesNotMatterAndDefaultIsMinusOne) {
    // A default-constructed generator matching seed 1 shows the default is -1, because the sign is
    // dropped.
    CRandom a(5), b(-5), def, one(1);
    EXPECT_EQ(Draw(a, 200), Draw(b, 200));
    EXPECT_EQ(Draw(def, 200), Draw(one, 200));

    CRandom reseeded(7);
    Draw(reseeded, 37);
    // After 37 draws have moved its state, Seed(-1) must give the same sequence as a fresh default
    // generator.
    reseeded.Seed(-1);
    CRandom fresh;
    EXPECT_EQ(Draw(reseeded, 100), Draw(fresh, 100));
}

TEST(Random, GlobalGeneratorIsReadyBeforeMain) {
    // Constant initialisation: a static initialiser elsewhere may draw before main runs.
    static_assert([] {
        CRandom r(5);
        return r.Next();
    }() == 355441340);
    CRandom expected(-1);
    // Drawing from a copy leaves the shared generator's position as it was.
    CRandom copy = gRandom;
    copy.Seed(-1);
    EXPECT_EQ(Draw(copy, 10), Draw(expected, 10));
}

TEST(Random, ScaleStaysInRange) {
    struct Case {
        std::int32_t x, n, expected;
    };
    // The expected values follow truncation of x / 1e9 * n. For example, 999999970 with n = 10
    // gives 9.9999997, which truncates to 9.
    const Case cases[] = {
        {0, 10, 0},
        {500000000, 10, 5},
        {999999970, 10, 9},
        {999999999, 10, 9},  // rounds to 1.0 in single precision: pulled back to n-1
        {999999971, 1000, 999},
        {999999999, 1, 0},
        {999999999, 0, 0},
        {123456789, 0, 0},
        {999999999, -10, -9},  // negative n: n+1 .. 0
        {500000000, -10, -5},
        {999999999, INT_MAX, INT_MAX - 1},
        {999999999, INT_MIN, INT_MIN + 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScaleRandom(c.x, c.n), c.expected) << "x=" << c.x << " n=" << c.n;
    }
    // The top 100 inputs are where single-precision rounding can reach n, so each one is checked
    // against the bounds.
    for (std::int32_t x = 999999900; x < 1000000000; ++x) {
        ASSERT_LT(ScaleRandom(x, 7), 7);
        ASSERT_GE(ScaleRandom(x, 7), 0);
    }
}

TEST(Random, RandomIntAndRangeUseTheGlobalGenerator) {
    // The saved copy is put back at the end, so tests that run later see gRandom untouched.
    const CRandom saved = gRandom;
    gRandom.Seed(3);
    CRandom mirror(3);
    // Each RandomInt call uses one draw of gRandom, passed through ScaleRandom.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(RandomInt(1000), ScaleRandom(mirror.Next(), 1000));
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(RandomInt(1), 0);
        EXPECT_EQ(RandomInt(0), 0);
        EXPECT_EQ(RandomRange(3, 3), 3);
        // Both bounds are inclusive.
        const std::int32_t r = RandomRange(-2, 2);
        EXPECT_GE(r, -2);
        EXPECT_LE(r, 2);
    }
    gRandom = saved;
}

}  // namespace

namespace {

// The shared generator belongs to the main thread: another thread's draws leave the main thread's sequence
// as it would have been, are counted, and are reported once per thread.
TEST(SharedRandom, DrawsOffTheMainThreadLeaveTheGamesSequenceAlone) {
    // Seeding both generators with 77 and taking one draw on the main thread first gives a known
    // position to compare against.
    gRandom.Seed(77);
    CRandom expected(77);
    EXPECT_EQ(gRandom.Next(), expected.Next());
    CLogCapture log;
    // The counts start at zero, so the expected 2 reports come only from this test.
    ResetReportCounts();
    const std::uint64_t before = SharedRandomOffThreadDraws();
    for (int t = 0; t < 2; ++t)
        std::thread([] {
            for (int i = 0; i < 10; ++i) (void)gRandom.NextUnitFloat();
            (void)RandomInt(6);
        }).join();
    EXPECT_EQ(SharedRandomOffThreadDraws() - before, 22u);
    // One report per thread, even though each thread drew 11 times.
    EXPECT_EQ(GetReportCounts().trivial, 2u);
    // The main thread continues exactly where the mirror generator is.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(gRandom.Next(), expected.Next()) << i;
    EXPECT_EQ(gRandom.NextUnitFloat(), expected.NextUnitFloat());
    // The global is put back to its default seed.
    gRandom.Seed(-1);
}

}  // namespace
