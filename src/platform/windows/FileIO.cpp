#include "platform/windows/FileIO.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A handle is the descriptor plus one, so that descriptor 0 never looks like a null handle.
HANDLE ToHandle(int fd) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd) + 1); }

int ToFd(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return -1;
    return static_cast<int>(reinterpret_cast<std::intptr_t>(handle) - 1);
}

}  // namespace

HANDLE CreateFileA(const char* fileName, DWORD desiredAccess, DWORD /*shareMode*/, SECURITY_ATTRIBUTES* /*security*/,
                   DWORD creationDisposition, DWORD /*flagsAndAttributes*/, HANDLE /*templateFile*/) {
    if (fileName == nullptr || desiredAccess != GENERIC_READ || creationDisposition != OPEN_EXISTING)
        return INVALID_HANDLE_VALUE;
    std::string path(fileName);
    for (char& c : path)
        if (c == '\\') c = '/';
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return INVALID_HANDLE_VALUE;
    }
    return ToHandle(fd);
}

DWORD GetFileSize(HANDLE file, DWORD* fileSizeHigh) {
    if (fileSizeHigh) *fileSizeHigh = 0;
    int fd = ToFd(file);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) return INVALID_FILE_SIZE;
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) >= INVALID_FILE_SIZE) return INVALID_FILE_SIZE;
    return static_cast<DWORD>(info.st_size);
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod) {
    int fd = ToFd(file);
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
