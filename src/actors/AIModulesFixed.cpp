// The native AI modules: follow a leader, attack a target, go to a target. Distances are on the sea plane;
// the gap to an object is the distance between centres minus both radii.

#include <algorithm>
#include <cmath>
#include <string>

#include "actors/AIController.h"
#include "actors/AIShared.h"
#include "actors/KeepAlive.h"
#include "core/Random.h"
#include "game/Game.h"
#include "ossel/ScriptMath.h"
#include "scene/EngInterface.h"

// ---- Follow ----

CAIModule* CAIModuleFollowFixed::CreateFromPrototype(const std::string& scriptName) {
    return FinishFromPrototype(new CAIModuleFollowFixed(scriptName.empty() ? scriptFileName : scriptName));
}

std::int32_t CAIModuleFollowFixed::GetAction(CAITarget* target) {
    CActor* ship = Ship();
    if (!ship || !target) return ACTION_NONE;
    // Far from its leader a follower stops chasing side targets until it is close again.
    owner->sideTargetBehaviour = nearLeader ? 2 : 1;
    const CVector* at = target->GetTargetPosition();
    const float dx = at->x - ship->position.x;
    const float dy = at->y - ship->position.y;
    float distance = std::sqrt(dx * dx + dy * dy);
    float threshold = socketDistance;
    // The position query switches socket use off when the leader's model lacks the socket.
    if (!target->useSocket) {
        if (CLocatedNamedObject* leader = target->GetTarget()) distance = ai::Gap(ship, leader);
        threshold = closeActorDistance;
    }
    if (distance > leashDistance) nearLeader = false;
    if (distance < threshold || (!going && distance < 1.5f * threshold)) {
        nearLeader = true;
        going = false;
        return ACTION_FOLLOW;
    }
    going = true;
    return ACTION_GOTO;
}

std::int32_t CAIModuleFollowFixed::Go(CAITarget* target) {
    CActor* ship = Ship();
    if (!ship) return ACTION_GOTO;
    ship->speedDesired = 1.0f;
    CLocatedNamedObject* object = target ? target->GetTarget() : nullptr;
    if (object && object->GetTypeCode() == TYPE_ACTOR) {
        if (ship->maximumSpeed > 0.0f)
            ship->speedDesired = std::min(object->maximumSpeed * object->realSpeed / ship->maximumSpeed, 1.0f);
        ship->rotationDesired = object->rotation;
    }
    return ACTION_GOTO;
}

// ---- Attack ----

CAIModuleAttackFixed::CAIModuleAttackFixed(const std::string& scriptName) : CAIModule(scriptName) {
    targetRange = 100.0f + gRandom.NextUnitFloat() * 150.0f;
    nextSwitchTime = ai::GameTime() + static_cast<float>(minSwitchSeconds) +
                     gRandom.NextUnitFloat() * static_cast<float>(maxSwitchSeconds - minSwitchSeconds);
}

CAIModule* CAIModuleAttackFixed::CreateFromPrototype(const std::string& scriptName) {
    return FinishFromPrototype(new CAIModuleAttackFixed(scriptName.empty() ? scriptFileName : scriptName));
}

std::int32_t CAIModuleAttackFixed::GetAction(CAITarget* target) {
    CActor* ship = Ship();
    CLocatedNamedObject* object = target ? target->GetTarget() : nullptr;
    if (!ship) return ACTION_NONE;
    if (object) {
        const float distance = ai::Distance(ship, object);
        if (distance > farDistance)
            owner->sideTargetBehaviour = 1;
        else if (distance < nearDistance)
            owner->sideTargetBehaviour = 2;
    }
    if (!ship->weapon || !ai::Living(object) || ai::Relation(ship->teamID, object->teamID) == ai::kAlly)
        return ACTION_DONE;
    return ai::Gap(ship, object) > closeEnoughDistance ? ACTION_GOTO : ACTION_ATTACK;
}

void CAIModuleAttackFixed::SteerAround(CActor* ship, const CLocatedNamedObject* object) {
    const float gap = ai::Gap(ship, object);
    const float bearing = std::atan2(object->position.y - ship->position.y, object->position.x - ship->position.x);
    const float side = static_cast<float>(direction);
    const float tangent = bearing + side * ai::kPi / 2.0f;
    // A circle of no size: anything farther is too far, touching is too close.
    const float closing = targetRange > 0.0f ? (gap / targetRange - 1.0f) * 0.8f : (gap > 0.0f ? 1.0f : -0.8f);
    if (closing <= 0.0f) {
        const float w = std::min(-closing, 1.0f);
        ship->rotationDesired = w * (bearing + side * ai::kPi) + (1.0f - w) * tangent;
    } else {
        const float w = std::min(closing, 1.0f);
        ship->rotationDesired = (1.0f - w) * tangent + w * bearing;
    }
}

std::int32_t CAIModuleAttackFixed::Go(CAITarget* target) {
    CActor* ship = Ship();
    CLocatedNamedObject* object = target ? target->GetTarget() : nullptr;
    if (!ship || !object) return ACTION_GOTO;
    // The weapons' scripts may let go of the target, the ship or this module's controller.
    CRunning running(this);
    ai::CTargetHold keepRecord(target);
    CKeepAlive keepShip(ship);
    CKeepAlive keepTarget(object);

    if (!teamRangesSet) {
        teamRangesSet = true;
        if (ship->teamID == 1) {
            torpedoAttackRangeMin = 100.0f;
            torpedoAttackRangeMax = 1250.0f;
        }
    }
    if (slowTime < 0.0f || ship->realSpeed < 0.4f)
        slowTime += static_cast<float>(ei.gameTimeDelta);
    else
        slowTime = 0.0f;
    const float now = ai::GameTime();
    if (now >= nextSwitchTime || slowTime > 0.2f) {
        slowTime = -1.0f;
        direction = -direction;
        nextSwitchTime = now + static_cast<float>(minSwitchSeconds) +
                         gRandom.NextUnitFloat() * static_cast<float>(maxSwitchSeconds - minSwitchSeconds);
    }
    ship->speedDesired = 1.0f;
    SteerAround(ship, object);

    const float gap = ai::Gap(ship, object);
    CWeapon* gun = ship->weapon;
    if (object->attackable && gun && gap < gun->GetRange() && ship->speed <= 1.0f &&
        (object->heightLayer & gun->heightLayer) != 0) {
        if (!firstShotDone) {
            // The first shot waits a random part of a second on top of the weapon's delay.
            firstShotDone = true;
            gun->lastTimeFired = now + gRandom.NextUnitFloat();
            return ACTION_ATTACK;
        }
        CKeepAlive keepGun(gun);
        if (object->nativeClassName == "cplayer") ai::SetFireTarget(object);
        const CVector point(*object->GetAttackedPoint());
        gun->Fire(ai::AimAt(ship, gun, point, object));
        ai::SetFireTarget(static_cast<CLocatedNamedObject*>(nullptr));
    }

    CWeapon* tube = ship->weaponSecondary;
    if (object->attackable && tube && (tube->heightLayer & object->heightLayer) != 0 && ship->speed <= 1.0f &&
        torpedoAttackRangeMin < gap && gap < torpedoAttackRangeMax) {
        CKeepAlive keepTube(tube);
        const CVector point(*object->GetAttackedPoint());
        tube->Fire(ai::AimAt(ship, tube, point, object));
    }
    return ACTION_GOTO;
}

// ---- Go to ----

CAIModule* CAIModuleGotoFixed::CreateFromPrototype(const std::string& scriptName) {
    return FinishFromPrototype(new CAIModuleGotoFixed(scriptName.empty() ? scriptFileName : scriptName));
}

std::int32_t CAIModuleGotoFixed::GetAction(CAITarget* target) {
    CActor* ship = Ship();
    if (!ship) return ACTION_NONE;
    if (CLocatedNamedObject* centre = arenaCenter) {
        const float distance = ai::Distance(ship, centre);
        if (distance > farDistance)
            owner->sideTargetBehaviour = 1;
        else if (distance < nearDistance)
            owner->sideTargetBehaviour = 2;
    }
    CLocatedNamedObject* object = target ? target->GetTarget() : nullptr;
    if (object && ai::Gap(ship, object) < closeEnoughDistance) {
        ship->speedDesired = 0.0f;
        return ACTION_DONE;
    }
    return ACTION_GOTO;
}

std::int32_t CAIModuleGotoFixed::Go(CAITarget* target) {
    CActor* ship = Ship();
    if (!ship || !target) return ACTION_GOTO;
    ship->CalculateDirectionToAITarget(target, 0.0f);
    if (ship->heightLayer != ai::kAircraftLayer && std::isfinite(ship->rotation) &&
        std::isfinite(ship->rotationDesired) &&
        CScriptMath::rotationDistance(ship->rotation, ship->rotationDesired) > ai::kPi / 2.0f)
        ship->speedDesired = 0.5f;
    return ACTION_GOTO;
}
