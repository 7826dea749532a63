/*
 * Keeps every script type in one table keyed by name; the table owns the types. RegisterType is
 * the only way in and throws on a duplicate name. The Make* helpers first look for an existing
 * type by its derived name, so repeated requests return the same object, and reference types are
 * also cached on their base type. CreateBasicTypes fills the CTypes pointers. DestroyDerivedTypes
 * deletes everything and resets those pointers to null, so the types must be created again before
 * any further use.
 */
#include "ossel/Types.h"

#include <cstdio>
#include <map>
#include <memory>

#include "ossel/Exceptions.h"
#include "ossel/Limits.h"
#include "ossel/StringMethods.h"
#include "ossel/StringObject.h"

namespace ossel {

namespace {

// Ordered by the bytes of the name (std::string compares as unsigned char).
std::map<std::string, std::unique_ptr<CType>, std::less<>>& TypeTable() {
    // Built on first use, so types can be registered before any other static is initialised.
    // std::less<> lets find take a string_view without building a std::string.
    static std::map<std::string, std::unique_ptr<CType>, std::less<>> table;
    return table;
}

// Returns a type already registered under that name instead of throwing, so running
// CreateBasicTypes again on a filled table is harmless.
CType* MakeBasic(const char* name, std::int32_t code) {
    if (CType* existing = FindType(name)) return existing;
    return RegisterType(new CTypeBasic(name, code));
}

}  // namespace

// By default nothing casts, so any type that does not override this yields null.
CObjectInterface* CType::CastObject(CObjectInterface*) { return nullptr; }

// bcNone maps to null; any code not listed throws.
CType* CTypes::Get(std::int32_t basicCode) {
    switch (basicCode) {
        case bcNone:
            return nullptr;
        case bcVoid:
            return Void;
        case bcBool:
            return Boolean;
        case bcInt:
            return Integer;
        case bcFloat:
            return Float;
        case bcObject:
            return Object;
        default:
            throw CScriptInternalError("CTypes::Get(basicType), missing TypePtr representation.");
    }
}

void CreateBasicTypes() {
    CTypes::Void = MakeBasic("void", bcVoid);
    CTypes::Boolean = MakeBasic("bool", bcBool);
    CTypes::Integer = MakeBasic("int", bcInt);
    CTypes::Float = MakeBasic("float", bcFloat);
    CTypes::Object = MakeBasic("object", bcObject);
    // The string type with its class record (class index 0) and its methods.
    CTypes::String = RegisterStringClass();
}

CType* FindType(std::string_view name) {
    auto& table = TypeTable();
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second.get();
}

CType* RegisterType(CType* type) {
    // The table takes ownership first, so when the name is already taken the new type is deleted
    // as the exception leaves, and the caller's pointer is then dangling.
    std::unique_ptr<CType> owned(type);
    auto [it, inserted] = TypeTable().try_emplace(type->name);
    if (!inserted) throw CScriptInternalError("Type '" + type->name + "' registered twice.");
    it->second = std::move(owned);
    return type;
}

// References never nest: MakeRef(int&) returns int& itself. The first call registers "int&" (or
// finds it by name) and caches it in refType.
CType* MakeRef(CType* type) {
    if (!type) return nullptr;
    if (type->kind == tkRef || type->kind == tkPropRef) return type;
    if (type->refType) return type->refType;
    std::string name = type->name + "&";
    CType* ref = FindType(name);
    if (!ref) ref = RegisterType(new CTypeRef(std::move(name), type));
    return type->refType = ref;
}

// The "&p" suffix keeps property references apart from plain ones, for example "int&p" and "int&".
CType* MakePropRef(CType* type) {
    if (!type) return nullptr;
    if (type->kind == tkRef || type->kind == tkPropRef) return type;
    if (type->propRefType) return type->propRefType;
    std::string name = type->name + "&p";
    CType* ref = FindType(name);
    if (!ref) ref = RegisterType(new CTypePropRef(std::move(name), type));
    return type->propRefType = ref;
}

// MakeArray(int, 4) registers "int[4]", and later calls with the same element type and count
// return that same object. A count of 0 is accepted.
CType* MakeArray(CType* element, std::int32_t count) {
    if (!element) return nullptr;
    if (count < 0) throw CCompileError("Invalid array size " + std::to_string(count) + ".");
    if (element == CTypes::Void) throw CCompileError("Cannot declare an array of 'void'.");
    if (count > kMaxArrayElements)
        throw CCompileError("Array too large: " + std::to_string(count) + " elements, at most " +
                            std::to_string(kMaxArrayElements) + " are allowed.");
    std::string name = element->name + "[" + std::to_string(count) + "]";
    if (CType* existing = FindType(name)) return existing;
    return RegisterType(new CTypeArray(std::move(name), element, count));
}

// True both for the generic 'object' basic type and for host class types.
bool IsObjectType(const CType* type) {
    if (!type) return false;
    if (type->kind == tkObject) return true;
    return type->kind == tkBasic && static_cast<const CTypeBasic*>(type)->basicCode == bcObject;
}

bool IsHostClass(const CType* type) { return type && type->kind == tkObject; }

bool IsReference(const CType* type) { return type && (type->kind == tkRef || type->kind == tkPropRef); }

// Removes only one level of reference, which is enough because MakeRef and MakePropRef never wrap
// a reference.
CType* GetBaseType(CType* type) {
    if (!type) return nullptr;
    if (type->kind == tkRef) return static_cast<CTypeRef*>(type)->referred;
    if (type->kind == tkPropRef) return static_cast<CTypePropRef*>(type)->referred;
    return type;
}

void DestroyDerivedTypes() {
    // Deletes all types, including references cached in refType and propRefType, since those
    // fields live inside types being deleted.
    TypeTable().clear();
    CTypes::Void = CTypes::Boolean = CTypes::Integer = CTypes::Float = CTypes::Object = CTypes::String = nullptr;
}

std::string ListTypeNames() {
    std::string text;
    // Names come out in the map's byte order, separated by ", "; an empty table gives "".
    for (const auto& [name, type] : TypeTable()) {
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

void PrintTypeNames() {
    const std::string text = ListTypeNames();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace ossel
