#pragma once

// A small object floating in the sea that a player collects by sailing close to it; what it gives is up
// to its class script ("PickedUpByPlayer"). It may have a lifetime, blinks during its last seconds and
// drifts by its speed and heading without physics.

#include <cstdint>
#include <string>

#include "actors/Actor.h"

class CPickup : public CActor {
    OSSEL_SCRIPT_CLASS(CPickup)

public:
    explicit CPickup(const std::string& scriptName);
    std::int32_t GetTypeCode() override { return TYPE_PICKUP; }

    // The controller; the lifetime and blinking while the first player is in control; the script's
    // "Tick"; steering and drift; then the offer to every living player within reach, in slot order,
    // until one takes it (the script removes it).
    void Tick(float dt) override;

    // Reach beyond the pickup's radius within which a player collects it (strictly closer).
    static constexpr float kPickupReach = 46.0f;

    // Seconds left; exactly -1 means unlimited.
    float timeToDeath = -1.0f;
    float blinkTimer = 0.0f;
    bool modelShown = true;
    bool pickable = true;

protected:
    CActor* NewOfKind(const std::string& scriptName) override { return new CPickup(scriptName); }

private:
    // The countdown runs only while the first player exists and has an enabled controller.
    static bool FirstPlayerInControl();
    void Blink(float interval);
};

void ProvidePickupScriptClass();
void RegisterPickupPrototype();
