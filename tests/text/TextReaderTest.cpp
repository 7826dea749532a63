/*
 * Checks the tokenizer over raw bytes: the kind codes NextToken returns, string escapes and
 * percent doubling, the set of skipped white space, collected comments, line and column counting,
 * and encoding detection from the leading bytes. Most cases go through Tokens, which runs one
 * reader to the end and turns each token into UTF-8 so that failures read plainly.
 */
#include "text/TextReader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TextTestSupport.h"

namespace {

using namespace texttest;

std::vector<std::pair<int, std::string>> Tokens(const std::string& bytes, bool lineMode = false) {
    TextReader reader(bytes.data(), bytes.size());
    reader.lineMode = lineMode;
    std::vector<std::pair<int, std::string>> out;
    std::u16string text;
    // At most 100 calls, so a reader that never reports kNone cannot loop forever. The closing
    // kNone pair is kept, which is why every expected list ends in {0, ""}.
    for (int guard = 0; guard < 100; ++guard) {
        const int kind = reader.NextToken(text);
        out.emplace_back(kind, U8(text));
        if (kind == TextReader::kNone) break;
    }
    return out;
}

using T = std::vector<std::pair<int, std::string>>;

TEST(TextReader, TokenKinds) {
    EXPECT_EQ(Tokens("a_1 = \"s\" { } 12 3.5 .5 7. x"), (T{{1, "a_1"},
                                                           {3, "="},
                                                           {2, "s"},
                                                           {4, "{"},
                                                           {5, "}"},
                                                           {6, "12"},
                                                           {6, "3.5"},
                                                           {6, ".5"},
                                                           {6, "7."},
                                                           {1, "x"},
                                                           {0, ""}}));
    // A number takes only one point, so the second point starts a new number ".3", like ".5"
    // above.
    EXPECT_EQ(Tokens("1.2.3"), (T{{6, "1.2"}, {6, ".3"}, {0, ""}}));
    // A character that starts no token is not consumed.
    EXPECT_EQ(Tokens("a ! b"), (T{{1, "a"}, {0, ""}}));
    // A slash that opens no comment ends the tokens in the same way.
    EXPECT_EQ(Tokens("a / b"), (T{{1, "a"}, {0, ""}}));
    // With lineMode on, a line feed is a token of its own (kind 7) instead of white space.
    EXPECT_EQ(Tokens("a\nb", true), (T{{1, "a"}, {7, "\n"}, {1, "b"}, {0, ""}}));
}

TEST(TextReader, StringEscapesAndPercent) {
    // The \n and \" escapes are decoded, and each percent sign is doubled in the token, so "100%"
    // comes out as "100%%".
    EXPECT_EQ(Tokens(R"("a\nb \"q\" 100%")"), (T{{2, "a\nb q 100%%"}, {0, ""}}));
    // Single quotes also delimit strings, and a double quote inside them is ordinary.
    EXPECT_EQ(Tokens("'it\"s'"), (T{{2, "it\"s"}, {0, ""}}));
    // A backslash before a line feed joins the lines, and a raw CR LF inside the string is dropped
    // too.
    EXPECT_EQ(Tokens("\"one\\\ntwo\r\nthree\""), (T{{2, "onetwothree"}, {0, ""}}));
    // Unterminated: the data ends the string and its last character is lost.
    EXPECT_EQ(Tokens("\"abc"), (T{{2, "ab"}, {0, ""}}));
    // The lost last character may be a percent sign, which then is not doubled, or a lone
    // backslash, as in the next case.
    EXPECT_EQ(Tokens("\"ab%"), (T{{2, "ab"}, {0, ""}}));
    EXPECT_EQ(Tokens("\"ab\\"), (T{{2, "ab"}, {0, ""}}));
    // A lone quote still gives a string token, an empty one.
    EXPECT_EQ(Tokens("\""), (T{{2, ""}, {0, ""}}));
}

TEST(TextReader, WhiteSpaceSetAndComments) {
    // Fifteen characters the reader skips, written as UTF-16LE with a byte order mark. In line
    // mode only the line feed is a token, so \r is skipped here.
    const std::u16string spaces = u"\x85\xA0\x1680\x180E\x2000\x200A\x2028\x2029\x202F\x205F\x3000\t\v\f\r";
    EXPECT_EQ(Tokens(Utf16LE(spaces + u"a" + spaces + u"b", true)), (T{{1, "a"}, {1, "b"}, {0, ""}}));
    // U+2001 lies inside the skipped range U+2000 to U+200A. U+200B starts no token, so reading
    // stops after "a".
    EXPECT_EQ(Tokens(Utf16LE(u"\x2001"
                             u"a\x200B",
                             true)),
              (T{{1, "a"}, {0, ""}}));  // U+200B is no space

    const std::string text = "// Main menu\r\n/** star * less */ a //  two\n/**/b";
    TextReader reader(text.data(), text.size());
    std::u16string token;
    EXPECT_EQ(reader.NextToken(token), TextReader::kIdentifier);
    EXPECT_EQ(reader.NextToken(token), TextReader::kIdentifier);
    EXPECT_EQ(token, u"b");
    std::vector<std::u16string> comments;
    // TakeComments hands over the comments in source order and leaves pendingComments empty.
    reader.TakeComments(comments);
    EXPECT_EQ(comments, (std::vector<std::u16string>{u"Main menu", u"* star  less ", u" two", u""}));
    EXPECT_TRUE(reader.pendingComments.empty());
}

TEST(TextReader, LineModeLeavesTheLineFeedOfALineComment) {
    EXPECT_EQ(Tokens("a // note\nb", true), (T{{1, "a"}, {7, "\n"}, {1, "b"}, {0, ""}}));
}

TEST(TextReader, LinesAndColumnsCountEveryCharacter) {
    const std::string text = "ab /* x\ny */ cd\n  ef";
    TextReader reader(text.data(), text.size());
    std::u16string token;
    reader.NextToken(token);
    EXPECT_EQ(reader.line, 1);
    EXPECT_EQ(reader.column, 3);
    reader.NextToken(token);
    EXPECT_EQ(token, u"cd");
    EXPECT_EQ(reader.line, 2);
    EXPECT_EQ(reader.column, 8);
    reader.NextToken(token);
    EXPECT_EQ(reader.line, 3);
    EXPECT_EQ(reader.column, 5);
}

TEST(TextReader, EncodingsByFirstBytes) {
    // Uses a character above U+00FF, so both of its UTF-16 bytes matter.
    const std::u16string text = u"dialog \x0141";
    struct Case {
        std::string bytes;
        TextReader::Encoding encoding;
    };
    // Byte order marks select UTF-16 or UTF-8. Anything else is read as bytes, even a lone 0xFF,
    // which is the first byte of the little-endian mark.
    const Case cases[] = {
        {Utf16LE(text, true), TextReader::kUtf16LE},
        {Utf16BE(text, true), TextReader::kUtf16BE},
        {"\xEF\xBB\xBF"
         "dialog",
         TextReader::kUtf8},
        {"\xFF", TextReader::kBytes},
        {"dialog", TextReader::kBytes},
    };
    for (const Case& c : cases) {
        TextReader reader(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(reader.GetEncoding(), c.encoding);
    }
    // The last character of UTF-16 data is read; a lone trailing byte is not.
    for (const std::string& bytes :
         {Utf16LE(u"x yz", true), Utf16LE(u"x yz", true) + "q", Utf16BE(u"x yz", true) + "q"}) {
        // An odd byte after UTF-16 data is dropped instead of being read as half a character, in
        // either byte order.
        EXPECT_EQ(Tokens(bytes), (T{{1, "x"}, {1, "yz"}, {0, ""}}));
    }
}

}  // namespace
