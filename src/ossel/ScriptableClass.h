#pragma once

// The scriptable base classes. Every registered native class X derives (directly or through its registered
// bases) from CScriptableClass and puts OSSEL_SCRIPT_CLASS(X) in its body, which gives it the member lookups
// over its own tables and its bases' (nearest first) and its script type. Its static tables, documentation,
// class index and type object live in ossel::CClassStatics<X>; X::DefineScriptInterface() fills them.

#include <cstdint>
#include <string>

#include "ossel/CPPExports.h"
#include "ossel/ObjectInterface.h"
#include "ossel/TypeObject.h"

namespace ossel {
class CScript;
class CType;
}  // namespace ossel

class CLocatedNamedObject;

// clang-format off
#define OSSEL_SCRIPT_CLASS(X)                                                                   \
public:                                                                                         \
    ossel::interface_property* FindProperty(const char* name) override {                        \
        return ossel::FindPropertyInClass(ossel::CClassStatics<X>::classIndex, name);           \
    }                                                                                           \
    ossel::interface_method* FindMethod(const char* name) override {                            \
        return ossel::FindMethodInClass(ossel::CClassStatics<X>::classIndex, name);             \
    }                                                                                           \
    ossel::CType* GetType() override { return ossel::CClassStatics<X>::type; }                  \
    static void DefineScriptInterface();                                                        \
                                                                                                \
private:
// clang-format on

class CScriptableClass : public ossel::CObjectInterface {
    OSSEL_SCRIPT_CLASS(CScriptableClass)

public:
    // How a script's delete request (the application's DeleteObject, the releasing members) ends the
    // object. A script cannot tell a part of another object, or one that a list, a pool or an engine
    // keeps, from one of its own, so whatever holds the object decides: the base refuses with a report. A
    // class whose objects can be a script's alone overrides this to end them through whatever else may
    // still hold them; what the application makes for scripts it ends itself.
    virtual void DeleteByScript();

protected:
    // The base's refusal of a delete that the script asked for through `member` ("DeleteObject" or a release).
    void RefuseScriptDelete(const char* member);
};

// A scriptable object whose script functions act as its event handlers. The derived classes set the script
// (their own copy of a compiled class script) and release it in their destructors; this base only holds it.
class CScriptableClassWithScript : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CScriptableClassWithScript)

public:
    // True when the script defines a function of that name, ignoring letter case; false without a script.
    virtual bool ScriptFuncExists(const char* name);

    // The script members that call a function of the object's own script by name (args[0]) with the
    // remaining arguments; -1, -1.0, the empty string or null when no call is made. They belong to the
    // game world, which defines them with this class's script interface.
    std::int32_t ScriptFunc(int count, const intptr_t* args, ossel::CType* const* types);
    float ScriptFuncFloat(int count, const intptr_t* args, ossel::CType* const* types);
    std::string ScriptFuncString(int count, const intptr_t* args, ossel::CType* const* types);
    CLocatedNamedObject* ScriptFuncLNO(int count, const intptr_t* args, ossel::CType* const* types);

    ossel::CScript* GetScript() const { return script; }
    void SetScript(ossel::CScript* newScript) { script = newScript; }

protected:
    ossel::CScript* script = nullptr;
};
