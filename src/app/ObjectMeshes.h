#pragma once

// The two data formats of the object meshes and islands, read apart from the scene so that they can
// be checked and fuzzed on their own.
//
// Island index "objects_islandscooked.imp", beside the cooked package "objects_islandscooked.zlm"
// (little-endian):
//     int32 N   bytes of the package's header and material block
//     int32 n   number of entries
//     n entries: name (bytes ending with a zero byte), int32 offset and int32 size of the island's
//                node record in the package
// The file is untrusted: a count or string that runs past the end refuses the whole index, and an
// entry whose record does not lie inside the package is left out.
//
// Island group files ("*.group", configuration text): a root property `snap` and sections `island`
// with `modelname`, `position` (x y z), `rotation` and `scalex`/`scaley`/`scalez`.

#include <cfloat>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CConfigSection;
struct TGroupPlacement;

inline constexpr const char* kIslandIndexFile = "objects_islandscooked.imp";

struct TIslandIndexFile {
    struct TEntry {
        std::string name;
        std::int32_t offset = 0;
        std::int32_t size = 0;
    };
    std::int32_t headerBytes = 0;
    std::vector<TEntry> entries;  // in file order
};

// False when the file is cut short or its header size does not lie inside the package (nothing is
// kept then); entries outside the package are reported and dropped.
bool ParseIslandIndex(const std::uint8_t* data, std::size_t size, std::int64_t packageSize, TIslandIndexFile& out);

struct TIslandPlacement {
    std::string modelName;
    float position[3] = {FLT_MAX, FLT_MAX, FLT_MAX};  // FLT_MAX: not given
    float rotation = FLT_MAX;
    float scale[3] = {1, 1, 1};

    bool HasValidData() const {
        return !modelName.empty() && (position[0] != FLT_MAX || position[1] != FLT_MAX || position[2] != FLT_MAX) &&
               rotation != FLT_MAX;
    }
    // The placement as the grouped mesh takes it; unset values count as 0.
    TGroupPlacement ToGroupPlacement() const;
};

struct TIslandGroup {
    bool hasSnap = false;
    bool snap = false;
    std::vector<TIslandPlacement> placements;  // incomplete ones included, after a report
};

// Reads a parsed group file. `groupName` names the group in reports. False without `snap`.
bool ReadIslandGroup(const CConfigSection& root, const std::string& groupName, TIslandGroup& out);
