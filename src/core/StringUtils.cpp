/*
 * Implements the ASCII-only case helpers, the integer text and the path helpers that the header
 * declares. Each copying variant builds a std::string from the view and runs the in-place fold on
 * it. The path functions treat a backslash and a slash alike, and ToFileKey adds the fold on top
 * of ToSlashes' conversion.
 */
#include "core/StringUtils.h"

#include <cstdio>

void StrToLower(std::string& text) {
    for (char& c : text) c = AsciiToLower(c);
}

std::string ToLowerCopy(std::string_view text) {
    std::string out(text);
    StrToLower(out);
    return out;
}

void StrToUpper(std::string& text) {
    for (char& c : text) c = AsciiToUpper(c);
}

std::string ToUpperCopy(std::string_view text) {
    std::string out(text);
    StrToUpper(out);
    return out;
}

// Compares the common prefix folded and unsigned, so the first differing byte decides; when the
// prefix matches, the shorter text sorts first. For example, "abc" against "ABCD" matches on three
// bytes, and 3 < 4 gives -1.
int StrICmp(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Going through unsigned char makes bytes above 0x7F count 128..255, so they sort after
        // every ASCII byte instead of before it as negative values.
        const int ca = static_cast<unsigned char>(AsciiToLower(a[i]));
        const int cb = static_cast<unsigned char>(AsciiToLower(b[i]));
        if (ca != cb) return ca - cb;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool StringLessNoCase(const std::string& a, const std::string& b) { return StrICmp(a, b) < 0; }

std::string IntToString(std::int32_t value) {
    // Sixteen bytes hold the longest result, "-2147483648", which is eleven characters plus the
    // terminator.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
    return buffer;
}

// Example: "data\\maps\\level.01.txt" has its last slash at 9 and its last point at 18, after the
// slash, which gives directory "data\\maps", extension "txt" and name "level.01". With
// "v1.2/readme", the point comes before the slash, so the extension is empty.
void SplitPath(std::string_view path, std::string& directory, std::string& name, std::string& extension) {
    const std::size_t slash = path.find_last_of("\\/");
    const std::size_t point = path.find_last_of('.');
    const bool hasSlash = slash != std::string_view::npos;
    const bool hasPoint = point != std::string_view::npos;

    directory = (hasSlash && slash > 0) ? std::string(path.substr(0, slash)) : std::string();
    extension = (hasPoint && (!hasSlash || point > slash)) ? std::string(path.substr(point + 1)) : std::string();

    std::string_view file = hasSlash ? path.substr(slash + 1) : path;
    // A name that is only an extension, such as ".cfg", ends with an empty name and extension
    // "cfg".
    if (!extension.empty()) {
        file.remove_suffix(extension.size() + 1);
    } else if (!file.empty() && file.back() == '.') {
        file.remove_suffix(1);
    }
    name.assign(file);
}

bool IsAbsolutePath(std::string_view path) {
    if (!path.empty() && path[0] == '/') return true;
    if (path.size() < 2) return false;
    // Only the second character is tested for a drive colon, so "c:file" without a separator also
    // counts as absolute.
    return path[1] == ':' || (path[0] == '\\' && path[1] == '\\');
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Example: "Data\\Maps\\A.TXT" becomes "data/maps/a.txt".
std::string ToFileKey(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        c = (c == '\\') ? '/' : AsciiToLower(c);
    }
    return out;
}

std::string ToSlashes(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}
