#pragma once

// Word wrap: where a text must break so that no line is wider than a number of pixels. Lines break at
// white space, between East-Asian characters and after a hyphen, following the line-start and line-end
// rules of the break-rule table (a closing bracket or a small kana may not begin a line, an opening bracket
// or a currency sign may not end one). Widths come from a callback that measures one character.
//
// The settings are a value: every entry takes them as an argument, so wrapping on two threads at once (the
// loading screen lays text out while the main thread does) shares nothing. The global settings and the
// overloads without a settings argument remain for callers that configure the wrap once.

#include <string>
#include <string_view>

// Option bits.
enum : unsigned {
    WORDWRAP_RULES = 1,                   // apply the break-rule table
    WORDWRAP_NO_DEFAULT_CHAR_REPAIR = 2,  // 8-bit entry: leave default characters of the conversion alone
    WORDWRAP_HANGUL_AS_LETTERS = 4,       // Hangul is part of words, not East-Asian
};

// Width of one character in pixels; `context` is the settings' context.
using WordWrapWidthFn = int (*)(char16_t c, void* context);

struct WordWrapSettings {
    unsigned options = WORDWRAP_RULES;
    WordWrapWidthFn width = nullptr;
    void* context = nullptr;
    // The code page of the 8-bit entry. Only 1252 converts; text in any other code page cannot be wrapped.
    // Code page 1252 maps every byte to a character, so the conversion never substitutes the code page's
    // default character and the default-character repair of the 8-bit entry has nothing to do.
    unsigned codePage = 1252;
};

// The program-wide settings (options 1, no callback, code page 1252 at start).
WordWrapSettings& GlobalWordWrapSettings();
void SetWordWrapOptions(unsigned options);
// A plain callback for the global settings.
void SetWordWrapWidthCallback(int (*width)(char16_t c));
void InitWordWrap(unsigned options, unsigned codePage);

// Table lookups by binary search; false when the rules are off or the character is not listed.
bool IsNonBeginningChar(char16_t c, const WordWrapSettings& settings);
bool IsNonEndingChar(char16_t c, const WordWrapSettings& settings);
bool IsEastAsianChar(char16_t c, const WordWrapSettings& settings);
bool IsWrapSpace(char16_t c);
// Whether a line that started at `s` may end just before `p`.
bool CanBreakBefore(const char16_t* p, const char16_t* s, const WordWrapSettings& settings);

// The next line of the zero-terminated text at `s` within `maxWidth` pixels. `*end` gets the line's last
// character (null for an empty line); the result is where the next line starts, null when the text is used
// up. Null with `*end` null without a width callback or for an empty text.
const char16_t* FindNextLineW(const char16_t* s, unsigned maxWidth, const char16_t** end,
                              const WordWrapSettings& settings);
const char16_t* FindNextLineW(const char16_t* s, unsigned maxWidth, const char16_t** end);

// The same for zero-terminated 8-bit text in the settings' code page; positions are byte positions. Text
// past 8191 characters is cut; when no next line is found before the cut, the next line starts at it.
const char* FindNextLineA(const char* s, unsigned maxWidth, const char** end, const WordWrapSettings& settings);
const char* FindNextLineA(const char* s, unsigned maxWidth, const char** end);

// The whole text broken into lines joined by line feeds: each line from its start through its end, an empty
// line for a null end. An empty text gives a single line feed.
std::u16string WrapText(std::u16string_view text, int maxWidth, const WordWrapSettings& settings);
