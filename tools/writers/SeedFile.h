#pragma once

// Writes one seed file of a fuzz target's corpus: `folder`/`name` holding `bytes`. False when the file
// could not be written whole.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace skerrow::writers {

inline bool Save(const std::string& folder, const char* name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = folder + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace skerrow::writers
