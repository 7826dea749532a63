#include "ossel/StringMethods.h"

#include <climits>
#include <cstdint>

#include "ossel/InterfaceDefinition.h"
#include "ossel/StringObject.h"
#include "ossel/TypeObject.h"

namespace ossel {

namespace {

std::uint32_t TextLength(const CStringObject* s) {
    return s && s->buffer && s->size > 0 ? static_cast<std::uint32_t>(s->size - 1) : 0u;
}

// The text of a string that has no buffer is still the empty text, and a slice of it still gets a buffer.
const char* Text(const CStringObject* s) { return s->buffer ? s->buffer : ""; }

TStringSlice Slice(const char* data, std::uint32_t length) { return {data, static_cast<int>(length)}; }

const char kQueries[] = "Queries";
const char kSubstrings[] = "Substrings";

}  // namespace

int StringLength(CStringObject* s) { return static_cast<int>(TextLength(s)); }

TStringSlice StringLeft(CStringObject* s, int nCount) {
    if (!s) return {};
    std::uint32_t length = TextLength(s);
    std::uint32_t count = static_cast<std::uint32_t>(nCount);
    return Slice(Text(s), count < length ? count : length);
}

TStringSlice StringRight(CStringObject* s, int nCount) {
    if (!s) return {};
    std::uint32_t length = TextLength(s);
    std::uint32_t count = static_cast<std::uint32_t>(nCount);
    if (count < length) return Slice(Text(s) + (length - count), count);
    return Slice(Text(s), length);
}

TStringSlice StringMid(CStringObject* s, int iFirst, int nCount) {
    std::uint32_t length = TextLength(s);
    std::uint32_t first = static_cast<std::uint32_t>(iFirst);
    if (!s || first >= length) return {};
    std::uint32_t rest = length - first;
    std::uint32_t count = static_cast<std::uint32_t>(nCount);
    return Slice(Text(s) + first, count < rest ? count : rest);
}

// The standard decimal reading (white space, sign, digits up to the first other byte); a value beyond the
// int range saturates instead of overflowing.
int StringToInt(CStringObject* s) {
    if (!s || !s->buffer) return 0;
    const char* p = s->buffer;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    std::int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<std::int64_t>(INT_MAX) + 1) value = static_cast<std::int64_t>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    return static_cast<int>(value);
}

// A string has no script base: its lookups search only its own tables.
interface_property* CStringObject::FindProperty(const char* name) {
    return CClassStatics<CStringObject>::properties.Find(name);
}

interface_method* CStringObject::FindMethod(const char* name) {
    return CClassStatics<CStringObject>::methods.Find(name);
}

CType* CreateStringType() { return CreateTypeObject<CStringObject>("string"); }

CType* RegisterStringClass() {
    if (CClassStatics<CStringObject>::classIndex >= 0) return CClassStatics<CStringObject>::type = CreateStringType();
    RegisterScriptClass<CStringObject>("string");
    // The methods' string results map to the basic table's string entry, so it is set before they bind.
    CTypes::String = CClassStatics<CStringObject>::type;
    DefineStringScriptInterface();
    return CClassStatics<CStringObject>::type;
}

void DefineStringScriptInterface() {
    CInterfaceDefinition<CStringObject> def;

    def.SetSection(kQueries);
    def.Method("Length", &StringLength, "Length of the string.");

    def.SetSection(kSubstrings);
    def.Method("Left", &StringLeft, "Prefix of the string.");
    def.AddParamDoc("nCount",
                    "How many characters should be taken. Negative number or a number higher than the string's "
                    "length will cause to return the whole string.");
    def.Method("Right", &StringRight, "Suffix of the string.");
    def.AddParamDoc("nCount",
                    "How many characters should be taken from the end. Negative number or a number higher than the "
                    "string's length will cause to return the whole string.");
    def.Method("Mid", &StringMid, "Obtains a substring from the middle.");
    def.AddParamDoc("iFirst", "Position of first character to be taken.");
    // Windows-1250 bytes, as every documentation text.
    def.AddParamDoc("nCount",
                    "How many characters should be taken beginning from <code>iFirst</code>. "
                    "Ko\xBE"
                    "ko znakov sa m\xE1 zobra\x9D. "
                    "Negative number or a number higher that the string's length will result in taking the whole "
                    "suffix starting at position <code>iFirst</code>.");
    def.Method("ToInt", &StringToInt, "convert string to integer");

    def.WriteDocXml(CClassStatics<CStringObject>::documentation);
}

}  // namespace ossel
