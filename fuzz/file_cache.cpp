// Feeds arbitrary bytes to the reader of "fileCache.dir" and registers what it accepts in a file table.
// Whatever the bytes, every registered file lies under the data root.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/FileCache.h"
#include "core/DirLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<TFileCacheRecord> records;
    if (!ParseFileCache(data, size, records)) {
        if (!records.empty()) std::abort();
        return 0;
    }
    CDirLoader loader;
    for (const TFileCacheRecord& r : records) {
        if (!IsPathInsideRoot(r.path) || r.size < 0) std::abort();
        loader.AddFile("/fuzzroot/" + r.path, r.size);
    }
    for (const CFileEntry& e : loader.fileStack)
        if (e.filePath.compare(0, 10, "/fuzzroot/") != 0) std::abort();
    return 0;
}
