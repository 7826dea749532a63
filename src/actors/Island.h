#pragma once

// The island object: the actor kind (type code 8) of the islands that scripts need by name. The mission
// configuration gives it its model, name, place, heading, the two further angles and its scale. Border
// pieces of the level ("island_borderline", "island_borderlinecorner") are islands with a tick of their
// own.

#include <cstdint>
#include <string>

#include "actors/Actor.h"

class CIsland : public CActor {
    OSSEL_SCRIPT_CLASS(CIsland)

public:
    explicit CIsland(const std::string& scriptName);
    std::int32_t GetTypeCode() override { return TYPE_ISLAND; }

    // Loads as every actor does (which drops one "_root" ending), then marks border pieces: tickable,
    // keeping their script.
    void LoadModel(const std::string& modelName) override;
    // The script's "Tick" (and "TickBorderLine" on border pieces); with a model, the model's update, the
    // radius from the shape nodes and the body placed once.
    void Tick(float dt) override;
    // The radius follows the larger of x and y from the radius at scale (1, 1, 1); a border piece only
    // stretches along y.
    void SetScale(float x, float y, float z) override;
    // A living, destroyable, damaged island queues its health bar.
    void DebugRender() override;

    bool bodyPlaced = false;
    // The island keeps its script after the mission's "InitMission".
    bool needsScript = false;
    bool isBorderLine = false;
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float baseRadius = 0.0f;
    bool requiredInScript = false;
    float angle1 = 0.0f;
    float angle2 = 0.0f;

protected:
    CActor* NewOfKind(const std::string& scriptName) override { return new CIsland(scriptName); }
};

// Registers the island's prototype under "CIsland" with the actor kinds.
void RegisterIslandPrototype();
