// Key names and the 23 button labels each kind of device publishes for text drawing.

#include "input/ButtonLabels.h"

#include "InputTestSupport.h"
#include "input/GameInputDiGamepad.h"
#include "input/GameInputKeyboard.h"
#include "input/GameInputXbox.h"
#include "render/BitmapFont.h"

#include <atomic>
#include <string>
#include <thread>

namespace skerrow::test {
namespace {

// Tests two key name tables looked up by scan code, and the label table that each input device
// publishes for text drawing. A keyboard device, an XInput pad and a DirectInput pad each fill the
// table with UpdateButtonLabels. CurrentButtonLabels reads the table back, and ExpandActionLabels
// replaces each label's character in a text with that label. The last test has a drawing thread
// expand text while the main thread publishes new tables, and checks that every expansion read a
// single whole table.
std::u16string G(char16_t glyph) { return std::u16string(1, glyph); }

// KeyName gives "" for keys it cannot name, while SchemeKeyName gives a name or a three-digit
// code, such as "~" for 41 and "071" for 71. Codes outside 0 to 255 are empty in both tables.
TEST(KeyNames, BothTablesByCode) {
    struct Case {
        int code;
        const char* name;
        const char* schemeName;
    };
    const Case cases[] = {
        {2, "1", "1"},
        {16, "Q", "Q"},
        {39, ";", ";"},
        {43, "\\", "\\"},
        {41, "", "~"},  // the grave accent
        {57, "DIK_SPACE", "DIK_SPACE"},
        {70, "", "DIK_SYSRQ"},
        {183, "", "DIK_SCROLL"},
        {71, "DIK_NUMPAD7", "071"},
        {156, "DIK_NUMPADENTER", "156"},
        {0, "", "000"},
        {255, "", "255"},
        {244, "DIK_MOUSE_WHEEL_DOWN", "DIK_MOUSE_WHEEL_DOWN"},
        {-1, "", ""},
        {256, "", ""},
    };
    // Both lookups read the table this call builds, so it runs before any case is checked.
    BuildKeyNameTable();
    for (const Case& c : cases) {
        EXPECT_EQ(KeyName(c.code), c.name) << c.code;
        EXPECT_EQ(SchemeKeyName(c.code), c.schemeName) << c.code;
    }
}

// The character keys, row by row from their first scan code: each is named by its character (upper
// case) in both tables, the row's last key included.
struct TCharacterRow {
    // The scan code of the row's first key; the keys that follow take consecutive codes.
    int first;
    const char* keys;
};
constexpr TCharacterRow kCharacterRows[] = {
    {2, "1234567890-="},
    {16, "QWERTYUIOP[]"},
    {30, "ASDFGHJKL;'"},
    {43, "\\ZXCVBNM,./"},
};

TEST(KeyNames, EveryKeyOfTheCharacterRowsIsNamedByItsCharacter) {
    for (const TCharacterRow& row : kCharacterRows) {
        // Each row is a C string, so the loop stops at its terminating zero and covers the row's
        // last key as well.
        for (int i = 0; row.keys[i] != '\0'; ++i) {
            const std::string name(1, row.keys[i]);
            EXPECT_EQ(KeyName(row.first + i), name) << row.first + i;
            EXPECT_EQ(SchemeKeyName(row.first + i), name) << row.first + i;
        }
    }
}

class ButtonLabelsTest : public KeyboardMouseFixture {};

TEST_F(ButtonLabelsTest, AKeyboardBindingOfACharacterKeyShowsItsCharacter) {
    CGameInput_Keyboard keyboard(host);
    for (const TCharacterRow& row : kCharacterRows) {
        for (int i = 0; row.keys[i] != '\0'; ++i) {
            keyboard.bindings[ACTION_BOOST].code = row.first + i;
            keyboard.UpdateButtonLabels();
            // A character key's label is the character in square brackets, so "[?]" only reserves
            // the middle place.
            std::u16string label = u"[?]";  // filled in place: g++ 12 warns falsely on a concatenation
            label[1] = static_cast<char16_t>(row.keys[i]);
            EXPECT_EQ(CurrentButtonLabels()[LABEL_BOOST], label) << row.first + i;
        }
    }
}

TEST_F(ButtonLabelsTest, KeyboardDefaults) {
    CGameInput_Keyboard keyboard(host);
    keyboard.UpdateButtonLabels();
    const TLabelTable labels = CurrentButtonLabels();
    // The test host's localised text of a key is the key itself.
    EXPECT_EQ(labels[LABEL_MINE_FIRE], u"[DIK_SPACE]");
    EXPECT_EQ(labels[LABEL_TORPEDO_FIRE], G(kGlyphMouseRight));
    EXPECT_EQ(labels[LABEL_WEAPON_FIRE], G(kGlyphMouseLeft));  // action 8
    // These labels are the defaults of the keyboard device; most are the scheme name in brackets,
    // and mouse buttons and the wheel show a glyph.
    EXPECT_EQ(labels[LABEL_BOOST], u"[255]");
    EXPECT_EQ(labels[LABEL_MOVEMENT], u"[DIK_NOTAVAILABLE]");
    EXPECT_EQ(labels[LABEL_SQUADRON_UP], G(kGlyphWheelUp));
    EXPECT_EQ(labels[LABEL_UP], u"[W]");
    EXPECT_EQ(labels[LABEL_FIRE_LEFT], u"[-01]");
    EXPECT_EQ(labels[LABEL_CANCEL], u"[DIK_ESCAPE]");

    keyboard.bindings[ACTION_CARDS].code = 41;     // a key without a name
    keyboard.bindings[ACTION_SKIP].code = 100000;  // no key at all
    keyboard.UpdateButtonLabels();
    // Code 41 has no KeyName, so its label falls back to its three-digit code.
    EXPECT_EQ(CurrentButtonLabels()[LABEL_CARDS], u"[041]");
    // A code past 255 has no name either, and shows all of its digits.
    EXPECT_EQ(CurrentButtonLabels()[LABEL_SKIP], u"[100000]");
}

TEST_F(ButtonLabelsTest, XInputPadShowsItsButtonPictures) {
    CGameInput_Xbox pad(host, 0);
    pad.UpdateButtonLabels();
    TLabelTable labels = CurrentButtonLabels();
    EXPECT_EQ(labels[LABEL_MINE_FIRE], G(0xF006));    // LT
    EXPECT_EQ(labels[LABEL_WEAPON_FIRE], G(0xF009));  // right stick
    EXPECT_EQ(labels[LABEL_MOVEMENT], G(0xF008));     // left stick
    EXPECT_EQ(labels[LABEL_CANCEL], G(0xF001));       // B
    // Layout 0 moves mine fire from LT to RB, and the label follows once UpdateButtonLabels runs
    // again.
    pad.ApplyLayout(0);
    pad.UpdateButtonLabels();
    EXPECT_EQ(CurrentButtonLabels()[LABEL_MINE_FIRE], G(0xF005));  // RB
}

TEST_F(ButtonLabelsTest, DirectInputPadNamesItsControls) {
    AddFakeJoystick("Pad", 1, 1);
    ComPtr<IDirectInputDevice8A> device;
    ASSERT_EQ(gKeyboardMouseInput.GetDirectInput()->CreateDevice(FakeInputHardware().joysticks[0].instance,
                                                                 device.ReleaseAndGetAddressOf(), nullptr),
              DI_OK);
    CGameInput_diGamepad pad(host, std::move(device));
    pad.UpdateButtonLabels();
    // With the pad's default bindings, movement shows empty brackets and OK has no control.
    EXPECT_EQ(CurrentButtonLabels()[LABEL_MOVEMENT], u"[]");
    EXPECT_EQ(CurrentButtonLabels()[LABEL_OK], u"[DIK_NOTAVAILABLE]");

    // Each binding is a direction and a control code; axes and hats are counted from their base
    // codes.
    pad.bindings[ACTION_UP] = {-1, kDiAxisBase + 1};
    pad.bindings[ACTION_DOWN] = {1, kDiAxisBase + 1};
    pad.bindings[ACTION_LEFT] = {-1, kDiAxisBase + 0};
    pad.bindings[ACTION_RIGHT] = {1, kDiAxisBase + 0};
    pad.bindings[ACTION_FIRE_UP] = {0, kDiHatBase + 4};  // hat 2 up
    pad.bindings[ACTION_FIRE_RIGHT] = {0, 11};
    pad.bindings[ACTION_OK] = {0, 5};
    pad.bindings[ACTION_CANCEL] = {0, kDiHatBase + 3};  // hat 1 left
    pad.bindings[ACTION_BOOST] = {1, kDiAxisBase + 2};
    pad.bindings[ACTION_SKIP] = {0, 20000};  // no such control
    pad.UpdateButtonLabels();
    const TLabelTable labels = CurrentButtonLabels();
    // Controls are named from 1: the axis at base + 1 is AXIS2 and base + 0 is AXIS1, and the
    // up/down pair comes first, joined by '+'.
    EXPECT_EQ(labels[LABEL_MOVEMENT], u"[GAMEPADAXIS2+GAMEPADAXIS1]");
    // Hat codes take four per hat, so base + 4 is hat 2 up; button 11 is named BUTTON12.
    EXPECT_EQ(labels[LABEL_WEAPON_FIRE], u"[GAMEPADPOV2CONTROLLER_MOVE_UP+GAMEPADBUTTON12]");
    EXPECT_EQ(labels[LABEL_OK], u"[GAMEPADBUTTON6]");
    // Hat 1 left is base + 3; this label is shown without brackets.
    EXPECT_EQ(labels[LABEL_CANCEL], u"GAMEPADPOV1CONTROLLER_MOVE_LEFT");
    EXPECT_EQ(labels[LABEL_BOOST], u"[GAMEPADAXIS3]");
    // An unknown control code gives the same not-available label as an unbound one.
    EXPECT_EQ(labels[LABEL_SKIP], u"[DIK_NOTAVAILABLE]");
}

TEST_F(ButtonLabelsTest, TextShowsTheLabelsOfTheCurrentDevice) {
    CGameInput_Keyboard keyboard(host);
    CGameInput_Xbox pad(host, 1);
    keyboard.UpdateButtonLabels();
    // Only the device that published last is shown: first the keyboard's "[Q]", then the pad's
    // glyph.
    EXPECT_EQ(ExpandActionLabels(u"change \uF102!"), u"change [Q]!");
    pad.UpdateButtonLabels();
    EXPECT_EQ(ExpandActionLabels(u"change \uF102!"), u"change \uF005!");
    // An empty label leaves its character as it is.
    TLabelTable partial;
    partial[0] = u"x";
    PublishButtonLabels(partial);
    EXPECT_EQ(ExpandActionLabels(u"\uF100\uF101\uF116\uF117"), u"x\uF101\uF116\uF117");
}

TEST_F(ButtonLabelsTest, TextDrawnWhileTheTableIsReplacedReadsAWholeTable) {
    // Text drawing runs on the render thread while the main thread switches devices: every expansion
    // must read one published table whole, never one that was freed under it.
    TLabelTable before;
    before.fill(u"before");
    PublishButtonLabels(before);
    std::atomic<bool> stop{false};
    std::atomic<int> expanded{0};
    std::atomic<int> torn{0};
    std::thread drawing([&] {
        // The loop also runs until at least one expansion is done, so the check at the end cannot
        // pass without any reads.
        while (!stop.load() || expanded.load() == 0) {
            const std::u16string text = ExpandActionLabels(u"\uF100|\uF116");
            const std::size_t bar = text.find(u'|');
            // Both characters read the same label, so different halves mean the text mixed two
            // tables.
            if (bar == std::u16string::npos || text.substr(0, bar) != text.substr(bar + 1)) torn++;
            expanded++;
        }
    });
    for (int i = 0; i < 300; ++i) {
        TLabelTable labels;
        // The long labels live on the heap, so a table freed during a read would show up as a torn
        // or wrong text.
        labels.fill(u"label of generation " + Widen(std::to_string(i)) + u", long enough for the heap");
        PublishButtonLabels(labels);
    }
    stop = true;
    drawing.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(expanded.load(), 0);
}

}  // namespace
}  // namespace skerrow::test
