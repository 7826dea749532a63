#include "text/TextWriter.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core/Check.h"

namespace {

void CheckPieceLength(std::size_t length) {
    const bool fits = length < kWriterPieceLimit - 1;
    (SOFT_CHECK(REPORT_CRITICAL, fits) << "text writer: a formatted piece of " << static_cast<int>(length)
                                       << " characters does not fit its buffer")
        .Verify();
}

}  // namespace

void WriteWideFormatted(bool escape, std::u16string& out, std::u16string_view format,
                        std::initializer_list<std::u16string_view> args) {
    std::u16string piece;
    auto next = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char16_t c = format[i];
        if (c == u'%' && i + 1 < format.size()) {
            if (format[i + 1] == u's') {
                if (next != args.end()) piece.append(*next++);
                ++i;
                continue;
            }
            if (format[i + 1] == u'%') {
                piece.push_back(u'%');
                ++i;
                continue;
            }
        }
        piece.push_back(c);
    }
    CheckPieceLength(piece.size());
    if (!escape) {
        out.append(piece);
        return;
    }
    for (char16_t c : piece) {
        switch (c) {
            case u'<':
                out.append(u"&lt;");
                break;
            case u'>':
                out.append(u"&gt;");
                break;
            case u'&':
                out.append(u"&amp;");
                break;
            case u'"':
                out.append(u"&quot;");
                break;
            default:
                out.push_back(c);
        }
    }
}

void WriteNarrowFormatted(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length < 0) {
        va_end(copy);
        return;
    }
    std::vector<char> piece(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(piece.data(), piece.size(), format, copy);
    va_end(copy);
    CheckPieceLength(static_cast<std::size_t>(length));
    out.append(piece.data(), static_cast<std::size_t>(length));
}

std::u16string UndoublePercent(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] == u'%') ++i;
    }
    return out;
}
