/*
 * Turns input bindings into the 23 action labels that text drawing shows, and names keys by scan
 * code. Two key-name tables come from the same data: a row of characters for scan codes 2 to 53,
 * and a list of named keys filtered by its table or scheme flag. The first table is built once
 * through call_once, the second as a function-local static. Each device kind's UpdateButtonLabels
 * fills a TLabelTable from its bindings and ends in PublishButtonLabels. That call keeps the table
 * in gCurrent under a lock and hands text drawing one pointer per label, null for an empty one.
 */
#include "input/ButtonLabels.h"

#include "core/StringUtils.h"
#include "input/GameInputDiGamepad.h"
#include "input/GameInputKeyboard.h"
#include "input/GameInputXbox.h"
#include "input/InputHost.h"
#include "input/KeyboardMouseInput.h"
#include "input/XboxGamepadInput.h"
#include "render/BitmapFont.h"
#include "text/StringWrap.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <vector>

namespace {

// The characters of scan codes 0 to 53, blank where the key has no character of its own.
constexpr char kKeyRow[] = "  1234567890-=  qwertyuiop[]  asdfghjkl;'  \\zxcvbnm,./";
// Ties the row to codes 0 to 53, so the reads in MakeKeyNames, which go up to code 53, stay inside
// it.
static_assert(sizeof(kKeyRow) - 1 == 54);
// Blank in kKeyRow, so the key-name table leaves it unnamed while the scheme table names it "~".
constexpr int kGraveAccent = 41;

// The named keys; `scheme` false for names only the key-name table has, `table` false for names only
// the controls scheme reader has.
struct TKeyNameRow {
    int code;
    const char* name;
    bool table;
    bool scheme;
};
// clang-format off
constexpr TKeyNameRow kKeyNames[] = {
    {1, "DIK_ESCAPE", true, true},          {14, "DIK_BACKSPACE", true, true},
    {15, "DIK_TAB", true, true},            {28, "DIK_RETURN", true, true},
    {29, "DIK_LCONTROL", true, true},       {42, "DIK_LSHIFT", true, true},
    {54, "DIK_RSHIFT", true, true},         {56, "DIK_LALT", true, true},
    {57, "DIK_SPACE", true, true},          {58, "DIK_CAPSLOCK", true, true},
    {59, "DIK_F1", true, true},             {60, "DIK_F2", true, true},
    {61, "DIK_F3", true, true},             {62, "DIK_F4", true, true},
    {63, "DIK_F5", true, true},             {64, "DIK_F6", true, true},
    {65, "DIK_F7", true, true},             {66, "DIK_F8", true, true},
    {67, "DIK_F9", true, true},             {68, "DIK_F10", true, true},
    {70, "DIK_SYSRQ", false, true},
    {71, "DIK_NUMPAD7", true, false},       {72, "DIK_NUMPAD8", true, false},
    {73, "DIK_NUMPAD9", true, false},       {74, "DIK_NUMPADMINUS", true, false},
    {75, "DIK_NUMPAD4", true, false},       {76, "DIK_NUMPAD5", true, false},
    {77, "DIK_NUMPAD6", true, false},       {78, "DIK_NUMPADPLUS", true, false},
    {79, "DIK_NUMPAD1", true, false},       {80, "DIK_NUMPAD2", true, false},
    {81, "DIK_NUMPAD3", true, false},       {82, "DIK_NUMPAD0", true, false},
    {83, "DIK_NUMPADPERIOD", true, false},
    {87, "DIK_F11", true, true},            {88, "DIK_F12", true, true},
    {100, "DIK_F13", true, true},           {101, "DIK_F14", true, true},
    {102, "DIK_F15", true, true},           {156, "DIK_NUMPADENTER", true, false},
    {157, "DIK_RCONTROL", true, true},      {181, "DIK_NUMPADSLASH", true, false},
    {183, "DIK_SCROLL", false, true},       {184, "DIK_RALT", true, true},
    {197, "DIK_PAUSE", true, true},         {199, "DIK_HOME", true, true},
    {200, "DIK_UP", true, true},            {201, "DIK_PGUP", true, true},
    {203, "DIK_LEFT", true, true},          {205, "DIK_RIGHT", true, true},
    {207, "DIK_END", true, true},           {208, "DIK_DOWN", true, true},
    {209, "DIK_PGDN", true, true},          {210, "DIK_INSERT", true, true},
    {211, "DIK_DELETE", true, true},        {240, "DIK_MOUSE_LEFT", true, true},
    {241, "DIK_MOUSE_RIGHT", true, true},   {242, "DIK_MOUSE_MIDDLE", true, true},
    {243, "DIK_MOUSE_WHEEL_UP", true, true}, {244, "DIK_MOUSE_WHEEL_DOWN", true, true},
};
// clang-format on

using TKeyNames = std::array<std::string, 256>;

// Row characters come first, upper-cased (code 16 gives "Q"), then the named keys whose flag fits
// the variant; codes 0, 1 and those above 53 get names only from kKeyNames.
TKeyNames MakeKeyNames(bool scheme) {
    TKeyNames names;
    for (int code = 2; code <= 53; ++code) {
        char c = kKeyRow[code];
        if (scheme && code == kGraveAccent) c = '~';
        if (c == ' ') continue;
        names[code] = std::string(1, AsciiToUpper(c));
    }
    for (const TKeyNameRow& row : kKeyNames)
        if (scheme ? row.scheme : row.table) names[row.code] = row.name;
    if (scheme) {
        // Every code still empty gets its three-digit number: code 0 gives "000", and numpad code
        // 71, which has no scheme name, gives "071". So SchemeKeyName never returns an empty
        // string for 0 to 255.
        for (int code = 0; code < 256; ++code) {
            if (!names[code].empty()) continue;
            char digits[16];
            std::snprintf(digits, sizeof(digits), "%03i", code);
            names[code] = digits;
        }
    }
    return names;
}

// KeyName calls BuildKeyNameTable on each use, so whichever thread asks first builds gKeyNames and
// the others wait for it; nothing writes gKeyNames afterwards.
std::once_flag gKeyNamesBuilt;
TKeyNames gKeyNames;

// A static, so the reference returned for an out-of-range code stays valid for the caller.
const std::string& EmptyName() {
    static const std::string empty;
    return empty;
}

// The table published last. Text drawing keeps its own copy (SetActionLabels copies under the lock its
// expansion takes), so replacing this one never pulls a string from under the render thread.
std::mutex gPublishLock;
// Owns the strings whose c_str pointers the last PublishButtonLabels passed on; those pointers
// belong to these strings until the next publish assigns over them.
TLabelTable gCurrent;

std::u16string Glyph(char16_t glyph) { return std::u16string(1, glyph); }

// Formats one number into a 16-byte buffer and widens it; "[%03i]" with 7 gives "[007]".
std::u16string Printed(const char* format, int number) {
    char text[16];
    std::snprintf(text, sizeof(text), format, number);
    return Widen(text);
}

}  // namespace

void BuildKeyNameTable() {
    std::call_once(gKeyNamesBuilt, [] { gKeyNames = MakeKeyNames(false); });
}

const std::string& KeyName(int code) {
    BuildKeyNameTable();
    return code >= 0 && code < 256 ? gKeyNames[code] : EmptyName();
}

const std::string& SchemeKeyName(int code) {
    static const TKeyNames names = MakeKeyNames(true);
    return code >= 0 && code < 256 ? names[code] : EmptyName();
}

void PublishButtonLabels(const TLabelTable& labels) {
    std::lock_guard<std::mutex> lock(gPublishLock);
    gCurrent = labels;
    // An empty label is no label: text drawing leaves its character as it is.
    std::array<const char16_t*, kLabelCount> pointers{};
    for (int i = 0; i < kLabelCount; ++i) pointers[i] = gCurrent[i].empty() ? nullptr : gCurrent[i].c_str();
    SetActionLabels(pointers.data());
}

TLabelTable CurrentButtonLabels() {
    std::lock_guard<std::mutex> lock(gPublishLock);
    return gCurrent;
}

// Zero-extends each byte, so ASCII maps to itself and bytes 0x80 to 0xFF become U+0080 to U+00FF.
std::u16string Widen(std::string_view text) {
    std::u16string wide;
    wide.reserve(text.size());
    for (char c : text) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return wide;
}

std::u16string Bracketed(std::u16string_view text) {
    std::u16string label;
    label.reserve(text.size() + 2);
    label += u'[';
    label += text;
    label += u']';
    return label;
}

// The text is copied out before the wrap is destroyed, so the result outlives it.
std::u16string LocalizedText(IInputHost& host, const char* key) {
    CStringWrap* wrap = host.CreateLocalizedString(key);
    if (wrap == nullptr) return {};
    std::u16string text = wrap->text;
    CStringWrap::Destroy(wrap);
    return text;
}

// ---- The labels of each kind ----

void CGameInput_Keyboard::UpdateButtonLabels() {
    TLabelTable labels;
    for (int i = 0; i < kLabelCount; ++i) {
        // The keyboard has no steering label of its own: code 0 makes the movement label the
        // localised "DIK_NOTAVAILABLE" text in brackets. The weapon label shows the binding of
        // ACTION_WEAPON_FIRE.
        const int code = i == LABEL_MOVEMENT      ? 0
                         : i == LABEL_WEAPON_FIRE ? bindings[ACTION_WEAPON_FIRE].code
                                                  : bindings[kLabelActions[i]].code;
        // Mouse buttons and the wheel show their glyph without brackets and skip the name lookup.
        switch (code) {
            case KEY_MOUSE_LEFT:
                labels[i] = Glyph(kGlyphMouseLeft);
                continue;
            case KEY_MOUSE_RIGHT:
                labels[i] = Glyph(kGlyphMouseRight);
                continue;
            case KEY_MOUSE_MIDDLE:
                labels[i] = Glyph(kGlyphMouseMiddle);
                continue;
            case KEY_WHEEL_UP:
                labels[i] = Glyph(kGlyphWheelUp);
                continue;
            case KEY_WHEEL_DOWN:
                labels[i] = Glyph(kGlyphWheelDown);
                continue;
            default:
                break;
        }
        const std::string& name = code == 0 ? std::string("DIK_NOTAVAILABLE") : KeyName(code);
        // One-character names are shown as they are ("[Q]"). Codes without a name show their
        // number ("[090]"), as do codes outside 0 to 255. Other codes show their localised text in
        // brackets.
        if (name.size() == 1)
            labels[i] = Bracketed(Widen(name));
        else if (name.empty())
            labels[i] = Printed("[%03i]", code);
        else
            labels[i] = Bracketed(LocalizedText(Host(), name.c_str()));
    }
    PublishButtonLabels(labels);
}

void CGameInput_Xbox::UpdateButtonLabels() {
    TLabelTable labels;
    for (int i = 0; i < kLabelCount; ++i) {
        // Steering and aiming always show the left and right stick glyphs; other labels map a
        // button index to kGlyphPadA plus the index, so index 2 gives U+F002.
        const int button = i == LABEL_MOVEMENT      ? XBOX_BUTTON_LSTICK
                           : i == LABEL_WEAPON_FIRE ? XBOX_BUTTON_RSTICK
                                                    : bindings[kLabelActions[i]].code;
        // Pad codes come only from the fixed layouts; anything else has no picture.
        if (button >= 0 && button < XBOX_BUTTON_COUNT) labels[i] = Glyph(static_cast<char16_t>(kGlyphPadA + button));
    }
    PublishButtonLabels(labels);
}

void CGameInput_diGamepad::UpdateButtonLabels() {
    IInputHost& host = Host();
    const std::u16string buttonText = LocalizedText(host, "GAMEPADBUTTON");
    const std::u16string axisText = LocalizedText(host, "GAMEPADAXIS");
    const std::u16string hatText = LocalizedText(host, "GAMEPADPOV");
    const std::u16string directionTexts[4] = {
        LocalizedText(host, "CONTROLLER_MOVE_UP"), LocalizedText(host, "CONTROLLER_MOVE_RIGHT"),
        LocalizedText(host, "CONTROLLER_MOVE_DOWN"), LocalizedText(host, "CONTROLLER_MOVE_LEFT")};

    // One control without brackets: "<kind text><number>" and, for a hat, its direction.
    const auto part = [&](int code) -> std::u16string {
        // Buttons are numbered from 1 (code 0 gives the button text followed by "1"). Each hat
        // takes four consecutive codes, one per direction, so hat index 6 gives hat 2 with the
        // third direction text, the down one.
        switch (ClassifyDiCode(code)) {
            case EDiControl::Button:
                return buttonText + Printed("%i", code + 1);
            case EDiControl::Axis:
                return axisText + Printed("%i", code - kDiAxisBase + 1);
            case EDiControl::Hat: {
                const int index = code - kDiHatBase;
                return hatText + Printed("%i", index / 4 + 1) + directionTexts[index % 4];
            }
            case EDiControl::None:
                break;
        }
        return {};
    };
    // Several actions in one label: the distinct controls in action order, joined by "+".
    const auto group = [&](std::initializer_list<int> actions) {
        // Codes that classify as None and repeated codes are skipped, so an axis bound to both up
        // and down appears once; with nothing bound the label is "[]".
        std::u16string label = u"[";
        std::vector<int> seen;
        for (int action : actions) {
            const int code = bindings[action].code;
            if (ClassifyDiCode(code) == EDiControl::None) continue;
            if (std::find(seen.begin(), seen.end(), code) != seen.end()) continue;
            if (!seen.empty()) label += u'+';
            seen.push_back(code);
            label += part(code);
        }
        return label + u"]";
    };

    TLabelTable labels;
    for (int i = 0; i < kLabelCount; ++i) {
        if (i == LABEL_MOVEMENT) {
            labels[i] = group({ACTION_UP, ACTION_DOWN, ACTION_LEFT, ACTION_RIGHT});
        } else if (i == LABEL_WEAPON_FIRE) {
            labels[i] = group({ACTION_FIRE_UP, ACTION_FIRE_DOWN, ACTION_FIRE_LEFT, ACTION_FIRE_RIGHT});
        } else {
            const int code = bindings[kLabelActions[i]].code;
            const EDiControl control = ClassifyDiCode(code);
            // A hat label goes without brackets; an unbound control shows the localised
            // "DIK_NOTAVAILABLE" text in brackets.
            if (control == EDiControl::None)
                labels[i] = Bracketed(LocalizedText(host, "DIK_NOTAVAILABLE"));
            else if (control == EDiControl::Hat)
                labels[i] = part(code);
            else
                labels[i] = Bracketed(part(code));
        }
    }
    PublishButtonLabels(labels);
}
