#pragma once

// The script list of weapons: each listed weapon is held with a reference until it leaves the list.
// Scripts remove by index only.

#include "actors/GameObjects.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/PointerArrays.h"
#include "ossel/RegisterClasses.h"

class CWeaponArray : public CScriptableClass, public CPointerArrayForScript<CWeapon> {
    OSSEL_SCRIPT_CLASS(CWeaponArray)
};
