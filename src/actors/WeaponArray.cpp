#include "actors/WeaponArray.h"

void CWeaponArray::DefineScriptInterface() {
    ossel::CInterfaceDefinition<CWeaponArray> def;
    ossel::DefinePointerArrayMembers<CWeaponArray, CWeapon>(def, {"", "", "", "", "", ""});
    def.WriteDocXml(ossel::CClassStatics<CWeaponArray>::documentation);
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CWeaponArray>(), ossel::ClassIndexOf<CScriptableClass>());
}
