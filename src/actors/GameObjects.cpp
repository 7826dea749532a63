/*
 * Makes controllers and modifiers from their prototypes, runs a modifier's script tick, and
 * registers the prototype of every native kind. Each CreateFromPrototype builds a fresh object of
 * the prototype's class, using the prototype's script file when no name is given, and then
 * finishes its creation. Modifiers draw their ids from one counter that the whole program shares.
 */
#include "actors/GameObjects.h"

#include "actors/BuildingTarget.h"
#include "actors/Beam.h"
#include "actors/Island.h"
#include "actors/Pickup.h"
#include "actors/Player.h"
#include "actors/Volumes.h"
#include "actors/TerrainActor.h"
#include "app/App.h"
#include "core/Check.h"
#include "game/Game.h"
#include "game/Prototypes.h"
#include "ossel/HostCalls.h"
#include "ossel/Script.h"

namespace {
// Pre-incremented by NextModifierID, so the first id handed out is 1. Nothing in this file resets
// it.
std::int32_t gModifierCounter = 0;
}

CGameClass* CController::CreateFromPrototype(const std::string& scriptName) {
    // An empty name falls back to the prototype's own script file.
    auto* object = new CController(scriptName.empty() ? scriptFileName : scriptName);
    object->FinishCreation();
    return object;
}

std::int32_t CModifier::NextModifierID() { return ++gModifierCounter; }

CGameClass* CModifier::CreateFromPrototype(const std::string& scriptName) {
    auto* modifier = new CModifier(scriptName.empty() ? scriptFileName : scriptName);
    // The id is set before FinishCreation, so it is already in place when creation completes.
    modifier->id = NextModifierID();
    modifier->FinishCreation();
    return modifier;
}

void CModifier::Tick(float) { ossel::CallScriptFunction(script, "Tick", ossel::NoArgs, true); }

void RegisterNativePrototypes() {
    if (PrototypesRegistered()) return;
    RegisterActorPrototypes();
    RegisterIslandPrototype();
    RegisterBuildingTargetPrototype();
    RegisterTerrainActorPrototypes();
    RegisterVolumePrototypes();
    RegisterPickupPrototype();
    RegisterPlayerPrototype();
    RegisterPrototype(EPrototypeKind::Actor, "CBeamActor", new CBeamActor(""));
    RegisterPrototype(EPrototypeKind::Weapon, "CWeapon", new CWeapon(""));
    RegisterPrototype(EPrototypeKind::Projectile, "CProjectile", new CProjectile(""));
    RegisterPrototype(EPrototypeKind::Projectile, "CProjectileBasic", new CProjectileBasic(""));
    RegisterPrototype(EPrototypeKind::Controller, "CController", new CController(""));
    // Registered after CController, the class that the AI controllers build on.
    RegisterAIPrototypes();
    RegisterPrototype(EPrototypeKind::Modifier, "CModifier", new CModifier(""));
    RegisterPrototype(EPrototypeKind::InventoryItem, "CInventoryItem", new CInventoryItem(""));
}
