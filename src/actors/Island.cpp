#include "actors/Island.h"

#include "game/Prototypes.h"
#include "ossel/InterfaceDefinition.h"

CIsland::CIsland(const std::string& scriptName) : CActor(scriptName) {
    destroyable = false;
    heightLayer = 0;
    tickable = false;
    weight = 999999.0f;
}

void RegisterIslandPrototype() { RegisterPrototype(EPrototypeKind::Actor, "CIsland", new CIsland("")); }

void CIsland::DefineScriptInterface() {
    ossel::CInterfaceDefinition<CIsland> def;
    def.Property("needsScript", &CIsland::needsScript,
                 "pre ostrovy ktore misia potrebuje toto treba nastavit v inite misie na true");
    def.WriteDocXml(ossel::CClassStatics<CIsland>::documentation);
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CIsland>(), ossel::ClassIndexOf<CActor>());
}
