/*
 * Describes the weapon array to scripts: defines its CWeapon pointer-array members, writes the
 * class documentation from that definition, then names CScriptableClass as its base class.
 */
#include "actors/WeaponArray.h"

void CWeaponArray::DefineScriptInterface() {
    ossel::CInterfaceDefinition<CWeaponArray> def;
    // The weapon array documents none of its members.
    ossel::DefinePointerArrayMembers<CWeaponArray, CWeapon>(def, {"", "", "", "", "", ""});
    def.WriteDocXml(ossel::CClassStatics<CWeaponArray>::documentation);
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CWeaponArray>(), ossel::ClassIndexOf<CScriptableClass>());
}
