#include "core/RegularFile.h"

#include <algorithm>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE* OpenRegularFile(const std::filesystem::path& path) {
    if (path.empty()) return nullptr;
    // Without O_NONBLOCK the open of a pipe waits for a writer; the flag goes again once the file is known.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (f == nullptr) ::close(fd);
    return f;
}

namespace {

// Reads up to maxBytes of an open file; false, with `bytes` empty, when a read fails.
bool ReadOpenFile(std::FILE* f, std::string& bytes, std::size_t maxBytes) {
    char buffer[65536];
    bool ok = true;
    while (bytes.size() < maxBytes) {
        const std::size_t want = std::min(sizeof buffer, maxBytes - bytes.size());
        const std::size_t n = std::fread(buffer, 1, want, f);
        bytes.append(buffer, n);
        if (n < want) {
            ok = std::ferror(f) == 0;
            break;
        }
    }
    if (!ok) bytes.clear();
    return ok;
}

}  // namespace

bool ReadRegularFile(const std::filesystem::path& path, std::string& bytes, std::size_t maxBytes) {
    bytes.clear();
    std::FILE* f = OpenRegularFile(path);
    if (f == nullptr) return false;
    const bool ok = ReadOpenFile(f, bytes, maxBytes);
    std::fclose(f);
    return ok;
}

ERegularFileRead ReadWholeRegularFile(const std::filesystem::path& path, std::string& bytes, std::size_t maxBytes) {
    bytes.clear();
    std::FILE* f = OpenRegularFile(path);
    if (f == nullptr) return ERegularFileRead::NoFile;
    struct stat st {};
    if (::fstat(::fileno(f), &st) != 0) {
        std::fclose(f);
        return ERegularFileRead::NoFile;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        std::fclose(f);
        return ERegularFileRead::TooLarge;
    }
    // One byte past the bound tells a file that grew since the check from one exactly as large.
    const std::size_t limit = maxBytes < std::numeric_limits<std::size_t>::max() ? maxBytes + 1 : maxBytes;
    const bool ok = ReadOpenFile(f, bytes, limit);
    std::fclose(f);
    if (!ok) return ERegularFileRead::NoFile;
    if (bytes.size() > maxBytes) {
        std::string().swap(bytes);
        return ERegularFileRead::TooLarge;
    }
    return ERegularFileRead::Read;
}
