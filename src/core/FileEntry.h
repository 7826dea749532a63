#pragma once

// One entry of the directory loader's file table, and the handle that lookups return.

#include <cstdint>
#include <string>

class CDirLoader;
struct CPackageEntry;

struct CFileEntry {
    // Table key: the full path lower-cased with slashes (a package entry: its bare file name alone).
    std::string filePath;
    // The key's parts: before the last slash (empty when none), the file name without its extension,
    // and the text after the last point of the file name.
    std::string directory;
    std::string name;
    std::string extension;
    // The path as it is spelled on disk, which is what gets opened; empty for package entries.
    std::string diskPath;
    // Bytes, or -1 for files found by a directory scan (measured when loaded).
    std::int32_t size = -1;
    // 1 + the extension group that lists the extension; 0 when none does.
    std::uint8_t group = 0;
    // The entry's own position in the table.
    std::int32_t index = -1;
    // The package entry that holds the data, or null for a file on disk.
    const CPackageEntry* packageEntry = nullptr;
    // A removed entry is a "del" placeholder until its position is reused; lookups never return it.
    bool removed = false;
};

struct CFileHandle {
    std::int32_t index = -1;
    CDirLoader* loader = nullptr;

    bool Valid() const { return index != -1; }
    // The entry of a valid handle.
    CFileEntry& GetEntry() const;
    CFileEntry* operator->() const { return &GetEntry(); }

    // Handles compare by the names of their entries; invalid handles sort first and equal each other.
    friend bool operator==(const CFileHandle& a, const CFileHandle& b);
    friend bool operator<(const CFileHandle& a, const CFileHandle& b);
};
