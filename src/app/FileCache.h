#pragma once

// The file cache "fileCache.dir" and the file-table rules of the data folders.
//
// fileCache.dir lists the data files so that start-up need not scan the folders: records back to back
// until the end of the file, no header, each
//     path relative to the data root, 8-bit characters ending with a zero byte
//     int32 size in bytes (little-endian)
// The file is untrusted: a record cut short makes the whole cache unusable (the folders are scanned
// instead), and a record whose path leaves the data root or whose size is negative is left out.

#include <cstdint>
#include <string>
#include <vector>

class CDirLoader;

inline constexpr const char* kFileCacheName = "fileCache.dir";

struct TFileCacheRecord {
    std::string path;  // as stored: relative to the data root, either separator
    std::int32_t size = 0;
};

// Parses a cache image. False when a record is cut short (no records then); records whose path leaves
// the root or whose size is negative are reported and dropped.
bool ParseFileCache(const std::uint8_t* data, std::size_t size, std::vector<TFileCacheRecord>& records);
// The image of a list of records.
std::vector<std::uint8_t> WriteFileCacheImage(const std::vector<TFileCacheRecord>& records);
// A relative path that stays inside the root: not empty, not absolute, no drive, no empty or ".."
// component.
bool IsPathInsideRoot(const std::string& relative);

// Reads fileCache.dir (found through the loader) and registers every listed file under the loader's
// root with its size, without opening it, and the folders that hold them. Sets gFileCacheInUse and
// returns true when the cache was found and whole; false when it is missing or corrupt.
bool LoadFileCache(CDirLoader& loader);
// Writes fileCache.dir at the loader's root for every file of the table under the root; the size of a
// file older than the cache it replaces is taken from that cache. A build step that no run switches on.
void BuildFileCache(CDirLoader& loader);
// The last-write time of a file that the loader knows, as a Windows FILETIME count (100 ns units since
// 1601-01-01 UTC); 0 when the file is unknown, lies in a package or cannot be read.
std::uint64_t GetFileWriteTime(CDirLoader& loader, const std::string& name);

// Keeps one entry of every set of files with the same name and extension and removes the others from
// the loader: the last one (in the loader's sorted order) lying in `updateFolder`, else the first one.
// `updateFolder` is a disk path in any letter case and either separator.
void RemoveDuplicateFiles(CDirLoader& loader, const std::string& updateFolder);
