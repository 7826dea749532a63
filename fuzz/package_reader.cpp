// Package files from untrusted bytes: read whole (and registered in a file table, looked up, loaded
// from at several offsets, removed) and streamed from a real file descriptor.

#include "core/DirLoader.h"
#include "core/Package.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// `out` starts null, so the delete[] below does nothing when the load hands back no buffer.
void LoadAt(CDirLoader& loader, CFileHandle fh, std::int32_t maxLength, std::int32_t offset, bool zero) {
    void* out = nullptr;
    const std::int32_t n = LoadFileIntoMemory(&loader, &out, zero, maxLength, offset, fh);
    if (n > 0) {
        // Touch every byte so that a wrong length shows as an out-of-bounds read.
        volatile std::uint8_t sum = 0;
        // The volatile sum keeps the compiler from dropping reads whose result is otherwise
        // unused.
        for (std::int32_t i = 0; i < n; ++i) sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t*>(out)[i]);
    }
    delete[] static_cast<std::uint8_t*>(out);
}

// The input is copied into an owned buffer because ParsePackageImage takes the image by move; a
// null result means the image was refused and nothing else runs.
void Whole(const std::uint8_t* data, std::size_t size) {
    auto image = std::make_unique<std::uint8_t[]>(size);
    if (size != 0) std::memcpy(image.get(), data, size);
    CPackage* package = ParsePackageImage(std::move(image), static_cast<std::int32_t>(size), "fuzz.all");
    if (package == nullptr) return;
    CDirLoader loader;
    loader.AddLoadedPackage(package);
    for (const CPackageEntry& entry : package->entries) {
        const CFileHandle fh = loader.FindFile(entry.name);
        // Each entry is loaded three ways: whole with zeroing, 3 bytes from the middle, and from
        // its very end (size 10 gives offsets 0, 5 and 10).
        LoadAt(loader, fh, 0x7FFFFFFF, 0, true);
        LoadAt(loader, fh, 3, entry.size / 2, false);
        LoadAt(loader, fh, 0x7FFFFFFF, entry.size, true);
        loader.FindImage(entry.name);
    }
    loader.GetFileList();
    loader.RemovePackage(package);
}

// An anonymous memory file gives the stream reader a real descriptor; it is rewound because write
// leaves the offset at the end.
void Streamed(const std::uint8_t* data, std::size_t size) {
    const int fd = memfd_create("package", 0);
    if (fd < 0) return;
    if (size != 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return;
    }
    lseek(fd, 0, SEEK_SET);
    std::FILE* f = fdopen(fd, "rb");
    if (f == nullptr) {
        close(fd);
        return;
    }
    std::unique_ptr<CPackage> package(ReadPackageStreamTable(f, "fuzz.all"));
    if (!package) return;
    std::vector<std::uint8_t> bytes;
    // Entries are read one after another into the same buffer until ReadNextEntry returns false.
    while (package->ReadNextEntry(bytes)) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Inputs above 1 MiB (1 << 20 bytes) are skipped, which also keeps the int32 size cast in
    // Whole in range.
    if (size > (1u << 20)) return 0;
    Whole(data, size);
    Streamed(data, size);
    return 0;
}
