#pragma once

// An island that no script needs: its placed model and its 2D collision outlines, without a game object.

#include <memory>
#include <string>
#include <vector>

#include "platform/d3d/D3DX9Math.h"
#include "scene/Polygon2D.h"

class CSceneNode;

struct TStoredIsland {
    TStoredIsland() = default;
    // Takes the model out of the scene and deletes it.
    ~TStoredIsland();
    TStoredIsland(const TStoredIsland&) = delete;
    TStoredIsland& operator=(const TStoredIsland&) = delete;

    CSceneNode* node = nullptr;  // the placed model, owned
    // The outlines of the model's shape nodes, each carrying its shape's layer mask.
    std::vector<std::unique_ptr<CPolygon2D>> outlines;
    // The farthest outline vertex from the island's position in the sea plane.
    float radius = 0.0f;
};

// Where and how a stored island is placed.
struct TStoredIslandPlacement {
    D3DXVECTOR4 tint{1.0f, 1.0f, 1.0f, 1.0f};
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 scale{1.0f, 1.0f, 1.0f};
    float rotation = 0.0f;
    float angle1 = 0.0f;
    float angle2 = 0.0f;
    bool noCollision = false;
};

// Makes the model (CApp::CreateObjectMesh) and places it: tint, orientation (yaw angle1, pitch angle2,
// then the heading rotation - pi/2 about the vertical), position and scale. Unless noCollision is set, the
// polygons of the model's shape nodes move into the record with their shape's layer mask; every shape
// node without children leaves the model. Its "particle_" nodes start their effects (while particles are
// on) at `gameTime` plus their delay, and "<model>_Ambient.ani" plays looping from a random point when it
// exists. Null, with nothing made, when the model does not exist.
std::unique_ptr<TStoredIsland> BuildStoredIsland(const std::string& modelName, const TStoredIslandPlacement& placement,
                                                 bool particlesEnabled, float gameTime);
