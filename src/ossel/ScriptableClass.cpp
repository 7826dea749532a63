/*
 * Holds the base scriptable class's interface registration, the default refusal of a script's
 * delete request, and the by-name lookup behind ScriptFuncExists. DeleteByScript goes through
 * RefuseScriptDelete, which reports the refusal with the object's script type name, or "object"
 * when it has none.
 */
#include "ossel/ScriptableClass.h"

#include "core/Check.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/Script.h"
#include "ossel/StringObject.h"

// The root of every registered class declares no member: its documentation stays empty, and it has no base.
void CScriptableClass::DefineScriptInterface() {
    static const char kSection[] =
        "Univerz\xE1lne met\xF3"
        "dy";
    ossel::CInterfaceDefinition<CScriptableClass> def(kSection);
    def.WriteDocXml(ossel::CClassStatics<CScriptableClass>::documentation);
}

void CScriptableClass::DeleteByScript() { RefuseScriptDelete("DeleteObject"); }

void CScriptableClass::RefuseScriptDelete(const char* member) {
    const ossel::CType* type = GetType();
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "0", "app")
     << member << ": the " << (type ? type->name : std::string("object")) << " object is not the script's to delete")
        .Verify();
}

bool CScriptableClassWithScript::ScriptFuncExists(const char* name) {
    // A missing script or a null name gives false before any lookup is made.
    return script && name && script->FindFunctionNoCase(name) != nullptr;
}
