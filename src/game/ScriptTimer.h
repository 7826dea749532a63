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

class CGameClass;

// A reference on a counted game object, given back when the holder goes. Move-only.
class CHeldObject {
public:
    CHeldObject() = default;
    // Takes a reference on the object (none for null).
    explicit CHeldObject(CGameClass* object);
    ~CHeldObject() { Reset(); }
    CHeldObject(CHeldObject&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    CHeldObject& operator=(CHeldObject&& other) noexcept;
    CHeldObject(const CHeldObject&) = delete;
    CHeldObject& operator=(const CHeldObject&) = delete;

    CGameClass* Get() const { return object_; }
    // Gives the reference back; the last one may run the object's "OnDestroy" and delete it.
    void Reset();

private:
    CGameClass* object_ = nullptr;
};

// One argument, with the script type it was given with. A string is kept as a native copy: a timer is
// reachable from no script global or stack, so a script string object would not survive a collection. An
// object argument is a counted game object on which the timer holds a reference, so that it is still there
// when the timer fires, whatever happened to it meanwhile.
struct TTimerArgument {
    ossel::CType* type = nullptr;
    ossel::Slot value = 0;  // int, float or object; unused for strings
    std::string text;       // the text of a string argument
    CHeldObject held;       // the reference on an object argument (none for the timer's own owner)
};

// Move-only: a timer's references go with it. Whoever erases timers from a list takes them out of the list
// first and lets them go afterwards, because a last reference runs a script that may change the list.
//
// A list holds its timers in creation order, so by ascending id: timers are only ever appended with a new
// id, and the functions below rely on it to find a timer by binary search.
struct CScriptTimer {
    std::int32_t id = 0;
    float dueTime = 0.0f;
    // The function name first, then the function's arguments.
    std::vector<TTimerArgument> arguments;
    // Set while a firing pass has taken the timer: it stays in its place, without arguments, until the pass
    // ends, and no kill finds it.
    bool fired = false;
};

// The reports of a script's CreateTimer with arguments that do not fit.
inline constexpr const char* kTimerTooFewArguments =
    "CreateTimer - prilis malo parametrov, prvy parameter urci cas, druhy nazov funkcie ktora sa vola";
inline constexpr const char* kTimerDelayNotANumber =
    "CreateTimer - prvy parameter musi byt cislo ktore urci trvanie timeru";
inline constexpr const char* kTimerNameNotAString =
    "CreateTimer - druhy parameter musi byt nazov funkcie ktoru timer zavola";

// Appends the values (function name first) with their types; strings are kept as native copies and each
// object that is not `owner` (the object whose list the timer joins, which outlives its timers) gains a
// reference. An object that is not a counted game object cannot be kept safely: the timer is then left
// without arguments, the argument is reported (its position among the values, from 1), and the result is
// false.
bool AppendTimerArguments(CScriptTimer& timer, int count, const intptr_t* values, ossel::CType* const* types,
                          CGameClass* owner);

// The next id of the program's timer counter (1, 2, ...).
std::int32_t NextScriptTimerID();

// Refuses a timer that would take the list past kMaxTimers with a script error naming the limit; `holder`
// names the list's owner in the message ("the mission", "actor boat12"). The timers a running firing pass
// has taken still count until the pass ends.
void CheckTimerRoom(const std::vector<CScriptTimer>& timers, const std::string& holder);

// Fires every timer of the list that is due at `now` and existed when the call began, in the list's order,
// in `script` (nothing is called without a script, and the timers still go). Each timer is taken out of the
// list before its function runs, so a function that kills or creates timers never makes another due timer
// be skipped. A timer created meanwhile waits for the next call, even when already due: a timer function
// that sets itself again with no delay fires once per call, not endlessly. The list must outlive the calls:
// the caller keeps its owner alive meanwhile. The pass costs the list's length plus a binary search per
// timer fired: fired timers stay in place, marked, and leave the list together when the pass ends.
void FireDueTimers(std::vector<CScriptTimer>& timers, ossel::CScript* script, float now);

// Takes every timer out of the list, then lets them go with their references.
void KillAllScriptTimers(std::vector<CScriptTimer>& timers);
// Takes the first timer of that id out of the list and lets it go; false when there is none.
bool KillScriptTimer(std::vector<CScriptTimer>& timers, std::int32_t id);
