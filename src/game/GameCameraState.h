#pragma once

// The game camera's state beside the follow camera itself: the shake that scripts start and the scripted
// cutscene camera, which either blends between two placements or plays a camera exported with the level.

#include <string>

#include "platform/d3d/D3DX9Math.h"

// A shake fading out linearly over its duration; a duration of 0 means none runs.
struct TCameraShake {
    D3DXVECTOR3 positionAmplitude{0, 0, 0};
    D3DXVECTOR3 positionFrequency{0, 0, 0};
    D3DXVECTOR3 targetAmplitude{0, 0, 0};
    D3DXVECTOR3 targetFrequency{0, 0, 0};
    float rollAmplitude = 0.0f;
    float rollFrequency = 0.0f;
    double duration = 0.0;
    double elapsed = 0.0;
};

// Where the cutscene camera stands and which way it looks: yaw about the vertical, pitch above the sea.
struct TCutscenePlacement {
    D3DXVECTOR3 position{0, 0, 0};
    float yaw = 0.0f;
    float pitch = 0.0f;
};

struct TCutsceneCamera {
    bool active = false;
    // A camera of the level to play instead of the blend; empty when the blend is in use.
    std::string exportedName;
    float exportedStart = 0.0f;
    float exportedLength = 0.0f;
    TCutscenePlacement current;
    TCutscenePlacement target;
    // Progress 0..1 from current to target, and how much of it one second adds (0: not blending).
    float blend = 0.0f;
    float blendRate = 0.0f;
    // The eased share of the blend at each end (0..0.5) and the ease's factor.
    float accel = 0.0f;
    float accelFactor = 2.5f;
};

// The eased share of a cutscene blend at progress t: linear without accel, else quadratic at both ends
// joined by a straight piece.
float EaseCutsceneBlend(float t, float accel, float factor);
