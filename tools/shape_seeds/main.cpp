// Writes the seed files of the shape2d_record fuzz target into the folder given on the command line:
// shape-node records in both forms, under kind 26 and under the template name, and a few refused ones.

#include <cstdio>
#include <string>
#include <vector>

#include "writers/SeedFile.h"
#include "writers/ShapeNodeWriter.h"

using namespace skerrow::writers;

// Exits with 2 on bad usage, 1 if any seed failed to save, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: shape_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    // A unit square split along the diagonal from vertex 0 to vertex 2.
    const ShapeMesh square = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 1, 2}, {0, 2, 3}}};
    const ShapeMesh ell = {{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}},
                           {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}};
    // Two triangles that share no vertex, so the mesh has two separate pieces.
    const ShapeMesh apart = {{{0, 0}, {1, 0}, {0, 1}, {5, 0}, {6, 0}, {5, 1}}, {{0, 1, 2}, {3, 4, 5}}};
    // Index 9 points past the four vertices taken from the square.
    const ShapeMesh badFace = {square.vertices, {{0, 1, 9}}};

    ZlmPayloadNode model;
    model.node.name = "island_seed";
    model.children.push_back(ShapeNodeCompact("outline", ell, "lowland"));

    bool ok = Save(folder, "compact_square", NodeRecordBytes(ShapeNodeCompact("outline", square, "ship")));
    // Save is called before the && so every seed is still written after an earlier failure.
    ok = Save(folder, "compact_ell", NodeRecordBytes(ShapeNodeCompact("outline", ell, "LowLand"))) && ok;
    ok = Save(folder, "raw_ell_material", NodeRecordBytes(ShapeNodeRaw("outline", ell, 20, true, 1))) && ok;
    ok = Save(folder, "raw_template_name", NodeRecordBytes(ShapeNodeRaw("shape2D", square, 12, false, 0, 0))) && ok;
    ok = Save(folder, "two_components", NodeRecordBytes(ShapeNodeCompact("outline", apart, "building"))) && ok;
    ok = Save(folder, "model_with_shape", NodeRecordBytes(model)) && ok;
    // Stride 4 is the value this seed is named for, where the accepted raw seeds pass 20 or 12.
    ok = Save(folder, "refused_stride", NodeRecordBytes(ShapeNodeRaw("outline", square, 4, false))) && ok;
    ok = Save(folder, "refused_face_index", NodeRecordBytes(ShapeNodeCompact("outline", badFace, "ship"))) && ok;
    return ok ? 0 : 1;
}
