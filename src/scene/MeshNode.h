#pragma once

// The scene nodes that show a triangle mesh. CMeshNode places its mesh by its world matrix;
// CMeshStaticNode holds level geometry already in world space with a stored box and never moves.
// The other kinds override a few operations; the kinds that draw on the sea (point lights, oil stains,
// the rain root) belong to the render library.
//
// Payloads after the base node record: a mesh node stores the mesh's stored form; a static node (and
// water) stores the mesh, then 15 floats: box centre, three axes, three half extents.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d/D3D9.h"
#include "platform/windows/ComPtr.h"
#include "scene/SceneNode.h"
#include "scene/TriangleMesh.h"

class CMeshNode : public CSceneNode {
public:
    CMeshNode() = default;
    // Gives back the node's index buffer and its mesh reference.
    ~CMeshNode() override;

    std::int32_t Create() override;
    std::int32_t UnCreate() override;
    CSceneNode* CreateInstance() const override { return new CMeshNode(); }
    std::int32_t GetType() const override { return NODE_MESH; }
    std::string GetTypeName() const override { return "MESH_NODE"; }
    std::int32_t GetChunkSize() const override;
    bool SaveData(CByteWriter& out, const TMaterialTable& materials) const override;
    void CollectMaterials(TMaterialTable& materials) const override;
    // A private copy of the source's mesh.
    void CopyFrom(const CSceneNode& source) override;
    // Shares the source's mesh.
    void InstanceFrom(const CSceneNode& source) override;
    bool RayIntersect(TRayHit& hit, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction) override;
    bool Collide(const CBoundingBox& query, std::vector<TTriangleRecord>& out) override;
    CSceneNode* LoadFromChunk(CByteReader& record) override;
    std::int32_t Render(std::int32_t pass, const TRenderQueueEntry* entry) override;
    std::int32_t DrawGeometry(const TRenderQueueEntry* entry) override;
    std::uint64_t GetSortKey() const override { return mesh ? mesh->sortKey : 0; }
    std::int32_t GetVertexCount() const override { return mesh ? static_cast<std::int32_t>(mesh->vertexCount) : 0; }
    std::int32_t GetFaceCount() const override { return mesh ? static_cast<std::int32_t>(mesh->faceCount) : 0; }
    virtual std::int32_t RenderShadow(const TRenderQueueEntry* entry);

    // Takes one reference on the new mesh and gives back the old one.
    void SetMesh(CTriangleMesh* newMesh);

    ComPtr<IDirect3DIndexBuffer9> instanceBuffer;
    ComPtr<CTriangleMesh> mesh;

protected:
    // Shadow drawing with the shadow master's plain or alpha-tested technique.
    std::int32_t DrawShadow(const TRenderQueueEntry* entry, std::int32_t plainTechnique, std::int32_t alphaTechnique);
    // Base record and mesh payload; false when either is corrupt.
    bool LoadBaseAndMesh(CByteReader& record, std::int32_t isStatic);
    // The flat rule: a face-sorted mesh whose box is thinner than 0.1 on some axis needs no sorting.
    void ApplyFlatRule();
};

// World-space geometry: no world update, a stored box, queries without transforms, no shadow pass.
class CMeshStaticNode : public CMeshNode {
public:
    CSceneNode* CreateInstance() const override { return new CMeshStaticNode(); }
    std::int32_t GetType() const override { return NODE_MESHSTATIC; }
    std::string GetTypeName() const override { return "MESHSTATIC_NODE"; }
    // The mesh payload and the stored box, so the record reads back.
    std::int32_t GetChunkSize() const override;
    bool SaveData(CByteWriter& out, const TMaterialTable& materials) const override;
    bool RayIntersect(TRayHit& hit, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction) override;
    bool Collide(const CBoundingBox& query, std::vector<TTriangleRecord>& out) override;
    CSceneNode* LoadFromChunk(CByteReader& record) override;
    std::int32_t Render(std::int32_t pass, const TRenderQueueEntry* entry) override;
    bool UpdateWorldMatrix(bool /*force*/) override { return false; }
    std::int32_t GetVertexCount() const override { return 0; }
    std::int32_t GetFaceCount() const override { return 0; }
    std::int32_t RenderShadow(const TRenderQueueEntry* /*entry*/) override { return 0; }
};

// A mesh that stays level: it keeps its parent's heading and scale but none of its pitch or roll, and its
// children inherit the level matrix.
class CMeshVodorovnyNode : public CMeshNode {
public:
    CSceneNode* CreateInstance() const override { return new CMeshVodorovnyNode(); }
    std::string GetTypeName() const override { return "CMeshVodorovnyNode"; }
    bool UpdateWorldMatrix(bool force) override;
};

// The sky: never culled by its box, follows the main camera horizontally at its sky height.
class CSkyboxNode : public CMeshNode {
public:
    CSkyboxNode();
    CSceneNode* CreateInstance() const override { return new CSkyboxNode(); }
    std::int32_t GetType() const override { return NODE_SKYBOX; }
    std::string GetTypeName() const override { return "SKYBOX_NODE"; }
    CSceneNode* LoadFromChunk(CByteReader& record) override;
    // Rays never hit the sky.
    bool RayIntersect(TRayHit&, const D3DXVECTOR3&, const D3DXVECTOR3&) override { return false; }
    // The sky sorts with one fixed key whatever its mesh's materials are.
    std::uint64_t GetSortKey() const override { return kSkySortKey; }
    bool UpdateWorldMatrix(bool force) override;
    // Passes 1 and 3 draw nothing; nor does a camera at height 5000 or above.
    std::int32_t Render(std::int32_t pass, const TRenderQueueEntry* entry) override;

    static constexpr std::uint64_t kSkySortKey = 0x3FFF;
    float skyHeight = 0.0f;

private:
    // Neither casts nor receives shadows, and draws in layer -1 (the reflection pass draws it anyway).
    void SetSkyDefaults();
};

// Puts the mesh, sky, bone and skin kinds into the node prototype table.
void RegisterMeshNodePrototypes();
