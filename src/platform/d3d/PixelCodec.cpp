/*
 * Converts pixels between Direct3D 9 surface formats and a common four-float Rgba form, in both
 * directions. A format is looked up in one of two constexpr tables. Packed integer formats are
 * read as one little-endian word, with each channel a bit field scaled by its maximum. Float
 * formats copy halves or singles component by component. DXT formats go through 4x4 blocks:
 * decoding expands endpoint palettes, and encoding picks the two farthest-apart pixels as
 * endpoints and gives each pixel the nearest entry. DecodePixels and EncodePixels try the DXT
 * formats first, then the packed table, then the float table, then A8 and G16R16, and share no
 * mutable state.
 */
#include "platform/d3d/PixelCodec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// ---- formats with whole-byte pixels and integer channels ----

struct Channel {
    // Position of the field's lowest bit within the little-endian pixel word.
    std::uint8_t shift = 0;
    std::uint8_t bits = 0;  // 0: the format lacks the channel
};

// One row of kPacked: a format whose whole pixel is one little-endian integer, with each channel a
// bit field inside it.
struct PackedFormat {
    D3DFORMAT format;
    // Pixel size in bytes; LoadLE and StoreLE handle exactly this many, and every row uses at most
    // eight.
    UINT bytes;
    Channel r, g, b, a, x;  // for luminance formats r holds L
    // When set, g and b have zero width: decoding copies r into them, and encoding stores
    // Luminance of the colour in r.
    bool luminance;
};

// clang-format off
constexpr std::array<PackedFormat, 19> kPacked = {{
    //  format               bytes  r         g         b         a         x         luminance
    {D3DFMT_A8R8G8B8,        4, {16, 8},  {8, 8},   {0, 8},   {24, 8},  {},       false},
    {D3DFMT_X8R8G8B8,        4, {16, 8},  {8, 8},   {0, 8},   {},       {24, 8},  false},
    {D3DFMT_A8B8G8R8,        4, {0, 8},   {8, 8},   {16, 8},  {24, 8},  {},       false},
    {D3DFMT_X8B8G8R8,        4, {0, 8},   {8, 8},   {16, 8},  {},       {24, 8},  false},
    {D3DFMT_R8G8B8,          3, {16, 8},  {8, 8},   {0, 8},   {},       {},       false},
    {D3DFMT_R5G6B5,          2, {11, 5},  {5, 6},   {0, 5},   {},       {},       false},
    {D3DFMT_X1R5G5B5,        2, {10, 5},  {5, 5},   {0, 5},   {},       {15, 1},  false},
    {D3DFMT_A1R5G5B5,        2, {10, 5},  {5, 5},   {0, 5},   {15, 1},  {},       false},
    {D3DFMT_A4R4G4B4,        2, {8, 4},   {4, 4},   {0, 4},   {12, 4},  {},       false},
    {D3DFMT_X4R4G4B4,        2, {8, 4},   {4, 4},   {0, 4},   {},       {12, 4},  false},
    {D3DFMT_R3G3B2,          1, {5, 3},   {2, 3},   {0, 2},   {},       {},       false},
    {D3DFMT_A8R3G3B2,        2, {5, 3},   {2, 3},   {0, 2},   {8, 8},   {},       false},
    {D3DFMT_A2B10G10R10,     4, {0, 10},  {10, 10}, {20, 10}, {30, 2},  {},       false},
    {D3DFMT_A2R10G10B10,     4, {20, 10}, {10, 10}, {0, 10},  {30, 2},  {},       false},
    {D3DFMT_A16B16G16R16,    8, {0, 16},  {16, 16}, {32, 16}, {48, 16}, {},       false},
    {D3DFMT_L8,              1, {0, 8},   {},       {},       {},       {},       true},
    {D3DFMT_A8L8,            2, {0, 8},   {},       {},       {8, 8},   {},       true},
    {D3DFMT_A4L4,            1, {0, 4},   {},       {},       {4, 4},   {},       true},
    {D3DFMT_L16,             2, {0, 16},  {},       {},       {},       {},       true},
}};
// clang-format on

// A8 and G16R16 read their missing colour channels differently from the table's default, so they are
// handled beside it.
const PackedFormat* FindPacked(D3DFORMAT format) {
    // Linear search; nullptr means the caller goes on to test the float table and the special
    // cases.
    for (const PackedFormat& p : kPacked)
        if (p.format == format) return &p;
    return nullptr;
}

// Assembles bytes least significant first, matching the little-endian layout without needing
// aligned reads; callers pass at most 8 bytes.
std::uint64_t LoadLE(const BYTE* p, UINT bytes) {
    std::uint64_t v = 0;
    for (UINT i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

void StoreLE(BYTE* p, UINT bytes, std::uint64_t v) {
    for (UINT i = 0; i < bytes; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

// All-ones value of the given width; the 64 guard avoids shifting 1 by 64, and a width of 0 gives
// 0.
std::uint64_t Mask(std::uint8_t bits) { return bits >= 64 ? ~0ull : (1ull << bits) - 1; }

// Divides the field by its maximum, so a 5-bit field holding 16 reads 16/31 ≈ 0.516; where a
// channel can be absent, callers check its width before calling.
float Unpack(std::uint64_t v, Channel c) {
    return static_cast<float>((v >> c.shift) & Mask(c.bits)) / static_cast<float>(Mask(c.bits));
}

std::uint64_t Pack(float f, Channel c) {
    if (c.bits == 0) return 0;
    const float max = static_cast<float>(Mask(c.bits));
    const float clamped = std::clamp(std::isnan(f) ? 0.0f : f, 0.0f, 1.0f);
    return static_cast<std::uint64_t>(clamped * max + 0.5f) << c.shift;
}

// Luminance of a colour, with the weights of the television primaries.
float Luminance(const Rgba& p) { return 0.2125f * p.r + 0.7154f * p.g + 0.0721f * p.b; }

Rgba DecodePacked(const PackedFormat& f, const BYTE* p) {
    const std::uint64_t v = LoadLE(p, f.bytes);
    Rgba out;
    out.r = Unpack(v, f.r);
    if (f.luminance) {
        out.g = out.b = out.r;
    } else {
        out.g = Unpack(v, f.g);
        out.b = Unpack(v, f.b);
    }
    // A format without alpha reads as opaque.
    out.a = f.a.bits != 0 ? Unpack(v, f.a) : 1.0f;
    return out;
}

// Builds the full word before storing it once; X bits are forced to ones, so X8R8G8B8 always gets
// 0xFF in its top byte.
void EncodePacked(const PackedFormat& f, const Rgba& p, BYTE* out) {
    std::uint64_t v = Pack(f.luminance ? Luminance(p) : p.r, f.r);
    if (!f.luminance) v |= Pack(p.g, f.g) | Pack(p.b, f.b);
    v |= Pack(p.a, f.a);
    if (f.x.bits != 0) v |= Mask(f.x.bits) << f.x.shift;
    StoreLE(out, f.bytes, v);
}

// ---- float formats ----

struct FloatFormat {
    D3DFORMAT format;
    UINT components;  // r, g, b, a in that order in memory
    // True for 16-bit halves, which go through HalfToFloat and FloatToHalf; false for 32-bit
    // floats, which are copied bit for bit.
    bool half;
};

constexpr std::array<FloatFormat, 6> kFloats = {{
    {D3DFMT_R16F, 1, true},
    {D3DFMT_G16R16F, 2, true},
    {D3DFMT_A16B16G16R16F, 4, true},
    {D3DFMT_R32F, 1, false},
    {D3DFMT_G32R32F, 2, false},
    {D3DFMT_A32B32G32R32F, 4, false},
}};

// Same linear lookup as FindPacked, over the float table.
const FloatFormat* FindFloat(D3DFORMAT format) {
    for (const FloatFormat& f : kFloats)
        if (f.format == format) return &f;
    return nullptr;
}

// Rebuilds an IEEE single from a half. The sign moves from bit 15 to bit 31, the 10-bit mantissa
// moves up 13 bits, and a normal exponent gains 112 (127 - 15). For example, 0x3C00 has exponent
// 15, which becomes 127, and mantissa 0, giving 1.0.
float HalfToFloat(std::uint16_t h) {
    const std::uint32_t sign = static_cast<std::uint32_t>(h & 0x8000u) << 16;
    const std::uint32_t exponent = (h >> 10) & 0x1Fu;
    std::uint32_t mantissa = h & 0x3FFu;
    std::uint32_t bits;
    // All-ones exponent: infinity when the mantissa is zero, otherwise NaN with its mantissa bits
    // kept.
    if (exponent == 0x1F) {
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else if (exponent != 0) {
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        bits = sign;
    } else {
        // Subnormal: shift the mantissa up until its leading one becomes the implicit bit.
        std::uint32_t e = 113;
        // A half subnormal is mantissa * 2^-24. Each shift lowers the exponent from 113 (127 - 14)
        // by one. For mantissa 1, ten shifts give e = 103, so 2^(103-127) = 2^-24.
        while ((mantissa & 0x400u) == 0) {
            mantissa <<= 1;
            --e;
        }
        bits = sign | (e << 23) | ((mantissa & 0x3FFu) << 13);
    }
    return std::bit_cast<float>(bits);
}

// Rebases the exponent from bias 127 to bias 15, keeps the top 10 mantissa bits and rounds the 13
// dropped bits to nearest even.
std::uint16_t FloatToHalf(float f) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(f);
    const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    const std::uint32_t mantissa = bits & 0x7FFFFFu;
    // Infinity stays infinity; a NaN gets mantissa bit 9 set, so its mantissa can never become
    // zero and turn into infinity.
    if (exponent == 0xFF) return static_cast<std::uint16_t>(sign | 0x7C00u | (mantissa != 0 ? 0x200u : 0u));
    const int e = static_cast<int>(exponent) - 127 + 15;
    // Too large for a half's exponent range, so the result is signed infinity.
    if (e >= 0x1F) return static_cast<std::uint16_t>(sign | 0x7C00u);
    if (e <= 0) {
        // e below -10 means a magnitude under 2^-25, half the smallest subnormal, which rounds to
        // signed zero.
        if (e < -10) return sign;
        // Subnormal half: the implicit bit joins the mantissa, rounded to nearest even.
        const std::uint32_t m = mantissa | 0x800000u;
        // The value is m * 2^(e-14) half-subnormal steps. For 2^-24, e = -9 and the shift is 23,
        // so half = 1. For exactly 2^-25, the remainder equals halfway and half is even, so it
        // stays 0.
        const int shift = 14 - e;
        std::uint32_t half = m >> shift;
        const std::uint32_t rest = m & ((1u << shift) - 1);
        const std::uint32_t halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1u) != 0)) ++half;
        return static_cast<std::uint16_t>(sign | half);
    }
    // e sits above the 10 mantissa bits; for 1.0, e = 15, which gives 0x3C00.
    std::uint32_t half = (static_cast<std::uint32_t>(e) << 10) | (mantissa >> 13);
    const std::uint32_t rest = mantissa & 0x1FFFu;
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u) != 0)) ++half;  // may carry into the exponent: right
    return static_cast<std::uint16_t>(sign | half);
}

Rgba DecodeFloat(const FloatFormat& f, const BYTE* p) {
    // Components the format lacks read as 1, so R16F decodes to (r, 1, 1, 1).
    std::array<float, 4> c = {1.0f, 1.0f, 1.0f, 1.0f};
    for (UINT i = 0; i < f.components; ++i) {
        if (f.half) {
            c[i] = HalfToFloat(static_cast<std::uint16_t>(LoadLE(p + 2 * i, 2)));
        } else {
            c[i] = std::bit_cast<float>(static_cast<std::uint32_t>(LoadLE(p + 4 * i, 4)));
        }
    }
    return {c[0], c[1], c[2], c[3]};
}

// Only the format's leading components are written, and no clamping is done; the rest of p is
// dropped.
void EncodeFloat(const FloatFormat& f, const Rgba& p, BYTE* out) {
    const std::array<float, 4> c = {p.r, p.g, p.b, p.a};
    for (UINT i = 0; i < f.components; ++i) {
        if (f.half) {
            StoreLE(out + 2 * i, 2, FloatToHalf(c[i]));
        } else {
            StoreLE(out + 4 * i, 4, std::bit_cast<std::uint32_t>(c[i]));
        }
    }
}

// ---- DXT blocks ----

bool IsDxt(D3DFORMAT f) {
    return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5;
}

// DXT1 holds only the 8-byte colour block; DXT2..5 put 8 bytes of alpha before it, 16 in all.
UINT DxtBlockBytes(D3DFORMAT f) { return f == D3DFMT_DXT1 ? 8 : 16; }

// Divides each 5-6-5 field by its maximum, so 0xFFFF is exactly white; endpoints are always
// opaque.
Rgba From565(std::uint16_t c) {
    return {static_cast<float>((c >> 11) & 0x1F) / 31.0f, static_cast<float>((c >> 5) & 0x3F) / 63.0f,
            static_cast<float>(c & 0x1F) / 31.0f, 1.0f};
}

// Goes through Pack, so endpoints are clamped and rounded like the packed formats.
std::uint16_t To565(const Rgba& p) {
    return static_cast<std::uint16_t>(Pack(p.r, {11, 5}) | Pack(p.g, {5, 6}) | Pack(p.b, {0, 5}));
}

Rgba Mix(const Rgba& x, const Rgba& y, float wx, float wy) {
    return {x.r * wx + y.r * wy, x.g * wx + y.g * wy, x.b * wx + y.b * wy, x.a * wx + y.a * wy};
}

// The four colours of a colour block. Three-colour mode (first endpoint not above the second) makes the
// last entry transparent black; DXT2..5 always use four colours.
std::array<Rgba, 4> Palette(std::uint16_t c0, std::uint16_t c1, bool allowThreeColour) {
    const Rgba a = From565(c0), b = From565(c1);
    // Four-colour mode: the two middle entries blend the endpoints in thirds.
    if (c0 > c1 || !allowThreeColour) {
        return {a, b, Mix(a, b, 2.0f / 3.0f, 1.0f / 3.0f), Mix(a, b, 1.0f / 3.0f, 2.0f / 3.0f)};
    }
    // Three-colour mode: a midpoint and transparent black.
    return {a, b, Mix(a, b, 0.5f, 0.5f), Rgba{0, 0, 0, 0}};
}

// With a0 > a1, six steps are interpolated in sevenths; for example, 255 and 0 give v[2] = 6/7.
// Otherwise four steps are interpolated in fifths, and entries 6 and 7 are fixed at 0 and 1.
std::array<float, 8> AlphaPalette(BYTE a0, BYTE a1) {
    std::array<float, 8> v{};
    const float f0 = static_cast<float>(a0) / 255.0f, f1 = static_cast<float>(a1) / 255.0f;
    v[0] = f0;
    v[1] = f1;
    if (a0 > a1) {
        for (int i = 1; i <= 6; ++i)
            v[static_cast<std::size_t>(i + 1)] = (f0 * static_cast<float>(7 - i) + f1 * static_cast<float>(i)) / 7.0f;
    } else {
        for (int i = 1; i <= 4; ++i)
            v[static_cast<std::size_t>(i + 1)] = (f0 * static_cast<float>(5 - i) + f1 * static_cast<float>(i)) / 5.0f;
        v[6] = 0.0f;
        v[7] = 1.0f;
    }
    return v;
}

// The 16 pixels of one block, row by row.
void DecodeBlock(D3DFORMAT f, const BYTE* block, std::array<Rgba, 16>& px) {
    // DXT2..5 keep alpha in the first 8 bytes and colour in the second.
    const BYTE* colour = f == D3DFMT_DXT1 ? block : block + 8;
    const auto c0 = static_cast<std::uint16_t>(LoadLE(colour, 2));
    const auto c1 = static_cast<std::uint16_t>(LoadLE(colour + 2, 2));
    const auto indices = static_cast<std::uint32_t>(LoadLE(colour + 4, 4));
    // Only DXT1 can switch to three-colour mode.
    const std::array<Rgba, 4> palette = Palette(c0, c1, f == D3DFMT_DXT1);
    // Two bits per pixel, pixel 0 in the lowest bits, row by row, left to right.
    for (UINT i = 0; i < 16; ++i) px[i] = palette[(indices >> (2 * i)) & 3u];
    if (f == D3DFMT_DXT2 || f == D3DFMT_DXT3) {
        const std::uint64_t alpha = LoadLE(block, 8);
        // Explicit 4-bit alpha, pixel 0 in the low nibble; 15 reads as 1.0.
        for (UINT i = 0; i < 16; ++i) px[i].a = static_cast<float>((alpha >> (4 * i)) & 0xFu) / 15.0f;
    } else if (f == D3DFMT_DXT4 || f == D3DFMT_DXT5) {
        const std::array<float, 8> alphas = AlphaPalette(block[0], block[1]);
        // 48 bits of 3-bit indices follow the two endpoint bytes.
        const std::uint64_t bits = LoadLE(block + 2, 6);
        for (UINT i = 0; i < 16; ++i) px[i].a = alphas[(bits >> (3 * i)) & 7u];
    }
}

// Squared RGB distance; alpha plays no part in choosing colour endpoints or entries.
float Distance2(const Rgba& x, const Rgba& y) {
    const float dr = x.r - y.r, dg = x.g - y.g, db = x.b - y.b;
    return dr * dr + dg * dg + db * db;
}

// Colour endpoints are the two pixels of the block farthest apart; each pixel takes the nearest palette
// entry. Simple, and exact for blocks of one or two colours.
void EncodeColourBlock(const std::array<Rgba, 16>& px, bool dxt1, BYTE* out) {
    // In DXT1, a pixel with alpha below one half becomes the transparent entry of three-colour mode.
    bool transparent = false;
    Rgba lo{}, hi{};
    // Below zero, so the first pair tried (a pixel with itself, distance 0) sets the endpoints
    // even in a flat block. When every pixel is transparent, no pair is tried and both endpoints
    // stay black.
    float widest = -1.0f;
    for (UINT i = 0; i < 16; ++i) {
        if (dxt1 && px[i].a < 0.5f) {
            transparent = true;
            continue;
        }
        for (UINT j = i; j < 16; ++j) {
            if (dxt1 && px[j].a < 0.5f) continue;
            const float d = Distance2(px[i], px[j]);
            if (d > widest) widest = d, hi = px[i], lo = px[j];
        }
    }
    std::uint16_t c0 = To565(hi), c1 = To565(lo);
    // Endpoint order selects the mode: transparent pixels need three-colour mode (c0 <= c1), and
    // any other block wants four-colour mode (c0 >= c1).
    if (transparent) {
        if (c0 > c1) std::swap(c0, c1);
    } else if (c0 < c1) {
        std::swap(c0, c1);
    }
    const std::array<Rgba, 4> palette = Palette(c0, c1, dxt1);
    std::uint32_t indices = 0;
    for (UINT i = 0; i < 16; ++i) {
        std::uint32_t best = 0;
        if (transparent && px[i].a < 0.5f) {
            best = 3;
        } else {
            // Entry 3 is excluded when it is transparent black: either because transparent pixels
            // are present, or because equal endpoints also put DXT1 into three-colour mode. With
            // equal endpoints, the excluded entry would be no nearer anyway.
            const UINT choices = transparent || c0 == c1 ? 3 : 4;
            float bestDistance = Distance2(px[i], palette[0]);
            for (UINT k = 1; k < choices; ++k) {
                const float d = Distance2(px[i], palette[k]);
                if (d < bestDistance) bestDistance = d, best = k;
            }
        }
        // Same two-bit layout that DecodeBlock reads.
        indices |= best << (2 * i);
    }
    StoreLE(out, 2, c0);
    StoreLE(out + 2, 2, c1);
    StoreLE(out + 4, 4, indices);
}

void EncodeBlock(D3DFORMAT f, const std::array<Rgba, 16>& px, BYTE* out) {
    if (f == D3DFMT_DXT1) {
        EncodeColourBlock(px, true, out);
        return;
    }
    if (f == D3DFMT_DXT2 || f == D3DFMT_DXT3) {
        std::uint64_t alpha = 0;
        // Four bits per pixel; alpha 0.5 packs to 0.5*15+0.5 = 8.
        for (UINT i = 0; i < 16; ++i) alpha |= Pack(px[i].a, {0, 4}) << (4 * i);
        StoreLE(out, 8, alpha);
    } else {
        // Start inverted, so the first pixel sets both.
        auto lo = static_cast<BYTE>(255), hi = static_cast<BYTE>(0);
        for (const Rgba& p : px) {
            const auto a = static_cast<BYTE>(Pack(p.a, {0, 8}));
            lo = std::min(lo, a);
            hi = std::max(hi, a);
        }
        // Eight-value mode needs the first endpoint above the second; a flat block uses index 0 only.
        const std::array<float, 8> alphas = AlphaPalette(hi, lo);
        std::uint64_t bits = 0;
        for (UINT i = 0; i < 16; ++i) {
            std::uint64_t best = 0;
            float bestDistance = std::fabs(px[i].a - alphas[0]);
            for (UINT k = 1; k < 8 && hi != lo; ++k) {
                const float d = std::fabs(px[i].a - alphas[k]);
                if (d < bestDistance) bestDistance = d, best = k;
            }
            bits |= best << (3 * i);
        }
        // The larger endpoint goes first, so the block decodes in eight-value mode unless the
        // values are equal, in which case only index 0 is used.
        out[0] = hi;
        out[1] = lo;
        StoreLE(out + 2, 6, bits);
    }
    // The colour half of DXT2..5 never uses three-colour mode.
    EncodeColourBlock(px, false, out + 8);
}

}  // namespace

// A8 and G16R16 are listed apart because they are handled outside both tables.
bool CanDecodePixels(D3DFORMAT format) {
    return FindPacked(format) != nullptr || FindFloat(format) != nullptr || IsDxt(format) || format == D3DFMT_A8 ||
           format == D3DFMT_G16R16;
}

// Every decode branch has a matching encode branch, so the two sets are the same.
bool CanEncodePixels(D3DFORMAT format) { return CanDecodePixels(format); }

bool DecodePixels(D3DFORMAT format, const BYTE* src, UINT pitch, UINT width, UINT height, std::vector<Rgba>& out) {
    // Sized and zero-filled first, so DXT pixels outside any block, and a format rejected partway
    // through, leave zeros.
    out.assign(static_cast<std::size_t>(width) * height, Rgba{});
    if (IsDxt(format)) {
        std::array<Rgba, 16> px;
        // Rounds up so partial edge blocks are read; width 6 gives 2 block columns. pitch here
        // separates block rows.
        for (UINT by = 0; by < (height + 3) / 4; ++by) {
            for (UINT bx = 0; bx < (width + 3) / 4; ++bx) {
                DecodeBlock(format, src + static_cast<std::size_t>(by) * pitch + bx * DxtBlockBytes(format), px);
                for (UINT i = 0; i < 16; ++i) {
                    const UINT x = bx * 4 + i % 4, y = by * 4 + i / 4;
                    // Pixels of a partial block that fall outside the image are dropped.
                    if (x < width && y < height) out[static_cast<std::size_t>(y) * width + x] = px[i];
                }
            }
        }
        return true;
    }
    const PackedFormat* packed = FindPacked(format);
    const FloatFormat* floats = FindFloat(format);
    for (UINT y = 0; y < height; ++y) {
        const BYTE* row = src + static_cast<std::size_t>(y) * pitch;
        Rgba* dst = out.data() + static_cast<std::size_t>(y) * width;
        for (UINT x = 0; x < width; ++x) {
            // The table lookups happen once above; each pixel takes the first branch that matches.
            if (packed != nullptr) {
                dst[x] = DecodePacked(*packed, row + x * packed->bytes);
            } else if (floats != nullptr) {
                dst[x] = DecodeFloat(*floats, row + x * floats->components * (floats->half ? 2 : 4));
            } else if (format == D3DFMT_A8) {
                // Alpha-only: colour reads 0.
                dst[x] = {0, 0, 0, static_cast<float>(row[x]) / 255.0f};
            } else if (format == D3DFMT_G16R16) {
                const std::uint64_t v = LoadLE(row + x * 4, 4);
                // Red is in the low 16 bits and green in the high 16; blue and alpha read as 1.
                dst[x] = {Unpack(v, {0, 16}), Unpack(v, {16, 16}), 1.0f, 1.0f};
            } else {
                return false;
            }
        }
    }
    return true;
}

bool EncodePixels(D3DFORMAT format, const std::vector<Rgba>& pixels, UINT width, UINT height, BYTE* dst, UINT pitch) {
    // Checks the input length before anything is written to dst.
    if (pixels.size() < static_cast<std::size_t>(width) * height) return false;
    if (IsDxt(format)) {
        std::array<Rgba, 16> px;
        for (UINT by = 0; by < (height + 3) / 4; ++by) {
            for (UINT bx = 0; bx < (width + 3) / 4; ++bx) {
                for (UINT i = 0; i < 16; ++i) {
                    // Clamping to the last column and row repeats edge pixels; with width 6, block
                    // column 1 reads x = 4, 5, 5, 5.
                    const UINT x = std::min(bx * 4 + i % 4, width - 1), y = std::min(by * 4 + i / 4, height - 1);
                    px[i] = pixels[static_cast<std::size_t>(y) * width + x];
                }
                EncodeBlock(format, px, dst + static_cast<std::size_t>(by) * pitch + bx * DxtBlockBytes(format));
            }
        }
        return true;
    }
    const PackedFormat* packed = FindPacked(format);
    const FloatFormat* floats = FindFloat(format);
    for (UINT y = 0; y < height; ++y) {
        BYTE* row = dst + static_cast<std::size_t>(y) * pitch;
        const Rgba* src = pixels.data() + static_cast<std::size_t>(y) * width;
        for (UINT x = 0; x < width; ++x) {
            if (packed != nullptr) {
                EncodePacked(*packed, src[x], row + x * packed->bytes);
            } else if (floats != nullptr) {
                EncodeFloat(*floats, src[x], row + x * floats->components * (floats->half ? 2 : 4));
            } else if (format == D3DFMT_A8) {
                // Only alpha is stored; colour is dropped.
                row[x] = static_cast<BYTE>(Pack(src[x].a, {0, 8}));
            } else if (format == D3DFMT_G16R16) {
                // Red goes to the low 16 bits and green to the high 16, mirroring the decode.
                StoreLE(row + x * 4, 4, Pack(src[x].r, {0, 16}) | Pack(src[x].g, {16, 16}));
            } else {
                return false;
            }
        }
    }
    return true;
}

D3DCOLOR ToD3DColor(const Rgba& p) {
    // A8R8G8B8 layout: alpha in the top byte, blue in the lowest.
    return static_cast<D3DCOLOR>(Pack(p.a, {24, 8}) | Pack(p.r, {16, 8}) | Pack(p.g, {8, 8}) | Pack(p.b, {0, 8}));
}

// Each byte is divided by 255, so ToD3DColor of the result gives back the same colour.
Rgba FromD3DColor(D3DCOLOR c) {
    return {static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
            static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>(c >> 24) / 255.0f};
}
