#pragma once

// A native field that names an object it does not own, by the object's handle (ObjectInterface.h), resolved
// at each use: it reads null once the object is gone, wherever and however the object ended, and it costs
// the object nothing (no list of links, no reference). A field a script may write with any object of the
// class (a menu's focused element, the menu above it) keeps it this way.

#include <type_traits>

#include "ossel/ObjectInterface.h"
#include "ossel/TypeObject.h"

namespace ossel {

template <class T>
class CHandleLink {
public:
    CHandleLink() = default;
    // Written and read like the pointer it replaces.
    CHandleLink(T* object) : slot_(ObjectToSlot(object)) {}
    CHandleLink& operator=(T* object) {
        slot_ = ObjectToSlot(object);
        return *this;
    }

    // The object, or null when none was set or it is gone. Only a T ever enters the link, and a handle never
    // names another object after its own ended.
    T* Get() const { return static_cast<T*>(SlotToObject(slot_)); }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }

private:
    ObjectSlot slot_ = 0;
};

namespace detail {
template <class T>
struct TypeMapImpl<CHandleLink<T>> {
    static CType* TypeOf() { return CClassStatics<std::remove_cv_t<T>>::type; }
};
}  // namespace detail

}  // namespace ossel
