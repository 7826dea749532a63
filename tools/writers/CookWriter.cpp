/*
 * Serialises a CookFile into the byte layout the matching header describes. It also assembles the
 * named seed files for the cook_file fuzz target. CookSquarePatch and CookLayerWeight build simple
 * one-layer patches, and WriteOutlines writes both outline blocks. CookSeeds starts from a valid
 * two-patch file and derives the broken seeds from it, either by editing values or by cutting the
 * built bytes.
 */
#include "writers/CookWriter.h"

#include "core/ByteStream.h"

namespace skerrow::writers {

namespace {

// Writes the outline count, then for each outline its point count and its points as x, y float
// pairs. An empty list writes only a zero count word.
void WriteOutlines(CByteWriter& out, const std::vector<CookOutline>& outlines) {
    out.U32(static_cast<std::uint32_t>(outlines.size()));
    for (const CookOutline& outline : outlines) {
        out.U32(static_cast<std::uint32_t>(outline.size()));
        for (const auto& [x, y] : outline) {
            out.F32(x);
            out.F32(y);
        }
    }
}

CookOutline Square(float x0, float y0, float size) {
    return {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
}

}  // namespace

std::uint32_t CookLayerWeight(std::int32_t layer, std::uint8_t weight) {
    // Each layer's low two bits pick its byte: layer 0 shifts to bits 16..23 (red), and layer 5
    // gives 5 & 3 = 1, a shift of 8 (green) in the second word.
    static constexpr int kShift[4] = {16, 8, 0, 24};  // red, green, blue, alpha
    return static_cast<std::uint32_t>(weight) << kShift[layer & 3];
}

CookPatch CookSquarePatch(float x0, float y0, float size, std::int32_t layer, float z) {
    CookPatch patch;
    patch.layerFlags = 1u << layer;
    const float xs[4] = {x0, x0 + size, x0 + size, x0};
    const float ys[4] = {y0, y0, y0 + size, y0 + size};
    for (int i = 0; i < 4; ++i) {
        CookVertex v;
        v.x = xs[i];
        v.y = ys[i];
        v.z = z;
        (layer < 4 ? v.weights0 : v.weights1) = CookLayerWeight(layer);
        patch.vertices.push_back(v);
    }
    patch.triangles = {{0, 1, 2}, {0, 2, 3}};
    return patch;
}

std::vector<std::uint8_t> BuildCook(const CookFile& file) {
    CByteWriter out;
    // The leading word is always written as zero.
    out.U32(0);
    out.U32(static_cast<std::uint32_t>(file.patches.size()));
    for (const CookPatch& patch : file.patches) {
        out.U32(patch.version);
        out.U32(patch.layerFlags);
        out.U32(static_cast<std::uint32_t>(patch.vertices.size()));
        for (const CookVertex& v : patch.vertices) {
            // Six floats plus the two weight words make each vertex record 32 bytes, a size the
            // truncated seed depends on.
            for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz}) out.F32(f);
            out.U32(v.weights0);
            out.U32(v.weights1);
        }
        out.U32(static_cast<std::uint32_t>(patch.triangles.size()));
        for (const auto& triangle : patch.triangles)
            for (std::uint16_t index : triangle) out.U16(index);
    }
    WriteOutlines(out, file.outlines);
    // The marker word is written even when it is 0. The second block follows only when it is 1.
    out.U32(file.hasSecondSet ? 1u : 0u);
    if (file.hasSecondSet) WriteOutlines(out, file.secondOutlines);
    return out.Take();
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> CookSeeds() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;

    CookFile two;
    two.patches = {CookSquarePatch(-1000, -500, 1000, 0), CookSquarePatch(0, -500, 1000, 5)};
    // This vertex lies in patch 1, which is on layer 5 and so uses weights1, so writing weights0
    // gives it a second layer.
    two.patches[1].vertices[2].weights0 = CookLayerWeight(2, 128);  // one vertex also weighs layer 2
    two.outlines = {Square(-800, -300, 400), {{100, 100}, {600, 100}, {350, 400}}};
    two.hasSecondSet = true;
    two.secondOutlines = {Square(200, -400, 100)};
    seeds.emplace_back("two_patches", BuildCook(two));

    CookFile grid;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            grid.patches.push_back(
                CookSquarePatch(-2000.0f + 1000.0f * column, -1500.0f + 1000.0f * row, 1000, (row * 4 + column) % 8));
    grid.outlines = {Square(-1900, -1400, 3800)};
    seeds.emplace_back("grid_4x3", BuildCook(grid));

    seeds.emplace_back("empty", BuildCook(CookFile{}));

    // A copy of the valid file, so only this one vertex differs from two_patches.
    CookFile far = two;
    far.patches[1].vertices[2].x = 1e30f;
    far.patches[1].vertices[2].y = -1e30f;
    seeds.emplace_back("far_vertex", BuildCook(far));

    std::vector<std::uint8_t> cut = BuildCook(two);
    // Keeps 8 file-header bytes, 12 patch-header bytes and two 32-byte vertices, 84 bytes in all.
    // The first patch then declares four vertices but holds only two.
    cut.resize(8 + 12 + 32 * 2);
    seeds.emplace_back("truncated_vertices", cut);

    CookFile badIndex;
    badIndex.patches = {CookSquarePatch(0, 0, 100, 1)};
    // Index 4 names a fifth vertex in a patch that has only vertices 0..3.
    badIndex.patches[0].triangles.push_back({0, 2, 4});
    seeds.emplace_back("bad_index", BuildCook(badIndex));
    return seeds;
}

}  // namespace skerrow::writers
