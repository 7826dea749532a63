/*
 * Turns a control-scheme configuration text into one player's pad record and a table of button
 * labels. LoadControlScheme finds "<scheme>.cntrl" through the directory loader, reads it into
 * memory and hands the text to ApplyControlScheme. ApplyControlScheme parses the text and walks
 * its properties in file order. Each property names a command, and its value is looked up among
 * the pad and mouse buttons or, once a KEYBOARD entry has been seen, among the scheme key names.
 * The number found goes into the command's field of the record and a glyph or text label into the
 * command's slot, and the labels are published only when every entry resolves.
 */
#include "input/ControlScheme.h"

#include "core/Check.h"
#include "core/ConfigParser.h"
#include "core/DirLoader.h"
#include "core/Exceptions.h"
#include "core/StringUtils.h"
#include "input/ButtonLabels.h"
#include "input/InputHost.h"
#include "input/XboxGamepadInput.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace {

// Players 0 to 3; both entry points reject any other index before touching the host.
constexpr int kPlayers = 4;

// Scheme buttons: the pad's 12, then the mouse, numbered as their glyphs.
struct TSchemeButton {
    // Upper case, because callers upper-case the scheme value before FindButton compares it
    // exactly.
    const char* name;
    // Stored in the pad record and added to kGlyphPadA for the label, e.g. BUTTON_LB gives 4 and
    // the glyph kGlyphPadA + 4.
    int number;
};
// clang-format off
constexpr TSchemeButton kSchemeButtons[] = {
    {"BUTTON_A", 0}, {"BUTTON_B", 1}, {"BUTTON_X", 2}, {"BUTTON_Y", 3}, {"BUTTON_LB", 4}, {"BUTTON_RB", 5},
    {"BUTTON_LT", 6}, {"BUTTON_RT", 7}, {"BUTTON_LS", 8}, {"BUTTON_RS", 9}, {"BUTTON_START", 10},
    {"BUTTON_BACK", 11}, {"DIK_MOUSE_RIGHT", 12}, {"DIK_MOUSE_MIDDLE", 13}, {"DIK_MOUSE_LEFT", 14},
    {"DIK_MOUSE_WHEEL_UP", 15}, {"DIK_MOUSE_WHEEL_DOWN", 16},
};
// clang-format on

// Commands: the field of the pad record they set (none for CMD_SKIP) and their label.
struct TSchemeCommand {
    const char* name;
    // Member pointer into the pad record that receives the button or key number; null means the
    // command only gets a label.
    std::int32_t CXboxGamepadInput::*field;
    // Index into the label table that ApplyControlScheme fills.
    int label;
};
// clang-format off
constexpr TSchemeCommand kSchemeCommands[] = {
    {"CMD_MINE_FIRE", &CXboxGamepadInput::CMD_MINE_FIRE, LABEL_MINE_FIRE},
    {"CMD_TORPEDO_FIRE", &CXboxGamepadInput::CMD_TORPEDO_FIRE, LABEL_TORPEDO_FIRE},
    {"CMD_TORPEDO_CHANGE", &CXboxGamepadInput::CMD_TORPEDO_CHANGE, LABEL_TORPEDO_CHANGE},
    {"CMD_WEAPONFIRE", &CXboxGamepadInput::CMD_PRIMARYFIRE, LABEL_WEAPON_FIRE},
    {"CMD_WEAPON_CHANGE", &CXboxGamepadInput::CMD_WEAPON_CHANGE, LABEL_WEAPON_CHANGE},
    {"CMD_BOOST", &CXboxGamepadInput::CMD_BOOST, LABEL_BOOST},
    {"CMD_CARDS", &CXboxGamepadInput::CMD_CARDS, LABEL_CARDS},
    {"CMD_SPECIAL_ATTACK", &CXboxGamepadInput::CMD_SPECIAL_ATTACK, LABEL_SPECIAL_ATTACK},
    {"CMD_SQUADRON_COMMANDS", &CXboxGamepadInput::CMD_SQUADRON_COMMANDS, LABEL_SQUADRON_COMMANDS},
    {"CMD_SQUADRON_UP", &CXboxGamepadInput::CMD_SQUADRON_UP, LABEL_SQUADRON_UP},
    {"CMD_SQUADRON_DOWN", &CXboxGamepadInput::CMD_SQUADRON_DOWN, LABEL_SQUADRON_DOWN},
    {"CMD_LEFT", &CXboxGamepadInput::CMD_LEFT, LABEL_LEFT},
    {"CMD_RIGHT", &CXboxGamepadInput::CMD_RIGHT, LABEL_RIGHT},
    {"CMD_UP", &CXboxGamepadInput::CMD_UP, LABEL_UP},
    {"CMD_DOWN", &CXboxGamepadInput::CMD_DOWN, LABEL_DOWN},
    {"CMD_SKIP", nullptr, LABEL_SKIP},
};
// The labels a scheme starts from: the pad's pictures for the first 15, the rest empty.
constexpr char16_t kDefaultGlyphs[] = {
    0xF005, 0xF007, 0xF001, 0xF009, 0xF000, 0xF006, 0xF00B, 0xF003, 0xF008, 0xF004,
    0xF00C, 0xF00D, 0xF00E, 0xF00F, 0xF010,
};
// clang-format on

const TSchemeButton* FindButton(std::string_view name) {
    // Linear, exact, case-sensitive match against the upper-case table names; the first hit wins.
    for (const TSchemeButton& button : kSchemeButtons)
        if (name == button.name) return &button;
    return nullptr;
}

const TSchemeCommand* FindCommand(std::string_view name) {
    for (const TSchemeCommand& command : kSchemeCommands)
        if (name == command.name) return &command;
    return nullptr;
}

// The key code of a scheme key name; 0 when none has it.
int FindSchemeKey(const std::string& name) {
    // Tries every code from 1 to 255 through SchemeKeyName and returns the first whose name
    // matches, so code 0 can serve as the not-found answer.
    for (int code = 1; code < 256; ++code)
        if (SchemeKeyName(code) == name) return code;
    return 0;
}

bool IsLetterOrDigit(const std::string& name) {
    // The value is upper-cased first, so a scheme's "q" arrives here as "Q" and qualifies.
    return name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'));
}

// The codes the keyboard defaults use for the mouse: 240 left button, 241 right, 243 wheel up, 244
// wheel down.
bool IsMouseKey(int code) { return code >= 240 && code <= 244; }

struct SectionDeleter {
    // Frees the parsed tree on every return, including the early false returns inside the loop.
    void operator()(CConfigSection* section) const { DeleteConfigSection(section); }
};

}  // namespace

bool ApplyControlScheme(IInputHost& host, const char* text, const std::string& fileName, int player) {
    // Checked before parsing, so an invalid player never reaches GetGamepadRecord.
    if (player < 0 || player >= kPlayers) return false;
    std::unique_ptr<CConfigSection, SectionDeleter> root;
    try {
        root.reset(ParseConfig(text));
    } catch (CConfigParseError& error) {
        // The error is given the scheme's file name so that its report names the scheme, then
        // rethrown.
        error.fileName = fileName;
        throw;
    }

    CXboxGamepadInput& record = host.GetGamepadRecord(player);
    // Keyboard mode is reset for each scheme. Fields of commands the scheme does not name keep
    // their previous values, and a false return leaves the fields set so far in place while
    // publishing no labels.
    record.useKeyboard = false;
    TLabelTable labels;
    // Each label slot starts as one pad glyph; slots past these defaults start empty.
    for (std::size_t i = 0; i < std::size(kDefaultGlyphs); ++i) labels[i] = std::u16string(1, kDefaultGlyphs[i]);

    CConfigPropertyRange entries = root->GetPropertyRange();
    while (const CConfigProperty* entry = NextConfigProperty(entries)) {
        // Upper-casing makes command names case-insensitive.
        const std::string name = ToUpperCopy(entry->name);
        // The value of KEYBOARD is ignored. The entry switches mode only for the entries after it,
        // so "KEYBOARD = 1" above "CMD_BOOST = Q" makes Q a key.
        if (name == "KEYBOARD") {
            record.useKeyboard = true;
            continue;
        }
        const TSchemeCommand* command = FindCommand(name);
        // An unknown command is reported and abandons the whole scheme.
        if (!SOFT_CHECK_SITE(REPORT_TRIVIAL, command != nullptr, "cmdIt!=commands.end()", __FILE__, __LINE__).Ok())
            return false;
        // Only the first value of an entry is used.
        const std::string value = ToUpperCopy(entry->GetValue(0).ToString());
        int number = 0;
        std::u16string label;
        if (record.useKeyboard) {
            // Zero is the not-found answer, so an unknown key name fails the check below.
            number = FindSchemeKey(value);
            if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, number != 0, "buttonId!=0", __FILE__, __LINE__)
                  << "Unknown key name in scheme: \"" << value << "\"")
                     .Ok())
                return false;
            if (IsMouseKey(number)) {
                // The mouse keys are named as the scheme's mouse buttons, whose glyphs they take.
                const TSchemeButton* button = FindButton(value);
                // A mouse key whose name is not also a scheme button name keeps an empty label.
                // For example, DIK_MOUSE_LEFT is number 14 and gets the glyph kGlyphPadA + 14.
                if (button != nullptr) label = std::u16string(1, static_cast<char16_t>(kGlyphPadA + button->number));
            } else {
                // A single letter or digit is shown as itself. Any other key name is looked up as
                // a localised text whose key is that name, and the result is bracketed either way.
                label = Bracketed(IsLetterOrDigit(value) ? Widen(value) : LocalizedText(host, value.c_str()));
            }
        } else {
            const TSchemeButton* button = FindButton(value);
            if (!SOFT_CHECK_SITE(REPORT_TRIVIAL, button != nullptr, "btnIt!=buttons.end()", __FILE__, __LINE__).Ok())
                return false;
            number = button->number;
            label = std::u16string(1, static_cast<char16_t>(kGlyphPadA + number));
        }
        // CMD_SKIP has no field and only gets a label. If a command appears twice, the later entry
        // overwrites the earlier one.
        if (command->field != nullptr) record.*(command->field) = number;
        labels[command->label] = std::move(label);
    }
    // Reached only when every entry resolved.
    PublishButtonLabels(labels);
    return true;
}

bool LoadControlScheme(IInputHost& host, CDirLoader& loader, const std::string& schemeName, int player) {
    if (player < 0 || player >= kPlayers) return false;
    // The extension is always appended, so schemeName is given without it.
    const std::string fileName = schemeName + ".cntrl";
    const CFileHandle file = loader.FindFile(fileName);
    if (!file.Valid()) return false;
    void* data = nullptr;
    const std::int32_t length = LoadFileIntoMemory(&loader, &data, true, INT32_MAX, 0, file);
    // The loaded buffer is owned from here on, so it is freed on every return below, including a
    // negative length.
    const std::unique_ptr<std::uint8_t[]> bytes(static_cast<std::uint8_t*>(data));
    if (length < 0) return false;
    // An empty file may come back without a buffer: it is an empty scheme.
    const char* text = bytes ? reinterpret_cast<const char*>(bytes.get()) : "";
    return ApplyControlScheme(host, text, fileName, player);
}
