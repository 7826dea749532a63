/*
 * Creates and manages script strings: run-time strings live in virtual machine pool blocks and own
 * a malloc'd, zero-terminated buffer, while literals are heap objects in a process-wide table.
 * Every constructor gets its object from NewPoolString and its buffer from CopyText or Reserve,
 * and sets size to length + 1 so Length and View agree. InternStringLiteral keeps the literal
 * vector and the text-to-index map in step. ClearStringLiteralTable empties both and deletes the
 * objects, so earlier indices no longer name their literal.
 */
#include "ossel/StringObject.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "ossel/Exceptions.h"
#include "ossel/Types.h"
#include "ossel/VirtualMachine.h"

namespace ossel {

namespace {

// Allocates length + 1 bytes so the terminator always fits; an empty text still gets a one-byte
// buffer holding only the zero.
char* CopyText(const char* text, std::size_t length) {
    auto* buffer = static_cast<char*>(std::malloc(length + 1));
    if (!buffer) throw std::bad_alloc();
    if (length) std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return buffer;
}

// The object is placement-constructed in the pool block; if AllocateOrThrow throws, nothing else
// has been allocated yet.
CStringObject* NewPoolString(CVirtualMachine* vm) {
    void* block = vm->Pool().AllocateOrThrow();
    return new (block) CStringObject();
}

// A function-local static, so the table exists on first use regardless of static initialisation
// order.
std::vector<CStringObject*>& Literals() {
    static std::vector<CStringObject*> literals;
    return literals;
}

// Text -> index, so that compiling many scripts does not rescan the table per literal. Entries are
// unique by construction, so the first match is the only one.
std::unordered_map<std::string, std::int32_t>& LiteralIndex() {
    static std::unordered_map<std::string, std::int32_t> index;
    return index;
}

}  // namespace

CStringObject::~CStringObject() {
    std::free(buffer);
    buffer = nullptr;
    size = 1;
    capacity = 0;
}

CType* CStringObject::GetType() { return CTypes::String; }

namespace {

// A text whose size (length + 1) does not fit the 32-bit size field is a script error, raised before
// anything is allocated.
void CheckTextLength(std::int64_t length) {
    // The size field holds length + 1 as int32, so 2147483646 is the longest accepted text;
    // 2147483647 would overflow size.
    if (length >= INT32_MAX) {
        throw CScriptRuntimeError("String of " + std::to_string(length) +
                                  " characters is too long (the limit is 2147483646).");
    }
}

}  // namespace

CStringObject* NewString(CVirtualMachine* vm, std::string_view text) {
    CheckTextLength(static_cast<std::int64_t>(text.size()));
    CStringObject* s = NewPoolString(vm);
    s->buffer = CopyText(text.data(), text.size());
    s->size = s->capacity = static_cast<std::int32_t>(text.size() + 1);
    return s;
}

CStringObject* NewString(CVirtualMachine* vm, const char* text) {
    return NewString(vm, std::string_view(text ? text : ""));
}

CStringObject* NewStringConcat(CVirtualMachine* vm, const CStringObject* a, const CStringObject* b) {
    std::int32_t la = a ? a->Length() : 0;
    std::int32_t lb = b ? b->Length() : 0;
    // The sum is taken in 64 bits so that two long operands cannot overflow before the check.
    CheckTextLength(static_cast<std::int64_t>(la) + lb);
    CStringObject* s = NewPoolString(vm);
    // On the fresh object (capacity 0) this allocates at least la + lb + 1 bytes rounded up to 4;
    // "ab" + "cde" gives n = 6 and a capacity of 8.
    Reserve(s, la + lb + 1);
    if (la) std::memcpy(s->buffer, a->buffer, static_cast<std::size_t>(la));
    if (lb) std::memcpy(s->buffer + la, b->buffer, static_cast<std::size_t>(lb));
    s->buffer[la + lb] = '\0';
    s->size = la + lb + 1;
    return s;
}

CStringObject* NewStringCopy(CVirtualMachine* vm, const CStringObject* s) {
    return NewString(vm, s ? s->View() : std::string_view());
}

CStringObject* NewStringAdopt(CVirtualMachine* vm, char* buffer, std::int32_t length) {
    CStringObject* s;
    try {
        s = NewPoolString(vm);
    } catch (...) {
        std::free(buffer);
        throw;
    }
    // A null buffer leaves the object as the empty string with size 1, whatever length says.
    if (buffer) {
        s->buffer = buffer;
        s->size = s->capacity = length + 1;
    }
    return s;
}

void Reserve(CStringObject* s, std::int32_t n) {
    if (s->capacity >= n) return;
    // Trace: capacity 10 and n 11 give grown 15, which rounds to 16; capacity 8 and n 9 give 12.
    std::int64_t grown = static_cast<std::int64_t>(s->capacity) + s->capacity / 2;
    std::int64_t wanted = n > grown ? n : grown;
    wanted = (wanted + 3) & ~std::int64_t{3};
    // Growth may not pass what the 32-bit capacity holds; n itself always fits.
    if (wanted > INT32_MAX) wanted = INT32_MAX;
    auto* buffer = static_cast<char*>(std::realloc(s->buffer, static_cast<std::size_t>(wanted)));
    if (!buffer) throw std::bad_alloc();
    // realloc of null acts as malloc, so the new buffer is zeroed to match the default size 1, the
    // empty text.
    if (!s->buffer) buffer[0] = '\0';
    s->buffer = buffer;
    s->capacity = static_cast<std::int32_t>(wanted);
}

std::string ToStdString(const CStringObject* s) { return s ? std::string(s->View()) : std::string(); }

std::int32_t CompareStrings(const CStringObject* a, const CStringObject* b) {
    std::string_view ta = a ? a->View() : std::string_view();
    std::string_view tb = b ? b->View() : std::string_view();
    // string_view compares through char_traits<char>, which orders as unsigned char.
    int c = ta.compare(tb);
    // Normalises compare's sign to exactly -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string FormatFloat4(float value) {
    char text[32];
    // %g drops trailing zeros and a bare decimal point, as the text requires.
    std::snprintf(text, sizeof text, "%.4g", static_cast<double>(value));
    return text;
}

std::int32_t InternStringLiteral(const char* text) {
    std::int32_t index = FindStringLiteral(text);
    if (index >= 0) return index;
    auto& literals = Literals();
    // Uses plain new rather than the pool, so literals lie outside the collector and are freed
    // only by ClearStringLiteralTable.
    auto* s = new CStringObject();
    std::string_view view(text ? text : "");
    s->buffer = CopyText(view.data(), view.size());
    s->size = s->capacity = static_cast<std::int32_t>(view.size() + 1);
    literals.push_back(s);
    index = static_cast<std::int32_t>(literals.size() - 1);
    // Inserted after push_back, so the mapped index is the vector position just taken.
    LiteralIndex().emplace(std::string(view), index);
    return index;
}

CStringObject* GetStringLiteral(std::int32_t index) {
    auto& literals = Literals();
    if (index < 0 || static_cast<std::size_t>(index) >= literals.size()) return nullptr;
    return literals[static_cast<std::size_t>(index)];
}

std::string GetStringLiteralText(std::int32_t index) { return ToStdString(GetStringLiteral(index)); }

std::int32_t FindStringLiteral(const char* text) {
    auto& index = LiteralIndex();
    // A null text looks up as the empty text, as InternStringLiteral stores it.
    auto it = index.find(std::string(text ? text : ""));
    return it == index.end() ? -1 : it->second;
}

std::int32_t GetStringLiteralCount() { return static_cast<std::int32_t>(Literals().size()); }

void ClearStringLiteralTable() {
    for (CStringObject* s : Literals()) delete s;
    Literals().clear();
    LiteralIndex().clear();
}

}  // namespace ossel
