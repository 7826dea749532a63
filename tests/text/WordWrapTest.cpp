#include "text/WordWrap.h"

#include <gtest/gtest.h>

#include <string>

#include "TextTestSupport.h"

namespace {

using namespace texttest;

// Every character 10 pixels wide, except "W" (50) and the euro sign (100).
int Width(char16_t c, void*) {
    if (c == u'W') return 50;
    if (c == u'\x20AC') return 100;
    return 10;
}

WordWrapSettings Settings(unsigned options = WORDWRAP_RULES) {
    WordWrapSettings s;
    s.options = options;
    s.width = &Width;
    return s;
}

TEST(WordWrap, LinesAtTenPixelsPerCharacter) {
    struct Case {
        std::u16string text;
        int width;
        std::u16string wrapped;
    };
    const Case cases[] = {
        {u"Hello world", 70, u"Hello\nworld"},
        {u"Hello world", 50, u"Hello\nworld"},
        {u"aaa bb", 45, u"aaa\nbb"},
        {u"aaaaaaaaaa", 35, u"aaa\naaa\naaa\na"},
        {u"x-y", 25, u"x-\ny"},
        {u"A\n\nB", 100, u"A\n\nB"},
        {u"", 100, u"\n"},
        {u"ab   \ncd", 100, u"ab\ncd"},
        {u"a\n  indented", 200, u"a\n  indented"},
        {u"a\n", 100, u"a\n"},
        {u"one two  three", 60, u"one\ntwo\nthree"},
        {u"   ", 20, u"\n"},
        {u"Wb", 30, u"W\nb"},           // a character wider than the line gets a line of its own
        {u"ab \"cd", 50, u"ab\n\"cd"},  // an opening quote stays with its word
        // East Asian: a full stop may not begin a line, so the break moves one character earlier.
        {u"\x4E00\x4E8C\x4E09\x3002", 30, u"\x4E00\x4E8C\n\x4E09\x3002"},
        {u"\x4E00\x4E8C\x4E09\x4E94", 30, u"\x4E00\x4E8C\x4E09\n\x4E94"},
        // No break after an opening bracket or before a small kana.
        {u"\x3042\x300C\x3044", 20, u"\x3042\n\x300C\x3044"},
        {u"\x3042\x3044\x3041", 20, u"\x3042\n\x3044\x3041"},
        {u"\x3042\x3044\x3003", 20, u"\x3042\n\x3044\x3003"},
    };
    const WordWrapSettings settings = Settings();
    for (const Case& c : cases)
        EXPECT_EQ(U8(WrapText(c.text, c.width, settings)), U8(c.wrapped)) << U8(c.text) << " at " << c.width;
}

TEST(WordWrap, RulesAndHangulOptions) {
    const WordWrapSettings off = Settings(0);
    EXPECT_EQ(U8(WrapText(u"\x4E00\x4E8C\x4E09\x3002", 30, off)), U8(u"\x4E00\x4E8C\x4E09\n\x3002"));
    EXPECT_FALSE(IsNonBeginningChar(u'\x3002', off));
    const WordWrapSettings on = Settings();
    EXPECT_TRUE(IsNonBeginningChar(u'\x3003', on));
    EXPECT_TRUE(IsNonBeginningChar(u'\x0027', on));
    EXPECT_TRUE(IsNonEndingChar(u'\x0027', on));
    EXPECT_TRUE(IsNonEndingChar(u'\xFFE6', on));
    EXPECT_FALSE(IsNonEndingChar(u'\x0021', on));
    EXPECT_FALSE(IsNonBeginningChar(u'a', on));

    EXPECT_TRUE(IsEastAsianChar(u'\xAC00', on));
    EXPECT_FALSE(IsEastAsianChar(u'\xAC00', Settings(WORDWRAP_RULES | WORDWRAP_HANGUL_AS_LETTERS)));
    EXPECT_TRUE(IsEastAsianChar(u'\x4E00', Settings(WORDWRAP_RULES | WORDWRAP_HANGUL_AS_LETTERS)));
    EXPECT_FALSE(IsEastAsianChar(u'\xFFDD', on));
    // Hangul words then break only at spaces.
    EXPECT_EQ(U8(WrapText(u"\xAC00\xB098 \xB2E4", 25, Settings(WORDWRAP_RULES | WORDWRAP_HANGUL_AS_LETTERS))),
              U8(u"\xAC00\xB098\n\xB2E4"));
}

TEST(WordWrap, FindNextLineWithoutCallbackOrText) {
    const char16_t* end = u"x";
    EXPECT_EQ(FindNextLineW(u"abc", 100, &end, WordWrapSettings{}), nullptr);
    EXPECT_EQ(end, nullptr);
    EXPECT_EQ(FindNextLineW(nullptr, 100, &end, Settings()), nullptr);
    EXPECT_EQ(FindNextLineW(u"", 100, &end, Settings()), nullptr);
}

TEST(WordWrap, EightBitEntryGivesBytePositions) {
    const WordWrapSettings settings = Settings();
    const char* text = "Hello world";
    const char* end = nullptr;
    const char* next = FindNextLineA(text, 70, &end, settings);
    EXPECT_EQ(end, text + 4);
    EXPECT_EQ(next, text + 6);
    // Code page 1252: byte 0x80 is the euro sign, measured as such.
    const char* euro =
        "a\x80"
        "b";
    next = FindNextLineA(euro, 50, &end, settings);
    EXPECT_EQ(end, euro);
    EXPECT_EQ(next, euro + 1);
    // Text past 8191 characters is cut; without a break before the cut the next line starts there.
    const std::string longText(9000, 'a');
    next = FindNextLineA(longText.c_str(), 1000000, &end, settings);
    EXPECT_EQ(next, longText.c_str() + 8191);
    EXPECT_EQ(end, longText.c_str() + 8190);
    WordWrapSettings other = settings;
    other.codePage = 932;
    EXPECT_EQ(FindNextLineA(text, 70, &end, other), nullptr);
    EXPECT_EQ(end, nullptr);
}

TEST(WordWrap, GlobalSettingsDriveTheShortForms) {
    SetWordWrapWidthCallback([](char16_t) { return 10; });
    InitWordWrap(WORDWRAP_RULES, 1252);
    const char16_t* end = nullptr;
    const char16_t text[] = u"Hello world";
    EXPECT_EQ(FindNextLineW(text, 70, &end), text + 6);
    EXPECT_EQ(end, text + 4);
    SetWordWrapWidthCallback(nullptr);
    EXPECT_EQ(FindNextLineW(text, 70, &end), nullptr);
}

}  // namespace
