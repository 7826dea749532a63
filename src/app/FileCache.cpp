/*
 * Reads, writes and checks the file cache image and applies file-table rules to a CDirLoader.
 * LoadFileCache parses the image with ParseFileCache, then registers each record's file and its
 * folder with the loader. BuildFileCache walks the loader's table and reuses sizes from the old
 * cache for files written before it. It then writes a new image through WriteFileCacheImage and
 * renames it into place. JoinUnderRoot turns every relative path into a disk path under the
 * loader's root, and DiskWriteTime gives the times that BuildFileCache compares and
 * GetFileWriteTime returns.
 */
#include "app/FileCache.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "app/App.h"
#include "core/ByteStream.h"
#include "core/Check.h"
#include "core/DirLoader.h"
#include "core/LogFile.h"
#include "core/StringUtils.h"

namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kFileTimeEpochOffset = 11644473600LL;

std::uint64_t ToFileTime(std::filesystem::file_time_type time) {
    // The file-clock time is moved onto the system clock and counted in 100 ns ticks since 1970,
    // then the epoch offset in ticks rebases it on 1601: for 1970-01-01 the ticks are 0 and the
    // result is 116444736000000000.
    const auto system = std::chrono::file_clock::to_sys(time);
    const auto ticks = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
                           system.time_since_epoch())
                           .count();
    const std::int64_t fileTime = ticks + kFileTimeEpochOffset * 10000000LL;
    // A time before 1601 gives a count of 0 or less and is returned as 0, the same value callers
    // read as no time at all.
    return fileTime > 0 ? static_cast<std::uint64_t>(fileTime) : 0;
}

std::uint64_t DiskWriteTime(const std::string& diskPath) {
    // An empty path or any filesystem error gives 0, so in BuildFileCache a missing file never
    // counts as older than the cache.
    if (diskPath.empty()) return 0;
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(diskPath, ec);
    return ec ? 0 : ToFileTime(time);
}

std::string JoinUnderRoot(const std::string& rootDisk, const std::string& relative) {
    std::string path = rootDisk;
    // Adds one slash only when the root lacks one, so a root given with or without a trailing
    // slash joins the same way.
    if (!path.empty() && path.back() != '/') path += '/';
    return path + ToSlashes(relative);
}

}  // namespace

bool IsPathInsideRoot(const std::string& relative) {
    if (relative.empty() || IsAbsolutePath(relative)) return false;
    // A leading separator or any colon is refused here even when IsAbsolutePath lets the path
    // through.
    if (relative.front() == '\\' || relative.front() == '/' || relative.find(':') != std::string::npos) return false;
    std::size_t start = 0;
    // The loop runs while start <= size so the part after the last separator is checked too: "a/"
    // ends with an empty part and is refused, as are "a//b" and "a/../b".
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of("\\/", start);
        if (end == std::string::npos) end = relative.size();
        const std::string_view part(relative.data() + start, end - start);
        if (part.empty() || part == "..") return false;
        start = end + 1;
    }
    return true;
}

bool ParseFileCache(const std::uint8_t* data, std::size_t size, std::vector<TFileCacheRecord>& records) {
    records.clear();
    CByteReader reader(data, size);
    while (!reader.AtEnd()) {
        TFileCacheRecord record;
        record.path = std::string(reader.CString());
        record.size = reader.I32();
        // Both reads are checked together after the record: a missing zero byte or a short size
        // makes the reader fail, and the whole list is dropped so that no partial cache is used.
        if (!reader.Ok()) {
            (SOFT_CHECK(REPORT_CRITICAL, reader.Ok())
             << kFileCacheName << ": record cut short at byte " << reader.Tell() << " of " << size)
                .Verify();
            records.clear();
            return false;
        }
        // A bad path or a negative size skips only this record; the reader is already past it, so
        // parsing goes on with the next one.
        if (!(SOFT_CHECK(REPORT_CRITICAL, IsPathInsideRoot(record.path))
              << kFileCacheName << ": path outside the data root: " << record.path)
                 .Ok())
            continue;
        if (!(SOFT_CHECK(REPORT_CRITICAL, record.size >= 0)
              << kFileCacheName << ": negative size " << record.size << " of " << record.path)
                 .Ok())
            continue;
        records.push_back(std::move(record));
    }
    return true;
}

std::vector<std::uint8_t> WriteFileCacheImage(const std::vector<TFileCacheRecord>& records) {
    CByteWriter out;
    for (const TFileCacheRecord& r : records) {
        out.CString(r.path);
        out.I32(r.size);
    }
    return out.Take();
}

bool LoadFileCache(CDirLoader& loader) {
    const CFileHandle fh = loader.FindFile(kFileCacheName);
    if (!fh.Valid()) return false;
    void* raw = nullptr;
    const std::int32_t length = LoadFileIntoMemory(&loader, &raw, false, 0x7FFFFFFF, 0, fh);
    // The buffer owns the loaded memory from here, so it is freed on every return below, including
    // the failed ones.
    std::unique_ptr<std::uint8_t[]> buffer(static_cast<std::uint8_t*>(raw));
    if (length < 0) return false;

    std::vector<TFileCacheRecord> records;
    if (!ParseFileCache(buffer.get(), static_cast<std::size_t>(length), records)) return false;
    // The flag is set only once the whole image has parsed, before any file is registered.
    gFileCacheInUse = true;

    const std::string rootDisk = loader.GetRootDiskDirectory();
    std::set<std::string> seenDirectories;
    for (const TFileCacheRecord& r : records) {
        const std::string full = JoinUnderRoot(rootDisk, r.path);
        loader.AddFile(full, r.size);
        const std::size_t cut = full.find_last_of('/');
        // A path with no slash, or whose only slash is its first character, has no folder to
        // register.
        if (cut == std::string::npos || cut == 0) continue;
        const std::string diskDirectory = full.substr(0, cut);
        const std::string key = ToFileKey(diskDirectory);
        // seenDirectories stops a folder from being pushed twice within this load, and
        // IsDirectoryRegistered stops a folder the loader already knows; both compare the
        // ToFileKey form.
        if (!seenDirectories.insert(key).second || loader.IsDirectoryRegistered(key)) continue;
        loader.scannedDirectories.push_back(key);
        loader.scannedDiskDirectories.push_back(diskDirectory);
    }
    return true;
}

void BuildFileCache(CDirLoader& loader) {
    const std::string rootDisk = loader.GetRootDiskDirectory();
    const std::string rootKey = loader.GetRootDirectory();
    const std::string target = JoinUnderRoot(rootDisk, kFileCacheName);

    // Sizes of the files that did not change since the cache was written.
    std::map<std::string, std::int32_t> unchanged;
    const std::uint64_t cacheTime = DiskWriteTime(target);
    if (cacheTime != 0) {
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(target, ec);
        std::vector<std::uint8_t> image;
        if (!ec && bytes < 0x7FFFFFFF) {
            image.resize(static_cast<std::size_t>(bytes));
            if (std::FILE* f = std::fopen(target.c_str(), "rb")) {
                // A short read empties the image, so no old sizes are taken from a partly read
                // cache.
                if (std::fread(image.data(), 1, image.size(), f) != image.size()) image.clear();
                std::fclose(f);
            }
        }
        std::vector<TFileCacheRecord> old;
        if (ParseFileCache(image.data(), image.size(), old)) {
            for (const TFileCacheRecord& r : old) {
                const std::uint64_t t = DiskWriteTime(JoinUnderRoot(rootDisk, r.path));
                // Only files with a readable time strictly earlier than the cache keep their old
                // size; a file written at the same tick as the cache is measured again.
                if (t != 0 && t < cacheTime) unchanged[ToFileKey(r.path)] = r.size;
            }
        }
    }

    std::vector<TFileCacheRecord> records;
    // The prefix always ends with one slash, so the comparison below matches only entries below
    // the root folder and not a sibling folder whose name starts with the root's name.
    const std::string prefix = rootKey.empty() || rootKey.back() == '/' ? rootKey : rootKey + "/";
    // A copy: nothing below may rebuild the loader's list while it is walked.
    const std::vector<CFileEntry*> list = loader.GetFileList();
    for (const CFileEntry* e : list) {
        // Removed entries, package entries and entries without a disk path are left out, so only
        // loose files on disk are listed.
        if (e->removed || e->packageEntry != nullptr || e->diskPath.empty()) continue;
        if (e->filePath == rootKey || e->filePath.compare(0, prefix.size(), prefix) != 0) continue;
        TFileCacheRecord r;
        r.path = e->diskPath.substr(prefix.size());
        // The cache itself is not listed; stored paths get backslashes, which IsPathInsideRoot
        // accepts as a separator when the cache is read back.
        if (r.path == kFileCacheName) continue;
        for (char& c : r.path)
            if (c == '/') c = '\\';
        const auto known = unchanged.find(ToFileKey(r.path));
        if (known != unchanged.end()) {
            r.size = known->second;
            DebugPrintf("using old file length for file: %s\n", e->diskPath.c_str());
        } else {
            r.size = loader.GetFileSize(CFileHandle{e->index, &loader});
            DebugPrintf("updated file: %s\n", e->diskPath.c_str());
        }
        // A negative size from the loader is reported and the file left out, the same rule
        // ParseFileCache keeps when reading.
        if (!(SOFT_CHECK(REPORT_CRITICAL, r.size >= 0) << "cannot find " << e->diskPath).Ok()) continue;
        records.push_back(std::move(r));
    }

    // Written beside the old cache and renamed over it.
    const std::vector<std::uint8_t> image = WriteFileCacheImage(records);
    const std::string temp = target + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!(SOFT_CHECK(REPORT_CRITICAL, f) << "cannot write " << target).Ok()) return;
    const bool written = std::fwrite(image.data(), 1, image.size(), f) == image.size();
    const bool closed = std::fclose(f) == 0;
    std::error_code ec;
    // The rename happens only when every byte was written and the close succeeded, so a failed
    // write leaves the previous cache in place and removes the temporary file.
    if (written && closed) std::filesystem::rename(temp, target, ec);
    if (!written || !closed || ec) {
        std::filesystem::remove(temp, ec);
        (SOFT_CHECK(REPORT_CRITICAL, 0) << "cannot write " << target).Verify();
    }
}

std::uint64_t GetFileWriteTime(CDirLoader& loader, const std::string& name) {
    const CFileHandle fh = loader.FindFile(name);
    if (!fh.Valid()) return 0;
    const CFileEntry& e = fh.GetEntry();
    // A file inside a package has no disk time of its own, so it reports 0.
    if (e.packageEntry != nullptr) return 0;
    return DiskWriteTime(e.diskPath);
}

void RemoveDuplicateFiles(CDirLoader& loader, const std::string& updateFolder) {
    std::string update = ToFileKey(updateFolder);
    while (update.size() > 1 && update.back() == '/') update.pop_back();
    const auto inUpdate = [&update](const CFileEntry* e) {
        // The folder itself or below it; "updates" is not "update".
        return e->directory.compare(0, update.size(), update) == 0 &&
               (e->directory.size() == update.size() || e->directory[update.size()] == '/');
    };

    // Every entry of one name and extension, in the loader's sorted order. Images sort by folder before
    // extension, so the copies of one image need not stand side by side in the list.
    std::map<std::pair<std::string, std::string>, std::vector<const CFileEntry*>> sets;
    std::vector<std::pair<std::string, std::string>> order;
    for (const CFileEntry* e : loader.GetFileList()) {
        if (e->removed) continue;
        auto& list = sets[{e->name, e->extension}];
        if (list.empty()) order.push_back({e->name, e->extension});
        list.push_back(e);
    }

    std::vector<std::int32_t> doomed;
    for (const auto& key : order) {
        const std::vector<const CFileEntry*>& list = sets[key];
        if (list.size() < 2) continue;
        const CFileEntry* keep = list.front();
        // keep starts at the first entry and moves to each later entry in the update folder, so
        // the last one there wins.
        for (const CFileEntry* e : list)
            if (inUpdate(e)) keep = e;
        DebugPrintf("Duplicate file name '%s.%s'\n", key.first.c_str(), key.second.c_str());
        for (const CFileEntry* e : list) {
            const bool kept = e == keep;
            DebugPrintf(kept ? "   keep:   %s\n" : "   delete: %s\n", e->filePath.c_str());
            if (!kept) doomed.push_back(e->index);
        }
        DebugPrintf("---\n");
    }
    // Removing rebuilds the sorted list, so the entries are removed once the walk is over.
    for (const std::int32_t index : doomed) loader.RemoveFile(index);
}
