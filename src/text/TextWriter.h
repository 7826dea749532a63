#pragma once

// The writers' piece formatting. One call formats one piece and appends it to the output; a piece that
// reaches 65535 units fails a critical soft check and is appended whole all the same (cutting it would lose
// text from a file that replaces its source).

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

inline constexpr std::size_t kWriterPieceLimit = 65536;

// `format` with each "%s" replaced by the next argument and "%%" by "%" (any other "%" stays as it is); with
// `escape` set, "<", ">", "&" and the double quote of the result are written as entities.
void WriteWideFormatted(bool escape, std::u16string& out, std::u16string_view format,
                        std::initializer_list<std::u16string_view> args = {});

// printf-style 8-bit piece, without escaping.
void WriteNarrowFormatted(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A stored text as it is written to a file: every "%%" (doubled when the text was read) becomes one "%".
std::u16string UndoublePercent(std::u16string_view text);
