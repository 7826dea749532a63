// Writes the seed files of the cook_file fuzz target into the folder given on the command line.

#include <cstdio>
#include <string>
#include <vector>

#include "writers/CookWriter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cook_seeds <folder>\n");
        return 2;
    }
    bool ok = true;
    for (const auto& [name, bytes] : skerrow::writers::CookSeeds()) {
        const std::string path = std::string(argv[1]) + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) {
            ok = false;
            continue;
        }
        ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && ok;
        ok = std::fclose(f) == 0 && ok;
    }
    return ok ? 0 : 1;
}
