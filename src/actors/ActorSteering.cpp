// Steering: the step that turns an actor's wishes into speed and heading, and the operations that set the
// wishes toward a point or an AI target while giving way to other ships.

#include <algorithm>
#include <cmath>
#include <limits>

#include "actors/AITarget.h"
#include "actors/Actor.h"
#include "actors/EventArgs.h"
#include "actors/GameObjects.h"
#include "game/Game.h"
#include "game/MissionMarkers.h"
#include "ossel/ScriptMath.h"

namespace {

constexpr float kFullCircle = 6.2831855f;
constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = kPi / 2.0f;

// A plain actor counts as stuck while driven at least this hard and moving slower than that.
constexpr float kStuckRealSpeed = 0.15f;
constexpr float kStuckDriveSpeed = 0.4f;
// Stuck longer than this, it reverses until its timer passes the end.
constexpr float kReverseAfter = 0.25f;
constexpr float kReverseEnd = 1.5f;
// Reversing, and recovering from backward motion, accelerate three times as hard.
constexpr float kRecoverAcceleration = 3.0f;
constexpr float kMinTurnFactor = 0.0001f;

constexpr float kAvoidHorizon = 2.0f;
constexpr float kAvoidSearchRadius = 440.0f;
constexpr float kAvoidWidening = 1.3f;
constexpr float kGiveWaySpeed = 0.1f;
constexpr float kStillTarget = 0.001f;
// Below this real speed the other ship's heading says nothing about where it goes.
constexpr float kDriftingSpeed = 0.1f;
constexpr std::uint32_t kAircraftLayer = 8;

// The angle brought into [0, 2π] by whole turns. Values too large for whole turns to change them, and
// non-finite ones, are taken modulo the circle first, so a script's wild heading never hangs the loop.
float IntoFullCircle(float angle) {
    if (!std::isfinite(angle)) return 0.0f;
    if (std::fabs(angle) > 64.0f * kFullCircle) angle = std::fmod(angle, kFullCircle);
    while (angle < 0.0f) angle += kFullCircle;
    while (angle > kFullCircle) angle -= kFullCircle;
    return angle;
}

// The signed turn from `from` to `to`, in [-π, π]; 0 when either is not finite.
float SignedTurn(float from, float to) {
    if (!std::isfinite(from) || !std::isfinite(to)) return 0.0f;
    return CScriptMath::rotationDistanceSigned(IntoFullCircle(from), IntoFullCircle(to));
}

}  // namespace

void CActor::Approach(float& wheel, float distance, float rate, float dt, float maximum) {
    if (wheel < 0.0f) {
        wheel = std::min(wheel + rate * dt, maximum);
        return;
    }
    if (wheel == 0.0f && distance == 0.0f) return;
    // Without deceleration a turning wheel can never stop in time.
    const float stopping =
        rate > 0.0f ? wheel * wheel / (2.0f * rate) : (wheel > 0.0f ? std::numeric_limits<float>::infinity() : 0.0f);
    if (stopping > distance)
        wheel = std::max(wheel - rate * dt, 0.0f);
    else
        wheel = std::min(wheel + rate * dt, maximum);
}

void CActor::UpdateMovement(float dt) {
    if (lifeStatus != 0) return;
    float acc = acceleration;
    float target = speedDesired;
    // Only plain actors back off; every other kind has its own way of getting free.
    if (nativeClassName == "cactor") {
        if (stuckTime > kReverseAfter) {
            acc *= kRecoverAcceleration;
            stuckTime += dt;
            target = -speedDesired;
            if (stuckTime > kReverseEnd) stuckTime = 0.0f;
        } else if (realSpeed < kStuckRealSpeed && speed >= kStuckDriveSpeed) {
            stuckTime += dt;
        } else {
            stuckTime = 0.0f;
        }
        if (speed < 0.0f && target > 0.0f) acc *= kRecoverAcceleration;
    }
    speed = MoveTowards(speed, acc * dt, target);

    float rd = IntoFullCircle(rotationDesired);
    rotation = IntoFullCircle(rotation);
    // The short way round may cross 0: the wanted heading then lies a full turn up or down.
    if (std::fabs(rotation - (rd + kFullCircle)) < std::fabs(rotation - rd))
        rd += kFullCircle;
    else if (std::fabs(rotation - (rd - kFullCircle)) < std::fabs(rotation - rd))
        rd -= kFullCircle;

    const float tf = speed * rotationSpeedDependency + 1.0f - rotationSpeedDependency;
    float maxTurn = rotationSpeed;
    float rate = volantSpeed;
    if (boostActive != 0.0f) {
        // The boost blends toward its own turn limits as the real speed rises into the boost range. A
        // multiplier of 1 (or 0) has no range: no blend.
        const float m = boostSpeedMultiplier;
        float k = 0.0f;
        if (m != 1.0f && m != 0.0f) k = (realSpeed - realSpeed / m) / (m - 1.0f);
        if (!std::isfinite(k)) k = 0.0f;
        maxTurn = rotationSpeed + k * (boostRotationSpeed - rotationSpeed);
        rate = volantSpeed + k * (boostVolantSpeed - volantSpeed);
    }
    if (tf > kMinTurnFactor) {
        if (rotation < rd) {
            Approach(volant, (rd - rotation) / tf, rate, dt, maxTurn);
            rotation += volant * dt * tf;
            if (rotation > rd) rotation = rd;
        } else {
            volant = -volant;
            Approach(volant, (rotation - rd) / tf, rate, dt, maxTurn);
            volant = -volant;
            rotation += volant * dt * tf;
            if (rotation < rd) rotation = rd;
        }
    }
    SetRotation(rotation);
}

CActor* CActor::FindFirstActorOnCourse(const D3DXVECTOR2& dir, D3DXVECTOR3& predicted) {
    if (!gGame) return nullptr;
    const float drive = maximumSpeed * speedDesired;
    const D3DXVECTOR3 ownVelocity(dir.x * drive, dir.y * drive, 0.0f);
    float bestTime = kAvoidHorizon;
    CActor* answer = nullptr;
    // The walk runs no script: nothing it visits can go away meanwhile.
    CGridIterator walk(gGame->grid, position.x, position.y, kAvoidSearchRadius);
    for (CActor* v = walk.GetCurrent(); v; walk.Advance(), v = walk.GetCurrent()) {
        if (v == this || v->staticActor != 0 || v->GetTypeCode() != TYPE_ACTOR || v->IsGameClass("player") ||
            v->physicsPriority < physicsPriority || !(weight < v->weight) || (heightLayer & v->heightLayer) == 0 ||
            v->attachParent != nullptr || v->IsGameClass("underrunBridge"))
            continue;
        const float otherDrive = v->maximumSpeed * v->speedDesired;
        const D3DXVECTOR3 otherVelocity(std::cos(v->rotation) * otherDrive, std::sin(v->rotation) * otherDrive, 0.0f);
        const D3DXVECTOR3 apart = position - v->position;
        const D3DXVECTOR3 closing = (ownVelocity - otherVelocity) * kAvoidHorizon;
        const float closingSq = D3DXVec3LengthSq(&closing);
        float t = 0.0f;
        if (closingSq > 0.0001f) t = kAvoidHorizon * std::clamp(-D3DXVec3Dot(&apart, &closing) / closingSq, 0.0f, 1.0f);
        const D3DXVECTOR3 gap = apart + (ownVelocity - otherVelocity) * t;
        // Later candidates win ties.
        if (D3DXVec3Length(&gap) < v->radius + radius && t <= bestTime) {
            answer = v;
            bestTime = t;
            predicted = v->position + otherVelocity * t;
        }
    }
    return answer;
}

void CActor::CalculateDirectionToTarget(CVector* point) {
    if (point) CalculateDirectionToPoint(*point);
}

void CActor::CalculateDirectionToPoint(const D3DXVECTOR3& point) {
    speedDesired = 1.0f;
    rotationDesired = std::atan2(point.y - position.y, point.x - position.x);
    D3DXVECTOR2 dir(point.x - position.x, point.y - position.y);
    D3DXVec2Normalize(&dir, &dir);
    D3DXVECTOR3 predicted(0.0f, 0.0f, 0.0f);
    CActor* q = FindFirstActorOnCourse(dir, predicted);
    if (!q) return;

    const float a = std::atan2(q->position.y - position.y, q->position.x - position.x);
    const float dist = std::hypot(predicted.x - position.x, predicted.y - position.y);
    float h = SignedTurn(q->rotation, rotation);
    float s = 1.0f;
    if (q->realSpeed < kDriftingSpeed) {
        h = 0.0f;
    } else if (h < 0.0f) {
        s = -1.0f;
        h = -h;
    }
    const float reach = q->radius + radius;
    const float alpha = reach < dist ? kAvoidWidening * std::asin(reach / dist) : kHalfPi;

    if (h > kHalfPi) {
        // Head-on: both swerve to the same side.
        rotationDesired = q->maximumSpeed == maximumSpeed ? a - alpha : a + s * alpha;
        return;
    }
    // Same general direction: the slower ship, or of two equally fast the younger one, gives way.
    if (q->maximumSpeed > maximumSpeed || (q->maximumSpeed == maximumSpeed && serial > q->serial)) {
        speedDesired = kGiveWaySpeed;
        rotationDesired = a + s * alpha;
    } else {
        rotationDesired = a - s * alpha;
    }
}

void CActor::CalculateDirectionToAITarget(CAITarget* target, float /*unused*/) {
    if (!target) return;
    D3DXVECTOR3 goal = *target->GetTargetPosition();
    if (heightLayer == kAircraftLayer) {
        // Aircraft fly over everything.
        rotationDesired = std::atan2(goal.y - position.y, goal.x - position.x);
        speedDesired = 1.0f;
        return;
    }
    // The target object's velocity; a record without an object aims at a point that stays where it is.
    CLocatedNamedObject* object = target->GetTarget();
    const float objectSpeed = object ? object->maximumSpeed * object->realSpeed : 0.0f;
    if (controller) {
        if (CController::GetPathWaypoint(controller, goal, position, goal)) {
            CalculateDirectionToPoint(goal);
            return;
        }
    } else if (!(objectSpeed > kStillTarget)) {
        CalculateDirectionToPoint(goal);
        return;
    }
    const float forwardX = std::cos(rotation);
    const float forwardY = std::sin(rotation);
    const float ahead = (goal.x - position.x) * forwardX + (goal.y - position.y) * forwardY;
    const float objectAhead =
        object ? (forwardX * object->headingCos + forwardY * object->headingSin) * objectSpeed : 0.0f;
    if (ahead < 0.0f && ahead + objectAhead > 0.0f) {
        // The target will pass in front: wait for it.
        speedDesired = 0.0f;
        return;
    }
    CalculateDirectionToPoint(D3DXVECTOR3(goal.x, goal.y, 0.0f));
}

std::int32_t CActor::LocateAtNavpointByObject(CNavPoint* point) {
    if (!point) return 0;
    SetPosition(point->position.x, point->position.y);
    oldPosition[0] = position.x;
    oldPosition[1] = position.y;
    oldPosition[2] = position.z;
    SetRotation(point->rotation);
    rotationDesired = rotation;
    return 1;
}

std::int32_t CActor::LocateAtNavpoint(const std::string& pointName) {
    return LocateAtNavpointByObject(gGame ? gGame->GetNavigationPoint(pointName) : nullptr);
}

void CActor::ChangeMaxSpeed(float newMaximum) {
    if (newMaximum == 0.0f || !std::isfinite(newMaximum)) return;
    speed = speed * maximumSpeed / newMaximum;
    maximumSpeed = newMaximum;
}
