#pragma once

// Calls from a script into a function of another script whose name is only known at run time (a game
// object's, the mission's or a menu's script). The script members that offer this are variable-argument
// methods: argument 0 is the function name (a string), the rest are the function's arguments, each with the
// static type the calling script was compiled with.
//
// Every failure is a trivial soft check naming the cause, and the call answers false; nothing is thrown of its
// own (errors raised while the called function runs pass through). Arguments are converted between int and
// float to fit the parameters; an object argument for a class parameter is checked against its real class.

#include <string>

#include "ossel/Types.h"

class CLocatedNamedObject;

namespace ossel {

class CScript;
class CVirtualMachine;

// Runs the function named by values[0] in `script` (or, for a script that falls back to its base, in its first
// base) with the arguments values[1 .. n_args-1] of types types[1 .. n_args-1]. True when it ran and its
// result, if it returns one, was stored in *result; a void function leaves *result untouched. The function's
// declared return type must be T's script type exactly (int, float, string, CLocatedNamedObject).
// Instances exist for int, float, std::string and CLocatedNamedObject*.
template <class T>
bool InvokeUnknownFunction(T* result, const Slot* values, CVirtualMachine* vm, CScript* script, int n_args,
                           CType* const* types);

extern template bool InvokeUnknownFunction<int>(int*, const Slot*, CVirtualMachine*, CScript*, int, CType* const*);
extern template bool InvokeUnknownFunction<float>(float*, const Slot*, CVirtualMachine*, CScript*, int, CType* const*);
extern template bool InvokeUnknownFunction<std::string>(std::string*, const Slot*, CVirtualMachine*, CScript*, int,
                                                        CType* const*);
extern template bool InvokeUnknownFunction<CLocatedNamedObject*>(CLocatedNamedObject**, const Slot*, CVirtualMachine*,
                                                                 CScript*, int, CType* const*);

// The string form on the global machine: the result text, or the empty text on failure (and for a void
// function).
std::string InvokeUnknownFunctionString(CScript* script, int n_args, const Slot* values, CType* const* types);

}  // namespace ossel
