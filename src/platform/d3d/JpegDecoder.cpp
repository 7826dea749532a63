// JPEG through libjpeg. libjpeg's fatal errors (and the warnings that mean pixels are missing) jump back
// to the setjmp of DecodeJpegRows, so that function holds no object with a destructor (a jump over one
// would skip it) and works on memory owned by its caller or by libjpeg's pools.

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include <jerror.h>

#include "platform/d3d/ImageDecoders.h"

namespace {

// Progressive files are decoded in memory whole; this bounds what libjpeg may hold for one image.
constexpr long kJpegMaxMemory = 512L << 20;
// A progressive file may repeat scans without end, each one a pass over the whole image.
constexpr int kJpegMaxScans = 500;

struct JpegErrors {
    jpeg_error_mgr base;
    jmp_buf jump;
};

[[noreturn]] void JpegFail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1); }

// Warnings are silent, except those that say the data ran out or broke off: libjpeg would fill the rest
// of the image with grey and report success.
void JpegMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    switch (cinfo->err->msg_code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
            JpegFail(cinfo);
        default:
            break;
    }
}

void JpegSilent(j_common_ptr) {}

void JpegProgress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kJpegMaxScans) JpegFail(cinfo);
}

// Inverted CMYK (as Adobe's writers store it) times K, rounded as the loader always has.
std::uint8_t JpegTimesK(unsigned x, unsigned k) {
    const unsigned t = x * k + 128;
    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

bool DecodeJpegRows(const std::uint8_t* data, std::size_t size, const ImageLimits* limits, bool headerOnly,
                    DecodedImage* out) {
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    jpeg_progress_mgr progress{};
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = &JpegFail;
    errors.base.emit_message = &JpegMessage;
    errors.base.output_message = &JpegSilent;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kJpegMaxMemory;
    progress.progress_monitor = &JpegProgress;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) JpegFail(reinterpret_cast<j_common_ptr>(&cinfo));
    const int components = cinfo.num_components;
    if ((components != 1 && components != 3 && components != 4) ||
        !limits->Allow(cinfo.image_width, cinfo.image_height))
        JpegFail(reinterpret_cast<j_common_ptr>(&cinfo));
    out->width = cinfo.image_width;
    out->height = cinfo.image_height;
    out->channels = components == 1 ? 1 : 3;
    if (headerOnly) {
        jpeg_destroy_decompress(&cinfo);
        return true;
    }

    // Four components are CMYK or YCCK; libjpeg turns YCCK into CMYK, and the pixel is then C, M, Y
    // times K.
    cinfo.out_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);
    const unsigned width = cinfo.output_width, height = cinfo.output_height;
    const int outComponents = cinfo.output_components;
    if (width != out->width || height != out->height || outComponents != (components == 1 ? 1 : components))
        JpegFail(reinterpret_cast<j_common_ptr>(&cinfo));
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                width * static_cast<unsigned>(outComponents), 1);
    out->rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    while (cinfo.output_scanline < height) {
        std::uint8_t* dst = out->rgba.data() + static_cast<std::size_t>(cinfo.output_scanline) * width * 4;
        if (jpeg_read_scanlines(&cinfo, row, 1) != 1) JpegFail(reinterpret_cast<j_common_ptr>(&cinfo));
        const JSAMPLE* src = row[0];
        for (unsigned x = 0; x < width; ++x, dst += 4) {
            if (outComponents == 1) {
                dst[0] = dst[1] = dst[2] = src[x];
            } else if (outComponents == 3) {
                dst[0] = src[x * 3], dst[1] = src[x * 3 + 1], dst[2] = src[x * 3 + 2];
            } else {
                const unsigned k = src[x * 4 + 3];
                dst[0] = JpegTimesK(src[x * 4], k);
                dst[1] = JpegTimesK(src[x * 4 + 1], k);
                dst[2] = JpegTimesK(src[x * 4 + 2], k);
            }
            dst[3] = 255;
        }
    }
    // Whatever follows the last scan line (up to the end marker) is not needed for the pixels.
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, const ImageLimits& limits, bool headerOnly,
                DecodedImage& out) {
    if (data == nullptr || size == 0) return false;
    if (DecodeJpegRows(data, size, &limits, headerOnly, &out)) return true;
    out = DecodedImage{};
    return false;
}
