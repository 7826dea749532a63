#pragma once

// Script types of native classes, the per-class static data of every registered class, and the mapping from
// native C++ types to script types that bindings and argument packs share.

#include <string>
#include <type_traits>

#include "ossel/CPPExports.h"
#include "ossel/ObjectInterface.h"
#include "ossel/Types.h"

namespace ossel {

class CStringObject;

// The five pieces of static data of a registered class X. Kept outside X so that a class only forward-
// declared at a binding site still maps to its type object.
template <class X>
struct CClassStatics {
    static inline CPropertyTable properties;
    static inline CMethodTable methods;
    static inline std::string documentation;
    static inline int classIndex = -1;
    // The registered type named like X; normally a CTypeObjectImpl<X>, but the registration returns an
    // existing type of that name instead of making a second one.
    static inline CType* type = nullptr;
};

// The script type of references to objects of class X.
template <class X>
class CTypeObjectImpl : public CTypeObject {
public:
    explicit CTypeObjectImpl(const std::string& name) : CTypeObject(name) {}

    // The object as an X when its dynamic class is X or derives from X; null otherwise (and for null).
    CObjectInterface* CastObject(CObjectInterface* object) override {
        if (!object) return nullptr;
        X* x = dynamic_cast<X*>(object);
        return x ? static_cast<CObjectInterface*>(x) : nullptr;
    }
};

// The type object of class X under the given script name: the registered type of that name when there is
// one, else a new CTypeObjectImpl<X>, entered into the type table.
template <class X>
CType* CreateTypeObject(const char* name) {
    if (CType* existing = FindType(name)) return existing;
    return RegisterType(new CTypeObjectImpl<X>(name));
}

// Registers X as the next class: class index, class record (name, tables, documentation) and type object.
// Its definition function runs later, once every class has its index and type (a definition may refer to
// classes registered after it).
template <class X>
int RegisterScriptClass(const char* name) {
    using S = CClassStatics<X>;
    S::classIndex = GetClassCount();
    TClassRecord record;
    record.name = name;
    record.properties = &S::properties;
    record.methods = &S::methods;
    record.documentation = &S::documentation;
    RegisterClassRecord(record);
    S::type = CreateTypeObject<X>(name);
    return S::classIndex;
}

template <class X>
int ClassIndexOf() {
    return CClassStatics<X>::classIndex;
}

// The argument packs (Args.h) map a pointer to a scriptable class through this.
template <class X>
struct ScriptClassType {
    static CType* Get() { return CClassStatics<X>::type; }
};

template <class X>
CType* TypeObjectOf() {
    return CClassStatics<X>::type;
}

// Native type -> script type, for bindings and argument packs. Qualifiers and references are ignored.
namespace detail {
template <class T, class = void>
struct TypeMapImpl;

template <class T>
struct TypeMapImpl<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static CType* TypeOf() { return CTypes::Integer; }
};
template <>
struct TypeMapImpl<bool> {
    static CType* TypeOf() { return CTypes::Boolean; }
};
template <>
struct TypeMapImpl<float> {
    static CType* TypeOf() { return CTypes::Float; }
};
template <>
struct TypeMapImpl<void> {
    static CType* TypeOf() { return CTypes::Void; }
};
template <>
struct TypeMapImpl<std::string> {
    static CType* TypeOf() { return CTypes::String; }
};
template <>
struct TypeMapImpl<char*> {
    static CType* TypeOf() { return CTypes::String; }
};
template <>
struct TypeMapImpl<const char*> {
    static CType* TypeOf() { return CTypes::String; }
};
template <>
struct TypeMapImpl<CObjectInterface*> {
    static CType* TypeOf() { return CTypes::Object; }
};
template <class X>
struct TypeMapImpl<X*, std::enable_if_t<std::is_class_v<X> && !std::is_same_v<std::remove_cv_t<X>, CObjectInterface>>> {
    static CType* TypeOf() { return CClassStatics<std::remove_cv_t<X>>::type; }
};
}  // namespace detail

template <class T>
struct CTypeMap {
    static CType* TypeOf() { return detail::TypeMapImpl<std::remove_cv_t<std::remove_reference_t<T>>>::TypeOf(); }
};

}  // namespace ossel
