// The scanner's token codes and their descriptions.
//
// The codes themselves are declared once, by the grammar (Parser.y), which gives them the numbers
// 258.. in declaration order; this table adds the text that syntax errors print for each named token.
#pragma once

#include <string>
#include <string_view>

namespace ossel {

struct TokenInfo {
    int code;                 // the grammar's token code
    const char* name;         // "T_BOOL"
    const char* description;  // "boolean value"; null for tokens that error texts never rename
};

// Every named token, in code order.
const TokenInfo* TokenTable(int* count);

// The description of a token name ("T_INT" -> "integer value"); null when it has none.
const char* TokenDescription(std::string_view name);

// Replaces every word that begins with "T_" (a maximal run of letters, digits and '_') by its
// description; words without one stay as they are.
std::string DescribeTokens(std::string_view text);

}  // namespace ossel
