// Script strings. A run-time string is a CStringObject living in one block of the virtual machine's
// pool and is reclaimed by the collector once unreachable; string literals of compiled code are heap
// objects of the global literal table and are never collected. A NULL string pointer is a valid value
// everywhere and reads as the empty text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ossel/ObjectInterface.h"

namespace ossel {

class CType;
class CVirtualMachine;

class CStringObject : public CObjectInterface {
public:
    // The collector keeps a string alive while a slot reaches it: slots hold its address, not a handle.
    CStringObject() { NameBySelf(); }
    // Frees the text and leaves the object empty (size 1), never with a stale buffer.
    ~CStringObject() override;
    CStringObject(const CStringObject&) = delete;
    CStringObject& operator=(const CStringObject&) = delete;

    CType* GetType() override;
    // The string class's own member tables (it has no script base).
    interface_property* FindProperty(const char* name) override;
    interface_method* FindMethod(const char* name) override;

    // The text; never null (the empty text for a string without buffer).
    const char* c_str() const { return buffer ? buffer : ""; }
    std::int32_t Length() const { return buffer ? size - 1 : 0; }
    std::string_view View() const { return {c_str(), static_cast<std::size_t>(Length())}; }

    char* buffer = nullptr;     // malloc'd text with its terminating zero, or null
    std::int32_t size = 1;      // text length + 1
    std::int32_t capacity = 0;  // bytes allocated for buffer
};

// Pool strings: each takes a block with AllocateOrThrow and may throw "VM heap full".
CStringObject* NewString(CVirtualMachine* vm, const char* text);
CStringObject* NewString(CVirtualMachine* vm, std::string_view text);
// a followed by b; a NULL operand or one without buffer contributes the empty text.
CStringObject* NewStringConcat(CVirtualMachine* vm, const CStringObject* a, const CStringObject* b);
CStringObject* NewStringCopy(CVirtualMachine* vm, const CStringObject* s);
// Takes over a malloc'd buffer of length + 1 bytes (null for the empty string).
CStringObject* NewStringAdopt(CVirtualMachine* vm, char* buffer, std::int32_t length);

// Grows the buffer to at least n bytes: max(n, capacity * 1.5) rounded up to a multiple of 4.
void Reserve(CStringObject* s, std::int32_t n);
std::string ToStdString(const CStringObject* s);
// Byte-wise unsigned comparison; NULL reads as the empty text. Returns -1, 0 or 1.
std::int32_t CompareStrings(const CStringObject* a, const CStringObject* b);

// The text of ftos: 4 significant digits, fixed notation where that shows the value, else exponent
// notation; no trailing zeros and no final decimal point (1.0 -> "1", 3.14159 -> "3.142").
std::string FormatFloat4(float value);

// The global table of string literals, shared by every compiled script and never collected.
std::int32_t InternStringLiteral(const char* text);
CStringObject* GetStringLiteral(std::int32_t index);  // null outside the table
std::string GetStringLiteralText(std::int32_t index);
std::int32_t FindStringLiteral(const char* text);  // -1 when absent
std::int32_t GetStringLiteralCount();
void ClearStringLiteralTable();

}  // namespace ossel
