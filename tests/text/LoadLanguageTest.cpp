// Start-up loading of a language through the directory loader.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextTestSupport.h"
#include "core/DirLoader.h"
#include "writers/PackageWriter.h"
#include "support/TempDir.h"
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

}  // namespace
