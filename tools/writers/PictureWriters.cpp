/*
 * Encodes a Picture (R, G, B, A bytes, rows top first) as TGA, BMP, PNG or JPEG bytes, and makes
 * test patterns for them. TGA and BMP headers and pixels are assembled field by field with the
 * little-endian Put16 and Put32. PNG and JPEG rows are prepared here and handed to libpng and
 * libjpeg, whose errors jump back to a setjmp so the writer returns an empty vector. The TGA, BMP
 * and PNG writers share TableOf for their colour-mapped layouts: distinct colours in first-use
 * order plus one index per pixel. No state is shared between calls.
 */
#include "writers/PictureWriters.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace skerrow::writers {

namespace {

// Low byte first; bits of v above 16 are dropped, so 0x1234 becomes 34 12.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Low half then high half, so 0x11223344 becomes 44 33 22 11.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Offset (y * width + x) * 4 is computed in size_t so large pictures cannot overflow int; x and y
// must lie inside the picture, as nothing checks them.
const std::uint8_t* PixelAt(const Picture& p, int x, int y) {
    return &p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4];
}

// R goes in the lowest byte and A in the highest; Channel(c, i) takes channel i back out.
std::uint32_t Packed(const std::uint8_t* rgba) {
    return static_cast<std::uint32_t>(rgba[0]) | (static_cast<std::uint32_t>(rgba[1]) << 8) |
           (static_cast<std::uint32_t>(rgba[2]) << 16) | (static_cast<std::uint32_t>(rgba[3]) << 24);
}

// The distinct colours of a picture in order of first use (a colour table), and each pixel's index.
struct ColourTable {
    std::vector<std::uint32_t> colours;
    std::vector<std::uint32_t> indices;
};

// Linear search per pixel; a new colour's index is the table size before it is appended. Pixels A,
// B, A give colours [A, B] and indices [0, 1, 0]. A trailing partial pixel is skipped by the i + 3
// bound.
ColourTable TableOf(const Picture& p) {
    ColourTable t;
    for (std::size_t i = 0; i + 3 < p.rgba.size(); i += 4) {
        const std::uint32_t c = Packed(&p.rgba[i]);
        const auto at = std::find(t.colours.begin(), t.colours.end(), c);
        // When the colour is not found, at - begin equals the table size, which is the index the
        // push below gives it.
        t.indices.push_back(static_cast<std::uint32_t>(at - t.colours.begin()));
        if (at == t.colours.end()) t.colours.push_back(c);
    }
    return t;
}

std::uint8_t Channel(std::uint32_t packed, int i) { return static_cast<std::uint8_t>(packed >> (8 * i)); }

}  // namespace

Picture PatternPicture(int width, int height, int colours) {
    Picture p;
    p.width = width;
    p.height = height;
    p.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The const_cast is valid because p is a non-const local; PixelAt only offers a const
            // pointer.
            auto* px = const_cast<std::uint8_t*>(PixelAt(p, x, y));
            if (colours > 0) {
                // i changes every three columns and every row, giving runs of three equal pixels.
                // With colours 4, x = 7 and y = 2, i = (2 + 2) % 4 = 0.
                const int i = (x / 3 + y) % colours;
                // 53 is odd, so i * 53 modulo 256 differs for every i below 256; up to that count
                // the picture holds exactly `colours` distinct colours.
                px[0] = static_cast<std::uint8_t>(i * 53);
                px[1] = static_cast<std::uint8_t>(i * 97 + 11);
                px[2] = static_cast<std::uint8_t>(i * 29 + 40);
                px[3] = static_cast<std::uint8_t>(i % 3 == 0 ? 255 : i * 71);
            } else {
                // Red ramps from 0 to 255 across the width; the guard avoids dividing by zero for
                // a width of 1.
                px[0] = static_cast<std::uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
                px[1] = static_cast<std::uint8_t>(y * 255 / (height > 1 ? height - 1 : 1));
                px[2] = static_cast<std::uint8_t>(x * 7 + y * 13);
                // Alpha is 255 on every fourth diagonal, and elsewhere a varying value.
                px[3] = static_cast<std::uint8_t>((x + y) % 4 == 0 ? 255 : x * 37 + y * 11);
            }
        }
    return p;
}

// ---- TGA ----

namespace {

// One colour as a TGA pixel or map entry of `bits`.
void PutTgaColour(std::vector<std::uint8_t>& out, std::uint32_t c, int bits, bool grey) {
    const std::uint8_t r = Channel(c, 0), g = Channel(c, 1), b = Channel(c, 2), a = Channel(c, 3);
    // Grey stores only the red channel; at 16 bits an alpha byte follows it.
    if (grey) {
        out.push_back(r);
        if (bits == 16) out.push_back(a);
    } else if (bits == 16) {
        // Five bits per channel, with bit 15 set when alpha is 128 or more: r 255, g 0, b 0, a 200
        // gives 0x7C00 | 0x8000 = 0xFC00.
        Put16(out, ((r >> 3u) << 10) | ((g >> 3u) << 5) | (b >> 3u) | (a >= 128 ? 0x8000u : 0u));
    } else {
        // TGA colour order is blue, green, red.
        out.insert(out.end(), {b, g, r});
        if (bits == 32) out.push_back(a);
    }
}

}  // namespace

std::vector<std::uint8_t> WriteTga(const Picture& picture, const TgaLayout& layout) {
    const ColourTable table = TableOf(picture);
    static constexpr char kId[] = "skerrow";
    std::vector<std::uint8_t> f;
    // The id field's length, 7; sizeof counts the NUL, which is not stored.
    f.push_back(sizeof kId - 1);
    f.push_back(layout.mapped ? 1 : 0);
    // Image type 1, 3 or 2, plus 8 for run-length coding (9, 10 or 11).
    f.push_back(static_cast<std::uint8_t>((layout.mapped ? 1 : layout.grey ? 3 : 2) + (layout.rle ? 8 : 0)));
    // The colour map starts at index 0.
    Put16(f, 0);
    // The map length is the count of distinct colours.
    Put16(f, layout.mapped ? static_cast<std::uint32_t>(table.colours.size()) : 0u);
    f.push_back(static_cast<std::uint8_t>(layout.mapped ? layout.mapBits : 0));
    Put32(f, 0);  // origin on screen
    Put16(f, static_cast<std::uint32_t>(picture.width));
    Put16(f, static_cast<std::uint32_t>(picture.height));
    f.push_back(static_cast<std::uint8_t>(layout.bits));
    // The descriptor's alpha-bit count is 8 only when the stored colours, pixels or map entries,
    // carry alpha at 32 bits.
    const int alphaBits = layout.mapped ? (layout.mapBits == 32 ? 8 : 0) : layout.bits == 32 ? 8 : 0;
    // Bit 5 marks rows stored top first and bit 4 marks columns stored right to left.
    f.push_back(static_cast<std::uint8_t>(alphaBits | (layout.topFirst ? 0x20 : 0) | (layout.rightToLeft ? 0x10 : 0)));
    // The id bytes follow the 18-byte header, and the colour map follows them.
    f.insert(f.end(), kId, kId + sizeof kId - 1);
    if (layout.mapped)
        for (std::uint32_t c : table.colours) PutTgaColour(f, c, layout.mapBits, false);

    // Pixels in file order, each as its stored bytes.
    std::vector<std::vector<std::uint8_t>> stream;
    for (int row = 0; row < picture.height; ++row) {
        // By default the first stored row is the picture's last.
        const int y = layout.topFirst ? row : picture.height - 1 - row;
        for (int col = 0; col < picture.width; ++col) {
            const int x = layout.rightToLeft ? picture.width - 1 - col : col;
            std::vector<std::uint8_t> bytes;
            if (layout.mapped) {
                const std::uint32_t index =
                    table.indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                                  static_cast<std::size_t>(x)];
                // The index width follows layout.bits: two little-endian bytes for 16, otherwise
                // one byte.
                if (layout.bits == 16)
                    Put16(bytes, index);
                else
                    bytes.push_back(static_cast<std::uint8_t>(index));
            } else {
                PutTgaColour(bytes, Packed(PixelAt(picture, x, y)), layout.bits, layout.grey);
            }
            // Keeping each pixel's bytes apart lets run-length coding compare whole pixels.
            stream.push_back(std::move(bytes));
        }
    }
    if (!layout.rle) {
        for (const auto& p : stream) f.insert(f.end(), p.begin(), p.end());
        return f;
    }
    // Runs of two or more equal pixels as repeat packets, the rest as raw packets; both may cross rows.
    std::size_t i = 0;
    while (i < stream.size()) {
        std::size_t run = 1;
        while (i + run < stream.size() && run < 128 && stream[i + run] == stream[i]) ++run;
        if (run >= 2) {
            // Five equal pixels become header 0x84 and then one copy of the pixel.
            f.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
            f.insert(f.end(), stream[i].begin(), stream[i].end());
            i += run;
            continue;
        }
        std::size_t raw = 1;
        // A raw packet grows until the next two pixels are equal, leaving that pair to open a
        // repeat packet. A, B, C, C gives raw header 0x01 with A and B, then repeat header 0x81
        // with C.
        while (i + raw < stream.size() && raw < 128 &&
               !(i + raw + 1 < stream.size() && stream[i + raw] == stream[i + raw + 1]))
            ++raw;
        f.push_back(static_cast<std::uint8_t>(raw - 1));
        for (std::size_t k = 0; k < raw; ++k) f.insert(f.end(), stream[i + k].begin(), stream[i + k].end());
        i += raw;
    }
    return f;
}

// ---- BMP ----

std::vector<std::uint8_t> WriteBmp(const Picture& picture, const BmpLayout& layout) {
    const ColourTable table = TableOf(picture);
    // Bit counts of 8 or less mean a colour table with indices in the pixels.
    const bool indexed = layout.bits <= 8;
    // The 12-byte core header uses three-byte table entries; longer headers add a zero fourth
    // byte.
    const std::size_t entryBytes = layout.headerBytes == 12 ? 3 : 4;
    const std::size_t paletteBytes = indexed ? table.colours.size() * entryBytes : 0;
    // Separate masks follow only a 40-byte header; the 108- and 124-byte headers hold them inside.
    const std::size_t maskBytes = layout.bitfields && layout.headerBytes == 40 ? 12 : 0;
    // Pixels start after the 14-byte file header, the info header, any masks and the colour table.
    const std::size_t offset = 14 + static_cast<std::size_t>(layout.headerBytes) + maskBytes + paletteBytes;
    const std::size_t rowBytes =
        (static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(layout.bits) + 7) / 8;
    // Rows are padded to a multiple of four bytes: width 5 at 24 bits gives 15 bytes and a stride
    // of 16; width 5 at 1 bit gives 1 byte and a stride of 4.
    const std::size_t stride = (rowBytes + 3) / 4 * 4;
    // With bitfields, 16-bit masks are 5-6-5; without them, 5-5-5.
    const std::uint32_t r16 = layout.bitfields ? 0xF800 : 0x7C00, g16 = layout.bitfields ? 0x7E0 : 0x3E0;
    // For 32 bits, masks place blue lowest and alpha in the top byte; 16 bits have no alpha mask.
    const std::uint32_t masks[4] = {layout.bits == 16 ? r16 : 0xFF0000u, layout.bits == 16 ? g16 : 0xFF00u,
                                    layout.bits == 16 ? 0x1Fu : 0xFFu, layout.bits == 16 ? 0u : 0xFF000000u};

    std::vector<std::uint8_t> f = {'B', 'M'};
    // Total file size: header part plus padded rows.
    Put32(f, static_cast<std::uint32_t>(offset + stride * static_cast<std::size_t>(picture.height)));
    Put32(f, 0);
    Put32(f, static_cast<std::uint32_t>(offset));
    Put32(f, static_cast<std::uint32_t>(layout.headerBytes));
    if (layout.headerBytes == 12) {
        Put16(f, static_cast<std::uint32_t>(picture.width));
        Put16(f, static_cast<std::uint32_t>(picture.height));
        Put16(f, 1);
        Put16(f, static_cast<std::uint32_t>(layout.bits));
    } else {
        Put32(f, static_cast<std::uint32_t>(picture.width));
        // A negative height marks top-down rows; the cast stores it as two's complement.
        Put32(f, static_cast<std::uint32_t>(layout.topFirst ? -picture.height : picture.height));
        Put16(f, 1);
        Put16(f, static_cast<std::uint32_t>(layout.bits));
        // Compression 3 means masks are given (bitfields), 0 plain RGB.
        Put32(f, layout.bitfields ? 3 : 0);
        Put32(f, static_cast<std::uint32_t>(stride * static_cast<std::size_t>(picture.height)));
        // 2835 pixels per metre for both axes, roughly 72 dots per inch.
        Put32(f, 2835);
        Put32(f, 2835);
        // Colours used: the table size for indexed images, else 0.
        Put32(f, indexed ? static_cast<std::uint32_t>(table.colours.size()) : 0u);
        Put32(f, 0);
        if (layout.headerBytes >= 108) {
            for (std::uint32_t m : masks) Put32(f, m);
            Put32(f, 0x73524742);                      // colour space "sRGB"
            for (int i = 0; i < 12; ++i) Put32(f, 0);  // end points and gamma
            if (layout.headerBytes == 124)
                for (int i = 0; i < 4; ++i) Put32(f, 0);  // intent and profile
        } else if (maskBytes != 0) {
            for (int i = 0; i < 3; ++i) Put32(f, masks[i]);
        }
    }
    if (indexed)
        for (std::uint32_t c : table.colours) {
            // Table entries are stored blue, green, red.
            f.insert(f.end(), {Channel(c, 2), Channel(c, 1), Channel(c, 0)});
            if (entryBytes == 4) f.push_back(0);
        }
    for (int row = 0; row < picture.height; ++row) {
        const int y = layout.topFirst ? row : picture.height - 1 - row;
        // Each line starts zeroed, so padding stays zero and packed indices can be ORed in.
        std::vector<std::uint8_t> line(stride, 0);
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = PixelAt(picture, x, y);
            const auto ux = static_cast<std::size_t>(x);
            if (indexed) {
                const std::uint32_t index =
                    table.indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + ux];
                const std::size_t bit = ux * static_cast<std::size_t>(layout.bits);
                // Indices are packed from the high bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
                // 0 into the same byte.
                line[bit / 8] |= static_cast<std::uint8_t>(index << (8 - layout.bits - static_cast<int>(bit % 8)));
            } else if (layout.bits == 16) {
                // The 5-6-5 form keeps six bits of green; the value is stored low byte first.
                const std::uint32_t v = layout.bitfields ? ((p[0] >> 3u) << 11) | ((p[1] >> 2u) << 5) | (p[2] >> 3u)
                                                         : ((p[0] >> 3u) << 10) | ((p[1] >> 3u) << 5) | (p[2] >> 3u);
                line[ux * 2] = static_cast<std::uint8_t>(v);
                line[ux * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
            } else {
                // Three or four bytes per pixel, in blue, green, red (alpha) order.
                const std::size_t at = ux * static_cast<std::size_t>(layout.bits / 8);
                line[at] = p[2], line[at + 1] = p[1], line[at + 2] = p[0];
                if (layout.bits == 32) line[at + 3] = p[3];
            }
        }
        f.insert(f.end(), line.begin(), line.end());
    }
    return f;
}

// ---- PNG ----

namespace {

// libpng's write callback; the vector comes from the io pointer set by png_set_write_fn.
void PngAppend(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing to flush, as every byte already sits in the vector.
void PngFlush(png_structp) {}

// A sample of `depth` bits from an 8-bit value, written big-endian into a row at sample position i.
void PutSample(std::vector<std::uint8_t>& row, std::size_t i, int depth, std::uint32_t v8) {
    if (depth == 16) {
        // Multiplying by 257 maps 255 to 65535; 0x80 becomes 0x8080, stored high byte first.
        const std::uint32_t v = v8 * 257;
        row[i * 2] = static_cast<std::uint8_t>(v >> 8);
        row[i * 2 + 1] = static_cast<std::uint8_t>(v);
    } else if (depth == 8) {
        row[i] = static_cast<std::uint8_t>(v8);
    } else {
        const std::size_t bit = i * static_cast<std::size_t>(depth);
        // Sub-byte samples are packed from the high bits; v8 must already fit in `depth` bits.
        row[bit / 8] |= static_cast<std::uint8_t>(v8 << (8 - depth - static_cast<int>(bit % 8)));
    }
}

}  // namespace

std::vector<std::uint8_t> WritePng(const Picture& picture, const PngLayout& layout) {
    const ColourTable table = TableOf(picture);
    const int depth = layout.bitDepth;
    // Samples per pixel for each colour type: grey or index 1, grey and alpha 2, colour 3, colour
    // and alpha 4.
    const int samples = layout.colorType == 0 || layout.colorType == 3 ? 1
                        : layout.colorType == 4                        ? 2
                        : layout.colorType == 2                        ? 3
                                                                       : 4;
    const auto w = static_cast<std::size_t>(picture.width);
    // Width 3 of colour and alpha at depth 8 gives 12 bytes; grey width 5 at depth 2 gives 10
    // bits, so 2 bytes.
    const std::size_t rowBytes = (w * static_cast<std::size_t>(samples * depth) + 7) / 8;
    std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(picture.height),
                                                std::vector<std::uint8_t>(rowBytes, 0));
    for (int y = 0; y < picture.height; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint8_t* p = PixelAt(picture, static_cast<int>(x), y);
            auto& row = rows[static_cast<std::size_t>(y)];
            if (layout.colorType == 3) {
                // Indices go in as they are: a depth below 8 takes them unscaled.
                const std::uint32_t index = table.indices[static_cast<std::size_t>(y) * w + x];
                const std::size_t bit = x * static_cast<std::size_t>(depth);
                row[bit / 8] |= static_cast<std::uint8_t>(index << (8 - depth - static_cast<int>(bit % 8)));
                continue;
            }
            // Grey comes from the red channel, with its low bits dropped below depth 8: 200 at
            // depth 4 gives 12.
            const std::uint32_t grey = depth < 8 ? p[0] >> (8 - depth) : p[0];
            const std::uint32_t values[4] = {layout.colorType == 0 || layout.colorType == 4 ? grey : p[0], p[1], p[2],
                                             p[3]};
            for (int s = 0; s < samples; ++s) {
                // For grey and alpha the second sample is the pixel's alpha.
                const std::uint32_t v = (layout.colorType == 4 && s == 1) ? p[3] : values[s];
                PutSample(row, x * static_cast<std::size_t>(samples) + static_cast<std::size_t>(s), depth, v);
            }
        }

    std::vector<std::uint8_t> out;
    // With null error handlers, libpng's defaults long-jump to png_jmpbuf, caught just below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Any libpng failure after this point destroys the structs and returns an empty vector.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, &PngAppend, &PngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), depth,
                 layout.colorType, layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    // The palette and alpha lists are built for every layout but handed to libpng only for colour
    // type 3.
    for (std::uint32_t c : table.colours) {
        palette.push_back({Channel(c, 0), Channel(c, 1), Channel(c, 2)});
        alphas.push_back(Channel(c, 3));
    }
    if (layout.colorType == 3) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (layout.transparency) {
        if (layout.colorType == 3) {
            // One alpha per palette entry, in the table's order.
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
        } else {
            // The first pixel's colour is the transparent one, at the file's depth.
            const std::uint8_t* p = PixelAt(picture, 0, 0);
            auto at = [&](std::uint8_t v) {
                // The key is scaled the same way as the samples, so it matches the stored pixel.
                return static_cast<png_uint_16>(depth == 16 ? v * 257 : depth < 8 ? v >> (8 - depth) : v);
            };
            png_color_16 key{};
            // Both the grey and the colour fields are filled, so the key serves grey and colour
            // types alike.
            key.gray = at(p[0]);
            key.red = at(p[0]), key.green = at(p[1]), key.blue = at(p[2]);
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
    }
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    // png_write_image turns on interlace handling itself and writes every pass from these rows.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---- JPEG ----

namespace {

// The libjpeg error manager comes first, so the cinfo->err pointer can be cast back to reach the
// jump buffer.
struct JpgWriteErrors {
    jpeg_error_mgr base;
    jmp_buf jump;
};

// Replaces libjpeg's default error exit, which ends the process, with a jump back into
// CompressJpg.
[[noreturn]] void JpgWriteFail(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpgWriteErrors*>(cinfo->err)->jump, 1);
}

// Compresses prepared rows; no object with a destructor lives here, as an error jumps back to the setjmp.
bool CompressJpg(const std::uint8_t* pixels, int width, int height, int components, const JpgLayout* layout,
                 unsigned char** buffer, unsigned long* size) {
    jpeg_compress_struct cinfo{};
    JpgWriteErrors errors{};
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = &JpgWriteFail;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // libjpeg allocates the output buffer and reports its size; WriteJpg frees it with std::free.
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    // Four components are declared CMYK.
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    // TRUE limits quantisation table values to baseline range.
    jpeg_set_quality(&cinfo, layout->quality, TRUE);
    // jpeg_set_defaults gives luma 2x2 sampling; setting it to 1x1 stores chroma at full size.
    if (components == 3 && !layout->subsampled) cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
    if (layout->progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    const auto stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(components);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are taken in turn from the tightly packed buffer by the scanline counter.
        JSAMPROW row = const_cast<JSAMPROW>(pixels + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

std::vector<std::uint8_t> WriteJpg(const Picture& picture, const JpgLayout& layout) {
    // Grey takes precedence over CMYK when both are set.
    const int components = layout.grey ? 1 : layout.cmyk ? 4 : 3;
    std::vector<std::uint8_t> pixels;
    // Rows are packed tightly: grey from the red byte, otherwise R, G, B, with a fourth byte of
    // 255 for CMYK.
    for (std::size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
        const std::uint8_t* p = &picture.rgba[i];
        if (components == 1)
            pixels.push_back(p[0]);
        else
            pixels.insert(pixels.end(), p, p + 3);
        if (components == 4) pixels.push_back(255);
    }
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<std::uint8_t> out;
    // On failure `out` stays empty.
    if (CompressJpg(pixels.data(), picture.width, picture.height, components, &layout, &buffer, &size))
        out.assign(buffer, buffer + size);
    // The buffer is released on both paths; std::free does nothing when it was never allocated.
    std::free(buffer);
    return out;
}

}  // namespace skerrow::writers
