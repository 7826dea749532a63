/*
 * Registers a fixed set of script-bound classes once per process and offers helpers for calling
 * their bound methods by name and for moving floats, objects and strings in and out of intptr_t
 * slots. EnsureRegistered first makes the basic types, so the string class takes index 0. It then
 * registers every class, and the call order fixes their indexes. Only after that does it run each
 * DefineScriptInterface, which fills the class's property and method tables, writes its
 * documentation XML and links it to its base. Registering CBindLeaf before its bases lets tests
 * check that the hierarchy is still found when registration order differs from inheritance order.
 */
#pragma once

// Small native classes bound to scripts the way every subsystem binds its own, registered once per process:
//
//   index 0   string            (made with the basic types)
//         +0  CScriptableClass
//         +1  CBindLeaf         base CBindMid    (registered before its bases, as real classes can be)
//         +2  CBindBase         base CScriptableClass
//         +3  CBindMid          base CBindBase
//         +4  CBindOther        base CScriptableClass
//         +5  CDocSample        base CScriptableClass (the documentation golden file)
//         +6  CScriptMath, CVector, CUniqueStringArray, CStringArray, CIntArray, CFloatArray,
//             CLocatedNamedObject, CActor (stand-ins of the game's item classes), CLNOArray, CActorArray

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ossel/InterfaceDefinition.h"
#include "ossel/InterfaceImpl.h"
#include "ossel/PointerArrays.h"
#include "ossel/ScriptMath.h"
#include "ossel/ScriptVector.h"
#include "ossel/ScriptableClass.h"
#include "ossel/ValueArrays.h"
#include "ossel/StringObject.h"
#include "ossel/Types.h"
#include "ossel/VirtualMachine.h"

// Stand-ins of the game's reference-counted objects that the pointer lists hold: the last Release runs
// the "OnDestroy" hook and deletes the object.
class CLocatedNamedObject : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CLocatedNamedObject)

public:
    void AddRef() { ++refs; }
    // Counts start at 0, so a Release with no matching AddRef drops to -1 and destroys at once.
    // The hook runs and the counter is bumped before the delete, so tests can see the destruction
    // without touching freed memory.
    void Release() {
        if (--refs > 0) return;
        if (onDestroy) onDestroy();
        if (destroyed) ++*destroyed;
        delete this;
    }

    int refs = 0;
    std::function<void()> onDestroy;
    // Optional counter owned by the test; it outlives the object it counts.
    int* destroyed = nullptr;
};

class CActor : public CLocatedNamedObject {
    OSSEL_SCRIPT_CLASS(CActor)
};

// These classes only link their bases and declare no members, so every lookup on them goes to the
// ancestors.
inline void CLocatedNamedObject::DefineScriptInterface() {
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CLocatedNamedObject>(), ossel::ClassIndexOf<CScriptableClass>());
}
inline void CActor::DefineScriptInterface() {
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CActor>(), ossel::ClassIndexOf<CLocatedNamedObject>());
}
// The pointer-list destructors are defaulted here, and their interfaces come from ossel's own
// definition functions.
inline CActorArray::~CActorArray() = default;
inline CLNOArray::~CLNOArray() = default;
inline void CActorArray::DefineScriptInterface() { ossel::DefineActorArrayInterface(); }
inline void CLNOArray::DefineScriptInterface() { ossel::DefineLNOArrayInterface(); }

namespace bindtest {

// Holds one field of each scalar kind plus a string and a handle link, so that property conversion
// can be tested for each type.
class CBindBase : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CBindBase)

public:
    int value = 0;
    float speed = 0.0f;
    bool flag = false;
    char letter = 0;
    unsigned int mask = 0;
    std::string label;
    ossel::CHandleLink<CBindBase> link;

    int Add(int a, int b) { return a + b; }
    // A const member function, to check that bindings accept const methods.
    float Scale(float f) const { return f * static_cast<float>(value); }
    char Letter() { return letter; }
    bool IsPositive(int v) { return v > 0; }
    // Truncates the value to a byte, for example 300 becomes 300 - 256 = 44.
    unsigned char Byte(int v) { return static_cast<unsigned char>(v); }
    // The unsigned short is widened into the int field, and the bool goes into flag.
    void Store(unsigned short s, bool b) {
        value = s;
        flag = b;
    }
    std::string Label() const { return label; }
    // Returns a pointer into label's own buffer, valid only until label changes.
    const char* RawLabel() { return label.c_str(); }
    int Length(const std::string& text) { return static_cast<int>(text.size()); }
    void SetLabel(const char* text) { label = text; }
    CBindBase* Link(CBindBase* other) {
        link = other;
        return other;
    }
    // Names the nearest class of the chain that declares "Who".
    int Who() { return 1; }
    // Variadic form: it receives the argument count, the raw slots and one type per argument. It
    // keeps the types in seenTypes for tests to inspect and sums each slot truncated to int.
    int Sum(int count, const intptr_t* args, ossel::CType* const* types) {
        seenTypes.assign(types, types + count);
        int sum = 0;
        for (int i = 0; i < count; ++i) sum += static_cast<int>(args[i]);
        return sum;
    }
    // The widest fixed arity that is bound, with ten int parameters.
    int Sum10(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j) {
        return a + b + c + d + e + f + g + h + i + j;
    }

    std::vector<ossel::CType*> seenTypes;
};

class CBindMid : public CBindBase {
    OSSEL_SCRIPT_CLASS(CBindMid)

public:
    // Returning 2 instead of CBindBase's 1 shows which binding a call reached.
    int Who() { return 2; }
};

// Declares no members, so everything it exposes comes from CBindMid and CBindBase.
class CBindLeaf : public CBindMid {
    OSSEL_SCRIPT_CLASS(CBindLeaf)
};

class CBindOther : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CBindOther)

public:
    // Subtracts where CBindBase adds, so Add(5, 3) gives 8 there and 2 here, and a call dispatched
    // to the wrong class shows up in the result.
    int Add(int a, int b) { return a - b; }
    double payload[4] = {};
};

class CDocSample : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CDocSample)

public:
    int count = 0;
    int Add(int a, int b) { return a + b; }
    // Ignores its arguments; only its signature and documentation are used.
    void Rename(const std::string& name, int flags) {
        (void)name;
        (void)flags;
    }
};

// ---- definition functions -----------------------------------------------------------------------------------

inline void CBindBase::DefineScriptInterface() {
    using namespace ossel;
    // Each class records its members in its own definition. Registering a name twice in one class
    // throws, so each DefineScriptInterface can run only once per process.
    CInterfaceDefinition<CBindBase> def;
    def.AddProperty(new_property<CBindBase>("value", &CBindBase::value), "");
    def.AddProperty(new_property<CBindBase>("speed", &CBindBase::speed), "");
    def.AddProperty(new_property<CBindBase>("flag", &CBindBase::flag), "");
    def.AddProperty(new_property<CBindBase>("letter", &CBindBase::letter), "");
    def.AddProperty(new_property<CBindBase>("mask", &CBindBase::mask), "");
    def.AddProperty(new_property<CBindBase>("label", &CBindBase::label), "");
    def.AddProperty(new_property<CBindBase>("link", &CBindBase::link), "");
    // Spells out the return and argument types in the template, while new_method deduces them;
    // both forms are exercised.
    def.AddMethod(new interface_method_impl2<CBindBase, int, int, int>("Add", &CBindBase::Add), "");
    def.AddMethod(new interface_method_impl1<CBindBase, float, float>("Scale", &CBindBase::Scale), "");
    def.AddMethod(new_method<CBindBase>("Letter", &CBindBase::Letter), "");
    def.AddMethod(new_method<CBindBase>("IsPositive", &CBindBase::IsPositive), "");
    def.AddMethod(new_method<CBindBase>("Byte", &CBindBase::Byte), "");
    def.AddMethod(new_method<CBindBase>("Store", &CBindBase::Store), "");
    def.AddMethod(new_method<CBindBase>("Label", &CBindBase::Label), "");
    def.AddMethod(new_method<CBindBase>("RawLabel", &CBindBase::RawLabel), "");
    def.AddMethod(new_method<CBindBase>("Length", &CBindBase::Length), "");
    def.AddMethod(new_method<CBindBase>("SetLabel", &CBindBase::SetLabel), "");
    def.AddMethod(new_method<CBindBase>("Link", &CBindBase::Link), "");
    def.AddMethod(new_method<CBindBase>("Who", &CBindBase::Who), "");
    // Binds the variadic Sum, so calls pass it the count, the slots and the types.
    def.AddMethod(new_varmethod<CBindBase>("Sum", &CBindBase::Sum), "");
    def.AddMethod(new interface_method_impl10<CBindBase, int, int, int, int, int, int, int, int, int, int, int>(
                      "Sum10", &CBindBase::Sum10),
                  "");
    // The documentation is written after every member is added, and the base link is set last.
    def.WriteDocXml(CClassStatics<CBindBase>::documentation);
    SetBaseClassIndex(ClassIndexOf<CBindBase>(), ClassIndexOf<CScriptableClass>());
}

inline void CBindMid::DefineScriptInterface() {
    using namespace ossel;
    CInterfaceDefinition<CBindMid> def;
    // Adds a second "Who" to CBindMid's own table, which hides CBindBase's declaration for
    // CBindMid and CBindLeaf.
    def.AddMethod(new_method<CBindMid>("Who", &CBindMid::Who), "");
    def.WriteDocXml(CClassStatics<CBindMid>::documentation);
    SetBaseClassIndex(ClassIndexOf<CBindMid>(), ClassIndexOf<CBindBase>());
}

inline void CBindLeaf::DefineScriptInterface() {
    using namespace ossel;
    CInterfaceDefinition<CBindLeaf> def;
    // The definition is empty but still writes documentation and links the base.
    def.WriteDocXml(CClassStatics<CBindLeaf>::documentation);
    SetBaseClassIndex(ClassIndexOf<CBindLeaf>(), ClassIndexOf<CBindMid>());
}

inline void CBindOther::DefineScriptInterface() {
    using namespace ossel;
    CInterfaceDefinition<CBindOther> def;
    def.AddMethod(new_method<CBindOther>("Add", &CBindOther::Add), "");
    def.WriteDocXml(CClassStatics<CBindOther>::documentation);
    SetBaseClassIndex(ClassIndexOf<CBindOther>(), ClassIndexOf<CScriptableClass>());
}

inline void CDocSample::DefineScriptInterface() {
    using namespace ossel;
    static const char kNaming[] = "Pomenovanie";
    CInterfaceDefinition<CDocSample> def;
    def.SetClassInfo("Sample class of the manual.");
    def.AddProperty(new_property<CDocSample>("count", &CDocSample::count), "Number of things.");
    // Each AddParamDoc follows the AddMethod whose parameter it names. SetSection sits between Add
    // and Rename, so Rename is the member added after it.
    def.AddMethod(new_method<CDocSample>("Add", &CDocSample::Add), "Adds two numbers.");
    def.AddParamDoc("a", "First addend.");
    def.SetSection(kNaming);
    def.AddMethod(new_method<CDocSample>("Rename", &CDocSample::Rename),
                  "Premenuje objekt (\xFA\xE8"
                  "et \x9Elt\xFD).");  // "účet žltý" in Windows-1250
    // This parameter text contains markup tags.
    def.AddParamDoc("name", "Nov\xE9 meno, <code>name</code>.");
    def.AddParamDoc("flags", "Pr\xEDznaky.");
    def.WriteDocXml(CClassStatics<CDocSample>::documentation);
    SetBaseClassIndex(ClassIndexOf<CDocSample>(), ClassIndexOf<CScriptableClass>());
}

// A machine for string values, made once per process.
inline ossel::CVirtualMachine* TestMachine() {
    // Created on first call and never deleted. The language guarantees that a function-local
    // static is initialised once, even with threads.
    static ossel::CVirtualMachine* vm = new ossel::CVirtualMachine;
    return vm;
}

// Creates the basic types (with the string class) and registers the classes above; once per process.
inline void EnsureRegistered() {
    // The lambda runs once, during static initialisation; later calls only read the flag.
    static const bool done = [] {
        using namespace ossel;
        TestMachine();
        // The basic types come before any class is registered, so the string class takes index 0.
        CreateBasicTypes();
        RegisterScriptClass<CScriptableClass>("CScriptableClass");
        // The leaf is registered ahead of its bases, so its index is lower than theirs.
        RegisterScriptClass<CBindLeaf>("CBindLeaf");
        RegisterScriptClass<CBindBase>("CBindBase");
        RegisterScriptClass<CBindMid>("CBindMid");
        RegisterScriptClass<CBindOther>("CBindOther");
        RegisterScriptClass<CDocSample>("CDocSample");
        RegisterScriptClass<CScriptMath>("CScriptMath");
        RegisterScriptClass<CVector>("CVector");
        RegisterScriptClass<CUniqueStringArray>("CUniqueStringArray");
        RegisterScriptClass<CStringArray>("CStringArray");
        RegisterScriptClass<CIntArray>("CIntArray");
        RegisterScriptClass<CFloatArray>("CFloatArray");
        RegisterScriptClass<CLocatedNamedObject>("CLocatedNamedObject");
        RegisterScriptClass<CActor>("CActor");
        RegisterScriptClass<CLNOArray>("CLNOArray");
        RegisterScriptClass<CActorArray>("CActorArray");
        // Definitions run only after all classes are registered, because each one looks up its
        // base's index with ClassIndexOf.
        CScriptableClass::DefineScriptInterface();
        CBindLeaf::DefineScriptInterface();
        CBindBase::DefineScriptInterface();
        CBindMid::DefineScriptInterface();
        CBindOther::DefineScriptInterface();
        CDocSample::DefineScriptInterface();
        CScriptMath::DefineScriptInterface();
        CVector::DefineScriptInterface();
        CUniqueStringArray::DefineScriptInterface();
        CStringArray::DefineScriptInterface();
        CIntArray::DefineScriptInterface();
        CFloatArray::DefineScriptInterface();
        CLocatedNamedObject::DefineScriptInterface();
        CActor::DefineScriptInterface();
        CLNOArray::DefineScriptInterface();
        CActorArray::DefineScriptInterface();
        return true;
    }();
    (void)done;
}

// Calls a method the object finds by name, as the machine's call by name does, and returns the result
// slot (0 when the method writes none).
inline intptr_t CallMethod(ossel::CObjectInterface* object, const char* name, std::vector<intptr_t> args = {}) {
    // The lookup goes through the object's class chain, as the object's FindMethod does.
    ossel::interface_method* m = object->FindMethod(name);
    // An unknown name throws instead of returning, so a misspelt method fails the test clearly.
    if (!m) throw std::logic_error(std::string("no method ") + name);
    // Starts at zero, so a method that writes no result returns 0.
    intptr_t result = 0;
    m->Call(TestMachine(), object, &result, static_cast<int>(args.size()), args.data(), nullptr);
    return result;
}

// The conversions use ossel's own slot encoding, so the values match what bound methods read and
// write.
inline intptr_t FloatSlot(float f) { return ossel::detail::FloatToSlot(f); }
inline float SlotFloat(intptr_t slot) { return ossel::detail::SlotToFloat(slot); }
inline intptr_t ObjectSlot(ossel::CObjectInterface* object) { return ossel::ObjectToSlot(object); }
inline std::string SlotText(intptr_t slot) {
    // The slot is read as a string object pointer, so it must hold one.
    return ossel::StringArgToStdString(reinterpret_cast<ossel::CStringObject*>(slot));
}

// A pool string holding the text.
inline ossel::CStringObject* Str(const std::string& text) { return ossel::NewString(TestMachine(), text); }

}  // namespace bindtest
