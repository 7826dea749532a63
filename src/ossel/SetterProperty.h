#pragma once

// A script property over an object field that scripts write only through the holder's own setter, which
// keeps the holder's accounting (a reference taken and given back, a text taken over and given back, a link
// with a fallback) balanced. Reading gives the field as it is, or what the holder's getter answers where the
// field is no plain pointer.

#include <cstdint>

#include "ossel/InterfaceImpl.h"
#include "ossel/ObjectInterface.h"
#include "ossel/TypeObject.h"

namespace ossel {

template <class C, class T>
class CSetterProperty : public interface_property {
public:
    using Setter = void (C::*)(T*);
    using Getter = T* (C::*)();
    CSetterProperty(const char* name, T* C::*field, Setter setter)
        : interface_property(name, CClassStatics<T>::type), field_(field), setter_(setter) {}
    CSetterProperty(const char* name, Getter getter, Setter setter)
        : interface_property(name, CClassStatics<T>::type), getter_(getter), setter_(setter) {}

    intptr_t Get(CVirtualMachine* vm, CObjectInterface* object) const override {
        C* holder = Holder(object);
        return detail::ResultConv<T*>::To(vm, getter_ ? (holder->*getter_)() : holder->*field_);
    }
    void Set(CObjectInterface* object, intptr_t value) const override {
        C* holder = Holder(object);
        CObjectInterface* given = detail::SlotToObject(value);
        T* x = detail::AsClass<T>(given);
        if (given && !x) detail::ThrowWrongValue(GetName(), GetType(), given);
        (holder->*setter_)(x);
    }

private:
    C* Holder(CObjectInterface* object) const {
        C* holder = detail::AsClass<C>(object);
        if (!holder) detail::ThrowWrongObject("property", GetName(), CClassStatics<C>::type, object);
        return holder;
    }

    T* C::*field_ = nullptr;
    Getter getter_ = nullptr;
    Setter setter_;
};

}  // namespace ossel
