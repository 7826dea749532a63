// The conversion of legacy text files into localisation XML and dialogue files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TextTestSupport.h"
#include "core/DirLoader.h"
#include "core/LogFile.h"
#include "support/TempDir.h"
#include "text/ConvertTextDb.h"
#include "text/TextDB.h"

namespace {

using namespace texttest;
using skerrow::test::TempDir;
namespace fs = std::filesystem;

// The names in a folder, sorted.
std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
    // Sorting makes the comparison independent of the order directory_iterator happens to return.
    std::sort(names.begin(), names.end());
    return names;
}

// Reads a converted XML file through LoadXml; the comments it holds, without the writer's spaces.
struct ReadBack {
    TextDB db;
    std::vector<std::string> comments;
    int result = 1;
    explicit ReadBack(const fs::path& file) {
        const std::string xml = skerrow::test::ReadFile(file);
        std::vector<std::u16string> wide;
        result = db.LoadXml(xml.data(), static_cast<int>(xml.size()), &wide);
        // substr drops one character from each end of every comment LoadXml returned, and U8 turns
        // the rest into UTF-8 for comparison.
        for (const std::u16string& c : wide) comments.push_back(U8(c.substr(1, c.size() - 2)));
    }
};

// Each legacy file either converts, reading back to the texts it holds with the source deleted, or is refused,
// keeping the source untouched with nothing written beside it and the reason logged.
TEST(ConvertTextDb, LegacyFilesReadBackTheSameOrStayWithTheReason) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::pair<const char*, std::u16string>> texts;  // empty: the file is refused
        std::vector<std::string> comments;                          // as read back, section titles included
        const char* reason = "";                                    // a part of the logged reason
    };
    // In the expected texts each percent sign of the source comes back doubled, so 100% reads as
    // 100%% and 50%% as 50%%%%; in the dash case each dash gets a space before it, so no two meet
    // as XML comments forbid, and CR LF becomes LF.
    const Case cases[] = {
        {"plain text",
         "// Main menu\nSTART = 'Start'\nQUIT = \"Quit\"\n",
         {{"START", u"Start"}, {"QUIT", u"Quit"}},
         {"TEXTS", "Main menu"}},
        {"line feed and tab inside strings", "A = 'one\\ntwo\tthree'\n", {{"A", u"one\ntwo\tthree"}}, {"TEXTS"}},
        {"percent signs and quotes",
         "P = \"100% of 'all' & <more>\"\nQ = '\"quoted\" 50%%'\n",
         {{"P", u"100%% of 'all' & <more>"}, {"Q", u"\"quoted\" 50%%%%"}},
         {"TEXTS"}},
        {"line ends and dashes in comments",
         "/* ---- first\r\n second */\r\nB = 'b'\r\n",
         {{"B", u"b"}},
         {"TEXTS", " - - - - first\n second "}},
        {"UTF-16LE without a final line feed",
         Utf16LE(W("A = 'a'\nB = 'end'"), true) + std::string("\0\0", 2),
         {{"A", u"a"}, {"B", u"end"}},
         {"TEXTS"}},
        {"surrogate pair", Utf16LE(u"A = '\xD83D\xDE00'\n", true), {{"A", u"\xD83D\xDE00"}}, {"TEXTS"}},
        {"control character in a text", "A = 'fine'\nBELL = 'ring\x07'\n", {}, {}, "U+0007 at position 4 of text BELL"},
        {"control character in a comment",
         "// bad \x01 comment\nA = 'a'\n",
         {},
         {},
         "U+0001 at position 4 of a comment of text A"},
        {"lone surrogate", Utf16LE(u"A = 'x\xD800y'\n", true), {}, {}, "U+D800 at position 1 of text A"},
        {"U+FFFE", Utf16LE(u"A = 'x'\nB = '\xFFFE'\n", true), {}, {}, "U+FFFE at position 0 of text B"},
        // Written without complaint, but the text and the dialogue's first sentence share one id in the XML.
        {"a text id that a dialogue sentence also takes",
         "D_01 = 'text'\ndialog D\n a 'sentence'\nend\n",
         {},
         {},
         "the id D_01 would be written twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh TempDir per case keeps one case's output out of the next case's listing.
        TempDir dir;
        const fs::path folder = dir.Path() / "languages/x";
        dir.Write("languages/x/menu.txt", c.bytes);
        CDirLoader loader;
        loader.AddDirectory(dir.Str(), true);
        CLogCapture log;
        // The result is the number of files converted: 0 for a refused file, 1 for a converted
        // one, as checked below.
        const int converted = ConvertTextDb(loader);

        // A refusal must leave the folder as it was, with only menu.txt and its original bytes,
        // while the log names both the reason and the file.
        if (c.texts.empty()) {
            EXPECT_EQ(converted, 0);
            EXPECT_EQ(Listing(folder), std::vector<std::string>{"menu.txt"});
            EXPECT_EQ(skerrow::test::ReadFile(folder / "menu.txt"), c.bytes);
            EXPECT_NE(log.Joined().find(c.reason), std::string::npos) << log.Joined();
            EXPECT_NE(log.Joined().find("menu.txt was not converted"), std::string::npos) << log.Joined();
            continue;
        }
        EXPECT_EQ(converted, 1) << log.Joined();
        // After a successful conversion only the XML file is left; the source has been deleted.
        EXPECT_EQ(Listing(folder), std::vector<std::string>{"menu.xml"});
        ReadBack back(folder / "menu.xml");
        EXPECT_EQ(back.result, 0);
        // Equal counts plus finding every expected id mean no extra texts were written.
        EXPECT_EQ(back.db.Texts().size(), c.texts.size());
        for (const auto& [id, text] : c.texts) {
            const TextEntry* entry = back.db.FindText(id);
            ASSERT_NE(entry, nullptr) << id;
            EXPECT_EQ(U8(entry->rawText), U8(text)) << id;
        }
        // The first comment read back is the section title TEXTS, which the converter puts before
        // the file's own comments.
        EXPECT_EQ(back.comments, c.comments);
    }
}

TEST(ConvertTextDb, LegacyFilesBecomeXmlAndDialogueFiles) {
    TempDir dir;
    const std::string menu = "// Main menu\nSTART = \"Start 100%\"\n";
    const std::string dialogues = "// opening\ndialog D\n a \"line one\" snd 2.5\n b 'two'\nend\n";
    dir.Write("skerrowData/languages/english/Menu.txt", menu);
    dir.Write("skerrowData/languages/english/Dialogues_main.txt", dialogues);
    // bad.txt fails to parse and notes.txt sits under scripts rather than languages, so neither is
    // converted, giving the count of 2 below.
    dir.Write("skerrowData/languages/english/bad.txt", "START = 12\n");
    dir.Write("skerrowData/scripts/notes.txt", "NOTE = 'x'\n");
    CDirLoader loader;
    loader.AddDirectory(dir.Str(), false);
    loader.AddDirectory("skerrowData", true);

    CLogCapture capture;
    EXPECT_EQ(ConvertTextDb(loader), 2);
    const auto english = dir.Path() / "skerrowData/languages/english";
    // Dialogues_main.txt yields both a .dlg and a .xml file, and the refused bad.txt stays in
    // place.
    EXPECT_EQ(Listing(english),
              (std::vector<std::string>{"Dialogues_main.dlg", "Dialogues_main.xml", "Menu.xml", "bad.txt"}));
    EXPECT_TRUE(fs::exists(dir.Path() / "skerrowData/scripts/notes.txt"));
    EXPECT_NE(capture.Joined().find("ConvertTextDb error: File "), std::string::npos);
    EXPECT_NE(capture.Joined().find("bad.txt was not converted"), std::string::npos);

    const std::string xml = skerrow::test::ReadFile(english / "Menu.xml");
    ASSERT_GE(xml.size(), 2u);
    // The XML is written as UTF-16 little-endian, starting with the byte order mark FF FE.
    EXPECT_EQ(xml.substr(0, 2), "\xFF\xFE");
    TextDB db;
    EXPECT_EQ(db.LoadXml(xml.data(), static_cast<int>(xml.size())), 0);
    EXPECT_EQ(db.FindText("START")->rawText, u"Start 100%%");

    // The .dlg keeps speaker, sound and pause but not the sentence texts, which go to the XML; the
    // pause is written with six decimals, and an empty sound still leaves a space after the
    // speaker.
    EXPECT_EQ(skerrow::test::ReadFile(english / "Dialogues_main.dlg"), "dialog D\n\ta snd 2.500000\n\tb \nend\n\n");
    ReadBack texts(english / "Dialogues_main.xml");
    EXPECT_EQ(texts.result, 0);
    // Sentence texts are keyed by the dialogue id plus a two-digit sentence number counting from
    // 01.
    EXPECT_EQ(Text(texts.db, "D_01"), u"line one");
    EXPECT_EQ(Text(texts.db, "D_02"), u"two");
    EXPECT_EQ(texts.comments, (std::vector<std::string>{"DIALOGS", "opening"}));
}

TEST(ConvertTextDb, BackslashNamesAreConvertedWhereTheyStand) {
    TempDir dir;
    dir.Write("victim.txt", "V = 'outside'\n");
    // On POSIX a backslash is an ordinary character, so this is one file inside languages/x whose
    // name merely looks like a path, not a path that climbs out of the tree.
    const auto named = dir.Write("tree/languages/x/..\\..\\..\\victim.txt", "A = 'inside'\n");
    CDirLoader loader;
    loader.AddDirectory(dir.Str() + "/tree", true);
    EXPECT_EQ(ConvertTextDb(loader), 1);
    EXPECT_EQ(skerrow::test::ReadFile(dir.Path() / "victim.txt"), "V = 'outside'\n");
    EXPECT_FALSE(fs::exists(dir.Path() / "victim.xml"));
    EXPECT_FALSE(fs::exists(named));
    // The XML goes beside the source under the same backslash name, and victim.txt above the tree
    // keeps its content.
    EXPECT_TRUE(fs::exists(dir.Path() / "tree/languages/x/..\\..\\..\\victim.xml"));
}

TEST(ConvertTextDb, LinksAtTheTemporaryNamesAreNeverWrittenThrough) {
    TempDir dir;
    const fs::path outside = dir.Write("outside/precious.txt", "keep");
    const fs::path absent = dir.Path() / "outside/created.txt";
    dir.Write("tree/languages/x/menu.txt", "A = 'a'\n");
    const fs::path folder = dir.Path() / "tree/languages/x";
    // The first two names the converter would try for its temporary file: one link to a file outside the
    // tree, one dangling link that would create a file outside it.
    fs::create_symlink(outside, folder / "menu.xml.tmp");
    fs::create_symlink(absent, folder / "menu.xml.tmp1");
    CDirLoader loader;
    loader.AddDirectory(dir.Str() + "/tree", true);

    // Conversion still succeeds while neither link target is written: precious.txt keeps its
    // content and no file appears at created.txt.
    EXPECT_EQ(ConvertTextDb(loader), 1);
    EXPECT_EQ(skerrow::test::ReadFile(outside), "keep");
    // symlink_status does not follow links, so this fails if anything at all, file or link, was
    // made at that path.
    EXPECT_FALSE(fs::exists(fs::symlink_status(absent)));
    // Both links stay, pointing where they did, and menu.xml is a regular file, so the temporary
    // file must have gone under another name before the rename.
    EXPECT_EQ(Listing(folder), (std::vector<std::string>{"menu.xml", "menu.xml.tmp", "menu.xml.tmp1"}));
    EXPECT_EQ(fs::read_symlink(folder / "menu.xml.tmp"), outside);
    EXPECT_FALSE(fs::is_symlink(folder / "menu.xml"));
    ReadBack back(folder / "menu.xml");
    EXPECT_EQ(Text(back.db, "A"), u"a");
}

TEST(ConvertTextDb, SourceStaysWhenTheNewFileCannotBeWritten) {
    TempDir dir;
    dir.Write("languages/x/menu.txt", "A = 'a'\n");
    // A folder where the XML file should go makes the rename fail.
    fs::create_directories(dir.Path() / "languages/x/menu.xml/inside");
    CDirLoader loader;
    loader.AddDirectory(dir.Str(), true);
    CLogCapture log;
    // With the rename refused, the file counts as not converted.
    EXPECT_EQ(ConvertTextDb(loader), 0);
    // menu.txt survives and no temporary file is left beside it; menu.xml is only the blocking
    // folder.
    EXPECT_EQ(Listing(dir.Path() / "languages/x"), (std::vector<std::string>{"menu.txt", "menu.xml"}));
    EXPECT_NE(log.Joined().find("cannot replace"), std::string::npos) << log.Joined();
}

}  // namespace
