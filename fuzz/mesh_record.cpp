// Node records with mesh payloads: mesh, static mesh, grouped mesh, bone root, bone and skin kinds
// through the node prototypes, on a headless device. Whatever loads must answer queries, update,
// draw its palette and write a record that reads back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/ByteStream.h"
#include "headless/HeadlessDevice.h"
#include "scene/BoneNode.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/GroupedMeshNode.h"
#include "scene/MeshNode.h"
#include "scene/NodeLoader.h"

namespace {

void Exercise(CSceneNode* node) {
    TRayHit hit;
    CSceneNode::ResetHit(hit);
    node->RayIntersectTree(hit, D3DXVECTOR3(0.3f, 0.2f, 50), D3DXVECTOR3(0, 0, -1), true, -1);
    CBoundingBox query;
    query.SetFromMinMax(D3DXVECTOR3(2, 2, 2), D3DXVECTOR3(-2, -2, -2));
    std::vector<TTriangleRecord> tris;
    node->CollideTree(query, tris, nullptr);
    D3DXMatrixIdentity(&ei.parentMatrix);
    node->UpdateTree(true, false);
    if (auto* root = dynamic_cast<CBoneRootNode*>(node)) CBoneRootNode::UploadPalette(root->BuildPalette());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::unique_ptr<CEngine3D> engine = std::make_unique<CEngine3D>(skerrow::headless::SharedDevice());
    static const bool registered = [] {
        SetNodePrototype(NODE_MESHSTATIC, new CMeshStaticNode());
        SetNodePrototype(NODE_GROUPED_MESH, new CGroupedMeshNode());
        return true;
    }();
    (void)registered;
    SetLoaderMaterialTable({0, 1});
    CByteReader in(data, size);
    CSceneNode* node = nullptr;
    const std::int32_t used = LoadNodeRecord(&node, in);
    if (used < 0 || !node) return 0;
    if (static_cast<std::size_t>(used) > size) std::abort();
    Exercise(node);

    TMaterialTable table;
    node->CollectMaterials(table);
    for (auto& [index, fileIndex] : table) fileIndex = index;
    CByteWriter out;
    SaveNodeRecord(node, out, table);
    CByteReader back(out.Buffer().data(), out.Size());
    CSceneNode* again = nullptr;
    if (LoadNodeRecord(&again, back) < 0) std::abort();
    DeleteSubtreeNow(again);
    DeleteSubtreeNow(node);
    SetCurrentBoneRoot(nullptr);
    return 0;
}
