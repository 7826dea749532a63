// Writes the PNG, JPEG, TGA and BMP seeds of the d3dx_image fuzz target under the corpus folder given on
// the command line (fuzz/corpus): one small file for each layout family the image decoders take, so the
// fuzzer starts inside every branch of them.

#include <cstdio>
#include <string>
#include <vector>

#include "writers/PictureWriters.h"

using namespace skerrow::writers;

namespace {

bool Save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: image_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/d3dx_image/";
    // The seed suites expect every JPEG seed to be 16 x 8.
    const Picture p = PatternPicture(16, 8), mapped = PatternPicture(16, 8, 12);
    bool ok = true;
    ok &= Save(dir + "png_grey_2bit.png", WritePng(p, {0, 2}));
    ok &= Save(dir + "png_grey_16bit_keyed.png", WritePng(p, {0, 16, false, true}));
    ok &= Save(dir + "png_grey_alpha.png", WritePng(p, {4, 8}));
    ok &= Save(dir + "png_colour_16bit.png", WritePng(p, {2, 16}));
    ok &= Save(dir + "png_colour_alpha_interlaced.png", WritePng(p, {6, 8, true}));
    ok &= Save(dir + "png_map_4bit_alphas.png", WritePng(mapped, {3, 4, false, true}));
    ok &= Save(dir + "jpg_progressive.jpg", WriteJpg(p, {75, false, false, true}));
    ok &= Save(dir + "jpg_grey.jpg", WriteJpg(p, {75, true}));
    ok &= Save(dir + "jpg_cmyk.jpg", WriteJpg(p, {75, false, true}));
    ok &= Save(dir + "jpg_444.jpg", WriteJpg(p, {75, false, false, false, false}));
    ok &= Save(dir + "tga_rle_24bit_top_first.tga", WriteTga(p, {24, false, false, 24, true, true}));
    ok &= Save(dir + "tga_16bit_right_to_left.tga", WriteTga(p, {16, false, false, 24, false, false, true}));
    ok &= Save(dir + "tga_grey_alpha_rle.tga", WriteTga(p, {16, true, false, 24, true}));
    ok &= Save(dir + "tga_map_32bit_rle.tga", WriteTga(mapped, {8, false, true, 32, true}));
    ok &= Save(dir + "tga_map_16bit_indices.tga", WriteTga(mapped, {16, false, true, 16}));
    ok &= Save(dir + "bmp_1bit.bmp", WriteBmp(PatternPicture(16, 8, 2), {1}));
    ok &= Save(dir + "bmp_4bit_top_first.bmp", WriteBmp(mapped, {4, 40, false, true}));
    ok &= Save(dir + "bmp_8bit_core_header.bmp", WriteBmp(mapped, {8, 12}));
    ok &= Save(dir + "bmp_16bit_565.bmp", WriteBmp(p, {16, 40, true}));
    ok &= Save(dir + "bmp_32bit_masks_v5.bmp", WriteBmp(p, {32, 124, true}));
    if (!ok) {
        std::fprintf(stderr, "image_seeds: could not write the seeds under %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
