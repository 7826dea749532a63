#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/LogFile.h"
#include "core/Random.h"
#include "core/RenderThread.h"
#include "scene/Camera.h"
#include "scene/Engine3D.h"
#include "scene/ObjectNode.h"
#include "scene/SceneNode.h"
#include "SceneTestUtil.h"
#include "support/DeviceFixture.h"

using skerrow::test::EngineTest;

namespace {

// Appends "R <name>" for Render and "G <name>" for DrawGeometry to a shared trace.
struct TraceNode : CSceneNode {
    TraceNode(std::string n, std::vector<std::string>* trace_) : trace(trace_) { name = std::move(n); }
    std::int32_t Render(std::int32_t, const TRenderQueueEntry*) override {
        trace->push_back("R " + name);
        return 0;
    }
    std::int32_t DrawGeometry(const TRenderQueueEntry*) override {
        trace->push_back("G " + name);
        return 0;
    }
    std::vector<std::string>* trace;
};

// An axis-aligned region centre ± half as a camera's six planes.
void RegionFrustum(CCamera& cam, const D3DXVECTOR3& centre, float half) {
    const D3DXVECTOR3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i) {
        cam.frustumNormals[i] = normals[i];
        cam.frustumDistances[i] = half - Dot(normals[i], centre);
    }
}

void SetBox(CSceneNode& node, const D3DXVECTOR3& min, const D3DXVECTOR3& max) {
    node.hasBox = 1;
    node.box.SetFromMinMax(max, min);
}

class SceneFrame : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine->root = new CSceneNode();
        engine->root->name = "root";
    }
    void TearDown() override {
        ei.cams.clear();
        EngineTest::TearDown();
    }
    std::vector<std::string> Queued(const CCamera& cam) const {
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < cam.renderQueueNum; ++i)
            names.push_back(cam.renderQueue[static_cast<std::size_t>(i)].node->name);
        return names;
    }
};

// A root cell spanning ±100 with four quadrant sub-cells in x and y.
struct Quadtree {
    Quadtree() {
        root = new CQuadtreeNode(0, 0);
        SetBox(*root, {-100, -100, -100}, {100, 100, 100});
        for (int i = 0; i < 4; ++i) {
            const float x0 = (i & 1) ? 0.0f : -100.0f, y0 = (i & 2) ? 0.0f : -100.0f;
            quadrants[i] = new CQuadtreeNode(0, 0);
            SetBox(*quadrants[i], {x0, y0, -100}, {x0 + 100, y0 + 100, 100});
            root->AddChild(quadrants[i]);
        }
    }
    CQuadtreeNode* root;
    CQuadtreeNode* quadrants[4];
};

CObjectNode* ObjectWithBox(const D3DXVECTOR3& min, const D3DXVECTOR3& max) {
    auto* object = new CObjectNode();
    SetBox(*object, min, max);
    return object;
}

}  // namespace

TEST_F(SceneFrame, StaticObjectsClimbAtOnceAndDescendOnTheirPhaseFrameOnly) {
    Quadtree tree;
    engine->quadtreeRoot = tree.root;
    engine->root->AddChild(tree.root);
    CObjectNode* ship = ObjectWithBox({10, 10, 0}, {20, 20, 5});
    engine->InsertIntoQuadtree(ship, tree.root);
    EXPECT_EQ(ship->parent, tree.quadrants[3]);

    // Grows across the x = 0 line: up to the root cell in the same update.
    ship->box.SetFromMinMax({20, 20, 5}, {-10, 10, 0});
    engine->frameCounter = static_cast<std::uint32_t>(ship->phase + 1);
    engine->UpdateNode(ship, false, false);
    EXPECT_EQ(ship->parent, tree.root);

    // Shrinks back: stays up until a frame whose counter mod 21 equals the phase.
    ship->box.SetFromMinMax({20, 20, 5}, {10, 10, 0});
    engine->UpdateNode(ship, false, false);
    EXPECT_EQ(ship->parent, tree.root);
    engine->frameCounter = static_cast<std::uint32_t>(21 + ship->phase);
    engine->UpdateNode(ship, false, false);
    EXPECT_EQ(ship->parent, tree.quadrants[3]);
    EXPECT_EQ(ship->lastFiled, static_cast<std::int32_t>(engine->frameCounter));
    // Cells keep their sub-cells first.
    EXPECT_EQ(tree.quadrants[3]->NumChildren(), 1);
    EXPECT_EQ(tree.root->GetChild(3), tree.quadrants[3]);

    // A leaf cell keeps its objects.
    tree.quadrants[3]->leaf = 1;
    engine->UpdateNode(ship, false, false);
    EXPECT_EQ(ship->parent, tree.quadrants[3]);
}

TEST_F(SceneFrame, MovedObjectsAreFiledLastToFirst) {
    Quadtree tree;
    engine->quadtreeRoot = tree.root;
    engine->root->AddChild(tree.root);
    CObjectNode* released = ObjectWithBox({1, 1, 1}, {2, 2, 2});
    CObjectNode* rock = ObjectWithBox({-20, -20, 0}, {-10, -10, 1});
    CObjectNode* boat = ObjectWithBox({1, 1, 1}, {2, 2, 2});
    boat->dynamic = 1;
    CObjectNode* onRoot = ObjectWithBox({1, 1, 1}, {2, 2, 2});
    onRoot->dynamic = 1;
    engine->root->AddChild(onRoot);
    released->Release();
    engine->movedObjects = {released, rock, boat, onRoot};

    engine->UpdateNode(nullptr, false, false);
    EXPECT_TRUE(engine->movedObjects.empty());
    EXPECT_EQ(released->parent, nullptr);
    EXPECT_EQ(rock->parent, tree.quadrants[0]);
    EXPECT_EQ(boat->parent, engine->root);
    // Filed last-to-first: boat was appended before... onRoot stays where it was, once.
    EXPECT_EQ(std::count(engine->root->children.begin(), engine->root->children.end(), onRoot), 1);
    EXPECT_EQ(engine->root->children.back(), boat);
}

TEST_F(SceneFrame, DeletingAQueuedMovedObjectTakesItOffTheList) {
    CObjectNode* object = ObjectWithBox({0, 0, 0}, {1, 1, 1});
    engine->movedObjects.push_back(object);
    object->Release();
    engine->ProcessDeferredDeletes(0);
    EXPECT_TRUE(engine->movedObjects.empty());
}

TEST_F(SceneFrame, CullingQueuesExactlyTheVisibleNodesPerCamera) {
    CCamera left, right;
    RegionFrustum(left, {-50, 0, 0}, 20);
    RegionFrustum(right, {50, 0, 0}, 20);
    ei.cams = {&left, &right};

    // A cell seen only by the right camera: its whole subtree goes there, boxes untested.
    auto* cell = new CQuadtreeNode(0, 0);
    cell->name = "cell";
    SetBox(*cell, {45, -5, -5}, {55, 5, 5});
    auto* farPart = new CSceneNode();
    farPart->name = "farPart";
    SetBox(*farPart, {500, 0, 0}, {501, 1, 1});
    cell->AddChild(farPart);
    engine->root->AddChild(cell);

    // A plain node in the left region, one outside both, one without a box, and a hidden one.
    auto* inLeft = new CSceneNode();
    inLeft->name = "inLeft";
    SetBox(*inLeft, {-52, -1, -1}, {-48, 1, 1});
    auto* outside = new CSceneNode();
    outside->name = "outside";
    SetBox(*outside, {0, 300, 0}, {1, 301, 1});
    auto* unboxed = new CSceneNode();
    unboxed->name = "unboxed";
    auto* hidden = new CSceneNode();
    hidden->name = "hidden";
    hidden->visible = 0;
    // An object seen by neither camera: its parts are skipped.
    auto* object = new CObjectNode();
    object->name = "object";
    SetBox(*object, {0, -400, 0}, {1, -399, 1});
    auto* part = new CSceneNode();
    part->name = "part";
    object->AddChild(part);
    for (CSceneNode* n : std::initializer_list<CSceneNode*>{inLeft, outside, unboxed, hidden, object})
        engine->root->AddChild(n);

    left.renderQueueNum = 99;  // stale counts are reset
    engine->PreprocessScene();
    EXPECT_EQ(Queued(left), (std::vector<std::string>{"inLeft", "unboxed"}));
    EXPECT_EQ(Queued(right), (std::vector<std::string>{"farPart", "unboxed"}));
    EXPECT_EQ(left.forcedBBoxVisibility, 0);
    EXPECT_EQ(right.forcedBBoxVisibility, 0);

    // Evaluators filter per camera.
    right.evaluator = std::make_unique<CShadowEvaluator>();
    farPart->castsShadows = 0;
    engine->PreprocessScene();
    EXPECT_EQ(Queued(right), (std::vector<std::string>{"unboxed"}));
}

TEST_F(SceneFrame, CellQueuesItselfIntoTheFirstCamera) {
    CCamera cam;
    RegionFrustum(cam, {0, 0, 0}, 100);
    ei.cams = {&cam};
    auto* cell = new CQuadtreeNode(-1, 0);
    cell->name = "selfQueued";
    SetBox(*cell, {-1, -1, -1}, {1, 1, 1});
    engine->root->AddChild(cell);
    engine->PreprocessScene();
    EXPECT_EQ(Queued(cam), (std::vector<std::string>{"selfQueued"}));
}

TEST_F(SceneFrame, RenderCameraDrawsPassesInTheirOrders) {
    std::vector<std::string> trace;
    CCamera cam;
    ei.cams = {&cam};
    TFrameRecord frame;
    ei.frameData = &frame;
    struct Spec {
        const char* name;
        std::int32_t layer;
        std::uint64_t key;
        bool transparent;
        float depth;
    };
    const Spec specs[] = {
        {"k2", 0, 2, false, 0},     {"water", -1000, 9, false, 0}, {"k0", 0, 0x80000001u, false, 0},
        {"stain", -1, 1, false, 0}, {"k1", 0, 1, false, 0},        {"t0_10", 0, 0, true, 10},
        {"t1_10", 1, 0, true, 10},  {"t0_20", 0, 0, true, 20},     {"t1_20", 1, 0, true, 20},
    };
    std::vector<std::unique_ptr<TraceNode>> nodes;
    for (const Spec& s : specs) {
        nodes.push_back(std::make_unique<TraceNode>(s.name, &trace));
        TraceNode& n = *nodes.back();
        n.layer = s.layer;
        n.sortKey = s.key;
        n.transparent = s.transparent ? 1 : 0;
        cam.QueueNode(&n, s.depth);
    }
    CopyCameraQueues(engine.get(), &cam);
    engine->RenderCamera(&cam);
    const std::vector<std::string> expected = {
        // depth pre-pass over the snapshot in queue order, negative layers skipped
        "G k2", "G k0", "G k1",
        // opaque: layer, then the low 32 bits of the key as unsigned values
        "R water", "R stain", "R k1", "R k2", "R k0",
        // transparent: higher layers first, farthest first
        "R t1_20", "R t1_10", "R t0_20", "R t0_10"};
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(frame.camera, &cam);
    EXPECT_EQ(ei.drawNode, nullptr);
    ei.frameData = nullptr;
    // The passes sorted lists of their own: the camera's queues keep the order they were handed over in.
    EXPECT_EQ(Queued(cam), (std::vector<std::string>{"k2", "water", "k0", "stain", "k1"}));
    EXPECT_EQ(cam.renderTQueue[0].node->name, "t0_10");

    // The depth pre-pass went to the depth texture and came back.
    const auto targetSwitches = Calls(D3DCall::SetRenderTarget).size();
    EXPECT_EQ(targetSwitches, 2u);
}

TEST_F(SceneFrame, DrawingOnTheRenderThreadWritesNothingOfTheEngineInterface) {
    // This thread plays the render thread; ei is the main thread's, which goes on publishing the next
    // frame while the render thread draws.
    struct PlayRenderThread {
        PlayRenderThread() { gRenderThreadID = GetCurrentThreadId(); }
        ~PlayRenderThread() { gRenderThreadID = 0; }
    } renderThread;
    std::vector<std::string> trace;
    TraceNode hull("hull", &trace);
    CCamera cam;
    cam.QueueNode(&hull, 0);
    TFrameRecord frame;
    ei.frameData = &frame;
    engine->frameCounter = 7;
    ei.frameNumber = 3;  // what the main thread published; the engine's own publication would write 7
    CLogCapture log;
    CopyCameraQueues(engine.get(), &cam);
    engine->RenderCamera(&cam);
    ei.frameData = nullptr;
    EXPECT_EQ(trace, (std::vector<std::string>{"G hull", "R hull"}));
    EXPECT_EQ(ei.frameNumber, 3u);
    EXPECT_EQ(log.Joined().find("ei written on the render thread"), std::string::npos);

    // The rule is checked where ei is published.
    engine->MakeCurrent();
    EXPECT_NE(log.Joined().find("ei written on the render thread"), std::string::npos);
}

TEST_F(SceneFrame, OpaqueSortIsAStrictOrderForAnyKeys) {
    std::vector<std::string> trace;
    CCamera cam;
    std::vector<std::unique_ptr<TraceNode>> nodes;
    CRandom random(7);
    for (int i = 0; i < 3000; ++i) {
        nodes.push_back(std::make_unique<TraceNode>(std::to_string(i), &trace));
        // Keys spread over the whole 32-bit range, where a subtracting comparator overflows.
        nodes.back()->sortKey = static_cast<std::uint64_t>(static_cast<std::uint32_t>(random.Next()) * 4u);
        nodes.back()->layer = i % 3;
        cam.QueueNode(nodes.back().get(), 0);
    }
    engine->RenderCamera(&cam);
    std::vector<const TraceNode*> drawn;
    for (const std::string& t : trace)
        if (t[0] == 'R') drawn.push_back(nodes[static_cast<std::size_t>(std::stoi(t.substr(2)))].get());
    ASSERT_EQ(drawn.size(), nodes.size());
    for (std::size_t i = 1; i < drawn.size(); ++i) {
        const TraceNode& a = *drawn[i - 1];
        const TraceNode& b = *drawn[i];
        ASSERT_TRUE(a.layer < b.layer || (a.layer == b.layer && static_cast<std::uint32_t>(a.sortKey) <=
                                                                    static_cast<std::uint32_t>(b.sortKey)))
            << i;
    }
}

TEST_F(SceneFrame, SnapshotCopiesAtMostItsSize) {
    CCamera cam;
    CSceneNode node;
    for (int i = 0; i < CEngine3D::kSnapshotOpaque + 50; ++i) cam.QueueNode(&node, 0);
    node.transparent = 1;
    for (int i = 0; i < 10; ++i) cam.QueueNode(&node, 0);
    CLogCapture log;
    CopyCameraQueues(engine.get(), &cam);
    EXPECT_EQ(engine->zObjNum, CEngine3D::kSnapshotOpaque);
    EXPECT_EQ(engine->zTransparentObjNum, 10);
    EXPECT_NE(log.Joined().find("zObjNum<10000"), std::string::npos);
    EXPECT_EQ(engine->zObj[CEngine3D::kSnapshotOpaque - 1].node, &node);
}

TEST_F(SceneFrame, DisableNodesOfKindHidesThemFromDrawingAndRays) {
    auto* object = new CObjectNode();
    auto* inner = new CObjectNode();
    auto* plain = new CSceneNode();
    engine->root->AddChild(object);
    object->AddChild(plain);
    plain->AddChild(inner);
    engine->DisableNodesOfKind(NODE_OBJECT);
    EXPECT_EQ(object->visible, 0);
    EXPECT_EQ(inner->rayTestable, 0);
    EXPECT_EQ(plain->visible, 1);
    engine->EnableNodesOfKindForDrawingOnly(NODE_OBJECT);
    EXPECT_EQ(inner->visible, 1);
    EXPECT_EQ(inner->rayTestable, 0);
}

TEST_F(SceneFrame, ObjectBoundaryIsTheWorldExtentOfItsParts) {
    auto* object = new CObjectNode();
    engine->root->AddChild(object);
    auto* a = new CSceneNode();
    auto* b = new CSceneNode();
    object->AddChild(a);
    a->AddChild(b);
    SetBox(*a, {-1, -1, -1}, {1, 1, 1});
    D3DXMATRIX move;
    D3DXMatrixTranslation(&move, 10, 0, 0);
    b->SetWorldMatrix(move);
    SetBox(*b, {-1, -2, -3}, {1, 2, 3});
    CObjectNode::UpdateBoundary(object);
    ASSERT_EQ(object->hasBox, 1);
    ExpectNear(object->box.worldCentre, {5, 0, 0});
    EXPECT_FLOAT_EQ(object->box.halfExtents[0], 6);
    EXPECT_FLOAT_EQ(object->box.halfExtents[2], 3);

    // A ray that misses the boundary never reaches the parts; one that hits records the object.
    TRayHit hit;
    EXPECT_FALSE(object->RayIntersectTree(hit, {0, 50, 0}, {1, 0, 0}, true, -1));
    object->RayIntersectTree(hit, {-20, 0, 0}, {1, 0, 0}, true, -1);
    EXPECT_EQ(hit.node, object);
    EXPECT_FALSE(object->RayIntersectTree(hit, {-20, 0, 0}, {1, 0, 0}, true, NODE_TERRAIN));

    // Parts without boxes, or a single point, give no boundary.
    a->hasBox = b->hasBox = 0;
    CObjectNode::UpdateBoundary(object);
    EXPECT_EQ(object->hasBox, 0);
    SetBox(*a, {1, 1, 1}, {1, 1, 1});
    CObjectNode::UpdateBoundary(object);
    EXPECT_EQ(object->hasBox, 0);
}

TEST_F(SceneFrame, AnimatedPartMakesTheObjectDynamicAndQueuesItForFiling) {
    struct AnimMotion : CPhysics {
        std::int32_t GetKind() const override { return 1; }
    };
    Quadtree tree;
    engine->quadtreeRoot = tree.root;
    engine->root->AddChild(tree.root);
    auto* object = new CObjectNode();
    auto* part = new CSceneNode();
    object->AddChild(part);
    part->SetOwner(object);
    engine->InsertIntoQuadtree(object, tree.root);
    part->SetMotion(new AnimMotion());
    EXPECT_EQ(object->dynamic, 1);
    ASSERT_EQ(engine->movedObjects.size(), 1u);
    engine->UpdateNode(nullptr, false, false);
    EXPECT_EQ(object->parent, engine->root);
}

TEST_F(SceneFrame, WithoutADepthTextureTheDepthPassLeavesTheFrameAlone) {
    std::vector<std::string> trace;
    CCamera cam;
    TraceNode node("hull", &trace);
    cam.QueueNode(&node, 0);
    CopyCameraQueues(engine.get(), &cam);
    engine->depthTexture = nullptr;
    control->ClearLog();
    engine->RenderCamera(&cam);
    // Only the frame's own clear, no depth geometry and no white clear of the visible target.
    EXPECT_EQ(trace, std::vector<std::string>{"R hull"});
    int clears = 0, targets = 0;
    for (const auto& r : control->Log()) {
        if (r.call == D3DCall::Clear) ++clears;
        if (r.call == D3DCall::SetRenderTarget) ++targets;
    }
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(targets, 0);
}
