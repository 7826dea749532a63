#include "render/RainRootNode.h"

#include <algorithm>
#include <cmath>

#include "render/WorldValues.h"

CRainRootNode::CRainRootNode() { castsShadows = 0; }

float RainIntensity() {
    const IGameWaterValues* game = GameWaterValues();
    if (!game) return 0.0f;
    return (static_cast<float>(game->RainCount()) + game->WaterEnvironment().rain) / 100.0f;
}

float RoundRainTile(float value) { return std::trunc(value >= 0.0f ? value + 0.49999f : value - 0.49999f); }

void CRainRootNode::PreprocessTree() {
    // The intensity is a float compared with the double 0.02: a rainCount of 2 without rain (0.0199999996)
    // is still dry.
    if (static_cast<double>(RainIntensity()) < 0.02) return;
    CSceneNode::PreprocessTree();
}

bool CRainRootNode::UpdateWorldMatrix(bool force) {
    const float k = std::min(RainIntensity(), 1.0f);
    meshes.clear();  // kept from frame to frame: the update allocates nothing once it has grown
    const std::int32_t meshKind = NODE_MESH;
    CollectNodesIf(TypeEquals, meshes, &meshKind);
    for (CSceneNode* node : meshes) {
        node->castsShadows = 0;
        node->tint = D3DXVECTOR4(k, k, k, k);
    }

    CPhysics& m = Motion();
    if (originPending) {
        originX = m.GetPosition().x;
        originY = m.GetPosition().y;
        tileSize = 2.0f * std::fabs(originX);
        originPending = false;
    }
    const IGameWaterValues* game = GameWaterValues();
    const D3DXVECTOR3 target = game ? game->CameraTarget() : D3DXVECTOR3(0, 0, 0);
    // A root that started at x = 0 has no tile to step by (nor one that is not a number): it stays at
    // its origin instead of dividing by zero.
    float x = originX, y = originY;
    if (tileSize > 0.0f && std::isfinite(tileSize)) {
        x += RoundRainTile(target.x / tileSize) * tileSize;
        y += RoundRainTile(target.y / tileSize) * tileSize;
    }
    m.SetPosition(D3DXVECTOR3(x, y, 0.0f));
    return CSceneNode::UpdateWorldMatrix(force);
}
