/*
 * Checks CApp's text measuring on fonts built in memory from generated monospace glyph files:
 * width as the widest line, height from the line count, font indices outside the list, measuring
 * through a CStringWrap, and two threads measuring at once. SetUp parses the two files into fonts
 * 0 and 1 and appends an empty font as index 2, so three fonts are listed and index 2 measures 0.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>

#include "app/App.h"
#include "core/LogFile.h"
#include "text/StringWrap.h"
#include "writers/GlyphWriter.h"

namespace skerrow::test {
namespace {

// Font 0: every printable character 5 pixels wide, cells 10 high, lines 12 apart; font 1: 8 wide.
class TextMeasuringTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both files hold 256 glyphs with 10-pixel cells; only the advance differs.
        for (std::int16_t advance : {5, 8}) {
            const auto file = writers::WriteGlyphFile(writers::MonospaceGlyphSpec(advance, 10, 256));
            auto font = std::make_unique<CBitmapFont>();
            ASSERT_TRUE(ParseGlyphFile(file.data(), file.size(), font->glyphTable));
            app.fonts.push_back(std::move(font));
        }
        // A font that failed to load stays in the list and measures nothing.
        app.fonts.push_back(std::make_unique<CBitmapFont>());
    }

    CApp app;
};

TEST_F(TextMeasuringTest, WidthIsThatOfTheWidestLineAndBreaksMakeNoLines) {
    struct Case {
        const char* text;
        int font;
        int width;
    };
    // Line breaks add no width, and \r\n, \n and a lone \r each end a line: "ab\r\n\r\nabcdef" is
    // 6*5 = 30, and "abc\rabcd" in font 1 is 4*8 = 32, not 7*8.
    const std::array<Case, 8> cases = {{{"abc", 0, 15},
                                        {"ab\r\n\r\nabcdef", 0, 30},
                                        {"abcdef\nab", 0, 30},
                                        {"\n\n\rab\n", 0, 10},
                                        {"", 0, 0},
                                        {"abc", 1, 24},
                                        {"abc", 2, 0},
                                        {"abc\rabcd", 1, 32}}};
    for (const Case& c : cases) {
        EXPECT_EQ(app.GetStringWidth(c.text, c.font), c.width) << c.text;
        const std::string narrow = c.text;
        // The same cases, widened char by char, must measure the same.
        EXPECT_EQ(app.GetWideTextWidth(std::u16string(narrow.begin(), narrow.end()), c.font), c.width) << c.text;
    }
}

TEST_F(TextMeasuringTest, HeightsCountTheLinesOfTheWholeText) {
    EXPECT_EQ(app.GetStringHeight("ab", 0), 10);
    // One line is a 10-pixel cell and each further line adds 12: three lines are 10 + 2*12 = 34.
    EXPECT_EQ(app.GetStringHeight("ab\ncd\nef", 0), 34);
    EXPECT_EQ(app.GetWideTextHeight(0, u"ab\ncd"), 22);
    EXPECT_EQ(app.GetWideTextHeight(2, u"ab"), 0);
}

TEST_F(TextMeasuringTest, FontIndicesFromScriptsOutsideTheListMeasureNothing) {
    CLogCapture log;
    // -1, one past the last index and a very large index all measure 0; the log names the number
    // of loaded fonts.
    for (int font : {-1, 3, 1 << 30}) {
        EXPECT_EQ(app.GetStringWidth("abc", font), 0) << font;
        EXPECT_EQ(app.GetWideTextWidth(u"abc", font), 0) << font;
        EXPECT_EQ(app.GetStringHeight("abc", font), 0) << font;
        EXPECT_EQ(app.GetWideTextHeight(font, u"abc"), 0) << font;
    }
    EXPECT_NE(log.Joined().find("font index -1 outside the 3 loaded fonts"), std::string::npos);
}

TEST_F(TextMeasuringTest, WrapperMeasuresEndTheWrapper) {
    CStringWrap* w = CStringWrap::Create(u"abcd\nab");
    EXPECT_EQ(app.GetStringWrapWidth(w, 0), 20);
    // Measuring ends the wrapper, so a fresh one is created for each call.
    EXPECT_FALSE(w->IsAlive());
    w = CStringWrap::Create(u"abcd\nab");
    EXPECT_EQ(app.GetStringWrapHeight(w, 0), 22);
    EXPECT_FALSE(w->IsAlive());
    // Words of 20 pixels with 5-pixel spaces in 30 pixels: one word a line.
    w = CStringWrap::Create(u"abcd abcd abcd");
    // "abcd abcd" needs 20+5+20 = 45 pixels, over 30, so three lines give 34; in 1000 pixels
    // everything fits on one line, 10.
    EXPECT_EQ(app.GetStringWrapHeightNewLined(w, 30, 0), 34);
    EXPECT_FALSE(w->IsAlive());
    w = CStringWrap::Create(u"abcd abcd abcd");
    EXPECT_EQ(app.GetStringWrapHeightNewLined(w, 1000, 0), 10);
    EXPECT_EQ(app.GetStringWrapWidth(nullptr, 0), 0);
}

TEST_F(TextMeasuringTest, TwoThreadsMeasureAtOnce) {
    // The loading screen measures on its own thread while the main thread does.
    const std::string shortText = "ab\nabc";
    std::string longText(400, 'x');
    longText += '\n';
    longText.append(900, 'y');
    int shortBad = 0, longBad = 0;
    std::thread other([&] {
        // Mismatches are counted on the worker thread and checked after join; the short text's
        // widest line "abc" is 15, the long one's 900 y's are 4500.
        for (int i = 0; i < 300; ++i) shortBad += app.GetStringWidth(shortText, 0) != 15;
    });
    for (int i = 0; i < 300; ++i) longBad += app.GetStringWidth(longText, 0) != 4500;
    other.join();
    EXPECT_EQ(shortBad, 0);
    EXPECT_EQ(longBad, 0);
}

}  // namespace
}  // namespace skerrow::test
