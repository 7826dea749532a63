/*
 * Builds text pieces for the file writers and prepares stored text for XML output. Each formatting
 * call first assembles one whole piece, then passes its length to the shared soft check, and then
 * appends the piece to the caller's string, escaped for XML when asked. The narrow variant sizes
 * its buffer with a first vsnprintf pass. The remaining helpers undo percent doubling, locate the
 * first character XML cannot carry, and rewrite comment text so that it reads back unchanged.
 */
#include "text/TextWriter.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core/Check.h"

namespace {

void CheckPieceLength(std::size_t length) {
    // The test is length < 65535: a piece of 65534 units passes and one of 65535 fails.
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
        // A "%" at the very end has no follower and is copied as it is, and so is a "%" before any
        // character other than "s" or "%".
        if (c == u'%' && i + 1 < format.size()) {
            if (format[i + 1] == u's') {
                // A "%s" with no argument left becomes nothing, and surplus arguments are ignored.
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
    // The check runs on the piece before escaping, so the entities added below do not count
    // towards the limit.
    CheckPieceLength(piece.size());
    if (!escape) {
        out.append(piece);
        return;
    }
    // For example a<"b" becomes a&lt;&quot;b&quot;.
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
            case u'\t':
                out.append(u"&#9;");
                break;
            case u'\n':
                out.append(u"&#10;");
                break;
            case u'\r':
                out.append(u"&#13;");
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
    // The first vsnprintf consumes args, so the second pass needs this copy to start again from
    // the same arguments.
    va_copy(copy, args);
    // With a null buffer and size 0 the call only measures: the result is the length without the
    // terminating zero.
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A negative length is a formatting error. In that case nothing is appended and no check is
    // made.
    if (length < 0) {
        va_end(copy);
        return;
    }
    // The +1 is for the zero that vsnprintf always writes; the append below leaves that zero out.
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
        // The second "%" of a pair is skipped after the first is kept, so "100%%%%" becomes
        // "100%%", while a single "%" stays.
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] == u'%') ++i;
    }
    return out;
}

std::size_t FindCharacterXmlCannotHold(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x20) {
            if (c != u'\t' && c != u'\n' && c != u'\r') return i;
        } else if (c == 0xFFFE || c == 0xFFFF) {
            return i;
        } else if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate needs a low one right after it. D83D DE00 passes, but D83D followed
            // by "a" stops at the D83D.
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return i;
            ++i;  // the low half of the pair
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return i;
        }
    }
    return std::u16string_view::npos;
}

std::u16string XmlCommentText(std::u16string_view comment) {
    std::u16string out;
    out.reserve(comment.size());
    for (std::size_t i = 0; i < comment.size(); ++i) {
        char16_t c = comment[i];
        if (c == u'\r') {
            // A "\r\n" pair collapses to one "\n", and a lone "\r" becomes "\n".
            if (i + 1 < comment.size() && comment[i + 1] == u'\n') ++i;
            c = u'\n';
        }
        // The test looks at the output, not the input, so "---" becomes "- - -" and no two dashes
        // ever touch.
        if (c == u'-' && !out.empty() && out.back() == u'-') out.push_back(u' ');
        out.push_back(c);
    }
    // For example "a-" becomes "a- ", so the written comment cannot end in "--->".
    if (!out.empty() && out.back() == u'-') out.push_back(u' ');
    return out;
}
