// An island model exported with a shape node, through the application's mesh loading into a stored
// island: the whole road of an outline from the file to the collision record.

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "actors/Shape2DNode.h"
#include "app/App.h"
#include "core/LogFile.h"
#include "game/StoredIsland.h"
#include "scene/EngInterface.h"
#include "scene/GroupedMeshNode.h"
#include "scene/MeshFakes.h"
#include "scene/NodeLoader.h"
#include "support/TempDir.h"
#include "writers/ShapeNodeWriter.h"

namespace {

using skerrow::writers::ShapeMesh;
using skerrow::writers::ShapeNodeRaw;
using skerrow::writers::WriteZlmWithPayloads;
using skerrow::writers::ZlmPayloadNode;

// Every material of a file becomes engine material 40, named as the exporter named the island's layer.
class ExportMaterials : public MeshFakeMaterials {
public:
    std::int32_t AddExportMaterial(CByteReader&, CNodeLoaderMaterialCallBack*) override { return 40; }
};

CSceneNode* FindNamed(CSceneNode* node, const std::string& name) {
    if (node->name == name) return node;
    for (CSceneNode* child : node->children)
        if (CSceneNode* found = FindNamed(child, name)) return found;
    return nullptr;
}

TEST(IslandModel, ShapeNodeOfAnExportedIslandReachesTheStoredIsland) {
    const ShapeMesh ell = {{{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}},
                           {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}};
    ZlmPayloadNode island;
    island.node.name = "island_reef";
    ZlmPayloadNode hull;
    hull.node.name = "hull";
    island.children.push_back(hull);
    // The exporter's form: an empty node kind named after the template, with its material.
    island.children.push_back(ShapeNodeRaw("shape2D", ell, 12, true, 0, 0));
    ZlmPayloadNode scene;
    scene.node.name = "Scene";
    scene.children.push_back(island);
    const std::vector<std::uint8_t> file = WriteZlmWithPayloads(scene, {"LowLand"});

    skerrow::test::TempDir dir;
    dir.Write("meshes/objects_islands.zlm", std::string(file.begin(), file.end()));
    ExportMaterials mats;
    IMaterialManager::TMaterialInfo info;
    info.name = "LowLand";
    mats.infos[40] = info;
    CApp app;
    CApp* previousApp = gApp;
    IMaterialManager* previousMats = ei.mats;
    gApp = &app;
    ei.mats = &mats;
    ei.dirLoader = &app.dirLoader;
    app.dirLoader.AddDirectory(dir.Str(), true);
    RegisterShape2DNodes();  // as every start-up does before the meshes load

    CLogCapture log;
    EXPECT_EQ(app.LoadMeshes(), 0);
    ASSERT_EQ(app.objectMeshes.count("island_reef_root"), 1u) << log.Joined();
    auto* shape = dynamic_cast<CShape2DNode*>(FindNamed(app.objectMeshes["island_reef_root"], "shape2D"));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->layerName, "lowland");
    EXPECT_EQ(shape->layerMask, 3);
    EXPECT_EQ(shape->polygons.size(), 2u);

    TStoredIslandPlacement placement;
    auto stored = BuildStoredIsland("island_reef", placement, false, 0.0f);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->outlines.size(), 2u);
    for (const auto& outline : stored->outlines) {
        EXPECT_EQ(outline->layerMask, 3u);
        EXPECT_EQ(outline->VertexCount(), 4u);
    }
    EXPECT_NEAR(stored->radius, std::sqrt(500.0f), 1e-3f);

    stored.reset();
    for (auto& [key, mesh] : app.objectMeshes) mesh->DeleteTree();
    app.objectMeshes.clear();
    SetGroupObjectRoot(nullptr);
    ei.dirLoader = nullptr;
    ei.mats = previousMats;
    gApp = previousApp;
}

}  // namespace
