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
// `escape` set, "<", ">", "&" and the double quote of the result are written as entities, and tab, line feed
// and carriage return as character references (a parser turns them into spaces when they stand raw in an
// attribute value).
void WriteWideFormatted(bool escape, std::u16string& out, std::u16string_view format,
                        std::initializer_list<std::u16string_view> args = {});

// printf-style 8-bit piece, without escaping.
void WriteNarrowFormatted(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A stored text as it is written to a file: every "%%" (doubled when the text was read) becomes one "%".
std::u16string UndoublePercent(std::u16string_view text);

// The position of the first character that an XML 1.0 document cannot hold, even as a character reference:
// a C0 control other than tab, line feed and carriage return, U+FFFE, U+FFFF, or a surrogate that is not
// half of a pair. npos when there is none.
std::size_t FindCharacterXmlCannotHold(std::u16string_view text);

// The text a comment is written with between "<!-- " and " -->", which is what a parser reads back from it
// (less those two spaces): line ends as a parser normalises them (carriage return and line feed, or a lone
// carriage return, become one line feed), and a space between two dashes and after a final dash, since XML
// forbids "--" inside a comment and a "-" right before its end.
std::u16string XmlCommentText(std::u16string_view comment);
