#pragma once

// Key names and button labels. Texts name the controls through glyph tags: the text system turns the tag
// of an action into one of the code points U+F100 to U+F116, and text drawing replaces each by the label
// the current player device gives that action. The devices fill the 23 labels (UpdateButtonLabels of
// each kind) and publish them here; the key-name table gives the keyboard its key names.

#include "input/GameInput.h"

#include <array>
#include <string>
#include <string_view>

// Glyphs the fonts draw as button pictures: the pad buttons in the order of the XInput button array
// (A, B, X, Y, LB, RB, LT, RT, left stick, right stick, Start, Back), then the mouse.
inline constexpr char16_t kGlyphPadA = 0xF000;
inline constexpr char16_t kGlyphMouseRight = 0xF00C;
inline constexpr char16_t kGlyphMouseMiddle = 0xF00D;
inline constexpr char16_t kGlyphMouseLeft = 0xF00E;
inline constexpr char16_t kGlyphWheelUp = 0xF00F;
inline constexpr char16_t kGlyphWheelDown = 0xF010;
// Label i of the label table is drawn for the character kGlyphLabelBase + i.
inline constexpr char16_t kGlyphLabelBase = 0xF100;

// The labels, in the order of their glyph tags.
inline constexpr int kLabelCount = 23;
enum ELabel : int {
    LABEL_MINE_FIRE = 0,
    LABEL_TORPEDO_FIRE,
    LABEL_TORPEDO_CHANGE,
    LABEL_WEAPON_FIRE,  // the aiming controls: action 8, the right stick, or actions 21 to 24
    LABEL_WEAPON_CHANGE,
    LABEL_BOOST,
    LABEL_CARDS,
    LABEL_SPECIAL_ATTACK,
    LABEL_MOVEMENT,  // the steering controls: none on the keyboard, the left stick, or actions 13 to 16
    LABEL_SQUADRON_COMMANDS,
    LABEL_SQUADRON_UP,
    LABEL_SQUADRON_DOWN,
    LABEL_LEFT,
    LABEL_RIGHT,
    LABEL_UP,
    LABEL_DOWN,
    LABEL_FIRE_LEFT,
    LABEL_FIRE_RIGHT,
    LABEL_FIRE_UP,
    LABEL_FIRE_DOWN,
    LABEL_OK,
    LABEL_CANCEL,
    LABEL_SKIP,
};
// The action each label shows; -1 for the two group labels, which each kind makes in its own way.
// clang-format off
inline constexpr int kLabelActions[kLabelCount] = {
    ACTION_MINE_FIRE, ACTION_TORPEDO_FIRE, ACTION_TORPEDO_CHANGE, -1, ACTION_WEAPON_CHANGE, ACTION_BOOST,
    ACTION_CARDS, ACTION_SPECIAL_ATTACK, -1, ACTION_SQUADRON_COMMANDS, ACTION_SQUADRON_UP, ACTION_SQUADRON_DOWN,
    ACTION_LEFT, ACTION_RIGHT, ACTION_UP, ACTION_DOWN, ACTION_FIRE_LEFT, ACTION_FIRE_RIGHT, ACTION_FIRE_UP,
    ACTION_FIRE_DOWN, ACTION_OK, ACTION_CANCEL, ACTION_SKIP,
};
// clang-format on

using TLabelTable = std::array<std::u16string, kLabelCount>;

// The key-name table: a name per key code, or empty. Digits, letters and punctuation are the character
// itself ("Q", ";"); other keys are named by the key of their localised text ("DIK_SPACE"). Built once.
void BuildKeyNameTable();
const std::string& KeyName(int code);

// The variant of the controls scheme reader: "~" for the grave accent, the print-screen and scroll-lock
// keys named, the numeric pad not, and every other key named by its code in three digits ("042").
const std::string& SchemeKeyName(int code);

// Hands a new label table to text drawing, which takes a copy: the render thread may be expanding a text
// with the previous table while the main thread publishes the next.
void PublishButtonLabels(const TLabelTable& labels);
// The table published last (all empty before the first).
TLabelTable CurrentButtonLabels();

// Label texts, formatted within bounds: "[%s]" around a text, a single glyph, a number in three digits.
std::u16string Widen(std::string_view text);
std::u16string Bracketed(std::u16string_view text);
// The localised text of a key, through the application; empty when the application gives none.
std::u16string LocalizedText(IInputHost& host, const char* key);
