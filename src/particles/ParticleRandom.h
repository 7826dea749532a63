#pragma once

// The particle library's random streams. All randomness comes from one global 15-bit generator and one
// fixed table that picks, per row, 15 bits of a particle's 32-bit seed. A (row, seed) pair therefore
// always yields the same value, so a particle's random size or colour stays fixed over its life without
// any stored random state.

#include <array>
#include <cstdint>

namespace Particle {

inline constexpr int kRandomRows = 64;
inline constexpr int kRandomBitsPerRow = 15;

// Next draw of the global generator: state = state * 214013 + 2531011, returns bits 16..30 of the state.
int Rand15();
// Sets the global generator's state (0 when the program starts).
void SetRand15State(std::uint32_t state);

// Three draws a, b, c give ((a << 15 | b) << 2) | (c & 3).
std::uint32_t NewParticleSeed();

using RandomBitRow = std::array<std::uint8_t, kRandomBitsPerRow>;

// The bit-index table: row i, column j starts as (i mod 18) + j, then 10000 column swaps drawn from a
// private generator of the same formula seeded with 0.
const std::array<RandomBitRow, kRandomRows>& RandomBitTable();
// One row of the table; the row number wraps as it does in RandomBits15.
const RandomBitRow& RandomBitTableRow(int row);

// Per row and seed byte, the 15-bit contribution of that byte to RandomBits15, built from the bit table
// when the program starts: a value is the OR of four lookups instead of fifteen bit moves, which matters
// because every random parameter of every particle is drawn this way each frame.
extern std::uint16_t gRandomByteBits[kRandomRows][4][256];

// A 15-bit number whose bit k is bit table[row][k] of the seed.
inline int RandomBits15(int row, std::uint32_t seed) {
    const auto& t = gRandomByteBits[row & (kRandomRows - 1)];
    return t[0][seed & 0xFFu] | t[1][(seed >> 8) & 0xFFu] | t[2][(seed >> 16) & 0xFFu] | t[3][seed >> 24];
}

// r = RandomBits15(row, seed) * 32769 / 2^30, in [0, 1].
inline float RandomValue(int row, std::uint32_t seed) {
    return static_cast<float>(static_cast<double>(RandomBits15(row, seed) * 32769) * (1.0 / 1073741824.0));
}

}  // namespace Particle
