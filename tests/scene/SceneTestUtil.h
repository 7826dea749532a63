#pragma once

// Small builders shared by the scene tests.

#include <gtest/gtest.h>

#include <memory>

#include "platform/d3d/D3DX9Math.h"
#include "scene/EngMath.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "support/MathExpect.h"

using skerrow::test::ExpectNear;

// The entry a camera queues for a node as it is now, with the arena its per-frame copies live in.
struct QueuedNode {
    explicit QueuedNode(CSceneNode* node) { Refill(node); }
    // Queues the node again (its state now).
    void Refill(CSceneNode* node) {
        arena.Reset();
        entry = TRenderQueueEntry{};
        node->FillRenderEntry(entry, arena);
    }
    CRenderArena arena;
    TRenderQueueEntry entry;
};

// A node whose world matrix rotates by `rotation` (row-vector form) and then moves to `position`,
// carrying the box min..max in its local space.
inline std::unique_ptr<CSceneNode> BoxNode(const D3DXVECTOR3& min, const D3DXVECTOR3& max, const D3DXVECTOR3& position,
                                           const D3DXMATRIX* rotation = nullptr) {
    auto node = std::make_unique<CSceneNode>();
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    if (rotation) world = *rotation;
    world._41 = position.x;
    world._42 = position.y;
    world._43 = position.z;
    node->SetWorldMatrix(world);
    node->hasBox = 1;
    node->box.SetFromMinMax(max, min);
    return node;
}

inline std::unique_ptr<CSceneNode> UnitBoxAt(const D3DXVECTOR3& position, const D3DXMATRIX* rotation = nullptr) {
    return BoxNode({-1, -1, -1}, {1, 1, 1}, position, rotation);
}

inline D3DXMATRIX RotationZ(float angle) {
    D3DXMATRIX m;
    D3DXMatrixRotationZ(&m, angle);
    return m;
}

inline D3DXMATRIX RotationX(float angle) {
    D3DXMATRIX m;
    D3DXMatrixRotationX(&m, angle);
    return m;
}
