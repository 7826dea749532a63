// Text measuring of the application object: the widest line or the height of a text in one of the loaded
// fonts. The loading-screen thread measures while the main thread does, so every line is measured from
// its own copy; nothing here is shared between calls.

#include "app/App.h"
#include "core/Check.h"
#include "text/StringWrap.h"

namespace {

// Calls `measure` with each line of `text` (zero-terminated copy). A line ends at LF, CR or the end of
// the text; the breaks after it are skipped together, so they never make empty lines.
template <class Char, class Measure>
void ForEachLine(std::basic_string_view<Char> text, Measure&& measure) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = i;
        while (end < text.size() && text[end] != Char(10) && text[end] != Char(13)) ++end;
        measure(std::basic_string<Char>(text.substr(i, end - i)));
        i = end;
        while (i < text.size() && (text[i] == Char(10) || text[i] == Char(13))) ++i;
    }
}

}  // namespace

CBitmapFont* CApp::FontAt(int font) const {
    // The index comes from scripts: anything outside the list measures nothing.
    if (!(SOFT_CHECK(REPORT_TRIVIAL, font >= 0 && static_cast<std::size_t>(font) < fonts.size())
          << "font index " << font << " outside the " << fonts.size() << " loaded fonts")
             .Ok())
        return nullptr;
    return fonts[static_cast<std::size_t>(font)].get();
}

int CApp::GetStringWidth(const std::string& text, int font) {
    const CBitmapFont* f = FontAt(font);
    if (f == nullptr) return 0;
    float widest = 0;
    ForEachLine(std::string_view(text), [&](const std::string& line) {
        float w = 0;
        MeasureText(line.c_str(), f->glyphTable, &w, nullptr);
        if (w > widest) widest = w;
    });
    return static_cast<int>(widest);
}

int CApp::GetWideTextWidth(std::u16string_view text, int font) {
    const CBitmapFont* f = FontAt(font);
    if (f == nullptr) return 0;
    float widest = 0;
    ForEachLine(text, [&](const std::u16string& line) {
        float w = 0;
        MeasureTextW(line.c_str(), f->glyphTable, &w, nullptr);
        if (w > widest) widest = w;
    });
    return static_cast<int>(widest);
}

int CApp::GetStringHeight(const std::string& text, int font) {
    const CBitmapFont* f = FontAt(font);
    if (f == nullptr) return 0;
    float h = 0;
    MeasureText(text.c_str(), f->glyphTable, nullptr, &h);
    return static_cast<int>(h);
}

int CApp::GetWideTextHeight(int font, std::u16string_view text) {
    const CBitmapFont* f = FontAt(font);
    if (f == nullptr) return 0;
    float h = 0;
    MeasureTextW(std::u16string(text).c_str(), f->glyphTable, nullptr, &h);
    return static_cast<int>(h);
}

int CApp::GetStringWrapWidth(CStringWrap* wrap, int font) {
    if (wrap == nullptr) return 0;
    const int width = GetWideTextWidth(wrap->text, font);
    CStringWrap::Destroy(wrap);
    return width;
}

int CApp::GetStringWrapHeight(CStringWrap* wrap, int font) {
    if (wrap == nullptr) return 0;
    const int height = GetWideTextHeight(font, wrap->text);
    CStringWrap::Destroy(wrap);
    return height;
}

int CApp::GetStringWrapHeightNewLined(CStringWrap* wrap, int width, int font) {
    if (wrap == nullptr) return 0;
    // Wrapped with this object's fonts, whatever measurer is installed for the text subsystem.
    const std::u16string wrapped = wrap->GetWrapped(width, font, *this);
    CStringWrap::Destroy(wrap);
    return GetWideTextHeight(font, wrapped);
}
