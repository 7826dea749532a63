/*
 * Converts between 8-bit and UTF-16 text and compares texts while ignoring ASCII case. Narrowing
 * keeps each unit's low byte and widening zero-extends each byte, so a narrow, wide, narrow round
 * trip gives back the input, while a wide character above 0xFF loses its high byte. The copy
 * variants narrow the same way into a caller's fixed buffer. The UTF-8 decoder stands apart: it
 * builds surrogate pairs for characters past U+FFFF and replaces each bad lead byte with U+FFFD.
 */
#include "text/TextStrings.h"

#include "core/StringUtils.h"

#include <cstdint>

std::string WideToNarrow(std::u16string_view text) {
    std::string out(text.size(), '\0');
    // For example u'\x0141' & 0xFF gives 0x41, the same byte as 'A'.
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(text[i] & 0xFF);
    return out;
}

std::u16string NarrowToWide(std::string_view text) {
    std::u16string out(text.size(), u'\0');
    // The cast to unsigned char comes first, so that a byte such as 0xE9 does not sign-extend to
    // 0xFFE9 where char is signed.
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    return out;
}

std::size_t CopyWideToNarrow(char* out, std::size_t capacity, const char16_t* text, std::size_t count) {
    if (capacity == 0 || out == nullptr) return 0;
    std::size_t n = 0;
    if (text != nullptr) {
        // The test n + 1 < capacity keeps one byte for the zero. With capacity 4 and the text
        // "abcdef", this copies "abc" and returns 3.
        while (n < count && n + 1 < capacity && text[n] != 0) {
            out[n] = static_cast<char>(text[n] & 0xFF);
            ++n;
        }
    }
    // This line is also reached with a null text, which leaves an empty string and returns 0.
    out[n] = '\0';
    return n;
}

std::size_t CopyWideToNarrow(char* out, std::size_t capacity, const char16_t* text) {
    // A count of size_t(-1) leaves the terminating zero and the capacity as the only limits.
    return CopyWideToNarrow(out, capacity, text, static_cast<std::size_t>(-1));
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        std::uint32_t cp = 0;
        std::size_t len = 0;
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            len = 4;
        }
        // len stays 0 for a continuation byte or for 0xF8..0xFF in lead position. A sequence that
        // would run past the end fails too.
        bool ok = len != 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed too.
        static constexpr std::uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        // kMin is indexed by the sequence length. For example C0 80 decodes to 0, which is below
        // kMin[2] = 0x80, so it is rejected.
        if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(u'\xFFFD');
            // Only the lead byte is consumed on failure, so the bytes after it are decoded afresh.
            // A truncated E2 82 gives two U+FFFD.
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // For example U+1F600 becomes 0xF600, which gives the high unit 0xD800 + 0x3D = 0xD83D
            // and the low unit 0xDC00 + 0x200 = 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
    // Texts of different lengths differ at once, because ASCII case folding never changes a
    // length.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiToLower(a[i]) != AsciiToLower(b[i])) return false;
    return true;
}

bool EqualsNoCaseAscii(std::u16string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The narrow side is cast to unsigned char so that a byte such as 0xE9 compares with the wide
    // unit 0x00E9 instead of a negative value.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiToLower(a[i]) != static_cast<unsigned char>(AsciiToLower(b[i]))) return false;
    return true;
}

bool HasLowerCaseAscii(std::string_view text) {
    for (char c : text)
        if (c >= 'a' && c <= 'z') return true;
    return false;
}
