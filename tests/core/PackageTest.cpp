/*
 * Builds package images with the writer, plain or scrambled, and reads them back with
 * ParsePackageImage and ReadPackageStreamTable, checking entry names, sizes and bytes, the
 * scrambling, refusal of every kind of corrupt header and table, and streaming in table order. The
 * second half registers packages in a CDirLoader beside loose files and checks which answers a
 * lookup, loading parts of entries, streaming, and removal.
 */
#include "core/Package.h"

#include "core/ByteStream.h"
#include "core/DirLoader.h"
#include "core/LogFile.h"
#include "writers/PackageWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using skerrow::writers::PackEntry;

// Copies the characters of a text into a byte vector.
std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<PackEntry> ThreeEntries() {
    return {
        {"textures\\boat.dds", Bytes("DDS boat pixels")},
        {"scripts/app.sc", Bytes("function AppInit() {}\n")},
        {"plain.txt", Bytes(std::string("a\0b", 3))},
    };
}

// BuildPackage returns false when it refuses the entries; that fails the test here.
std::vector<std::uint8_t> Build(const std::vector<PackEntry>& entries, bool scrambled) {
    std::vector<std::uint8_t> image;
    EXPECT_TRUE(skerrow::writers::BuildPackage(entries, scrambled, image));
    return image;
}

// ParsePackageImage takes the buffer, so each call gets its own copy; a refused image gives an
// empty pointer.
std::unique_ptr<CPackage> Parse(const std::vector<std::uint8_t>& image) {
    auto copy = std::make_unique<std::uint8_t[]>(image.size());
    // An empty image has no bytes to copy.
    if (!image.empty()) std::memcpy(copy.get(), image.data(), image.size());
    return std::unique_ptr<CPackage>(
        ParsePackageImage(std::move(copy), static_cast<std::int32_t>(image.size()), "test.all"));
}

TEST(Package, ReadsPlainAndScrambledImagesWhole) {
    for (bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled);
        const auto image = Build(ThreeEntries(), scrambled);
        // The first byte is the scramble flag: 1 for scrambled, 0 for plain.
        EXPECT_EQ(image[0], scrambled ? 1 : 0);
        auto p = Parse(image);
        ASSERT_TRUE(p);
        ASSERT_EQ(p->count, 3);
        ASSERT_EQ(p->entries.size(), 3u);
        const char* names[] = {"boat.dds", "app.sc", "plain.txt"};
        const auto expected = ThreeEntries();
        for (int i = 0; i < 3; ++i) {
            // Entry names are the bare file names; the writer's folder parts are dropped.
            EXPECT_STREQ(p->entries[i].name, names[i]);
            ASSERT_EQ(p->entries[i].size, static_cast<std::int32_t>(expected[i].data.size()));
            EXPECT_EQ(std::memcmp(p->entries[i].data, expected[i].data.data(), expected[i].data.size()), 0);
        }
    }
}

TEST(Package, ScramblingIsOursAndReversible) {
    const auto plain = Build(ThreeEntries(), false);
    auto scrambled = Build(ThreeEntries(), true);
    ASSERT_EQ(plain.size(), scrambled.size());
    // Nothing after the flag byte shows through, not even runs of equal bytes.
    EXPECT_NE(std::vector<std::uint8_t>(plain.begin() + 1, plain.end()),
              std::vector<std::uint8_t>(scrambled.begin() + 1, scrambled.end()));
    // Equal input bytes come out different, so the scrambling depends on position.
    std::vector<std::uint8_t> zeros(64, 0);
    ScramblePackageBytes(zeros.data(), zeros.size());
    EXPECT_NE(zeros[10], zeros[11]);

    // Unscrambling everything after the flag restores the plain image exactly.
    UnscramblePackageBytes(scrambled.data() + 1, scrambled.size() - 1);
    EXPECT_EQ(std::vector<std::uint8_t>(plain.begin() + 1, plain.end()),
              std::vector<std::uint8_t>(scrambled.begin() + 1, scrambled.end()));
}

TEST(Package, ZeroEntryPackage) {
    // A package with no entries still parses, to a count of zero.
    auto p = Parse(Build({}, false));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->count, 0);
    EXPECT_TRUE(p->entries.empty());
}

// A well-formed two-entry package, edited field by field into each kind of corruption.
TEST(Package, RefusesEveryCorruptHeaderAndTable) {
    // Its layout fixes the field positions in the list of cases.
    const auto good = Build({{"a.dds", Bytes("AAAA")}, {"b.dds", Bytes("BB")}}, false);
    ASSERT_TRUE(Parse(good));
    // Layout: header 13, record "a.dds\0" + 8 at 13..26, record "b.dds\0" + 8 at 27..40, data at 41.
    const std::size_t count = 1, tableLength = 5, firstOffset = 19, firstSize = 23, secondSize = 37;

    // Copies the good image and writes value as a four-byte integer at position at. The count is
    // at 1, the table length at 5, the first record's offset at 19 (13 plus the six bytes of
    // "a.dds" and its zero), its size at 23, and the second record's size at 37 (27 plus 6 plus
    // 4).
    auto with = [&](std::size_t at, std::int32_t value) {
        auto image = good;
        CByteWriter w;
        w.I32(value);
        std::memcpy(image.data() + at, w.Buffer().data(), 4);
        return image;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> image;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"header cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 12)},
        {"data cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"table cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 30)},
        {"negative count", with(count, -1)},
        {"huge count", with(count, 0x7FFFFFFF)},
        {"count past the table", with(count, 3)},
        {"negative table length", with(tableLength, -9)},
        {"table past the file", with(tableLength, 1000)},
        {"table length max", with(tableLength, 0x7FFFFFFF)},
        {"offset past the file", with(firstOffset, 1000)},
        {"negative offset", with(firstOffset, -4)},
        {"offset plus size overflows", with(firstOffset, 0x7FFFFFF0)},
        {"size past the file", with(firstSize, 100)},
        {"negative size", with(secondSize, -1)},
        {"size max", with(secondSize, 0x7FFFFFFF)},
    };
    // A name that runs to the end of the table without its zero.
    {
        // A table length of 5 leaves only the name's bytes in the table.
        auto image = good;
        CByteWriter w;
        w.I32(5);  // the table is only "a.dds" — no zero, no fields
        std::memcpy(image.data() + tableLength, w.Buffer().data(), 4);
        cases.push_back({"unterminated name", image});
    }
    // Every case must be refused, with no package returned.
    for (const Case& c : cases) {
        EXPECT_FALSE(Parse(c.image)) << c.what;
    }
}

TEST(Package, UnknownFlagIsUnscrambledAndRead) {
    auto image = Build({{"x.txt", Bytes("xyz")}}, true);
    // A flag other than 0 or 1 is treated as scrambled, so the scrambled bytes still read back
    // correctly.
    image[0] = 7;
    auto p = Parse(image);
    ASSERT_TRUE(p);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p->entries[0].data), 3), "xyz");
}

// Writes the image to a file and opens it for binary reading; the FILE is handed to
// ReadPackageStreamTable.
std::FILE* OpenWritten(const skerrow::test::TempDir& dir, const std::string& name,
                       const std::vector<std::uint8_t>& image) {
    const auto path = dir.Write(name, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
    return std::fopen(path.c_str(), "rb");
}

// Streaming reads only the table: entries have names but no data, and ReadNextEntry gives each
// entry's bytes in table order, then false after the last.
TEST(Package, StreamsEntriesInOrder) {
    skerrow::test::TempDir dir;
    std::unique_ptr<CPackage> p(
        ReadPackageStreamTable(OpenWritten(dir, "s.all", Build(ThreeEntries(), false)), "s.all"));
    ASSERT_TRUE(p);
    ASSERT_NE(p->file, nullptr);
    EXPECT_STREQ(p->entries[0].name, "boat.dds");
    EXPECT_EQ(p->entries[0].data, nullptr);
    std::vector<std::uint8_t> bytes;
    for (const PackEntry& e : ThreeEntries()) {
        ASSERT_TRUE(p->ReadNextEntry(bytes));
        EXPECT_EQ(bytes, e.data);
    }
    EXPECT_FALSE(p->ReadNextEntry(bytes));
    // Close releases the file and the entry table.
    CPackage::Close(p.get());
    EXPECT_EQ(p->file, nullptr);
    EXPECT_TRUE(p->entries.empty());
}

TEST(Package, StreamRefusesScrambledAndTruncatedPackages) {
    skerrow::test::TempDir dir;
    // Streaming refuses a scrambled package, one short by a single byte, a three-byte file and a
    // null FILE.
    EXPECT_FALSE(ReadPackageStreamTable(OpenWritten(dir, "scr.all", Build(ThreeEntries(), true)), "scr.all"));

    auto cut = Build(ThreeEntries(), false);
    cut.pop_back();
    EXPECT_FALSE(ReadPackageStreamTable(OpenWritten(dir, "cut.all", cut), "cut.all"));
    EXPECT_FALSE(ReadPackageStreamTable(OpenWritten(dir, "tiny.all", {0, 1, 0}), "tiny.all"));
    EXPECT_FALSE(ReadPackageStreamTable(nullptr, "none"));
}

TEST(Package, WriterRefusesWhatTheFormatCannotHold) {
    std::vector<std::uint8_t> image;
    std::string error;
    // Names are stored with a zero end, so a name containing a zero byte cannot be written and an
    // error text is given.
    EXPECT_FALSE(skerrow::writers::BuildPackage({{std::string("a\0b", 3), {}}}, false, image, &error));
    EXPECT_FALSE(error.empty());
}

TEST(Package, WriterCollectsFoldersWithBackslashPaths) {
    skerrow::test::TempDir dir;
    dir.Write("src/textures/b.dds", "B");
    dir.Write("src/a.txt", "A");
    std::vector<PackEntry> entries;
    // CollectFiles lists files relative to the folder, with backslash separators, a.txt before
    // textures\b.dds.
    ASSERT_TRUE(skerrow::writers::CollectFiles(dir.Path() / "src", dir.Path() / "src", entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, "a.txt");
    EXPECT_EQ(entries[1].path, "textures\\b.dds");
    ASSERT_TRUE(skerrow::writers::WritePackage(dir.Path() / "out.all", entries, true));
    const std::string written = skerrow::test::ReadFile(dir.Path() / "out.all");
    auto p = Parse(std::vector<std::uint8_t>(written.begin(), written.end()));
    ASSERT_TRUE(p);
    // The written package stores the bare name of the nested file.
    EXPECT_STREQ(p->entries[1].name, "b.dds");
}

// --- Packages in the file table ----------------------------------------------------------------------------

std::string Load(CDirLoader& loader, CFileHandle fh, std::int32_t maxLength = 0x7FFFFFFF, std::int32_t offset = 0,
                 bool zeroTerminate = false) {
    // data stays null when the count is zero or negative; on success the caller frees the buffer
    // as an array of bytes.
    void* data = nullptr;
    const std::int32_t n = LoadFileIntoMemory(&loader, &data, zeroTerminate, maxLength, offset, fh);
    if (n <= 0) {
        EXPECT_EQ(data, nullptr);
        return "<error " + std::to_string(n) + ">";
    }
    std::string bytes(static_cast<const char*>(data), static_cast<std::size_t>(n));
    delete[] static_cast<std::uint8_t*>(data);
    return bytes;
}

// Turns entry bytes into a string for comparing with loaded text.
std::string Text(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A data tree with an update folder and two packages, registered as the application does.
class PackagesInTree : public ::testing::Test {
protected:
    // Packages are ordinary files in the data folder, scanned as it is registered, and are opened
    // later by name with AddPackage.
    void SetUp() override {
        dir.Write("update/textures/boat.dds", "update boat");
        dir.Write("data/textures/boat.tga", "data boat");
        dir.Write("data/a.dds", "loose a.dds");
        WritePack("data/textures.all", ThreeEntries(), false);
        WritePack("data/scrambled.all", {{"deep\\dir\\a.dds", Bytes("scrambled a.dds")}}, true);
        loader.AddDirectory(dir.Str(), false);
        loader.AddDirectory("update", true);
        loader.AddDirectory("data", true);
    }

    void WritePack(const std::string& relative, const std::vector<PackEntry>& entries, bool scrambled) {
        ASSERT_TRUE(skerrow::writers::WritePackage(dir.Path() / relative, entries, scrambled));
    }

    skerrow::test::TempDir dir;
    CDirLoader loader;
};

// An image request still finds the update folder's dds before any package is added.
TEST_F(PackagesInTree, EntriesLoadByteExactWholeAndStreamed) {
    EXPECT_EQ(loader.FindImage("boat.tga")->diskPath, dir.Str() + "/update/textures/boat.dds");

    CLogCapture log;
    // AddPackage finds the package file by name in any case and logs each entry it caches.
    CPackage* p = loader.AddPackage("TEXTURES.ALL");
    ASSERT_NE(p, nullptr);
    EXPECT_NE(log.Joined().find("* cached app.sc\n"), std::string::npos);
    ASSERT_EQ(loader.packages.size(), 1u);

    const auto expected = ThreeEntries();
    const char* names[] = {"boat.dds", "app.sc", "plain.txt"};
    for (int i = 0; i < 3; ++i) {
        const CFileHandle fh = loader.FindFile(names[i]);
        ASSERT_TRUE(fh.Valid()) << names[i];
        // Packaged entries have an empty directory, their table size, and a pointer to their
        // package entry.
        EXPECT_EQ(fh->directory, "");
        EXPECT_EQ(fh->size, static_cast<std::int32_t>(expected[i].data.size()));
        EXPECT_EQ(fh->packageEntry, &p->entries[i]);
        EXPECT_EQ(Load(loader, fh), Text(expected[i].data));
    }
    // Packaged entries answer by their bare names only.
    EXPECT_FALSE(loader.FindFile("scripts\\app.sc").Valid());
    const CFileHandle app = loader.FindFile("app.sc");
    // Offset 9 skips "function ", and maxLength 8 takes "AppInit(".
    EXPECT_EQ(Load(loader, app, 8, 9), "AppInit(");
    EXPECT_EQ(Load(loader, app, 0x7FFFFFFF, 0, true), Text(expected[1].data) + std::string(1, '\0'));
    // For a packaged entry an offset at or past the end reads nothing (0); only a negative offset
    // is an error.
    EXPECT_EQ(Load(loader, app, 0x7FFFFFFF, static_cast<std::int32_t>(expected[1].data.size())), "<error 0>");
    EXPECT_EQ(Load(loader, app, 0x7FFFFFFF, 1000), "<error 0>");
    EXPECT_EQ(Load(loader, app, 0x7FFFFFFF, -1), "<error -1>");
    // Loads from package memory add nothing to bytesLoaded; its value is the size of textures.all
    // as read by AddPackage.
    EXPECT_EQ(loader.bytesLoaded,
              0 + static_cast<std::int64_t>(skerrow::test::ReadFile(dir.Path() / "data/textures.all").size()));

    // OpenPackageStream gives the caller a stream of the named package, read in table order.
    std::unique_ptr<CPackage> stream(loader.OpenPackageStream("textures.all"));
    ASSERT_TRUE(stream);
    std::vector<std::uint8_t> bytes;
    for (const PackEntry& e : expected) {
        ASSERT_TRUE(stream->ReadNextEntry(bytes));
        EXPECT_EQ(bytes, e.data);
    }
    EXPECT_FALSE(stream->ReadNextEntry(bytes));
}

TEST_F(PackagesInTree, ScrambledPackagesAreReadWholeButNotStreamed) {
    ASSERT_NE(loader.AddPackage("scrambled.all"), nullptr);
    // A package entry and a loose file share a name: the entry's directory is empty, so a directory part
    // picks the loose one.
    EXPECT_EQ(Load(loader, loader.FindFile("data\\a.dds")), "loose a.dds");
    CLogCapture log;
    // Streaming refuses a scrambled package and logs the failed condition.
    EXPECT_EQ(loader.OpenPackageStream("scrambled.all"), nullptr);
    EXPECT_NE(log.Joined().find("encoded==0"), std::string::npos);
}

TEST_F(PackagesInTree, RemovingAPackageRemovesItsOwnEntriesOnly) {
    CPackage* first = loader.AddPackage("scrambled.all");
    ASSERT_NE(first, nullptr);
    // The package's a.dds sorts before the loose one (empty directory), so a lookup by name answers it.
    const CFileHandle packaged = loader.FindFile("a.dds");
    ASSERT_TRUE(packaged.Valid());
    EXPECT_EQ(Load(loader, packaged), "scrambled a.dds");

    // Removal leaves no entry pointing into the package, so the loose file answers the name again.
    loader.RemovePackage(first);
    EXPECT_TRUE(loader.packages.empty());
    const CFileHandle loose = loader.FindFile("a.dds");
    ASSERT_TRUE(loose.Valid());
    EXPECT_EQ(Load(loader, loose), "loose a.dds");
    for (const CFileEntry& e : loader.fileStack) EXPECT_EQ(e.packageEntry, nullptr);
    // The old handle now names a placeholder: an invalid handle, not freed memory.
    EXPECT_EQ(Load(loader, packaged), "<error -1>");
}

TEST_F(PackagesInTree, TwoPackagesWithTheSameNamesAndAnEmptyOne) {
    WritePack("data/second.all", ThreeEntries(), false);
    WritePack("data/empty.all", {}, false);
    // The new package files are written after the scan, so the folder is scanned again to list
    // them.
    loader.RescanDirectory("data", true);
    const std::size_t before = loader.fileStack.size();
    // An empty package adds no entries.
    CPackage* empty = loader.AddPackage("empty.all");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(loader.fileStack.size(), before);

    CPackage* a = loader.AddPackage("textures.all");
    CPackage* b = loader.AddPackage("second.all");
    ASSERT_TRUE(a && b);
    const CFileHandle fh = loader.FindFile("app.sc");
    ASSERT_TRUE(fh.Valid());
    // Equal keys resolve by table position: the first package added answers.
    EXPECT_EQ(fh->packageEntry, &a->entries[1]);

    // With the first package removed, the second package's entry answers.
    loader.RemovePackage(a);
    EXPECT_EQ(loader.FindFile("app.sc")->packageEntry, &b->entries[1]);
    loader.RemovePackage(b);
    EXPECT_FALSE(loader.FindFile("app.sc").Valid());
    loader.RemovePackage(empty);
    EXPECT_TRUE(loader.packages.empty());
}

TEST_F(PackagesInTree, CorruptOrMissingPackagesAreRefused) {
    // The cut image lacks its last three bytes.
    auto image = Build(ThreeEntries(), false);
    image.resize(image.size() - 3);
    dir.Write("data/cut.all", std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
    dir.Write("data/short.all", "\0\1");
    // Scanning again picks up the two bad files before they are asked for.
    loader.RescanDirectory("data", false);
    const std::size_t before = loader.fileStack.size();

    CLogCapture log;
    // A cut package is refused with a "Corrupt package" report and adds no entries.
    EXPECT_EQ(loader.AddPackage("cut.all"), nullptr);
    EXPECT_NE(log.Joined().find("Corrupt package"), std::string::npos);
    EXPECT_EQ(loader.AddPackage("short.all"), nullptr);
    EXPECT_EQ(loader.AddPackage("missing.all"), nullptr);
    // LoadPackage and OpenPackageStream also refuse a name with no file.
    EXPECT_EQ(loader.LoadPackage("missing.all"), nullptr);
    EXPECT_EQ(loader.OpenPackageStream("missing.all"), nullptr);
    EXPECT_EQ(loader.OpenPackageStream("cut.all"), nullptr);
    EXPECT_EQ(loader.fileStack.size(), before);
    EXPECT_TRUE(loader.packages.empty());

    // LoadPackage hands the record to the caller, who releases it.
    CPackage* owned = loader.LoadPackage("textures.all");
    // LoadPackage reads the package without adding its entries to the table.
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(loader.fileStack.size(), before);
    ClosePackageStream(owned);
}

}  // namespace
