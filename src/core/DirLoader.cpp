#include "core/DirLoader.h"

#include "core/Check.h"
#include "core/LogFile.h"
#include "core/RegularFile.h"
#include "core/RenderThread.h"
#include "core/StringUtils.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

// Strict total order of the index: name (bytes unsigned); then, among entries of one non-zero
// extension group, directory before extension (so that the last image of a name is the one whose
// directory sorts last), otherwise extension before directory; the table position settles the rest,
// so equal keys always resolve the same way.
bool CompareFileEntries(const CFileEntry* a, const CFileEntry* b) {
    if (const int c = a->name.compare(b->name)) return c < 0;
    if (a->group != b->group) return a->group < b->group;
    const std::string& a1 = a->group != 0 ? a->directory : a->extension;
    const std::string& b1 = b->group != 0 ? b->directory : b->extension;
    if (const int c = a1.compare(b1)) return c < 0;
    const std::string& a2 = a->group != 0 ? a->extension : a->directory;
    const std::string& b2 = b->group != 0 ? b->extension : b->directory;
    if (const int c = a2.compare(b2)) return c < 0;
    return a->index < b->index;
}

void FillKeyParts(CFileEntry& e, std::string key) {
    SplitPath(key, e.directory, e.name, e.extension);
    e.filePath = std::move(key);
}

// A directory text in slash form without trailing separators (the root "/" stays).
std::string TrimSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Opens a table entry's file; the disk may have changed letter case since the scan. The disk path holds
// the real names, so a backslash in it is part of a name: the case-blind retry must not fold it either.
std::FILE* OpenEntryFile(const CFileEntry& e) {
    if (e.diskPath.empty()) return nullptr;
    std::FILE* f = OpenRegularFile(e.diskPath);
    if (f == nullptr) {
        const std::string resolved = ResolveExactDiskPath(e.diskPath);
        if (!resolved.empty()) f = OpenRegularFile(resolved);
    }
    return f;
}

// A handle that can be dereferenced safely: valid, bound to a loader, inside its table, not removed.
CFileHandle Usable(CFileHandle h) {
    if (h.index < 0 || h.loader == nullptr || static_cast<std::size_t>(h.index) >= h.loader->fileStack.size() ||
        h.loader->fileStack[static_cast<std::size_t>(h.index)].removed) {
        return {};
    }
    return h;
}

struct DirectoryListing {
    std::vector<std::string> files;
    std::vector<std::string> directories;
    bool ok = false;
};

// The folder's entries in name order, so that table positions do not depend on the file system's order.
DirectoryListing ListDirectory(const std::string& disk) {
    DirectoryListing out;
    std::error_code ec;
    fs::directory_iterator it(disk, ec);
    if (ec) return out;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return out;
        std::error_code typeError;
        const std::string name = it->path().filename().string();
        // Only regular files become data: a named pipe or device would block or never end when read.
        if (it->is_directory(typeError)) {
            out.directories.push_back(name);
        } else if (it->is_regular_file(typeError)) {
            out.files.push_back(name);
        }
    }
    if (ec) return out;
    std::sort(out.files.begin(), out.files.end());
    std::sort(out.directories.begin(), out.directories.end());
    out.ok = true;
    return out;
}

}  // namespace

// --- Handles -----------------------------------------------------------------------------------------------

CFileEntry& CFileHandle::GetEntry() const { return loader->fileStack[static_cast<std::size_t>(index)]; }

bool operator==(const CFileHandle& a, const CFileHandle& b) {
    const CFileHandle ua = Usable(a), ub = Usable(b);
    if (!ua.Valid() || !ub.Valid()) return ua.Valid() == ub.Valid();
    return ua.GetEntry().name == ub.GetEntry().name;
}

bool operator<(const CFileHandle& a, const CFileHandle& b) {
    const CFileHandle ua = Usable(a), ub = Usable(b);
    if (!ua.Valid() || !ub.Valid()) return !ua.Valid() && ub.Valid();
    return ua.GetEntry().name < ub.GetEntry().name;
}

// --- Construction ------------------------------------------------------------------------------------------

CDirLoader::CDirLoader() {
    extensionGroups.push_back({"dds", "tga", "jpg", "bmp", "png"});
    extensionGroups.push_back({"wav", "mp3", "ogg", "wma"});
}

CDirLoader::~CDirLoader() = default;

// --- The table ---------------------------------------------------------------------------------------------

std::int32_t CDirLoader::AddEntry(const std::string& key, std::string diskPath, std::int32_t size,
                                  const CPackageEntry* packageEntry) {
    CFileEntry e;
    FillKeyParts(e, key);
    e.diskPath = std::move(diskPath);
    e.size = size;
    e.packageEntry = packageEntry;
    e.group = GROUP_NONE;
    for (std::size_t g = 0; g < extensionGroups.size() && e.group == GROUP_NONE; ++g) {
        for (const std::string& ext : extensionGroups[g]) {
            if (ext == e.extension) {
                e.group = static_cast<std::uint8_t>(g + 1);
                break;
            }
        }
    }
    indexValid = false;
    std::int32_t position;
    if (!freeIndices.empty()) {
        position = static_cast<std::int32_t>(freeIndices.back());
        freeIndices.pop_back();
        e.index = position;
        fileStack[static_cast<std::size_t>(position)] = std::move(e);
    } else {
        position = static_cast<std::int32_t>(fileStack.size());
        e.index = position;
        fileStack.push_back(std::move(e));
    }
    return position;
}

std::int32_t CDirLoader::AddFile(const std::string& path, std::int32_t size) {
    const std::int32_t position = AddEntry(ToFileKey(path), ToSlashes(path), size, nullptr);
    if (verbose) LogPrintf("%s\n", path.c_str());
    return position;
}

void CDirLoader::RemoveFile(std::int32_t fileStackIndex) {
    if (!SOFT_CHECK_SITE(REPORT_TRIVIAL, fileStackIndex >= 0, "fileStackIndex>=0", __FILE__, __LINE__).Ok()) return;
    if (!SOFT_CHECK_SITE(REPORT_TRIVIAL, fileStackIndex < int(fileStack.size()), "fileStackIndex<int(fileStack.size())",
                         __FILE__, __LINE__)
             .Ok())
        return;
    CFileEntry& e = fileStack[static_cast<std::size_t>(fileStackIndex)];
    // Freeing a position twice would hand it to two later files at once.
    if (!(SOFT_CHECK(REPORT_TRIVIAL, !e.removed) << "RemoveFile: entry " << fileStackIndex << " is already removed")
             .Ok()) {
        return;
    }
    e.filePath = e.directory = e.name = e.extension = "del";
    e.diskPath.clear();
    e.size = 0;
    e.group = 0;
    // The package that held the data may be freed next; a placeholder must not point into it.
    e.packageEntry = nullptr;
    e.removed = true;
    indexValid = false;
    freeIndices.push_back(static_cast<std::uint32_t>(fileStackIndex));
}

std::string CDirLoader::AbsoluteDiskPath(const std::string& directory) const {
    std::string path = TrimSeparators(ToSlashes(directory));
    if (!IsAbsolutePath(path)) {
        // Before any folder is registered there is no root: the working directory stands in for it.
        std::error_code ec;
        const std::string base =
            scannedDiskDirectories.empty() ? fs::current_path(ec).string() : scannedDiskDirectories.front();
        path = base + "/" + path;
    }
    // ".." takes the component before it away; at the top of the tree it stays at the top.
    return TrimSeparators(fs::path(path).lexically_normal().generic_string());
}

void CDirLoader::AddDirectory(const std::string& directory, bool recursive) {
    if (directory.empty()) return;
    const std::string requested = AbsoluteDiskPath(directory);
    std::vector<std::string> chain;
    AddDirectoryRecursive(ResolveDiskPath(requested), recursive, chain);
}

// `disk` is a real path on disk: names found by the scan are appended as they are, since a backslash in a
// file or folder name is part of the name here, and folding it into a separator would let a name such as
// "..\..\x" reach outside the folder it was found in.
void CDirLoader::AddDirectoryRecursive(const std::string& disk, bool recursive, std::vector<std::string>& chain) {
    std::error_code ec;
    if (disk.empty() || !fs::is_directory(disk, ec)) return;
    // Registration goes by the folder on disk: two folders whose names differ only in letter case share
    // a key, and each still has its files scanned once.
    const bool registered =
        std::find(scannedDiskDirectories.begin(), scannedDiskDirectories.end(), disk) != scannedDiskDirectories.end();
    if (registered && !recursive) return;

    // A folder link pointing back up the tree would otherwise be walked forever.
    const std::string canonical = fs::canonical(disk, ec).string();
    if (ec || std::find(chain.begin(), chain.end(), canonical) != chain.end()) return;

    DirectoryListing listing = ListDirectory(disk);
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, listing.ok, "handle != ((HANDLE)(LONG_PTR)-1)", __FILE__, __LINE__)
          << disk << "/*.*")
             .Ok())
        return;

    if (!registered) {
        scannedDirectories.push_back(ToFileKey(disk));
        scannedDiskDirectories.push_back(disk);
        for (const std::string& file : listing.files) {
            const std::string path = disk + "/" + file;
            AddEntry(ToFileKey(path), path, -1, nullptr);
            if (verbose) LogPrintf("%s\n", path.c_str());
        }
    }
    if (recursive) {
        chain.push_back(canonical);
        for (const std::string& sub : listing.directories) {
            if (!sub.empty() && sub[0] != '.') AddDirectoryRecursive(disk + "/" + sub, true, chain);
        }
        chain.pop_back();
    }
}

bool CDirLoader::IsDirectoryRegistered(const std::string& directory) const {
    return std::find(scannedDirectories.begin(), scannedDirectories.end(), directory) != scannedDirectories.end();
}

void CDirLoader::RemoveDirectoryFiles(const std::string& directory, bool withSubdirectories) {
    const std::string key = ToFileKey(AbsoluteDiskPath(directory));
    // "Below" means below a separator: removing data/ must not touch database/.
    auto covers = [&](const std::string& dir) {
        if (dir == key) return true;
        return withSubdirectories && dir.size() > key.size() && dir.compare(0, key.size(), key) == 0 &&
               (dir[key.size()] == '/' || key == "/");
    };
    for (CFileEntry& e : fileStack) {
        if (!e.removed && e.packageEntry == nullptr && covers(e.directory)) RemoveFile(e.index);
    }
    for (std::size_t i = scannedDirectories.size(); i-- > 0;) {
        if (covers(scannedDirectories[i])) {
            scannedDirectories.erase(scannedDirectories.begin() + static_cast<std::ptrdiff_t>(i));
            scannedDiskDirectories.erase(scannedDiskDirectories.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void CDirLoader::RescanDirectory(const std::string& directory, bool recursive) {
    RemoveDirectoryFiles(directory, recursive);
    AddDirectory(directory, recursive);
    RebuildIndex();
}

void CDirLoader::AddDirectoryOfFile(const std::string& path, bool recursive) {
    const std::size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos) return;
    AddDirectory(path.substr(0, cut), recursive);
}

void CDirLoader::AddDirectoryUnderAll(const std::string& directory, bool recursive) {
    if (IsAbsolutePath(ToSlashes(directory))) {
        AddDirectory(directory, recursive);
        return;
    }
    // A copy: every registration appends to the list being walked.
    const std::vector<std::string> registered = scannedDiskDirectories;
    for (const std::string& base : registered) AddDirectory(base + "/" + directory, recursive);
}

void CDirLoader::AddSearchDirectory(const std::string& directory) {
    const std::string key = ToFileKey(directory);
    if (std::find(searchDirectories.begin(), searchDirectories.end(), key) == searchDirectories.end()) {
        searchDirectories.push_back(key);
    }
}

void CDirLoader::RemoveSearchDirectory(const std::string& directory) {
    const auto it = std::find(searchDirectories.begin(), searchDirectories.end(), ToFileKey(directory));
    if (it != searchDirectories.end()) searchDirectories.erase(it);
}

std::string CDirLoader::GetRootDirectory() const {
    return scannedDirectories.empty() ? std::string() : scannedDirectories.front();
}

std::string CDirLoader::GetRootDiskDirectory() const {
    return scannedDiskDirectories.empty() ? std::string() : scannedDiskDirectories.front();
}

void CDirLoader::RebuildIndex() {
    sortedIndex.clear();
    sortedIndex.reserve(fileStack.size());
    for (CFileEntry& e : fileStack) sortedIndex.push_back(&e);
    std::sort(sortedIndex.begin(), sortedIndex.end(), CompareFileEntries);
    buckets.fill(Range{});
    for (std::size_t i = 0; i < sortedIndex.size();) {
        const std::string& name = sortedIndex[i]->name;
        const unsigned byte = name.empty() ? 0u : static_cast<unsigned char>(name[0]);
        std::size_t j = i + 1;
        while (j < sortedIndex.size()) {
            const std::string& other = sortedIndex[j]->name;
            const unsigned b = other.empty() ? 0u : static_cast<unsigned char>(other[0]);
            if (b != byte) break;
            ++j;
        }
        buckets[byte] = Range{static_cast<std::int32_t>(i), static_cast<std::int32_t>(j)};
        i = j;
    }
    indexValid = true;
}

const std::vector<CFileEntry*>& CDirLoader::GetFileList() {
    if (!indexValid) RebuildIndex();
    return sortedIndex;
}

void CDirLoader::DumpFileList() {
    LogPrintf("fileList:\n---------\n\n");
    for (const CFileEntry* e : GetFileList()) LogPrintf("%s\n", e->name.c_str());
}

// --- Extension groups --------------------------------------------------------------------------------------

std::int32_t CDirLoader::AddExtensionGroup() {
    extensionGroups.emplace_back();
    return static_cast<std::int32_t>(extensionGroups.size());
}

void CDirLoader::AddExtensionToGroup(const std::string& extension, std::int32_t group) {
    for (std::size_t i = 0; i < extensionGroups.size(); ++i) {
        const std::vector<std::string>& v = extensionGroups[i];
        for (std::size_t j = 0; j < v.size(); ++j) {
            if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, extension != v[j], "extension!=v[j]", __FILE__, __LINE__)
                  << "DirLoader: Pridavas priponu " << extension << " do skupiny " << group
                  << ", pricom tato pripona uz je v skupine " << static_cast<int>(i) << ".")
                     .Ok()) {
                return;
            }
        }
    }
    if (extensionGroups.empty()) extensionGroups.emplace_back();
    extensionGroups.back().push_back(extension);
}

// --- Lookups -----------------------------------------------------------------------------------------------

bool CDirLoader::IsInRegisteredDirectory(const std::string& key) const {
    const std::size_t cut = key.find_last_of('/');
    if (cut == std::string::npos) return false;
    return IsDirectoryRegistered(cut == 0 ? std::string("/") : key.substr(0, cut));
}

CFileHandle CDirLoader::Find(const std::string& requestedName, std::uint8_t group, std::int32_t mode) {
    const std::string key = ToFileKey(requestedName);
    std::string dir, name, ext;
    SplitPath(key, dir, name, ext);

    if (!indexValid) RebuildIndex();
    const Range bucket = buckets[name.empty() ? 0u : static_cast<unsigned char>(name[0])];
    const auto bucketBegin = sortedIndex.begin() + bucket.first;
    const auto bucketEnd = sortedIndex.begin() + bucket.end;
    const auto first = std::lower_bound(bucketBegin, bucketEnd, name,
                                        [](const CFileEntry* e, const std::string& n) { return e->name < n; });
    auto last = first;
    while (last != bucketEnd && (*last)->name == name) ++last;

    // A request that names a file of the table by its path (relative ones from the program folder, the
    // root, which is also the working directory) wants that very extension. Answered from the table, so
    // that lookups never touch the disk or depend on its letter case.
    if (!dir.empty() && group != GROUP_NONE &&
        std::any_of(first, last, [&](const CFileEntry* e) { return !e->removed && EndsWith(e->filePath, key); })) {
        std::string full = key;
        if (!IsAbsolutePath(key)) {
            std::error_code ec;
            full =
                (scannedDirectories.empty() ? ToFileKey(fs::current_path(ec).string()) : scannedDirectories.front()) +
                "/" + key;
        }
        full = fs::path(full).lexically_normal().generic_string();
        for (auto it = first; it != last; ++it) {
            if (!(*it)->removed && (*it)->filePath == full) {
                group = GROUP_NONE;
                break;
            }
        }
    }

    auto kindMatches = [&](const CFileEntry* e) {
        return !e->removed && (group == GROUP_NONE ? e->extension == ext : e->group == group);
    };
    auto handleOf = [&](const CFileEntry* e) { return CFileHandle{e->index, this}; };

    std::string current;
    if (mode == FIND_SEARCH_DIRS_THEN_ALL || mode == FIND_SEARCH_DIRS_ONLY) {
        for (const std::string& searchDir : searchDirectories) {
            if (searchDir.empty()) continue;
            current = searchDir;
            const CFileEntry* lastMatch = nullptr;
            for (auto it = first; it != last; ++it) {
                const CFileEntry* e = *it;
                if (!kindMatches(e) || e->directory.find(current) == std::string::npos ||
                    !EndsWith(e->directory, dir)) {
                    continue;
                }
                if (group != GROUP_IMAGE) return handleOf(e);
                lastMatch = e;
            }
            if (lastMatch) return handleOf(lastMatch);
        }
    }
    if (mode == FIND_SEARCH_DIRS_THEN_ALL || mode == FIND_ALL_ONLY) {
        if (mode == FIND_ALL_ONLY) current.clear();
        const CFileEntry* lastMatch = nullptr;
        for (auto it = first; it != last; ++it) {
            const CFileEntry* e = *it;
            if (!current.empty() && EndsWith(e->directory, current)) continue;
            if (!dir.empty() && !EndsWith(e->directory, dir)) continue;
            if (!kindMatches(e)) continue;
            if (group != GROUP_IMAGE) return handleOf(e);
            lastMatch = e;
        }
        if (lastMatch) return handleOf(lastMatch);
    }

    // A file that appeared in a registered folder after its scan joins the table when asked for by its
    // full path. Only files directly in a registered folder qualify: a path from data or scripts never
    // reaches anything else on the machine.
    if (IsAbsolutePath(key)) {
        const std::string normal =
            TrimSeparators(fs::path(ToSlashes(requestedName)).lexically_normal().generic_string());
        const std::string normalKey = ToFileKey(normal);
        if (IsInRegisteredDirectory(normalKey)) {
            // Asked again (say with ".." in the path) it is the entry already added, not one more.
            for (const CFileEntry& e : fileStack) {
                if (!e.removed && e.packageEntry == nullptr && e.filePath == normalKey)
                    return CFileHandle{e.index, this};
            }
            const std::string disk = ResolveDiskPath(normal);
            if (IsRegularFile(disk)) return CFileHandle{AddFile(disk, -1), this};
        }
    }
    return {};
}

std::int32_t CDirLoader::FindAllWithExtension(std::vector<CFileHandle>* out, const std::string& extension, bool clear) {
    if (!indexValid) RebuildIndex();
    if (out == nullptr) return 0;
    if (clear) out->clear();
    const std::string ext = ToLowerCopy(extension);
    std::int32_t added = 0;
    for (const CFileEntry* e : sortedIndex) {
        if (!e->removed && e->extension == ext) {
            out->push_back(CFileHandle{e->index, this});
            ++added;
        }
    }
    return added;
}

std::int32_t CDirLoader::GetFileSize(CFileHandle handle) {
    const CFileHandle fhandle = Usable(handle);
    if (!SOFT_CHECK(REPORT_TRIVIAL, fhandle.Valid()).Ok()) return -1;
    const CFileEntry& e = fhandle.GetEntry();
    if (e.size != -1) return e.size;
    std::FILE* f = OpenEntryFile(e);
    if (!(SOFT_CHECK(REPORT_TRIVIAL, f) << "could not open file " << e.filePath).Ok()) return -1;
    struct stat st {};
    const bool measured = fstat(fileno(f), &st) == 0;
    std::fclose(f);
    if (!measured) return -1;
    // Sizes are 32-bit throughout the program.
    const bool fits = st.st_size <= std::numeric_limits<std::int32_t>::max();
    if (!(SOFT_CHECK(REPORT_TRIVIAL, fits) << "file too large: " << e.filePath).Ok()) return -1;
    return static_cast<std::int32_t>(st.st_size);
}

std::string CDirLoader::GetNextFreeFileName(const std::string& prefix, std::int32_t digits, const std::string& suffix,
                                            const std::string& directory) {
    digits = std::clamp(digits, 1, 9);
    const std::string lead = directory.empty() ? std::string() : ToSlashes(directory) + "/";
    const std::string disk = directory.empty() ? std::string(".") : ResolveDiskPath(directory);

    // Names are matched as the file system of the data was matched: without regard to A..Z case. The
    // middle is read like atoi when it has exactly `digits` characters; a longer run of digits counts
    // too, so that numbering goes on past 10^digits instead of handing out the same name again.
    std::int64_t largest = -1;
    if (!disk.empty()) {
        for (const std::string& file : ListDirectory(disk).files) {
            if (file.size() < prefix.size() + suffix.size() + static_cast<std::size_t>(digits)) continue;
            if (StrICmp(std::string_view(file).substr(0, prefix.size()), prefix) != 0) continue;
            if (StrICmp(std::string_view(file).substr(file.size() - suffix.size()), suffix) != 0) continue;
            const std::string middle = file.substr(prefix.size(), file.size() - prefix.size() - suffix.size());
            std::int64_t number;
            if (middle.size() == static_cast<std::size_t>(digits)) {
                number = std::atoi(middle.c_str());
            } else if (middle.size() <= 18 &&
                       std::all_of(middle.begin(), middle.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                number = std::strtoll(middle.c_str(), nullptr, 10);
            } else {
                continue;
            }
            largest = std::max(largest, number);
        }
    }
    const std::int64_t next = std::min<std::int64_t>(largest + 1, std::numeric_limits<std::int32_t>::max());
    char format[16];
    std::snprintf(format, sizeof format, "%%0%ii", static_cast<int>(digits));
    char number[32];
    std::snprintf(number, sizeof number, format, static_cast<int>(next));
    return lead + prefix + number + suffix;
}

// --- Packages ----------------------------------------------------------------------------------------------

CPackage* CDirLoader::LoadPackage(const std::string& packageName) {
    const CFileHandle fh = FindFile(packageName);
    if (!fh.Valid()) return nullptr;
    void* image = nullptr;
    const std::int32_t size = LoadFileIntoMemory(this, &image, false, 0x7FFFFFFF, 0, fh);
    if (size < 0) return nullptr;
    return ParsePackageImage(std::unique_ptr<std::uint8_t[]>(static_cast<std::uint8_t*>(image)), size,
                             fh.GetEntry().filePath);
}

CPackage* CDirLoader::OpenPackageStream(const std::string& packageName) {
    const CFileHandle fh = Usable(FindFile(packageName));
    if (!fh.Valid()) return nullptr;
    const CFileEntry& e = fh.GetEntry();
    std::FILE* f = OpenEntryFile(e);  // a package inside a package has no file to stream from
    if (f == nullptr) return nullptr;
    return ReadPackageStreamTable(f, e.filePath);
}

CPackage* CDirLoader::AddPackage(const std::string& packageName) {
    CPackage* package = LoadPackage(packageName);
    return package ? AddLoadedPackage(package) : nullptr;
}

CPackage* CDirLoader::AddLoadedPackage(CPackage* package) {
    if (package == nullptr) return nullptr;
    packages.emplace_back(package);
    for (const CPackageEntry& entry : package->entries) {
        const std::string key = ToFileKey(entry.name);
        AddEntry(key, std::string(), entry.size, &entry);
        LogPrintf("* cached %s\n", key.c_str());
    }
    indexValid = false;
    return package;
}

void CDirLoader::RemovePackage(CPackage* package) {
    if (package == nullptr) return;
    // Each of the package's entries is found by identity: a loose file of the same name may answer a
    // lookup by name, and removing that one instead would leave an entry pointing into freed memory.
    std::unordered_map<const CPackageEntry*, std::int32_t> owners;
    if (!package->entries.empty()) {
        const CPackageEntry* begin = package->entries.data();
        const CPackageEntry* end = begin + package->entries.size();
        for (const CFileEntry& e : fileStack) {
            if (e.packageEntry >= begin && e.packageEntry < end) owners.emplace(e.packageEntry, e.index);
        }
    }
    for (const CPackageEntry& entry : package->entries) {
        const auto it = owners.find(&entry);
        const CFileHandle fh = it == owners.end() ? CFileHandle{} : CFileHandle{it->second, this};
        if (!(SOFT_CHECK(REPORT_CRITICAL, fh.Valid()) << "RemovePackage: no table entry for " << entry.name).Ok()) {
            continue;
        }
        RemoveFile(fh.index);
    }
    const auto listed = std::find_if(packages.begin(), packages.end(),
                                     [&](const std::unique_ptr<CPackage>& p) { return p.get() == package; });
    if (listed != packages.end()) {
        packages.erase(listed);  // frees the record
    } else {
        ClosePackageStream(package);
    }
}

// --- Reading -----------------------------------------------------------------------------------------------

namespace {

// The one reading path of both readers. `allocate(size)` gives room for `size` bytes (the file's bytes plus
// the terminator when `extra` is 1); it is called at most once, and never for a result of 0 or for a failure
// found before the read. After a failed read the caller drops what it allocated.
template <class Allocate>
std::int32_t ReadEntry(CDirLoader* loader, CFileHandle handle, std::int32_t extra, std::int32_t maxLength,
                       std::int32_t offset, Allocate allocate) {
    const CFileHandle fhandle = Usable(handle);
    const std::string path = fhandle.Valid() ? fhandle.GetEntry().filePath : std::string();
    (CHECK_NOT_RENDER_THREAD() << "Loading file " << path << " in rendering thread").Verify();
    if (!(SOFT_CHECK(REPORT_TRIVIAL, fhandle.Valid()) << "LoadFileIntoMemory: invalid filehandle").Ok()) return -1;
    const CFileEntry& e = fhandle.GetEntry();
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, offset >= 0, "offset>=0", __FILE__, __LINE__)
          << "LoadFileIntoMemory: negative offset into " << path)
             .Ok())
        return -1;

    if (e.packageEntry != nullptr) {
        const std::int32_t len = e.packageEntry->size - offset;
        if (!SOFT_CHECK_SITE(REPORT_TRIVIAL, len > 0, "len>0", __FILE__, __LINE__).Ok()) return 0;
        const std::int32_t count = std::min(maxLength, len);
        if (count <= 0) return 0;
        std::uint8_t* buffer = allocate(static_cast<std::size_t>(count) + static_cast<std::size_t>(extra));
        std::copy_n(e.packageEntry->data + offset, count, buffer);
        if (extra != 0) buffer[count] = 0;
        return count + extra;
    }

    CDirLoader* owner = fhandle.loader;
    const std::int32_t fileLen = owner->GetFileSize(fhandle);
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, fileLen != -1, "fileLen!=-1", __FILE__, __LINE__)
          << "file not found: " << path)
             .Ok())
        return -1;
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, offset <= fileLen, "offset<=fileLen", __FILE__, __LINE__)
          << "LoadFileIntoMemory: offset " << offset << " lies beyond the end of " << path)
             .Ok()) {
        return -1;
    }
    const std::int32_t len = std::max(0, std::min(maxLength, fileLen - offset));
    // A result of 0 never carries a buffer, so callers that treat 0 as "nothing" leak nothing.
    if (len + extra == 0) return 0;
    std::FILE* f = OpenEntryFile(e);
    if (!(SOFT_CHECK(REPORT_TRIVIAL, f) << "could not open file " << path).Ok()) return -1;
    if (offset != 0 && std::fseek(f, offset, SEEK_SET) != 0) {
        std::fclose(f);
        return -1;
    }
    std::uint8_t* buffer = allocate(static_cast<std::size_t>(len) + static_cast<std::size_t>(extra));
    const std::size_t got = len == 0 ? 0 : std::fread(buffer, 1, static_cast<std::size_t>(len), f);
    std::fclose(f);
    // The file may have shrunk since it was measured: a short read is an error, never a half-filled buffer.
    const bool complete = got == static_cast<std::size_t>(len);
    if (!(SOFT_CHECK(REPORT_TRIVIAL, complete) << "LoadFileIntoMemory: short read of " << path).Ok()) return -1;
    if (extra != 0) buffer[len] = 0;
    (loader != nullptr ? loader : owner)->bytesLoaded += len;
    return len + extra;
}

}  // namespace

std::int32_t LoadFileIntoMemory(CDirLoader* loader, void** out, bool zeroTerminate, std::int32_t maxLength,
                                std::int32_t offset, CFileHandle handle) {
    if (out != nullptr) *out = nullptr;
    if (out == nullptr) {
        // Nothing to hand the bytes to; the handle is still checked (and reported) as before.
        (void)(SOFT_CHECK(REPORT_TRIVIAL, Usable(handle).Valid()) << "LoadFileIntoMemory: invalid filehandle").Ok();
        return -1;
    }
    std::unique_ptr<std::uint8_t[]> buffer;
    const std::int32_t result =
        ReadEntry(loader, handle, zeroTerminate ? 1 : 0, maxLength, offset, [&buffer](std::size_t size) {
            buffer.reset(new std::uint8_t[size]);
            return buffer.get();
        });
    if (result > 0) *out = buffer.release();
    return result;
}

std::int32_t LoadFileIntoString(CDirLoader* loader, std::string& text, std::int32_t maxLength, std::int32_t offset,
                                CFileHandle handle) {
    std::string bytes;
    const std::int32_t result = ReadEntry(loader, handle, 0, maxLength, offset, [&bytes](std::size_t size) {
        bytes.resize(size);
        return reinterpret_cast<std::uint8_t*>(bytes.data());
    });
    // Moved, not copied; a failure leaves the caller's text as it was.
    if (result >= 0) text.swap(bytes);
    return result;
}
