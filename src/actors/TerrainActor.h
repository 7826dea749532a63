#pragma once

// Two small actor kinds: CTerrainActor, a motionless piece of scenery that never ticks, and CWaver, an
// actor that serves as a wave source on the water (where a projectile falls into the sea, for one).

#include <cstdint>
#include <string>

#include "actors/Actor.h"

class CTerrainActor : public CActor {
    OSSEL_SCRIPT_CLASS(CTerrainActor)

public:
    explicit CTerrainActor(const std::string& scriptName);
    std::int32_t GetTypeCode() override { return TYPE_ACTOR; }
    // Scenery: its script's "Tick" never runs.
    void Tick(float /*dt*/) override {}

protected:
    CActor* NewOfKind(const std::string& scriptName) override { return new CTerrainActor(scriptName); }
};

class CWaver : public CActor {
    OSSEL_SCRIPT_CLASS(CWaver)

public:
    explicit CWaver(const std::string& scriptName);
    std::int32_t GetTypeCode() override { return TYPE_WAVER; }
    // The script's "DebugRender" while the game shows actor bounds.
    void DebugRender() override;

protected:
    CActor* NewOfKind(const std::string& scriptName) override { return new CWaver(scriptName); }
};

// Registers the prototypes "CTerrainActor" and "CWaver" with the actor kinds.
void RegisterTerrainActorPrototypes();
