/*
 * Tests LocaleXml reading and writing in TextDB. LoadXml takes bytes and a length and accepts
 * UTF-16 LE or BE, with or without a mark, or 8-bit text. It adds one text per String element it
 * reads and reports each problem through the error reporter, with its line and position. It
 * returns 0, or a negative value that here equals minus the number of reports. SaveXml writes
 * UTF-16 starting with U+FEFF and leaves out any text that holds a character XML cannot store. It
 * reports each such text and returns minus the count.
 */
#include "text/SAX_TextDB.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextTestSupport.h"

namespace {

using namespace texttest;

// Passes the raw bytes and their size as an int, the form LoadXml takes.
int Load(TextDB& db, const std::string& bytes) { return db.LoadXml(bytes.data(), static_cast<int>(bytes.size())); }

// Covers a glyph tag, the five named entities, and decimal and hex character references, including
// one above U+00FF.
const std::u16string kSmall =
    u"<?xml version=\"1.0\"?>\n<LocaleXml>\n\t<String id=\"HELLO\" text=\"Hi {A}\" />\n"
    u"\t<String id=\"BYE\" text=\"Bye &amp; &lt;go&gt; &quot;now&quot; &apos;ok&apos; &#65;&#x42;&#x0141;\" />\n"
    u"</LocaleXml>\n";

TEST(LocaleXml, AcceptedEncodingsReadTheSameTexts) {
    // The 8-bit case reuses the same document narrowed to bytes, since kSmall is plain ASCII apart
    // from its references.
    std::string bytes8 = U8(kSmall);
    // 8-bit text is one character per byte: a Latin-1 byte stands for itself.
    std::string latin = "<LocaleXml><String id=\"E\" text=\"caf\xE9\"/></LocaleXml>";
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"utf-16le with mark", Utf16LE(kSmall, true)},
        {"utf-16be with mark", Utf16BE(kSmall, true)},
        {"utf-16le without mark", Utf16LE(kSmall, false)},
        {"utf-16be without mark", Utf16BE(kSmall, false)},
        {"8-bit", bytes8},
    };
    for (const Case& c : cases) {
        TextDB db;
        ErrorLog log;
        log.Attach(db);
        EXPECT_EQ(Load(db, c.bytes), 0) << c.name;
        EXPECT_TRUE(log.errors.empty()) << c.name << ": " << (log.errors.empty() ? "" : log.errors[0].message);
        // The {A} tag becomes U+F000 in the display text whatever the encoding.
        EXPECT_EQ(U8(Text(db, "HELLO")), U8(u"Hi \xF000")) << c.name;
        // &#x0141; gives U+0141 even from 8-bit input, because references are expanded after the
        // bytes are read.
        EXPECT_EQ(U8(Text(db, "BYE")), U8(u"Bye & <go> \"now\" 'ok' AB\x0141")) << c.name;
    }
    TextDB db;
    EXPECT_EQ(Load(db, latin), 0);
    // The byte 0xE9 becomes U+00E9, not a UTF-8 lead byte.
    EXPECT_EQ(Text(db, "E"), u"caf\xE9");
}

TEST(LocaleXml, RefusedEncodingsReportOneError) {
    // These are a UTF-8 mark, a leading space, text that is not XML, and no bytes at all. Each
    // must give -1, exactly one report and no texts.
    const std::string cases[] = {
        "\xEF\xBB\xBF<LocaleXml><String id=\"A\" text=\"a\"/></LocaleXml>",  // UTF-8 mark
        " <LocaleXml/>",
        "LocaleXml",
        "",
    };
    for (const std::string& bytes : cases) {
        TextDB db;
        ErrorLog log;
        log.Attach(db);
        EXPECT_EQ(Load(db, bytes), -1) << bytes;
        EXPECT_EQ(log.errors.size(), 1u);
        EXPECT_TRUE(db.Texts().empty());
    }
}

TEST(LocaleXml, StringCountsOnlyDirectlyUnderOneLocaleXml) {
    // OUT lies outside any LocaleXml and NESTED sits inside a second, nested LocaleXml, so neither
    // is read. DEEP inside a Group is read. AFTER follows the nested element's close and is read,
    // with its extra attribute ignored. The lower-case element is not a String. "ID" is not "id",
    // so that String is stored under the empty id.
    const std::string xml =
        "<Root><String id=\"OUT\" text=\"x\"/>"
        "<LocaleXml><Group><String id=\"DEEP\" text=\"in a group\"/></Group>"
        "<LocaleXml><String id=\"NESTED\" text=\"x\"/></LocaleXml>"
        "<String id=\"AFTER\" text=\"after nested\" extra=\"1\"/>"
        "<string id=\"LOWER\" text=\"x\"/><String ID=\"UPPER\" text=\"x\"/>"
        "</LocaleXml></Root>";
    TextDB db;
    ErrorLog log;
    log.Attach(db);
    EXPECT_EQ(Load(db, xml), -1);  // the String with "ID" misses its id
    std::vector<std::string> ids;
    for (const auto& [id, entry] : db.Texts()) ids.push_back(id);
    // The ids come out in this order: the empty id first, then AFTER, then DEEP.
    EXPECT_EQ(ids, (std::vector<std::string>{"", "AFTER", "DEEP"}));
}

TEST(LocaleXml, MissingAttributesAndDuplicatesAreReportedAndLoadingGoesOn) {
    const std::string xml =
        "<LocaleXml>\n"
        "<String id=\"ONLY\"/>\n"
        "<String id=\"ONLY\"/>\n"
        "<String/>\n"
        "<String id=\"A\" text=\"first\"/>\n"
        "<String id=\"A\" text=\"second\"/>\n"
        "<String id=\"B\" text=\"one\" text=\"two\"/>\n"
        "</LocaleXml>";
    TextDB db;
    ErrorLog log;
    log.Attach(db);
    // Repeated attributes are malformed XML: the parser stops there, keeping what it added.
    EXPECT_EQ(Load(db, xml), -6);
    const std::vector<std::string> expected = {
        "Missing required string attributes (id or text)", "Missing required string attributes (id or text)",
        "Duplicate string id found", "Missing required string attributes (id or text)", "Duplicate string id found"};
    const std::vector<std::string> messages = log.Messages();
    // Five reports come from the String handling and the sixth comes from the parser.
    ASSERT_EQ(messages.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.begin() + 5), expected);
    EXPECT_EQ(log.errors[1].line, 3);
    EXPECT_EQ(log.errors[5].line, 7);
    // A String that misses an attribute is still added with that value empty, and the first ONLY
    // is kept.
    EXPECT_EQ(Text(db, "ONLY"), u"");
    EXPECT_EQ(Text(db, "A"), u"first");
    EXPECT_EQ(Text(db, "B"), u"<<B>>");
}

TEST(LocaleXml, MalformedDataStopsWithTheParserErrorAndKeepsEarlierTexts) {
    const std::string cases[] = {
        "<LocaleXml>\n<String id=\"A\" text=\"a\"/>\n<String id=\"B\" text=\"&nope;\"/></LocaleXml>",
        "<LocaleXml>\n<String id=\"A\" text=\"a\"/>\n<String id=\"B\" text=\"b",
        "<LocaleXml>\n<String id=\"A\" text=\"a\"/>\n</Other>",
    };
    for (const std::string& xml : cases) {
        TextDB db;
        ErrorLog log;
        log.Attach(db);
        EXPECT_EQ(Load(db, xml), -1) << xml;
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_EQ(log.errors[0].line, 3) << xml;
        EXPECT_EQ(Text(db, "A"), u"a");
        EXPECT_EQ(Text(db, "B"), u"<<B>>");
    }
}

TEST(LocaleXml, ErrorPositionCountsCharactersFromZeroWithoutCarriageReturns) {
    TextDB db;
    ErrorLog log;
    log.Attach(db);
    const std::u16string xml = u"<LocaleXml>\r\n  <String id=\"A\"/>\r\n</LocaleXml>";
    EXPECT_EQ(Load(db, Utf16LE(xml, true)), -1);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].line, 2);
    EXPECT_EQ(log.errors[0].position, 2);
}

TEST(LocaleXml, BackslashNBecomesALineFeedAndPercentIsDoubled) {
    TextDB db;
    // In the raw string, "\n" is a backslash and an n, and it becomes a line feed. Each "%"
    // becomes "%%". Any other backslash stays, including one at the end.
    const std::string xml = R"(<LocaleXml><String id="T" text="a\nb 100% \x \"/></LocaleXml>)";
    EXPECT_EQ(Load(db, xml), 0);
    const TextEntry* e = db.FindText("T");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->rawText, u"a\nb 100%% \\x \\");
    EXPECT_EQ(e->displayText, u"a\nb 100%% \\x \\");
}

TEST(LocaleXml, IdIsNarrowedToLowBytes) {
    TextDB db;
    // The reference gives U+0141, and keeping only its low byte leaves 0x41, so the id becomes
    // "AX".
    EXPECT_EQ(Load(db, "<LocaleXml><String id=\"&#x141;X\" text=\"t\"/></LocaleXml>"), 0);
    EXPECT_EQ(Text(db, "\x41X"), u"t");
}

TEST(LocaleXml, EntityExpansionIsBounded) {
    // Nested entity definitions that would expand to gigabytes are refused by the parser.
    std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE LocaleXml [<!ENTITY a0 \"xxxxxxxxxx\">";
    // a0 holds 10 characters and each later entity holds ten references to the one before. a9
    // would therefore expand to 10 * 10^9 = 10^10 characters.
    for (int i = 1; i < 10; ++i)
        xml += "<!ENTITY a" + std::to_string(i) + " \"" + std::string() + [&] {
            std::string s;
            for (int k = 0; k < 10; ++k) s += "&a" + std::to_string(i - 1) + ";";
            return s;
        }() + "\">";
    xml += "]><LocaleXml><String id=\"A\" text=\"&a9;\"/></LocaleXml>";
    TextDB db;
    ErrorLog log;
    log.Attach(db);
    EXPECT_EQ(Load(db, xml), -1);
    // The refusal comes before any String is added.
    EXPECT_TRUE(db.Texts().empty());
}

// ---- writer ------------------------------------------------------------------------------------------------

std::u16string Save(const TextDB& db) {
    // Fails the calling test if SaveXml does not return 0.
    std::u16string out;
    EXPECT_EQ(db.SaveXml(out), 0);
    return out;
}

TEST(LocaleXmlWriter, EmptyDatabaseWritesOnlyTheFrame) {
    TextDB db;
    // Even an empty database gets the mark, the declaration and an open and close LocaleXml.
    EXPECT_EQ(U8(Save(db)), U8(u"\xFEFF<?xml version=\"1.0\"?>\n<LocaleXml>\n</LocaleXml>\n"));
}

TEST(LocaleXmlWriter, TextsBySourceLineThenDialoguesWithNumberedIds) {
    TextDB db;
    // The text file format has "//" comments, ID = 'text' or "text" lines, and dialog blocks whose
    // sentence lines give a speaker, a quoted text and an optional further field.
    const char legacy[] =
        "// Main menu\n"
        "ZED = 'last & <b> \"q\" 100%'\n"
        "ALPHA = 'a {A} $x$'\n"
        "dialog D\n"
        "  who \"one\" snd\n"
        "  who 'two'\n"
        "end\n";
    ASSERT_EQ(db.LoadTextFile(static_cast<int>(sizeof legacy - 1), legacy), 0);
    // Texts keep their source order (ZED before ALPHA), and a comment is written above the text it
    // preceded. Sentences are written as D_01, D_02 by position, with their extra field dropped.
    // "&", "<", ">" and quotes are escaped, and "%" appears once.
    const std::u16string expected =
        u"\xFEFF<?xml version=\"1.0\"?>\n<LocaleXml>\n"
        u"\n\n<!-- TEXTS -->\n\n\n"
        u"<!-- Main menu -->\n"
        u"\t<String id=\"ZED\" text=\"last &amp; &lt;b&gt; &quot;q&quot; 100%\" />\n"
        u"\t<String id=\"ALPHA\" text=\"a {A} $x$\" />\n"
        u"\n\n<!-- DIALOGS -->\n\n\n"
        u"\t<String id=\"D_01\" text=\"one\" />\n"
        u"\t<String id=\"D_02\" text=\"two\" />\n"
        u"\n"
        u"</LocaleXml>\n";
    const std::u16string saved = Save(db);
    EXPECT_EQ(U8(saved), U8(expected));

    // Read back, the texts are stored as they were.
    TextDB again;
    ErrorLog log;
    log.Attach(again);
    // substr(1) drops the U+FEFF character and Utf16LE adds a mark back. The byte length is
    // therefore (saved.size() - 1 + 1) * 2 = saved.size() * 2.
    EXPECT_EQ(again.LoadXml(Utf16LE(saved.substr(1), true).data(), static_cast<int>(saved.size() * 2)), 0);
    EXPECT_EQ(again.FindText("ZED")->rawText, db.FindText("ZED")->rawText);
    EXPECT_EQ(again.FindText("ALPHA")->rawText, db.FindText("ALPHA")->rawText);
    EXPECT_EQ(U8(again.FindText("D_02")->rawText), "two");
}

TEST(LocaleXmlWriter, TextsWithoutDialoguesHaveNoDialogSectionAndCommentsStayReadable) {
    TextDB db;
    const char legacy[] = "/* a -- b - */\nA = \"x\"\n";
    ASSERT_EQ(db.LoadTextFile(static_cast<int>(sizeof legacy - 1), legacy), 0);
    const std::u16string saved = Save(db);
    EXPECT_EQ(saved.find(u"DIALOGS"), std::u16string::npos);
    // The writer splits "--" into "- -" and adds a space on each side, so the comment neither
    // holds "--" nor ends in "-" before "-->".
    EXPECT_NE(saved.find(u"<!--  a - - b -  -->"), std::u16string::npos) << U8(saved);
    TextDB again;
    // No mark is added, since the saved text already begins with U+FEFF.
    const std::string bytes = Utf16LE(saved, false);
    EXPECT_EQ(again.LoadXml(bytes.data(), static_cast<int>(bytes.size())), 0);
}

}  // namespace

namespace {

TEST(LocaleXmlWriter, LineFeedsTabsAndCarriageReturnsReadBackAsThemselves) {
    // Raw in an attribute value, each of them would read back as a space.
    TextDB db;
    ASSERT_EQ(db.AddText("A", u"one\ntwo\tthree\r\nfour"), 0);
    const std::u16string saved = Save(db);
    // Each of these characters is written as a character reference so that reading it back keeps
    // it.
    EXPECT_NE(saved.find(u"text=\"one&#10;two&#9;three&#13;&#10;four\""), std::u16string::npos) << U8(saved);
    TextDB again;
    const std::string bytes = Utf16LE(saved, false);
    EXPECT_EQ(again.LoadXml(bytes.data(), static_cast<int>(bytes.size())), 0);
    EXPECT_EQ(U8(again.FindText("A")->rawText), "one\ntwo\tthree\r\nfour");
}

TEST(LocaleXmlWriter, CharactersXmlCannotHoldAreRefusedByIdAndTheRestIsWritten) {
    struct Case {
        const char* what;
        std::u16string text;
        const char* message;
    };
    // Each case gives the code point and the zero-based index that the report must name. An
    // unpaired or reversed surrogate is reported at the first bad unit, and a high surrogate at
    // the end of a text is also refused.
    const Case cases[] = {
        {"C0 control", u"ring\x07", "U+0007 at position 4 of text BAD"},
        {"nul", std::u16string(u"a\0b", 3), "U+0000 at position 1 of text BAD"},
        {"U+FFFE", u"x\xFFFE", "U+FFFE at position 1 of text BAD"},
        {"U+FFFF", u"\xFFFF", "U+FFFF at position 0 of text BAD"},
        {"high surrogate alone", u"a\xD800z", "U+D800 at position 1 of text BAD"},
        {"high surrogate at the end", u"a\xDBFF", "U+DBFF at position 1 of text BAD"},
        {"low surrogate alone", u"\xDC00z", "U+DC00 at position 0 of text BAD"},
        {"pair reversed", u"\xDE00\xD83D", "U+DE00 at position 0 of text BAD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextDB db;
        ErrorLog log;
        log.Attach(db);
        ASSERT_EQ(db.AddText("AFTER", u"kept"), 0);
        ASSERT_EQ(db.AddText("BAD", c.text), 0);
        std::u16string saved;
        // One bad text gives -1 and one report. The bad text is left out while AFTER is still
        // written, and the output still reads back as valid XML.
        EXPECT_EQ(db.SaveXml(saved), -1);
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].message.find(c.message), std::string::npos) << log.errors[0].message;
        EXPECT_EQ(saved.find(u"BAD"), std::u16string::npos);

        TextDB again;
        const std::string bytes = Utf16LE(saved, false);
        EXPECT_EQ(again.LoadXml(bytes.data(), static_cast<int>(bytes.size())), 0);
        EXPECT_EQ(Text(again, "AFTER"), u"kept");
    }
}

TEST(LocaleXmlWriter, CommentsAndDialogueLinesAreCheckedToo) {
    TextDB db;
    ErrorLog log;
    log.Attach(db);
    const std::u16string legacy =
        u"// fine \xD83D\xDE00\n"
        u"// bell \x07\n"
        u"T = 'tab\there'\n"
        u"dialog D\n"
        u" a 'ok'\n"
        u" b 'no \xFFFE'\n"
        u"end\n";
    const std::string bytes = Utf16LE(legacy, true);
    ASSERT_EQ(db.LoadTextFile(static_cast<int>(bytes.size()), bytes.data()), 0);
    std::u16string saved;
    // Two bad parts give -2: the bell in a comment and U+FFFE in the second sentence. The valid
    // surrogate pair and the tab pass.
    EXPECT_EQ(db.SaveXml(saved), -2);
    ASSERT_EQ(log.Messages().size(), 2u);
    // Position 5 counts from the "b" of "bell". The comment is reported under the text it
    // precedes.
    EXPECT_NE(log.Messages()[0].find("U+0007 at position 5 of a comment of text T"), std::string::npos);
    EXPECT_EQ(log.errors[0].line, 3);
    // In "no \xFFFE" the bad unit is at index 3, and the sentence is named by its numbered id.
    EXPECT_NE(log.Messages()[1].find("U+FFFE at position 3 of text D_02"), std::string::npos);

    TextDB again;
    std::vector<std::u16string> comments;
    const std::string written = Utf16LE(saved, false);
    // Passing a vector makes LoadXml collect the comments it reads.
    EXPECT_EQ(again.LoadXml(written.data(), static_cast<int>(written.size()), &comments), 0);
    EXPECT_EQ(U8(again.FindText("T")->rawText), "tab\there");
    EXPECT_EQ(Text(again, "D_01"), u"ok");
    // Only the bad sentence is left out, while D_01 and T, with its tab, are written.
    EXPECT_EQ(again.FindText("D_02"), nullptr);
    // The rejected bell comment is not among the three comments read back. The one at index 1 has
    // the writer's space added on each side.
    ASSERT_EQ(comments.size(), 3u);
    EXPECT_EQ(U8(comments[1]), U8(u" fine \xD83D\xDE00 "));
}

}  // namespace
