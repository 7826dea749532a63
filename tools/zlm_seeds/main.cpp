// Writes the seed files of the zlm_scene fuzz target into the folder given on the command line.

#include <cstdio>
#include <string>
#include <vector>

#include "writers/SeedFile.h"
#include "writers/ZlmWriter.h"

using namespace skerrow::writers;

int main(int argc, char** argv) {
    // Exactly one argument, the output folder, is accepted; otherwise usage is printed and the
    // exit status is 2, apart from the save-failure status 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: zlm_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    ZlmNode ship{0, "Ship", {1, 2, 3}, {{7, "abc"}}, {}};
    // The mast is added before ship goes into bundle, since push_back stores a copy and later
    // edits to ship would not reach it.
    ship.children.push_back({0, "Mast", {0, 0, 5}, {}, {}});
    ZlmNode bundle{0, "Scene", {}, {}, {}};
    bundle.children.push_back(ship);
    bundle.children.push_back({9, "Rock", {9, 9, 9}, {{1, ""}, {2, "xyz"}}, {}});
    ZlmCamera split{"split", -1.0f, 4.0f, 6.0f, 1.0f, 3};
    ZlmCamera sampled{"sampled", 10.0f, 0.0f, 0.0f, 3.0f, 1};
    ZlmCamera fixed{"fixed", 10.0f, 0.0f, 0.0f, 3.0f, 2};
    bool ok = Save(folder, "solo", WriteZlm({0, "solo", {}, {}, {}}));
    // Save comes before && ok so each seed is still written after an earlier failure.
    ok = Save(folder, "bundle", WriteZlm(bundle)) && ok;
    ok = Save(folder, "full",
              WriteZlm(bundle, {"hull", "sail"}, {{"cut1"}, split, sampled, fixed}, {{"lamp", 1, 100.0f}})) &&
         ok;
    return ok ? 0 : 1;
}
