#include "actors/Volumes.h"

#include <algorithm>

#include "ossel/InterfaceDefinition.h"
#include "ossel/RegisterClasses.h"

CVolume::CVolume(const std::string& scriptName) : CActor(scriptName) {
    staticActor = 1;
    destroyable = false;
}

CRectangleVolume::CRectangleVolume(const std::string& scriptName) : CVolume(scriptName) {
    width = 100.0f;
    length = 200.0f;
    enabled = true;
}

CTriggerRect::CTriggerRect(const std::string& scriptName) : CRectangleVolume(scriptName) { heightLayer = 6; }

CBlockVolume::CBlockVolume(const std::string& scriptName) : CRectVolumeWithCollision(scriptName) {
    heightLayer = 7;
    // A wall never acts by itself: no tick and no timers.
    tickable = false;
}

bool CBlockVolume::Blocks(const CActor& actor) const {
    if (!enabled || !actor.isUnit) return false;
    const std::string& gameClass = actor.gameClassName;
    if (allowPlayer && actor.IsGameClass("player")) return false;
    if (allowSquadShips && gameClass.starts_with("squadron")) return false;
    if (allowAIShips && gameClass.find("squadron") == std::string::npos && !actor.IsGameClass("player")) return false;
    return std::find(ignoredActors.begin(), ignoredActors.end(), &actor) == ignoredActors.end();
}

// No members of their own yet: each only takes its place under its base.
void CVolume::DefineScriptInterface() {
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CVolume>(), ossel::ClassIndexOf<CActor>());
}
void CRectangleVolume::DefineScriptInterface() {
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CRectangleVolume>(), ossel::ClassIndexOf<CVolume>());
}
void CTriggerRect::DefineScriptInterface() {
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CTriggerRect>(), ossel::ClassIndexOf<CRectangleVolume>());
}
void CRectVolumeWithCollision::DefineScriptInterface() {
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CRectVolumeWithCollision>(), ossel::ClassIndexOf<CRectangleVolume>());
}
void CBlockVolume::DefineScriptInterface() {
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CBlockVolume>(), ossel::ClassIndexOf<CRectVolumeWithCollision>());
}

void ProvideVolumeScriptClasses() {
    ossel::ProvideScriptClass<CVolume>("CVolume");
    ossel::ProvideScriptClass<CRectangleVolume>("CRectangleVolume");
    ossel::ProvideScriptClass<CTriggerRect>("CTriggerRect");
    ossel::ProvideScriptClass<CRectVolumeWithCollision>("CRectVolumeWithCollision");
    ossel::ProvideScriptClass<CBlockVolume>("CBlockVolume");
}
