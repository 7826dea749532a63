/*
 * Turns the bytes of a dialogue or legacy text file into tokens. The constructor picks a per-unit
 * decoder and unit width from a leading mark. Peek and Get read one code unit at a time, and Get
 * keeps line and column. NextToken skips white space and comments, gathering the comment texts for
 * TakeComments, then hands off to the identifier, string or number reader. Setting lineMode makes
 * line feeds tokens.
 */
#include "text/TextReader.h"

#include "core/Check.h"

namespace {

bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

TextReader::TextReader(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (p == nullptr) size = 0;
    std::size_t skip = 0;
    if (size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        encoding_ = kUtf8;
        skip = size;  // nothing is read
    } else if (size >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        encoding_ = kUtf16BE;
        read_ = &ReadUtf16BE;
        unit_ = 2;
        skip = 2;
    } else if (size >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        encoding_ = kUtf16LE;
        read_ = &ReadUtf16LE;
        unit_ = 2;
        skip = 2;
    }
    data_ = p + (p ? skip : 0);
    const std::size_t rest = size - skip;
    // Only whole units count: a 7-byte UTF-16 file leaves 5 bytes after the mark, so length_ is 4
    // and the last byte is never read.
    length_ = rest - rest % unit_;
}

// Example: FF FE 41 00 00 00 00 00 plus one stray byte, 9 in all: n starts at 8, two all-zero
// units go, and 4 is returned, keeping the unit 41 00 whose high byte is zero.
std::size_t TextReader::LengthWithoutPadding(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (p == nullptr) return 0;
    const bool utf16 = size >= 2 && ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE));
    if (!utf16) {
        while (size > 0 && p[size - 1] == 0) --size;
        return size;
    }
    // A lone last byte belongs to no unit and is never read; the mark itself is never padding.
    std::size_t n = size - (size - 2) % 2;
    while (n > 2 && p[n - 1] == 0 && p[n - 2] == 0) n -= 2;
    return n;
}

bool TextReader::IsWhiteSpace(char16_t c) {
    if ((c >= 9 && c <= 13) || c == 32) return true;
    // Below 0x85 only tab through carriage return and the space count, so the switch sees only
    // higher codes.
    if (c < 0x85) return false;
    switch (c) {
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x180E:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

char16_t TextReader::Peek(std::size_t ahead) const {
    const std::size_t at = position_ + ahead * unit_;
    // Past the end a space is returned, so a "/" as the last character seems followed by white
    // space and starts no token.
    if (at >= length_) return u' ';
    return read_(data_ + at);
}

char16_t TextReader::Get() {
    if (AtEnd()) return u' ';
    const char16_t c = read_(data_ + position_);
    position_ += unit_;
    // The column rises before the line feed check, and a carriage return does not change the line.
    ++column;
    if (c == u'\n') {
        ++line;
        column = 1;
    }
    return c;
}

void TextReader::SkipLine() {
    while (!AtEnd())
        if (Get() == u'\n') break;
}

void TextReader::TakeComments(std::vector<std::u16string>& into) {
    for (std::u16string& comment : pendingComments) into.push_back(std::move(comment));
    pendingComments.clear();
}

void TextReader::ReadLineComment() {
    Get();
    Get();
    std::u16string text;
    // The ending line feed stays: in line mode it is the next token, otherwise white space.
    while (!AtEnd() && Peek() != u'\n') {
        const char16_t c = Get();
        if (c != u'\r') text.push_back(c);
    }
    // "// hi" is stored as "hi"; only one space is removed.
    if (!text.empty() && text[0] == u' ') text.erase(0, 1);
    pendingComments.push_back(std::move(text));
}

void TextReader::ReadBlockComment() {
    Get();
    Get();
    std::u16string text;
    bool first = true;
    while (!AtEnd()) {
        if (Peek() == u'*' && Peek(1) == u'/') {
            Get();
            Get();
            break;
        }
        const char16_t c = Get();
        if (c != u'*' || first) text.push_back(c);
        first = false;
    }
    pendingComments.push_back(std::move(text));
}

void TextReader::ReadString(std::u16string& text) {
    const char16_t delimiter = Peek();
    (SOFT_CHECK(REPORT_CRITICAL, delimiter == u'"' || delimiter == u'\'') << "string token without its quote").Verify();
    Get();
    std::size_t lastStart = 0;  // where the text stood before the last character read
    for (;;) {
        if (AtEnd()) {
            // Unterminated: the string ends with the data and its last character is lost.
            text.resize(lastStart);
            return;
        }
        lastStart = text.size();
        const char16_t c = Get();
        if (c == delimiter) return;
        if (c == u'\\') {
            // "\n" is a line feed, a backslash before a line feed continues the string, any other escaped
            // character is dropped together with its backslash (so an escaped quote does not end the string).
            if (AtEnd()) continue;
            // Only "n" survives as an escape, so 'It\'s' reads as "Its" and no backslash can be
            // put into a string.
            if (Get() == u'n') text.push_back(u'\n');
        } else if (c == u'\n' || c == u'\r') {
            // dropped
        } else if (c == u'%') {
            // A percent sign is stored doubled, so "50%" reads as "50%%", matching rawText.
            text.append(u"%%");
        } else {
            text.push_back(c);
        }
    }
}

void TextReader::ReadNumber(std::u16string& text) {
    while (!AtEnd() && IsDigit(Peek())) text.push_back(Get());
    // One dot at most: "1.2.3" reads as "1.2" and ".3" becomes the next number token; a minus sign
    // starts no token.
    if (!AtEnd() && Peek() == u'.') {
        text.push_back(Get());
        while (!AtEnd() && IsDigit(Peek())) text.push_back(Get());
    }
}

int TextReader::NextToken(std::u16string& text) {
    text.clear();
    for (;;) {
        if (AtEnd()) return kNone;
        const char16_t c = Peek();
        if (IsWhiteSpace(c) && !(lineMode && c == u'\n')) {
            Get();
            continue;
        }
        if (c == u'/') {
            const char16_t next = Peek(1);
            if (next == u'/') {
                ReadLineComment();
                continue;
            }
            if (next == u'*') {
                ReadBlockComment();
                continue;
            }
            // A "/" that opens no comment is left unconsumed and yields kNone, like any other
            // unknown character.
            return kNone;
        }
        break;
    }

    const char16_t c = Peek();
    if (IsLetter(c)) {
        while (!AtEnd() && (IsLetter(Peek()) || IsDigit(Peek()))) text.push_back(Get());
        return kIdentifier;
    }
    if (c == u'"' || c == u'\'') {
        ReadString(text);
        return kString;
    }
    if (IsDigit(c) || c == u'.') {
        ReadNumber(text);
        return kNumber;
    }
    switch (c) {
        case u'=':
            text.push_back(Get());
            return kEquals;
        case u'{':
            text.push_back(Get());
            return kOpenBrace;
        case u'}':
            text.push_back(Get());
            return kCloseBrace;
        case u'\n':
            if (lineMode) {
                text.push_back(Get());
                return kLineFeed;
            }
            break;
        default:
            break;
    }
    // The character stays unconsumed, so a caller that neither consumes it nor stops gets kNone
    // again on every call.
    return kNone;
}
