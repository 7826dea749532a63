// Script types and the value slot.
//
// Every Ossel type exists once, as a heap object registered under its name in one global table; two
// types are the same type exactly when they are the same object, so run-time type checks are pointer
// comparisons.
//
// A value slot is pointer-sized (intptr_t) so that object, string, array and reference values fit.
// The content of a slot by static type:
//   bool, int     the int32 value, sign-extended to the full slot (so whole-slot tests and
//                 comparisons agree with 32-bit ones); bool is 0 or 1
//   float         the 32 bits of an IEEE single, zero-extended
//   object/class  the object's handle (ObjectInterface.h), 0 for NULL; a string's address
//   string        a CStringObject pointer; NULL reads as the empty text
//   array         the CArrayInterface pointer
//   T&            the address of the slot holding the T value
//   T&p           two slots: the interface_property binding, then the object
// Integer arithmetic wraps as 32-bit two's complement; the helpers below keep that free of UB.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "ossel/ObjectInterface.h"

namespace ossel {

using Slot = std::intptr_t;
static_assert(sizeof(Slot) == sizeof(void*), "a slot must hold a pointer");

inline std::int32_t SlotToInt(Slot s) { return static_cast<std::int32_t>(s); }
inline Slot IntToSlot(std::int32_t v) { return v; }
// uint32 results (wrapped arithmetic) reinterpreted as int32; modular since C++20.
inline Slot UIntToSlot(std::uint32_t v) { return static_cast<std::int32_t>(v); }
inline float SlotToFloat(Slot s) { return std::bit_cast<float>(static_cast<std::uint32_t>(s)); }
inline Slot FloatToSlot(float f) { return static_cast<Slot>(std::bit_cast<std::uint32_t>(f)); }
class CStringObject;

// Pointers in slots. Objects go through their handles (ObjectInterface.h); every other pointer a slot holds
// (a pool string, an array, a reference to a slot, a property binding, a saved frame pointer) is its address.
namespace detail {
template <class T, class = void>
struct IsComplete : std::false_type {};
template <class T>
struct IsComplete<T, std::void_t<decltype(sizeof(T))>> : std::true_type {};
}  // namespace detail

template <class T>
T* SlotToPtr(Slot s) {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, CStringObject>) {
        // A handle in a string slot (an unchecked conversion from `object`) reads as NULL, the empty text.
        return (s & 1) ? nullptr : reinterpret_cast<T*>(s);
    } else if constexpr (std::is_same_v<U, CObjectInterface>) {
        return SlotToObject(s);
    } else if constexpr (std::conjunction_v<detail::IsComplete<U>, std::is_base_of<CObjectInterface, U>>) {
        // Unchecked, as the static type of the slot says (the binding layer checks classes).
        return static_cast<T*>(SlotToObject(s));
    } else {
        return reinterpret_cast<T*>(s);
    }
}
inline Slot PtrToSlot(const void* p) { return reinterpret_cast<Slot>(p); }
// A pointer to a class must be complete here, so that an object can never pass as a plain address.
template <class T>
Slot PtrToSlot(const T* p) {
    static_assert(sizeof(T) > 0, "the pointee must be complete: an object's slot is its handle");
    if constexpr (std::is_base_of_v<CObjectInterface, T>)
        return ObjectToSlot(p);
    else
        return reinterpret_cast<Slot>(p);
}

enum TypeKind : std::int32_t {
    tkBasic = 0,
    tkObject = 1,
    tkArray = 2,
    tkRef = 3,
    tkPropRef = 4,
};

enum BasicCode : std::int32_t {
    bcNone = -1,
    bcVoid = 0,
    bcBool = 1,
    bcInt = 2,
    bcFloat = 3,
    bcObject = 4,
};

class CType {
public:
    CType(std::int32_t kind, std::string name) : kind(kind), name(std::move(name)) {}
    // Derived types are destroyed through the table's CType pointers.
    virtual ~CType() = default;
    CType(const CType&) = delete;
    CType& operator=(const CType&) = delete;

    // Converts a native object to this type's class, or null when it is not of that class.
    // Only host-class types answer anything but null.
    virtual CObjectInterface* CastObject(CObjectInterface* object);

    std::int32_t kind;
    std::string name;
    // The reference and property-reference types of this type once made (MakeRef, MakePropRef ask
    // for them at every typed expression; the table would be searched by name each time).
    CType* refType = nullptr;
    CType* propRefType = nullptr;
};

class CTypeBasic : public CType {
public:
    CTypeBasic(std::string name, std::int32_t basicCode) : CType(tkBasic, std::move(name)), basicCode(basicCode) {}
    std::int32_t basicCode;
};

// Base of every host-class type (kind tkObject); CTypeObjectImpl<X> of the binding layer derives from it.
class CTypeObject : public CType {
public:
    explicit CTypeObject(std::string name) : CType(tkObject, std::move(name)) {}
};

class CTypeArray : public CType {
public:
    CTypeArray(std::string name, CType* element, std::int32_t count)
        : CType(tkArray, std::move(name)), element(element), count(count) {}
    CType* element;
    std::int32_t count;
};

class CTypeRef : public CType {
public:
    CTypeRef(std::string name, CType* referred) : CType(tkRef, std::move(name)), referred(referred) {}
    CType* referred;
};

class CTypePropRef : public CType {
public:
    CTypePropRef(std::string name, CType* referred) : CType(tkPropRef, std::move(name)), referred(referred) {}
    CType* referred;
};

// The basic-type table, filled once by CreateBasicTypes.
struct CTypes {
    static inline CType* Void = nullptr;
    static inline CType* Boolean = nullptr;
    static inline CType* Integer = nullptr;
    static inline CType* Float = nullptr;
    static inline CType* Object = nullptr;
    static inline CType* String = nullptr;

    // 0 void .. 4 object; -1 gives null; anything else throws CScriptInternalError.
    static CType* Get(std::int32_t basicCode);
};

// Makes void, bool, int, float, object and the string type. Called once at start-up after the
// virtual machine exists; the string class becomes class index 0 of the class registry.
void CreateBasicTypes();

CType* FindType(std::string_view name);
// Enters a new type object into the table, which then owns it. Throws CScriptInternalError when a
// type of that name is already registered (the table never holds two types of one name).
CType* RegisterType(CType* type);
CType* MakeRef(CType* type);
CType* MakePropRef(CType* type);
// Throws CCompileError for a negative count (a hex literal such as 0xFFFFFFFF reads as -1), for a
// count above kMaxArrayElements and for an element type of void, whose elements no expression could
// pop. A count of 0 is a valid array.
CType* MakeArray(CType* element, std::int32_t count);
bool IsObjectType(const CType* type);
bool IsHostClass(const CType* type);
bool IsReference(const CType* type);
// For a reference or property reference, the referred type; otherwise the type itself.
CType* GetBaseType(CType* type);
// Destroys every type object and empties the basic-type table.
void DestroyDerivedTypes();
// The names of all registered types separated by ", " (debugging aid).
std::string ListTypeNames();
// Writes ListTypeNames() and a line end to the standard output (debugging aid; nothing calls it).
void PrintTypeNames();

}  // namespace ossel
