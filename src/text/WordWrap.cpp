/*
 * Finds where UTF-16 text must break by summing per-character widths from a callback and then
 * backing up to the nearest allowed break. FindNextLineW handles one line per call and returns
 * where the next line begins, so WrapText loops on that result until it is null. CanBreakBefore
 * chooses break points from white space, East-Asian ranges, hyphens and quotes, vetoed by the
 * binary-searched rule table. The 8-bit entry converts code page 1252 into a temporary wide copy
 * and maps the positions back. A file-scope function pointer plus a trampoline adapt a plain
 * callback to the settings' context form.
 */
#include "text/WordWrap.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// kBoth equals kNoBegin | kNoEnd, so both of the bit tests made on RuleFlags match it.
enum : unsigned char { kNoBegin = 1, kNoEnd = 2, kBoth = 3 };

struct BreakRule {
    char16_t c;
    unsigned char flags;
};

// Sorted by character.
constexpr BreakRule BreakRuleTable[] = {
    {u'\x0021', kNoBegin}, {u'\x0024', kNoEnd},   {u'\x0025', kNoBegin}, {u'\x0027', kBoth},    {u'\x0028', kNoEnd},
    {u'\x0029', kNoBegin}, {u'\x002E', kNoBegin}, {u'\x002F', kBoth},    {u'\x003A', kNoBegin}, {u'\x003B', kNoBegin},
    {u'\x003F', kNoBegin}, {u'\x005B', kNoEnd},   {u'\x005C', kNoEnd},   {u'\x005D', kNoBegin}, {u'\x007B', kNoEnd},
    {u'\x007D', kNoBegin}, {u'\x00A2', kNoBegin}, {u'\x00A3', kNoEnd},   {u'\x00A5', kNoEnd},   {u'\x00A7', kNoEnd},
    {u'\x00A8', kNoBegin}, {u'\x00A9', kNoBegin}, {u'\x00AE', kNoBegin}, {u'\x00B0', kNoBegin}, {u'\x00B7', kNoBegin},
    {u'\x02C7', kNoBegin}, {u'\x02C9', kNoBegin}, {u'\x2013', kNoBegin}, {u'\x2014', kNoBegin}, {u'\x2015', kNoBegin},
    {u'\x2016', kNoBegin}, {u'\x2018', kNoEnd},   {u'\x2019', kNoBegin}, {u'\x201C', kNoEnd},   {u'\x201D', kNoBegin},
    {u'\x2025', kNoBegin}, {u'\x2026', kNoBegin}, {u'\x2027', kNoBegin}, {u'\x2032', kNoBegin}, {u'\x2033', kNoBegin},
    {u'\x2035', kNoEnd},   {u'\x2103', kNoBegin}, {u'\x2122', kNoBegin}, {u'\x2236', kNoBegin}, {u'\x2574', kNoBegin},
    {u'\x266F', kNoEnd},   {u'\x3001', kNoBegin}, {u'\x3002', kNoBegin}, {u'\x3003', kNoBegin}, {u'\x3005', kNoBegin},
    {u'\x3008', kNoEnd},   {u'\x3009', kNoBegin}, {u'\x300A', kNoEnd},   {u'\x300B', kNoBegin}, {u'\x300C', kNoEnd},
    {u'\x300D', kNoBegin}, {u'\x300E', kNoEnd},   {u'\x300F', kNoBegin}, {u'\x3010', kNoEnd},   {u'\x3011', kNoBegin},
    {u'\x3012', kNoEnd},   {u'\x3014', kNoEnd},   {u'\x3015', kNoBegin}, {u'\x3016', kNoEnd},   {u'\x3017', kNoBegin},
    {u'\x301D', kNoEnd},   {u'\x301E', kNoBegin}, {u'\x301F', kNoBegin}, {u'\x3041', kNoBegin}, {u'\x3043', kNoBegin},
    {u'\x3045', kNoBegin}, {u'\x3047', kNoBegin}, {u'\x3049', kNoBegin}, {u'\x3063', kNoBegin}, {u'\x3083', kNoBegin},
    {u'\x3085', kNoBegin}, {u'\x3087', kNoBegin}, {u'\x308E', kNoBegin}, {u'\x3099', kNoBegin}, {u'\x309A', kNoBegin},
    {u'\x309B', kNoBegin}, {u'\x309C', kNoBegin}, {u'\x309D', kNoBegin}, {u'\x309E', kNoBegin}, {u'\x30A1', kNoBegin},
    {u'\x30A3', kNoBegin}, {u'\x30A5', kNoBegin}, {u'\x30A7', kNoBegin}, {u'\x30A9', kNoBegin}, {u'\x30C3', kNoBegin},
    {u'\x30E3', kNoBegin}, {u'\x30E5', kNoBegin}, {u'\x30E7', kNoBegin}, {u'\x30EE', kNoBegin}, {u'\x30F5', kNoBegin},
    {u'\x30F6', kNoBegin}, {u'\x30FB', kNoBegin}, {u'\x30FC', kNoBegin}, {u'\x30FD', kNoBegin}, {u'\x30FE', kNoBegin},
    {u'\xFE50', kNoBegin}, {u'\xFE51', kNoBegin}, {u'\xFE52', kNoBegin}, {u'\xFE54', kNoBegin}, {u'\xFE55', kNoBegin},
    {u'\xFE56', kNoBegin}, {u'\xFE57', kNoBegin}, {u'\xFE59', kNoEnd},   {u'\xFE5A', kNoBegin}, {u'\xFE5B', kNoEnd},
    {u'\xFE5C', kNoBegin}, {u'\xFE5D', kNoEnd},   {u'\xFE5E', kNoBegin}, {u'\xFF01', kNoBegin}, {u'\xFF02', kNoBegin},
    {u'\xFF04', kNoEnd},   {u'\xFF05', kNoBegin}, {u'\xFF07', kNoBegin}, {u'\xFF08', kNoEnd},   {u'\xFF09', kNoBegin},
    {u'\xFF0C', kNoBegin}, {u'\xFF0E', kNoBegin}, {u'\xFF1A', kNoBegin}, {u'\xFF1B', kNoBegin}, {u'\xFF1F', kNoBegin},
    {u'\xFF20', kNoEnd},   {u'\xFF3B', kNoEnd},   {u'\xFF3D', kNoBegin}, {u'\xFF40', kNoBegin}, {u'\xFF5B', kNoEnd},
    {u'\xFF5C', kNoBegin}, {u'\xFF5D', kNoBegin}, {u'\xFF5E', kNoBegin}, {u'\xFFE0', kBoth},    {u'\xFFE1', kNoEnd},
    {u'\xFFE5', kNoEnd},   {u'\xFFE6', kNoEnd},
};
// The count guards the table against lost or added rows. lower_bound below also depends on the
// rows staying in ascending character order.
static_assert(std::size(BreakRuleTable) == 137);

unsigned char RuleFlags(char16_t c) {
    const auto it = std::lower_bound(std::begin(BreakRuleTable), std::end(BreakRuleTable), c,
                                     [](const BreakRule& r, char16_t v) { return r.c < v; });
    // A character that is not in the table gets 0, so neither rule applies to it.
    return (it != std::end(BreakRuleTable) && it->c == c) ? it->flags : 0;
}

// Code page 1252: bytes 0x80..0x9F; every other byte is the character of its value.
constexpr char16_t kCp1252High[32] = {
    u'\x20AC', u'\x0081', u'\x201A', u'\x0192', u'\x201E', u'\x2026', u'\x2020', u'\x2021',
    u'\x02C6', u'\x2030', u'\x0160', u'\x2039', u'\x0152', u'\x008D', u'\x017D', u'\x008F',
    u'\x0090', u'\x2018', u'\x2019', u'\x201C', u'\x201D', u'\x2022', u'\x2013', u'\x2014',
    u'\x02DC', u'\x2122', u'\x0161', u'\x203A', u'\x0153', u'\x009D', u'\x017E', u'\x0178',
};

// Only the 32 bytes 0x80..0x9F go through the table. Any other byte, such as 0x41, keeps its
// value.
char16_t FromCp1252(unsigned char b) { return (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : char16_t{b}; }

// The 8-bit entry copies at most 8191 characters; text beyond that is cut.
constexpr std::size_t kNarrowBufferLength = 8192;

int PlainWidthTrampoline(char16_t c, void* context);
// This pointer is set by SetWordWrapWidthCallback. The trampoline reads it on every call, so the
// one plain callback serves every user of the global settings.
int (*gPlainWidth)(char16_t) = nullptr;

// Returns width 0 when no plain callback is set.
int PlainWidthTrampoline(char16_t c, void*) { return gPlainWidth ? gPlainWidth(c) : 0; }

// Skips wrap spaces, then at most one line feed; null when the text ends there.
const char16_t* NextLineStart(const char16_t* p) {
    while (IsWrapSpace(*p)) ++p;
    // Only one line feed is skipped, so a second line feed in a row still gives an empty line on
    // the next call.
    if (*p == u'\n') ++p;
    // A null result tells the caller that the text is used up.
    return *p == 0 ? nullptr : p;
}

}  // namespace

WordWrapSettings& GlobalWordWrapSettings() {
    static WordWrapSettings settings;
    return settings;
}

void SetWordWrapOptions(unsigned options) { GlobalWordWrapSettings().options = options; }

void SetWordWrapWidthCallback(int (*width)(char16_t c)) {
    gPlainWidth = width;
    WordWrapSettings& settings = GlobalWordWrapSettings();
    // The settings hold only the trampoline; the plain pointer lives in gPlainWidth. The context
    // is cleared because the trampoline ignores it.
    settings.width = width ? &PlainWidthTrampoline : nullptr;
    settings.context = nullptr;
}

void InitWordWrap(unsigned options, unsigned codePage) {
    WordWrapSettings& settings = GlobalWordWrapSettings();
    settings.options = options;
    // The width callback is left as it is.
    settings.codePage = codePage;
}

bool IsNonBeginningChar(char16_t c, const WordWrapSettings& settings) {
    // Both lookups answer false whenever WORDWRAP_RULES is clear, so turning that bit off drops
    // the whole table.
    return (settings.options & WORDWRAP_RULES) && (RuleFlags(c) & kNoBegin);
}

bool IsNonEndingChar(char16_t c, const WordWrapSettings& settings) {
    return (settings.options & WORDWRAP_RULES) && (RuleFlags(c) & kNoEnd);
}

bool IsEastAsianChar(char16_t c, const WordWrapSettings& settings) {
    if (settings.options & WORDWRAP_HANGUL_AS_LETTERS) {
        // With this option, these three Hangul ranges count as letters and break only where Latin
        // words do. Without it they fall inside the East-Asian ranges below.
        if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7A3)) return false;
    }
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3000 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFDC);
}

// A line feed is not a wrap space; FindNextLineW handles it as a forced break.
bool IsWrapSpace(char16_t c) { return c == u'\t' || c == u'\r' || c == u' ' || c == u'\x3000'; }

bool CanBreakBefore(const char16_t* p, const char16_t* s, const WordWrapSettings& settings) {
    // No break may come before the first character of a line, since that line would be empty.
    if (p == s) return false;
    const char16_t c = *p;
    const char16_t b = p[-1];
    // p is never the terminating zero here, so p[1] is readable.
    const char16_t after = c == 0 ? char16_t{0} : p[1];
    // A space followed by a character that may not begin a line is no break point, so a closing
    // bracket, for example, stays with the word before the space.
    if (IsWrapSpace(c) && IsNonBeginningChar(after, settings)) return false;
    // An opening quote stays with its word, and so does a closing one.
    if (p - s >= 2 && IsWrapSpace(p[-2]) && b == u'"' && !IsWrapSpace(c)) return false;
    // In 'say "hi" now' the break before the closing quote is refused, because b is 'i' and a
    // space follows the quote.
    if (!IsWrapSpace(b) && c == u'"' && IsWrapSpace(after)) return false;
    // The candidates are before a space, before or after an East-Asian character, and after a
    // hyphen. The table rules can then veto each of them.
    if (IsWrapSpace(c) || IsEastAsianChar(c, settings) || IsEastAsianChar(b, settings) || b == u'-')
        return !(IsNonBeginningChar(c, settings) || IsNonEndingChar(b, settings));
    return false;
}

const char16_t* FindNextLineW(const char16_t* s, unsigned maxWidth, const char16_t** end,
                              const WordWrapSettings& settings) {
    const char16_t* dummy = nullptr;
    if (end == nullptr) end = &dummy;
    *end = nullptr;
    // With no callback or an empty text, *end stays null and the result is null, which also ends
    // the loop in WrapText.
    if (settings.width == nullptr || s == nullptr || *s == 0) return nullptr;

    // Walk until a line feed, the first character that overflows, or the end.
    const char16_t* p = s;
    // long long keeps the running sum of many int widths from overflowing before the comparison.
    long long sum = 0;
    bool overflow = false;
    while (*p != 0 && *p != u'\n') {
        sum += settings.width(*p, settings.context);
        // The test is strictly greater, so a line whose widths add up to exactly maxWidth fits.
        // With maxWidth 10, widths 5 and 5 fit, and a third character of width 1 overflows with p
        // pointing at it.
        if (sum > static_cast<long long>(maxWidth)) {
            overflow = true;
            break;
        }
        ++p;
    }

    // p == s here means either a leading line feed or a first character that alone exceeds
    // maxWidth.
    if (p == s) {
        // A line feed first, or a first character wider than the whole line: it gets a line of its own.
        *end = (IsWrapSpace(*s) || *s == u'\n') ? nullptr : s;
        // A space that is too wide this way becomes an empty line. s + 1 skips the line feed or
        // the oversized character, and NextLineStart then skips any spaces and one more line feed,
        // so "\n  \nx" yields one empty line and then starts at x.
        return NextLineStart(s + 1);
    }

    // The rest of the text fits, up to a line feed or to the end.
    if (!overflow) {
        // Trailing wrap spaces are trimmed from the line's end, so "ab  " ends at b, and a line of
        // only spaces gets a null end.
        const char16_t* last = p;
        while (last > s && (IsWrapSpace(last[-1]) || last[-1] == u'\n')) --last;
        *end = last > s ? last - 1 : nullptr;
        if (*p == u'\n') return p + 1;  // the next line keeps its leading white space
        // With no line feed, the text is used up.
        return nullptr;
    }

    // q keeps the overflow position for the mid-word fallback at the end.
    const char16_t* q = p;
    const char16_t* at = q;
    // The scan runs backwards from the overflowing character to the last allowed break.
    while (at > s) {
        // At a space, the run of spaces and line feeds before it is skipped back to the last real
        // character.
        if (IsWrapSpace(*at)) {
            const char16_t* t = at - 1;
            while (t >= s && (IsWrapSpace(*t) || *t == u'\n')) {
                // When only spaces reach back to s, the line is empty and the next line begins
                // after the spaces.
                if (t == s) {
                    t = nullptr;
                    break;
                }
                --t;
            }
            if (t == nullptr) {
                *end = nullptr;
                return NextLineStart(at + 1);
            }
            // at moves to the first space of the run, so CanBreakBefore sees that space with a
            // word character before it.
            at = t + 1;
        }
        if (CanBreakBefore(at, s, settings)) {
            *end = at - 1;
            // The next line starts past the spaces at the break, so those spaces belong to neither
            // line.
            return NextLineStart(at);
        }
        --at;
    }
    // No place to break: break in the middle of the word.
    *end = q - 1;
    // A word wider than maxWidth is cut at the overflowing character, which opens the next line;
    // no spaces are skipped there.
    return q;
}

const char16_t* FindNextLineW(const char16_t* s, unsigned maxWidth, const char16_t** end) {
    return FindNextLineW(s, maxWidth, end, GlobalWordWrapSettings());
}

const char* FindNextLineA(const char* s, unsigned maxWidth, const char** end, const WordWrapSettings& settings) {
    const char* dummy = nullptr;
    if (end == nullptr) end = &dummy;
    *end = nullptr;
    if (settings.width == nullptr || s == nullptr || *s == 0) return nullptr;
    // Any other code page returns null and leaves *end null.
    if (settings.codePage != 1252) return nullptr;  // no conversion for other code pages

    // One character per byte, so character and byte positions agree.
    std::u16string wide;
    std::size_t n = 0;
    while (s[n] != 0 && n < kNarrowBufferLength - 1) {
        wide.push_back(FromCp1252(static_cast<unsigned char>(s[n])));
        ++n;
    }
    // cut is true when characters remain past the copied ones.
    const bool cut = s[n] != 0;

    const char16_t* wideEnd = nullptr;
    const char16_t* next = FindNextLineW(wide.c_str(), maxWidth, &wideEnd, settings);
    // There is one wide unit per byte, so a wide offset is also the byte offset.
    if (wideEnd != nullptr) *end = s + (wideEnd - wide.c_str());
    if (next != nullptr) return s + (next - wide.c_str());
    // If the cut copy was used up, the next line starts at the first byte that was not copied,
    // which makes the caller continue past 8191 bytes.
    return cut ? s + n : nullptr;
}

const char* FindNextLineA(const char* s, unsigned maxWidth, const char** end) {
    return FindNextLineA(s, maxWidth, end, GlobalWordWrapSettings());
}

std::u16string WrapText(std::u16string_view text, int maxWidth, const WordWrapSettings& settings) {
    // FindNextLineW walks to a zero, which a string_view does not guarantee, so the text is copied
    // first.
    const std::u16string source(text);  // zero-terminated
    std::u16string result;
    const char16_t* line = source.c_str();
    do {
        const char16_t* end = nullptr;
        const char16_t* next = FindNextLineW(line, static_cast<unsigned>(maxWidth), &end, settings);
        if (end != nullptr) {
            if (!result.empty()) result.push_back(u'\n');
            // end points at the line's last character, so the length is end - line + 1. A line
            // feed goes only between lines.
            result.append(line, static_cast<std::size_t>(end - line) + 1);
        } else {
            // An empty line adds only its line feed, and the separator before the next line still
            // follows it. For example, an empty line followed by "ab" gives "\n\nab".
            result.push_back(u'\n');
        }
        // A null next line ends the loop.
        line = next;
    } while (line != nullptr);
    return result;
}
