#pragma once

// The scene-node base: so far the part that boxes and geometry queries rely on, the world matrix
// with its lazily computed inverse and the node's own box.

#include <cstdint>

#include "platform/D3DX9Math.h"
#include "scene/BoundingBox.h"

class CSceneNode {
public:
    CSceneNode();
    virtual ~CSceneNode() = default;
    CSceneNode(const CSceneNode&) = delete;
    CSceneNode& operator=(const CSceneNode&) = delete;

    // invWorld, recomputed first when world changed since the last call.
    const D3DXMATRIX& GetInverseWorldMatrix();
    // Copies the matrix when any value differs, moves the box with it and invalidates invWorld.
    void SetWorldMatrix(const D3DXMATRIX& matrix);

    D3DXMATRIX world;
    D3DXMATRIX invWorld;
    std::uint8_t hasBox = 0;
    CBoundingBox box;
    std::uint8_t invWorldValid = 1;
};
