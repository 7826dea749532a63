#pragma once

// The invisible scene node that carries a model's flat collision outline: its convex polygons, the height
// layers they block and the outline's reach from the node's origin. Islands, buildings, ships and volumes
// carry such nodes in their models.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene/Polygon2D.h"
#include "scene/SceneNode.h"

class CShape2DNode : public CSceneNode {
public:
    CShape2DNode() = default;

    CSceneNode* CreateInstance() const override { return new CShape2DNode(); }
    std::int32_t GetType() const override { return NODE_SHAPE2D; }
    std::string GetTypeName() const override { return "SHAPE2D_NODE"; }
    // The base node's copy, and copies of the polygons, layer and reach.
    void CopyFrom(const CSceneNode& source) override;
    // Never drawn.
    std::int32_t Preprocess() override { return 0; }

    std::vector<std::unique_ptr<CPolygon2D>> polygons;
    std::string layerName;
    bool flatCollision = false;
    float radius = 0.0f;
    std::int32_t layerMask = 6;
};
