/*
 * Writes an object's position and heading into its scene model and, when it has one, its ODE body.
 * The model's world matrices are then updated through the engine or, with no engine, directly from
 * the world origin or a weapon's parent.
 */
#include "game/ObjectTransform.h"

#include <ode/ode.h>

#include "game/GameClass.h"
#include "game/LocatedNamedObject.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/SceneNode.h"

namespace {
// A quarter turn, π/2, subtracted from a non-weapon's modelRotation; a modelRotation of π/2 gives
// heading 0.
constexpr float kQuarterTurn = 1.5707964f;
}

void SyncObjectTransform(CLocatedNamedObject* object, bool changedOnly) {
    if (!object || !object->model) return;
    const std::int32_t kind = object->GetTypeCode();
    if (kind == TYPE_BEAM) return;
    const bool isWeapon = kind == TYPE_WEAPON;
    CSceneNode* model = object->model;
    D3DXQUATERNION orientation;
    if (object->modelOrientationSet) {
        orientation = object->modelOrientation;
    } else {
        // A weapon takes its own rotation with no offset.
        const float heading = isWeapon ? object->rotation : object->modelRotation - kQuarterTurn;
        D3DXQuaternionRotationYawPitchRoll(&orientation, 0.0f, 0.0f, heading);
    }
    CPhysics& motion = model->Motion();
    motion.SetRotation(orientation);
    motion.SetPosition(D3DXVECTOR3(object->position.x, object->position.y, object->position.z));
    if (ei.eng) {
        ei.eng->UpdateNode(model, isWeapon, changedOnly);
    } else {
        // Without an engine (tools, tests) the subtree is updated from the world origin as the engine
        // would update a node hung under the scene's root.
        const D3DXMATRIX saved = ei.parentMatrix;
        if (isWeapon && model->parent)
            ei.parentMatrix = model->parent->world;
        else
            D3DXMatrixIdentity(&ei.parentMatrix);
        model->UpdateTree(false, changedOnly);
        ei.parentMatrix = saved;
    }
    if (object->odeBody) {
        dMatrix3 turn;
        dRFromAxisAndAngle(turn, 0, 0, 1, object->rotation);
        dBodySetRotation(object->odeBody, turn);
        // The body lies in the z = 0 plane, turned only about z.
        dBodySetPosition(object->odeBody, object->position.x, object->position.y, 0);
    }
}
