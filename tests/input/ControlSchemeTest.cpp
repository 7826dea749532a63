// The controls scheme reader: commands to pad buttons or keys, the labels it publishes, what it refuses,
// and the file name a syntax error carries.

#include "input/ControlScheme.h"

#include "InputTestSupport.h"
#include "core/DirLoader.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "input/ButtonLabels.h"

namespace skerrow::test {
namespace {

// Tests ApplyControlScheme and LoadControlScheme, which read "CMD_x = value" lines into one
// player's record in the test host and publish button labels. Values are pad buttons until a
// "KEYBOARD = 1" line; from then on they are keys, given by name, by character or in quotes. A
// refused scheme logs why, returns false and leaves the published labels as they were.
// LoadControlScheme finds "<name>.cntrl" under controls/ through a CDirLoader, and a syntax error
// raises CConfigParseError, which carries the file's name.
std::u16string G(char16_t glyph) { return std::u16string(1, glyph); }

class ControlSchemeTest : public ::testing::Test {
protected:
    // The records of the players the schemes write to, indexed by player number.
    CTestInputHost host;
};

TEST_F(ControlSchemeTest, PadButtonsSetCommandsAndLabels) {
    // The lower-case first line shows that command and button names are matched without regard to
    // case.
    ASSERT_TRUE(ApplyControlScheme(host,
                                   "cmd_mine_fire = button_rb\n"
                                   "CMD_WEAPONFIRE = BUTTON_RT\n"
                                   "CMD_SKIP = BUTTON_START\n",
                                   "pad.cntrl", 1));
    const CXboxGamepadInput& record = host.records[1];
    EXPECT_FALSE(record.useKeyboard);
    EXPECT_EQ(record.CMD_MINE_FIRE, 5);
    // The scheme's CMD_WEAPONFIRE is stored in the record's CMD_PRIMARYFIRE.
    EXPECT_EQ(record.CMD_PRIMARYFIRE, 7);
    const TLabelTable labels = CurrentButtonLabels();
    EXPECT_EQ(labels[LABEL_MINE_FIRE], G(0xF005));
    EXPECT_EQ(labels[LABEL_WEAPON_FIRE], G(0xF007));
    EXPECT_EQ(labels[LABEL_SKIP], G(0xF00A));
    // The rest keep the scheme's starting labels: pictures for the first 15, then nothing.
    EXPECT_EQ(labels[LABEL_TORPEDO_FIRE], G(0xF007));
    EXPECT_EQ(labels[LABEL_UP], G(0xF010));
    EXPECT_EQ(labels[LABEL_DOWN], u"");
    EXPECT_EQ(labels[LABEL_CANCEL], u"");
}

TEST_F(ControlSchemeTest, AfterKeyboardTheValuesAreKeys) {
    // BUTTON_Y comes before the KEYBOARD line, so it is read as a pad button (3); every line after
    // it is read as a key.
    ASSERT_TRUE(ApplyControlScheme(host,
                                   "CMD_UP = BUTTON_Y\n"
                                   "KEYBOARD = 1\n"
                                   "CMD_BOOST = q\n"
                                   "CMD_CARDS = 7\n"
                                   "CMD_DOWN = dik_down\n"
                                   "CMD_LEFT = \"~\"\n"
                                   "CMD_WEAPONFIRE = DIK_MOUSE_LEFT\n"
                                   "CMD_RIGHT = \"/\"\n",
                                   "keys.cntrl", 0));
    const CXboxGamepadInput& record = host.records[0];
    EXPECT_TRUE(record.useKeyboard);
    EXPECT_EQ(record.CMD_UP, 3);
    // q maps to scan code 16, and "7" to 8; these are the codes of the character rows.
    EXPECT_EQ(record.CMD_BOOST, 16);
    EXPECT_EQ(record.CMD_CARDS, 8);
    EXPECT_EQ(record.CMD_DOWN, 208);
    // A quoted "~" maps to code 41, the code that KeyName cannot name.
    EXPECT_EQ(record.CMD_LEFT, 41);
    EXPECT_EQ(record.CMD_PRIMARYFIRE, 240);
    const TLabelTable labels = CurrentButtonLabels();
    EXPECT_EQ(labels[LABEL_UP], G(0xF003));
    EXPECT_EQ(labels[LABEL_BOOST], u"[Q]");
    EXPECT_EQ(labels[LABEL_CARDS], u"[7]");
    EXPECT_EQ(labels[LABEL_DOWN], u"[DIK_DOWN]");  // its localised text
    EXPECT_EQ(labels[LABEL_LEFT], u"[~]");
    EXPECT_EQ(labels[LABEL_WEAPON_FIRE], G(kGlyphMouseLeft));
    // The last key of the character rows.
    EXPECT_EQ(record.CMD_RIGHT, 53);
    EXPECT_EQ(labels[LABEL_RIGHT], u"[/]");
}

TEST_F(ControlSchemeTest, RefusesWhatItDoesNotKnow) {
    struct Case {
        const char* text;
        int player;
        const char* reported;  // null: nothing reported
    };
    // Unknown commands or buttons and a key code of 0 are reported with the failed expression.
    // Player 4 and player -1 are refused without any report.
    const Case cases[] = {
        {"CMD_JUMP = BUTTON_A\n", 0, "Expression 'cmdIt!=commands.end()' failed"},
        {"CMD_BOOST = BUTTON_Z\n", 0, "Expression 'btnIt!=buttons.end()' failed"},
        {"KEYBOARD = 1\nCMD_BOOST = NOPE\n", 0, "Unknown key name in scheme: \"NOPE\""},
        {"KEYBOARD = 1\nCMD_BOOST = \"000\"\n", 0, "Expression 'buttonId!=0' failed"},
        {"CMD_BOOST = BUTTON_A\n", 4, nullptr},
        {"CMD_BOOST = BUTTON_A\n", -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TLabelTable before = CurrentButtonLabels();
        CLogCapture log;
        EXPECT_FALSE(ApplyControlScheme(host, c.text, "bad.cntrl", c.player));
        if (c.reported)
            EXPECT_NE(log.Joined().find(c.reported), std::string::npos) << log.Joined();
        else
            EXPECT_EQ(log.Joined(), "");
        // A refused scheme publishes no labels, so the table is the same as before the call.
        EXPECT_EQ(CurrentButtonLabels(), before);
    }
}

TEST_F(ControlSchemeTest, ReadsTheSchemeFileByName) {
    TempDir dir;
    dir.Write("controls/arcade.cntrl", "CMD_CARDS = BUTTON_BACK\n");
    dir.Write("controls/broken.cntrl", "CMD_CARDS = {\n");
    CDirLoader loader;
    loader.AddDirectory(dir.Str(), true);

    // The name "arcade" is read from controls/arcade.cntrl; BUTTON_BACK gives 11.
    EXPECT_TRUE(LoadControlScheme(host, loader, "arcade", 2));
    EXPECT_EQ(host.records[2].CMD_CARDS, 11);
    EXPECT_FALSE(LoadControlScheme(host, loader, "missing", 2));
    // The player number is checked even when the file exists, so player 4 is refused.
    EXPECT_FALSE(LoadControlScheme(host, loader, "arcade", 4));
    try {
        LoadControlScheme(host, loader, "broken", 0);
        ADD_FAILURE() << "no parse error";
    } catch (const CConfigParseError& error) {
        // The error carries only the file's own name, without the controls/ directory.
        EXPECT_EQ(error.fileName, "broken.cntrl");
    }
}

}  // namespace
}  // namespace skerrow::test
