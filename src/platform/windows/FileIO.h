#pragma once

// The Win32 file calls that read whole files and stream wave banks, over POSIX descriptors. Paths are
// Windows paths: a backslash separates folders, so it is turned into '/' before the file is opened.

#include "platform/windows/Win32.h"

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD FILE_SHARE_READ = 0x00000001u;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080u;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;
inline constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000u;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
inline constexpr DWORD FILE_BEGIN = 0;

struct SECURITY_ATTRIBUTES;
struct OVERLAPPED;

// Opens an existing file for reading (the only access the engine asks for); INVALID_HANDLE_VALUE when it
// cannot be opened. Share mode, attributes and flags are accepted and have no effect here.
HANDLE CreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode, SECURITY_ATTRIBUTES* security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);

// The low 32 bits of the size; INVALID_FILE_SIZE on failure or for a file of 4 GB or more (the high part
// is always reported as 0, so such a file is refused rather than read short).
DWORD GetFileSize(HANDLE file, DWORD* fileSizeHigh);

// Moves the read position; INVALID_SET_FILE_POINTER on failure. Only FILE_BEGIN is supported.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod);

// Reads up to `toRead` bytes at the current position; a short count at the end of the file is success.
BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* read, OVERLAPPED* overlapped);

BOOL CloseHandle(HANDLE handle);

// ---- directory searches and file times ----

inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010u;

// 100-nanosecond intervals since 1601-01-01 UTC.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[MAX_PATH];
    char cAlternateFileName[14];
};

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 };

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};

// Searches one folder. The pattern is a folder path (either separator) followed by a name pattern of
// '*' and '?' wildcards, matched without regard to case; "*.*" matches every name, as on Windows. The
// entries "." and ".." come first, then the folder's entries in name order. A name longer than the
// record holds is skipped. INVALID_HANDLE_VALUE when the folder cannot be read or nothing matches.
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data);
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE search);

// Closes a search when the walk leaves its scope, also when a step of the walk throws.
class CFindCloser {
public:
    explicit CFindCloser(HANDLE search) : search_(search) {}
    ~CFindCloser() {
        if (search_ != INVALID_HANDLE_VALUE) FindClose(search_);
    }
    CFindCloser(const CFindCloser&) = delete;
    CFindCloser& operator=(const CFindCloser&) = delete;

private:
    HANDLE search_;
};

// Attributes, size and times of a file or folder; FALSE when it does not exist.
BOOL GetFileAttributesExA(const char* fileName, GET_FILEEX_INFO_LEVELS level, void* information);
