#pragma once

// The bindings of the script members through which a game object takes part in a game: those that put it
// into a list or slot of the game, arm it, attach to it, wake it, damage it or let it fire. An actor that
// has left the game (the removal of the dead or the mission's teardown took it out, and a script kept it)
// takes part in none: it would be held by what it joined (a controller, a target record, the camera, the
// next mission's lists) and so never go, or act in a game it is no part of. The refusal lives here, in the
// binding, once for every such member. What keeps nothing still answers: reads, the members that let go of
// it, and those that play or place something once where it is (its death's effect and cue, a hit's sound),
// which a sunk boat's own "OnDestroy" runs after it has left. Native code that takes the object out of the
// game calls the members themselves.

#include "game/GameClass.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/ObjectInterface.h"
#include "ossel/Types.h"

// Wraps a member's binding: a call whose object, the actor that object acts for (a weapon's owner), or any
// object argument has left the game is refused with CGameClass::RefusedWhenGone's report under the
// member's name, and gives `refused` (or nothing, for a void member); any other call runs the binding.
// Takes ownership of the binding.
ossel::interface_method* RefusingGone(ossel::interface_method* binding, ossel::Slot refused = 0);
// A property whose write would put the given object into a slot of the game: the write is refused as
// above; reads answer.
ossel::interface_property* RefusingGone(ossel::interface_property* binding);

// def.Method with the binding wrapped by RefusingGone.
template <class X, class Member>
ossel::interface_method* JoiningMethod(ossel::CInterfaceDefinition<X>& def, const char* name, Member method,
                                       const char* text, ossel::Slot refused = 0) {
    return def.AddMethod(RefusingGone(ossel::new_method<X>(name, method), refused), text);
}
