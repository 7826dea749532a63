#pragma once

// The concrete member bindings: a field of class C (interface_property_impl), a member function with a fixed
// parameter list (interface_method_impl0 .. 8 and 10, all one variadic template underneath) and a member
// function that takes the raw argument list (interface_varmethod_impl). They convert between slots and
// native values (see ObjectInterface.h for the slot layout).
//
// Every binding checks the class of the object it is handed, and of each object or string argument, before
// it touches them: a script can get an object of another class into a typed variable (an
// unchecked conversion from `object`), and a native member must never run on, or be given, an object of a
// class it does not know. The check is one type compare for objects of exactly the bound class.

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "ossel/HandleLink.h"
#include "ossel/ObjectInterface.h"
#include "ossel/StringObject.h"
#include "ossel/TypeObject.h"

namespace ossel {

// A string result that the binding turns into a new pool string: `length` bytes from `data`, or, when `data`
// is null, the empty string without a buffer.
struct TStringSlice {
    const char* data = nullptr;
    int length = 0;
};

// The text of a script string argument; empty for NULL or a string without text.
inline std::string StringArgToStdString(const CStringObject* string) { return ToStdString(string); }

namespace detail {

inline std::int32_t SlotToInt(intptr_t slot) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(slot)); }
inline float SlotToFloat(intptr_t slot) {
    std::uint32_t bits = static_cast<std::uint32_t>(slot);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
inline intptr_t FloatToSlot(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return static_cast<intptr_t>(bits);
}
using ossel::ObjectToSlot;
using ossel::SlotToObject;

inline const char* StringText(const CStringObject* string) { return string ? string->c_str() : ""; }
inline std::string CopyStringText(const CStringObject* string) { return ToStdString(string); }
inline intptr_t NewStringSlot(CVirtualMachine* vm, const char* data, std::size_t length) {
    return ObjectToSlot(NewString(vm, std::string_view(data, length)));
}
// The empty string without a buffer.
inline intptr_t NewEmptyStringSlot(CVirtualMachine* vm) { return ObjectToSlot(NewStringAdopt(vm, nullptr, 0)); }

[[noreturn]] void ThrowWrongObject(const char* what, const char* memberName, CType* expected, CObjectInterface* object);
[[noreturn]] void ThrowWrongArgument(const char* methodName, int position, CType* expected, CObjectInterface* given);
[[noreturn]] void ThrowWrongValue(const char* propertyName, CType* expected, CObjectInterface* given);
[[noreturn]] void ThrowArgCount(const char* methodName, int given, int declared);

// The object as an X, or null when its class is not X nor derived from X.
template <class X>
X* AsClass(CObjectInterface* object) {
    if (!object) return nullptr;
    CType* type = CClassStatics<X>::type;
    if (type && object->GetType() == type) return static_cast<X*>(object);
    return dynamic_cast<X*>(object);
}

template <class T>
using Plain = std::remove_cv_t<std::remove_reference_t<T>>;

// The script string in a slot that should hold one (NULL allowed); another object there is refused before
// its memory is read as a string.
inline const CStringObject* StringInSlot(intptr_t slot, const char* methodName, int position) {
    CObjectInterface* object = SlotToObject(slot);
    if (!object) return nullptr;
    const CStringObject* s = AsClass<CStringObject>(object);
    if (!s) ThrowWrongArgument(methodName, position, CTypes::String, object);
    return s;
}

// Slot -> native argument. Storage is what lives for the duration of the call; it is passed on as an lvalue,
// so by-value, by-reference and by-const-reference parameters all bind to it.
template <class D, class = void>
struct ArgConv;

template <class D>
struct ArgConv<D, std::enable_if_t<std::is_integral_v<D> && !std::is_same_v<D, bool>>> {
    using Storage = D;
    static D From(intptr_t slot, const char*, int) {
        if constexpr (std::is_unsigned_v<D>)
            return static_cast<D>(static_cast<std::uint32_t>(slot));
        else
            return static_cast<D>(SlotToInt(slot));
    }
};
template <>
struct ArgConv<bool> {
    using Storage = bool;
    static bool From(intptr_t slot, const char*, int) { return SlotToInt(slot) != 0; }
};
template <>
struct ArgConv<float> {
    using Storage = float;
    static float From(intptr_t slot, const char*, int) { return SlotToFloat(slot); }
};
template <>
struct ArgConv<std::string> {
    using Storage = std::string;
    static std::string From(intptr_t slot, const char* methodName, int position) {
        return CopyStringText(StringInSlot(slot, methodName, position));
    }
};
template <>
struct ArgConv<const char*> {
    using Storage = const char*;
    static const char* From(intptr_t slot, const char* methodName, int position) {
        return StringText(StringInSlot(slot, methodName, position));
    }
};
template <>
struct ArgConv<CObjectInterface*> {
    using Storage = CObjectInterface*;
    static CObjectInterface* From(intptr_t slot, const char*, int) { return SlotToObject(slot); }
};
template <class X>
struct ArgConv<X*, std::enable_if_t<std::is_class_v<X> && !std::is_same_v<X, CObjectInterface>>> {
    using Storage = X*;
    static X* From(intptr_t slot, const char* methodName, int position) {
        CObjectInterface* object = SlotToObject(slot);
        if (!object) return nullptr;
        X* x = AsClass<X>(object);
        if (!x) ThrowWrongArgument(methodName, position, CClassStatics<X>::type, object);
        return x;
    }
};

// Native result -> slot.
template <class D, class = void>
struct ResultConv;

template <class D>
struct ResultConv<D, std::enable_if_t<std::is_integral_v<D> && !std::is_same_v<D, bool>>> {
    static intptr_t To(CVirtualMachine*, D value) {
        if constexpr (std::is_unsigned_v<D>)
            return static_cast<intptr_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
        else
            return static_cast<intptr_t>(static_cast<std::int32_t>(value));
    }
};
template <>
struct ResultConv<bool> {
    static intptr_t To(CVirtualMachine*, bool value) { return value ? 1 : 0; }
};
template <>
struct ResultConv<float> {
    static intptr_t To(CVirtualMachine*, float value) { return FloatToSlot(value); }
};
template <>
struct ResultConv<std::string> {
    static intptr_t To(CVirtualMachine* vm, const std::string& value) {
        return NewStringSlot(vm, value.data(), value.size());
    }
};
template <>
struct ResultConv<char*> {
    static intptr_t To(CVirtualMachine* vm, const char* value) {
        return value ? NewStringSlot(vm, value, std::strlen(value)) : 0;
    }
};
template <>
struct ResultConv<const char*> : ResultConv<char*> {};
template <>
struct ResultConv<TStringSlice> {
    static intptr_t To(CVirtualMachine* vm, const TStringSlice& value) {
        if (!value.data) return NewEmptyStringSlot(vm);
        return NewStringSlot(vm, value.data, static_cast<std::size_t>(value.length < 0 ? 0 : value.length));
    }
};
template <class X>
struct ResultConv<X*, std::enable_if_t<std::is_class_v<X>>> {
    static intptr_t To(CVirtualMachine*, X* value) { return ObjectToSlot(static_cast<CObjectInterface*>(value)); }
};

template <class R>
CType* ResultType() {
    if constexpr (std::is_same_v<Plain<R>, TStringSlice>)
        return CTypeMap<std::string>::TypeOf();
    else
        return CTypeMap<R>::TypeOf();
}

}  // namespace detail

// ---- properties -------------------------------------------------------------------------------------------

namespace detail {
template <class T>
inline constexpr bool kIsHandleLink = false;
template <class T>
inline constexpr bool kIsHandleLink<CHandleLink<T>> = true;
}  // namespace detail

// A field of type T in objects of class C, bound by member pointer, or by byte offset for standard-layout C.
//
// A field that keeps an object a script writes holds it: a CHandleLink reads null once the object is gone.
// A plain object pointer would keep the address of whatever the script gave, freed or not, so it is refused
// here: such a field needs a link or a binding of its own that counts, links or refuses (the game's link and
// held-object properties, CSetterProperty).
template <class C, class T>
class interface_property_impl : public interface_property {
    static_assert(!std::is_pointer_v<T> || std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char>,
                  "an object field a script writes must hold the object: bind a CHandleLink or a property "
                  "that counts or links");

public:
    interface_property_impl(const char* name, T C::*member)
        : interface_property(name, CTypeMap<T>::TypeOf()), member_(member) {}
    interface_property_impl(const char* name, std::size_t offset)
        : interface_property(name, CTypeMap<T>::TypeOf()), offset_(offset) {}

    intptr_t Get(CVirtualMachine* vm, CObjectInterface* object) const override {
        T& field = Field(object);
        if constexpr (std::is_same_v<T, std::string>)
            return detail::NewStringSlot(vm, field.data(), field.size());
        else if constexpr (detail::kIsHandleLink<T>)
            return ObjectToSlot(field.Get());
        else
            return detail::ResultConv<T>::To(vm, field);
    }

    void Set(CObjectInterface* object, intptr_t value) const override {
        T& field = Field(object);
        if constexpr (std::is_same_v<T, bool>) {
            field = detail::SlotToInt(value) != 0;
        } else if constexpr (std::is_same_v<T, std::string>) {
            CObjectInterface* given = detail::SlotToObject(value);
            const CStringObject* text = detail::AsClass<CStringObject>(given);
            if (given && !text) detail::ThrowWrongValue(GetName(), GetType(), given);
            field = detail::StringText(text);
        } else if constexpr (detail::kIsHandleLink<T>) {
            using X = std::remove_pointer_t<decltype(field.Get())>;
            CObjectInterface* given = detail::SlotToObject(value);
            X* x = detail::AsClass<std::remove_cv_t<X>>(given);
            if (given && !x) detail::ThrowWrongValue(GetName(), GetType(), given);
            field = x;
        } else {
            field = detail::ArgConv<T>::From(value, GetName(), 1);
        }
    }

private:
    T& Field(CObjectInterface* object) const {
        C* c = detail::AsClass<C>(object);
        if (!c) detail::ThrowWrongObject("property", GetName(), CClassStatics<C>::type, object);
        if (member_) return c->*member_;
        return *reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offset_);
    }

    T C::*member_ = nullptr;
    std::size_t offset_ = 0;
};

// ---- methods with a fixed parameter list ------------------------------------------------------------------

// Binds a member function of C or of one of its bases (const or not), a free function that takes the
// object first, or a function that needs no object (a static member).
//
// A member function of a base is kept as declared and called on the object converted to that base, rather
// than converted to a member of C: a base that does not start the object (the list part of a pointer
// array, say) needs a this-adjustment, which the conversion to the base pointer makes plainly.
template <class C, class R, class... A>
class interface_method_implN : public interface_method_known_params {
    template <class T>
    using Storage = typename detail::ArgConv<detail::Plain<T>>::Storage;

public:
    using Method = R (C::*)(A...);
    using ConstMethod = R (C::*)(A...) const;
    using ObjectFunction = R (*)(C*, A...);
    using StaticFunction = R (*)(A...);

    template <class B, class = std::enable_if_t<std::is_base_of_v<B, C>>>
    interface_method_implN(const char* name, R (B::*method)(A...))
        : interface_method_known_params(name, detail::ResultType<R>()),
          method_(reinterpret_cast<Method>(method)),
          invoke_(&CallMember<B>) {
        Declare();
    }
    template <class B, class = std::enable_if_t<std::is_base_of_v<B, C>>>
    interface_method_implN(const char* name, R (B::*method)(A...) const)
        : interface_method_known_params(name, detail::ResultType<R>()),
          constMethod_(reinterpret_cast<ConstMethod>(method)),
          invoke_(&CallConstMember<B>) {
        Declare();
    }
    interface_method_implN(const char* name, ObjectFunction function)
        : interface_method_known_params(name, detail::ResultType<R>()), function_(function), invoke_(&CallFunction) {
        Declare();
    }
    // A tag keeps this apart from the object-first form when the first parameter is a C*.
    struct Static {};
    interface_method_implN(const char* name, StaticFunction function, Static)
        : interface_method_known_params(name, detail::ResultType<R>()), static_(function), invoke_(&CallStatic) {
        Declare();
    }

    void Call(CVirtualMachine* vm, CObjectInterface* object, intptr_t* result, int count, const intptr_t* args,
              CType* const* /*types*/) const override {
        if (count != static_cast<int>(sizeof...(A))) detail::ThrowArgCount(GetName(), count, sizeof...(A));
        C* c = detail::AsClass<C>(object);
        // Only a function that needs no object takes any (or none).
        if (!c && !static_) detail::ThrowWrongObject("method", GetName(), CClassStatics<C>::type, object);
        Invoke(vm, c, result, args, std::index_sequence_for<A...>{});
    }

private:
    using Invoker = R (*)(const interface_method_implN& self, C* c, Storage<A>&... values);

    void Declare() { (paramTypes_.push_back(CTypeMap<A>::TypeOf()), ...); }

    template <std::size_t... I>
    void Invoke(CVirtualMachine* vm, C* c, intptr_t* result, const intptr_t* args, std::index_sequence<I...>) const {
        // Braced initialisation converts the arguments first to last.
        std::tuple<Storage<A>...> values{
            detail::ArgConv<detail::Plain<A>>::From(args[I], GetName(), static_cast<int>(I) + 1)...};
        if constexpr (std::is_void_v<R>) {
            invoke_(*this, c, std::get<I>(values)...);
        } else {
            decltype(auto) r = invoke_(*this, c, std::get<I>(values)...);
            *result = detail::ResultConv<detail::Plain<R>>::To(vm, r);
        }
        (void)args;
        (void)vm;
        (void)result;
    }

    // The member pointers are stored converted to C's pointer type and converted back before the call;
    // a round trip of reinterpret_cast gives the original member pointer.
    template <class B>
    static R CallMember(const interface_method_implN& self, C* c, Storage<A>&... values) {
        auto method = reinterpret_cast<R (B::*)(A...)>(self.method_);
        return (static_cast<B*>(c)->*method)(values...);
    }
    template <class B>
    static R CallConstMember(const interface_method_implN& self, C* c, Storage<A>&... values) {
        auto method = reinterpret_cast<R (B::*)(A...) const>(self.constMethod_);
        return (static_cast<const B*>(c)->*method)(values...);
    }
    static R CallFunction(const interface_method_implN& self, C* c, Storage<A>&... values) {
        return self.function_(c, values...);
    }
    static R CallStatic(const interface_method_implN& self, C*, Storage<A>&... values) {
        return self.static_(values...);
    }

    Method method_ = nullptr;
    ConstMethod constMethod_ = nullptr;
    ObjectFunction function_ = nullptr;
    StaticFunction static_ = nullptr;
    Invoker invoke_;
};

// The named forms by parameter count (there is no 9-parameter form).
template <class C, class R>
class interface_method_impl0 : public interface_method_implN<C, R> {
    using interface_method_implN<C, R>::interface_method_implN;
};
template <class C, class R, class A1>
class interface_method_impl1 : public interface_method_implN<C, R, A1> {
    using interface_method_implN<C, R, A1>::interface_method_implN;
};
template <class C, class R, class A1, class A2>
class interface_method_impl2 : public interface_method_implN<C, R, A1, A2> {
    using interface_method_implN<C, R, A1, A2>::interface_method_implN;
};
template <class C, class R, class A1, class A2, class A3>
class interface_method_impl3 : public interface_method_implN<C, R, A1, A2, A3> {
    using interface_method_implN<C, R, A1, A2, A3>::interface_method_implN;
};
template <class C, class R, class A1, class A2, class A3, class A4>
class interface_method_impl4 : public interface_method_implN<C, R, A1, A2, A3, A4> {
    using interface_method_implN<C, R, A1, A2, A3, A4>::interface_method_implN;
};
template <class C, class R, class A1, class A2, class A3, class A4, class A5>
class interface_method_impl5 : public interface_method_implN<C, R, A1, A2, A3, A4, A5> {
    using interface_method_implN<C, R, A1, A2, A3, A4, A5>::interface_method_implN;
};
template <class C, class R, class A1, class A2, class A3, class A4, class A5, class A6>
class interface_method_impl6 : public interface_method_implN<C, R, A1, A2, A3, A4, A5, A6> {
    using interface_method_implN<C, R, A1, A2, A3, A4, A5, A6>::interface_method_implN;
};
template <class C, class R, class A1, class A2, class A3, class A4, class A5, class A6, class A7>
class interface_method_impl7 : public interface_method_implN<C, R, A1, A2, A3, A4, A5, A6, A7> {
    using interface_method_implN<C, R, A1, A2, A3, A4, A5, A6, A7>::interface_method_implN;
};
template <class C, class R, class A1, class A2, class A3, class A4, class A5, class A6, class A7, class A8>
class interface_method_impl8 : public interface_method_implN<C, R, A1, A2, A3, A4, A5, A6, A7, A8> {
    using interface_method_implN<C, R, A1, A2, A3, A4, A5, A6, A7, A8>::interface_method_implN;
};
template <class C, class R, class A1, class A2, class A3, class A4, class A5, class A6, class A7, class A8, class A9,
          class A10>
class interface_method_impl10 : public interface_method_implN<C, R, A1, A2, A3, A4, A5, A6, A7, A8, A9, A10> {
    using interface_method_implN<C, R, A1, A2, A3, A4, A5, A6, A7, A8, A9, A10>::interface_method_implN;
};

// ---- methods with a variable argument list ----------------------------------------------------------------

// The member function receives the count, the first argument slot and the argument types as the machine
// hands them over; no checks, no declared parameter list.
template <class C, class R>
class interface_varmethod_impl : public interface_method {
public:
    using Method = R (C::*)(int count, const intptr_t* args, CType* const* types);

    template <class B, class = std::enable_if_t<std::is_base_of_v<B, C>>>
    interface_varmethod_impl(const char* name, R (B::*method)(int, const intptr_t*, CType* const*))
        : interface_method(name, detail::ResultType<R>()),
          method_(reinterpret_cast<Method>(method)),
          invoke_(&CallMember<B>) {}

    void Call(CVirtualMachine* vm, CObjectInterface* object, intptr_t* result, int count, const intptr_t* args,
              CType* const* types) const override {
        C* c = detail::AsClass<C>(object);
        if (!c) detail::ThrowWrongObject("method", GetName(), CClassStatics<C>::type, object);
        if constexpr (std::is_void_v<R>) {
            invoke_(*this, c, count, args, types);
        } else {
            decltype(auto) r = invoke_(*this, c, count, args, types);
            *result = detail::ResultConv<detail::Plain<R>>::To(vm, r);
        }
    }

private:
    template <class B>
    static R CallMember(const interface_varmethod_impl& self, C* c, int count, const intptr_t* args,
                        CType* const* types) {
        auto method = reinterpret_cast<R (B::*)(int, const intptr_t*, CType* const*)>(self.method_);
        return (static_cast<B*>(c)->*method)(count, args, types);
    }

    Method method_;
    R (*invoke_)(const interface_varmethod_impl&, C*, int, const intptr_t*, CType* const*);
};

// ---- construction helpers ---------------------------------------------------------------------------------

// Bindings for class X from members that X declares or inherits:
//   new_method<X>("Add", &X::Add), new_property<X>("value", &X::value)
template <class X, class B, class R, class... A>
interface_method* new_method(const char* name, R (B::*method)(A...)) {
    return new interface_method_implN<X, R, A...>(name, method);
}
template <class X, class B, class R, class... A>
interface_method* new_method(const char* name, R (B::*method)(A...) const) {
    return new interface_method_implN<X, R, A...>(name, method);
}
template <class X, class R, class... A>
interface_method* new_method(const char* name, R (*function)(X*, A...)) {
    return new interface_method_implN<X, R, A...>(name, function);
}
template <class X, class R, class... A>
interface_method* new_static_method(const char* name, R (*function)(A...)) {
    using Binding = interface_method_implN<X, R, A...>;
    return new Binding(name, function, typename Binding::Static{});
}
template <class X, class B, class R>
interface_method* new_varmethod(const char* name, R (B::*method)(int, const intptr_t*, CType* const*)) {
    return new interface_varmethod_impl<X, R>(name, method);
}
template <class X, class B, class T>
interface_property* new_property(const char* name, T B::*member) {
    return new interface_property_impl<X, T>(name, static_cast<T X::*>(member));
}

}  // namespace ossel
