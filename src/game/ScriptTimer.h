#pragma once

// A script timer: a function of a script to call, with its arguments, once the game clock reaches the due
// time. Actors keep their own timers, the game keeps the mission script's; both draw their ids from one
// program-wide counter.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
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
struct CScriptTimer {
    std::int32_t id = 0;
    float dueTime = 0.0f;
    // The function name first, then the function's arguments.
    std::vector<TTimerArgument> arguments;
};

// The timers of one holder (an actor, or the game for the mission script): by id, which is creation order,
// and by due time, so that a firing pass finds the due ones without walking those that wait. Timers only
// join through Add, with a new id, and leave through the functions below.
class CScriptTimerList {
public:
    CScriptTimerList() = default;
    CScriptTimerList(const CScriptTimerList&) = delete;
    CScriptTimerList& operator=(const CScriptTimerList&) = delete;

    std::size_t size() const { return timers_.size(); }
    bool empty() const { return timers_.empty(); }
    // The timers waiting, by id.
    const std::map<std::int32_t, CScriptTimer>& ById() const { return timers_; }
    // Adds a timer with a new id (NextScriptTimerID); one whose id the list holds already is not taken.
    void Add(CScriptTimer&& timer);

private:
    friend void CheckTimerRoom(const CScriptTimerList& timers, const std::string& holder);
    friend void FireDueTimers(CScriptTimerList& timers, ossel::CScript* script, float now);
    friend void KillAllScriptTimers(CScriptTimerList& timers);
    friend bool KillScriptTimer(CScriptTimerList& timers, std::int32_t id);

    // A due time as the index orders it: NaN first, since no comparison ever makes it wait.
    static float DueKey(float dueTime);
    // Takes the timer out of both indices and gives it to the caller.
    CScriptTimer Take(std::map<std::int32_t, CScriptTimer>::iterator at);

    std::map<std::int32_t, CScriptTimer> timers_;
    std::set<std::pair<float, std::int32_t>> byDue_;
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
// names the list's owner in the message ("the mission", "actor boat12").
void CheckTimerRoom(const CScriptTimerList& timers, const std::string& holder);

// Fires the timers of the list that are due at `now` (a due time not above it), in id order, in `script`
// (nothing is called without a script, and the timers still go). A timer that a timer function makes fires
// in the same pass when it is due already (a delay of 0 or less), after the timers made before it. Each
// timer is taken out of the list before its function runs, so a function that kills or creates timers never
// makes another due timer be skipped. One pass fires at most kMaxTimersFiredPerPass timers, the rest wait
// for the next: a timer function that sets itself again with no delay ends the pass there. The list must
// outlive the calls: the caller keeps its owner alive meanwhile. The pass costs what it fires: the due
// timers are read off the due-time index and sorted by id, and each leaves both indices in log n.
void FireDueTimers(CScriptTimerList& timers, ossel::CScript* script, float now);

// Takes every timer out of the list, then lets them go with their references.
void KillAllScriptTimers(CScriptTimerList& timers);
// Takes the timer of that id out of the list and lets it go; false when there is none.
bool KillScriptTimer(CScriptTimerList& timers, std::int32_t id);
