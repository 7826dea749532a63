#pragma once

// Node kinds that organise the scene rather than draw it: the object node that groups the parts of one
// game object under a boundary box, the quadtree cell of the static scene, and the particle node base
// that keeps the engine's particle list.

#include <cstdint>
#include <vector>

#include "scene/SceneNode.h"

class CObjectNode : public CSceneNode {
public:
    CObjectNode();
    // Leaves the engine's re-filing list.
    ~CObjectNode() override;

    CSceneNode* CreateInstance() const override { return new CObjectNode(); }
    std::int32_t GetType() const override { return NODE_OBJECT; }
    std::string GetTypeName() const override { return "OBJECT_NODE"; }
    void CopyFrom(const CSceneNode& source) override;
    bool RayIntersectTree(TRayHit& hit, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, bool reset,
                          std::int32_t filter) override;
    bool RayIntersect(TRayHit& hit, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction) override;
    void PreprocessTree() override;
    std::int32_t UpdateTree(bool force, bool changedOnly) override;
    std::int32_t Preprocess() override { return 0; }
    std::int32_t Render(std::int32_t pass, const TRenderQueueEntry* entry) override;

    // The world-aligned extent of the parts' boxes, taken into the object's space.
    static void UpdateBoundary(CObjectNode* object);
    // dynamic := some node of the subtree has an animation container; a change queues re-filing.
    static void UpdateDynamicFlag(CObjectNode* object);

    std::uint8_t boundaryDirty = 0;
    std::uint8_t dynamic = 0;
    std::int32_t lastFiled = -1;
    std::int32_t phase;
    std::vector<void*> attachments;
    // The owning actor's displacement over its last tick (written by the actor).
    D3DXVECTOR3 movement{0, 0, 0};
};

class CQuadtreeNode : public CSceneNode {
public:
    CQuadtreeNode(std::int32_t cellData, std::int32_t value);

    CSceneNode* CreateInstance() const override;
    std::int32_t GetType() const override { return NODE_QUADTREE; }
    std::string GetTypeName() const override { return "QUADTREE_NODE"; }
    void PreprocessTree() override;
    // The tree update never enters the quadtree; static objects are updated when they are filed.
    std::int32_t UpdateTree(bool /*force*/, bool /*changedOnly*/) override { return 0; }
    std::int32_t Render(std::int32_t pass, const TRenderQueueEntry* entry) override;

    std::int32_t cellData;
    std::int32_t value;
    std::uint8_t leaf = 0;

private:
    struct Unchecked {};
    // The constructor that CreateInstance has to use: cells are made by the terrain, never copied.
    explicit CQuadtreeNode(Unchecked);
};

class CParticleNode : public CSceneNode {
public:
    // Joins the engine's particle list.
    CParticleNode();
    ~CParticleNode() override;
    CSceneNode* CreateInstance() const override { return new CParticleNode(); }
    // Leaves the particle list at once; deletion follows later.
    void Release() override;

    std::int32_t particleIndex = -1;
};

// Culling of a cell or object node with a box: marks every camera visible (+1) or not (-1), culls the
// children when some camera sees the node, and sets the marks back to 0. Returns whether the first
// camera saw it.
bool PreprocessBoundedTree(CSceneNode* node);
