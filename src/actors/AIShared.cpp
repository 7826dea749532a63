/*
 * Helpers that the AI code calls in place of reaching into the game directly; the ones that read
 * the game return 0 or do nothing when there is none. Distances are measured on x and y only, the
 * "fireTarget" global is written only when its declared type fits the value, and AimAt turns a
 * weapon's spawn point and the target's motion into a finite heading.
 */
#include "actors/AIShared.h"

#include <cmath>

#include "actors/Actor.h"
#include "actors/GameObjects.h"
#include "game/Game.h"
#include "ossel/Script.h"
#include "ossel/TypeObject.h"
#include "ossel/Types.h"

namespace ai {

// Only lifeStatus 0 counts as living, and null never does.
bool Living(const CLocatedNamedObject* object) { return object && object->lifeStatus == 0; }

float GameTime() { return gGame ? gGame->time : 0.0f; }

std::int32_t Relation(std::int32_t a, std::int32_t b) { return gGame ? gGame->TeamRelation(a, b) : 0; }

float Distance(const CLocatedNamedObject* a, const CLocatedNamedObject* b) {
    const float dx = b->position.x - a->position.x;
    const float dy = b->position.y - a->position.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Negative when the circles overlap: centres 10 apart with radii 6 and 5 give -1.
float Gap(const CLocatedNamedObject* a, const CLocatedNamedObject* b) { return Distance(a, b) - a->radius - b->radius; }

namespace {

ossel::GlobalVariable* FireTargetGlobal() {
    ossel::CScript* script = gGame ? gGame->GetGameScript() : nullptr;
    return script ? script->FindGlobal("fireTarget") : nullptr;
}

}  // namespace

void SetFireTarget(std::int32_t value) {
    ossel::GlobalVariable* global = FireTargetGlobal();
    // Only an Integer global is written; a global of any other type keeps its value.
    if (global && global->type == ossel::CTypes::Integer) global->value = ossel::IntToSlot(value);
}

void SetFireTarget(CLocatedNamedObject* object) {
    ossel::GlobalVariable* global = FireTargetGlobal();
    if (!global) return;
    // Null fits any object type except String; an object fits its own type, CLocatedNamedObject,
    // or CActor when its type code says actor.
    const bool fits =
        !object
            ? global->type && global->type->kind == ossel::tkObject && global->type != ossel::CTypes::String
            : global->type == object->GetType() || global->type == ossel::CClassStatics<CLocatedNamedObject>::type ||
                  (global->type == ossel::CClassStatics<CActor>::type && object->GetTypeCode() == TYPE_ACTOR);
    if (fits) global->value = ossel::PtrToSlot(static_cast<ossel::CObjectInterface*>(object));
}

float AimAt(const CActor* ship, CWeapon* weapon, const CVector& point, const CLocatedNamedObject* target) {
    const CVector from(*weapon->GetSpawnPoint(0));
    float prediction = ship->projectilePrediction;
    // The two factors multiply: a ship prediction of 0.5 and a game prediction of 2 give 1.
    if (!ship->projectilePredictionIndependent && gGame) prediction *= gGame->projectilePrediction;
    const float angle =
        CGame::GetFireDirection(&from, &point, target->rotation, target->maximumSpeed * target->realSpeed,
                                weapon->projectileMinSpeed, prediction);
    // A non-finite angle gives the ship's own heading instead, and 0 when that is not finite
    // either.
    if (std::isfinite(angle)) return angle;
    return std::isfinite(ship->rotation) ? ship->rotation : 0.0f;
}

}  // namespace ai
