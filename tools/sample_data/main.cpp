// Writes the sample data of start-up into the folder given on the command line:
//   MyriadProDFGHS_NN.abc/.tga  six fixed-pitch fonts of the printable ASCII codes, each glyph a framed
//                               cell, their textures run-length encoded
//   mouseCursor.tga             a 16x16 arrow
//   objects_meshesCooked.zlm    the cooked object meshes: the boat, a box hull with its "shape2D" outline
//   objects_islandsCooked.zlm   the cooked islands, each a box with its "shape2D" outline: the rock, the
//   objects_islandsCooked.imp   border piece and the islands north and south; the index of their records
//   initialTextures.all         the start-up loading screen's images: "logo" and the "LOADING_INITIAL_"
//                               pictures of its title and ship scene
//   LOADING_SCREEN_01..06.tga,  the mission loading screen's pictures, logos and wheel, each a small
//   logo_ZELM_small.tga, ...    banded picture of its own colour
//   harbour.cook,               the sample missions' cooked terrain: the sea floor round the rock in the
//   mission01.cook, ...02.cook  middle of the level, with the rock's outline in both outline sets
//   skyTop.tga, skySide.tga     the sample level's sky gradients, which its level setup names
//   bench200.cook               the benchmark mission's cooked terrain: sea floor under the whole level,
//                               where its 200 boats sail, with the rock's outline in both outline sets
//   exp_WaterImpact.gdps        the splash a shell throws up where it falls into the sea: one short burst
//                               of round drops that rise, spread, grow and fade, written by the particle
//                               library's own serializer

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/ByteStream.h"
#include "particles/Enumeration.h"
#include "particles/Manager.h"
#include "particles/Serializer.h"
#include "particles/System.h"
#include "writers/CookWriter.h"
#include "writers/GlyphWriter.h"
#include "writers/AppFileWriters.h"
#include "writers/PackageWriter.h"
#include "writers/ShapeNodeWriter.h"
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

// A flat outline mesh: the polygon's corners, counter-clockwise, cut into a fan of triangles.
ShapeMesh Outline(const std::vector<std::pair<float, float>>& corners) {
    ShapeMesh mesh;
    mesh.vertices = corners;
    for (std::size_t i = 2; i < corners.size(); ++i)
        mesh.faces.push_back({0, static_cast<std::uint16_t>(i - 1), static_cast<std::uint16_t>(i)});
    return mesh;
}

ShapeMesh Rectangle(float w, float d) { return Outline({{-w, -d}, {w, -d}, {w, d}, {-w, d}}); }

// The rock's outline: an octagon of radius 200, the same the cooked terrain keeps ships out of.
std::vector<std::pair<float, float>> RockCorners() {
    std::vector<std::pair<float, float>> corners;
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * 0.785398163f;
        corners.emplace_back(200.0f * std::cos(a), 200.0f * std::sin(a));
    }
    return corners;
}

// A model: a box mesh node with its "shape2D" outline on the given layer as its one child.
ZlmPayloadNode Model(const std::string& name, const std::vector<std::uint8_t>& box, const ShapeMesh& outline,
                     const std::string& layer) {
    ZlmPayloadNode model;
    model.node = ZlmNode{1, name, {0, 0, 0}, {}, {}};
    model.payload = box;
    model.children.push_back(ShapeNodeCompact("shape2D", outline, layer));
    return model;
}

// The scene root record announcing `count` models, whose records follow it.
void WriteRoot(CByteWriter& out, std::size_t count) {
    WriteZlmNodeRecord(out, ZlmNode{0, "Scene", {}, {}, {}}, nullptr, count);
}

bool WriteObjectMeshes(const std::string& folder) {
    // The boat: a hull of 80 x 24 whose outline lies on the ship layer.
    const std::vector<ZlmPayloadNode> models = {Model("boat", BoxMesh(40, 12, 8), Rectangle(40, 12), "ship")};
    CByteWriter out;
    WriteZlmHead(out, {"boat"}, {}, {});
    WriteRoot(out, models.size());
    for (const ZlmPayloadNode& m : models) WriteZlmPayloadNode(out, m);
    return Save(folder + "/objects_meshesCooked.zlm", WriteZlmEnd(out));
}

// The island package and its index: each island one record under the root, which the index finds by its
// lower-cased name with "_root" appended; the index's header size covers the file's head and materials.
bool WriteIslandPackage(const std::string& folder) {
    // The mission's two models first and side by side, in the order a precache asks for them, so that it
    // reads both with one read.
    const std::vector<ZlmPayloadNode> islands = {
        // The level's border: a wall as long as the level is wide.
        Model("island_borderline", BoxMesh(3000, 20, 30), Rectangle(3000, 20), "highland"),
        Model("island_rock", BoxMesh(200, 200, 60), Outline(RockCorners()), "highland"),
        Model("island_north", BoxMesh(300, 200, 40), Rectangle(300, 200), "highland"),
        Model("island_south", BoxMesh(150, 250, 25), Rectangle(150, 250), "highland"),
    };
    CByteWriter out;
    out.I32(0);
    out.Bytes("ZLMEXPORT", 10);
    out.I32(1);
    WriteZlmMaterial(out, "island");
    const auto headerBytes = static_cast<std::int32_t>(out.Size());
    out.I32(0);  // cameras
    out.I32(0);  // lights
    WriteRoot(out, islands.size());
    std::vector<IslandIndexEntry> index;
    for (const ZlmPayloadNode& island : islands) {
        const std::size_t at = out.Size();
        WriteZlmPayloadNode(out, island);
        index.push_back(
            {island.node.name + "_root", static_cast<std::int32_t>(at), static_cast<std::int32_t>(out.Size() - at)});
    }
    return Save(folder + "/objects_islandsCooked.zlm", WriteZlmEnd(out)) &&
           Save(folder + "/objects_islandsCooked.imp", WriteIslandIndex(headerBytes, index));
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
    // The rock's outline, counter-clockwise; ships keep out of it in both grids.
    const CookOutline rock = RockCorners();
    cook.outlines.push_back(rock);
    cook.hasSecondSet = true;
    cook.secondOutlines.push_back(rock);
    // The campaign's two missions are played on the same sea round the same rock.
    const std::vector<std::uint8_t> bytes = BuildCook(cook);
    bool ok = true;
    for (const char* name : {"harbour", "mission01", "mission02"})
        ok = Save(folder + "/" + name + ".cook", bytes) && ok;
    return ok;
}

bool WriteBenchTerrain(const std::string& folder) {
    CookFile cook;
    // The level is 6000 x 2000 units: twelve patches of sea floor, the rock in the middle.
    for (float y0 : {-1000.0f, 0.0f})
        for (float x0 = -3000.0f; x0 < 3000.0f; x0 += 1000.0f)
            cook.patches.push_back(CookSquarePatch(x0, y0, 1000.0f, 0, -30.0f));
    cook.outlines.push_back(RockCorners());
    cook.hasSecondSet = true;
    cook.secondOutlines.push_back(RockCorners());
    return Save(folder + "/bench200.cook", BuildCook(cook));
}

// A curve of (x, y) points for a parameter.
std::unique_ptr<Particle::ParameterDistribution> Curve(
    std::initializer_list<Particle::ParameterDistributionConstantCurve::Point> points) {
    auto curve = std::make_unique<Particle::ParameterDistributionConstantCurve>();
    curve->points = points;
    return curve;
}

bool WriteWaterImpact(const std::string& folder) {
    using namespace Particle;
    Manager prototypes(nullptr);
    prototypes.Initialize();
    System splash("exp_WaterImpact");
    // The instance goes once its drops are gone; the force kill is only a guard.
    splash.GetParams().SetConstant(Names::EmptyKillTime, 0.5f);
    splash.GetParams().SetConstant(Names::ForceKillTime, 2.0f);
    Emitter& drops = *splash.AddEmitter();
    drops.SetName("drops");
    // A burst: 120 drops a second for the first 0.15 s of the effect, then none.
    drops.GetParams().Set(Names::CountPerSecond, Curve({{0.0f, 120.0f}, {0.15f, 120.0f}, {0.2f, 0.0f}}));
    drops.GetEffectParams().textures.push_back({"particleMap", -1, -1, "circle.tga", {}});
    const auto add = [&](const char* name) -> ParamList& {
        drops.GetModifiers().push_back(std::make_unique<ChannelModifierWithParams>(prototypes.FindModifier(name)));
        drops.UpdateParticleStateKind();
        return drops.GetModifiers().back()->GetParams();
    };
    add("Lifetime").SetConstant(Names::Lifetime, 0.7f);
    // Over each drop's life (the modifiers' time is the fraction of it): a random spread on the water,
    // a rise and a fall, in units of the effect's scale.
    ParamList& position = add("Position");
    position.Set(Names::PositionX, std::make_unique<ParameterDistributionUniform>(-0.2f, 0.2f));
    position.Set(Names::PositionY, std::make_unique<ParameterDistributionUniform>(-0.2f, 0.2f));
    position.Set(Names::PositionZ, Curve({{0.0f, 0.0f}, {0.4f, 0.4f}, {1.0f, 0.1f}}));
    ParamList& size = add("Size");
    size.Set(Names::Width, Curve({{0.0f, 0.15f}, {1.0f, 0.5f}}));
    size.Set(Names::Height, Curve({{0.0f, 0.15f}, {1.0f, 0.5f}}));
    ParamList& colour = add("Color");
    colour.SetConstant(Names::ColorR, 0.8f);
    colour.SetConstant(Names::ColorG, 0.9f);
    colour.SetConstant(Names::ColorB, 1.0f);
    colour.Set(Names::ColorA, Curve({{0.0f, 0.8f}, {1.0f, 0.0f}}));

    std::vector<std::uint8_t> bytes;
    ManagerBufferSerializer writer(bytes, &prototypes, true);
    writer.WriteHeader();
    splash.Serialize(writer);
    return !writer.Failed() && Save(folder + "/exp_WaterImpact.gdps", bytes);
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
    ok = WriteObjectMeshes(folder) && ok;
    ok = WriteIslandPackage(folder) && ok;
    ok = WriteLoadingScreens(folder) && ok;
    ok = WriteMissionTerrain(folder) && ok;
    ok = WriteSky(folder) && ok;
    ok = WriteBenchTerrain(folder) && ok;
    ok = WriteWaterImpact(folder) && ok;
    if (!ok) std::fprintf(stderr, "sample_data: cannot write into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
