#pragma once

// Small pieces that the AI controllers and modules share: distances on the sea plane, team relations,
// a counted hold on a target record, the game script's "fireTarget", and aiming a weapon.

#include <cstdint>

#include "actors/AITarget.h"

class CActor;
class CLocatedNamedObject;
class CVector;
class CWeapon;

namespace ai {

inline constexpr std::int32_t kHostile = -1;
inline constexpr std::int32_t kAlly = 1;
inline constexpr float kPi = 3.14159265f;
// Aircraft fly in this height layer alone.
inline constexpr std::uint32_t kAircraftLayer = 8;

// Present and not dying or dead.
bool Living(const CLocatedNamedObject* object);
// The game's time, 0 without a game.
float GameTime();

// The game's relation of team a toward team b; 0 without a game or for a team outside the table.
std::int32_t Relation(std::int32_t a, std::int32_t b);
// Between centres on the x-y plane.
float Distance(const CLocatedNamedObject* a, const CLocatedNamedObject* b);
// Distance minus both radii.
float Gap(const CLocatedNamedObject* a, const CLocatedNamedObject* b);

// Holds one count of a target record while scripts run that may let every list drop it. A record nothing
// holds yet (a script's new one) is left alone: the hold's release would delete it under the script.
class CTargetHold {
public:
    explicit CTargetHold(CAITarget* record) { reset(record); }
    ~CTargetHold() { reset(nullptr); }
    CTargetHold(const CTargetHold&) = delete;
    CTargetHold& operator=(const CTargetHold&) = delete;

    CAITarget* get() const { return record_; }
    void reset(CAITarget* record) {
        const bool hold = record && record->GetRefCount() > 0;
        if (hold) record->AddRef();
        CAITarget* old = held_ ? record_ : nullptr;
        record_ = record;
        held_ = hold;
        if (old) old->Release();
    }

private:
    CAITarget* record_ = nullptr;
    bool held_ = false;
};

// The game script's global "fireTarget", written only when the script declares it with the type written
// (an int, or a class the object is); otherwise left alone.
void SetFireTarget(std::int32_t value);
void SetFireTarget(CLocatedNamedObject* object);

// The heading for the ship's weapon from its first firing point at the point, leading the target by its
// heading and speed as far as the ship's prediction (times the game's, unless independent) says. Always a
// number: a heading that is none falls back to the direct one, then to the ship's.
float AimAt(const CActor* ship, CWeapon* weapon, const CVector& point, const CLocatedNamedObject* target);

}  // namespace ai
