// Writes the sample data of start-up into the folder given on the command line:
//   MyriadProDFGHS_NN.abc/.tga  six fixed-pitch fonts of the printable ASCII codes, each glyph a framed
//                               cell, their textures run-length encoded
//   mouseCursor.tga             a 16x16 arrow
//   objects_sample.zlm          two islands, island_north and island_south, each a flat box mesh
//   sample.group                the island group "sample" placing both
//   initialTextures.all         the start-up loading screen's images: "logo" and the "LOADING_INITIAL_"
//                               pictures of its title and ship scene
//   LOADING_SCREEN_01..06.tga,  the mission loading screen's pictures, logos and wheel, each a small
//   logo_ZELM_small.tga, ...    banded picture of its own colour
//   mission01.cook              the sample mission's cooked terrain: the sea floor round the rock in the
//                               middle of the level, with the rock's outline in both outline sets
//   skyTop.tga, skySide.tga     the sample level's sky gradients, which its level setup names

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/ByteStream.h"
#include "writers/CookWriter.h"
#include "writers/GlyphWriter.h"
#include "writers/PackageWriter.h"
#include "writers/ZlmWriter.h"

using namespace skerrow::writers;

namespace {

bool Save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A 32-bit top-down run-length encoded TGA (type 10) of BGRA pixels.
std::vector<std::uint8_t> RleTga(std::uint16_t w, std::uint16_t h, const std::vector<std::uint32_t>& argb) {
    CByteWriter out;
    out.U8(0);
    out.U8(0);
    out.U8(10);
    for (int i = 0; i < 5; ++i) out.U8(0);
    out.U16(0);
    out.U16(0);
    out.U16(w);
    out.U16(h);
    out.U8(32);
    out.U8(0x28);  // top-down, 8 alpha bits
    const auto pixel = [&out](std::uint32_t c) {
        out.U8(static_cast<std::uint8_t>(c));
        out.U8(static_cast<std::uint8_t>(c >> 8));
        out.U8(static_cast<std::uint8_t>(c >> 16));
        out.U8(static_cast<std::uint8_t>(c >> 24));
    };
    for (std::uint16_t y = 0; y < h; ++y) {
        // Packets never cross a row.
        std::size_t x = 0;
        while (x < w) {
            const std::size_t at = static_cast<std::size_t>(y) * w;
            std::size_t run = 1;
            while (x + run < w && run < 128 && argb[at + x + run] == argb[at + x]) ++run;
            if (run > 1) {
                out.U8(static_cast<std::uint8_t>(0x80 | (run - 1)));
                pixel(argb[at + x]);
            } else {
                std::size_t raw = 1;
                while (x + raw < w && raw < 128 && argb[at + x + raw] != argb[at + x + raw - 1]) ++raw;
                out.U8(static_cast<std::uint8_t>(raw - 1));
                for (std::size_t i = 0; i < raw; ++i) pixel(argb[at + x + i]);
                run = raw;
            }
            x += run;
        }
    }
    return out.Take();
}

bool WriteFont(const std::string& folder, int size) {
    constexpr std::uint16_t kTextureWidth = 256;
    const auto advance = static_cast<std::int16_t>((size * 3 + 2) / 5);
    const GlyphFileSpec spec = MonospaceGlyphSpec(advance, static_cast<std::uint16_t>(size), kTextureWidth);
    const std::uint16_t height = static_cast<std::uint16_t>(6 * size);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kTextureWidth) * height, 0x00FFFFFFu);
    for (std::size_t g = 1; g < spec.glyphs.size(); ++g) {
        const GlyphRecord& r = spec.glyphs[g];
        if (g == 1) continue;  // the space stays empty
        // A frame one texel inside the cell, so neighbouring glyphs stay apart.
        for (int y = r.top + 1; y < r.bottom - 1; ++y)
            for (int x = r.left + 1; x < r.right - 1; ++x)
                if (y == r.top + 1 || y == r.bottom - 2 || x == r.left + 1 || x == r.right - 2)
                    pixels[static_cast<std::size_t>(y) * kTextureWidth + static_cast<std::size_t>(x)] = 0xFFFFFFFFu;
    }
    const std::string base = folder + "/MyriadProDFGHS_" + std::to_string(size);
    return Save(base + ".abc", WriteGlyphFile(spec)) && Save(base + ".tga", RleTga(kTextureWidth, height, pixels));
}

bool WriteCursor(const std::string& folder) {
    std::vector<std::uint32_t> pixels(16 * 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x <= y && x < 11; ++x)
            pixels[static_cast<std::size_t>(y * 16 + x)] = (x == 0 || x == y || y == 15) ? 0xFF000000u : 0xFFFFFFFFu;
    return Save(folder + "/mouseCursor.tga", RleTga(16, 16, pixels));
}

// A box from (-w, -d, -1) to (w, d, h) in the node's space: 8 vertices of position, normal and one
// texture coordinate (stride 32), 12 faces in one group of material 0.
std::vector<std::uint8_t> BoxMesh(float w, float d, float h) {
    CByteWriter out;
    out.I32(8);
    out.I32(12);
    out.I32(32);
    for (int i = 0; i < 8; ++i) {
        const float x = (i & 4) ? w : -w, y = (i & 2) ? d : -d, z = (i & 1) ? h : -1.0f;
        for (float v : {x, y, z, 0.0f, 0.0f, 1.0f, x / (2 * w) + 0.5f, y / (2 * d) + 0.5f}) out.F32(v);
    }
    const std::uint16_t quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                       {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& q : quads)
        for (std::uint16_t v : {q[0], q[1], q[2], q[0], q[2], q[3]}) out.U16(v);
    out.I32(1);
    for (std::int32_t v : {12, 0, 0, 8, 0}) out.I32(v);
    return out.Take();
}

bool WriteIslands(const std::string& folder) {
    CByteWriter out;
    out.I32(0);
    out.Bytes("ZLMEXPORT", 10);
    out.I32(1);
    WriteZlmMaterial(out, "island");
    out.I32(0);  // cameras
    out.I32(0);  // lights
    // The scene root holding the two islands, each a mesh node (kind 1).
    const std::string rootName = "Scene";
    out.I32(0);
    out.I32(73 + static_cast<std::int32_t>(rootName.size()));
    out.I32(2);
    out.CString(rootName);
    for (float f : {0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}) out.F32(f);
    out.I32(0);
    const std::vector<std::uint8_t> north = BoxMesh(300, 200, 40), south = BoxMesh(150, 250, 25);
    WriteZlmNode(out, ZlmNode{1, "island_north", {0, 800, 0}, {}, {}}, &north);
    WriteZlmNode(out, ZlmNode{1, "island_south", {0, -800, 0}, {}, {}}, &south);
    out.PatchI32(0, static_cast<std::int32_t>(out.Size()));
    return Save(folder + "/objects_sample.zlm", out.Take());
}

bool WriteGroup(const std::string& folder) {
    const std::string text =
        "// The island group \"sample\": both sample islands placed apart on the sea.\n"
        "snap = 1\n"
        "island {\n\tmodelname = \"island_north\"\n\tposition = 0 900 0\n\trotation = 0\n}\n"
        "island {\n\tmodelname = \"island_south\"\n\tposition = 200 -700 0\n\trotation = 30\n\tscalex = 1.5\n"
        "\tscaley = 1.5\n}\n";
    return Save(folder + "/sample.group", std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A small picture in bands of one colour: enough to see which image a screen shows.
std::vector<std::uint8_t> BandedTga(std::uint16_t w, std::uint16_t h, std::uint32_t colour) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (std::uint16_t y = 0; y < h; ++y)
        for (std::uint16_t x = 0; x < w; ++x)
            pixels[static_cast<std::size_t>(y) * w + x] = (y / 4) % 2 == 0 ? colour : 0xFF202020u;
    return RleTga(w, h, pixels);
}

bool WriteLoadingScreens(const std::string& folder) {
    std::vector<PackEntry> initial;
    const char* packed[] = {"logo",
                            "LOADING_INITIAL_LOGO",
                            "LOADING_INITIAL_SHIP",
                            "LOADING_INITIAL_LIGHT_A",
                            "LOADING_INITIAL_LIGHT_B",
                            "LOADING_INITIAL_ARCING_02_A",
                            "LOADING_INITIAL_ARCING_02_B",
                            "LOADING_INITIAL_ARCING_01_A",
                            "LOADING_INITIAL_ARCING_01_B",
                            "LOADING_INITIAL_ARCING_01_C"};
    std::uint32_t colour = 0xFF3060A0u;
    for (const char* name : packed) {
        initial.push_back({std::string("textures\\loading\\") + name + ".tga", BandedTga(32, 16, colour)});
        colour += 0x00102030u;
    }
    std::vector<std::uint8_t> image;
    bool ok = BuildPackage(initial, false, image) && Save(folder + "/initialTextures.all", image);
    const char* loose[] = {"LOADING_SCREEN_01", "LOADING_SCREEN_02", "LOADING_SCREEN_03",
                           "LOADING_SCREEN_04", "LOADING_SCREEN_05", "LOADING_SCREEN_06",
                           "logo_ZELM_small",   "loading_wheel",     "zlem_logo"};
    for (const char* name : loose) {
        ok = Save(folder + "/" + name + ".tga", BandedTga(32, 16, colour)) && ok;
        colour += 0x00201008u;
    }
    return ok;
}

// The sample level's sky: a vertical gradient from the horizon's haze (bottom) to the zenith's blue (top),
// one for the dome's top and one for its sides.
std::vector<std::uint8_t> SkyTga(std::uint32_t top, std::uint32_t bottom) {
    constexpr std::uint16_t kSize = 32;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kSize) * kSize);
    for (std::uint16_t y = 0; y < kSize; ++y) {
        std::uint32_t colour = 0xFF000000u;
        for (int shift : {0, 8, 16}) {
            const std::uint32_t a = (top >> shift) & 0xFFu, b = (bottom >> shift) & 0xFFu;
            colour |= ((a * (kSize - 1 - y) + b * y) / (kSize - 1)) << shift;
        }
        for (std::uint16_t x = 0; x < kSize; ++x) pixels[static_cast<std::size_t>(y) * kSize + x] = colour;
    }
    return RleTga(kSize, kSize, pixels);
}

bool WriteSky(const std::string& folder) {
    return Save(folder + "/skyTop.tga", SkyTga(0xFF2858A8u, 0xFF4878C0u)) &&
           Save(folder + "/skySide.tga", SkyTga(0xFF4878C0u, 0xFFB8C8D8u));
}

bool WriteMissionTerrain(const std::string& folder) {
    CookFile cook;
    // Four patches of sea floor meeting under the rock.
    for (float y0 : {-1000.0f, 0.0f})
        for (float x0 : {-1000.0f, 0.0f}) cook.patches.push_back(CookSquarePatch(x0, y0, 1000.0f, 0, -30.0f));
    // The rock's outline, an octagon of radius 200, counter-clockwise; ships keep out of it in both grids.
    CookOutline rock;
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * 0.785398163f;
        rock.emplace_back(200.0f * std::cos(a), 200.0f * std::sin(a));
    }
    cook.outlines.push_back(rock);
    cook.hasSecondSet = true;
    cook.secondOutlines.push_back(rock);
    return Save(folder + "/mission01.cook", BuildCook(cook));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sample_data <data folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    for (int size : {12, 13, 16, 18, 21, 23}) ok = WriteFont(folder, size) && ok;
    ok = WriteCursor(folder) && ok;
    ok = WriteIslands(folder) && ok;
    ok = WriteGroup(folder) && ok;
    ok = WriteLoadingScreens(folder) && ok;
    ok = WriteMissionTerrain(folder) && ok;
    ok = WriteSky(folder) && ok;
    if (!ok) std::fprintf(stderr, "sample_data: cannot write into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
