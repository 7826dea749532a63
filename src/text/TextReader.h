#pragma once

// The tokenizer of dialogue files and legacy text files.
//
// Encoding, from the first bytes: FE FF UTF-16 big endian, FF FE UTF-16 little endian (the mark skipped),
// EF BB BF UTF-8 (refused by the loaders), anything else 8-bit text with one character per byte. Reading at
// or past the end yields a space and consumes nothing; a lone last byte of UTF-16 data is never read.
//
// Every consumed character advances the column; a line feed advances the line and sets the column to 1.
// Comments ("//" to the end of the line, "/* */") are skipped like white space and their texts collected as
// pending comments, which the legacy reader hands to the next entry.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TextReader {
public:
    enum Encoding { kBytes, kUtf16LE, kUtf16BE, kUtf8 };

    enum TokenKind {
        kNone = 0,        // end of data, or a character that starts no token (left unconsumed)
        kIdentifier = 1,  // [A-Za-z_][A-Za-z0-9_]*
        kString = 2,      // "..." or '...'
        kEquals = 3,
        kOpenBrace = 4,
        kCloseBrace = 5,
        kNumber = 6,    // digits [. digits], or a token that starts with "."
        kLineFeed = 7,  // only in line mode
    };

    TextReader(const void* data, std::size_t size);

    // The length of `data` without its trailing zero padding, cut by whole code units: in UTF-16 text a
    // unit's high (or low) byte may be zero, so only units that are zero in both bytes are padding.
    static std::size_t LengthWithoutPadding(const void* data, std::size_t size);

    Encoding GetEncoding() const { return encoding_; }
    bool AtEnd() const { return position_ >= length_; }

    // Skips white space and comments, then reads one token into `text` (emptied first).
    int NextToken(std::u16string& text);
    // Consumes up to and including the next line feed.
    void SkipLine();
    // Moves the pending comments to the end of `into`.
    void TakeComments(std::vector<std::u16string>& into);

    static char16_t ReadByte(const std::uint8_t* p) { return p[0]; }
    static char16_t ReadUtf16LE(const std::uint8_t* p) { return static_cast<char16_t>(p[0] | (p[1] << 8)); }
    static char16_t ReadUtf16BE(const std::uint8_t* p) { return static_cast<char16_t>((p[0] << 8) | p[1]); }

    static bool IsWhiteSpace(char16_t c);

    int line = 1;
    int column = 1;
    // When set, a line feed is a token of its own instead of white space.
    bool lineMode = false;
    std::vector<std::u16string> pendingComments;

private:
    char16_t Peek(std::size_t ahead = 0) const;
    char16_t Get();
    void ReadLineComment();
    void ReadBlockComment();
    void ReadString(std::u16string& text);
    void ReadNumber(std::u16string& text);

    const std::uint8_t* data_ = nullptr;
    std::size_t position_ = 0;  // byte offset of the next character
    std::size_t length_ = 0;    // bytes of whole characters from data_
    std::size_t unit_ = 1;
    char16_t (*read_)(const std::uint8_t*) = &ReadByte;
    Encoding encoding_ = kBytes;
};
