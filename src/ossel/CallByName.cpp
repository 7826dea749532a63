#include "ossel/CallByName.h"

#include <cstdint>
#include <vector>

#include "core/Timer.h"
#include "core/Check.h"
#include "ossel/Args.h"
#include "ossel/HostCalls.h"
#include "ossel/Script.h"
#include "ossel/StringObject.h"
#include "ossel/TypeObject.h"
#include "ossel/VirtualMachine.h"

namespace ossel {

namespace {

// The failure texts name the checked expression and its place as the reports always have.
constexpr const char kNotAStringFailure[] = CHECK_SITE_TEXT("0", "Script", 139);
constexpr const char kNoFunctionFailure[] = CHECK_SITE_TEXT("funkcia", "Script", 152);
constexpr const char kCountFailure[] = CHECK_SITE_TEXT("n_args==funkcia->GetParamsCount()", "Script", 164);
constexpr const char kTypeFailure[] = CHECK_SITE_TEXT("0", "Script", 213);
constexpr const char kReturnFailure[] =
    CHECK_SITE_TEXT("funkcia->GetType() == ossel::CTypeMap<T>::TypeOf()", "Script", 243);

void Report(const char* failure, const std::string& message) {
    CCheck<bool> check(REPORT_TRIVIAL, false, failure);
    check << message;
    check.Verify();
}

std::string NameOf(const CType* type) { return type ? type->name : std::string(); }

// Truncation toward zero as the machine's ftoi does it: NaN and values outside the int range give INT32_MIN.
std::int32_t TruncateToInt(float f) {
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
    return static_cast<std::int32_t>(f);
}

// The converted arguments with the parameter types, so that the machine's own guarded calling sequence runs
// the function (it checks them against the parameters once more, and unwinds the stack on errors).
class CUnknownCallArgs : public CArgs {
public:
    const Slot* GetValues() const override { return values.data(); }
    CType* const* GetTypes() const override { return types.data(); }
    std::int32_t GetCount() const override { return static_cast<std::int32_t>(values.size()); }

    std::vector<Slot> values;
    std::vector<CType*> types;
};

enum class ECallResult { Failed, RanVoid, RanValue };

// Steps shared by every result type; on RanValue *returned holds the function's result, already known to be
// of type `wanted`.
ECallResult CallUnknown(CVirtualMachine* vm, CScript* script, int n_args, const Slot* values, CType* const* types,
                        CType* wanted, Slot* returned) {
    // The performance counter, so that a fixed-step run reads no real clock here either.
    CTimer callTimer;
    if (!script || !vm || n_args <= 0 || !values) return ECallResult::Failed;
    auto typeAt = [types](int i) -> CType* { return types ? types[i] : nullptr; };

    if (!CTypes::String || typeAt(0) != CTypes::String) {
        Report(kNotAStringFailure,
               "InvokeUnknownFunction - prvy parameter nie je string => neviem nazov volanej funkcie");
        return ECallResult::Failed;
    }
    const std::string name = ToStdString(SlotToPtr<CStringObject>(values[0]));
    ++GetScriptCallStats().asked;

    CScript* owner = script;
    const CScriptFunction* function = script->FindFunction(name);
    if (!function && script->baseFallback && !script->code->bases.empty()) {
        owner = script->code->bases.front();
        function = owner->FindFunction(name);
    }
    if (!function) {
        Report(kNoFunctionFailure, "InvokeUnknownFunction error: volanie neexistujucej funkcie s nazvom " + name);
        return ECallResult::Failed;
    }

    const int n = n_args - 1;
    if (n != function->GetParamsCount()) {
        Report(kCountFailure, "InvokeUnknownFunction error: nesedi pocet parametrov funkcie s nazvom " + name);
        return ECallResult::Failed;
    }

    CUnknownCallArgs args;
    args.values.reserve(static_cast<std::size_t>(n));
    args.types.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const ScriptParam& param = function->params[static_cast<std::size_t>(i)];
        CType* expected = param.type;
        CType* given = typeAt(i + 1);
        Slot value = values[i + 1];

        if (expected == CTypes::Float && given == CTypes::Integer) {
            value = FloatToSlot(static_cast<float>(SlotToInt(value)));
            given = CTypes::Float;
        } else if (expected == CTypes::Integer && given == CTypes::Float) {
            value = IntToSlot(TruncateToInt(SlotToFloat(value)));
            given = CTypes::Integer;
        }

        // An object for a class parameter is always checked against its real class, whatever its static type
        // says: an `object` value says nothing about it, and the called script would otherwise hand a foreign
        // object to a native member. Only a value of an object type (strings included) is read as one.
        CObjectInterface* object =
            IsObjectType(given ? given : expected) ? SlotToPtr<CObjectInterface>(value) : nullptr;
        const bool classChecked = IsHostClass(expected) && object;
        bool accepted;
        if (expected == given)
            accepted = !classChecked || expected->CastObject(object) != nullptr;
        else if (IsHostClass(expected) && IsHostClass(given))
            accepted = expected->CastObject(object) != nullptr;  // a null object of another class is refused
        else if (given && given == CTypes::Object)
            accepted = expected == CTypes::Object ||
                       (IsHostClass(expected) && (!classChecked || expected->CastObject(object)));
        else
            accepted = false;
        if (!accepted) {
            Report(kTypeFailure, "InvokeUnknownFunction error: Nespravny typ parametra \"" + param.name +
                                     "\" pri volani funkcie " + name + ". Mal by to byt '" + NameOf(expected) +
                                     "' zatial co ty si poskytol '" + NameOf(given) + "'.");
            return ECallResult::Failed;
        }

        // The called script gets its own string, never the caller's object.
        if (expected == CTypes::String && object) {
            value = PtrToSlot(NewStringCopy(vm, static_cast<CStringObject*>(expected->CastObject(object))));
        }
        args.values.push_back(value);
        args.types.push_back(expected);
    }

    // The call may end the script and its code with it (a script that replaces itself): the function record
    // is not read after it.
    CType* const returnType = function->returnType;
    vm->InvokeInternal(owner, function, args);

    if (returnType != CTypes::Void) {
        if (!wanted || returnType != wanted) {
            Report(kReturnFailure, "InvokeUnknownFunction: The return type of script fuction\"" + name +
                                       "\" is not compatible with the destination variable of '" + NameOf(wanted) +
                                       "' type.");
            return ECallResult::Failed;
        }
        *returned = vm->ReturnValue();
    }

    ScriptCallStats& stats = GetScriptCallStats();
    ++stats.count;
    stats.seconds += callTimer.GetTime();
    return returnType == CTypes::Void ? ECallResult::RanVoid : ECallResult::RanValue;
}

template <class T>
struct TUnknownResult;

template <>
struct TUnknownResult<int> {
    static CType* Type() { return CTypes::Integer; }
    static bool Store(int* out, Slot value) {
        *out = SlotToInt(value);
        return true;
    }
};
template <>
struct TUnknownResult<float> {
    static CType* Type() { return CTypes::Float; }
    static bool Store(float* out, Slot value) {
        *out = SlotToFloat(value);
        return true;
    }
};
template <>
struct TUnknownResult<std::string> {
    static CType* Type() { return CTypes::String; }
    static bool Store(std::string* out, Slot value) {
        *out = ToStdString(SlotToPtr<CStringObject>(value));
        return true;
    }
};
template <>
struct TUnknownResult<CLocatedNamedObject*> {
    static CType* Type() { return CClassStatics<CLocatedNamedObject>::type; }
    // A value the script declares as a located named object is still checked: only a real one is handed to
    // native code. Every scriptable class keeps its CObjectInterface base at the start of the object, so
    // the checked address is the object's.
    static bool Store(CLocatedNamedObject** out, Slot value) {
        CObjectInterface* object = SlotToPtr<CObjectInterface>(value);
        CObjectInterface* checked = object ? Type()->CastObject(object) : nullptr;
        if (object && !checked) {
            Report(kReturnFailure, "InvokeUnknownFunction: the script function returned an object that is not a '" +
                                       NameOf(Type()) + "'.");
            return false;
        }
        *out = reinterpret_cast<CLocatedNamedObject*>(checked);
        return true;
    }
};

}  // namespace

template <class T>
bool InvokeUnknownFunction(T* result, const Slot* values, CVirtualMachine* vm, CScript* script, int n_args,
                           CType* const* types) {
    Slot returned = 0;
    switch (CallUnknown(vm, script, n_args, values, types, TUnknownResult<T>::Type(), &returned)) {
        case ECallResult::Failed:
            return false;
        case ECallResult::RanVoid:
            return true;
        case ECallResult::RanValue:
            break;
    }
    T value{};
    if (!TUnknownResult<T>::Store(&value, returned)) return false;
    if (result) *result = std::move(value);
    return true;
}

template bool InvokeUnknownFunction<int>(int*, const Slot*, CVirtualMachine*, CScript*, int, CType* const*);
template bool InvokeUnknownFunction<float>(float*, const Slot*, CVirtualMachine*, CScript*, int, CType* const*);
template bool InvokeUnknownFunction<std::string>(std::string*, const Slot*, CVirtualMachine*, CScript*, int,
                                                 CType* const*);
template bool InvokeUnknownFunction<CLocatedNamedObject*>(CLocatedNamedObject**, const Slot*, CVirtualMachine*,
                                                          CScript*, int, CType* const*);

std::string InvokeUnknownFunctionString(CScript* script, int n_args, const Slot* values, CType* const* types) {
    std::string text;
    if (!InvokeUnknownFunction<std::string>(&text, values, GetVirtualMachine(), script, n_args, types)) return {};
    return text;
}

}  // namespace ossel
