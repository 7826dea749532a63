#pragma once

// The full class registration as start-up makes it, once per process, with one class provided the way a
// subsystem provides its own (CGame, with a method "Answer"), and with a type named "CDialogue" entered before
// the registration so that the registration has to reuse it.
//
// The registry is process-wide and fills once: a process in which another fixture registered its own classes
// first cannot hold this registration, and the tests that need it skip there (CTest runs every test in its
// own process, so they always run under ctest).

#include <string>
#include <vector>

#include "BindingFixture.h"  // the stand-ins of the game's CLocatedNamedObject and CActor
#include "ScriptBuilder.h"
#include "ossel/HostHelpers.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/RegisterClasses.h"
#include "ossel/ScriptableClass.h"
#include "ossel/Types.h"
#include "ossel/VirtualMachine.h"
#include "support/ScriptMachine.h"

namespace regtest {

inline ossel::CVirtualMachine* Machine() { return skerrow::test::SharedScriptMachine(); }

inline ossel::Slot AnswerOf(ossel::CObjectInterface*, const ossel::Slot*) { return ossel::IntToSlot(42); }

inline const char kAnswerDoc[] =
    "Odpove\xEF na v\xF5"
    "etko.";  // Windows-1250 text

inline void DefineGameForTest() {
    using namespace ossel;
    CInterfaceDefinition<CGame> def;
    def.AddMethod(new test::TestMethod("Answer", CTypes::Integer, {}, &AnswerOf), kAnswerDoc);
    def.WriteDocXml(CClassStatics<CGame>::documentation);
    SetBaseClassIndex(ClassIndexOf<CGame>(), ClassIndexOf<CScriptableClass>());
}

// "ScriptFunc" of objects with a script, as the game world binds it: a call by name into the object's script.
class CScriptFuncMethod : public ossel::interface_method {
public:
    CScriptFuncMethod() : interface_method("ScriptFunc", ossel::CTypes::Integer) {}
    void Call(ossel::CVirtualMachine*, ossel::CObjectInterface* object, intptr_t* result, int count,
              const intptr_t* args, ossel::CType* const* types) const override {
        auto* self = dynamic_cast<CScriptableClassWithScript*>(object);
        *result =
            ossel::IntToSlot(ossel::InvokeUnknownFunctionInt(self ? self->GetScript() : nullptr, count, args, types));
    }
};

inline void DefineWithScriptForTest() {
    using namespace ossel;
    CInterfaceDefinition<CScriptableClassWithScript> def;
    def.AddMethod(new CScriptFuncMethod, "Calls a function of the object's script by name.");
    def.WriteDocXml(CClassStatics<CScriptableClassWithScript>::documentation);
    SetBaseClassIndex(ClassIndexOf<CScriptableClassWithScript>(), ClassIndexOf<CScriptableClass>());
}

inline ossel::CType*& PreexistingDialogueType() {
    static ossel::CType* type = nullptr;
    return type;
}

// False when the registry already holds classes of another fixture.
inline bool EnsureScriptClassesRegistered() {
    using namespace ossel;
    static const bool ok = [] {
        Machine();
        if (!CTypes::Void) CreateBasicTypes();
        if (GetClassCount() != 1) return false;
        PreexistingDialogueType() = RegisterType(new CTypeObject("CDialogue"));
        ProvideScriptClassDefinition<CGame>("CGame", &DefineGameForTest);
        ProvideScriptClassDefinition<CScriptableClassWithScript>("CScriptableClassWithScript",
                                                                 &DefineWithScriptForTest);
        // The stand-in actor answers for its class through the registry, as the pretend objects do.
        ProvideScriptClassDefinition<CActor>("CActor", &CActor::DefineScriptInterface);
        ProvideScriptClass<CActorArray>("CActorArray");
        RegisterScriptClasses();
        return true;
    }();
    return ok && ScriptClassesRegistered();
}

// An object that answers for a listed class it cannot be compiled as here: casts through the registry only
// ask an object for its type.
class CPretend : public CScriptableClass {
public:
    explicit CPretend(ossel::CType* type) : type_(type) {}
    ossel::CType* GetType() override { return type_; }

private:
    ossel::CType* type_;
};

}  // namespace regtest

#define REQUIRE_SCRIPT_CLASSES()                                                            \
    do {                                                                                    \
        if (!regtest::EnsureScriptClassesRegistered())                                      \
            GTEST_SKIP() << "another fixture registered its classes in this process first"; \
    } while (0)
