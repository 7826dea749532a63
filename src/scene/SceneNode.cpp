#include "scene/SceneNode.h"

#include <cstring>

CSceneNode::CSceneNode() {
    D3DXMatrixIdentity(&world);
    D3DXMatrixIdentity(&invWorld);
    box.owner = this;
}

const D3DXMATRIX& CSceneNode::GetInverseWorldMatrix() {
    if (!invWorldValid) {
        // A singular world matrix (a node scaled to zero) leaves no inverse; identity keeps the
        // callers' arithmetic finite.
        if (!D3DXMatrixInverse(&invWorld, nullptr, &world)) D3DXMatrixIdentity(&invWorld);
        invWorldValid = 1;
    }
    return invWorld;
}

void CSceneNode::SetWorldMatrix(const D3DXMATRIX& matrix) {
    if (std::memcmp(&matrix, &world, sizeof world) == 0) return;
    world = matrix;
    if (hasBox) box.UpdateWorld();
    invWorldValid = 0;
}
