#pragma once

// One entry of a camera's render queue: a copy of everything the render thread needs to draw a node
// later without reading the node's changing state.

#include <cstdint>

#include "platform/d3d/D3DX9Math.h"

class CSceneNode;
class CCamera;

struct TRenderQueueEntry {
    float depth = 0.0f;  // 100 for opaque entries; the chosen view depth for transparent ones
    std::uint64_t sortKey = 0;
    std::int32_t layer = 0;
    CSceneNode* node = nullptr;
    D3DXMATRIX world;
    D3DXMATRIX invWorld;
    D3DXVECTOR4 colour{1, 1, 1, 1};
    float random = 0.0f;
    CCamera* camera = nullptr;  // the camera that owns the array, set per slot when the array is made
};
