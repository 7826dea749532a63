/*
 * Hands out and takes back pooled script generators, seeding each one on the way out. Describes
 * the class to the script engine: two documented methods, written into its documentation XML, with
 * CScriptableClass as its base.
 */
#include "game/ScriptRand.h"

#include "ossel/InterfaceDefinition.h"

CScriptRand* CScriptRand::Create(std::int32_t seed) {
    CScriptRand* generator = CScriptObjectPool<CScriptRand>::Instance().Acquire();
    generator->SetSeed(seed);
    return generator;
}

void CScriptRand::Destroy(CScriptRand* generator) { CScriptObjectPool<CScriptRand>::Instance().Release(generator); }

void CScriptRand::DefineScriptInterface() {
    ossel::CInterfaceDefinition<CScriptRand> def;
    def.Method("SetSeed", &CScriptRand::SetSeed, "Nastavi seed generatora.");
    def.Method("frand", &CScriptRand::frand, "Dalsie nahodne cislo 0..1.");
    def.WriteDocXml(ossel::CClassStatics<CScriptRand>::documentation);
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CScriptRand>(), ossel::ClassIndexOf<CScriptableClass>());
}
