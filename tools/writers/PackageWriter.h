#pragma once

// Writes package files in the layout that CDirLoader reads (see core/Package.h), plain or scrambled.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace skerrow::writers {

struct PackEntry {
    // The stored path; readers keep only the part after its last backslash or slash.
    std::string path;
    std::vector<std::uint8_t> data;
};

// The package image of `entries` in their order. Fails (false, with a reason) when the image would not
// fit the format's 32-bit fields or a path holds a zero byte.
bool BuildPackage(const std::vector<PackEntry>& entries, bool scrambled, std::vector<std::uint8_t>& image,
                  std::string* error = nullptr);

// Builds the image and writes it through a temporary file renamed over `file`.
bool WritePackage(const std::filesystem::path& file, const std::vector<PackEntry>& entries, bool scrambled,
                  std::string* error = nullptr);

// Appends `input` (a file, or every file below a folder, in name order) with its path relative to
// `root` written with backslashes, as the data tree names files.
bool CollectFiles(const std::filesystem::path& input, const std::filesystem::path& root, std::vector<PackEntry>& out,
                  std::string* error = nullptr);

}  // namespace skerrow::writers
