#pragma once

// Decoders of the picture formats the image loader takes besides DDS: PNG (libpng), JPEG (libjpeg) and
// our own TGA and BMP readers. Each reads the header first and refuses a size beyond the limits before it
// allocates a pixel; a truncated or corrupt file is refused whole, never returned partly filled. Library
// errors come back as a false result on the calling thread: nothing prints, exits or aborts.

#include <cstddef>
#include <cstdint>
#include <vector>

struct DecodedImage {
    std::uint32_t width = 0, height = 0;
    // The file's own layout: 1 grey, 2 grey and alpha, 3 colour, 4 colour and alpha.
    int channels = 0;
    // width x height pixels of R, G, B, A bytes, rows top first; empty after a header-only read.
    std::vector<std::uint8_t> rgba;
};

struct ImageLimits {
    std::uint32_t maxSide = 0;
    std::uint64_t maxPixels = 0;

    bool Allow(std::uint64_t w, std::uint64_t h) const {
        return w != 0 && h != 0 && w <= maxSide && h <= maxSide && w * h <= maxPixels;
    }
};

// headerOnly fills width, height and channels and leaves the pixels alone.
bool DecodePng(const std::uint8_t* data, std::size_t size, const ImageLimits& limits, bool headerOnly,
               DecodedImage& out);
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, const ImageLimits& limits, bool headerOnly,
                DecodedImage& out);
bool DecodeTga(const std::uint8_t* data, std::size_t size, const ImageLimits& limits, bool headerOnly,
               DecodedImage& out);
bool DecodeBmp(const std::uint8_t* data, std::size_t size, const ImageLimits& limits, bool headerOnly,
               DecodedImage& out);
