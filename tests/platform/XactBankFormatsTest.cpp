// The sound stand-in's three bank readers: what each takes and what each refuses, and the stand-in's
// cue clock.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "platform/sound/XACT3StandIn.h"
#include "platform/sound/XactBankFormats.h"

namespace {

using namespace xact_standin;

TEST(XactBankFormats, SettingsTakeChannelsVariablesAndCategories) {
    // The text uses a CRLF on the version line, a comment, a blank line, a tab and padding around
    // a category name, and a last line with no line feed.
    const std::string_view text =
        "xgs 1\r\n"
        "# comment\n"
        "\n"
        "channels 6\n"
        "variable SpeedOfSound 340\n"
        "\tcategory   Music  \n"
        "category Sounds";  // the last line needs no line feed
    TGlobalSettings settings;
    std::string error;
    ASSERT_TRUE(ReadGlobalSettings(text.data(), text.size(), settings, error)) << error;
    EXPECT_EQ(settings.mixChannels, 6u);
    ASSERT_EQ(settings.variables.size(), 1u);
    EXPECT_EQ(settings.variables[0].name, "SpeedOfSound");
    // 340 is exact in a float, so == is fine.
    EXPECT_EQ(settings.variables[0].value, 340.0f);
    EXPECT_EQ(settings.categories, (std::vector<std::string>{"Music", "Sounds"}));
}

TEST(XactBankFormats, SoundBankCues) {
    // A cue line gives a name, a category and a length, then takes "loop", "release <seconds>" and
    // any number of "var <name> <value>" words.
    const std::string_view text =
        "xsb 1\n"
        "cue MenuMove UISounds 0.5\n"
        "cue Theme Music loop release 2 var RPM 10 var Gear -1\n"
        "cue a:b UISounds 0\n";
    TSoundBankDefinition bank;
    std::string error;
    ASSERT_TRUE(ReadSoundBank(text.data(), text.size(), bank, error)) << error;
    ASSERT_EQ(bank.cues.size(), 3u);
    EXPECT_EQ(bank.cues[0].name, "MenuMove");
    EXPECT_EQ(bank.cues[0].category, "UISounds");
    EXPECT_EQ(bank.cues[0].length, 0.5f);
    EXPECT_FALSE(bank.cues[0].looped);
    EXPECT_TRUE(bank.cues[1].looped);
    EXPECT_EQ(bank.cues[1].release, 2.0f);
    ASSERT_EQ(bank.cues[1].variables.size(), 2u);
    EXPECT_EQ(bank.cues[1].variables[1].name, "Gear");
    EXPECT_EQ(bank.cues[1].variables[1].value, -1.0f);
    // A colon inside a name is kept as part of it.
    EXPECT_EQ(bank.cues[2].name, "a:b");
}

TEST(XactBankFormats, RefusedInputsNameTheLine) {
    enum Reader { Settings, Sound, Wave };
    struct Row {
        Reader reader;
        std::string text;
        const char* error;  // a part of the message
    };
    const std::array<Row, 17> rows{{
        {Settings, "", "line 0: missing version line"},
        {Settings, "xsb 1\n", "expected \"xgs 1\""},
        {Settings, "xgs 2\n", "unsupported version 2"},
        {Settings, "xgs 1\nchannels 0\n", "line 2"},
        {Settings, "xgs 1\nchannels 9\n", "from 1 to 8"},
        {Settings, "xgs 1\nvariable SpeedOfSound fast\n", "a name and a number"},
        {Settings, "xgs 1\nvariable SpeedOfSound nan\n", "a name and a number"},
        {Settings, "xgs 1\ncategory\n", "one name"},
        {Settings, "xgs 1\ncategory " + std::string(256, 'c') + "\n", "longer than 255"},
        {Settings, "xgs 1\nvolume 3\n", "unknown entry"},
        {Sound, "xsb 1\ncue Move UISounds\n", "a name, a category"},
        {Sound, "xsb 1\ncue Move UISounds -1\n", "0 or more"},
        {Sound, "xsb 1\ncue Move UISounds 1 release\n", "unexpected \"release\""},
        {Sound, "xsb 1\ncue Move UISounds 1 var RPM\n", "unexpected \"var\""},
        {Sound, "xsb 1\nsound Move\n", "unknown entry"},
        {Wave, "xwb 1\nprepare maybe\n", "line 2"},
        {Wave, std::string("xwb 1\n\0", 7), "line 2"},
    }};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::string error;
        bool ok = true;
        if (row.reader == Settings) {
            TGlobalSettings out;
            ok = ReadGlobalSettings(row.text.data(), row.text.size(), out, error);
        } else if (row.reader == Sound) {
            TSoundBankDefinition out;
            ok = ReadSoundBank(row.text.data(), row.text.size(), out, error);
        } else {
            TWaveBankDefinition out;
            ok = ReadWaveBank(row.text.data(), row.text.size(), out, error);
        }
        EXPECT_FALSE(ok);
        // find matches the expected part anywhere in the message, not just at its start.
        EXPECT_NE(error.find(row.error), std::string::npos) << error;
    }
    // A null buffer reads as empty.
    TWaveBankDefinition wave;
    std::string error;
    // A null pointer with a nonzero size still reads as empty, so the missing version line refuses
    // it.
    EXPECT_FALSE(ReadWaveBank(nullptr, 10, wave, error));
}

TEST(XactBankFormats, TooManyCuesAreRefused) {
    std::string text = "xsb 1\n";
    // i runs from 0 to kMaxCues inclusive, which writes kMaxCues + 1 cues, one over the limit.
    for (std::size_t i = 0; i <= kMaxCues; ++i) text += "cue c" + std::to_string(i) + " Sounds 1\n";
    TSoundBankDefinition bank;
    std::string error;
    EXPECT_FALSE(ReadSoundBank(text.data(), text.size(), bank, error));
    EXPECT_NE(error.find("too many cues"), std::string::npos);
}

}  // namespace
