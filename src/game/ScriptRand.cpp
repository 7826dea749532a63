#include "game/ScriptRand.h"

#include "ossel/InterfaceDefinition.h"

void CScriptRand::DefineScriptInterface() {
    ossel::CInterfaceDefinition<CScriptRand> def;
    def.Method("SetSeed", &CScriptRand::SetSeed, "Nastavi seed generatora.");
    def.Method("frand", &CScriptRand::frand, "Dalsie nahodne cislo 0..1.");
    def.WriteDocXml(ossel::CClassStatics<CScriptRand>::documentation);
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CScriptRand>(), ossel::ClassIndexOf<CScriptableClass>());
}
