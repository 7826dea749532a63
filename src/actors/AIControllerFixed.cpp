// The fixed AI controller's native loop: choosing main targets, side targets by sight and by hits, and
// the modules that carry out each target.

#include <algorithm>
#include <cmath>
#include <string>

#include "actors/AIController.h"
#include "actors/AIShared.h"
#include "actors/KeepAlive.h"
#include "core/Check.h"
#include "core/Random.h"
#include "game/Game.h"

namespace {

constexpr std::int32_t kMaxChoiceDraws = 10;
constexpr float kSideHoldAfterChange = 5.0f;
constexpr float kAnnoyancePerHit = 2.0f;
constexpr float kSwitchCooldown = 4.0f;

void ReportGroupSideTarget(const CActor* ship) {
    if (ship && ship->groupID != -1)
        (SOFT_CHECK_SITE(REPORT_CRITICAL, false, "0", "controller", 1027)
         << "ERROR: SetTargetToGroup SHOULD NOT BE USED")
            .Verify();
}

}  // namespace

CGameClass* CAIControllerFixed::CreateFromPrototype(const std::string& scriptName) {
    auto* object = new CAIControllerFixed(scriptName.empty() ? scriptFileName : scriptName);
    object->FinishCreation();
    return object;
}

void CAIControllerFixed::DropSideTarget() {
    aiSideTarget->SetTarget(nullptr);
    SetSideTarget(nullptr);
}

void CAIControllerFixed::Tick(float dt) {
    if (!enabled || !owner) return;
    // Module scripts, "EnemySpotted" and escort events may drop every other reference to either.
    CKeepAlive keepSelf(this);
    CActor* ship = owner;
    CKeepAlive keepShip(ship);

    if (!rangeInited && ship->weapon) {
        const float range = ship->weapon->GetRange();
        sideSeeRange = range;
        sideLostRange = range + 300.0f;
        rangeInited = true;
    }
    if (annoyance > 0.0f) annoyance -= dt;

    if (aiTarget) {
        CLocatedNamedObject* object = aiTarget->GetTarget();
        if (object && (!ai::Living(object) ||
                       (!object->attackable && ai::Relation(object->teamID, ship->teamID) == ai::kHostile)))
            SetAITarget(nullptr);
    }
    if (sideTarget && (!ai::Living(sideTarget) || !sideTarget->attackable)) DropSideTarget();

    if (chooseTimer > 0.0f) chooseTimer -= dt;
    if (!aiTarget && chooseTimer <= 0.0f) {
        chooseTimer = 1.0f;
        ChooseMainTarget();
        if (owner != ship) return;
    }

    // The current choice: the module of the AI target's type says what to do about it.
    sideTargetBehaviour = limitSTB;
    ai::CTargetHold choice(aiTarget);
    std::int32_t action = CAIModule::ACTION_NONE;
    if (choice.get()) {
        CAIModule* module = nullptr;
        switch (targetType) {
            case CAITarget::GOTO:
                module = GetAIGoto();
                break;
            case CAITarget::ATTACK:
                module = GetAIAttack();
                break;
            case CAITarget::FOLLOW:
                module = GetAIFollow();
                break;
            default:
                break;
        }
        if (module) action = module->GetAction(choice.get());
        if (owner != ship) return;
    }

    // The side target's part in this tick.
    if (!ship->weapon) {
        sideTargetBehaviour = 0;
    } else {
        if (!mainTargets || mainTargets->Size() == 0) sideTargetBehaviour = 2;
        sideTargetBehaviour = std::min(sideTargetBehaviour, limitSTB);
        if (sideTargetBehaviour != 0 && !GetAIAttack()) sideTargetBehaviour = 1;
    }
    if (sideTargetBehaviour <= 0) {
        DropSideTarget();
    } else {
        sideCheckTimer -= dt;
        if (sideCheckTimer <= 0.0f) {
            sideCheckTimer = 1.0f;
            CheckSideTarget();
            if (owner != ship) return;
        }
    }

    if (sideTargetBehaviour == 2 && sideTarget) {
        if (CAIModule* attack = GetAIAttack()) {
            ai::CTargetHold side(aiSideTarget);
            const std::int32_t sideAction = attack->GetAction(side.get());
            if (owner != ship) return;
            if (sideAction == CAIModule::ACTION_ATTACK || sideAction == CAIModule::ACTION_GOTO) {
                choice.reset(side.get());
                action = sideAction;
            }
        }
    }

    if (CAIModule* leader = GetAILeader()) {
        leader->Go(choice.get());
        if (owner != ship) return;
    }

    if (choice.get()) {
        if (action == CAIModule::ACTION_DONE && choice.get() == aiTarget) {
            MainTargetReached();
        } else if (action == CAIModule::ACTION_ATTACK) {
            if (CAIModule* attack = GetAIAttack()) attack->Go(choice.get());
            return;
        } else if (action == CAIModule::ACTION_GOTO) {
            if (CAIModule* go = GetAIGoto()) go->Go(choice.get());
        } else if (action == CAIModule::ACTION_FOLLOW) {
            if (CAIModule* follow = GetAIFollow()) follow->Go(choice.get());
        }
        if (owner != ship) return;
    }
    FireAtSideTarget();
}

void CAIControllerFixed::CheckSideTarget() {
    CActor* ship = owner;
    CWeapon* weapon = ship ? ship->weapon : nullptr;
    if (!weapon) return;
    if (sideTarget && (ai::Gap(ship, sideTarget) > sideLostRange || !(sideTarget->heightLayer & weapon->heightLayer)))
        DropSideTarget();
    if (sideTarget || !gGame) return;
    std::uint32_t mask = weapon->heightLayer;
    if (ship->weaponSecondary) mask |= ship->weaponSecondary->heightLayer;
    CActor* seen = gGame->GetClosestLivingActor(ship->teamID, ai::kHostile, static_cast<std::int32_t>(mask),
                                                ship->position.x, ship->position.y, sideSeeRange);
    SetAISideTargetFixed(seen);
    ReportGroupSideTarget(owner);
}

void CAIControllerFixed::FireAtSideTarget() {
    CActor* ship = owner;
    if (sideTargetBehaviour != 1 || !sideTarget || !ship || !ship->weapon || !gGame) return;
    CWeapon* weapon = ship->weapon;
    if (ai::Distance(ship, sideTarget) >= weapon->GetRange()) return;
    if (!firstShotDone) {
        // The first shot waits a random part of a second on top of the weapon's delay.
        firstShotDone = true;
        weapon->lastTimeFired = gGame->time + gRandom.NextUnitFloat();
        return;
    }
    CKeepAlive keepWeapon(weapon);
    CKeepAlive keepTarget(sideTarget);
    const bool standing = sideTarget->realSpeed == 0.0f;
    if (standing) ai::SetFireTarget(0);
    const float angle = ai::AimAt(ship, weapon, *aiSideTarget->GetTargetAttackPosition(), sideTarget);
    if (standing) ai::SetFireTarget(0);
    weapon->Fire(angle);
}

void CAIControllerFixed::SetAISideTargetFixed(CLocatedNamedObject* object) {
    if (object == sideTarget) return;
    SetAISideTarget(object);
    sideCheckTimer = kSideHoldAfterChange;
}

void CAIControllerFixed::ProjectileHitFixed(CProjectile* projectile) {
    if (sideTargetBehaviour == 0) return;
    CKeepAlive keepSelf(this);
    CActor* shooter = projectile ? projectile->GetOwner() : nullptr;
    CKeepAlive keepShooter(shooter);
    if (!sideTarget) {
        annoyance = 0.0f;
        if (shooter) {
            SetAISideTarget(shooter);
            sideCheckTimer = kSideHoldAfterChange;
        }
        ReportGroupSideTarget(owner);
        return;
    }
    annoyance += kAnnoyancePerHit;
    const float now = gGame ? gGame->time : 0.0f;
    if (shooter && annoyance > limitNasratosti && now - sideTargetAssignTime > kSwitchCooldown) {
        annoyance = 0.0f;
        SetAISideTargetFixed(shooter);
        ReportGroupSideTarget(owner);
    }
}

void CAIControllerFixed::ChooseMainTarget() {
    CActor* ship = owner;
    CTargetArray* main = mainTargets;
    if (main) {
        // Released records may run scripts that change the list: every index is checked again.
        for (std::int32_t i = main->Size() - 1; i >= 0; --i) {
            if (i >= main->Size()) continue;
            CAITarget* record = main->GetItem(i);
            if (!record || !ai::Living(record->GetTarget())) main->RemoveAt(i);
        }
        main = mainTargets;
    }
    const bool useMain = main && main->Size() > 0;
    CTargetArray* list = useMain ? main : idleTargets;
    if (!list || list->Size() == 0) {
        if (ship) ship->speedDesired = 0.0f;
        return;
    }
    const std::int32_t n = useMain && targetsChoosing != 0 ? 1 : list->Size();
    std::int32_t index = 0;
    if (n > 1) {
        for (std::int32_t draw = 0; draw < kMaxChoiceDraws; ++draw) {
            index = RandomInt(n);
            if (list->GetItem(index) != lastChosen) break;
        }
    }
    lastChosen = list->GetItem(index);
    SetAITarget(lastChosen);
}

void CAIControllerFixed::MainTargetReached() {
    SetAITarget(nullptr);
    CTargetArray* main = mainTargets;
    if (!main || main->Size() == 0) {
        if (owner) owner->speedDesired = 0.0f;
        return;
    }
    if (targetsChoosing == 1) {
        main->Add(main->GetItem(0));
        main->RemoveAt(0);
    } else if (targetsChoosing == 2) {
        main->RemoveAt(0);
    }
    chooseTimer = 0.0f;
}
