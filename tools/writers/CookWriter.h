#pragma once

// Writes cooked terrain files (".cook"): a 4-byte field nobody reads, the patch count, the patch records
// (version, layer flags, vertices of 32 bytes, 16-bit index triples), the terrain's outline block, and
// optionally the marker 1 with a second outline block.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace skerrow::writers {

struct CookVertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 1;
    std::uint32_t weights0 = 0;  // layers 0..3 in the red, green, blue and alpha bytes
    std::uint32_t weights1 = 0;  // layers 4..7 likewise
};

struct CookPatch {
    std::uint32_t version = 0;
    std::uint32_t layerFlags = 0;
    std::vector<CookVertex> vertices;
    std::vector<std::array<std::uint16_t, 3>> triangles;
};

// A convex outline, counter-clockwise (x, y) points.
using CookOutline = std::vector<std::pair<float, float>>;

struct CookFile {
    std::vector<CookPatch> patches;
    std::vector<CookOutline> outlines;
    bool hasSecondSet = false;
    std::vector<CookOutline> secondOutlines;
};

// The weight word of one layer (0..7) at full weight, for the word that layer lives in.
std::uint32_t CookLayerWeight(std::int32_t layer, std::uint8_t weight = 255);

// A flat square patch of two triangles at height z whose four vertices all weigh `layer` fully.
CookPatch CookSquarePatch(float x0, float y0, float size, std::int32_t layer, float z = 0.0f);

std::vector<std::uint8_t> BuildCook(const CookFile& file);

// The seed corpus of the cook_file fuzz target, by file name; names with "truncated" or "bad" are meant
// to be refused.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> CookSeeds();

}  // namespace skerrow::writers
