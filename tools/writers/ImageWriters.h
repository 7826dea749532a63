#pragma once

// Writers of small image files for tests and fuzz seeds: DDS (2D or cube, 32-, 24-bit, DXT1 or DXT5,
// with mip levels, or one level in any stated layout) and uncompressed TGA. Pixels are filled with a
// recognisable pattern: byte i of a surface is (seed + i) & 0xFF.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace skerrow::writers {

inline void PutLE32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

enum class DdsKind { ARGB32, XRGB32, RGB24, DXT1, DXT5 };

// A DDS pixel format as a writer states it: flags (0x1 alpha pixels, 0x2 alpha only, 0x4 four
// characters, 0x40 RGB, 0x20000 luminance), the four characters, bits per pixel and the channel masks.
struct DdsPixelFormat {
    std::uint32_t flags = 0, fourCC = 0, bits = 0, r = 0, g = 0, b = 0, a = 0;
};

inline DdsPixelFormat PixelFormatOf(DdsKind kind) {
    switch (kind) {
        case DdsKind::DXT1:
            return {0x4, 0x31545844};
        case DdsKind::DXT5:
            return {0x4, 0x35545844};
        case DdsKind::RGB24:
            return {0x40, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0};
        case DdsKind::XRGB32:
            return {0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0};
        case DdsKind::ARGB32:
        default:
            return {0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
    }
}

// The 128-byte header of a DDS file of `mips` levels (six faces for a cube).
inline std::vector<std::uint8_t> DdsHeader(std::uint32_t w, std::uint32_t h, const DdsPixelFormat& pf,
                                           std::uint32_t mips = 1, bool cube = false) {
    std::vector<std::uint8_t> f = {'D', 'D', 'S', ' '};
    PutLE32(f, 124);
    PutLE32(f, 0x1 | 0x2 | 0x4 | 0x1000 | (mips > 1 ? 0x20000u : 0u));
    PutLE32(f, h);
    PutLE32(f, w);
    PutLE32(f, 0);
    PutLE32(f, 0);
    PutLE32(f, mips);
    for (int i = 0; i < 11; ++i) PutLE32(f, 0);
    PutLE32(f, 32);
    for (std::uint32_t v : {pf.flags, pf.fourCC, pf.bits, pf.r, pf.g, pf.b, pf.a}) PutLE32(f, v);
    PutLE32(f, 0x1000 | (mips > 1 ? 0x400008u : 0u) | (cube ? 0x8u : 0u));
    PutLE32(f, cube ? 0x200u | 0xFC00u : 0u);
    PutLE32(f, 0);
    PutLE32(f, 0);
    PutLE32(f, 0);
    return f;
}

// A DDS file image. `mips` levels are stored (1: none beyond the top); `cube` stores six faces.
inline std::vector<std::uint8_t> MakeDds(std::uint32_t w, std::uint32_t h, DdsKind kind = DdsKind::ARGB32,
                                         std::uint32_t mips = 1, bool cube = false, std::uint8_t seed = 0) {
    std::vector<std::uint8_t> f = DdsHeader(w, h, PixelFormatOf(kind), mips, cube);
    std::uint8_t value = seed;
    for (int face = 0; face < (cube ? 6 : 1); ++face) {
        for (std::uint32_t level = 0; level < mips; ++level) {
            const std::uint32_t lw = (w >> level) ? (w >> level) : 1, lh = (h >> level) ? (h >> level) : 1;
            const std::uint32_t blocks = ((lw + 3) / 4) * ((lh + 3) / 4);
            const std::uint32_t bytes = kind == DdsKind::DXT1    ? blocks * 8
                                        : kind == DdsKind::DXT5  ? blocks * 16
                                        : kind == DdsKind::RGB24 ? lw * lh * 3
                                                                 : lw * lh * 4;
            for (std::uint32_t i = 0; i < bytes; ++i) f.push_back(value++);
        }
    }
    return f;
}

// A one-level DDS file in the layout `pf` whose pixel bytes are given.
inline std::vector<std::uint8_t> MakeDds(std::uint32_t w, std::uint32_t h, const DdsPixelFormat& pf,
                                         const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> f = DdsHeader(w, h, pf);
    f.insert(f.end(), pixels.begin(), pixels.end());
    return f;
}

// An uncompressed 32-bit TGA, rows top first; pixels given as BGRA bytes.
inline std::vector<std::uint8_t> MakeTga(std::uint16_t w, std::uint16_t h, const std::vector<std::uint8_t>& bgra) {
    // Sized once and filled in place: the file is the 18-byte header followed by the pixels.
    std::vector<std::uint8_t> f(18 + bgra.size(), 0);
    f[2] = 2;
    f[12] = static_cast<std::uint8_t>(w), f[13] = static_cast<std::uint8_t>(w >> 8);
    f[14] = static_cast<std::uint8_t>(h), f[15] = static_cast<std::uint8_t>(h >> 8);
    f[16] = 32;
    f[17] = 0x28;
    std::copy(bgra.begin(), bgra.end(), f.begin() + 18);
    return f;
}

inline std::string AsString(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace skerrow::writers
