#pragma once

// How the text subsystem measures text in a font. Fonts belong to the rendering subsystem, which installs
// its implementation at start-up; until then nothing can be measured and wrapping leaves texts whole.

#include <string_view>

class ITextMeasure {
public:
    virtual ~ITextMeasure() = default;
    // Pixel width of the widest line of `text` (lines end at a line feed or a carriage return) in the font of
    // index `font`.
    virtual int GetWideTextWidth(std::u16string_view text, int font) = 0;
    // Width of one character; must equal GetWideTextWidth of the one-character text, which is what the
    // default measures. A font with a direct glyph-advance lookup overrides it.
    virtual int GetCharWidth(char16_t c, int font) { return GetWideTextWidth(std::u16string_view(&c, 1), font); }
};

// The installed measurer, or null.
ITextMeasure* GetTextMeasure();
// Installs a measurer (null removes it); the caller keeps ownership and keeps it alive while installed.
void SetTextMeasure(ITextMeasure* measure);
