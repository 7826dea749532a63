/*
 * Connects native code and script values. Typed wrappers around InvokeUnknownFunction return fixed
 * values on failure. Configuration values and slots convert in both directions, dispatching first
 * on a basic type's code, then on the string type, with object types carried as raw pointers.
 * Scans over the live scripts' globals (and, for the hold test, the machine's stack and return
 * register) clear or find given object slots.
 */
#include "ossel/HostHelpers.h"

#include <cmath>
#include <cstdint>
#include <sstream>

#include "ossel/Script.h"
#include "ossel/ScriptArray.h"
#include "ossel/StringObject.h"
#include "ossel/VirtualMachine.h"

namespace ossel {

// A function that really returns -1 looks the same to the caller as a failure.
int InvokeUnknownFunctionInt(CScript* script, int n_args, const Slot* values, CType* const* types) {
    int result = 0;
    if (!InvokeUnknownFunction<int>(&result, values, GetVirtualMachine(), script, n_args, types)) return -1;
    return result;
}

float InvokeUnknownFunctionFloat(CScript* script, int n_args, const Slot* values, CType* const* types) {
    float result = 0.0f;
    if (!InvokeUnknownFunction<float>(&result, values, GetVirtualMachine(), script, n_args, types)) return -1.0f;
    return result;
}

CLocatedNamedObject* InvokeUnknownFunctionObject(CScript* script, int n_args, const Slot* values, CType* const* types) {
    CLocatedNamedObject* result = nullptr;
    if (!InvokeUnknownFunction<CLocatedNamedObject*>(&result, values, GetVirtualMachine(), script, n_args, types))
        return nullptr;
    return result;
}

namespace {

// Null and non-basic types give bcNone, which no switch case below matches.
std::int32_t BasicCodeOf(const CType* type) {
    if (!type || type->kind != tkBasic) return bcNone;
    return static_cast<const CTypeBasic*>(type)->basicCode;
}

// Toward zero; NaN gives 0 and values beyond the int range saturate, as the configuration values convert.
std::int32_t TruncateFloat(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

}  // namespace

bool ConfigValueToScriptValue(CType* sourceType, const CConfigValue& value, CVirtualMachine* vm, CType* targetType,
                              Slot* result, bool unescape) {
    // A basic source never becomes a string: a string target fails the check on the next line.
    if (sourceType && sourceType->kind == tkBasic) {
        const std::int32_t target = BasicCodeOf(targetType);
        if (target != bcBool && target != bcInt && target != bcFloat) return false;
        switch (BasicCodeOf(sourceType)) {
            case bcBool:
            case bcInt: {
                // Example: 5 gives 1 as bool, 5 as int and 5.0 as float.
                const std::int32_t n = value.ToInt();
                // A bool slot is 0 or 1 everywhere else in the machine (comparisons with true rely on it).
                *result = target == bcBool  ? IntToSlot(n != 0)
                          : target == bcInt ? IntToSlot(n)
                                            : FloatToSlot(static_cast<float>(n));
                return true;
            }
            case bcFloat: {
                // Example: 2.7 gives 1 as bool, 2 as int and 2.7 as float.
                const float f = value.ToFloat();
                *result = target == bcBool  ? IntToSlot(f != 0.0f)
                          : target == bcInt ? IntToSlot(TruncateFloat(f))
                                            : FloatToSlot(f);
                return true;
            }
            default:
                return false;
        }
    }

    // Strings convert only when source and target are both exactly CTypes::String.
    if (!targetType || targetType != CTypes::String || sourceType != targetType) return false;
    const char* text = value.GetString();
    // A null text fails; it does not yield an empty string.
    if (!text) return false;
    if (unescape) {
        std::string decoded;
        // UnescapeString appends, which is why decoded starts empty.
        UnescapeString(text, decoded);
        *result = PtrToSlot(NewString(vm, decoded));
    } else {
        *result = PtrToSlot(NewString(vm, text));
    }
    return true;
}

void ScriptValueToConfigValue(CConfigValue& result, CType* type, Slot value, bool escape) {
    if (!type) {
        result.Clear();
        return;
    }
    if (type->kind == tkBasic) {
        switch (BasicCodeOf(type)) {
            case bcBool:
            case bcInt:
                result.SetInt(SlotToInt(value));
                return;
            case bcFloat:
                result.SetFloat(SlotToFloat(value));
                return;
            // A basic type with the object code is stored as a pointer, like an object type.
            case bcObject:
                result.SetPointer(SlotToPtr<void>(value));
                return;
            default:
                result.Clear();
                return;
        }
    }
    if (type == CTypes::String) {
        // A null string is written as the empty text rather than cleared.
        const char* text = SlotToPtr<CStringObject>(value) ? SlotToPtr<CStringObject>(value)->c_str() : "";
        if (escape) {
            std::ostringstream escaped;
            WriteEscapedString(escaped, text);
            result.SetString(escaped.str());
        } else {
            result.SetString(text);
        }
        return;
    }
    if (type->kind == tkObject) {
        result.SetPointer(SlotToPtr<void>(value));
        return;
    }
    result.Clear();
}

// Example: a\qb gives ab and x\"y gives x"y. The text is appended to out, never replacing what is
// there.
void UnescapeString(const char* text, std::string& out) {
    if (!text) return;
    for (const char* p = text; *p; ++p) {
        if (*p != '\\') {
            out += *p;
            continue;
        }
        // Steps onto the escaped character; the loop's ++p then moves past it.
        const char next = *++p;
        if (next == '\0') return;  // a final lone backslash ends the text
        switch (next) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            default:
                break;  // an unknown sequence drops both characters
        }
    }
}

void ForgetObjectsInScript(CScript* script, const std::unordered_set<Slot>& objects) {
    if (!script || objects.empty()) return;
    for (GlobalVariable& global : script->globals) {
        // Object-typed globals are compared directly. Arrays are cleared only when their element
        // type is an object type, so an int array that holds the same number is left alone.
        if (IsObjectType(global.type)) {
            if (objects.count(global.value) != 0) global.value = 0;
            continue;
        }
        if (!global.IsArray()) continue;
        const CType* element = static_cast<const CTypeArray*>(global.type)->element;
        CArrayInterface* array = global.Array();
        if (!IsObjectType(element) || !array) continue;
        for (std::int32_t i = 0, n = array->Size(); i < n; ++i) {
            // RefAt gives the element's address, so the element is cleared in place.
            auto* slot = static_cast<Slot*>(array->RefAt(i));
            if (objects.count(*slot) != 0) *slot = 0;
        }
    }
}

void ForgetObjectsInScripts(CVirtualMachine* vm, const std::unordered_set<Slot>& objects) {
    if (!vm || objects.empty()) return;
    for (CScript* script : vm->LiveScripts()) ForgetObjectsInScript(script, objects);
}

bool ScriptsHoldValue(CVirtualMachine* vm, Slot value) {
    if (!vm) return false;
    for (CScript* script : vm->LiveScripts()) {
        for (GlobalVariable& global : script->globals) {
            // Every global is compared whatever its type, scalars by value and arrays element by
            // element.
            if (!global.IsArray()) {
                if (global.value == value) return true;
                continue;
            }
            CArrayInterface* array = global.Array();
            if (!array) continue;
            for (std::int32_t i = 0, n = array->Size(); i < n; ++i)
                if (*static_cast<const Slot*>(array->RefAt(i)) == value) return true;
        }
    }
    // Scans from the slot just above StackBase up to and including StackTop.
    for (const Slot* slot = vm->StackBase() + 1; slot <= vm->StackTop(); ++slot)
        if (*slot == value) return true;
    // The return register is checked last.
    return vm->ReturnValue() == value;
}

}  // namespace ossel
