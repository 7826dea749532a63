// How an actor moves: its body's drive and damping, the rocking on the waves and the model's orientation,
// teleports and impulses, the contact event, and the kinematic move of kinds without a body.

#include <algorithm>
#include <cmath>

#include <ode/ode.h>

#include "actors/Actor.h"
#include "actors/KeepAlive.h"
#include "actors/EventArgs.h"
#include "core/Check.h"
#include "game/Game.h"
#include "ossel/HostCalls.h"
#include "ossel/HostHelpers.h"
#include "ossel/Script.h"
#include "scene/EngInterface.h"
#include "scene/SceneNode.h"

namespace {

constexpr float kQuarterTurn = 1.5707964f;
// The drive force is tuned for 200 steps a second; other rates scale it and the damping.
constexpr float kDriveConstant = 40000.0f;
constexpr float kReferenceRate = 200.0f;
// Lean of a fast boat: the angle and the height per unit of lean.
constexpr float kLeanAngle = 0.7f;
constexpr float kLeanHeight = 25.0f;
constexpr float kLeanSpeed = 1.2f;

bool Finite(std::initializer_list<float> values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// A script handed a number that is no number; it never reaches the body.
void ReportNotFinite(const char* what, const std::string& actorName) {
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "std::isfinite", "actor")
     << what << " of " << actorName << " is not a finite number; ignored")
        .Verify();
}

}  // namespace

void CActor::PhysicsStep(float stepSize, float stepsPerSecond) {
    if (!odeBody) return;
    if (lifeStatus == 0) {
        const float magnitude =
            speed * stepSize * maximumSpeed * friction * kDriveConstant * weight * (stepsPerSecond / kReferenceRate);
        if (std::isfinite(magnitude) && std::isfinite(rotation))
            dBodyAddForce(odeBody, magnitude * std::cos(rotation), magnitude * std::sin(rotation), 0);
        else
            ReportNotFinite("The drive", name);
        const float k = kReferenceRate / stepsPerSecond;
        // The body's fields are ODE's own: read, damp and write back.
        const dReal* v = dBodyGetLinearVel(odeBody);
        const dReal linear = friction * k;
        dBodySetLinearVel(odeBody, v[0] - v[0] * linear, v[1] - v[1] * linear, v[2] - v[2] * linear);
        const dReal* w = dBodyGetAngularVel(odeBody);
        const dReal angular = angularDampening * k;
        dBodySetAngularVel(odeBody, w[0] - w[0] * angular, w[1] - w[1] * angular, w[2] - w[2] * angular);
    } else {
        dBodySetLinearVel(odeBody, 0, 0, 0);
        dBodySetAngularVel(odeBody, 0, 0, 0);
    }
    if (model) UpdateRocking(stepSize);
}

void CActor::UpdateRocking(float h) {
    if (lifeStatus == 0 && odeBody) {
        const dReal* v = dBodyGetLinearVel(odeBody);
        float ax = static_cast<float>(v[0]) - lastBodyVelocity[0];
        float ay = static_cast<float>(v[1]) - lastBodyVelocity[1];
        lastBodyVelocity[0] = static_cast<float>(v[0]);
        lastBodyVelocity[1] = static_cast<float>(v[1]);
        const float change = std::hypot(ax, ay);
        if (change > 0.1f) {
            if (knisanieLimit > 0.001f && change > knisanieLimit) {
                ax *= knisanieLimit / change;
                ay *= knisanieLimit / change;
            }
            rockVelocity[0] -= h * realSpeed * ax;
            rockVelocity[1] += h * realSpeed * ay;
        }
    }
    const float s = 3.0f * knisanieSpeed;
    for (int i = 0; i < 2; ++i) {
        rockAngle[i] += h * s * rockVelocity[i];
        rockVelocity[i] -= 20.0f * s * h * rockAngle[i];
        const float damping = lifeStatus == 0 ? 0.005f * s * knisanieDump : 0.05f * s;
        rockVelocity[i] -= damping * rockVelocity[i];
    }
}

void CActor::SetModelRotation(float angle) {
    if (attachParent) angle = attachParent->modelRotation + rotation;
    modelOrientationSet = false;
    if (!model) return;
    modelRotation = angle;
    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, 0.0f, 0.0f, angle - kQuarterTurn);
    const D3DXQUATERNION before = model->Motion().GetRotation();

    if (naklananie != 0.0f && (boostActive != 0.0f || realSpeed > kLeanSpeed)) {
        float f = 0.0f;
        if (boostActive != 0.0f) {
            // A multiplier of 0 would make the lean infinite; such a boat does not lean.
            if (boostSpeedMultiplier != 0.0f) f = 2.0f * (speed - 1.0f / boostSpeedMultiplier);
        } else {
            f = speed - (boostSpeedMultiplier - 1.0f);
        }
        if (!(f > 0.0f) || !std::isfinite(f)) f = 0.0f;
        D3DXQUATERNION lean;
        D3DXQuaternionRotationYawPitchRoll(&lean, 0.0f, naklananie * f * kLeanAngle, 0.0f);
        D3DXQuaternionMultiply(&q, &lean, &q);
        SetPosition3(position.x, position.y, naklananie * kLeanHeight * f);
    }

    float w1 = 0.0f;
    float w2 = 0.0f;
    if (GetTypeCode() == TYPE_ACTOR && !attachParent) {
        const float t = static_cast<float>(ei.gameTime);
        w1 = std::cos(std::sin(position.x * 0.025f) + 2.0f * t) * vlnenieAmountX;
        w2 = std::sin(std::cos(position.y * 0.065f) + 2.0f * t) * vlnenieAmountY;
        const float m = std::clamp(1.0f - speed, 0.0f, 1.0f);
        const float storm = gGame ? gGame->stormPower : 0.0f;
        const float amplitude = m * m * (storm * 0.01f + 0.005f);
        w1 *= amplitude;
        w2 *= amplitude;
    }

    const D3DXVECTOR2 tilt(std::atan(rockAngle[0]) / kQuarterTurn, std::atan(rockAngle[1]) / kQuarterTurn);
    D3DXVECTOR2 v;
    D3DXVec2TransformNormal(&v, &tilt, &model->world);
    const float yaw = knisanieAmountX * v.x * 0.1f + extraRotation[0] + w1;
    const float pitch = knisanieAmountY * v.y * 0.02f + extraRotation[1] + w2;
    D3DXQUATERNION r;
    D3DXQuaternionRotationYawPitchRoll(&r, yaw, pitch, 0.0f);
    D3DXQuaternionMultiply(&modelOrientation, &r, &q);
    modelOrientationSet = true;
    if (!moved && (modelOrientation.x != before.x || modelOrientation.y != before.y || modelOrientation.z != before.z ||
                   modelOrientation.w != before.w))
        MarkMoved();
}

void CActor::ApplyRotation(float angle) {
    const bool changed = angle != rotation;
    rotation = angle;
    headingCos = std::cos(angle);
    headingSin = std::sin(angle);
    if (dontUseFixedRotationForModel == 0)
        SetModelRotation(angle);
    else if (changed)
        MarkMoved();
}

void CActor::MoveTo(float x, float y, float z) {
    if (!Finite({x, y, z})) {
        ReportNotFinite("MoveTo", name);
        return;
    }
    SetPosition3(x, y, z);
    oldPosition[0] = position.x;
    oldPosition[1] = position.y;
    oldPosition[2] = position.z;
    if (odeBody) {
        dMatrix3 turn;
        dRFromAxisAndAngle(turn, 0, 0, 1, rotation);
        dBodySetRotation(odeBody, turn);
        dBodySetPosition(odeBody, x, y, 0);
    }
}

void CActor::WakeUp() {
    physicsSleeping = 0;
    CKeepAlive hold(this);
    ossel::CallScriptFunction(script, "WakeUpPhysics", ossel::NoArgs, true);
}

void CActor::AddImpulse(float px, float py, float dx, float dy, float strength, bool deferred) {
    if (physicsPriority != 0) return;
    if (!Finite({px, py, dx, dy, strength})) {
        ReportNotFinite("AddImpulse", name);
        return;
    }
    CKeepAlive hold(this);
    if (strength > 0.0f && physicsSleeping != 0 && physicsAlwaysSleeping == 0) WakeUp();
    // "WakeUpPhysics" may have taken the body (ConvertToStaticActor).
    if (!odeBody) return;
    if (deferred) {
        pendingForces.push_back(TPendingForce{px, py, dx * strength, dy * strength});
        return;
    }
    dBodyAddForceAtPos(odeBody, dx * strength * 0.5f, dy * strength * 0.5f, 0, px, py, 0);
}

void CActor::AddKnisanie(float a, float b) {
    if (lifeStatus != 0) return;
    rockVelocity[0] += a;
    rockVelocity[1] += b;
}

void CActor::Set3DRotation(float a, float b) {
    extraRotation[0] = a;
    extraRotation[1] = b;
}

void CActor::LeaveGame() {
    MarkLeftGame();
    // Nothing gives it a new one: LoadModel makes no body for an actor that has left.
    if (odeBody) {
        dBodyDestroy(odeBody);
        odeBody = nullptr;
    }
}

void CActor::ConvertToStaticActor() {
    if (odeBody) {
        dBodyDestroy(odeBody);
        odeBody = nullptr;
    }
    staticActor = 1;
}

CVector* CActor::GetVelocityInPoint(CVector* point) {
    CVector& velocity = pointVelocity;
    velocity.x = velocity.y = velocity.z = 0.0f;
    if (!odeBody || !point) return &velocity;
    dVector3 result;
    dBodyGetPointVel(odeBody, point->x, point->y, point->z, result);
    velocity.x = static_cast<float>(result[0]);
    velocity.y = static_cast<float>(result[1]);
    velocity.z = static_cast<float>(result[2]);
    return &velocity;
}

float CActor::GetHitNormalRotation(CVector* point, float, std::int32_t) {
    if (!point) return 0.0f;
    return std::atan2(position.y - point->y, position.x - point->x);
}

float CActor::GetRotation() { return attachParent ? rotation + attachParent->modelRotation : rotation; }

float CActor::GetParentRotation() {
    if (!attachParent) return 0.0f;
    const CActor* grandparent = attachParent->attachParent;
    return attachParent->rotation + (grandparent ? grandparent->modelRotation : 0.0f);
}

void CActor::CallContactCallback(const D3DXVECTOR3& position3, CActor* other, const D3DXVECTOR3& normal, float depth) {
    if (hasContactCallback == 0) return;
    if (!script || !script->FindFunction("ContactCallback")) {
        hasContactCallback = 0;
        return;
    }
    if (hasContactCallback == -1) hasContactCallback = 1;
    CKeepAlive hold(this);
    CKeepAlive holdOther(other);
    CVector at(position3);
    CVector towards(normal);
    // The two vectors end with the call; a global that kept one reads as NULL from then on.
    ossel::CallScriptFunction(script, "ContactCallback",
                              CContactArgs(ossel::GetVirtualMachine(), other, &at, &towards, depth), true);
}

bool CActor::MoveKinematic(float dt) {
    if (lifeStatus != 0 || !(speed > 0.0f)) return false;
    float x = position.x + std::cos(rotation) * speed * dt * maximumSpeed;
    float y = position.y + std::sin(rotation) * speed * dt * maximumSpeed;
    if (!Finite({x, y})) {
        ReportNotFinite("The kinematic move", name);
        return false;
    }
    // The whole level size on either side of the origin, not its halves.
    const float w = gGame ? gGame->levelWidth : 0.0f;
    const float h = gGame ? gGame->levelHeight : 0.0f;
    bool clamped = false;
    auto clamp = [&clamped](float value, float low, float high) {
        if (value > high) {
            clamped = true;
            return high;
        }
        if (value < low) {
            clamped = true;
            return low;
        }
        return value;
    };
    x = clamp(x, radius - w, w - radius);
    y = clamp(y, radius - h, h - radius);
    SetPosition(x, y);
    return clamped;
}
