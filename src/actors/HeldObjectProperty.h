#pragma once

// A script property over an object its holder owns, embeds or keeps a reference on, and changes only
// through its own methods (a controller's target lists, a player's weapon lists). Scripts read it; a write
// is refused with a trivial report, because storing another object there would leave the holder pointing
// at something it does not own: another controller's list that goes with that controller, a script's
// array that the script releases, or an object the holder would later release without having referenced.

#include "core/Check.h"
#include "ossel/Exceptions.h"
#include "ossel/InterfaceImpl.h"
#include "ossel/ObjectInterface.h"
#include "ossel/TypeObject.h"

template <class C, class T>
class CHeldObjectProperty : public ossel::interface_property {
public:
    // `how` ends the report: "<name> is <how>; the assignment is ignored".
    CHeldObjectProperty(const char* name, T* C::*member, const char* how)
        : interface_property(name, ossel::CClassStatics<T>::type), member_(member), how_(how) {}

    intptr_t Get(ossel::CVirtualMachine* vm, ossel::CObjectInterface* object) const override {
        return ossel::detail::ResultConv<T*>::To(vm, Holder(object)->*member_);
    }
    void Set(ossel::CObjectInterface* object, intptr_t) const override {
        Holder(object);
        (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "0", "actor")
         << GetName() << " is " << how_ << "; the assignment is ignored")
            .Verify();
    }

private:
    static C* Holder(ossel::CObjectInterface* object) {
        auto* holder = dynamic_cast<C*>(object);
        if (!holder) throw ossel::CScriptRuntimeError("property used on an object of another class", "");
        return holder;
    }

    T* C::*member_;
    const char* how_;
};
