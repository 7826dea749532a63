/*
 * Answers the shell's folder queries from the environment and the filesystem library.
 * SHGetFolderPathW maps each known folder kind to a base path, optionally creates it, and copies
 * it out as UTF-16. SHCreateDirectoryExW turns a wide path back into a filesystem path, with
 * backslashes made '/', and creates each missing level. HeadlessFailUserFolders sets a shared bit
 * mask that SHGetFolderPathW checks before answering, so a test can make one folder kind fail.
 */
#include "platform/windows/Shell.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/windows/FileIO.h"

namespace {

// Bits 1, 2 and 4, one per folder kind; atomic so that a test may set it while another thread asks
// for a folder.
std::atomic<int> gFailingFolders{0};

// Wide paths hold UTF-16; the stand-in only meets ASCII paths from the environment in practice, and
// anything else is passed through as UTF-8 by the filesystem library.
std::u16string ToWide(const std::string& text) {
    const std::u8string utf8(text.begin(), text.end());
    std::filesystem::path path(utf8);
    return path.u16string();
}

std::filesystem::path FromWide(const WCHAR* text) {
    std::u16string wide(text);
    for (char16_t& c : wide)
        if (c == u'\\') c = u'/';
    return std::filesystem::path(wide);
}

// XDG_DATA_HOME when set and non-empty, else HOME plus "/.local/share" (HOME "/home/u" gives
// "/home/u/.local/share"); empty when neither is usable, which SHGetFolderPathW turns into E_FAIL.
std::string DataHome() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && *data != '\0') return data;
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return {};
    return std::string(home) + "/.local/share";
}

}  // namespace

HRESULT SHGetFolderPathW(void*, int folder, HANDLE, DWORD, WCHAR* path) {
    if (path == nullptr) return E_INVALIDARG;
    // Emptied first, so every failure below leaves an empty string in the caller's buffer.
    path[0] = u'\0';
    // Strips the create flag before matching, so 0x801a is still CSIDL_APPDATA.
    const int kind = folder & ~CSIDL_FLAG_CREATE;
    std::string base;
    int bit = 0;
    if (kind == CSIDL_APPDATA) {
        bit = 1;
        base = DataHome();
    } else if (kind == CSIDL_LOCAL_APPDATA) {
        bit = 2;
        base = DataHome();
    } else if (kind == CSIDL_COMMON_APPDATA) {
        bit = 4;
        std::error_code error;
        base = std::filesystem::temp_directory_path(error).string();
    }
    if (bit == 0 || base.empty() || (gFailingFolders.load() & bit) != 0) return E_FAIL;
    if ((folder & CSIDL_FLAG_CREATE) != 0) {
        std::error_code error;
        std::filesystem::create_directories(base, error);
        if (error) return E_FAIL;
    }
    const std::u16string wide = ToWide(base);
    // The limit counts the terminating zero: a 259-character path fits, one of 260 fails.
    if (wide.size() >= MAX_PATH) return E_FAIL;
    wide.copy(path, wide.size());
    path[wide.size()] = u'\0';
    return S_OK;
}

int SHCreateDirectoryExW(void*, const WCHAR* path, const void*) {
    if (path == nullptr || path[0] == u'\0') return ERROR_PATH_NOT_FOUND;
    const std::filesystem::path folder = FromWide(path);
    std::error_code error;
    // An existing folder is only reported; anything else at the path falls through to
    // create_directories, whose error becomes ERROR_PATH_NOT_FOUND.
    if (std::filesystem::is_directory(folder, error)) return ERROR_ALREADY_EXISTS;
    std::filesystem::create_directories(folder, error);
    return error ? ERROR_PATH_NOT_FOUND : 0;
}

void HeadlessFailUserFolders(int mask) { gFailingFolders.store(mask); }
