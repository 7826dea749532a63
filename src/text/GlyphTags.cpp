/*
 * Keeps the single map from glyph tag names to private-use characters. It is built lazily from 17
 * button and mouse rows plus 23 action names, 40 rows in all. SetGlyphTag can add to or overwrite
 * the map, and LookupGlyphTag reads it.
 */
#include "text/GlyphTags.h"

namespace {

struct GlyphTagRow {
    const char16_t* name;
    char16_t code;
};

// Seventeen rows with consecutive codes U+F000..U+F010; together with the 23 action names they
// make the map's 40 rows.
constexpr GlyphTagRow kButtonTags[] = {
    {u"A", u'\xF000'},
    {u"B", u'\xF001'},
    {u"X", u'\xF002'},
    {u"Y", u'\xF003'},
    {u"LB", u'\xF004'},
    {u"RB", u'\xF005'},
    {u"LT", u'\xF006'},
    {u"RT", u'\xF007'},
    {u"L", u'\xF008'},
    {u"R", u'\xF009'},
    {u"ST", u'\xF00A'},
    {u"BA", u'\xF00B'},
    {u"MOUSE_RIGHT", u'\xF00C'},
    {u"MOUSE_MIDDLE", u'\xF00D'},
    {u"MOUSE_LEFT", u'\xF00E'},
    {u"MOUSE_WHEEL_UP", u'\xF00F'},
    {u"MOUSE_WHEEL_DOWN", u'\xF010'},
};

}  // namespace

const char16_t* const kActionTagNames[kActionTagCount] = {
    u"MINE_FIRE",   u"TORPEDO_FIRE",  u"TORPEDO_CHANGE", u"WEAPON_FIRE", u"WEAPON_CHANGE",
    u"BOOST",       u"CARDS",         u"SPECIAL_ATTACK", u"MOVEMENT",    u"SQUADRON_COMMANDS",
    u"SQUADRON_UP", u"SQUADRON_DOWN", u"LEFT",           u"RIGHT",       u"UP",
    u"DOWN",        u"FIRE_LEFT",     u"FIRE_RIGHT",     u"FIRE_UP",     u"FIRE_DOWN",
    u"OK",          u"CANCEL",        u"SKIP",
};

void BuildGlyphTagMap(GlyphTagMap& map) {
    for (const GlyphTagRow& row : kButtonTags) map[row.name] = row.code;
    // Action i gets kFirstActionGlyph + i; for example TORPEDO_FIRE, index 1, becomes U+F101.
    for (int i = 0; i < kActionTagCount; ++i) map[kActionTagNames[i]] = static_cast<char16_t>(kFirstActionGlyph + i);
}

GlyphTagMap& GetGlyphTagMap() {
    // A function-local static is built once, on the first call, by the lambda.
    static GlyphTagMap map = [] {
        GlyphTagMap m;
        BuildGlyphTagMap(m);
        return m;
    }();
    return map;
}

void SetGlyphTag(std::u16string_view name, char16_t code) {
    GlyphTagMap& map = GetGlyphTagMap();
    // The transparent std::less<> comparator lets a string_view be looked up without building a
    // temporary string; a new key is only allocated when the name is absent.
    auto it = map.find(name);
    if (it != map.end())
        it->second = code;
    else
        map.emplace(std::u16string(name), code);
}

char16_t LookupGlyphTag(std::u16string_view name) {
    const GlyphTagMap& map = GetGlyphTagMap();
    auto it = map.find(name);
    return it != map.end() ? it->second : kUnknownGlyphTag;
}
