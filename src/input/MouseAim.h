#pragma once

// The aim of the keyboard-and-mouse player: the direction from a weapon to the point under the mouse
// cursor. Weapons live above input, so the actors library installs the function that computes it.

class CWeapon;

using TMouseAimHook = float (*)(CWeapon* weapon);

// Installs the aim function (null removes it).
void SetMouseAimHook(TMouseAimHook hook);
// The installed function's angle in radians for `weapon`; 0 while none is installed.
float GetMouseAimAngle(CWeapon* weapon);
