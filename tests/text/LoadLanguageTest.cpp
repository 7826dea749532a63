// Start-up loading of a language through the directory loader, and the conversion of legacy text files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TextTestSupport.h"
#include "core/DirLoader.h"
#include "core/LogFile.h"
#include "writers/PackageWriter.h"
#include "support/TempDir.h"
#include "text/ConvertTextDb.h"
#include "text/TextDB.h"

namespace {

using namespace texttest;
using skerrow::test::TempDir;

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::string Xml(const std::string& strings) { return "<LocaleXml>" + strings + "</LocaleXml>"; }

class LoadLanguage : public ::testing::Test {
protected:
    void Register() {
        loader.AddDirectory(dir.Str(), false);
        loader.AddDirectory("skerrowData/languages/russian", true);
    }
    TempDir dir;
    CDirLoader loader;
    TextDB db;
    ErrorLog log;
};

TEST_F(LoadLanguage, DialoguesThenPackagesThenResolve) {
    // A dialogue file with trailing zero bytes, as a file loaded with a terminating zero may have.
    dir.Write("skerrowData/languages/russian/dialogues/intro.dlg",
              std::string("dialog INTRO\n a s 1.5\n b\nend\n\0\0", 32));
    dir.Write("skerrowData/languages/russian/loose.xml", Xml("<String id=\"LOOSE\" text=\"not read\"/>"));
    ASSERT_TRUE(skerrow::writers::WritePackage(
        dir.Path() / "skerrowData/languages/russian/russian.all",
        {{"texts\\a.xml", Bytes(Xml("<String id=\"INTRO_01\" text=\"one\"/><String id=\"DUP\" text=\"first\"/>"))},
         {"texts\\b.xml", Bytes(Utf16LE(W(Xml("<String id=\"HELLO\" text=\"Hi\"/>")), true))}},
        false));
    ASSERT_TRUE(skerrow::writers::WritePackage(dir.Path() / "skerrowData/languages/russian/newlang.all",
                                               {{"new.xml", Bytes(Xml("<String id=\"DUP\" text=\"second\"/>"
                                                                      "<String id=\"NEW\" text=\"new\"/>"))}},
                                               true));
    Register();
    log.Attach(db);
    EXPECT_EQ(db.LoadLanguage(loader, "russian"), -1);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].message, "Duplicate string id found");
    EXPECT_EQ(Text(db, "DUP"), u"first");
    EXPECT_EQ(Text(db, "HELLO"), u"Hi");
    EXPECT_EQ(Text(db, "NEW"), u"new");
    EXPECT_EQ(Text(db, "LOOSE"), u"<<LOOSE>>");
    const DialogueEntry* intro = db.GetDialogue("INTRO");
    ASSERT_NE(intro, nullptr);
    ASSERT_EQ(intro->sentences.size(), 2u);
    EXPECT_EQ(intro->sentences[0]->text, u"one");
    EXPECT_EQ(intro->sentences[1]->text, u"<<INTRO_02>>");
}

TEST_F(LoadLanguage, Utf16DialogueWithoutFinalLineFeedKeepsItsLastCharacter) {
    // "end" ends in 'd' 00: cutting zero bytes one by one would leave "en" and a stray sentence "en".
    dir.Write("skerrowData/languages/russian/dialogues/u.dlg", Utf16LE(W("dialog U\n a\nend"), true));
    dir.Write("skerrowData/languages/russian/dialogues/p.dlg",
              Utf16LE(W("dialog P\n b\nend"), true) + std::string("\0\0\0\0", 4));
    Register();
    log.Attach(db);
    EXPECT_EQ(db.LoadLanguage(loader, "russian"), 0);
    EXPECT_TRUE(log.errors.empty());
    for (const char* id : {"U", "P"}) {
        const DialogueEntry* d = db.GetDialogue(id);
        ASSERT_NE(d, nullptr) << id;
        EXPECT_EQ(d->sentences.size(), 1u) << id;
    }
}

TEST_F(LoadLanguage, LooseXmlInALanguagesFolderWithoutPackage) {
    dir.Write("skerrowData/languages/russian/menu.xml", Utf16LE(W(Xml("<String id=\"MENU\" text=\"Menu\"/>\n")), true));
    dir.Write("skerrowData/languages/russian/broken.xml", "<LocaleXml><String id=\"X\"");
    dir.Write("skerrowData/other/elsewhere.xml", Xml("<String id=\"ELSEWHERE\" text=\"x\"/>"));
    Register();
    loader.AddDirectory("skerrowData/other", true);
    log.Attach(db);
    EXPECT_EQ(db.LoadLanguage(loader, "russian"), -1);
    EXPECT_EQ(Text(db, "MENU"), u"Menu");
    EXPECT_EQ(Text(db, "ELSEWHERE"), u"<<ELSEWHERE>>");
}

TEST(ConvertTextDb, LegacyFilesBecomeXmlAndDialogueFiles) {
    TempDir dir;
    const std::string menu = "// Main menu\nSTART = \"Start 100%\"\n";
    const std::string dialogues = "dialog D\n a \"line one\" snd 2.5\n b 'two'\nend\n";
    dir.Write("skerrowData/languages/english/Menu.txt", menu);
    dir.Write("skerrowData/languages/english/Dialogues_main.txt", dialogues);
    dir.Write("skerrowData/languages/english/bad.txt", "START = 12\n");
    dir.Write("skerrowData/scripts/notes.txt", "NOTE = 'x'\n");
    CDirLoader loader;
    loader.AddDirectory(dir.Str(), false);
    loader.AddDirectory("skerrowData", true);

    CLogCapture capture;
    EXPECT_EQ(ConvertTextDb(loader), 2);
    const auto english = dir.Path() / "skerrowData/languages/english";
    EXPECT_FALSE(std::filesystem::exists(english / "Menu.txt"));
    EXPECT_FALSE(std::filesystem::exists(english / "Dialogues_main.txt"));
    EXPECT_TRUE(std::filesystem::exists(english / "bad.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "skerrowData/scripts/notes.txt"));
    EXPECT_FALSE(std::filesystem::exists(english / "Menu.dlg"));
    EXPECT_NE(capture.Joined().find("ConvertTextDb error: File "), std::string::npos);
    EXPECT_NE(capture.Joined().find("bad.txt was not converted"), std::string::npos);

    const std::string xml = skerrow::test::ReadFile(english / "Menu.xml");
    ASSERT_GE(xml.size(), 2u);
    EXPECT_EQ(xml.substr(0, 2), "\xFF\xFE");
    TextDB db;
    EXPECT_EQ(db.LoadXml(xml.data(), static_cast<int>(xml.size())), 0);
    EXPECT_EQ(db.FindText("START")->rawText, u"Start 100%%");

    EXPECT_EQ(skerrow::test::ReadFile(english / "Dialogues_main.dlg"), "dialog D\n\ta snd 2.500000\n\tb \nend\n\n");
    const std::string dialogueXml = skerrow::test::ReadFile(english / "Dialogues_main.xml");
    TextDB texts;
    EXPECT_EQ(texts.LoadXml(dialogueXml.data(), static_cast<int>(dialogueXml.size())), 0);
    EXPECT_EQ(Text(texts, "D_01"), u"line one");
    EXPECT_EQ(Text(texts, "D_02"), u"two");
}

TEST(ConvertTextDb, Utf16LegacyFileWithoutFinalLineFeedKeepsItsLastCharacter) {
    TempDir dir;
    dir.Write("languages/x/menu.txt", Utf16LE(W("A = 'a'\nB = 'end'"), true) + std::string("\0\0", 2));
    CDirLoader loader;
    loader.AddDirectory(dir.Str(), true);
    EXPECT_EQ(ConvertTextDb(loader), 1);
    const std::string xml = skerrow::test::ReadFile(dir.Path() / "languages/x/menu.xml");
    TextDB db;
    EXPECT_EQ(db.LoadXml(xml.data(), static_cast<int>(xml.size())), 0);
    EXPECT_EQ(Text(db, "B"), u"end");
}

TEST(ConvertTextDb, BackslashNamesAreConvertedWhereTheyStand) {
    TempDir dir;
    dir.Write("victim.txt", "V = 'outside'\n");
    const auto named = dir.Write("tree/languages/x/..\\..\\..\\victim.txt", "A = 'inside'\n");
    CDirLoader loader;
    loader.AddDirectory(dir.Str() + "/tree", true);
    EXPECT_EQ(ConvertTextDb(loader), 1);
    EXPECT_EQ(skerrow::test::ReadFile(dir.Path() / "victim.txt"), "V = 'outside'\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "victim.xml"));
    EXPECT_FALSE(std::filesystem::exists(named));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "tree/languages/x/..\\..\\..\\victim.xml"));
}

TEST(ConvertTextDb, SourceStaysWhenTheNewFileCannotBeWritten) {
    TempDir dir;
    dir.Write("languages/x/menu.txt", "A = 'a'\n");
    // A folder where the XML file should go makes the write fail.
    std::filesystem::create_directories(dir.Path() / "languages/x/menu.xml/inside");
    CDirLoader loader;
    loader.AddDirectory(dir.Str(), true);
    EXPECT_EQ(ConvertTextDb(loader), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "languages/x/menu.txt"));
}

}  // namespace
