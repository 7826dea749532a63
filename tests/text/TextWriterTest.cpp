/*
 * Checks the writers: formatted wide pieces with optional XML escaping, percent undoubling,
 * comment text made safe for XML, oversized pieces that are logged yet kept whole, and the bounded
 * narrow copies and UTF conversions of TextStrings.
 */
#include "text/TextWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "TextTestSupport.h"
#include "core/LogFile.h"

namespace {

using namespace texttest;

TEST(TextWriter, WidePiecesFormatAndEscape) {
    std::u16string out;
    WriteWideFormatted(false, out, u"<!-- %s -->%%%d\n", {u"a<b"});
    // With escaping on, the quote, ampersand and angle brackets become entities and the apostrophe
    // stays. Tab, CR and LF become numeric references.
    WriteWideFormatted(true, out, u"%s|%s", {u"\"&<>'", u"x\ty\r\nz"});
    EXPECT_EQ(U8(out), "<!-- a<b -->%%d\n&quot;&amp;&lt;&gt;'|x&#9;y&#13;&#10;z");
    // Pairs are undoubled from left to right and a lone percent stays, so "%%%" becomes "%%".
    EXPECT_EQ(UndoublePercent(u"100%% %x %%%"), u"100% %x %%");
}

TEST(TextWriter, CommentTextIsWhatAParserReadsBack) {
    // A space goes between two adjacent dashes and after a final dash, so the text never holds
    // "--" and never ends in "-". Every kind of line break becomes LF.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"", u""},
        {u"plain", u"plain"},
        {u"---- Menu ----", u"- - - - Menu - - - - "},
        {u"ends-", u"ends- "},
        {u"a\r\nb\rc\nd", u"a\nb\nc\nd"},
        {u"-\r\n-", u"-\n- "},
    };
    for (const auto& [comment, written] : cases) EXPECT_EQ(U8(XmlCommentText(comment)), U8(written)) << U8(comment);
}

// A piece too large for the formatter is logged with "does not fit" but still written whole, by
// both the wide and the narrow writer.
TEST(TextWriter, OversizedPieceIsReportedAndWrittenWhole) {
    CLogCapture log;
    std::u16string wide;
    const std::u16string big(70000, u'w');
    WriteWideFormatted(false, wide, u"%s", {big});
    EXPECT_EQ(wide.size(), big.size());
    EXPECT_NE(log.Joined().find("does not fit"), std::string::npos);

    log.Clear();
    std::string narrow;
    const std::string bigNarrow(70000, 'n');
    WriteNarrowFormatted(narrow, "[%s]", bigNarrow.c_str());
    EXPECT_EQ(narrow.size(), bigNarrow.size() + 2);
    EXPECT_NE(log.Joined().find("does not fit"), std::string::npos);

    log.Clear();
    // A normal piece is appended after the earlier output without a log entry, and %f gives six
    // decimals as in printf.
    WriteNarrowFormatted(narrow, "\t%s %s %f\n", "who", "snd", 2.5);
    EXPECT_EQ(narrow.substr(bigNarrow.size() + 2), "\twho snd 2.500000\n");
    EXPECT_EQ(log.Joined(), "");
}

TEST(TextStrings, NarrowCopiesAreBoundedAndTerminated) {
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // Four bytes hold three characters and the terminator. A wide character narrows to its low
    // byte, so \x0141 becomes \x41.
    EXPECT_EQ(CopyWideToNarrow(buffer, sizeof buffer,
                               u"\x0141"
                               u"bcdef"),
              3u);
    EXPECT_STREQ(buffer,
                 "\x41"
                 "bc");
    // The fourth argument caps the copy at one character.
    EXPECT_EQ(CopyWideToNarrow(buffer, sizeof buffer, u"abcdef", 1), 1u);
    EXPECT_STREQ(buffer, "a");
    // A null source gives an empty, terminated buffer and a count of 0.
    EXPECT_EQ(CopyWideToNarrow(buffer, sizeof buffer, nullptr), 0u);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(WideToNarrow(u"A\x0142\xFF41"), "A\x42\x41");
    EXPECT_EQ(NarrowToWide("\xE9"), u"\xE9");
    // The four-byte sequence becomes a surrogate pair. The overlong C0 AF and the cut-off E2 82
    // give four replacement characters, one for each byte.
    EXPECT_EQ(Utf8ToUtf16("a\xC3\xA9\xF0\x9F\x98\x80\xC0\xAF\xE2\x82"), u"a\xE9\xD83D\xDE00\xFFFD\xFFFD\xFFFD\xFFFD");
}

}  // namespace
