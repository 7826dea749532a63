#pragma once

// A plain, uncounted pointer to a located named object that reads null once the object is destroyed.
// Scripts may only compare what such a link names (a controller's last reached target); holding no
// reference, it must never hand out an object that is gone. Every link is listed under the object it names,
// and the object's destructor nulls them all. Main thread only.

#include "ossel/Exceptions.h"
#include "ossel/InterfaceImpl.h"
#include "ossel/ObjectInterface.h"

class CLocatedNamedObject;

class CObjectLink {
public:
    CObjectLink() = default;
    ~CObjectLink() { Set(nullptr); }
    CObjectLink(const CObjectLink& other) { Set(other.object_); }
    CObjectLink& operator=(const CObjectLink& other) {
        Set(other.object_);
        return *this;
    }
    CObjectLink& operator=(CLocatedNamedObject* object) {
        Set(object);
        return *this;
    }

    CLocatedNamedObject* Get() const { return object_; }
    operator CLocatedNamedObject*() const { return object_; }
    void Set(CLocatedNamedObject* object);

    // Nulls every link that names the object; its destructor calls it.
    static void ObjectGone(CLocatedNamedObject* object);

private:
    CLocatedNamedObject* object_ = nullptr;
};

namespace ossel {

// A script property of type T over a link member of C (a CObjectLink, or a link kind with the same Get and
// Set): reads the object or null, writes any T or null (another object is the script's wrong-type error).
template <class C, class Link, class T>
class CLinkProperty : public interface_property {
public:
    CLinkProperty(const char* name, Link C::*link) : interface_property(name, CClassStatics<T>::type), link_(link) {}

    intptr_t Get(CVirtualMachine* vm, CObjectInterface* object) const override {
        return detail::ResultConv<T*>::To(vm, (Owner(object)->*link_).Get());
    }
    void Set(CObjectInterface* object, intptr_t value) const override {
        (Owner(object)->*link_).Set(detail::ArgConv<T*>::From(value, GetName(), 0));
    }

private:
    static C* Owner(CObjectInterface* object) {
        auto* owner = dynamic_cast<C*>(object);
        if (!owner) throw CScriptRuntimeError("property used on an object of another class", "");
        return owner;
    }
    Link C::*link_;
};

template <class C>
using CObjectLinkProperty = CLinkProperty<C, CObjectLink, CLocatedNamedObject>;

}  // namespace ossel
