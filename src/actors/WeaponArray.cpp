#include "actors/WeaponArray.h"

void CWeaponArray::DefineScriptInterface() {
    ossel::CInterfaceDefinition<CWeaponArray> def;
    ossel::DefinePointerArrayMembers<CWeaponArray, CWeapon>(
        def, {"pocet zbrani", "prida zbran", "zbran na danej pozicii", "pozicia zbrane, -1 ked chyba",
              "odstrani zbran na danej pozicii", "odstrani vsetky zbrane"});
    def.WriteDocXml(ossel::CClassStatics<CWeaponArray>::documentation);
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CWeaponArray>(), ossel::ClassIndexOf<CScriptableClass>());
}
