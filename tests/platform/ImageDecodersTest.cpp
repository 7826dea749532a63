// The PNG, JPEG, TGA and BMP decoders of the image loader: every layout a writer of ours or libpng and
// libjpeg produce decodes to the pixels the loader has always given (the decoder it used before serves
// as the reference for valid files), and damaged files are refused whole.

#include "platform/d3d/ImageDecoders.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/d3d/D3DX9Tex.h"
#include "support/SeedCorpus.h"
#include "writers/PictureWriters.h"

// The reference decoder lives only in this test, for files it reads correctly.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

using namespace skerrow::writers;
using Bytes = std::vector<std::uint8_t>;
using Decoder = bool (*)(const std::uint8_t*, std::size_t, const ImageLimits&, bool, DecodedImage&);

const ImageLimits kLimits{16384, 1u << 26};

struct Sample {
    std::string what;
    Decoder decode;
    Bytes file;
    int tolerance = 0;  // JPEG decoders round the colour conversion and upsampling differently
};

// The image seeds of the fuzz target in the four formats, as files from elsewhere: each one the reference
// reads. Left out: TGA seeds that store pixels right to left, as the reference ignores that order, and
// BMP seeds with a colour table after a 12-byte header, whose last four entries the reference miscounts.
std::vector<Sample> SeedSamples() {
    std::vector<Sample> s;
    for (const skerrow::test::Seed& seed : skerrow::test::ReadSeedCorpus("d3dx_image")) {
        if (seed.meantToBeRefused) continue;
        const Bytes file(seed.bytes.begin(), seed.bytes.end());
        const std::string& n = seed.name;
        if (n.ends_with(".png")) s.push_back({"seed " + n, &DecodePng, file});
        if (n.ends_with(".jpg")) s.push_back({"seed " + n, &DecodeJpeg, file, 2});
        if (n.ends_with(".bmp") && file.size() > 28 && !(file[14] == 12 && file[24] < 16))
            s.push_back({"seed " + n, &DecodeBmp, file});
        if (n.ends_with(".tga") && file.size() > 17 && (file[17] & 0x10) == 0)
            s.push_back({"seed " + n, &DecodeTga, file});
    }
    return s;
}

std::vector<Sample> Samples() {
    const Picture gradient = PatternPicture(13, 7);
    const Picture two = PatternPicture(13, 7, 2), sixteen = PatternPicture(13, 7, 16), many = PatternPicture(13, 7, 40);
    const Picture photo = PatternPicture(21, 13);
    std::vector<Sample> s;
    auto png = [&](std::string what, const Picture& p, PngLayout l) {
        s.push_back({"PNG " + what, &DecodePng, WritePng(p, l)});
    };
    png("grey 1-bit", gradient, {0, 1});
    png("grey 2-bit", gradient, {0, 2});
    png("grey 4-bit", gradient, {0, 4});
    png("grey 8-bit", gradient, {0, 8});
    png("grey 16-bit", gradient, {0, 16});
    png("grey 8-bit keyed", gradient, {0, 8, false, true});
    png("grey and alpha", gradient, {4, 8});
    png("grey and alpha 16-bit", gradient, {4, 16});
    png("colour", gradient, {2, 8});
    png("colour 16-bit", gradient, {2, 16});
    png("colour keyed", gradient, {2, 8, false, true});
    png("colour and alpha", gradient, {6, 8});
    png("colour and alpha 16-bit", gradient, {6, 16});
    png("colour and alpha interlaced", gradient, {6, 8, true});
    png("map 1-bit", two, {3, 1});
    png("map 4-bit", sixteen, {3, 4});
    png("map 8-bit", many, {3, 8});
    png("map with alphas", many, {3, 8, false, true});
    png("map interlaced", many, {3, 8, true, true});

    auto jpg = [&](std::string what, JpgLayout l) {
        s.push_back({"JPEG " + what, &DecodeJpeg, WriteJpg(photo, l), 2});
    };
    jpg("4:2:0", {});
    jpg("4:4:4", {95, false, false, false, false});
    jpg("grey", {90, true});
    jpg("progressive", {90, false, false, true});
    jpg("CMYK", {90, false, true});

    auto tga = [&](std::string what, const Picture& p, TgaLayout l) {
        s.push_back({"TGA " + what, &DecodeTga, WriteTga(p, l)});
        l.rle = true;
        s.push_back({"TGA run-length " + what, &DecodeTga, WriteTga(p, l)});
    };
    tga("32-bit bottom first", gradient, {32});
    tga("32-bit top first", gradient, {32, false, false, 24, false, true});
    tga("24-bit", gradient, {24});
    tga("16-bit", gradient, {16});
    tga("grey", gradient, {8, true});
    tga("grey and alpha", gradient, {16, true});
    tga("map of 24-bit", many, {8, false, true, 24});
    tga("map of 32-bit", many, {8, false, true, 32, false, true});
    tga("map of 16-bit", sixteen, {8, false, true, 16});
    tga("map by 16-bit indices", many, {16, false, true, 24});

    auto bmp = [&](std::string what, const Picture& p, BmpLayout l) {
        s.push_back({"BMP " + what, &DecodeBmp, WriteBmp(p, l)});
    };
    bmp("1-bit", two, {1});
    bmp("4-bit", sixteen, {4});
    bmp("8-bit", many, {8});
    bmp("8-bit top first", many, {8, 40, false, true});
    bmp("16-bit", gradient, {16});
    bmp("16-bit 5-6-5", gradient, {16, 40, true});
    bmp("24-bit", gradient, {24});
    bmp("24-bit top first", gradient, {24, 40, false, true});
    bmp("24-bit core header", gradient, {24, 12});
    bmp("32-bit", gradient, {32});
    bmp("32-bit masks in a 108-byte header", gradient, {32, 108, true});
    bmp("32-bit masks in a 124-byte header", gradient, {32, 124, true});
    bmp("24-bit in a 124-byte header", gradient, {24, 124});
    for (Sample& seed : SeedSamples()) s.push_back(std::move(seed));
    return s;
}

D3DFORMAT FormatOfChannels(int channels) {
    static constexpr D3DFORMAT kFormats[] = {D3DFMT_L8, D3DFMT_A8L8, D3DFMT_R8G8B8, D3DFMT_A8R8G8B8};
    return kFormats[channels - 1];
}

TEST(ImageDecoders, PixelsAndLayoutsMatchTheReferenceDecoder) {
    for (const Sample& sample : Samples()) {
        SCOPED_TRACE(sample.what);
        ASSERT_FALSE(sample.file.empty());
        // The layout is what the reference's header scan says, as the loader asked it.
        int w = 0, h = 0, channels = 0, unused = 0;
        ASSERT_TRUE(stbi_info_from_memory(sample.file.data(), static_cast<int>(sample.file.size()), &w, &h, &channels));
        stbi_uc* expected =
            stbi_load_from_memory(sample.file.data(), static_cast<int>(sample.file.size()), &w, &h, &unused, 4);
        ASSERT_NE(expected, nullptr) << stbi_failure_reason();
        DecodedImage header, image;
        ASSERT_TRUE(sample.decode(sample.file.data(), sample.file.size(), kLimits, true, header));
        EXPECT_TRUE(header.rgba.empty());
        ASSERT_TRUE(sample.decode(sample.file.data(), sample.file.size(), kLimits, false, image));
        EXPECT_EQ(header.channels, channels);
        EXPECT_EQ(image.channels, channels);
        ASSERT_EQ(image.width, static_cast<std::uint32_t>(w));
        ASSERT_EQ(image.height, static_cast<std::uint32_t>(h));
        ASSERT_EQ(image.rgba.size(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        int worst = 0;
        std::size_t worstAt = 0;
        for (std::size_t i = 0; i < image.rgba.size(); ++i) {
            const int d = std::abs(static_cast<int>(image.rgba[i]) - static_cast<int>(expected[i]));
            if (d > worst) worst = d, worstAt = i;
        }
        EXPECT_LE(worst, sample.tolerance) << "pixel " << worstAt / 4 << " channel " << worstAt % 4;
        stbi_image_free(expected);

        // The loader names the same layout.
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(sample.file.data(), static_cast<UINT>(sample.file.size()), &info),
                  D3D_OK);
        EXPECT_EQ(info.Format, FormatOfChannels(channels));
    }
}

// Files that decode exactly to the picture they were written from, in layouts where the reference decoder
// is no guide (pixels stored right to left) or which every texture uses.
TEST(ImageDecoders, LosslessFilesGiveBackTheirPicture) {
    const Picture p = PatternPicture(9, 5), mapped = PatternPicture(9, 5, 7);
    Picture opaque = PatternPicture(9, 5, 7);  // a BMP colour table holds no alpha
    for (std::size_t i = 3; i < opaque.rgba.size(); i += 4) opaque.rgba[i] = 255;
    struct Case {
        const char* what;
        Decoder decode;
        Bytes file;
        const Picture& picture;
    };
    const std::array<Case, 7> cases = {{
        {"BMP colour table after a 12-byte header", &DecodeBmp, WriteBmp(opaque, {8, 12}), opaque},
        {"TGA right to left, bottom first", &DecodeTga, WriteTga(p, {32, false, false, 24, false, false, true}), p},
        {"TGA right to left, top first", &DecodeTga, WriteTga(p, {32, false, false, 24, false, true, true}), p},
        {"TGA run-length right to left", &DecodeTga, WriteTga(p, {32, false, false, 24, true, false, true}), p},
        {"TGA colour map", &DecodeTga, WriteTga(mapped, {8, false, true, 32}), mapped},
        {"PNG", &DecodePng, WritePng(p, {6, 8}), p},
        {"PNG interlaced 16-bit", &DecodePng, WritePng(p, {6, 16, true}), p},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecodedImage image;
        ASSERT_TRUE(c.decode(c.file.data(), c.file.size(), kLimits, false, image));
        EXPECT_EQ(image.rgba, c.picture.rgba);
    }
}

Bytes With(Bytes file, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) file.at(at++) = b;
    return file;
}

// Damage inside a file that is otherwise whole: indices beyond their colour table, layouts the readers do
// not take, fields pointing into the header, a broken compressed stream.
TEST(ImageDecoders, DamagedFilesAreRefused) {
    const Picture mapped = PatternPicture(6, 4, 16);
    const Bytes tga = WriteTga(mapped, {8, false, true, 24});
    const std::size_t mapEntries = tga[5] | (tga[6] << 8);
    const std::size_t tgaPixels = 18 + tga[0] + mapEntries * 3;
    const Bytes bmp = WriteBmp(mapped, {8});
    const std::size_t bmpPixels = bmp[10];
    const Bytes png = WritePng(PatternPicture(6, 4), {6, 8});
    std::size_t idat = 8;
    while (idat + 4 < png.size() && std::memcmp(png.data() + idat, "IDAT", 4) != 0) ++idat;
    struct Case {
        const char* what;
        Decoder decode;
        Bytes file;
    };
    const std::array<Case, 11> cases = {{
        {"TGA index beyond the map", &DecodeTga, With(tga, tgaPixels, {static_cast<std::uint8_t>(mapEntries)})},
        {"TGA run-length index beyond the map", &DecodeTga,
         With(WriteTga(mapped, {8, false, true, 24, true}), tgaPixels, {0x80, 200})},
        {"TGA empty map", &DecodeTga, With(tga, 5, {0, 0})},
        {"TGA 12-bit pixels", &DecodeTga, With(WriteTga(mapped, {24}), 16, {12})},
        {"TGA map with 24-bit indices", &DecodeTga, With(tga, 16, {24})},
        {"BMP index beyond the table", &DecodeBmp, With(bmp, bmpPixels, {static_cast<std::uint8_t>(mapEntries)})},
        {"BMP run-length", &DecodeBmp, With(bmp, 30, {1})},
        {"BMP pixels inside the header", &DecodeBmp, With(WriteBmp(mapped, {24}), 10, {20, 0, 0, 0})},
        {"BMP two planes", &DecodeBmp, With(bmp, 26, {2})},
        {"BMP 2-bit", &DecodeBmp, With(bmp, 28, {2})},
        {"PNG broken deflate stream", &DecodePng, With(png, idat + 4, {0x00, 0x00})},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecodedImage image;
        EXPECT_FALSE(c.decode(c.file.data(), c.file.size(), kLimits, false, image));
        EXPECT_TRUE(image.rgba.empty());
    }

    // A run that reaches past the last pixel is cut there: two pixels from one packet of 128.
    const Bytes run = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0x20, 0xFF, 30, 20, 10};
    DecodedImage image;
    ASSERT_TRUE(DecodeTga(run.data(), run.size(), kLimits, false, image));
    EXPECT_EQ(image.rgba, (Bytes{10, 20, 30, 255, 10, 20, 30, 255}));
}

// A header that declares more than the limits allow is refused before any pixel is read, for the
// header-only read as for the whole one; the size at the limit loads.
TEST(ImageDecoders, SizesBeyondTheLimitsAreRefusedFromTheHeader) {
    const ImageLimits small{8, 40};
    struct Format {
        const char* what;
        Decoder decode;
        Bytes (*write)(const Picture&);
    };
    const std::array<Format, 4> formats = {{
        {"PNG", &DecodePng, [](const Picture& p) { return WritePng(p, {}); }},
        {"JPEG", &DecodeJpeg, [](const Picture& p) { return WriteJpg(p, {}); }},
        {"TGA", &DecodeTga, [](const Picture& p) { return WriteTga(p, {}); }},
        {"BMP", &DecodeBmp, [](const Picture& p) { return WriteBmp(p, {}); }},
    }};
    for (const Format& f : formats) {
        for (const auto& [w, h, allowed] :
             std::array<std::tuple<int, int, bool>, 4>{{{9, 2, false}, {2, 9, false}, {7, 6, false}, {8, 5, true}}}) {
            SCOPED_TRACE(std::string(f.what) + " " + std::to_string(w) + " x " + std::to_string(h));
            const Bytes file = f.write(PatternPicture(w, h));
            for (bool headerOnly : {true, false}) {
                DecodedImage image;
                EXPECT_EQ(f.decode(file.data(), file.size(), small, headerOnly, image), allowed);
            }
        }
    }
    // A zero side is no image.
    const Bytes empty = With(WriteTga(PatternPicture(2, 2), {}), 12, {0, 0});
    DecodedImage image;
    EXPECT_FALSE(DecodeTga(empty.data(), empty.size(), kLimits, true, image));
}

// The JPEG the fuzzer found (a Huffman table whose codes index past its end in the previous decoder)
// decodes or is refused without a fault under the sanitizers, and never half-filled.
TEST(ImageDecoders, FuzzFoundJpegIsHandled) {
    bool seen = false;
    for (const skerrow::test::Seed& seed : skerrow::test::ReadSeedCorpus("d3dx_image")) {
        if (seed.name.find("jpeg_huffman_index") == std::string::npos) continue;
        seen = true;
        const Bytes file(seed.bytes.begin(), seed.bytes.end());
        DecodedImage image;
        const bool read = DecodeJpeg(file.data(), file.size(), kLimits, false, image);
        EXPECT_EQ(read, !seed.meantToBeRefused);
        EXPECT_EQ(image.rgba.size(), read ? std::size_t{image.width} * image.height * 4 : 0u);
    }
    EXPECT_TRUE(seen);
}

// Errors jump back inside the decoding call: decoders on two threads, one fed damaged files, do not
// disturb each other.
TEST(ImageDecoders, ErrorsStayOnTheirThread) {
    const Bytes good = WriteJpg(PatternPicture(32, 32), {90, false, false, true});
    Bytes bad = good;
    bad.resize(bad.size() / 2);
    DecodedImage reference;
    ASSERT_TRUE(DecodeJpeg(good.data(), good.size(), kLimits, false, reference));
    int goodDecodes = 0, badRefusals = 0;
    std::thread damaged([&] {
        for (int i = 0; i < 50; ++i) {
            DecodedImage image;
            badRefusals += DecodeJpeg(bad.data(), bad.size(), kLimits, false, image) ? 0 : 1;
        }
    });
    for (int i = 0; i < 50; ++i) {
        DecodedImage image;
        goodDecodes += DecodeJpeg(good.data(), good.size(), kLimits, false, image) && image.rgba == reference.rgba;
    }
    damaged.join();
    EXPECT_EQ(goodDecodes, 50);
    EXPECT_EQ(badRefusals, 50);
}

}  // namespace
