/*
 * Tests how TextEntry turns raw text into display text and parameters, the glyph tag table, TextDB
 * lookups, and the default load error reporter. SetText replaces each {NAME} tag with the code its
 * name has in the glyph tag map, and a name it does not find gives U+F00C. It cuts each $name$ out
 * and records where it stood in the display text. GetText fills those places from name and value
 * pairs and returns a result kept in a ring of 16 buffers shared by every TextDB. Dialogue
 * sentences take their texts from ids built from the dialogue id and the sentence position.
 */
#include "text/TextDB.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "TextTestSupport.h"
#include "core/LogFile.h"
#include "text/GlyphTags.h"

namespace {

using namespace texttest;

TEST(TextEntry, TagsAndParameterMarkersGiveDisplayTextAndParameters) {
    struct Case {
        const char16_t* raw;
        std::u16string display;
        std::vector<TextParameter> parameters;
    };
    // In "$a$ and $b$", a is cut at 0 and b at 5, the length of " and ". In "{x{A}" the name is
    // "x{A", which is not found. In "{{A}}" the name "{A" is not found and the last "}" stays. A
    // "{" or "$" without a partner is kept, as is "$$".
    const Case cases[] = {
        {u"A {B} C", u"A \xF001 C", {}},
        {u"{NOPE}", u"\xF00C", {}},
        {u"{}", u"\xF00C", {}},
        {u"{a}", u"\xF00C", {}},  // tag names are case-sensitive
        {u"x{y", u"x{y", {}},
        {u"{MOUSE_LEFT}{SKIP}", u"\xF00E\xF116", {}},
        {u"{x{A}", u"\xF00C", {}},  // the name runs from the first "{" to the first "}"
        {u"{A} {", u"\xF000 {", {}},
        {u"{{A}}", u"\xF00C}", {}},
        {u"{A}x{y", u"\xF000x{y", {}},
        {u"a{B}b{X}c",
         u"a\xF001"
         u"b\xF002"
         u"c",
         {}},
        {u"Cost: $$5", u"Cost: $$5", {}},
        {u"$lonely", u"$lonely", {}},
        {u"$a$ and $b$", u" and ", {{"a", 0}, {"b", 5}}},
        {u"Kill $count$ ships, {A} to skip", u"Kill  ships, \xF000 to skip", {{"count", 5}}},
        {u"$$ $x$ $$", u"$$  $$", {{"x", 3}}},
        {u"end $", u"end $", {}},
        {u"$a$$b$", u"", {{"a$$b", 0}}},  // a "$$" pair inside a name is passed over
    };
    for (const Case& c : cases) {
        TextEntry entry;
        entry.SetText(c.raw);
        EXPECT_EQ(entry.rawText, c.raw);
        EXPECT_EQ(U8(entry.displayText), U8(c.display)) << U8(c.raw);
        ASSERT_EQ(entry.parameters.size(), c.parameters.size()) << U8(c.raw);
        for (std::size_t i = 0; i < c.parameters.size(); ++i) {
            EXPECT_EQ(entry.parameters[i].name, c.parameters[i].name);
            EXPECT_EQ(entry.parameters[i].index, c.parameters[i].index);
        }
    }
}

TEST(TextEntry, LongTextWithManyTagsKeepsEveryCharacterInPlace) {
    // 60,000 tags: each must become its code with the text between them kept, and a parameter after all of
    // them must point behind the last code.
    std::u16string raw, display;
    // Even steps add {B} (U+F001) and odd steps add {OK} (U+F114), each followed by a letter.
    // Every step gives two display characters, so the parameter after 60,000 steps sits at 120000.
    for (int i = 0; i < 60000; ++i) {
        const bool button = i % 2 == 0;
        raw += button ? u"{B}" : u"{OK}";
        raw += static_cast<char16_t>(u'a' + i % 26);
        display += button ? u'\xF001' : static_cast<char16_t>(0xF114);
        display += static_cast<char16_t>(u'a' + i % 26);
    }
    raw += u"$n$.";
    display += u".";
    TextEntry entry;
    entry.SetText(raw);
    EXPECT_TRUE(entry.displayText == display);
    ASSERT_EQ(entry.parameters.size(), 1u);
    EXPECT_EQ(entry.parameters[0].index, 120000);
}

TEST(TextEntry, SetTextAgainReplacesParameters) {
    TextEntry entry;
    entry.SetText(u"$a$");
    entry.SetText(u"plain");
    EXPECT_TRUE(entry.parameters.empty());
    EXPECT_EQ(entry.displayText, u"plain");
}

TEST(GlyphTags, TableRowsAndOverride) {
    // The table has 40 rows.
    EXPECT_EQ(GetGlyphTagMap().size(), 40u);
    EXPECT_EQ(LookupGlyphTag(u"A"), u'\xF000');
    EXPECT_EQ(LookupGlyphTag(u"MOUSE_WHEEL_DOWN"), u'\xF010');
    EXPECT_EQ(LookupGlyphTag(u"MINE_FIRE"), u'\xF100');
    EXPECT_EQ(LookupGlyphTag(u"FIRE_DOWN"), u'\xF113');
    EXPECT_EQ(LookupGlyphTag(u"SKIP"), u'\xF116');
    EXPECT_EQ(LookupGlyphTag(u"MOUSE_RIGHT"), kUnknownGlyphTag);
    // SetGlyphTag adds a row or replaces the code of an existing one.
    SetGlyphTag(u"TEST_ONLY_TAG", u'\xF200');
    EXPECT_EQ(LookupGlyphTag(u"TEST_ONLY_TAG"), u'\xF200');
    SetGlyphTag(u"TEST_ONLY_TAG", u'\xF201');
    EXPECT_EQ(LookupGlyphTag(u"TEST_ONLY_TAG"), u'\xF201');
    // The map is read by later lookups, so the added row is erased to leave it as it was.
    GetGlyphTagMap().erase(u"TEST_ONLY_TAG");
}

class TextDBLookup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(db.AddText("PLAIN", u"Hello {A}"), 0);
        ASSERT_EQ(db.AddText("KILLS", u"Kill $count$ of $total$ ships"), 0);
        ASSERT_EQ(db.AddText("TWICE", u"$n$+$n$"), 0);
    }
    // Names and values are parallel arrays, and the pair count comes from the names.
    std::u16string Get(const char* id, std::vector<const char*> names, std::vector<const char16_t*> values) {
        return db.GetText(id, static_cast<int>(names.size()), names.data(), values.data());
    }
    TextDB db;
};

TEST_F(TextDBLookup, AddTextKeepsTheFirstText) {
    // A second AddText with the same id returns -1 and leaves the first text in place.
    EXPECT_EQ(db.AddText("PLAIN", u"other"), -1);
    EXPECT_EQ(Text(db, "PLAIN"), u"Hello \xF000");
}

TEST_F(TextDBLookup, ParametersAreFilledByNameIgnoringCaseLaterPairWinning) {
    // Names match whatever their case, a later pair overrides an earlier one for the same name,
    // and pairs with unknown names are ignored. A parameter with no value, a null value or null
    // arrays comes out empty.
    EXPECT_EQ(Get("KILLS", {"count", "total"}, {u"3", u"10"}), u"Kill 3 of 10 ships");
    EXPECT_EQ(Get("KILLS", {"COUNT"}, {u"7"}), u"Kill 7 of  ships");  // missing values come out empty
    EXPECT_EQ(Get("KILLS", {"count", "Count", "nothing"}, {u"1", u"2", u"x"}), u"Kill 2 of  ships");
    EXPECT_EQ(Get("TWICE", {"n"}, {u"4"}), u"4+4");
    EXPECT_EQ(Get("KILLS", {"count"}, {nullptr}), u"Kill  of  ships");
    EXPECT_EQ(db.GetText("KILLS", 2, nullptr, nullptr), std::u16string(u"Kill  of  ships"));
}

TEST_F(TextDBLookup, TextWithoutParametersIsReturnedInPlace) {
    // A text without parameters is returned as a pointer into the entry's own display text, the
    // same pointer every time.
    const char16_t* a = db.GetText("PLAIN");
    const char16_t* b = db.GetText("PLAIN");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, db.FindText("PLAIN")->displayText.c_str());
}

TEST_F(TextDBLookup, UnknownIdGivesBracketedId) {
    // An id with no text gives "<<ID>>", in both the wide and the narrow form.
    EXPECT_EQ(Text(db, "HELLO"), u"<<HELLO>>");
    EXPECT_STREQ(db.GetTextNarrow("HELLO"), "<<HELLO>>");
    // A lower-case id is looked up as it is, with a warning in the debug log.
    CLogCapture log;
    EXPECT_EQ(Text(db, "plain"), u"<<plain>>");
    EXPECT_NE(log.Joined().find("Warning: textid contains lowercase characters:plain"), std::string::npos);
}

TEST_F(TextDBLookup, SixteenBuffersAreUsedInTurn) {
    std::vector<const char16_t*> results;
    // Seventeen lookups: the first 16 results are distinct buffers and the 17th is the first one
    // again.
    for (int i = 0; i < 17; ++i) results.push_back(db.GetText("NOPE"));
    EXPECT_EQ(std::set<const char16_t*>(results.begin(), results.begin() + 16).size(), 16u);
    EXPECT_EQ(results[16], results[0]);
    // A lookup in place still advances the ring.
    // The ring is shared by every database, so where it stands depends on the lookups before this test.
    const char16_t* before = db.GetText("NOPE");
    db.GetText("PLAIN");
    const auto at = std::find(results.begin(), results.begin() + 16, before) - results.begin();
    ASSERT_LT(at, 16);
    EXPECT_EQ(db.GetText("NOPE"), results[static_cast<std::size_t>((at + 2) % 16)]);
}

TEST_F(TextDBLookup, LongResultsAreCutToTheBuffer) {
    // The result is cut to 1023 characters, whatever the value's 3000 would need.
    const std::u16string value(3000, u'v');
    const std::u16string result = Get("KILLS", {"count"}, {value.c_str()});
    EXPECT_EQ(result.size(), 1023u);
    EXPECT_EQ(result.substr(0, 5), u"Kill ");

    const std::string longId(5000, 'X');
    // A 5000-character unknown id is cut in the middle so the result keeps ">>" at its end within
    // 1023 characters. The narrow form allows 2047.
    const std::u16string unknown = db.GetText(longId.c_str());
    EXPECT_EQ(unknown.size(), 1023u);
    EXPECT_EQ(unknown.substr(0, 3), u"<<X");
    EXPECT_EQ(unknown.substr(1021), u">>");
    EXPECT_EQ(std::string(db.GetTextNarrow(longId.c_str())).size(), 2047u);
}

TEST_F(TextDBLookup, NarrowLookupCopiesAndNarrows) {
    db.AddText("WIDE", u"\x0141\x00E9 $v$");
    const char* names[] = {"v"};
    const char* values[] = {"\xE9t\xE9"};
    // Narrowing keeps the low byte of each character, so U+0141 becomes 0x41 and U+00E9 stays
    // 0xE9. The narrow value is put in byte for byte.
    EXPECT_STREQ(db.GetTextNarrow("WIDE", 1, names, values), "\x41\xE9 \xE9t\xE9");
    const char* plain = db.GetTextNarrow("PLAIN");
    EXPECT_STREQ(plain, "Hello \x00");  // U+F000 narrows to its low byte 0, which ends the text
    // The narrow result is a narrowed copy, never the entry's own text.
    EXPECT_NE(static_cast<const void*>(plain), static_cast<const void*>(db.FindText("PLAIN")->displayText.c_str()));
}

TEST_F(TextDBLookup, VariableArgumentFormsStopAtTheNullName) {
    // The variable forms read alternating names and values until a null name. With none, every
    // parameter comes out empty.
    EXPECT_EQ(std::u16string(db.GetTextVar("KILLS", "count", u"5", "total", u"6", nullptr)), u"Kill 5 of 6 ships");
    EXPECT_EQ(std::u16string(db.GetTextVar("KILLS", nullptr)), u"Kill  of  ships");
    EXPECT_STREQ(db.GetTextNarrowVar("KILLS", "total", "9", nullptr), "Kill  of 9 ships");
}

TEST(TextDBDialogues, ResolveFillsEmptyTextsFromNumberedIds) {
    TextDB db;
    // The three sentences of D take ids D_01, D_02 and D_03. Resolving fills only the sentences
    // whose text is empty: D_01 is found, D_02 has no text and gives "<<D_02>>", and "kept" stays
    // although D_03 exists.
    const char data[] = "dialog D\n a\n b\n c\nend\n";
    ASSERT_EQ(db.LoadDialogFile(static_cast<int>(sizeof data - 1), data), 0);
    db.AddText("D_01", u"first");
    db.AddText("D_03", u"third");
    db.MutableDialogues()["D"]->sentences[2]->text = u"kept";
    db.ResolveDialogueTexts();
    const DialogueEntry* d = db.GetDialogue("D");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->sentences.size(), 3u);
    EXPECT_EQ(d->sentences[0]->text, u"first");
    EXPECT_EQ(d->sentences[1]->text, u"<<D_02>>");
    EXPECT_EQ(d->sentences[2]->text, u"kept");
    EXPECT_EQ(db.GetDialogue("NOPE"), nullptr);
}

TEST(TextDBDialogues, PositionsFromOneHundredGetThreeDigits) {
    TextDB db;
    std::string data = "dialog LONG\n";
    // With 100 sentences, position 9 uses the two-digit id LONG_09 and position 100 uses LONG_100.
    for (int i = 0; i < 100; ++i) data += "who\n";
    data += "end\n";
    ASSERT_EQ(db.LoadDialogFile(static_cast<int>(data.size()), data.data()), 0);
    db.AddText("LONG_100", u"hundredth");
    db.AddText("LONG_09", u"ninth");
    db.ResolveDialogueTexts();
    const DialogueEntry* d = db.GetDialogue("LONG");
    EXPECT_EQ(d->sentences[8]->text, u"ninth");
    EXPECT_EQ(d->sentences[99]->text, u"hundredth");
}

TEST(TextDBErrors, DefaultReporterFilesACriticalSoftCheck) {
    CLogCapture log;
    // The default reporter writes "TextDb load error at line L, position P: message" to the log,
    // marked as critical.
    ReportTextDbLoadError("Duplicate string id found", 3, 7);
    const std::string text = log.Joined();
    EXPECT_NE(text.find("TextDb load error at line 3, position 7: Duplicate string id found"), std::string::npos);
    EXPECT_NE(text.find("Critical"), std::string::npos);
    // A message longer than the report buffer is cut, not overrun.
    log.Clear();
    // A 5000-character message comes out cut to between 900 and 1024 characters.
    ReportTextDbLoadError(std::string(5000, 'm').c_str(), 1, 0);
    const std::string first = log.Texts().at(0);
    EXPECT_LT(std::count(first.begin(), first.end(), 'm'), 1024);
    EXPECT_GT(std::count(first.begin(), first.end(), 'm'), 900);
}

}  // namespace
