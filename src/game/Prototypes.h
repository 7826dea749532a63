#pragma once

// The prototype registries: one map per native kind from the lower-cased native class name to a prototype
// object of that class (made with no script), and one list of every prototype. The native kinds register
// by explicit calls before the game exists (RegisterNativePrototypes, actors/NativePrototypes.h);
// DestroyClassRegistries deletes the maps and every prototype at shutdown.

#include <string>

class CScriptableClassWithScript;

// In the order in which a class script's native class name is looked up.
enum class EPrototypeKind : int { Actor, Weapon, Projectile, Controller, AIModule, Modifier, InventoryItem };
inline constexpr int kPrototypeKindCount = 7;

// Stores the prototype under the lower-cased name, replacing an earlier entry, and appends it to the list
// of all prototypes (which owns it).
void RegisterPrototype(EPrototypeKind kind, const std::string& nativeClassName, CScriptableClassWithScript* prototype);
// The prototype of that native class name (any letter case) in the kind's map, or null.
CScriptableClassWithScript* FindPrototype(EPrototypeKind kind, const std::string& nativeClassName);
// True while any prototype is registered.
bool PrototypesRegistered();
// Deletes the maps and every prototype.
void DestroyClassRegistries();
