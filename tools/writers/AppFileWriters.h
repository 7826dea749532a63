#pragma once

// Builds the application's small binary files byte by byte for tests and fuzz seeds, independently of
// the engine's own code: the file cache "fileCache.dir" and the island index ".imp".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ByteStream.h"

namespace skerrow::writers {

struct FileCacheRecord {
    std::string path;
    std::int32_t size = 0;
};

// Records back to back: path, zero byte, int32 size.
inline std::vector<std::uint8_t> WriteFileCache(const std::vector<FileCacheRecord>& records) {
    CByteWriter out;
    for (const FileCacheRecord& r : records) {
        out.Bytes(r.path);
        out.U8(0);
        out.I32(r.size);
    }
    return out.Take();
}

struct IslandIndexEntry {
    std::string name;
    std::int32_t offset = 0;
    std::int32_t size = 0;
};

// int32 header bytes, int32 count (the number of entries unless given), then per entry name, zero byte, int32 offset,
// int32 size.
inline std::vector<std::uint8_t> WriteIslandIndex(std::int32_t headerBytes,
                                                  const std::vector<IslandIndexEntry>& entries,
                                                  std::optional<std::int32_t> count = std::nullopt) {
    CByteWriter out;
    out.I32(headerBytes);
    out.I32(count ? *count : static_cast<std::int32_t>(entries.size()));
    for (const IslandIndexEntry& e : entries) {
        out.Bytes(e.name);
        out.U8(0);
        out.I32(e.offset);
        out.I32(e.size);
    }
    return out.Take();
}

}  // namespace skerrow::writers
