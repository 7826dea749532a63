#pragma once

// String and path helpers shared by every subsystem: ASCII-only case folding (names in data files are
// compared without regard to the case of A..Z and nothing else), integer text, and Windows-style path
// splitting in which a backslash and a slash both separate directories.

#include <cstdint>
#include <string>
#include <string_view>

// The one case folding of the program: A..Z to a..z and back; every other code unit (bytes above 0x7F,
// UTF-16 units) stays as it is.
constexpr char AsciiToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char AsciiToUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char16_t AsciiToLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Lower-cases (upper-cases) A..Z in place; every other byte (those above 0x7F included) stays.
void StrToLower(std::string& text);
std::string ToLowerCopy(std::string_view text);
void StrToUpper(std::string& text);
std::string ToUpperCopy(std::string_view text);

// Equality folding only A..Z.
constexpr bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiToLower(a[i]) != AsciiToLower(b[i])) return false;
    return true;
}

constexpr bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Case-insensitive comparison folding only A..Z, bytes compared unsigned: <0, 0, >0.
int StrICmp(std::string_view a, std::string_view b);

// a < b without regard to case; the ordering of maps keyed by names.
bool StringLessNoCase(const std::string& a, const std::string& b);

struct CStringLessNoCase {
    bool operator()(const std::string& a, const std::string& b) const { return StrICmp(a, b) < 0; }
};

// Signed decimal text of a 32-bit value (INT_MIN included).
std::string IntToString(std::int32_t value);

// Splits a path into the directory (before the last separator; empty when the separator is the first
// character or missing), the file name without its extension, and the extension (after the last
// point of the file name, without the point). A file name ending in a bare point loses that point.
void SplitPath(std::string_view path, std::string& directory, std::string& name, std::string& extension);

// A drive path ("c:..."), a network path ("\\\\host...") or a path from the root ("/...").
bool IsAbsolutePath(std::string_view path);

bool EndsWith(std::string_view text, std::string_view suffix);

// The form in which the file table keeps paths: lower-cased, backslashes turned into slashes.
std::string ToFileKey(std::string_view path);

// Backslashes turned into slashes, letter case kept: the form that is handed to the file system.
std::string ToSlashes(std::string_view path);
