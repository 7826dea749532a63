// skerrow-pack: writes a package file from files and folders, or lists one.
//
//   skerrow-pack [--scramble] [--root DIR] OUTPUT INPUT...
//   skerrow-pack --list PACKAGE

#include "core/Package.h"
#include "writers/PackageWriter.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: skerrow-pack [--scramble] [--root DIR] OUTPUT INPUT...\n"
                 "       skerrow-pack --list PACKAGE\n"
                 "Stored paths are relative to DIR (default: the folder of each input), with backslashes.\n");
    return 2;
}

// Reads the whole file into memory and copies it into a byte array whose ownership passes to
// ParsePackageImage. It then prints each entry's size, right-aligned in ten columns, followed by
// its name.
int List(const char* file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reading to the end sets eof. A failed stream without eof means the read stopped early.
    if (!in.eof() && !in) {
        std::fprintf(stderr, "skerrow-pack: cannot read %s\n", file);
        return 1;
    }
    // The parser takes a signed 32-bit size, so anything above 0x7FFFFFFF is refused before the
    // cast.
    if (bytes.size() > 0x7FFFFFFFu) {
        std::fprintf(stderr, "skerrow-pack: %s is too large\n", file);
        return 1;
    }
    auto image = std::make_unique<std::uint8_t[]>(bytes.size());
    std::memcpy(image.get(), bytes.data(), bytes.size());
    std::unique_ptr<CPackage> package(
        ParsePackageImage(std::move(image), static_cast<std::int32_t>(bytes.size()), file));
    if (!package) {
        std::fprintf(stderr, "skerrow-pack: %s is not a valid package\n", file);
        return 1;
    }
    for (const CPackageEntry& e : package->entries) std::printf("%10d  %s\n", e.size, e.name);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool scrambled = false;
    std::string root;
    int i = 1;
    // Options are read only while arguments start with "--"; the first other argument is OUTPUT.
    // "--list" returns at once, and other flags before it are ignored. "--root" given as the last
    // argument, or any unknown option, prints the usage.
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--list") == 0) return i + 1 < argc ? List(argv[i + 1]) : Usage();
        if (std::strcmp(argv[i], "--scramble") == 0) {
            scrambled = true;
        } else if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
            root = argv[++i];
        } else {
            return Usage();
        }
    }
    // At least OUTPUT and one INPUT must remain.
    if (argc - i < 2) return Usage();
    const std::filesystem::path output = argv[i++];

    std::vector<skerrow::writers::PackEntry> entries;
    std::string error;
    for (; i < argc; ++i) {
        const std::filesystem::path input = argv[i];
        // Without --root, each input's own parent folder is the base. An input a/b/c.tga is
        // therefore stored under the name c.tga.
        const std::filesystem::path base = root.empty() ? input.parent_path() : std::filesystem::path(root);
        // The first input that cannot be collected stops the run before any package is written.
        if (!skerrow::writers::CollectFiles(input, base, entries, &error)) {
            std::fprintf(stderr, "skerrow-pack: %s\n", error.c_str());
            return 1;
        }
    }
    if (!skerrow::writers::WritePackage(output, entries, scrambled, &error)) {
        std::fprintf(stderr, "skerrow-pack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
