#pragma once

// The root of the rain geometry. It follows the game camera's target in whole tiles (a tile is twice
// the distance of its first position from x = 0), tints its meshes by the rain intensity, and keeps its
// subtree out of every queue while it is not raining.

#include <cstdint>
#include <string>

#include "scene/SceneNode.h"

class CRainRootNode : public CSceneNode {
public:
    CRainRootNode();
    CSceneNode* CreateInstance() const override { return new CRainRootNode(); }
    std::string GetTypeName() const override { return "SEAFLOOR_NODE"; }
    // Main thread: nothing of the subtree is queued while the intensity is below 0.02.
    void PreprocessTree() override;
    // Main thread: tints the subtree's meshes, snaps the root to the tile under the camera target, then
    // the base update.
    bool UpdateWorldMatrix(bool force) override;

    bool originPending = true;
    float originX = 0.0f;
    float originY = 0.0f;
    float tileSize = 0.0f;

private:
    std::vector<CSceneNode*> meshes;  // UpdateWorldMatrix's list of the subtree's meshes
};

// The rain intensity, (rainCount + rain) / 100 in single precision; 0 without a game.
float RainIntensity();
// A tile index as the rain rounds it: 0.49999 added to a non-negative value or taken from a negative
// one, then truncated (kept in float, so any value gives a defined index).
float RoundRainTile(float value);
