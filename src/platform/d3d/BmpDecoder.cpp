// BMP: the core (12-byte) header and the 40-, 56-, 108- and 124-byte info headers; 1-, 4- and 8-bit
// colour tables, 24-bit B, G, R, and 16- and 32-bit pixels by their channel masks. Run-length and embedded
// compressed forms are refused. Rows run bottom first unless the height is negative.

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/d3d/ImageByteReader.h"
#include "platform/d3d/ImageDecoders.h"

namespace {

constexpr std::uint32_t kBmpFileHeaderBytes = 14;

struct BmpMasks {
    std::uint32_t r = 0, g = 0, b = 0, a = 0;
};

// The masks a plain (uncompressed) file implies. 32-bit files of this kind often leave the fourth byte
// zero, so their alpha counts only where some pixel sets it (zeroAlphaMeansOpaque).
void BmpDefaultMasks(int bits, BmpMasks& m, bool& zeroAlphaMeansOpaque) {
    if (bits == 16) {
        m.r = 0x7C00, m.g = 0x3E0, m.b = 0x1F;
    } else if (bits == 32) {
        m = {0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u};
        zeroAlphaMeansOpaque = true;
    } else {
        m = {};
    }
}

// One masked channel as a byte: its top bits (at most 8) widened by repeating them, so that a full
// channel of any width reads 255.
struct BmpChannel {
    std::uint32_t mask = 0;
    int shift = 0, bits = 0;

    explicit BmpChannel(std::uint32_t m)
        : mask(m), shift(m ? 31 - std::countl_zero(m) - 7 : 0), bits(std::popcount(m)) {}

    std::uint8_t From(std::uint32_t v) const {
        static constexpr std::uint32_t kMul[9] = {0, 0xFF, 0x55, 0x49, 0x11, 0x21, 0x41, 0x81, 0x01};
        static constexpr int kShift[9] = {0, 0, 0, 1, 0, 2, 4, 6, 0};
        if (bits == 0) return 0;
        v &= mask;
        v = shift < 0 ? v << -shift : v >> shift;
        v >>= 8 - bits;
        return static_cast<std::uint8_t>((v * kMul[bits]) >> kShift[bits]);
    }
};

bool ReadBmp(const std::uint8_t* data, std::size_t size, const ImageLimits& limits, bool headerOnly,
             DecodedImage& out) {
    CImageByteReader in(data, size);
    if (in.U8() != 'B' || in.U8() != 'M') return false;
    in.Skip(8);  // file size and reserved words
    const std::uint32_t offset = in.U32();
    const std::uint32_t headerBytes = in.U32();
    if (!in.Ok() ||
        (headerBytes != 12 && headerBytes != 40 && headerBytes != 56 && headerBytes != 108 && headerBytes != 124))
        return false;
    std::int64_t width = 0, height = 0;
    if (headerBytes == 12) {
        width = in.U16();
        height = in.U16();
    } else {
        width = in.I32();
        height = in.I32();
    }
    if (in.U16() != 1) return false;  // planes
    const int bits = in.U16();
    std::uint32_t compression = 0;
    BmpMasks masks;
    bool zeroAlphaMeansOpaque = false;
    std::uint32_t maskBytesAfterHeader = 0;
    if (headerBytes != 12) {
        compression = in.U32();
        // 1 and 2 are run-length, 4 and up embed JPEG or PNG; 3 gives the masks of 16- or 32-bit pixels.
        if (compression != 0 && compression != 3) return false;
        if (compression == 3 && bits != 16 && bits != 32) return false;
        in.Skip(20);  // image size, resolution, colours used and important
        if (headerBytes >= 108) {
            masks = {in.U32(), in.U32(), in.U32(), in.U32()};
            if (compression != 3) BmpDefaultMasks(bits, masks, zeroAlphaMeansOpaque);
        } else if (bits == 16 || bits == 32) {
            if (compression == 0) {
                BmpDefaultMasks(bits, masks, zeroAlphaMeansOpaque);
            } else {
                // A 40-byte header is followed by three masks; the 56-byte one holds all four.
                masks = {in.U32(), in.U32(), in.U32(), headerBytes == 56 ? in.U32() : 0u};
                if (headerBytes == 40) maskBytesAfterHeader = 12;
                if (masks.r == masks.g && masks.g == masks.b) return false;
            }
        }
    }
    if (!in.Ok()) return false;
    const bool topFirst = height < 0;
    if (topFirst) height = -height;
    if (width <= 0 || !limits.Allow(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)))
        return false;
    const int channels = (bits == 24 && masks.a == 0xFF000000u) ? 3 : masks.a ? 4 : 3;
    out.width = static_cast<std::uint32_t>(width);
    out.height = static_cast<std::uint32_t>(height);
    out.channels = channels;
    if (headerOnly) return true;

    const std::uint64_t headerEnd = kBmpFileHeaderBytes + headerBytes + maskBytesAfterHeader;
    const std::size_t w = out.width, h = out.height;
    std::uint64_t rowBytes = 0;
    std::uint8_t palette[256][4] = {};
    std::size_t paletteSize = 0;
    if (bits < 16) {
        if (bits != 1 && bits != 4 && bits != 8) return false;
        // The colour table fills the space between the header and the pixels.
        const std::uint64_t entryBytes = headerBytes == 12 ? 3 : 4;
        if (!in.Seek(headerEnd) || offset <= headerEnd) return false;
        paletteSize = static_cast<std::size_t>(std::min<std::uint64_t>((offset - headerEnd) / entryBytes, 256));
        if (paletteSize == 0) return false;
        for (std::size_t i = 0; i < paletteSize; ++i) {
            const std::uint8_t* e = in.Take(entryBytes);
            if (e == nullptr) return false;
            palette[i][0] = e[2], palette[i][1] = e[1], palette[i][2] = e[0], palette[i][3] = 255;
        }
        rowBytes = (static_cast<std::uint64_t>(w) * bits + 7) / 8;
    } else {
        if (bits != 16 && bits != 24 && bits != 32) return false;
        if (bits != 24 && (masks.r == 0 || masks.g == 0 || masks.b == 0)) return false;
        for (std::uint32_t m : {masks.r, masks.g, masks.b, masks.a})
            if (std::popcount(m) > 8) return false;
        if (offset < headerEnd) return false;
        rowBytes = static_cast<std::uint64_t>(w) * (bits / 8);
    }
    if (!in.Seek(offset)) return false;
    const std::uint64_t pad = (4 - rowBytes % 4) % 4;

    const BmpChannel r(masks.r), g(masks.g), b(masks.b), a(masks.a);
    const bool plain32 =
        bits == 32 && masks.r == 0xFF0000u && masks.g == 0xFF00u && masks.b == 0xFFu && masks.a == 0xFF000000u;
    bool anyAlpha = false;
    out.rgba.assign(w * h * 4, 0);
    for (std::size_t row = 0; row < h; ++row) {
        const std::uint8_t* src = in.Take(rowBytes);
        if (src == nullptr) return false;
        // The last row's padding is often left out.
        if (row + 1 < h && !in.Skip(pad)) return false;
        std::uint8_t* dst = &out.rgba[(topFirst ? row : h - 1 - row) * w * 4];
        for (std::size_t x = 0; x < w; ++x, dst += 4) {
            if (bits < 16) {
                const std::size_t bit = x * static_cast<std::size_t>(bits);
                const std::uint32_t index =
                    (src[bit / 8] >> (8 - bits - static_cast<int>(bit % 8))) & ((1u << bits) - 1u);
                if (index >= paletteSize) return false;
                std::memcpy(dst, palette[index], 4);
            } else if (bits == 24 || plain32) {
                const std::uint8_t* p = src + x * static_cast<std::size_t>(bits / 8);
                dst[0] = p[2], dst[1] = p[1], dst[2] = p[0];
                dst[3] = bits == 32 && channels == 4 ? p[3] : 255;
            } else {
                const std::uint8_t* p = src + x * static_cast<std::size_t>(bits / 8);
                std::uint32_t v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
                if (bits == 32)
                    v |= (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
                dst[0] = r.From(v), dst[1] = g.From(v), dst[2] = b.From(v);
                dst[3] = channels == 4 ? a.From(v) : 255;
            }
            anyAlpha = anyAlpha || dst[3] != 0;
        }
    }
    if (zeroAlphaMeansOpaque && !anyAlpha)
        for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    return true;
}

}  // namespace

bool DecodeBmp(const std::uint8_t* data, std::size_t size, const ImageLimits& limits, bool headerOnly,
               DecodedImage& out) {
    if (ReadBmp(data, size, limits, headerOnly, out)) return true;
    out = DecodedImage{};
    return false;
}
