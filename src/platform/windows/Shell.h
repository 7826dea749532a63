#pragma once

// The shell's folder services: the per-user application-data folders and folder creation. Paths are wide
// (UTF-16) Windows paths; a backslash and a slash both separate folders.
//
// The user's application-data folder and the local one are $XDG_DATA_HOME, or ~/.local/share when that
// is unset or empty; the common one is the system's temporary folder. Tests can make each of them fail.

#include "platform/windows/Win32.h"

using WCHAR = char16_t;

inline constexpr int CSIDL_APPDATA = 0x001a;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001c;
inline constexpr int CSIDL_COMMON_APPDATA = 0x0023;
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;
inline constexpr DWORD SHGFP_TYPE_CURRENT = 0;

inline constexpr int ERROR_ALREADY_EXISTS = 183;
inline constexpr int ERROR_PATH_NOT_FOUND = 3;

// Writes the folder into `path` (MAX_PATH wide characters, zero-terminated). With CSIDL_FLAG_CREATE the
// folder is created when missing. E_FAIL for an unknown or failing folder.
HRESULT SHGetFolderPathW(void* owner, int folder, HANDLE token, DWORD flags, WCHAR* path);
// Creates the folder and every missing parent; ERROR_ALREADY_EXISTS when it was there already.
int SHCreateDirectoryExW(void* owner, const WCHAR* path, const void* security);

// Test control: SHGetFolderPathW fails for each folder whose bit is set (1 application data, 2 local,
// 4 common).
void HeadlessFailUserFolders(int mask);
