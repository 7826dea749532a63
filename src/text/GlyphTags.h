#pragma once

// Glyph tags: the names in braces by which localised texts refer to pad buttons, mouse buttons and game
// actions ("{A}", "{TORPEDO_FIRE}"). Storing a text turns each tag into one private-use character: the
// fonts draw the button and mouse codes U+F000..U+F010 as glyphs of their own, and text drawing replaces
// an action code U+F100 + i by the current label of action i.

#include <functional>
#include <map>
#include <string>
#include <string_view>

// The code of a tag that is not in the map (it is also the code of MOUSE_RIGHT).
inline constexpr char16_t kUnknownGlyphTag = u'\xF00C';
inline constexpr char16_t kFirstActionGlyph = u'\xF100';
inline constexpr int kActionTagCount = 23;

// The action names by action index; the label table of the input devices uses the same order.
extern const char16_t* const kActionTagNames[kActionTagCount];

// Tag name (exact, case-sensitive) -> code.
using GlyphTagMap = std::map<std::u16string, char16_t, std::less<>>;

// The one map, built with its 40 rows on first use, so that no text can be stored before it exists.
GlyphTagMap& GetGlyphTagMap();
// Inserts the 40 rows into `map`.
void BuildGlyphTagMap(GlyphTagMap& map);
// Inserts or overwrites one row of the map.
void SetGlyphTag(std::u16string_view name, char16_t code);
// The code of a tag name; kUnknownGlyphTag when the name is not in the map.
char16_t LookupGlyphTag(std::u16string_view name);
