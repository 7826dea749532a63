#include <gtest/gtest.h>

#include <memory>

#include "actors/Shape2DNode.h"
#include "app/App.h"
#include "core/LogFile.h"
#include "game/StoredIsland.h"
#include "scene/ObjectNode.h"

namespace {

// A shape node with one square outline of half side `half` around (cx, cy), given in world space as the
// shape's own update would leave it.
CShape2DNode* Shape(float cx, float cy, float half, std::int32_t layerMask) {
    auto* shape = new CShape2DNode();
    shape->name = "Shape2D";
    shape->layerMask = layerMask;
    auto polygon = std::make_unique<CPolygon2D>();
    for (auto [x, y] : {std::pair{-half, -half}, {half, -half}, {half, half}, {-half, half}})
        polygon->AddVertex(D3DXVECTOR2(cx + x, cy + y), 0);
    polygon->Close();
    shape->polygons.push_back(std::move(polygon));
    return shape;
}

// An application whose model "reef" has two shape nodes, the second with a child.
class StoredIslands : public ::testing::Test {
protected:
    void SetUp() override {
        previous = gApp;
        gApp = &app;
        auto* root = new CObjectNode();
        root->name = "reef_root";
        auto* hull = new CSceneNode();
        hull->name = "hull";
        root->AddChild(hull);
        root->AddChild(Shape(100.0f, 0.0f, 10.0f, 7));
        CShape2DNode* linked = Shape(0.0f, -50.0f, 5.0f, 3);
        auto* passenger = new CSceneNode();
        passenger->name = "flag";
        linked->AddChild(passenger);
        root->AddChild(linked);
        app.objectMeshes["reef_root"] = root;
    }
    void TearDown() override {
        for (auto& [key, mesh] : app.objectMeshes) mesh->DeleteTree();
        app.objectMeshes.clear();
        gApp = previous;
    }

    static std::int32_t CountShapes(CSceneNode* node) {
        std::int32_t n = node->GetType() == NODE_SHAPE2D ? 1 : 0;
        for (CSceneNode* child : node->children) n += CountShapes(child);
        return n;
    }

    CApp app;
    CApp* previous = nullptr;
};

TEST_F(StoredIslands, OutlinesMoveIntoTheRecordWithTheirShapesLayer) {
    CLogCapture log;
    TStoredIslandPlacement placement;
    placement.tint = D3DXVECTOR4(0.5f, 0.5f, 0.5f, 1.0f);
    auto island = BuildStoredIsland("REEF", placement, false, 0.0f);
    ASSERT_TRUE(island);
    ASSERT_TRUE(island->node);
    ASSERT_EQ(island->outlines.size(), 2u);
    EXPECT_EQ(island->outlines[0]->layerMask, 7u);
    EXPECT_EQ(island->outlines[1]->layerMask, 3u);
    // The farthest vertex: the corner (110, +-10) of the first square.
    EXPECT_NEAR(island->radius, std::sqrt(110.0f * 110.0f + 100.0f), 1e-3f);
    // The shape without children left the model; the one that carries a node stays and is reported.
    EXPECT_EQ(CountShapes(island->node), 1);
    EXPECT_NE(log.Joined().find("nieco je nalinkovane na shape2d: REEF"), std::string::npos);
    EXPECT_FLOAT_EQ(island->node->children.front()->tint.x, 0.5f);
    // The stored model itself keeps its shapes for the next island made from it.
    EXPECT_EQ(static_cast<CShape2DNode*>(app.objectMeshes["reef_root"]->children[1])->polygons.size(), 1u);
}

TEST_F(StoredIslands, WithoutCollisionTheRecordKeepsNoOutlinesAndAMissingModelGivesNone) {
    TStoredIslandPlacement placement;
    placement.noCollision = true;
    auto island = BuildStoredIsland("reef", placement, false, 0.0f);
    ASSERT_TRUE(island);
    EXPECT_TRUE(island->outlines.empty());
    EXPECT_FLOAT_EQ(island->radius, 0.0f);
    EXPECT_EQ(CountShapes(island->node), 1);
    EXPECT_EQ(BuildStoredIsland("nothing", placement, false, 0.0f), nullptr);
}

}  // namespace
