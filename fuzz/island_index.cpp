// Feeds arbitrary bytes to the reader of "objects_islandscooked.imp" against a package of 1 MB. Every
// entry it keeps names a record inside the package, after the package's header.

#include <cstdint>
#include <cstdlib>

#include "app/ObjectMeshes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::int64_t kPackageSize = 1 << 20;
    TIslandIndexFile index;
    if (!ParseIslandIndex(data, size, kPackageSize, index)) {
        if (!index.entries.empty()) std::abort();
        return 0;
    }
    for (const TIslandIndexFile::TEntry& e : index.entries)
        if (e.offset < index.headerBytes || e.size <= 0 || std::int64_t{e.offset} + e.size > kPackageSize) std::abort();
    return 0;
}
