#pragma once

// A building on an island: the actor that ships attack when they are sent against the island. It links
// to the island of its own name, takes over the island's height layer and attackability, hands the island
// its team, lives and dies with the island, and aims shots at the island's attacked point. Hits and damage
// reach its script only once the script has made it destroyable.

#include <string>

#include "actors/Actor.h"

class CIsland;

class CBuildingTarget : public CActor {
    OSSEL_SCRIPT_CLASS(CBuildingTarget)

public:
    explicit CBuildingTarget(const std::string& scriptName);
    ~CBuildingTarget() override;

    // The island's attacked point while linked, else the actor's own.
    CVector* GetAttackedPoint() override;
    // Only the island link: no script "Tick", modifiers, controller, weapons or steering; it never moves.
    void Tick(float dt) override;
    // The script's "DebugRender" while the game shows actor bounds.
    void DebugRender() override;
    // Takes a reference on the new island, then gives back the old one; the property writes through it.
    void SetTargetIsland(CIsland* island);

    CIsland* targetIsland = nullptr;  // with a reference

protected:
    CActor* NewOfKind(const std::string& scriptName) override { return new CBuildingTarget(scriptName); }
};

// Registers the building target's prototype with the actor kinds.
void RegisterBuildingTargetPrototype();
