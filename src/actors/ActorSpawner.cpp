// The spawner's commands, forwarded to its class script, which does the spawning.

#include "actors/Actor.h"
#include "actors/EventArgs.h"
#include "ossel/HostCalls.h"

// Sets the native flag first, then lets the class script start its own spawning through its Enable
// function.
void CActorSpawner::Enable() {
    enabled = true;
    ossel::CallScriptFunction(script, "Enable", ossel::NoArgs, true);
}

// Unlike Enable, this only clears the native flag: the class script is not called, so whatever
// state it keeps stays as it is.
void CActorSpawner::Disable() { enabled = false; }

void CActorSpawner::AddSpawningPoint(const std::string& point) {
    ossel::CallScriptFunction(script, "AddSpawningPoint", MakeStringArgs(point), true);
}

// The unit class and its value go to the script's AddUnit together, as one string-and-float
// argument pack.
void CActorSpawner::AddUnit(const std::string& unitClass, float value) {
    ossel::CallScriptFunction(script, "AddUnit", MakeStringFloatArgs(unitClass, value), true);
}

void CActorSpawner::ClearUnits() { ossel::CallScriptFunction(script, "ClearUnits", ossel::NoArgs, true); }

void CActorSpawner::ResetUnitsSpawnedCount() {
    ossel::CallScriptFunction(script, "ResetUnitsSpawnedCount", ossel::NoArgs, true);
}

void CActorSpawner::RemoveAllSpawningPoints() {
    ossel::CallScriptFunction(script, "RemoveAllSpawningPoints", ossel::NoArgs, true);
}

void CActorSpawner::KillAllUnits() { ossel::CallScriptFunction(script, "KillAllUnits", ossel::NoArgs, true); }

// The seed reaches the script as a single integer argument; the script decides what it seeds.
void CActorSpawner::SetSeed(std::int32_t seed) {
    ossel::CallScriptFunction(script, "SetSeed", MakeIntArgs(seed), true);
}
