#pragma once

// A script timer: a function of a script to call, with its arguments, once the game clock reaches the due
// time. Actors keep their own timers, the game keeps the mission script's; both draw their ids from one
// program-wide counter.

#include <cstdint>
#include <string>
#include <vector>

#include "ossel/Types.h"

namespace ossel {
class CType;
class CScript;
}  // namespace ossel

// One argument, with the script type it was given with. A string is kept as a native copy: a timer is
// reachable from no script global or stack, so a script string object would not survive a collection.
struct TTimerArgument {
    ossel::CType* type = nullptr;
    ossel::Slot value = 0;  // int, float or object; unused for strings
    std::string text;       // the text of a string argument
};

struct CScriptTimer {
    std::int32_t id = 0;
    float dueTime = 0.0f;
    // The function name first, then the function's arguments.
    std::vector<TTimerArgument> arguments;
};

// The reports of a script's CreateTimer with arguments that do not fit.
inline constexpr const char* kTimerTooFewArguments =
    "CreateTimer - prilis malo parametrov, prvy parameter urci cas, druhy nazov funkcie ktora sa vola";
inline constexpr const char* kTimerDelayNotANumber =
    "CreateTimer - prvy parameter musi byt cislo ktore urci trvanie timeru";
inline constexpr const char* kTimerNameNotAString =
    "CreateTimer - druhy parameter musi byt nazov funkcie ktoru timer zavola";

// Appends the values (function name first) with their types; strings are kept as native copies.
void AppendTimerArguments(CScriptTimer& timer, int count, const intptr_t* values, ossel::CType* const* types);

// The next id of the program's timer counter (1, 2, ...).
std::int32_t NextScriptTimerID();

// Fires every timer of the list that is due at `now`, in the list's order, in `script` (nothing is called
// without a script, and the timers still go). Each timer is taken out of the list before its function runs,
// so a function that kills or creates timers never makes another due timer be skipped; a timer it creates
// that is already due fires in the same pass. The list must outlive the calls: the caller keeps its owner
// alive meanwhile.
void FireDueTimers(std::vector<CScriptTimer>& timers, ossel::CScript* script, float now);
