// The fixed AI controller's native loop: choosing main targets, side targets by sight and by hits, and
// the modules that carry out each target.

#include <string>

#include "actors/AIController.h"

void CAIControllerFixed::Tick(float) {}

void CAIControllerFixed::SetAISideTargetFixed(CLocatedNamedObject* object) {
    if (object == sideTarget) return;
    SetAISideTarget(object);
    sideCheckTimer = 5.0f;
}

void CAIControllerFixed::ProjectileHitFixed(CProjectile*) {}

void CAIControllerFixed::ChooseMainTarget() {}

void CAIControllerFixed::MainTargetReached() {}
