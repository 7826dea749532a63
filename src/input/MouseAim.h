#pragma once

// The aim of the keyboard-and-mouse player: the direction from a weapon to the point under the mouse
// cursor. Weapons live above input, so the actors library installs the function that computes it, and
// the one that tells a script object that is a weapon from one that is not.

class CWeapon;
namespace ossel {
class CObjectInterface;
}

using TMouseAimHook = float (*)(CWeapon* weapon);
using TWeaponCastHook = CWeapon* (*)(ossel::CObjectInterface* object);

// Installs the aim function (null removes it).
void SetMouseAimHook(TMouseAimHook hook);
// The installed function's angle in radians for `weapon`; 0 while none is installed.
float GetMouseAimAngle(CWeapon* weapon);
// True while an aim function is installed.
bool HasMouseAim();

// Installs the conversion of a script object to the weapon it is (null removes it).
void SetWeaponCastHook(TWeaponCastHook hook);
// True while a conversion is installed.
bool HasWeaponCast();
// The object as a weapon: null for null, for an object that is not a weapon, and while no conversion is
// installed.
CWeapon* WeaponFromScriptObject(ossel::CObjectInterface* object);
