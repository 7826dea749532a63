// PNG through libpng. libpng reports errors by calling our handler, which must not return: it jumps back
// to the setjmp of DecodePngRows, so that function holds no object with a destructor (a jump over one
// would skip it) and works on memory owned by its caller or by libpng.

#include <csetjmp>
#include <cstring>

#include <png.h>

#include "platform/d3d/ImageDecoders.h"

namespace {

struct PngSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

[[noreturn]] void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void PngIgnoreWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > src->size - src->pos) png_error(png, "file ends early");
    std::memcpy(out, src->data + src->pos, length);
    src->pos += length;
}

// The file's own layout, as the texture formats name it: a colour-mapped image is colour, with alpha
// when it has a transparency chunk.
int PngChannels(png_structp png, png_infop info) {
    switch (png_get_color_type(png, info)) {
        case PNG_COLOR_TYPE_GRAY:
            return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_PALETTE:
            return png_get_valid(png, info, PNG_INFO_tRNS) ? 4 : 3;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        default:
            return 4;
    }
}

bool DecodePngRows(PngSource* src, const ImageLimits* limits, bool headerOnly, DecodedImage* out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngFail, &PngIgnoreWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, src, &PngRead);
    // libpng refuses larger sides itself, before it allocates rows.
    png_set_user_limits(png, limits->maxSide, limits->maxSide);
    // Checksums are not checked: a damaged checksum costs nothing to decode past, and files the loader
    // has always taken keep loading.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (!limits->Allow(width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    out->width = width;
    out->height = height;
    out->channels = PngChannels(png, info);
    if (headerOnly) {
        png_destroy_read_struct(&png, &info, nullptr);
        return true;
    }

    // Everything to 8-bit R, G, B, A: colour maps and small grey depths widened, transparency chunks made
    // alpha, 16-bit channels cut to their high byte, grey copied to colour, opaque alpha added.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) png_error(png, "unexpected row layout");

    out->rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, out->rgba.data() + static_cast<std::size_t>(y) * width * 4, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool DecodePng(const std::uint8_t* data, std::size_t size, const ImageLimits& limits, bool headerOnly,
               DecodedImage& out) {
    PngSource src{data, data ? size : 0, 0};
    if (DecodePngRows(&src, &limits, headerOnly, &out)) return true;
    out = DecodedImage{};
    return false;
}
