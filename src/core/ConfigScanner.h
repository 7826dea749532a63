#pragma once

// The scanner of the configuration text. Longest match throughout: among matches of equal length a
// number wins over an identifier, so "-0" and ".5" are numbers while "-5abc", "-1.2.3" and "-x" are
// identifiers.

#include <cstddef>
#include <cstdint>
#include <string>

class CConfigScanner {
public:
    enum Token {
        TOKEN_END,  // the terminating zero (also inside a string or a block comment)
        TOKEN_INT,
        TOKEN_FLOAT,
        TOKEN_STRING,  // text(): the characters with escapes resolved
        TOKEN_IDENT,   // text(): a view into the scanned text
        TOKEN_ENDL,
        TOKEN_CHAR,   // one of = { } [ ], in character()
        TOKEN_ERROR,  // errorMessage() and errorLine() tell what
    };

    // The text must stay alive and NUL-terminated while it is scanned.
    explicit CConfigScanner(const char* text);

    Token Next();

    std::int32_t line() const { return line_; }
    std::int32_t intValue() const { return int_; }
    float floatValue() const { return float_; }
    char character() const { return char_; }
    const char* text() const { return text_; }
    std::size_t textLength() const { return textLength_; }

    const std::string& errorMessage() const { return error_; }
    std::int32_t errorLine() const { return errorLine_; }

private:
    Token ScanString();
    Token ScanNumberOrIdent();
    Token Fail(std::string message);
    void SkipBlockComment();

    const char* p_;
    std::int32_t line_ = 1;
    std::int32_t int_ = 0;
    float float_ = 0.0f;
    char char_ = 0;
    const char* text_ = nullptr;
    std::size_t textLength_ = 0;
    std::string buffer_;
    std::string error_;
    std::int32_t errorLine_ = -1;
};
