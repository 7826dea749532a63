#pragma once

// Knuth's subtractive generator in its well-known ran3 form: 55-entry lagged table, modulus 10^9.
// The game's scripts and data expect exactly this sequence for a given seed, so the arithmetic stays
// as published; only the seed's absolute value is taken in 64 bits so that INT_MIN is defined.

#include <cstdint>

class CRandom {
public:
    static constexpr std::int32_t MBIG = 1000000000;
    static constexpr std::int32_t MSEED = 161803398;
    static constexpr std::int32_t MZ = 0;

    constexpr CRandom() { Seed(-1); }
    constexpr explicit CRandom(std::int32_t seed) { Seed(seed); }

    // Seeds with |seed|: a seed and its negation give the same sequence. 64-bit so that |INT_MIN| is
    // representable; every other seed behaves exactly as in 32 bits.
    constexpr void Seed(std::int32_t seed) {
        const std::int64_t s = seed < 0 ? -static_cast<std::int64_t>(seed) : seed;
        std::int64_t d = MSEED - s;
        if (d < 0) d = -d;
        std::int32_t mj = static_cast<std::int32_t>(d % MBIG);
        table[55] = mj;
        std::int32_t mk = 1;
        for (int i = 1; i <= 54; ++i) {
            const int ii = (21 * i) % 55;
            table[ii] = mk;
            mk = mj - mk;
            if (mk < MZ) mk += MBIG;
            mj = table[ii];
        }
        for (int k = 1; k <= 4; ++k) {
            for (int i = 1; i <= 55; ++i) {
                table[i] -= table[1 + (i + 30) % 55];
                if (table[i] < MZ) table[i] += MBIG;
            }
        }
        inext = 0;
        inextp = 31;
    }

    // Next value in 0 .. MBIG-1.
    constexpr std::int32_t Next() {
        if (++inext == 56) inext = 1;
        if (++inextp == 56) inextp = 1;
        std::int32_t x = table[inext] - table[inextp];
        if (x < MZ) x += MBIG;
        table[inext] = x;
        return x;
    }

    // One step scaled to 0..1 inclusive: the new entry times 1e-9, rounded to single precision, so draws
    // of 999999971 and above give exactly 1.0.
    constexpr float NextUnitFloat() { return static_cast<float>(static_cast<double>(Next()) * 1e-9); }

    std::int32_t inext = 0;
    std::int32_t inextp = 0;
    std::int32_t table[56] = {};
};

// The program's one generator behind RandomInt; seeded with -1 before any code runs (constant
// initialisation). Only the main thread draws from it: a draw from another thread (a loading screen, the
// render thread) would move the game's sequence by an amount that depends on thread timing, and two runs
// of the same input would play differently. Such a draw is served by a generator of that thread's own
// instead, and the first one of each thread is reported (trivial), so that it gets mended.
class CSharedRandom : public CRandom {
public:
    constexpr CSharedRandom() = default;
    using CRandom::operator=;

    std::int32_t Next();
    float NextUnitFloat() { return static_cast<float>(static_cast<double>(Next()) * 1e-9); }
};
extern CSharedRandom gRandom;

// How many draws of the shared generator came from threads other than the main one.
std::uint64_t SharedRandomOffThreadDraws();

// Scales one draw x of `generator` to an index: float(x * 1e-9) * n truncated toward zero, kept inside
// 0..n-1 (n > 0) or n+1..0 (n < 0); n = 0 gives 0. The 29 largest draws round to 1.0 in single
// precision and would give n itself, so they are pulled back to the last index.
inline std::int32_t ScaleRandom(std::int32_t x, std::int32_t n) {
    const float u = static_cast<float>(static_cast<double>(x) * 1e-9);
    std::int32_t r = static_cast<std::int32_t>(static_cast<double>(u) * static_cast<double>(n));
    if (n > 0 && r >= n) r = n - 1;
    if (n < 0 && r <= n) r = n + 1;
    return r;
}

inline std::int32_t RandomInt(std::int32_t n) { return ScaleRandom(gRandom.Next(), n); }

// a + RandomInt(b - a + 1): an integer from a to b inclusive when a <= b. The width wraps in 32 bits
// as the rest of the script arithmetic does.
inline std::int32_t RandomRange(std::int32_t a, std::int32_t b) {
    const auto width = static_cast<std::int32_t>(static_cast<std::uint32_t>(b) - static_cast<std::uint32_t>(a) + 1u);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(RandomInt(width)));
}
