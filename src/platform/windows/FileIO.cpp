/*
 * Emulates part of the Win32 file API on POSIX. It covers read-only opening, size, seeking from
 * the start and reading through HANDLEs that wrap file descriptors, plus directory searches and
 * attribute queries that report stat results as Win32 data. Backslashes in paths become slashes
 * before reaching the disk. A CreateFileA handle is only for GetFileSize, SetFilePointer, ReadFile
 * and CloseHandle. A FindFirstFileA handle is a heap-allocated list of matches that FindNextFileA
 * walks and FindClose frees, so the two kinds must not be mixed.
 */
#include "platform/windows/FileIO.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A handle is the descriptor plus one, so that descriptor 0 never looks like a null handle.
HANDLE ToHandle(int fd) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd) + 1); }

// Null and INVALID_HANDLE_VALUE map to -1, which every caller refuses. Otherwise handle 4 gives
// descriptor 3.
int ToFd(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return -1;
    return static_cast<int>(reinterpret_cast<std::intptr_t>(handle) - 1);
}

}  // namespace

HANDLE CreateFileA(const char* fileName, DWORD desiredAccess, DWORD /*shareMode*/, SECURITY_ATTRIBUTES* /*security*/,
                   DWORD creationDisposition, DWORD /*flagsAndAttributes*/, HANDLE /*templateFile*/) {
    // Only reading an existing file is supported; any other access or disposition is refused.
    if (fileName == nullptr || desiredAccess != GENERIC_READ || creationDisposition != OPEN_EXISTING)
        return INVALID_HANDLE_VALUE;
    std::string path(fileName);
    for (char& c : path)
        if (c == '\\') c = '/';
    // Opened without blocking: the open of a named pipe would otherwise wait for a writer before the
    // check below could refuse it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    struct stat info {};
    // Directories, pipes and devices are closed and refused; only regular files get a handle.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return INVALID_HANDLE_VALUE;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Clears the non-blocking flag so later ReadFile calls block as ordinary file reads. If
    // F_GETFL fails, the flag stays set.
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return ToHandle(fd);
}

DWORD GetFileSize(HANDLE file, DWORD* fileSizeHigh) {
    // The high part is always 0. A size at or beyond INVALID_FILE_SIZE is reported as failure
    // rather than split in two.
    if (fileSizeHigh) *fileSizeHigh = 0;
    int fd = ToFd(file);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) return INVALID_FILE_SIZE;
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) >= INVALID_FILE_SIZE) return INVALID_FILE_SIZE;
    return static_cast<DWORD>(info.st_size);
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod) {
    int fd = ToFd(file);
    // Only an absolute seek from the start by a non-negative 32-bit distance is accepted; the
    // result is the new offset.
    if (fd < 0 || moveMethod != FILE_BEGIN || distance < 0 || (distanceHigh && *distanceHigh != 0))
        return INVALID_SET_FILE_POINTER;
    off_t at = ::lseek(fd, distance, SEEK_SET);
    if (at < 0) return INVALID_SET_FILE_POINTER;
    return static_cast<DWORD>(at);
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* read, OVERLAPPED* /*overlapped*/) {
    if (read) *read = 0;
    int fd = ToFd(file);
    if (fd < 0 || (buffer == nullptr && toRead != 0)) return FALSE;
    DWORD done = 0;
    // Loops because read may return fewer bytes than asked. End of file stops with TRUE and *read
    // below toRead, and EINTR is retried. Any other error returns FALSE with *read left at 0, even
    // after partial reads.
    while (done < toRead) {
        ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, toRead - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FALSE;
        }
        if (n == 0) break;
        done += static_cast<DWORD>(n);
    }
    if (read) *read = done;
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    int fd = ToFd(handle);
    if (fd < 0) return FALSE;
    return ::close(fd) == 0 ? TRUE : FALSE;
}

// ---- directory searches and file times ----

namespace {

std::string ToDiskPath(const char* path) {
    std::string disk(path);
    for (char& c : disk)
        if (c == '\\') c = '/';
    return disk;
}

FILETIME ToFileTime(const struct timespec& time) {
    // Seconds between 1601-01-01 and 1970-01-01.
    constexpr std::uint64_t kEpochDelta = 11644473600ull;
    // Gives FILETIME's 100-ns ticks since 1601. Epoch zero gives 11644473600 × 10,000,000 =
    // 116444736000000000 ticks, split into low and high DWORDs.
    std::uint64_t ticks = (static_cast<std::uint64_t>(time.tv_sec) + kEpochDelta) * 10000000ull +
                          static_cast<std::uint64_t>(time.tv_nsec) / 100u;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// '?' matches any one character, and letters compare case-insensitively. On a mismatch after a
// star, the star absorbs one more character and matching resumes. For "*b" against "abab", the
// star takes one, then three characters, until the final b matches.
bool MatchesPattern(const char* pattern, const char* name) {
    // Iterative '*' matching with one back-track point, so no input can make it explode.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern != '\0' && Lower(*pattern) == Lower(*name))) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

struct TFindEntry {
    std::string name;
    struct stat info {};
};

struct TFindState {
    std::vector<TFindEntry> entries;
    std::size_t next = 0;
};

// Zeroing first leaves cFileName terminated, since at most size − 1 characters are copied. Longer
// names were already skipped.
void Fill(const TFindEntry& entry, WIN32_FIND_DATAA* data) {
    *data = WIN32_FIND_DATAA{};
    data->dwFileAttributes = S_ISDIR(entry.info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    data->ftCreationTime = ToFileTime(entry.info.st_ctim);
    data->ftLastAccessTime = ToFileTime(entry.info.st_atim);
    data->ftLastWriteTime = ToFileTime(entry.info.st_mtim);
    const auto size = static_cast<std::uint64_t>(entry.info.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
    entry.name.copy(data->cFileName, sizeof data->cFileName - 1);
}

}  // namespace

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
    if (pattern == nullptr || data == nullptr) return INVALID_HANDLE_VALUE;
    const std::string disk = ToDiskPath(pattern);
    const std::size_t slash = disk.find_last_of('/');
    // A pattern in the root folder keeps its slash; one without a folder searches the working folder.
    const std::string folder = slash == std::string::npos ? std::string(".") : disk.substr(0, slash == 0 ? 1 : slash);
    const std::string tail = slash == std::string::npos ? disk : disk.substr(slash + 1);
    // "*.*" becomes "*" so names without a dot still match.
    const std::string namePattern = tail == "*.*" ? std::string("*") : tail;

    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) return INVALID_HANDLE_VALUE;
    auto state = std::make_unique<TFindState>();
    // directory_iterator never yields "." and "..", so they are added by hand and kept ahead of
    // the sorted names. They still pass through the pattern filter, so "*" lists them first.
    std::vector<std::string> names{".", ".."};
    const std::size_t dots = names.size();
    // An error partway through ends the listing with the names gathered so far.
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) break;
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin() + static_cast<std::ptrdiff_t>(dots), names.end());
    for (const std::string& name : names) {
        if (name.size() >= MAX_PATH || !MatchesPattern(namePattern.c_str(), name.c_str())) continue;
        TFindEntry entry{name, {}};
        const std::filesystem::path full = std::filesystem::path(folder) / name;
        // A name that vanished or cannot be stat'ed is dropped.
        if (::stat(full.c_str(), &entry.info) != 0) continue;
        state->entries.push_back(std::move(entry));
    }
    // With no match, no handle is returned; unique_ptr frees the state.
    if (state->entries.empty()) return INVALID_HANDLE_VALUE;
    Fill(state->entries[0], data);
    state->next = 1;
    // The caller owns the state until FindClose deletes it.
    return reinterpret_cast<HANDLE>(state.release());
}

BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data) {
    if (search == nullptr || search == INVALID_HANDLE_VALUE || data == nullptr) return FALSE;
    auto* state = static_cast<TFindState*>(search);
    if (state->next >= state->entries.size()) return FALSE;
    Fill(state->entries[state->next++], data);
    return TRUE;
}

BOOL FindClose(HANDLE search) {
    if (search == nullptr || search == INVALID_HANDLE_VALUE) return FALSE;
    delete static_cast<TFindState*>(search);
    return TRUE;
}

// Reports the same attributes, times and size as a search entry, without a name.
BOOL GetFileAttributesExA(const char* fileName, GET_FILEEX_INFO_LEVELS level, void* information) {
    if (fileName == nullptr || level != GetFileExInfoStandard || information == nullptr) return FALSE;
    struct stat info {};
    if (::stat(ToDiskPath(fileName).c_str(), &info) != 0) return FALSE;
    auto* out = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information);
    out->dwFileAttributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    out->ftCreationTime = ToFileTime(info.st_ctim);
    out->ftLastAccessTime = ToFileTime(info.st_atim);
    out->ftLastWriteTime = ToFileTime(info.st_mtim);
    const auto size = static_cast<std::uint64_t>(info.st_size);
    out->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    out->nFileSizeLow = static_cast<DWORD>(size);
    return TRUE;
}
