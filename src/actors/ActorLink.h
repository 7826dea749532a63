#pragma once

// A plain, uncounted pointer to an actor that reads null once the actor is destroyed. Scripts may write
// such pointers (a weapon's owner, the actor a shell is aimed at) to any actor; holding no reference, they
// must never hand out an actor that is gone. Every link that names an actor is listed under it, and the
// actor's destructor nulls them all. Main thread only.

#include "ossel/InterfaceImpl.h"
#include "ossel/Exceptions.h"
#include "ossel/ObjectInterface.h"

class CActor;

class CActorLink {
public:
    CActorLink() = default;
    ~CActorLink() { Set(nullptr); }
    // A copy names the same actor and is listed on its own.
    CActorLink(const CActorLink& other) { Set(other.actor_); }
    CActorLink& operator=(const CActorLink& other) {
        Set(other.actor_);
        return *this;
    }
    CActorLink& operator=(CActor* actor) {
        Set(actor);
        return *this;
    }

    CActor* Get() const { return actor_; }
    operator CActor*() const { return actor_; }
    CActor* operator->() const { return actor_; }
    void Set(CActor* actor);

    // Nulls every link that names the actor; its destructor calls it.
    static void ActorGone(CActor* actor);

private:
    CActor* actor_ = nullptr;
};

namespace ossel {

// A script property of type CActor over a CActorLink member of C: reads the actor or null, writes any actor
// or null (another object is the script's wrong-type error).
template <class C>
class CActorLinkProperty : public interface_property {
public:
    CActorLinkProperty(const char* name, CActorLink C::*link)
        : interface_property(name, CClassStatics<CActor>::type), link_(link) {}

    intptr_t Get(CVirtualMachine* vm, CObjectInterface* object) const override {
        return detail::ResultConv<CActor*>::To(vm, (Owner(object)->*link_).Get());
    }
    void Set(CObjectInterface* object, intptr_t value) const override {
        (Owner(object)->*link_).Set(detail::ArgConv<CActor*>::From(value, GetName(), 0));
    }

private:
    static C* Owner(CObjectInterface* object) {
        auto* owner = dynamic_cast<C*>(object);
        if (!owner) throw CScriptRuntimeError("property used on an object of another class", "");
        return owner;
    }
    CActorLink C::*link_;
};

}  // namespace ossel
