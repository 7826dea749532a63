/*
 * Holds the global 15-bit generator and a compile-time bit-index table, expanded once at startup
 * into per-byte lookups so RandomBits15 needs four ORs; table building uses its own generator
 * state.
 */
#include "particles/ParticleRandom.h"

namespace Particle {
namespace {

std::uint32_t gRandState = 0;

constexpr int Step15(std::uint32_t& state) {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

constexpr std::array<RandomBitRow, kRandomRows> BuildBitTable() {
    std::array<RandomBitRow, kRandomRows> table{};
    for (int i = 0; i < kRandomRows; ++i) {
        // Indices run up to 17 + 14 = 31, so each names a bit of the 32-bit seed.
        for (int j = 0; j < kRandomBitsPerRow; ++j) table[i][j] = static_cast<std::uint8_t>(i % 18 + j);
    }
    std::uint32_t state = 0;
    for (int n = 0; n < 10000; ++n) {
        const int row = Step15(state) & 63;
        const int b = Step15(state) % kRandomBitsPerRow;
        const int c = Step15(state) % kRandomBitsPerRow;
        // Swaps stay within a row, keeping its 15 indices distinct; a self-swap still consumes its
        // three draws.
        if (b != c) {
            const std::uint8_t t = table[row][b];
            table[row][b] = table[row][c];
            table[row][c] = t;
        }
    }
    return table;
}

constexpr std::array<RandomBitRow, kRandomRows> kBitTable = BuildBitTable();

bool BuildByteBits() {
    for (int row = 0; row < kRandomRows; ++row) {
        for (int part = 0; part < 4; ++part) {
            for (int value = 0; value < 256; ++value) {
                // Placing the byte alone in its position makes the four byte entries OR to the
                // bits picked from the whole seed.
                const std::uint32_t seed = static_cast<std::uint32_t>(value) << (8 * part);
                std::uint16_t bits = 0;
                for (int k = 0; k < kRandomBitsPerRow; ++k) {
                    if ((seed >> kBitTable[row][k]) & 1u) bits = static_cast<std::uint16_t>(bits | (1u << k));
                }
                gRandomByteBits[row][part][value] = bits;
            }
        }
    }
    return true;
}

}  // namespace

std::uint16_t gRandomByteBits[kRandomRows][4][256];

namespace {
const bool kByteBitsBuilt = BuildByteBits();
}  // namespace

int Rand15() { return Step15(gRandState); }

void SetRand15State(std::uint32_t state) { gRandState = state; }

std::uint32_t NewParticleSeed() {
    const auto a = static_cast<std::uint32_t>(Rand15());
    const auto b = static_cast<std::uint32_t>(Rand15());
    const auto c = static_cast<std::uint32_t>(Rand15());
    // Bits 17..31, 2..16 and 0..1 come from a, b and c; three global draws per call.
    return ((a << 15 | b) << 2) | (c & 3u);
}

const std::array<RandomBitRow, kRandomRows>& RandomBitTable() { return kBitTable; }

// The mask wraps any int, e.g. -1 to 63.
const RandomBitRow& RandomBitTableRow(int row) { return kBitTable[static_cast<std::size_t>(row & (kRandomRows - 1))]; }

}  // namespace Particle
