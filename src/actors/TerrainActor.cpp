/*
 * Creates the two terrain actor kinds with fixed settings, passes a waver's debug drawing to its
 * script only while actor bounds are shown, and registers one prototype of each kind, made with an
 * empty script name.
 */
#include "actors/TerrainActor.h"

#include "game/Game.h"
#include "game/Prototypes.h"
#include "ossel/HostCalls.h"
#include "ossel/Script.h"

CTerrainActor::CTerrainActor(const std::string& scriptName) : CActor(scriptName) {
    destroyable = false;
    heightLayer = 0;
    tickable = false;
    staticActor = 1;
}

CWaver::CWaver(const std::string& scriptName) : CActor(scriptName) {
    destroyable = false;
    heightLayer = 0;
}

void CWaver::DebugRender() {
    if (gGame && gGame->showActorBounds) ossel::CallScriptFunction(script, "DebugRender", ossel::NoArgs, true);
}

void RegisterTerrainActorPrototypes() {
    RegisterPrototype(EPrototypeKind::Actor, "CTerrainActor", new CTerrainActor(""));
    RegisterPrototype(EPrototypeKind::Actor, "CWaver", new CWaver(""));
}
