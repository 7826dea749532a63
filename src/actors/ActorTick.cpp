// The actor's frame: the full tick of CActor and the simple tick of CActorSimple and CActorSpawner.

#include <cmath>

#include "actors/Actor.h"
#include "actors/KeepAlive.h"
#include "actors/EventArgs.h"
#include "actors/GameObjects.h"
#include "core/Exceptions.h"
#include "game/Game.h"
#include "ossel/HostCalls.h"
#include "ossel/Script.h"
#include "scene/ObjectNode.h"
#include "scene/SceneNode.h"

namespace {

// Below this the last step is no step: no speed can be measured over it.
constexpr float kMinimumTickDelta = 0.0001f;
// A jump of more than ten times the top speed is a teleport, not a speed.
constexpr float kTeleportSpeed = 10.0f;
constexpr float kWakeSpeed = 0.01f;

}  // namespace

void CActor::CallWeaponEvent(CWeapon* weaponToCall, const char* event, EEventErrors errors) {
    if (!weaponToCall) return;
    // The script may unmount the weapon; it lives until its event returns.
    CKeepAlive hold(weaponToCall);
    const auto call = [&] { ossel::CallScriptFunction(weaponToCall->GetScript(), event, ossel::NoArgs, true); };
    if (errors == EEventErrors::Deferred)
        RunDeferringErrors(call);
    else
        call();
}

void CActor::FollowAttachNode() {
    const CSceneNode* socket = CurrentAttachNode();
    if (!socket) return;
    const D3DXMATRIX& at = socket->world;
    SetPosition3(at._41, at._42, at._43);
    if (lifeStatus != 0) SetRotation(rotation);
}

void CActor::RunScriptTick() {
    if (tickFunctionState == -1) tickFunctionState = script && script->FindFunction("Tick") ? 1 : 0;
    if (tickFunctionState == 1) ossel::CallScriptFunction(script, "Tick", ossel::NoArgs, true);
}

void CActor::FinishDeathAnimation() {
    if (lifeStatus != 1 || GetAnimationPosition() != -1.0f) return;
    SetDead();
    // The actor's own script only: a class script falls back to the game script, whose handler takes the
    // actor as its argument.
    if (script && script->FindFunction("OnDeathAnimationFinished"))
        ossel::CallScriptFunction(script, "OnDeathAnimationFinished", ossel::NoArgs, true);
    else if (gGame)
        ossel::CallScriptFunction(gGame->GetGameScript(), "OnDeathAnimationFinished", MakeActorArgs(this), true);
}

void CActor::UpdateRealSpeed() {
    auto* objectNode = model && model->GetType() == NODE_OBJECT ? static_cast<CObjectNode*>(model) : nullptr;
    if (lastTickDelta > kMinimumTickDelta && maximumSpeed > 0.0f) {
        const float dx = position.x - oldPosition[0];
        const float dy = position.y - oldPosition[1];
        const float dz = position.z - oldPosition[2];
        if (objectNode) objectNode->movement = D3DXVECTOR3(dx, dy, dz);
        realSpeed = std::sqrt(dx * dx + dy * dy) / (maximumSpeed * lastTickDelta);
        if (realSpeed > kTeleportSpeed) realSpeed = 0.0f;
    } else {
        realSpeed = 0.0f;
        if (objectNode) objectNode->movement = D3DXVECTOR3(0, 0, 0);
    }
}

void CActor::EnterPhysicsList() {
    if (staticActor != 0 || !gGame) return;
    if (physicsSleeping != 0 && physicsAlwaysSleeping != 1) return;
    gGame->physicsActors.push_back(this);
    AddRef();
}

void CActor::MarkMovedWhileAnimating() {
    if (!moved && GetAnimationPosition() != -1.0f) MarkMoved();
}

void CActor::Tick(float dt) {
    hasBeenSlowedThisTick = false;
    if (frozen) return;
    // Scripts run below may let the actor go; it finishes its tick all the same.
    CKeepAlive hold(this);
    FollowAttachNode();
    TickModifiers(dt);
    RunScriptTick();
    if (lifeStatus != 0 && controller) {
        CController* old = controller;
        controller = nullptr;
        old->owner = nullptr;
        old->Release();
    }
    RemoveFinishedModifiers();
    FinishDeathAnimation();
    UpdateRealSpeed();
    oldPosition[0] = position.x;
    oldPosition[1] = position.y;
    oldPosition[2] = position.z;
    lastTickDelta = dt;

    if (lifeStatus != 2) {
        if (lifeStatus == 0 && controller && controller->enabled) {
            CController* ticked = controller;
            CKeepAlive holdController(ticked);
            ticked->Tick(dt);
        }
        CallWeaponEvent(weapon, "Tick");
        CallWeaponEvent(weaponSecondary, "Tick");
        UpdateMovement(dt);
        if (odeBody) {
            const bool parentAwake = attachParent && attachParent->physicsSleeping == 0;
            if (physicsSleeping != 0 && (parentAwake || realSpeed > kWakeSpeed || speed > kWakeSpeed) &&
                physicsAlwaysSleeping == 0)
                WakeUp();
            // "WakeUpPhysics" may have taken the body.
            if (odeBody) EnterPhysicsList();
        }
    }
    MarkMovedWhileAnimating();
}

void CActorSimple::Tick(float dt) {
    CKeepAlive hold(this);
    FollowAttachNode();
    RunScriptTick();
    FinishDeathAnimation();
    UpdateRealSpeed();
    if (physicsSleeping != 0) SetRotation(rotation);
    oldPosition[0] = position.x;
    oldPosition[1] = position.y;
    oldPosition[2] = position.z;
    lastTickDelta = dt;
    if (odeBody) {
        if ((realSpeed > kWakeSpeed || speed > kWakeSpeed) && physicsSleeping != 0 && physicsAlwaysSleeping == 0)
            WakeUp();
        if (odeBody && lifeStatus != 2) EnterPhysicsList();
    }
    MarkMovedWhileAnimating();
}
