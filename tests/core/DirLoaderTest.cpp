/*
 * Checks CDirLoader's file index: scanning registered folders into fileStack, finding requests by
 * lower-cased key with group, extension and directory-suffix rules, adding and removing folders,
 * files and freed positions, and reading entries through LoadFileIntoMemory and
 * LoadFileIntoString. The DataTree fixture registers a root, an update folder and data folders,
 * and the order of registration decides which of several matches answers. The Loading fixture
 * holds one ten-byte file for the offset and length cases. The later tests cover render-thread
 * checks, numbered free file names, folder links, and names on disk with backslashes or named
 * pipes.
 */
#include "core/DirLoader.h"

#include "core/LogFile.h"
#include "core/RenderThread.h"
#include "core/StringUtils.h"
#include "writers/PackageWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using skerrow::test::TempDir;

// Reads a whole entry through LoadFileIntoMemory; "<error n>" when it returns n <= 0.
std::string Load(CDirLoader& loader, CFileHandle fh, std::int32_t maxLength = 0x7FFFFFFF, std::int32_t offset = 0,
                 bool zeroTerminate = false) {
    // data starts null so that a failed or empty read can be checked not to have handed out a
    // buffer.
    void* data = nullptr;
    // The count returned includes the terminator when zeroTerminate is set: ten file bytes with
    // the flag give 11.
    const std::int32_t n = LoadFileIntoMemory(&loader, &data, zeroTerminate, maxLength, offset, fh);
    if (n <= 0) {
        // A zero or negative count must leave data null, so there is nothing to free on that path.
        EXPECT_EQ(data, nullptr);
        return "<error " + std::to_string(n) + ">";
    }
    std::string bytes(static_cast<const char*>(data), static_cast<std::size_t>(n));
    // After a successful call the caller owns the buffer and frees it as an array of bytes.
    delete[] static_cast<std::uint8_t*>(data);
    return bytes;
}

// The same through LoadFileIntoString: the text as read, or "<error -1>" with the caller's text untouched.
std::string LoadText(CDirLoader& loader, CFileHandle fh, std::int32_t maxLength = 0x7FFFFFFF, std::int32_t offset = 0) {
    // The string is seeded with a marker so a failing call can be checked not to have overwritten
    // the caller's text.
    std::string text = "before";
    const std::int32_t n = LoadFileIntoString(&loader, text, maxLength, offset, fh);
    // Only negative counts are errors here: a zero count is an empty text, where the memory reader
    // reports "<error 0>".
    if (n < 0) {
        EXPECT_EQ(text, "before");
        return "<error " + std::to_string(n) + ">";
    }
    // On success the count equals the text length, so no terminator is counted or stored.
    EXPECT_EQ(static_cast<std::size_t>(n), text.size());
    return text;
}

// The tree an installed game has: the program folder (the root), an update folder that overrides
// single files, and the data folders, with letter cases the data files do not use.
class DataTree : public ::testing::Test {
protected:
    // Files are written before any AddDirectory, because a registered folder is scanned when it is
    // added and later files are not seen by name.
    void SetUp() override {
        dir.Write("update/textures/boat.dds", "update boat dds");
        dir.Write("skerrowData/data/textures/boat.tga", "data boat tga");
        dir.Write("skerrowData/data/textures/boat.dds", "data boat dds");
        dir.Write("skerrowData/data/Ships/BigShips/Hull.DDS", "big hull");
        dir.Write("skerrowData/data/Ships/hull.dds", "small hull");
        dir.Write("skerrowData/data/sound/a/horn.wav", "horn a");
        dir.Write("skerrowData/data/sound/b/horn.ogg", "horn b");
        dir.Write("skerrowData/data/.svn/boat.tga", "hidden");
        dir.Write("skerrowData/scripts/App.SC", "script");
        // A name made of non-ASCII bytes, so lookups are checked on bytes that lower-casing must
        // leave alone.
        dir.Write("skerrowData/data/\xC3\xA9t\xC3\xA9.txt", "summer");
        // The root is added without subfolders; the relative folders after it resolve against it,
        // even with backslashes and letter cases that differ from the disk. The update folder is
        // added before the data folder.
        loader.AddDirectory(dir.Str(), false);
        loader.AddDirectory("update", true);
        loader.AddDirectory("skerrowData\\data", true);
        loader.AddDirectory("SKERROWDATA\\Scripts\\", true);
    }

    // Returns the opened disk spelling relative to the temporary root with forward slashes, so the
    // expected paths read the same whatever the root is.
    std::string DiskOf(CFileHandle fh) {
        if (!fh.Valid()) return "<not found>";
        return fs::path(fh->diskPath).lexically_relative(dir.Path()).generic_string();
    }

    TempDir dir;
    CDirLoader loader;
};

// For image lookups the request's extension does not narrow the match: every spelling, including
// one with a directory part and none at all, answers with the update folder's dds, although the
// data folder has an exact tga.
TEST_F(DataTree, UpdateFolderImageWinsForAnyImageExtension) {
    for (const char* request : {"boat.tga", "boat.dds", "BOAT.png", "Textures\\Boat.TGA", "textures/boat"}) {
        const CFileHandle fh = loader.FindImage(request);
        EXPECT_EQ(DiskOf(fh), "update/textures/boat.dds") << request;
    }
    // Loading through the handle reads the update folder's bytes, not the data folder's.
    EXPECT_EQ(Load(loader, loader.FindImage("boat.tga")), "update boat dds");
}

// Runs each request through Find with an explicit group and compares the disk path of the entry
// found.
TEST_F(DataTree, Lookups) {
    struct Case {
        const char* request;
        std::uint8_t group;
        const char* expected;
    };
    // Each case is the request, the extension group to search, and the expected disk path relative
    // to the root, or "<not found>".
    const Case cases[] = {
        {"boat.tga", GROUP_NONE, "skerrowData/data/textures/boat.tga"},
        {"BOAT.TGA", GROUP_NONE, "skerrowData/data/textures/boat.tga"},
        // Exact extension: same name and extension in two folders resolves to the first directory.
        {"boat.dds", GROUP_NONE, "skerrowData/data/textures/boat.dds"},
        {"boat.png", GROUP_NONE, "<not found>"},
        {"boat", GROUP_NONE, "<not found>"},
        // A directory part is a suffix test on the entry's directory.
        {"ships\\hull.dds", GROUP_NONE, "skerrowData/data/Ships/hull.dds"},
        {"BigShips\\hull.dds", GROUP_NONE, "skerrowData/data/Ships/BigShips/Hull.DDS"},
        {"ships/bigships/hull.tga", GROUP_IMAGE, "skerrowData/data/Ships/BigShips/Hull.DDS"},
        // Same name in one folder: the extension settles it (tga after dds).
        {"data\\textures\\boat.tga", GROUP_IMAGE, "skerrowData/data/textures/boat.tga"},
        {"other\\boat.tga", GROUP_IMAGE, "<not found>"},
        // Group 1 takes the last match, group 2 the first.
        {"hull.bmp", GROUP_IMAGE, "skerrowData/data/Ships/BigShips/Hull.DDS"},
        {"hull.dds", GROUP_NONE, "skerrowData/data/Ships/hull.dds"},
        {"horn.mp3", GROUP_SOUND, "skerrowData/data/sound/a/horn.wav"},
        {"b\\horn.wav", GROUP_SOUND, "skerrowData/data/sound/b/horn.ogg"},
        {"app.sc", GROUP_NONE, "skerrowData/scripts/App.SC"},
        {"\xC3\xA9t\xC3\xA9.txt", GROUP_NONE, "skerrowData/data/\xC3\xA9t\xC3\xA9.txt"},
        {"", GROUP_NONE, "<not found>"},
    };
    // Every case uses FIND_SEARCH_DIRS_THEN_ALL.
    for (const Case& c : cases) {
        EXPECT_EQ(DiskOf(loader.Find(c.request, c.group, FIND_SEARCH_DIRS_THEN_ALL)), c.expected)
            << c.request << " group " << int(c.group);
    }
    // Naming a file by its path (from the program folder, or absolute) asks for that exact extension.
    EXPECT_EQ(DiskOf(loader.FindImage("SkerrowData\\Data\\textures\\boat.dds")), "skerrowData/data/textures/boat.dds");
    // An absolute path with "./" and an upper-case folder is folded to the same key as the scanned
    // entry.
    EXPECT_EQ(DiskOf(loader.FindImage(dir.Str() + "/skerrowData/data/TEXTURES/./boat.dds")),
              "skerrowData/data/textures/boat.dds");
    // A path whose folders are not under any registered folder finds nothing, even though boat.tga
    // exists elsewhere.
    EXPECT_EQ(DiskOf(loader.FindImage("elsewhere\\data\\textures\\boat.tga")), "<not found>");
    // Folders beginning with a point are not scanned.
    for (const CFileEntry* e : loader.GetFileList()) EXPECT_EQ(e->diskPath.find(".svn"), std::string::npos);
}

TEST_F(DataTree, KeysAreLowerCaseWithSlashesAndTheDiskSpellingIsOpened) {
    // An upper-case request with a backslash matches through the directory suffix "bigships".
    const CFileHandle fh = loader.FindFile("BIGSHIPS\\HULL.dds");
    ASSERT_TRUE(fh.Valid());
    const std::string root = ToFileKey(dir.Str());
    // filePath and directory are keys: lower case, forward slashes, built on the root's key.
    EXPECT_EQ(fh->filePath, root + "/skerrowdata/data/ships/bigships/hull.dds");
    EXPECT_EQ(fh->directory, root + "/skerrowdata/data/ships/bigships");
    EXPECT_EQ(fh->name, "hull");
    EXPECT_EQ(fh->extension, "dds");
    EXPECT_EQ(fh->group, GROUP_IMAGE);
    // A scanned entry records no size (-1); GetFileSize below reports the 8 bytes on disk.
    EXPECT_EQ(fh->size, -1);
    EXPECT_EQ(Load(loader, fh), "big hull");
    EXPECT_EQ(loader.GetFileSize(fh), 8);
    // GetRootDirectory reports the root's key.
    EXPECT_EQ(loader.GetRootDirectory(), root);
    // IsDirectoryRegistered takes a key; the folder added as "SKERROWDATA\\Scripts\\" is
    // registered under the lower-case, slash-separated form.
    EXPECT_TRUE(loader.IsDirectoryRegistered(root + "/skerrowdata/scripts"));
}

// AddFile's second argument is the size recorded for the entry.
TEST_F(DataTree, SameNameImagesInOneFolderResolveTheSameWayWhateverTheOrderOfAdding) {
    for (bool tgaFirst : {false, true}) {
        CDirLoader l;
        const std::string a = dir.Str() + "/x/flag.dds", b = dir.Str() + "/x/flag.tga";
        // The dds and tga of one folder are added in both orders; a png image request takes the
        // tga either way.
        l.AddFile(tgaFirst ? b : a, 1);
        l.AddFile(tgaFirst ? a : b, 1);
        EXPECT_EQ(l.FindImage("flag.png")->extension, "tga");
        // The two dds files added later, in y and then in w, compete for an exact request; w's key
        // sorts before x and y, so it answers though it was added last.
        l.AddFile(dir.Str() + "/y/flag.dds", 1);
        l.AddFile(dir.Str() + "/w/flag.dds", 1);
        EXPECT_EQ(l.FindFile("flag.dds")->directory, ToFileKey(dir.Str() + "/w"));
    }
}

// AddSearchDirectory takes a folder part in any case and with backslashes.
TEST_F(DataTree, SearchDirectoriesArePreferred) {
    loader.AddSearchDirectory("Sound\\B");
    // FindSound's default prefers a search-directory match, so b's ogg answers over a's wav.
    EXPECT_EQ(DiskOf(loader.FindSound("horn.wav")), "skerrowData/data/sound/b/horn.ogg");
    // FIND_ALL_ONLY ignores the search directory and gives the first sound match, a's wav.
    EXPECT_EQ(DiskOf(loader.FindSound("horn.wav", FIND_ALL_ONLY)), "skerrowData/data/sound/a/horn.wav");
    EXPECT_EQ(DiskOf(loader.FindSound("horn.wav", FIND_SEARCH_DIRS_ONLY)), "skerrowData/data/sound/b/horn.ogg");
    // With FIND_SEARCH_DIRS_ONLY an entry outside every search directory is not found.
    EXPECT_EQ(DiskOf(loader.Find("boat.tga", GROUP_NONE, FIND_SEARCH_DIRS_ONLY)), "<not found>");
    EXPECT_EQ(DiskOf(loader.FindFile("boat.tga")), "skerrowData/data/textures/boat.tga");
    // Removal takes a different spelling of the same folder and leaves the list empty.
    loader.RemoveSearchDirectory("sound/b");
    EXPECT_TRUE(loader.searchDirectories.empty());
}

// Find may add a file that was written after the scan, but only when it is asked for by a path
// inside a registered folder.
TEST_F(DataTree, FindAddsNewFilesOnlyInsideRegisteredFolders) {
    const auto inside = dir.Write("skerrowData/data/textures/Late.dds", "late");
    const auto outside = dir.Write("elsewhere/secret.txt", "secret");
    const std::size_t before = loader.fileStack.size();

    // Late.dds was written after the scan; a bare name does not add it.
    EXPECT_FALSE(loader.FindFile("late.dds").Valid());  // not scanned, and not asked for by its path
    EXPECT_FALSE(loader.FindFile(outside.string()).Valid());
    // A ".." that leads from a registered folder out to another folder is refused like the plain
    // outside path.
    EXPECT_FALSE(loader.FindFile(dir.Str() + "/skerrowData/data/../../elsewhere/secret.txt").Valid());
    EXPECT_FALSE(loader.FindFile("elsewhere/secret.txt").Valid());
    // None of the refused requests changed the index.
    EXPECT_EQ(loader.fileStack.size(), before);

    // Asking by the key of a path under a registered folder adds exactly one entry, which then
    // also answers its bare name at the same index.
    const CFileHandle fh = loader.FindFile(ToFileKey(inside.string()));
    ASSERT_TRUE(fh.Valid());
    EXPECT_EQ(loader.fileStack.size(), before + 1);
    EXPECT_EQ(Load(loader, fh), "late");
    EXPECT_EQ(loader.FindFile("late.dds").index, fh.index);
}

// Adding a folder registers each folder it reaches once; an already-registered folder is not
// scanned again, even when its subfolders are asked for.
TEST_F(DataTree, DirectoryRegistration) {
    const std::size_t before = loader.fileStack.size();
    // Re-adding a registered folder without subfolders adds nothing.
    loader.AddDirectory("skerrowData/data", false);  // registered already
    EXPECT_EQ(loader.fileStack.size(), before);

    dir.Write("skerrowData/data/textures/new/mast.dds", "mast");
    dir.Write("skerrowData/data/textures/late.dds", "late");
    // With subfolders the call reaches only textures/new, which is not yet registered; textures
    // itself was scanned before, so late.dds there stays unseen.
    loader.AddDirectory("skerrowData/data", true);  // reaches only the new folder
    EXPECT_EQ(loader.fileStack.size(), before + 1);
    EXPECT_TRUE(loader.FindFile("mast.dds").Valid());
    EXPECT_FALSE(loader.FindFile("late.dds").Valid());

    // RescanDirectory without subfolders scans textures again and picks up late.dds, while the
    // entries of textures/new remain.
    loader.RescanDirectory("skerrowData\\data\\textures", false);
    EXPECT_TRUE(loader.FindFile("late.dds").Valid());
    EXPECT_TRUE(loader.FindFile("mast.dds").Valid());  // the subfolder stays registered

    // A path through ".." and ".", a folder that does not exist and an empty path; the first names
    // the scripts folder registered already.
    loader.AddDirectory("update/../skerrowData/./scripts", false);
    loader.AddDirectory("no/such/folder", true);
    loader.AddDirectory("", true);
    // DirectoryExists matches the folder whatever the letter case of the request.
    EXPECT_TRUE(DirectoryExists(dir.Str() + "/SKERROWDATA"));
    EXPECT_FALSE(DirectoryExists(dir.Str() + "/nothing"));
    // Counts registered folders ending in "/scripts": the normalized path equals the earlier
    // registration, so there is one.
    std::size_t scripts = 0;
    for (const std::string& d : loader.scannedDirectories) scripts += EndsWith(d, "/scripts");
    EXPECT_EQ(scripts, 1u);
}

// AddDirectoryUnderAll adds the named subfolder beneath every registered folder, here update/maps
// and data/maps; AddDirectoryOfFile registers the folder that holds the named file, given here
// with backslash separators.
TEST_F(DataTree, FoldersNamedThroughFilesAndUnderEveryRegisteredFolder) {
    dir.Write("update/maps/u.map", "u");
    dir.Write("skerrowData/data/maps/d.map", "d");
    dir.Write("extra/one/e.txt", "e");
    loader.AddDirectoryUnderAll("MAPS", false);
    EXPECT_TRUE(loader.FindFile("u.map").Valid());
    EXPECT_TRUE(loader.FindFile("d.map").Valid());
    loader.AddDirectoryOfFile(dir.Str() + "\\extra\\one\\e.txt", false);
    EXPECT_TRUE(loader.FindFile("e.txt").Valid());
}

// A folder link inside data/sub points back at data; the scan must end and list a.txt at most
// twice.
TEST(DirLoader, FolderLinksPointingUpTheTreeAreNotWalkedForever) {
    TempDir dir;
    dir.Write("data/sub/a.txt", "a");
    std::error_code ec;
    // The link is created after a.txt so the loop exists when the folder is scanned.
    fs::create_directory_symlink(dir.Path() / "data", dir.Path() / "data/sub/loop", ec);
    ASSERT_FALSE(ec);
    CDirLoader l;
    l.AddDirectory(dir.Str() + "/data", true);
    EXPECT_TRUE(l.FindFile("a.txt").Valid());
    EXPECT_LE(l.fileStack.size(), 2u);
}

// With verbose set, AddFile prints the added disk path, and DumpFileList prints a header and then
// the entries' names.
TEST(DirLoader, VerboseAddsAndDumpsPrintThroughTheLog) {
    CDirLoader l;
    CLogCapture log;
    // Added before verbose is set, so only the second add is printed.
    l.AddFile("/d/Quiet.txt", 1);
    l.verbose = true;
    l.AddFile("/d/Loud.TXT", 1);
    l.DumpFileList();
    // The add prints the disk spelling; the dump prints the lower-cased names, "loud" before
    // "quiet".
    EXPECT_EQ(log.Joined(), "/d/Loud.TXT\nfileList:\n---------\n\nloud\nquiet\n");
}

// RemoveDirectoryFiles removes a folder's entries and registrations by whole folder, not by text
// prefix: "database" begins with "data" and must stay.
TEST_F(DataTree, RemovingAFolderLeavesSiblingsWithTheSamePrefix) {
    dir.Write("skerrowData/database/keep.txt", "keep");
    loader.AddDirectory("skerrowData/database", false);
    // true takes the subfolders of data as well, such as sound.
    loader.RemoveDirectoryFiles("skerrowData/data", true);
    EXPECT_TRUE(loader.FindFile("keep.txt").Valid());
    EXPECT_FALSE(loader.FindFile("horn.wav").Valid());
    // The update folder still answers the image request after the data folder is gone.
    EXPECT_TRUE(loader.FindImage("boat.tga").Valid());  // the update folder's
    EXPECT_FALSE(loader.IsDirectoryRegistered(ToFileKey(dir.Str()) + "/skerrowdata/data/sound"));
    EXPECT_TRUE(loader.IsDirectoryRegistered(ToFileKey(dir.Str()) + "/skerrowdata/database"));
}

// On a file system that tells letter cases apart, "Maps" and "maps" are two folders, and both are
// scanned.
TEST(DirLoader, FoldersDifferingOnlyInLetterCaseAreBothScanned) {
    TempDir dir;
    dir.Write("Maps/a.txt", "A");
    dir.Write("maps/b.txt", "B");
    CDirLoader l;
    l.AddDirectory(dir.Str(), true);
    // Both folders fold to the key "maps", so either spelling of the directory finds files from
    // both.
    EXPECT_EQ(Load(l, l.FindFile("maps\\a.txt")), "A");
    EXPECT_EQ(Load(l, l.FindFile("MAPS\\b.txt")), "B");
}

// The last argument says whether the list is cleared first: false appends, so the one handle
// already in it plus four dds entries make five.
TEST_F(DataTree, AllWithExtensionInIndexOrder) {
    std::vector<CFileHandle> found{CFileHandle{}};
    // "DDS" matches the lower-case extension key of all four dds files, in both folders and in
    // both letter cases on disk.
    EXPECT_EQ(loader.FindAllWithExtension(&found, "DDS", false), 4);
    EXPECT_EQ(found.size(), 5u);
    // true clears the list first, leaving the single wav entry.
    EXPECT_EQ(loader.FindAllWithExtension(&found, "wav", true), 1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->name, "horn");
}

// Removed entries leave placeholders, and their positions are handed out again last-freed first
// before the index grows.
TEST(DirLoader, FreedPositionsAreReusedLastFreedFirst) {
    CDirLoader l;
    // Positions start at 0 and follow the order of adding.
    const std::int32_t a = l.AddFile("/d/a.txt", 1), b = l.AddFile("/d/b.txt", 1), c = l.AddFile("/d/c.txt", 1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(c, 2);
    l.RemoveFile(a);
    l.RemoveFile(b);
    // The removed entry stays in place with filePath "del", so the positions of other entries do
    // not shift.
    EXPECT_EQ(l.fileStack[1].filePath, "del");
    EXPECT_FALSE(l.FindFile("b.txt").Valid());
    EXPECT_FALSE(l.FindFile("del").Valid());  // placeholders are never returned
    EXPECT_EQ(l.GetFileList().size(), 3u);    // but stay in the index

    // b was freed last and is reused first, then a, then a new position 3 at the end.
    EXPECT_EQ(l.AddFile("/d/x.txt", 1), b);
    EXPECT_EQ(l.AddFile("/d/y.txt", 1), a);
    EXPECT_EQ(l.AddFile("/d/z.txt", 1), 3);
    EXPECT_EQ(l.FindFile("x.txt").index, 1);
    // The reused entry's own index field is set to its position.
    EXPECT_EQ(l.fileStack[1].index, 1);
}

TEST(DirLoader, BadRemovalsAreReportedAndChangeNothing) {
    CDirLoader l;
    l.AddFile("/d/a.txt", 1);
    CLogCapture log;
    // Out-of-range positions are logged as a failed check with its condition text, and nothing is
    // freed.
    l.RemoveFile(5);
    l.RemoveFile(-1);
    EXPECT_TRUE(l.freeIndices.empty());
    EXPECT_NE(log.Joined().find("fileStackIndex<int(fileStack.size())"), std::string::npos);
    // The first free of position 0 is recorded; the second is not.
    l.RemoveFile(0);
    l.RemoveFile(0);  // a second free would give position 0 to two files
    EXPECT_EQ(l.freeIndices.size(), 1u);
    // The single free position goes to one file, and the next file gets the new position 1.
    EXPECT_EQ(l.AddFile("/d/b.txt", 1), 0);
    EXPECT_EQ(l.AddFile("/d/c.txt", 1), 1);
}

TEST(DirLoader, ExtensionGroups) {
    CDirLoader l;
    CLogCapture log;
    // png already belongs to group 0, so the call logs the warning whose exact text is checked
    // below, and the list at extensionGroups[0] keeps its five extensions.
    l.AddExtensionToGroup("png", 3);
    EXPECT_NE(log.Joined().find("DirLoader: Pridavas priponu png do skupiny 3, pricom tato pripona uz je v skupine 0."),
              std::string::npos);
    EXPECT_EQ(l.extensionGroups[0].size(), 5u);

    // AddExtensionGroup returns the new group's number, 3 here.
    const std::int32_t models = l.AddExtensionGroup();
    EXPECT_EQ(models, 3);
    l.AddExtensionToGroup("zlm", models);
    l.AddExtensionToGroup("ani", models);
    l.AddFile("/d/ship.ani", 1);
    l.AddFile("/d/ship.zlm", 1);
    l.AddFile("/d/ship.txt", 1);
    // A request in group 3 with an extension that no file has matches an entry whose extension is
    // in that group.
    EXPECT_EQ(l.Find("ship.xyz", static_cast<std::uint8_t>(models), FIND_SEARCH_DIRS_THEN_ALL)->group, models);
    // An extension in no group leaves the entry in GROUP_NONE.
    EXPECT_EQ(l.FindFile("ship.txt")->group, GROUP_NONE);
}

TEST(DirLoader, NamesStartingWithAnyByteAreIndexed) {
    CDirLoader l;
    // Each file is named by a leading byte from the whole range and records that byte as its size,
    // so a lookup can be checked to find its own entry.
    for (int byte : {0x01, 0x41, 0x7F, 0x80, 0xC3, 0xFF}) {
        l.AddFile("/d/" + std::string(1, static_cast<char>(byte)) + "x.bin", byte);
    }
    // ".bin" gives an entry with an empty name and the extension bin.
    l.AddFile("/d/.bin", 9);  // empty name
    // Each name must find the entry with its own size marker.
    for (int byte : {0x01, 0x41, 0x7F, 0x80, 0xC3, 0xFF}) {
        const CFileHandle fh = l.FindFile(std::string(1, static_cast<char>(byte)) + "x.bin");
        ASSERT_TRUE(fh.Valid()) << byte;
        EXPECT_EQ(fh->size, byte == 0x41 ? 0x41 : byte);
    }
    // The empty-name entry is found by ".bin" too.
    EXPECT_EQ(l.FindFile(".bin")->size, 9);
}

// Handles compare by the entry's name only: boat.dds and boat.tga are equal, anchor sorts before
// them, and an empty handle sorts before any valid one and equals only another empty handle.
TEST(DirLoader, HandlesCompareByName) {
    CDirLoader l;
    l.AddFile("/a/boat.dds", 1);
    l.AddFile("/b/boat.tga", 1);
    l.AddFile("/a/anchor.dds", 1);
    // A handle is a position in the loader's table and the loader itself.
    const CFileHandle boat1{0, &l}, boat2{1, &l}, anchor{2, &l}, none{};
    EXPECT_TRUE(boat1 == boat2);
    EXPECT_TRUE(anchor < boat1);
    EXPECT_FALSE(boat1 < anchor);
    EXPECT_TRUE(none < anchor);
    EXPECT_FALSE(none == anchor);
    EXPECT_TRUE(none == CFileHandle{});
}

class Loading : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture's file holds the ten bytes "0123456789".
        path = dir.Write("data/file.bin", "0123456789").string();
        // Added without subfolders; the handle is taken once and used by every case.
        loader.AddDirectory(dir.Str() + "/data", false);
        fh = loader.FindFile("file.bin");
        ASSERT_TRUE(fh.Valid());
    }
    TempDir dir;
    CDirLoader loader;
    CFileHandle fh;
    std::string path;
};

TEST_F(Loading, WholePartsAndTerminator) {
    struct Case {
        std::int32_t maxLength, offset;
        bool zero;
        std::string expected;
    };
    // Each case is maxLength, offset, whether to add a terminator, and the expected bytes or
    // error. Reads stop at maxLength or at the end of the file: offset 3 with maxLength 4 gives
    // "3456". An offset equal to the size is nothing to read, an offset past it or below zero is
    // an error, and a negative maxLength reads nothing.
    const Case cases[] = {
        {0x7FFFFFFF, 0, false, "0123456789"},
        {0x7FFFFFFF, 0, true, std::string("0123456789\0", 11)},
        {4, 0, false, "0123"},
        {4, 3, true, std::string("3456\0", 5)},
        {0x7FFFFFFF, 7, false, "789"},
        {0x7FFFFFFF, 10, true, std::string("\0", 1)},  // at the end: an empty text
        {0x7FFFFFFF, 10, false, "<error 0>"},
        {0x7FFFFFFF, 11, false, "<error -1>"},  // past the end: an error, not a negative-size buffer
        {0x7FFFFFFF, 0x7FFFFFFF, false, "<error -1>"},
        {0x7FFFFFFF, -1, false, "<error -1>"},
        {-5, 0, false, "<error 0>"},
    };
    // The memory reader runs every case; the string reader only the cases without a terminator.
    for (const Case& c : cases) {
        EXPECT_EQ(Load(loader, fh, c.maxLength, c.offset, c.zero), c.expected)
            << "max " << c.maxLength << " offset " << c.offset << " zero " << c.zero;
        // The string reader adds no terminator, and its "nothing" is an empty text.
        if (!c.zero)
            EXPECT_EQ(LoadText(loader, fh, c.maxLength, c.offset), c.expected == "<error 0>" ? "" : c.expected)
                << "max " << c.maxLength << " offset " << c.offset;
    }
    // Both readers count what they read: the buffers' bytes, then the texts' bytes.
    EXPECT_EQ(loader.bytesLoaded, (10 + 10 + 4 + 4 + 3) + (10 + 4 + 3));
}

TEST_F(Loading, FailuresReturnErrorsWithReports) {
    CLogCapture log;
    // A default handle fails with -1 and a log line.
    EXPECT_EQ(Load(loader, CFileHandle{}), "<error -1>");
    EXPECT_NE(log.Joined().find("LoadFileIntoMemory: invalid filehandle"), std::string::npos);
    // A position past the table and a handle without a loader both fail with -1.
    EXPECT_EQ(Load(loader, CFileHandle{99, &loader}), "<error -1>");
    EXPECT_EQ(Load(loader, CFileHandle{0, nullptr}), "<error -1>");
    EXPECT_EQ(LoadText(loader, CFileHandle{}), "<error -1>");
    // A null out-pointer fails with -1 even for a valid handle.
    EXPECT_EQ(LoadFileIntoMemory(&loader, nullptr, false, 10, 0, fh), -1);

    // The file shrank after its size was recorded: a short read is refused.
    const std::int32_t stale = loader.AddFile(path, 64);
    // stale is a second entry for the same ten-byte file with a recorded size of 64, so reading it
    // falls short and both readers refuse it.
    log.Clear();
    EXPECT_EQ(Load(loader, CFileHandle{stale, &loader}), "<error -1>");
    EXPECT_NE(log.Joined().find("short read"), std::string::npos);
    EXPECT_EQ(LoadText(loader, CFileHandle{stale, &loader}), "<error -1>");

    // The file vanished after the scan.
    fs::remove(path);
    // After the file is deleted the load fails with a "file not found" report, and GetFileSize
    // gives -1.
    log.Clear();
    EXPECT_EQ(Load(loader, fh), "<error -1>");
    EXPECT_NE(log.Joined().find("file not found: "), std::string::npos);
    EXPECT_EQ(loader.GetFileSize(fh), -1);
}

TEST_F(Loading, LoadingOnTheRenderThreadIsReportedButDone) {
    CLogCapture log;
    // Naming the calling thread as the render thread makes this load break the rule that loading
    // happens off that thread.
    gRenderThreadID = GetCurrentThreadId();
    const std::string bytes = Load(loader, fh);
    // The id is reset right after the load, so the reads after it, here and in later tests, are
    // not flagged.
    gRenderThreadID = 0;
    // The load is still done: its bytes come back whole despite the report.
    EXPECT_EQ(bytes, "0123456789");
    const std::string text = log.Joined();
    // The report names the entry's key and the failed condition.
    EXPECT_NE(text.find("Loading file " + fh->filePath + " in rendering thread"), std::string::npos);
    EXPECT_NE(text.find("gRenderThreadID==0 || gRenderThreadID!=GetCurrentThreadId()"), std::string::npos);

    // With the id back to 0 the same load logs nothing.
    log.Clear();
    Load(loader, fh);
    EXPECT_EQ(log.Joined(), "");
}

// GetNextFreeFileName looks in the folder for prefix, digits and extension, and returns the folder
// path with the prefix and one more than the highest number found, padded to the digit count.
// shot0003 and SHOT0010 match whatever the letter case, so the answer is shot0011; shot0x12 reads
// as 0, shot12 is too short for four digits, and other0050 has another prefix.
TEST(DirLoader, NextFreeFileName) {
    TempDir dir;
    dir.Write("shots/shot0003.tga", "");
    dir.Write("shots/SHOT0010.TGA", "");
    dir.Write("shots/shot0x12.tga", "");  // atoi reads 0
    dir.Write("shots/shot12.tga", "");    // too short for the pattern
    dir.Write("shots/other0050.tga", "");
    CDirLoader l;
    const std::string shots = dir.Str() + "/shots";
    EXPECT_EQ(l.GetNextFreeFileName("shot", 4, ".tga", shots), shots + "/shot0011.tga");
    // A folder with no match starts at zero, padded: shot0000.
    EXPECT_EQ(l.GetNextFreeFileName("shot", 4, ".tga", dir.Str()), dir.Str() + "/shot0000.tga");
    // With two digits shot12 is the highest match, giving shot13.
    EXPECT_EQ(l.GetNextFreeFileName("shot", 2, ".tga", shots), shots + "/shot13.tga");

    // Past 10^digits the numbering goes on instead of returning the same name forever.
    dir.Write("wide/s9999.tga", "");
    // 9999 plus one needs five digits; the name grows wider instead of wrapping.
    EXPECT_EQ(l.GetNextFreeFileName("s", 4, ".tga", dir.Str() + "/wide"), dir.Str() + "/wide/s10000.tga");
    dir.Write("wide/s10000.tga", "");
    // The wider s10000 is still read as a number, so the next is s10001.
    EXPECT_EQ(l.GetNextFreeFileName("s", 4, ".tga", dir.Str() + "/wide"), dir.Str() + "/wide/s10001.tga");
}

TEST(RenderThread, RulesPassEverywhereWhenNotThreaded) {
    // With no render thread set, both checks pass on every thread.
    gRenderThreadID = 0;
    bool onOther[2] = {};
    // The comma expression stores both results from the second thread.
    std::thread([&] { onOther[0] = IsNotRenderThread(), onOther[1] = IsRenderThreadOrUnthreaded(); }).join();
    EXPECT_TRUE(onOther[0] && onOther[1]);
    EXPECT_TRUE(IsNotRenderThread() && IsRenderThreadOrUnthreaded());

    CLogCapture log;
    std::thread([&] {
        // This thread names itself the render thread, so it passes the on-render check and fails
        // the not-render check.
        gRenderThreadID = GetCurrentThreadId();
        EXPECT_TRUE(IsRenderThreadOrUnthreaded());
        // The check reports and hands the failure back to the caller, which takes its own path.
        EXPECT_FALSE((CHECK_NOT_RENDER_THREAD() << "scene edit").Ok());
    }).join();
    // Back on the main thread the id is the other thread's, so this thread is neither the render
    // thread nor unthreaded.
    EXPECT_FALSE(IsRenderThreadOrUnthreaded());
    (CHECK_ON_RENDER_THREAD() << "draw").Verify();
    // The id is cleared before the log is checked so no later test runs as the render thread.
    gRenderThreadID = 0;
    const std::string text = log.Joined();
    EXPECT_NE(text.find("Trivial error: scene edit"), std::string::npos);
    EXPECT_NE(text.find("Trivial error: draw"), std::string::npos);
    EXPECT_NE(text.find("gRenderThreadID==0 || gRenderThreadID==GetCurrentThreadId()"), std::string::npos);
}

}  // namespace

namespace {

// A backslash is an ordinary character of a name on disk. Folded into a separator, a file named
// "..\..\x" or a folder named "x\..\..\private" would make the loader read (and the tools write) outside
// the folder where the name was found.
TEST(DirLoader, BackslashesInNamesOnDiskStayPartOfTheName) {
    // victim.txt and private/secret.txt sit beside the scanned tree, where a name folded on its
    // backslashes would lead.
    TempDir dir;
    dir.Write("victim.txt", "outside");
    dir.Write("private/secret.txt", "outside secret");
    // One file in tree/data/lang whose name contains backslashes and dots.
    const auto named = dir.Write("tree/data/lang/..\\..\\..\\victim.txt", "inside file");
    // One folder under tree/data whose name contains backslashes and dots, holding inner.txt.
    dir.Write("tree/data/x\\..\\..\\..\\private/inner.txt", "inside folder");
    CDirLoader l;
    l.AddDirectory(dir.Str() + "/tree/data", true);

    // The real secret.txt beside the tree must not be reached.
    EXPECT_FALSE(l.FindFile("secret.txt").Valid());
    const CFileHandle file = l.FindFile("victim.txt");
    ASSERT_TRUE(file.Valid());
    // The entry opens the file with the backslashes in its name, and its bytes are the inside
    // file's.
    EXPECT_EQ(file->diskPath, named.string());
    EXPECT_EQ(Load(l, file), "inside file");
    const CFileHandle inner = l.FindFile("inner.txt");
    ASSERT_TRUE(inner.Valid());
    EXPECT_EQ(Load(l, inner), "inside folder");
    // Every registered disk path lies under the scanned tree.
    for (const CFileEntry& e : l.fileStack) {
        EXPECT_EQ(e.diskPath.rfind(dir.Str() + "/tree/data/", 0), 0u) << e.diskPath;
    }
}

// Reading a named pipe blocks until a writer comes, which in a data folder is never.
TEST(DirLoader, NamedPipesAreNeitherRegisteredNorOpened) {
    TempDir dir;
    dir.Write("data/plain.txt", "plain");
    dir.Write("data/late.txt", "late");
    // The pipe exists when the folder is scanned, so the scan itself must skip it.
    ASSERT_EQ(::mkfifo((dir.Path() / "data/pipe.txt").c_str(), 0600), 0);
    CDirLoader l;
    l.AddDirectory(dir.Str() + "/data", false);
    EXPECT_FALSE(l.FindFile("pipe.txt").Valid());
    // Neither the bare name nor the full path registers the pipe.
    EXPECT_FALSE(l.FindFile(dir.Str() + "/data/pipe.txt").Valid());

    // A pipe put at a scanned file's name after the scan is refused when opened.
    const CFileHandle late = l.FindFile("late.txt");
    // late.txt was a plain file at scan time, so it has an entry.
    ASSERT_TRUE(late.Valid());
    fs::remove(dir.Path() / "data/late.txt");
    // A pipe takes the scanned file's place after the scan.
    ASSERT_EQ(::mkfifo((dir.Path() / "data/late.txt").c_str(), 0600), 0);
    CLogCapture log;
    // Loading the replaced entry fails with -1 instead of blocking, its size reads as -1, and
    // other entries still load.
    EXPECT_EQ(Load(l, late), "<error -1>");
    EXPECT_EQ(l.GetFileSize(late), -1);
    EXPECT_EQ(Load(l, l.FindFile("plain.txt")), "plain");
}

TEST_F(DataTree, AbsolutePathsWithDotDotFindTheExistingEntry) {
    dir.Write("skerrowData/data/textures/Late.dds", "late");
    const std::size_t before = loader.fileStack.size();
    // An absolute path through "sound/.." is folded to the scanned boat.dds and loads its bytes.
    const CFileHandle boat = loader.FindFile(dir.Str() + "/skerrowData/data/sound/../textures/boat.dds");
    ASSERT_TRUE(boat.Valid());
    EXPECT_EQ(Load(loader, boat), "data boat dds");
    const std::string late = dir.Str() + "/skerrowData/data/sound/../textures/late.dds";
    // Late.dds was not scanned; the first request adds it, and every later request returns that
    // same position without adding again.
    const CFileHandle first = loader.FindFile(late);
    ASSERT_TRUE(first.Valid());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(loader.FindFile(late).index, first.index);
    EXPECT_EQ(loader.fileStack.size(), before + 1);
}

}  // namespace
