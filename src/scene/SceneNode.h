#pragma once

// The scene-node base. Every node kind derives from CSceneNode and overrides its virtual operations;
// the base gives the tree, the world matrix with its cached inverse, the box, the motion object, the
// flags that decide queueing and drawing, and deferred deletion: a released node lives on for a few
// frames so that render entries in flight never point at freed memory.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/d3d/D3DX9Math.h"
#include "scene/BoundingBox.h"
#include "scene/DataChunk.h"
#include "scene/Geometry.h"
#include "scene/Physics.h"
#include "scene/RayHit.h"
#include "scene/TreeNode.h"

class CByteReader;
class CByteWriter;
struct TRenderQueueEntry;
class CRenderArena;

// Kind ids returned by GetType (several classes share one).
enum : std::int32_t {
    NODE_UNKNOWN = 0,
    NODE_MESH = 1,
    NODE_BONE_ROOT = 3,
    NODE_BONE = 4,
    NODE_SKIN = 5,
    NODE_SKYBOX = 7,
    NODE_PARTICLE_ZELM = 8,
    NODE_OBJECT = 9,
    NODE_MESHSTATIC = 12,
    NODE_QUADTREE = 23,
    NODE_TERRAIN = 24,
    NODE_GROUPED_MESH = 25,
    NODE_SHAPE2D = 26,
};

// Engine material index -> index in a scene file's material table.
using TMaterialTable = std::map<std::int32_t, std::int32_t>;

class CSceneNode : public CTreeNode<CSceneNode, 1> {
public:
    CSceneNode();
    // Frees the animation motion object and the chunks; leaves the engine's lists.
    ~CSceneNode() override;

    // Deferred deletion: the node is taken out of its parent's list and joins the engine's pending list.
    void Release() override;
    // Deletes the node now (the tree template's Release).
    void DeleteNow();

    virtual CSceneNode* CreateInstance() const { return new CSceneNode(); }
    virtual std::int32_t GetType() const { return NODE_UNKNOWN; }
    virtual std::string GetTypeName() const { return "UNKNOWN_NODE"; }
    // Bytes of the node's own record in a scene file: 73 + name length + sum of (8 + chunk length),
    // plus the kind's payload.
    virtual std::int32_t GetChunkSize() const;
    // Writes the kind's payload (none for the base).
    virtual bool SaveData(CByteWriter& out, const TMaterialTable& materials) const;
    virtual void CollectMaterials(TMaterialTable& materials) const;
    virtual CSceneNode* CloneTree() const;
    virtual void CopyFrom(const CSceneNode& source);
    virtual CSceneNode* InstanceTree() const;
    virtual void InstanceFrom(const CSceneNode& source) { CopyFrom(source); }
    virtual bool RayIntersectTree(TRayHit& hit, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, bool reset,
                                  std::int32_t filter);
    virtual bool RayIntersect(TRayHit& /*hit*/, const D3DXVECTOR3& /*origin*/, const D3DXVECTOR3& /*direction*/) {
        return false;
    }
    virtual void CollectIntersecting(const CBoundingBox& box, std::vector<CSceneNode*>& out,
                                     const CSceneNode* excluded);
    virtual bool BoxIntersects(const CBoundingBox& query) const;
    virtual std::int32_t CollideTree(const CBoundingBox& query, std::vector<TTriangleRecord>& out,
                                     const CSceneNode* excluded);
    virtual bool Collide(const CBoundingBox& /*query*/, std::vector<TTriangleRecord>& /*out*/) { return false; }
    // Reads the record (the reader spans the node's own record) into this node and returns a fresh
    // node of the same class, or null when the record is corrupt.
    virtual CSceneNode* LoadFromChunk(CByteReader& record);
    virtual void OnLoaded() {}
    virtual void RenderTree(std::int32_t pass, const TRenderQueueEntry* context);
    virtual void PreprocessTree();
    virtual std::int32_t UnCreateTree();
    virtual std::int32_t CreateTree();
    virtual std::int32_t UpdateTree(bool force, bool changedOnly);
    virtual std::int32_t Preprocess();
    virtual std::int32_t Render(std::int32_t /*pass*/, const TRenderQueueEntry* /*entry*/) { return 0; }
    virtual std::int32_t DrawGeometry(const TRenderQueueEntry* /*entry*/) { return 0; }
    // Copies what the draw paths read of the node into a queue entry (main thread, when the node is
    // queued); kinds with more changing state add a payload in the arena (see RenderQueue.h).
    virtual void FillRenderEntry(TRenderQueueEntry& entry, CRenderArena& arena);
    virtual bool UpdateWorldMatrix(bool force);
    virtual std::uint64_t GetSortKey() const { return sortKey; }
    virtual std::int32_t GetVertexCount() const { return 0; }
    virtual std::int32_t GetFaceCount() const { return 0; }

    const CBoundingBox* GetValidBoundingBox() const { return hasBox ? &box : nullptr; }
    std::string GetDescription() const { return GetTypeName() + ": " + name; }
    void DrawBox(D3DCOLOR colour);
    const D3DXMATRIX& GetInverseWorldMatrix();
    void SetWorldMatrix(const D3DXMATRIX& matrix);
    // The motion object in use: animMotion when set, else the embedded one.
    CPhysics& Motion() { return animMotion ? *animMotion : motion; }
    const CPhysics& Motion() const { return animMotion ? *animMotion : motion; }
    // Replaces animMotion (owned; null returns to the embedded motion), carrying the pose over.
    void SetMotion(CPhysics* newMotion);
    void SetOwner(CSceneNode* objectNode);
    void SetShadowsRecursive(std::int32_t value);
    void SetReflectedRecursive(std::int32_t value);
    void SetReceiveShadowsRecursive(std::int32_t value);
    using Predicate = bool (*)(const CSceneNode* node, const void* userData);
    void CollectNodesIf(Predicate predicate, std::vector<CSceneNode*>& out, const void* userData);
    std::int32_t CountFacesTree() const;
    std::int32_t CountVerticesTree() const;
    bool MatchesStructure(const CSceneNode* other) const;
    // Clears the hit record: no node, the largest float as distance, normal (0, 0, 1).
    static void ResetHit(TRayHit& hit);

    D3DXMATRIX world;
    D3DXMATRIX invWorld;
    std::int32_t pendingDelete = -1;
    D3DXVECTOR4 tint{1, 1, 1, 1};
    std::uint8_t hasBox = 0;
    CBoundingBox box;
    std::uint8_t needsUpdate = 0;
    CPhysics motion;
    CPhysics* animMotion = nullptr;
    std::int32_t layer = 0;
    std::vector<TDataChunk> dataChunks;
    float random;
    std::int32_t receivesShadows = 1;
    std::int32_t castsShadows = 1;
    std::int32_t inReflections = 0;
    CSceneNode* owner;
    std::int32_t rayTestable = 1;
    CSceneNode* collisionOwner;
    std::uint8_t transparent = 0;
    std::uint8_t visible = 1;
    std::int32_t carried[3] = {0, 0, 0};
    std::uint64_t sortKey = 0x3FFF;
    std::uint8_t invWorldValid = 1;
};

// Reads the base part of a node record (kind, sizes, name, motion state, chunks) into the node;
// returns the bytes read, or -1 when the record is corrupt (the reader is then failed).
std::int32_t ReadNodeBaseRecord(CSceneNode& node, CByteReader& record);

// Collects every node of the subtree for which predicate(node) == value, children before parents,
// then detaches and DeleteTree's each of them.
void DeleteNodesIf(CSceneNode* root, std::int32_t (*predicate)(const CSceneNode*), std::int32_t value);
std::int32_t NodeTypeOf(const CSceneNode* node);

// Predicates for CollectNodesIf; userData is a const char* (names), a const std::int32_t* (flags, kinds).
bool NameHasPrefix(const CSceneNode* node, const void* prefix);  // case-insensitive
bool NameHasSuffix(const CSceneNode* node, const void* suffix);  // case-sensitive
bool NameEqualsNoCase(const CSceneNode* node, const void* text);
bool NameEquals(const CSceneNode* node, const void* text);
bool NameContains(const CSceneNode* node, const void* text);
bool VisibleEquals(const CSceneNode* node, const void* flag);
bool TypeEquals(const CSceneNode* node, const void* kind);
bool AcceptAll(const CSceneNode* node, const void* unused);

inline bool Vec3Equal(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
