/*
 * Holds one table that pairs each named grammar token with its name as text and the wording syntax
 * errors use for it. TokenTable hands out the whole table, TokenDescription finds one entry by
 * name with a linear scan, and DescribeTokens uses that lookup to rewrite a message word by word,
 * leaving unknown words as they are.
 */
#include "ossel/Tokens.h"

#include <cctype>

#include "ossel/ParserState.h"

namespace ossel {

namespace {

// Stringizes the code's own identifier for the name field, so OSSEL_TOKEN(T_INT, "integer value")
// becomes { T_INT, "T_INT", "integer value" }.
#define OSSEL_TOKEN(tok, desc) \
    { tok, #tok, desc }
// Entries with a null description still count as found by name, but DescribeTokens leaves those
// words unchanged.
const TokenInfo kTokens[] = {
    OSSEL_TOKEN(T_BOOL, "boolean value"),
    OSSEL_TOKEN(T_INT, "integer value"),
    OSSEL_TOKEN(T_FLOAT, "floating point value"),
    OSSEL_TOKEN(T_STRING, "string value"),
    OSSEL_TOKEN(T_IDENT, "identifier"),
    OSSEL_TOKEN(T_DECL_VOID, "'void'"),
    OSSEL_TOKEN(T_DECL_BOOL, "'bool'"),
    OSSEL_TOKEN(T_DECL_INT, "'int'"),
    OSSEL_TOKEN(T_DECL_FLOAT, "'float'"),
    OSSEL_TOKEN(T_DECL_OBJECT, "'object'"),
    OSSEL_TOKEN(T_DECL_STRING, "'string'"),
    OSSEL_TOKEN(T_DECL_CLASS, "class-name"),
    OSSEL_TOKEN(T_NULL, "'NULL'"),
    OSSEL_TOKEN(T_IF, "'if'"),
    OSSEL_TOKEN(T_ELSE, "'else'"),
    OSSEL_TOKEN(T_FOR, "'for'"),
    OSSEL_TOKEN(T_DO, "'do'"),
    OSSEL_TOKEN(T_WHILE, "'while'"),
    OSSEL_TOKEN(T_RETURN, "'return'"),
    OSSEL_TOKEN(T_BREAK, "'break'"),
    OSSEL_TOKEN(T_CONTINUE, "'continue'"),
    OSSEL_TOKEN(T_XOR_ASSIGN, "'^='"),
    OSSEL_TOKEN(T_OR_ASSIGN, "'|='"),
    OSSEL_TOKEN(T_AND_ASSIGN, "'&='"),
    OSSEL_TOKEN(T_SHR_ASSIGN, "'>>='"),
    OSSEL_TOKEN(T_SHL_ASSIGN, "'<<='"),
    OSSEL_TOKEN(T_POW_ASSIGN, "'^^='"),
    OSSEL_TOKEN(T_MOD_ASSIGN, "'%='"),
    OSSEL_TOKEN(T_DIV_ASSIGN, "'/='"),
    OSSEL_TOKEN(T_MUL_ASSIGN, "'*='"),
    OSSEL_TOKEN(T_SUB_ASSIGN, "'-='"),
    OSSEL_TOKEN(T_ADD_ASSIGN, "'+='"),
    OSSEL_TOKEN(T_ASSIGN, "'='"),
    OSSEL_TOKEN(T_CONDITION_OP, nullptr),
    OSSEL_TOKEN(T_LOGICAL_OR, "'||'"),
    OSSEL_TOKEN(T_LOGICAL_AND, "'&&'"),
    OSSEL_TOKEN(T_NEQ, "'!='"),
    OSSEL_TOKEN(T_EQ, "'=='"),
    OSSEL_TOKEN(T_GEQ, "'>='"),
    OSSEL_TOKEN(T_GT, "'>'"),
    OSSEL_TOKEN(T_LEQ, "'<='"),
    OSSEL_TOKEN(T_LT, "'<'"),
    OSSEL_TOKEN(T_SHR, "'>>'"),
    OSSEL_TOKEN(T_SHL, "'<<'"),
    OSSEL_TOKEN(T_POW, "'^^'"),
    OSSEL_TOKEN(T_CAST, nullptr),
    OSSEL_TOKEN(T_LOGICAL_NOT, "'!'"),
    OSSEL_TOKEN(T_NEG, "'-'"),
    OSSEL_TOKEN(T_DEC, "'--'"),
    OSSEL_TOKEN(T_INC, "'++'"),
    OSSEL_TOKEN(T_POST, nullptr),
    OSSEL_TOKEN(T_PARENTHESIS, nullptr),
};
#undef OSSEL_TOKEN

// The cast to unsigned char keeps bytes above 127 from reaching isalnum as negative values, which
// is undefined behaviour.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

// The count is the array's element count; count must point to writable storage because it is
// written without a check.
const TokenInfo* TokenTable(int* count) {
    *count = static_cast<int>(sizeof(kTokens) / sizeof(kTokens[0]));
    return kTokens;
}

const char* TokenDescription(std::string_view name) {
    // Compares the view against each C string name; the first match wins, and no match returns
    // null.
    for (const TokenInfo& t : kTokens)
        if (name == t.name) return t.description;
    return nullptr;
}

// For example, "unexpected T_INT, expecting T_IDENT" becomes "unexpected integer value, expecting
// identifier", while "T_FOO" or "XT_INT" is copied unchanged.
std::string DescribeTokens(std::string_view text) {
    std::string out;
    // Descriptions are often longer than the names they replace, so this reserves a little extra;
    // the string still grows if more is needed.
    out.reserve(text.size() + 32);
    size_t i = 0;
    while (i < text.size()) {
        // Characters that are not word characters, such as spaces, commas and quotes, are copied
        // one at a time.
        if (!IsWordChar(text[i])) {
            out += text[i++];
            continue;
        }
        size_t end = i;
        while (end < text.size() && IsWordChar(text[end])) ++end;
        std::string_view word = text.substr(i, end - i);
        // A lookup runs only for words that start with "T_" and have at least one more character,
        // so a bare "T_" stays as it is.
        const char* description = word.size() > 2 && word.substr(0, 2) == "T_" ? TokenDescription(word) : nullptr;
        if (description)
            out += description;
        else
            out += word;
        i = end;
    }
    return out;
}

}  // namespace ossel
