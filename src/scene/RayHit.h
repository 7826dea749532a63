#pragma once

#include <cfloat>

#include "platform/d3d/D3DX9Math.h"

class CSceneNode;

// Result of a ray query: the nearest hit across nodes. A query only accepts hits nearer than the
// distance already held, so a fresh record (distance FLT_MAX) collects the nearest hit over many nodes.
// The triangle tests fill distance, u and v (hit point = V0 + u·(V1 - V0) + v·(V2 - V0)); the caller
// fills node, point and normal.
struct TRayHit {
    CSceneNode* node = nullptr;
    float distance = FLT_MAX;
    D3DXVECTOR3 point{0, 0, 0};
    D3DXVECTOR3 normal{0, 0, 1};
    float u = 0.0f;
    float v = 0.0f;
};
