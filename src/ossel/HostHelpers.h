#pragma once

// Small services of the script library for native code: typed calls by name from a variable-argument
// method, conversions between configuration values and script slots, the inverse of the configuration
// writer's string escaping, and the collection that runs only when the string pool runs low
// (CollectGarbageIfLow, Collector.h).

#include <string>
#include <unordered_set>

#include "core/ConfigValue.h"
#include "ossel/CallByName.h"
#include "ossel/Collector.h"
#include "ossel/Types.h"

class CLocatedNamedObject;

namespace ossel {

class CVirtualMachine;

// InvokeUnknownFunction on the global machine with the argument list of a variable-argument method. On
// failure (reported by InvokeUnknownFunction): -1, -1.0 and null. A void function gives 0, 0.0 and null.
int InvokeUnknownFunctionInt(CScript* script, int n_args, const Slot* values, CType* const* types);
float InvokeUnknownFunctionFloat(CScript* script, int n_args, const Slot* values, CType* const* types);
CLocatedNamedObject* InvokeUnknownFunctionObject(CScript* script, int n_args, const Slot* values, CType* const* types);

// Converts a configuration value read as `sourceType` into a slot of `targetType`. Basic types convert
// among bool, int and float; a string becomes a new script string only when source and target are both the
// string type (unescaped first with `unescape`). False, and the slot untouched, for every other combination.
// Booleans are always stored as 0 or 1.
bool ConfigValueToScriptValue(CType* sourceType, const CConfigValue& value, CVirtualMachine* vm, CType* targetType,
                              Slot* result, bool unescape);

// The configuration value of a slot of `type`: bool and int as int, float, object and class pointers as
// pointer, strings as a copy of their text (escaped as the configuration writer escapes with `escape`);
// none for every other type.
void ScriptValueToConfigValue(CConfigValue& result, CType* type, Slot value, bool escape);

// Sets to null every global of the script whose type is an object type and whose value is one of `objects`,
// and every such element of its global arrays of an object type. Values of other types are left alone.
void ForgetObjectsInScript(CScript* script, const std::unordered_set<Slot>& objects);
// The same in every live script of the machine.
void ForgetObjectsInScripts(CVirtualMachine* vm, const std::unordered_set<Slot>& objects);
// True when a script may still reach the value: a global or a global array element of a live script, a slot
// of the machine's stack (the running functions' locals and temporaries) or its return register. Types
// are not looked at, as the collector does not look at them: a false yes only keeps an object longer.
bool ScriptsHoldValue(CVirtualMachine* vm, Slot value);

// Appends the text with its backslash sequences decoded: \" \\ \n \t; a backslash before any other
// character drops both, and a final lone backslash is dropped.
void UnescapeString(const char* text, std::string& out);

}  // namespace ossel
