/*
 * Implements a tagged union for property values: type says which Payload member is live. Only a
 * string payload owns memory, a malloc'd copy that Clear releases. Copies duplicate the string,
 * moves hand the pointer over and leave the source of type none, and every setter clears first.
 * The To... conversions accept any type, using the shared text conversions for strings. Write
 * prints the value in configuration syntax.
 */
#include "core/ConfigValue.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

char* DuplicateText(const char* text, std::size_t length) {
    // Leaves room for the terminator, so the copy is always NUL-terminated even when text has
    // none.
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy) throw std::bad_alloc();
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Float to int32 truncating toward zero; NaN gives 0 and values beyond the range saturate, where a
// plain cast would be undefined.
std::int32_t TruncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    // For example, 3e9 gives INT32_MAX, -1e10 gives INT32_MIN and -2.9 truncates to -2.
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

locale_t ClassicLocale() {
    // Made once, on the first call, and kept for the rest of the run; the "C" locale fixes '.' as
    // the decimal point.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return classic;
}

}  // namespace

std::int32_t ConfigTextToInt(const char* text) {
    // atoi's reading: leading white space, an optional sign, decimal digits; anything else ends it.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    std::int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        // Clamping at 2^31 keeps a long digit run from overflowing and still lets "-2147483648"
        // reach INT32_MIN. "-99999999999" also gives INT32_MIN, "2147483648" gives INT32_MAX
        // below, and text with no digits gives 0.
        if (magnitude > std::int64_t{INT32_MAX} + 1) magnitude = std::int64_t{INT32_MAX} + 1;
    }
    std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) return INT32_MAX;
    return static_cast<std::int32_t>(value);
}

// strtod_l with the C locale reads "1.5" as 1.5 whatever the global locale is; the end pointer is
// not reported.
double ConfigTextToDouble(const char* text) { return strtod_l(text, nullptr, ClassicLocale()); }

std::string FormatConfigReal(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.24g", value);
    std::string text = buffer;
    // Marks integral values as reals: 2.0 prints as "2" and becomes "2.", while "inf" and "nan"
    // are left alone.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += '.';
    return text;
}

CConfigValue::CConfigValue(const CConfigValue& other) { CopyFrom(other); }

CConfigValue::CConfigValue(CConfigValue&& other) noexcept : type(other.type), payload(other.payload) {
    // Only the tag is reset. The source's destructor checks the type, so it will not free the
    // pointer now owned here.
    other.type = TYPE_NONE;
}

CConfigValue& CConfigValue::operator=(const CConfigValue& other) {
    // Running Clear on a self-assignment would free the string that CopyFrom is about to read.
    if (this != &other) {
        Clear();
        CopyFrom(other);
    }
    return *this;
}

CConfigValue& CConfigValue::operator=(CConfigValue&& other) noexcept {
    if (this != &other) {
        Clear();
        type = other.type;
        payload = other.payload;
        other.type = TYPE_NONE;
    }
    return *this;
}

CConfigValue::~CConfigValue() { Clear(); }

void CConfigValue::CopyFrom(const CConfigValue& other) {
    if (other.type == TYPE_STRING) {
        payload.string = DuplicateText(other.payload.string, std::strlen(other.payload.string));
    } else {
        payload = other.payload;
    }
    // The tag is set only after the duplicate succeeds, so a throw from DuplicateText leaves the
    // target of type none (operator= has already cleared it).
    type = other.type;
}

void CConfigValue::SetBool(bool value) {
    Clear();
    payload.boolean = value;
    type = TYPE_BOOL;
}

void CConfigValue::SetInt(std::int32_t value) {
    Clear();
    payload.integer = value;
    type = TYPE_INT;
}

void CConfigValue::SetFloat(float value) {
    Clear();
    payload.single = value;
    type = TYPE_FLOAT;
}

void CConfigValue::SetDouble(double value) {
    Clear();
    payload.real = value;
    type = TYPE_DOUBLE;
}

void CConfigValue::SetString(const char* text) { SetString(text ? text : "", text ? std::strlen(text) : 0); }

// The length comes from strlen, so a std::string with an embedded NUL is stored only up to that
// NUL.
void CConfigValue::SetString(const std::string& text) { SetString(text.c_str(), std::strlen(text.c_str())); }

void CConfigValue::SetString(const char* text, std::size_t length) {
    // Duplicate first: the text may be this value's own string.
    char* copy = DuplicateText(text, length);
    Clear();
    payload.string = copy;
    type = TYPE_STRING;
}

void CConfigValue::SetPointer(void* pointer) {
    Clear();
    payload.pointer = pointer;
    type = TYPE_POINTER;
}

void CConfigValue::Clear() {
    if (type == TYPE_STRING) std::free(payload.string);
    // The payload is zeroed as well, so no stale pointer outlives the string.
    payload = Payload{};
    type = TYPE_NONE;
}

bool CConfigValue::ToBool() const {
    switch (type) {
        case TYPE_BOOL:
            return payload.boolean;
        case TYPE_INT:
            return payload.integer != 0;
        case TYPE_FLOAT:
            return !(payload.single == 0.0f);  // NaN counts as true
        case TYPE_DOUBLE:
            return !(payload.real == 0.0);
        case TYPE_STRING:
            // A string is true when its leading integer is non-zero: "12x" is true, while "abc"
            // and "0.5" are false.
            return ConfigTextToInt(payload.string) != 0;
        default:
            return false;
    }
}

std::int32_t CConfigValue::ToInt() const {
    switch (type) {
        case TYPE_BOOL:
            return payload.boolean ? 1 : 0;
        case TYPE_INT:
            return payload.integer;
        case TYPE_FLOAT:
            return TruncateToInt(payload.single);
        case TYPE_DOUBLE:
            return TruncateToInt(payload.real);
        case TYPE_STRING:
            return ConfigTextToInt(payload.string);
        default:
            return 0;
    }
}

float CConfigValue::ToFloat() const {
    switch (type) {
        case TYPE_BOOL:
            return payload.boolean ? 1.0f : 0.0f;
        case TYPE_INT:
            return static_cast<float>(payload.integer);
        case TYPE_FLOAT:
            return payload.single;
        case TYPE_DOUBLE:
            return static_cast<float>(payload.real);
        case TYPE_STRING:
            // Read with the C locale, so "1,5" gives 1.0.
            return static_cast<float>(ConfigTextToDouble(payload.string));
        default:
            return 0.0f;
    }
}

std::string CConfigValue::ToString() const {
    switch (type) {
        case TYPE_BOOL:
            return payload.boolean ? "1" : "0";
        case TYPE_INT:
            return std::to_string(payload.integer);
        case TYPE_FLOAT:
            // FormatConfigReal gets the float widened to double, so all its digits show: 0.1f
            // becomes "0.100000001490116119384766", while Write prints "0.1".
            return FormatConfigReal(payload.single);
        case TYPE_DOUBLE:
            return FormatConfigReal(payload.real);
        case TYPE_STRING:
            return payload.string;
        default:
            return std::string();
    }
}

void CConfigValue::Write(std::ostream& out) const {
    char buffer[48];
    switch (type) {
        case TYPE_BOOL:
            // A bool is written as the digit 1 or 0, not as a word.
            out << (payload.boolean ? 1 : 0);
            break;
        case TYPE_INT:
            out << payload.integer;
            break;
        // A stream with default settings prints a float as "%g" (six significant digits); formatting it
        // here keeps the output the same whatever the caller did to the stream's precision or flags.
        case TYPE_FLOAT:
            std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(payload.single));
            out << buffer;
            break;
        case TYPE_DOUBLE:
            std::snprintf(buffer, sizeof buffer, "%g", payload.real);
            out << buffer;
            break;
        case TYPE_STRING:
            out << '"';
            WriteEscapedString(out, payload.string);
            out << '"';
            break;
        case TYPE_POINTER:
            out << payload.pointer;
            break;
        default:
            break;
    }
}

void WriteEscapedString(std::ostream& out, const char* text) {
    if (!text) return;
    const char* run = text;
    const char* p = text;
    for (;; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        // Bytes 0x20 and up, other than quote and backslash, only extend the current run. The run
        // is written in one piece when a special byte or the end is reached.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.write(run, p - run);
        if (c == 0) break;
        switch (c) {
            case '\t':
                out << "\\t";
                break;
            case '\n':
                out << "\\n";
                break;
            case '"':
                out << "\\\"";
                break;
            case '\\':
                out << "\\\\";
                break;
            default:
                break;  // other control characters are left out
        }
        // The next run starts after the special byte, whether it was escaped or left out; a"b is
        // written as a, \", b.
        run = p + 1;
    }
}
