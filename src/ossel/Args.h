// Argument packs: native arguments with their script types, checked against a script function's
// parameters before a host call pushes them.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "ossel/ObjectInterface.h"
#include "ossel/StringObject.h"
#include "ossel/TypeObject.h"
#include "ossel/Types.h"

namespace ossel {

class CVirtualMachine;

// Read-only view that a host call reads: GetValues and GetTypes are parallel arrays of GetCount
// entries, where entry i of one matches entry i of the other.
class CArgs {
public:
    virtual ~CArgs() = default;
    virtual const Slot* GetValues() const = 0;
    virtual CType* const* GetTypes() const = 0;
    virtual std::int32_t GetCount() const = 0;
};

// Fixed storage for N arguments. Values and types stay zero and null until a derived constructor
// fills them.
template <int N>
class CArgsImplBase : public CArgs {
public:
    const Slot* GetValues() const override { return values; }
    CType* const* GetTypes() const override { return types; }
    std::int32_t GetCount() const override { return N; }

    Slot values[N] = {};
    CType* types[N] = {};
};

// Both arrays are null with a count of 0, so callers must check the count before indexing.
class CArgsImpl0 : public CArgs {
public:
    const Slot* GetValues() const override { return nullptr; }
    CType* const* GetTypes() const override { return nullptr; }
    std::int32_t GetCount() const override { return 0; }
};

// The pack of every call without arguments.
extern const CArgsImpl0 NoArgs;

// How one native argument becomes a slot and a script type. Pointers to scriptable classes map to
// their class's type object through ScriptClassType<X>, which the class registration provides
// (TypeObject.h).

template <class T, class = void>
struct ArgTraits;

template <>
struct ArgTraits<std::int32_t> {
    static CType* Type() { return CTypes::Integer; }
    static Slot Value(CVirtualMachine*, std::int32_t v) { return IntToSlot(v); }
};
template <>
struct ArgTraits<float> {
    static CType* Type() { return CTypes::Float; }
    static Slot Value(CVirtualMachine*, float v) { return FloatToSlot(v); }
};
template <>
struct ArgTraits<bool> {
    static CType* Type() { return CTypes::Boolean; }
    // True is stored as 1 and false as 0.
    static Slot Value(CVirtualMachine*, bool v) { return v ? 1 : 0; }
};
template <>
struct ArgTraits<std::string> {
    static CType* Type() { return CTypes::String; }
    // Each pack built allocates a new string object in the machine. This is the only trait that
    // uses the machine pointer.
    static Slot Value(CVirtualMachine* vm, const std::string& v) { return PtrToSlot(NewString(vm, v)); }
};
template <>
struct ArgTraits<CObjectInterface*> {
    static CType* Type() { return CTypes::Object; }
    static Slot Value(CVirtualMachine*, CObjectInterface* v) { return PtrToSlot(v); }
};
// The enable_if keeps CObjectInterface* on its own Object-typed trait. Other class pointers are
// typed by their registered class, and pointers to non-class types have no traits, so they do not
// compile.
template <class X>
struct ArgTraits<X*, std::enable_if_t<std::is_class_v<X> && !std::is_same_v<X, CObjectInterface>>> {
    static CType* Type() { return ScriptClassType<X>::Get(); }
    // Slots hold the object's CObjectInterface address.
    static Slot Value(CVirtualMachine*, X* v) { return PtrToSlot(static_cast<CObjectInterface*>(v)); }
};

// Strips const and references so that, for example, a const std::string& argument finds the
// std::string traits.
template <class T>
using ArgTraitsOf = ArgTraits<std::remove_cv_t<std::remove_reference_t<T>>>;

template <class A>
class CArgsImpl1 : public CArgsImplBase<1> {
public:
    // The machine is set in the initializer list, before Fill reads it for string arguments.
    CArgsImpl1(CVirtualMachine* vm, const A& a) : machine(vm) { Fill<0, A>(a); }
    CVirtualMachine* machine;

private:
    template <int I, class T>
    void Fill(const T& v) {
        types[I] = ArgTraitsOf<T>::Type();
        values[I] = ArgTraitsOf<T>::Value(machine, v);
    }
};

// Fills slot 0 and then slot 1, in argument order, each slot's type alongside its value.
template <class A, class B>
class CArgsImpl2 : public CArgsImplBase<2> {
public:
    CArgsImpl2(CVirtualMachine* vm, const A& a, const B& b) : machine(vm) {
        Fill<0>(a);
        Fill<1>(b);
    }
    CVirtualMachine* machine;

private:
    template <int I, class T>
    void Fill(const T& v) {
        types[I] = ArgTraitsOf<T>::Type();
        values[I] = ArgTraitsOf<T>::Value(machine, v);
    }
};

// Three slots are filled in argument order, by the same Fill rule as the smaller packs.
template <class A, class B, class C>
class CArgsImpl3 : public CArgsImplBase<3> {
public:
    CArgsImpl3(CVirtualMachine* vm, const A& a, const B& b, const C& c) : machine(vm) {
        Fill<0>(a);
        Fill<1>(b);
        Fill<2>(c);
    }
    CVirtualMachine* machine;

private:
    template <int I, class T>
    void Fill(const T& v) {
        types[I] = ArgTraitsOf<T>::Type();
        values[I] = ArgTraitsOf<T>::Value(machine, v);
    }
};

// Four slots are filled in argument order. No pack holds more than four arguments.
template <class A, class B, class C, class D>
class CArgsImpl4 : public CArgsImplBase<4> {
public:
    CArgsImpl4(CVirtualMachine* vm, const A& a, const B& b, const C& c, const D& d) : machine(vm) {
        Fill<0>(a);
        Fill<1>(b);
        Fill<2>(c);
        Fill<3>(d);
    }
    CVirtualMachine* machine;

private:
    template <int I, class T>
    void Fill(const T& v) {
        types[I] = ArgTraitsOf<T>::Type();
        values[I] = ArgTraitsOf<T>::Value(machine, v);
    }
};

}  // namespace ossel
