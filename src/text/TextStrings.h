#pragma once

// Conversions between the narrow texts of ids and file names and the wide (UTF-16) texts shown to the
// player. Ids are narrow strings made from wide text by keeping the low 8 bits of every character; widening
// turns each byte into the character of the same value. Neither conversion interprets a code page.

#include <cstddef>
#include <string>
#include <string_view>

std::string WideToNarrow(std::u16string_view text);
std::u16string NarrowToWide(std::string_view text);

// Copies a zero-terminated wide text, or at most `count` characters of it, into an 8-bit buffer of
// `capacity` bytes the same way, and zero-terminates it; a longer text is cut to capacity - 1 characters.
// Returns the characters written (without the zero). Nothing is written when capacity is 0.
std::size_t CopyWideToNarrow(char* out, std::size_t capacity, const char16_t* text);
std::size_t CopyWideToNarrow(char* out, std::size_t capacity, const char16_t* text, std::size_t count);

// UTF-8 (as the XML reader delivers names and values) to UTF-16; a malformed sequence gives U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// Equality ignoring the case of the ASCII letters only.
bool EqualsNoCaseAscii(std::string_view a, std::string_view b);
bool EqualsNoCaseAscii(std::u16string_view a, std::string_view b);

// True when some byte of the text is a lower-case ASCII letter.
bool HasLowerCaseAscii(std::string_view text);
