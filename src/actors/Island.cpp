#include "actors/Island.h"

#include <algorithm>
#include <cmath>

#include <ode/ode.h>

#include "actors/Shape2DNode.h"
#include "game/Game.h"
#include "game/Prototypes.h"
#include "ossel/HostCalls.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/Script.h"
#include "scene/EngInterface.h"
#include "scene/SceneNode.h"

CIsland::CIsland(const std::string& scriptName) : CActor(scriptName) {
    destroyable = false;
    heightLayer = 0;
    tickable = false;
    weight = 999999.0f;
}

void RegisterIslandPrototype() { RegisterPrototype(EPrototypeKind::Actor, "CIsland", new CIsland("")); }

void CIsland::LoadModel(const std::string& newModelName) {
    // The actor's loading cuts the "_root" ending; cutting here too would eat a second one.
    CActor::LoadModel(newModelName);
    if (modelName == "island_borderline" || modelName == "island_borderlinecorner") {
        isBorderLine = true;
        SetTickable(true);
        needsScript = true;
    }
}

void CIsland::Tick(float) {
    ossel::CallScriptFunction(script, "Tick", ossel::NoArgs, true);
    if (isBorderLine) ossel::CallScriptFunction(script, "TickBorderLine", ossel::NoArgs, true);
    if (!model) return;
    // The model hangs under the scene's root, whose world is the identity.
    const D3DXMATRIX saved = ei.parentMatrix;
    D3DXMatrixIdentity(&ei.parentMatrix);
    model->UpdateTree(false, false);
    ei.parentMatrix = saved;

    if (shapeNodes.empty()) return;
    radius = 0.0f;
    for (CSceneNode* node : shapeNodes) {
        const auto* shape = dynamic_cast<const CShape2DNode*>(node);
        if (!shape) continue;
        const float dx = shape->world._41 - position.x;
        const float dy = shape->world._42 - position.y;
        radius = std::max(radius, std::sqrt(dx * dx + dy * dy) + shape->radius);
    }
    if (!bodyPlaced && odeBody) {
        bodyPlaced = true;
        dMatrix3 turn;
        dRFromAxisAndAngle(turn, 0, 0, 1, rotation);
        dBodySetRotation(odeBody, turn);
        dBodySetPosition(odeBody, position.x, position.y, 0);
    }
}

void CIsland::SetScale(float x, float y, float z) {
    if (modelName == "island_borderline") {
        x = 1.0f;
        z = 1.0f;
    }
    if (scale[0] == 1.0f && scale[1] == 1.0f && scale[2] == 1.0f) baseRadius = radius;
    radius = baseRadius * std::max(x, y);
    // Recorded with or without a model: a second call must start from baseRadius, not from the radius
    // the first one made.
    scale[0] = x;
    scale[1] = y;
    scale[2] = z;
    if (!model) return;
    // The located object's scale sets the model's and marks the island moved when the scale changes.
    CActor::SetScale(x, y, z);
}

void CIsland::DebugRender() {
    if (lifeStatus == 0 && destroyable && health != maxHealth) QueueHealthBar(0.0f);
}

void CIsland::DefineScriptInterface() {
    ossel::CInterfaceDefinition<CIsland> def;
    def.Property("needsScript", &CIsland::needsScript,
                 "pre ostrovy ktore misia potrebuje toto treba nastavit v inite misie na true");
    def.WriteDocXml(ossel::CClassStatics<CIsland>::documentation);
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CIsland>(), ossel::ClassIndexOf<CActor>());
}
