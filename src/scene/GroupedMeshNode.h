#pragma once

// A mesh node that merges many placed copies of small object meshes into one mesh with one material
// group, so a whole island group draws with one call. In grouped mode each vertex also carries the
// index of its placement, and the node keeps one (x, y, z, 0) record per placement that the vertex
// shader receives from constant register 30 on.
//
// Payload after the base node record: uint8 grouped, int32 groupCount, 16 x groupCount bytes of
// records, the lower-cased declaration name (zero-terminated), int32 shader flags, the mesh.
//
// Limits: indices are 16-bit, so a merge above 65536 vertices is refused; the records must fit the
// constant registers from 30 to 255, so at most 226 placements are grouped or read; sources must share
// one vertex layout, or they are left out of the merge.

#include <cstdint>
#include <string>
#include <vector>

#include "scene/MeshNode.h"

inline constexpr UINT kGroupFirstRegister = 30;
inline constexpr std::int32_t kMaxGroupRecords = 256 - static_cast<std::int32_t>(kGroupFirstRegister);
inline constexpr std::uint32_t kMaxMergedVertices = 65536;

struct TGroupPlacement {
    std::string modelName;
    D3DXVECTOR3 position{0, 0, 0};
    float rotation = 0.0f;  // about the third axis
    D3DXVECTOR3 scale{1, 1, 1};
};

class CGroupedMeshNode : public CMeshNode {
public:
    CSceneNode* CreateInstance() const override { return new CGroupedMeshNode(); }
    std::int32_t GetType() const override { return NODE_GROUPED_MESH; }
    std::string GetTypeName() const override { return "GROUPED_MESH_NODE"; }
    std::int32_t GetChunkSize() const override;
    bool SaveData(CByteWriter& out, const TMaterialTable& materials) const override;
    CSceneNode* LoadFromChunk(CByteReader& record) override;
    void CopyFrom(const CSceneNode& source) override;
    void InstanceFrom(const CSceneNode& source) override;
    std::int32_t Render(std::int32_t pass, const TRenderQueueEntry* entry) override;
    std::int32_t DrawGeometry(const TRenderQueueEntry* entry) override;
    // A grouped node's entry carries its placement records (the payload).
    void FillRenderEntry(TRenderQueueEntry& entry, CRenderArena& arena) override;
    bool UpdateWorldMatrix(bool force) override;
    virtual std::int32_t RenderGroupedShadow(const TRenderQueueEntry* entry);

    // Replaces the mesh by the merge of the placed object meshes found by name under the group object
    // root (see SetGroupObjectRoot).
    void MergeGroupObjects(const std::vector<TGroupPlacement>& placements, bool groupedFlag);
    // The entry's placement records to vertex constants from register 30.
    static void UploadGroupData(const TRenderQueueEntry* entry);

    std::vector<D3DXVECTOR4> groupData;
    std::int32_t groupCount = 0;
    std::uint8_t grouped = 0;
    std::uint8_t settled = 0;
};

// The node under which the application keeps its loaded object meshes.
void SetGroupObjectRoot(CSceneNode* root);
CSceneNode* GetGroupObjectRoot();
// Whether the game's world has settled; grouped nodes re-file themselves until it has. No query: settled.
void SetWorldSettledQuery(bool (*query)());
using WorldSettledQueryFn = bool (*)();
WorldSettledQueryFn WorldSettledQuery();
