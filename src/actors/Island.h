#pragma once

// The island object: the actor kind (type code 8) of the islands that scripts need by name. The mission
// configuration gives it its model, name, place, heading, the two further angles and its scale.

#include <cstdint>
#include <string>

#include "actors/Actor.h"

class CIsland : public CActor {
    OSSEL_SCRIPT_CLASS(CIsland)

public:
    explicit CIsland(const std::string& scriptName);
    std::int32_t GetTypeCode() override { return TYPE_ISLAND; }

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
