/*
 * Splits NUL-terminated configuration text into tokens. Each Next call skips blanks and comments,
 * returns one token and leaves its value in members that the accessors read until the following
 * call. Line feeds are tokens of their own, and line_ also counts those passed inside block
 * comments. Failures go through Fail, which stores the message with the current line. Numbers and
 * identifiers share start characters, so ScanNumberOrIdent measures both and keeps the longer.
 */
#include "core/ConfigScanner.h"

#include "core/ConfigValue.h"

#include <climits>
#include <cstdio>

namespace {

// Bit flags: a character may carry several, and Is tests for any of the bits asked for.
enum : unsigned char { DIGIT = 1, IDENT_START = 2, IDENT_PART = 4 };

struct CharClasses {
    unsigned char bits[256] = {};
    constexpr CharClasses() {
        for (int c = '0'; c <= '9'; ++c) bits[c] = DIGIT | IDENT_PART;
        for (int c = 'A'; c <= 'Z'; ++c) bits[c] = IDENT_START | IDENT_PART;
        for (int c = 'a'; c <= 'z'; ++c) bits[c] = IDENT_START | IDENT_PART;
        // Because '.', '-' and '_' may start an identifier, the same text can read as a number or
        // a name, as "-5" or ".5" can.
        for (int c : {'_', '.', '-'}) bits[c] = IDENT_START | IDENT_PART;
    }
};
constexpr CharClasses kClasses;

// The cast to unsigned char makes bytes 0x80..0xFF index the table instead of going negative.
// Those bytes carry no bits, so outside strings they are unrecognized.
inline bool Is(char c, unsigned char what) { return kClasses.bits[static_cast<unsigned char>(c)] & what; }

inline const char* SkipDigits(const char* p) {
    while (Is(*p, DIGIT)) ++p;
    return p;
}

// The end of an exponent starting at p, or p itself when there is none.
const char* MatchExponent(const char* p) {
    if (*p != 'e' && *p != 'E') return p;
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    const char* digits = SkipDigits(q);
    // The exponent needs a digit. In "2e+" nothing after the '2' matches, so p is returned and the
    // 'e' is left for the next token.
    return digits == q ? p : digits;
}

}  // namespace

CConfigScanner::CConfigScanner(const char* text) : p_(text ? text : "") {}

CConfigScanner::Token CConfigScanner::Fail(std::string message) {
    error_ = std::move(message);
    errorLine_ = line_;
    return TOKEN_ERROR;
}

CConfigScanner::Token CConfigScanner::Next() {
    for (;;) {
        char c = *p_;
        switch (c) {
            case '\0':
                return TOKEN_END;
            case ' ':
            case '\t':
            // '\r' is skipped, so a CR LF line end gives a single TOKEN_ENDL.
            case '\r':
                ++p_;
                continue;
            case '\n':
                ++p_;
                ++line_;
                return TOKEN_ENDL;
            case '/':
                if (p_[1] == '*') {
                    p_ += 2;
                    SkipBlockComment();
                    continue;
                }
                if (p_[1] == '/') {
                    while (*p_ && *p_ != '\n') ++p_;
                    continue;
                }
                break;
            case '=':
            case '{':
            case '}':
            case '[':
            case ']':
                ++p_;
                char_ = c;
                return TOKEN_CHAR;
            case '"':
                ++p_;
                return ScanString();
            default:
                if (Is(c, DIGIT | IDENT_START)) return ScanNumberOrIdent();
                break;
        }
        char message[48];
        std::snprintf(message, sizeof message, "Unrecognized character '%c' (0x%X).", c,
                      static_cast<unsigned>(static_cast<unsigned char>(c)));
        return Fail(message);
    }
}

void CConfigScanner::SkipBlockComment() {
    // The end of the text inside a comment simply ends the token stream.
    for (; *p_; ++p_) {
        if (*p_ == '\n') {
            // Line feeds inside the comment are counted but give no TOKEN_ENDL, so the text on
            // both sides of a multi-line comment stays on one logical line.
            ++line_;
        } else if (*p_ == '*' && p_[1] == '/') {
            p_ += 2;
            return;
        }
    }
}

CConfigScanner::Token CConfigScanner::ScanString() {
    buffer_.clear();
    for (;;) {
        const char* run = p_;
        while (*p_ && *p_ != '\\' && *p_ != '"' && *p_ != '\n') ++p_;
        buffer_.append(run, p_ - run);
        switch (*p_) {
            case '\0':
                return TOKEN_END;  // the parser reports the unexpected end
            case '"':
                ++p_;
                // text() stays valid only until the next string token, which clears buffer_.
                text_ = buffer_.data();
                textLength_ = buffer_.size();
                return TOKEN_STRING;
            case '\n':
                ++p_;
                ++line_;
                // line_ is advanced before Fail, so the recorded line is the one following the
                // string.
                return Fail("Unterminated string constant.");
            default:
                break;  // a backslash
        }
        char escaped = p_[1];
        if (escaped == '\0') {  // a backslash that ends the text is dropped
            ++p_;
            continue;
        }
        if (Is(escaped, DIGIT)) return Fail("Bad escape sequence");
        switch (escaped) {
            case 'n':
                buffer_ += '\n';
                break;
            case 't':
                buffer_ += '\t';
                break;
            case 'r':
                buffer_ += '\r';
                break;
            case 'b':
                buffer_ += '\b';
                break;
            case 'f':
                buffer_ += '\f';
                break;
            default:
                buffer_ += escaped;
                break;  // an escaped line feed does not count as a new line
        }
        p_ += 2;
    }
}

CConfigScanner::Token CConfigScanner::ScanNumberOrIdent() {
    const char* start = p_;

    const char* identEnd = start;
    if (Is(*start, IDENT_START)) {
        identEnd = start + 1;
        while (Is(*identEnd, IDENT_PART)) ++identEnd;
    }

    // Integer: -?[0-9]+. Float: -?([0-9]+\.[0-9]*|\.[0-9]+)exponent? or -?[0-9]+exponent.
    const char* digits = start + (*start == '-' ? 1 : 0);
    const char* digitsEnd = SkipDigits(digits);
    // When no digits follow the optional sign, intEnd stays at start, meaning there is no integer.
    const char* intEnd = digitsEnd != digits ? digitsEnd : start;
    const char* floatEnd = start;
    if (digitsEnd != digits) {
        if (*digitsEnd == '.') {
            floatEnd = MatchExponent(SkipDigits(digitsEnd + 1));
        } else {
            const char* exponentEnd = MatchExponent(digitsEnd);
            if (exponentEnd != digitsEnd) floatEnd = exponentEnd;
        }
    } else if (*digits == '.' && Is(digits[1], DIGIT)) {
        floatEnd = MatchExponent(SkipDigits(digits + 1));
    }

    const char* numberEnd = floatEnd > intEnd ? floatEnd : intEnd;
    // Longest match wins, and a tie goes to the number. "-0" is two characters either way and
    // becomes an int; "-5abc" is five characters as an identifier against two as an int, so it
    // stays an identifier. A token that starts with a digit has identEnd at start, so "12abc"
    // gives int 12 and then identifier "abc".
    if (numberEnd != start && numberEnd >= identEnd) {
        p_ = numberEnd;
        if (floatEnd > intEnd) {
            // The token is a complete decimal number, so the conversion stops exactly at its end.
            float_ = static_cast<float>(ConfigTextToDouble(start));
            return TOKEN_FLOAT;
        }
        // Out-of-range digits saturate: "99999999999" gives INT32_MAX.
        int_ = ConfigTextToInt(start);
        return TOKEN_INT;
    }
    p_ = identEnd;
    // Points into the scanned text with no terminator; textLength() bounds it.
    text_ = start;
    textLength_ = static_cast<std::size_t>(identEnd - start);
    return TOKEN_IDENT;
}
