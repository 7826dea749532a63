#pragma once

// A plain, uncounted pointer to an actor that reads null once the actor is destroyed. Scripts may write
// such pointers (a weapon's owner, the actor a shell is aimed at) to any actor; holding no reference, they
// must never hand out an actor that is gone: it is an object link (game/ObjectLink.h) that only ever names
// an actor. Main thread only.

#include "game/ObjectLink.h"
#include "ossel/InterfaceImpl.h"
#include "ossel/Exceptions.h"
#include "ossel/ObjectInterface.h"

class CActor;

class CActorLink {
public:
    CActorLink& operator=(CActor* actor) {
        Set(actor);
        return *this;
    }

    CActor* Get() const;
    operator CActor*() const { return Get(); }
    CActor* operator->() const { return Get(); }
    void Set(CActor* actor);

    // Nulls every link that names the actor; its destructor calls it, before the object part goes.
    static void ActorGone(CActor* actor);

private:
    // Only ever names an actor: Set is the one way in.
    CObjectLink link_;
};

namespace ossel {

template <class C>
using CActorLinkProperty = CLinkProperty<C, CActorLink, CActor>;

}  // namespace ossel
