#pragma once

// The one index of the data files: every file of the registered folders and every entry of the added
// packages, found by name, optionally narrowed by a directory part or widened to a group of
// interchangeable extensions (any image, any sound).
//
// Keys are lower-cased (A..Z only) with backslashes turned into slashes, so data and scripts may name a
// file in any letter case and with either separator; each entry keeps the path as spelled on disk,
// which is what gets opened. Lookups go through a sorted index bucketed by the first byte of the name,
// rebuilt lazily after any number of changes.
//
// Used from the main thread only; loading on the render thread is reported and still done.

#include "core/DiskPath.h"
#include "core/FileEntry.h"
#include "core/Package.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// Lookup modes of CDirLoader::Find.
enum : std::int32_t {
    FIND_SEARCH_DIRS_THEN_ALL = 0,
    FIND_SEARCH_DIRS_ONLY = 1,
    FIND_ALL_ONLY = 2,
};

// Extension groups made by the constructor.
enum : std::uint8_t {
    GROUP_NONE = 0,
    GROUP_IMAGE = 1,  // dds tga jpg bmp png
    GROUP_SOUND = 2,  // wav mp3 ogg wma
};

class CDirLoader {
public:
    CDirLoader();
    virtual ~CDirLoader();
    CDirLoader(const CDirLoader&) = delete;
    CDirLoader& operator=(const CDirLoader&) = delete;

    // --- The table -------------------------------------------------------------------------------------

    // Adds `path` (spelled as on disk; its key is derived) with a size or -1; reuses the most recently
    // freed position first. Returns the position.
    std::int32_t AddFile(const std::string& path, std::int32_t size);
    // Turns the entry into a "del" placeholder and frees its position for reuse.
    void RemoveFile(std::int32_t fileStackIndex);

    // Registers a folder and adds its files (and, with `recursive`, those of every subfolder whose name
    // does not begin with a point). A relative folder is taken under the first registered one (the root);
    // a folder already registered is not scanned again, but a recursive call still reaches new subfolders.
    void AddDirectory(const std::string& directory, bool recursive);
    bool IsDirectoryRegistered(const std::string& directory) const;
    // Removes the entries of a folder (with `withSubdirectories`, of everything below it too) and forgets
    // the folder.
    void RemoveDirectoryFiles(const std::string& directory, bool withSubdirectories);
    void RescanDirectory(const std::string& directory, bool recursive);
    void AddDirectoryOfFile(const std::string& path, bool recursive);
    // An absolute folder as is; a relative one under each registered folder in turn.
    void AddDirectoryUnderAll(const std::string& directory, bool recursive);
    void AddSearchDirectory(const std::string& directory);
    void RemoveSearchDirectory(const std::string& directory);
    // The root in key form, and as spelled on disk; empty before any folder is registered.
    std::string GetRootDirectory() const;
    std::string GetRootDiskDirectory() const;

    void RebuildIndex();
    // Every table entry (placeholders included) in index order; rebuilt first when stale.
    const std::vector<CFileEntry*>& GetFileList();
    void DumpFileList();

    // --- Extension groups ------------------------------------------------------------------------------

    // Appends an empty group; returns its number.
    std::int32_t AddExtensionGroup();
    // Appends the extension to the last group, unless some group lists it already (reported).
    void AddExtensionToGroup(const std::string& extension, std::int32_t group);

    // --- Lookups ---------------------------------------------------------------------------------------

    // `name` may hold a directory part (a suffix test on the entry's directory) and an extension. Group 0
    // asks for that exact extension, a group for any extension of it; among images the entry whose
    // directory sorts last wins, otherwise the first. Mode: see FIND_*.
    CFileHandle Find(const std::string& name, std::uint8_t group, std::int32_t mode);
    CFileHandle FindFile(const std::string& name) { return Find(name, GROUP_NONE, FIND_SEARCH_DIRS_THEN_ALL); }
    CFileHandle FindImage(const std::string& name) { return Find(name, GROUP_IMAGE, FIND_SEARCH_DIRS_THEN_ALL); }
    CFileHandle FindSound(const std::string& name, std::int32_t mode = FIND_SEARCH_DIRS_THEN_ALL) {
        return Find(name, GROUP_SOUND, mode);
    }
    // Appends a handle per entry with that extension, in index order; returns how many.
    std::int32_t FindAllWithExtension(std::vector<CFileHandle>* out, const std::string& extension, bool clear);

    // Bytes of the file, measured on disk when not known; -1 when it cannot be told.
    std::int32_t GetFileSize(CFileHandle fhandle);

    // [directory/]prefix + the number after the largest one already used (zero-padded to `digits`) +
    // suffix, looking at the files on disk.
    std::string GetNextFreeFileName(const std::string& prefix, std::int32_t digits, const std::string& suffix,
                                    const std::string& directory);

    // --- Packages --------------------------------------------------------------------------------------

    // Reads a package whole; the caller owns the record (ClosePackageStream).
    CPackage* LoadPackage(const std::string& packageName);
    // Reads the table of a plain package and keeps the file open for CPackage::ReadNextEntry.
    CPackage* OpenPackageStream(const std::string& packageName);
    // Reads a package whole and registers its entries under their bare names; the loader owns it.
    CPackage* AddPackage(const std::string& packageName);
    // Registers a package record already read; the loader takes it.
    CPackage* AddLoadedPackage(CPackage* package);
    // Removes the package's own table entries (never a same-named file from elsewhere) and frees it.
    void RemovePackage(CPackage* package);

    // --- State (read freely; change only through the operations above) ----------------------------------

    bool verbose = false;
    std::vector<std::unique_ptr<CPackage>> packages;
    // Positions are the file indices; a deque so that entry addresses stay put as the table grows.
    std::deque<CFileEntry> fileStack;
    std::vector<std::uint32_t> freeIndices;
    std::int64_t bytesLoaded = 0;
    bool indexValid = false;
    // Registered folders in key form, and as spelled on disk (same order); the first is the root.
    std::vector<std::string> scannedDirectories;
    std::vector<std::string> scannedDiskDirectories;
    std::vector<CFileEntry*> sortedIndex;
    struct Range {
        std::int32_t first = 0;
        std::int32_t end = 0;
    };
    std::array<Range, 256> buckets{};
    std::vector<std::string> searchDirectories;
    std::vector<std::vector<std::string>> extensionGroups;

private:
    std::int32_t AddEntry(const std::string& key, std::string diskPath, std::int32_t size,
                          const CPackageEntry* packageEntry);
    std::string AbsoluteDiskPath(const std::string& directory) const;
    void AddDirectoryRecursive(const std::string& diskDirectory, bool recursive, std::vector<std::string>& chain);
    bool IsInRegisteredDirectory(const std::string& key) const;
};

// Reads a file of the table, from its package or from disk, into a new[] buffer that the caller frees
// with delete[] (cast to std::uint8_t*): at most maxLength bytes from `offset`, plus a zero byte when
// zeroTerminate is set. Returns the bytes in the buffer; -1 for an invalid handle, a missing file, an
// offset outside the file or a short read; 0 (nothing allocated) when a package entry has nothing left
// at the offset. *out is null whenever nothing was allocated.
std::int32_t LoadFileIntoMemory(CDirLoader* loader, void** out, bool zeroTerminate, std::int32_t maxLength,
                                std::int32_t offset, CFileHandle handle);
// The same read straight into `text` (no terminator byte added; std::string keeps its own): replaces the
// text with the bytes and returns their count, or returns -1 and leaves the text untouched.
std::int32_t LoadFileIntoString(CDirLoader* loader, std::string& text, std::int32_t maxLength, std::int32_t offset,
                                CFileHandle handle);
