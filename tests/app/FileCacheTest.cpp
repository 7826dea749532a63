/*
 * Tests reading, writing and loading of the file cache, an image of records that each hold a
 * zero-terminated relative Windows path followed by a four-byte size. Image and Parse wrap
 * WriteFileCacheImage and ParseFileCache so that tests can cut images as strings. The fixture
 * writes a cache into a temporary directory and rescans it so LoadFileCache can find it.
 * LoadFileCache registers the listed files in the loader's table without opening them.
 * BuildFileCache is checked by loading its output into a fresh loader, and RemoveDuplicateFiles by
 * which entries it leaves unflagged.
 */
#include "app/FileCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/App.h"
#include "core/DirLoader.h"
#include "core/LogFile.h"
#include "core/StringUtils.h"
#include "support/ScopedValue.h"
#include "support/TempDir.h"

namespace skerrow::test {
namespace {

// A string copy of the written image, so tests can cut it with substr and pop_back.
std::string Image(const std::vector<TFileCacheRecord>& records) {
    const std::vector<std::uint8_t> bytes = WriteFileCacheImage(records);
    return std::string(bytes.begin(), bytes.end());
}

// Returns the parsed records; ok, when given, receives ParseFileCache's verdict, and callers that
// need only the records pass none.
std::vector<TFileCacheRecord> Parse(const std::string& image, bool* ok = nullptr) {
    std::vector<TFileCacheRecord> records;
    const bool parsed = ParseFileCache(reinterpret_cast<const std::uint8_t*>(image.data()), image.size(), records);
    if (ok) *ok = parsed;
    return records;
}

TEST(FileCacheImage, RecordsRunToTheEndAndACutRecordSpoilsTheWholeCache) {
    const std::string good = Image({{"data\\a.txt", 5}, {"data\\sub\\b.dds", 70000}});
    bool ok = false;
    const auto records = Parse(good, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].path, "data\\sub\\b.dds");
    EXPECT_EQ(records[1].size, 70000);

    // Every cut inside a record (a path without its zero, a size short of four bytes) is refused.
    for (std::size_t cut = 1; cut < good.size(); ++cut) {
        // "data\\a.txt" is ten bytes, and its zero plus a four-byte size make 15, so a cut there
        // ends cleanly after one record.
        if (cut == 15) continue;  // the end of the first record: a whole cache of one
        Parse(good.substr(0, cut), &ok);
        EXPECT_FALSE(ok) << cut;
    }
    EXPECT_EQ(Parse(good.substr(0, 15), &ok).size(), 1u);
    EXPECT_TRUE(ok);
    // An empty image is a valid cache of no records.
    EXPECT_TRUE(Parse("", &ok).empty());
    EXPECT_TRUE(ok);
}

TEST(FileCacheImage, PathsLeavingTheRootAndNegativeSizesAreDropped) {
    struct Case {
        const char* path;
        std::int32_t size;
        bool kept;
    };
    // Each path rides ahead of a good tail record, so a dropped record must not spoil the parse:
    // the count is two when kept and one when dropped. Paths that climb out with .., start at a
    // root or drive, hold an empty part or end in a separator are dropped, as is a negative size.
    // A '.' part and a zero size are kept.
    const std::array<Case, 11> cases = {{{"data\\a.txt", 0, true},
                                         {"data/./b.txt", 1, true},
                                         {"..\\evil.txt", 1, false},
                                         {"data\\..\\..\\evil.txt", 1, false},
                                         {"\\etc\\passwd", 1, false},
                                         {"/etc/passwd", 1, false},
                                         {"c:\\windows\\x.dll", 1, false},
                                         {"data\\\\x.txt", 1, false},
                                         {"data\\", 1, false},
                                         {"", 1, false},
                                         {"data\\c.txt", -5, false}}};
    CLogCapture log;
    for (const Case& c : cases) {
        bool ok = false;
        const auto records = Parse(Image({{c.path, c.size}, {"tail.txt", 1}}), &ok);
        EXPECT_TRUE(ok) << c.path;
        ASSERT_EQ(records.size(), c.kept ? 2u : 1u) << c.path;
        EXPECT_EQ(records.back().path, "tail.txt");
    }
    // Dropped paths are logged as written.
    EXPECT_NE(log.Joined().find("path outside the data root: ..\\evil.txt"), std::string::npos);
}

class FileCacheTest : public ::testing::Test {
protected:
    // The cache file is written into this directory, so the loader must know it before
    // LoadFileCache runs.
    void SetUp() override { loader.AddDirectory(dir.Str(), false); }

    void WriteCache(const std::vector<TFileCacheRecord>& records) {
        dir.Write(kFileCacheName, Image(records));
        // Rescanning lets the loader see the cache file just written.
        loader.RescanDirectory(dir.Str(), false);
    }

    TempDir dir;
    CDirLoader loader;
    // gFileCacheInUse begins each test false, so its checks see only what LoadFileCache set.
    ScopedValue<bool> cacheInUse{gFileCacheInUse, false};
};

TEST_F(FileCacheTest, ListedFilesJoinTheTableWithTheirSizesAndFolders) {
    WriteCache({{"skerrowData\\data\\Stone.tga", 123}, {"..\\outside.txt", 9}, {"skerrowData\\data\\x.dds", 7}});
    // The record with .. is dropped rather than fatal, so the load still succeeds.
    ASSERT_TRUE(LoadFileCache(loader));
    EXPECT_TRUE(gFileCacheInUse);

    // Registered, not opened: the files need not exist.
    const CFileHandle stone = loader.FindFile("stone.tga");
    ASSERT_TRUE(stone.Valid());
    EXPECT_EQ(loader.GetFileSize(stone), 123);
    // The backslash path is joined under the directory with forward slashes and its letter case
    // kept, while FindFile matched the lowercase name.
    EXPECT_EQ(stone->diskPath, dir.Str() + "/skerrowData/data/Stone.tga");
    EXPECT_FALSE(loader.FindFile("outside.txt").Valid());
    // The listed files' folder becomes a registered directory. Together with the temporary
    // directory that makes two scanned directories, so both files of skerrowData\data shared one
    // entry.
    EXPECT_TRUE(loader.IsDirectoryRegistered(ToFileKey(dir.Str() + "/skerrowData/data")));
    // One folder entry for both files of the folder.
    EXPECT_EQ(loader.scannedDirectories.size(), 2u);
}

TEST_F(FileCacheTest, AnEmptyCacheIsInUseAndAMissingOrCutOneIsNot) {
    WriteCache({});
    // before counts the entries already present, so an empty cache must add none.
    const std::size_t before = loader.fileStack.size();
    EXPECT_TRUE(LoadFileCache(loader));
    EXPECT_TRUE(gFileCacheInUse);
    EXPECT_EQ(loader.fileStack.size(), before);

    // Reset by hand so the failed load below is seen to leave the flag false.
    gFileCacheInUse = false;
    std::string cut = Image({{"a.txt", 1}, {"b.txt", 2}});
    // Dropping the last size byte cuts the second record, which refuses the whole cache, so even
    // the complete a.txt record is not registered.
    cut.pop_back();
    dir.Write(kFileCacheName, cut);
    CLogCapture log;
    EXPECT_FALSE(LoadFileCache(loader));
    EXPECT_FALSE(gFileCacheInUse);
    EXPECT_FALSE(loader.FindFile("a.txt").Valid());
    EXPECT_NE(log.Joined().find("record cut short"), std::string::npos);

    CDirLoader empty;
    // A directory that holds no cache file, so the load fails.
    empty.AddDirectory((dir.Path() / "nothing").string(), false);
    EXPECT_FALSE(LoadFileCache(empty));
    EXPECT_FALSE(gFileCacheInUse);
}

TEST_F(FileCacheTest, ABuiltCacheListsTheTreeAndKeepsSizesOfUnchangedFiles) {
    dir.Write("skerrowData/data/a.txt", "12345");
    dir.Write("skerrowData/data/sub/b.txt", "xy");
    dir.Write("skerrowData/scripts/c.sc", "abc");
    loader.AddDirectory("skerrowData", true);
    // Writes the cache from the files the loader scanned, with sizes 5, 2 and 3.
    BuildFileCache(loader);

    // A fresh run reads the cache instead of scanning.
    CDirLoader fresh;
    fresh.AddDirectory(dir.Str(), false);
    ASSERT_TRUE(LoadFileCache(fresh));
    for (const auto& [name, size] :
         std::array<std::pair<const char*, int>, 3>{{{"a.txt", 5}, {"b.txt", 2}, {"c.sc", 3}}})
        EXPECT_EQ(fresh.GetFileSize(fresh.FindFile(name)), size) << name;
    EXPECT_EQ(fresh.FindFile("b.txt")->diskPath, dir.Str() + "/skerrowData/data/sub/b.txt");
    // Relative Windows paths, the cache itself not among them.
    std::vector<std::string> paths;
    for (const TFileCacheRecord& r : Parse(ReadFile(dir.Path() / kFileCacheName))) paths.push_back(r.path);
    // Sorted because the order of the records is not what this checks.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"skerrowData\\data\\a.txt", "skerrowData\\data\\sub\\b.txt",
                                               "skerrowData\\scripts\\c.sc"}));

    // a.txt grows but keeps a time older than the cache: its listed size stays; b.txt is newer.
    const auto cacheTime = std::filesystem::last_write_time(dir.Path() / kFileCacheName);
    dir.Write("skerrowData/data/a.txt", "1234567890");
    std::filesystem::last_write_time(dir.Path() / "skerrowData/data/a.txt", cacheTime - std::chrono::hours(1));
    dir.Write("skerrowData/data/sub/b.txt", "wxyz");
    std::filesystem::last_write_time(dir.Path() / "skerrowData/data/sub/b.txt", cacheTime + std::chrono::hours(1));
    CDirLoader again;
    again.AddDirectory(dir.Str(), false);
    again.AddDirectory("skerrowData", true);
    // The rebuild trusts listed sizes for files not newer than the old cache. a.txt keeps 5 though
    // it now holds ten bytes, while b.txt is measured again as 4.
    BuildFileCache(again);
    CDirLoader third;
    third.AddDirectory(dir.Str(), false);
    ASSERT_TRUE(LoadFileCache(third));
    EXPECT_EQ(third.GetFileSize(third.FindFile("a.txt")), 5);
    EXPECT_EQ(third.GetFileSize(third.FindFile("b.txt")), 4);
}

TEST_F(FileCacheTest, WriteTimesAreFileTimesOfKnownDiskFiles) {
    dir.Write("t.txt", "x");
    const auto unixTime = std::chrono::sys_seconds(std::chrono::seconds(1000000000));
    std::filesystem::last_write_time(dir.Path() / "t.txt", std::chrono::file_clock::from_sys(unixTime));
    loader.RescanDirectory(dir.Str(), false);
    // Write times come back as Windows FILETIME, hundred-nanosecond steps since 1601: 1000000000
    // Unix seconds plus the 11644473600 seconds between 1601 and 1970, times ten million. The name
    // is matched without regard to case.
    EXPECT_EQ(GetFileWriteTime(loader, "T.TXT"), (1000000000ull + 11644473600ull) * 10000000ull);
    // A file the table does not know gives 0.
    EXPECT_EQ(GetFileWriteTime(loader, "missing.txt"), 0u);
    // Known to the table but gone from the disk.
    loader.AddFile(dir.Str() + "/gone.txt", 4);
    // Registered with AddFile but never written, so there is no time to read and 0 comes back.
    EXPECT_EQ(GetFileWriteTime(loader, "gone.txt"), 0u);
}

// --- Duplicate files ---------------------------------------------------------------------------------------

TEST(DuplicateFiles, AnUpdateCopyWinsElseTheFirstSorted) {
    struct Case {
        const char* what;
        std::vector<const char*> files;
        std::vector<const char*> kept;
    };
    // An update-folder copy beats all others, and of several update copies the last by sort order
    // stays; otherwise the first sorted copy stays. Names are compared with their extensions, and
    // the update folder is matched as a whole folder name in any letter case.
    const std::vector<Case> cases = {
        {"update copy wins", {"/r/data/a/x.txt", "/r/update/x.txt", "/r/data/b/x.txt"}, {"/r/update/x.txt"}},
        {"first sorted wins", {"/r/data/b/x.txt", "/r/data/a/x.txt"}, {"/r/data/a/x.txt"}},
        {"last update copy wins", {"/r/update/b/y.txt", "/r/update/a/y.txt", "/r/data/y.txt"}, {"/r/update/b/y.txt"}},
        {"other extensions are other files",
         {"/r/data/stone.dds", "/r/data/stone.tga"},
         {"/r/data/stone.dds", "/r/data/stone.tga"}},
        // Images sort by folder before extension, so these copies are not neighbours in the list.
        {"images apart in the list",
         {"/r/data/a/rock.dds", "/r/data/b/rock.tga", "/r/update/rock.dds"},
         {"/r/data/b/rock.tga", "/r/update/rock.dds"}},
        {"a folder that only begins like update", {"/r/updates/z.txt", "/r/a/z.txt"}, {"/r/a/z.txt"}},
        {"names sorting last",
         {"/r/data/zzz.txt", "/r/update/zzz.txt", "/r/data/aaa.txt"},
         {"/r/data/aaa.txt", "/r/update/zzz.txt"}},
        {"letter case of the update folder", {"/r/data/w.txt", "/r/UPDATE/w.txt"}, {"/r/update/w.txt"}},
    };
    for (const Case& c : cases) {
        CDirLoader loader;
        for (const char* f : c.files) loader.AddFile(f, 1);
        // The update root is given in another letter case than the files and still matches.
        RemoveDuplicateFiles(loader, "/R/Update");
        std::vector<std::string> left;
        // Losers stay in the list flagged removed, so only unflagged entries count.
        for (const CFileEntry* e : loader.GetFileList())
            if (!e->removed) left.push_back(e->filePath);
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected(c.kept.begin(), c.kept.end());
        // The UPDATE case expects the lowercase path, so entries hold their paths lowercased.
        EXPECT_EQ(left, expected) << c.what;
    }
}

}  // namespace
}  // namespace skerrow::test
