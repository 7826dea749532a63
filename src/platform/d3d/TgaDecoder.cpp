// TGA: true colour, grey and colour-mapped images, plain or run-length, in either row order.
//
// The layouts follow what the loader has always produced from these files: 8 bits a pixel are grey
// (whatever the image type says), 16 bits are grey and alpha in a grey image and 5-5-5 colour without
// alpha otherwise (writers disagree on the top bit, and honouring it made images vanish), 24 and 32 bits
// are B, G, R (, A). A colour map's entries use the same layouts.

#include <cstring>

#include "platform/d3d/ImageByteReader.h"
#include "platform/d3d/ImageDecoders.h"

namespace {

struct TgaHeader {
    std::uint8_t idLength = 0, mapType = 0, imageType = 0;
    std::uint16_t mapFirst = 0, mapLength = 0;
    std::uint8_t mapBits = 0;
    std::uint16_t width = 0, height = 0;
    std::uint8_t bits = 0, descriptor = 0;
};

// Channels of a stored pixel of `bits`, 0 when the loader takes no such pixel; rgb16 marks 5-5-5 colour.
int TgaChannels(int bits, bool grey, bool& rgb16) {
    rgb16 = false;
    switch (bits) {
        case 8:
            return 1;
        case 16:
            if (grey) return 2;
            rgb16 = true;
            return 3;
        case 15:
            rgb16 = true;
            return 3;
        case 24:
            return 3;
        case 32:
            return 4;
        default:
            return 0;
    }
}

// One stored pixel (or map entry) as R, G, B, A; false when the bytes run out.
bool ReadTgaPixel(CImageByteReader& in, int channels, bool rgb16, std::uint8_t* rgba) {
    if (rgb16) {
        const std::uint16_t v = in.U16();
        rgba[0] = static_cast<std::uint8_t>(((v >> 10) & 31) * 255 / 31);
        rgba[1] = static_cast<std::uint8_t>(((v >> 5) & 31) * 255 / 31);
        rgba[2] = static_cast<std::uint8_t>((v & 31) * 255 / 31);
        rgba[3] = 255;
        return in.Ok();
    }
    const std::uint8_t* p = in.Take(static_cast<std::uint64_t>(channels));
    if (p == nullptr) return false;
    switch (channels) {
        case 1:
            rgba[0] = rgba[1] = rgba[2] = p[0], rgba[3] = 255;
            break;
        case 2:
            rgba[0] = rgba[1] = rgba[2] = p[0], rgba[3] = p[1];
            break;
        case 3:
            rgba[0] = p[2], rgba[1] = p[1], rgba[2] = p[0], rgba[3] = 255;
            break;
        default:
            rgba[0] = p[2], rgba[1] = p[1], rgba[2] = p[0], rgba[3] = p[3];
            break;
    }
    return true;
}

bool ReadTga(const std::uint8_t* data, std::size_t size, const ImageLimits& limits, bool headerOnly,
             DecodedImage& out) {
    CImageByteReader in(data, size);
    TgaHeader h;
    h.idLength = in.U8();
    h.mapType = in.U8();
    h.imageType = in.U8();
    h.mapFirst = in.U16();
    h.mapLength = in.U16();
    h.mapBits = in.U8();
    in.Skip(4);  // the origin on screen
    h.width = in.U16();
    h.height = in.U16();
    h.bits = in.U8();
    h.descriptor = in.U8();
    if (!in.Ok() || h.mapType > 1) return false;

    const bool mapped = h.mapType == 1;
    const bool rle = h.imageType >= 8;
    const int kind = h.imageType & 7;
    if (mapped ? (h.imageType != 1 && h.imageType != 9) || (h.bits != 8 && h.bits != 16)
               : h.imageType != 2 && h.imageType != 3 && h.imageType != 10 && h.imageType != 11)
        return false;
    bool rgb16 = false;
    const int channels = mapped ? TgaChannels(h.mapBits, false, rgb16) : TgaChannels(h.bits, kind == 3, rgb16);
    if (channels == 0 || !limits.Allow(h.width, h.height)) return false;
    out.width = h.width;
    out.height = h.height;
    out.channels = channels;
    if (headerOnly) return true;

    in.Skip(h.idLength);
    // Map entries as R, G, B, A; the entries stand for indices mapFirst .. mapFirst + mapLength - 1.
    std::vector<std::uint8_t> map;
    if (mapped) {
        if (h.mapLength == 0) return false;
        map.resize(static_cast<std::size_t>(h.mapLength) * 4);
        for (std::size_t i = 0; i < h.mapLength; ++i)
            if (!ReadTgaPixel(in, channels, rgb16, &map[i * 4])) return false;
    }
    const int indexBytes = h.bits / 8;
    auto readPixel = [&](std::uint8_t* rgba) {
        if (!mapped) return ReadTgaPixel(in, channels, rgb16, rgba);
        const std::uint32_t index = indexBytes == 1 ? in.U8() : in.U16();
        if (!in.Ok() || index < h.mapFirst || index - h.mapFirst >= h.mapLength) return false;
        std::memcpy(rgba, &map[static_cast<std::size_t>(index - h.mapFirst) * 4], 4);
        return true;
    };

    // Descriptor bit 5: rows stored top first (else bottom first); bit 4: pixels stored right to left.
    // Run-length packets may run across rows; one that runs past the last pixel is cut there.
    const bool topFirst = (h.descriptor & 0x20) != 0;
    const bool rightToLeft = (h.descriptor & 0x10) != 0;
    const std::size_t w = h.width, count = w * h.height;
    out.rgba.assign(count * 4, 0);
    std::size_t x = 0, y = 0;  // of the next pixel in file order
    const std::uint8_t* last = nullptr;
    for (std::size_t i = 0; i < count;) {
        std::size_t run = 1;
        bool repeat = false;
        if (rle) {
            const std::uint8_t packet = in.U8();
            if (!in.Ok()) return false;
            run = (packet & 0x7Fu) + 1u;
            repeat = (packet & 0x80u) != 0;
        }
        if (run > count - i) run = count - i;
        for (std::size_t k = 0; k < run; ++k, ++i) {
            const std::size_t row = topFirst ? y : h.height - 1 - y;
            std::uint8_t* p = &out.rgba[(row * w + (rightToLeft ? w - 1 - x : x)) * 4];
            if (repeat && k > 0)
                std::memcpy(p, last, 4);
            else if (!readPixel(p))
                return false;
            last = p;
            if (++x == w) x = 0, ++y;
        }
    }
    return true;
}

}  // namespace

bool DecodeTga(const std::uint8_t* data, std::size_t size, const ImageLimits& limits, bool headerOnly,
               DecodedImage& out) {
    if (ReadTga(data, size, limits, headerOnly, out)) return true;
    out = DecodedImage{};
    return false;
}
