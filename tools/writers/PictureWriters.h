#pragma once

// Writers of PNG, JPEG, TGA and BMP files in the layouts the image loader takes, for its tests and fuzz
// seeds. PNG and JPEG files are written by libpng and libjpeg (another program's output, as a modder's
// tool would make it); TGA and BMP field by field here. Pictures are R, G, B, A bytes, rows top first.

#include <cstdint>
#include <vector>

namespace skerrow::writers {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

// A w x h pattern: colour gradients with a varying alpha, or, with `colours` > 0, only that many distinct
// colours (for colour tables), in runs of equal pixels that run-length coding shortens.
Picture PatternPicture(int width, int height, int colours = 0);

struct TgaLayout {
    int bits = 32;        // 8, 16, 24 or 32; the index width (8 or 16) of a colour-mapped image
    bool grey = false;    // image type 3: 8 bits grey, 16 bits grey and alpha
    bool mapped = false;  // image type 1, the colour map in mapBits (16, 24 or 32) a entry
    int mapBits = 24;
    bool rle = false;
    bool topFirst = false;
    bool rightToLeft = false;
};
std::vector<std::uint8_t> WriteTga(const Picture& picture, const TgaLayout& layout);

struct BmpLayout {
    int bits = 24;           // 1, 4 or 8 (colour table), 16, 24 or 32
    int headerBytes = 40;    // 12, 40, 108 or 124
    bool bitfields = false;  // 16 or 32 bits with explicit masks: 5-6-5, or 8-8-8-8 with alpha
    bool topFirst = false;   // a negative height (not in a 12-byte header)
};
std::vector<std::uint8_t> WriteBmp(const Picture& picture, const BmpLayout& layout);

struct PngLayout {
    int colorType = 6;  // 0 grey, 2 colour, 3 colour-mapped, 4 grey and alpha, 6 colour and alpha
    int bitDepth = 8;
    bool interlaced = false;
    bool transparency = false;  // a tRNS chunk: the map's alphas, or the first pixel's colour as the key
};
std::vector<std::uint8_t> WritePng(const Picture& picture, const PngLayout& layout);

struct JpgLayout {
    int quality = 90;
    bool grey = false;
    bool cmyk = false;  // Adobe's inverted CMYK, K full
    bool progressive = false;
    bool subsampled = true;  // chroma at half size both ways
};
std::vector<std::uint8_t> WriteJpg(const Picture& picture, const JpgLayout& layout);

}  // namespace skerrow::writers
