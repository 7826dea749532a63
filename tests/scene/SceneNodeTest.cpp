/*
 * Tests for the scene-node tree: linking children, deleting at once or through the engine's
 * deferred list, updating world matrices, ray tests, name predicates, collecting and deleting by
 * kind, cloning, and swapping the motion object. ProbeNode counts its own deletions and ray tests,
 * so a test can tell which nodes were deleted or tested. Tests without an engine see released
 * nodes deleted at once. EngineScene makes a device-less engine, so releases queue on its pending
 * list until frames pass or the engine is destroyed.
 */
#include "scene/SceneNode.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>

#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/ObjectNode.h"
#include "scene/SceneFile.h"
#include "SceneTestUtil.h"

namespace {

// Counts its own deletions and ray tests; GetType answers the kind it was given.
struct ProbeNode : CSceneNode {
    explicit ProbeNode(std::int32_t kind_ = 0, int* deaths_ = nullptr) : kind(kind_), deaths(deaths_) {}
    ~ProbeNode() override {
        if (deaths) ++*deaths;
    }
    std::int32_t GetType() const override { return kind; }
    // Copies keep the kind and the deletion counter, so clones are counted too.
    CSceneNode* CreateInstance() const override { return new ProbeNode(kind, deaths); }
    bool RayIntersect(TRayHit& hit, const D3DXVECTOR3&, const D3DXVECTOR3&) override {
        ++rayTests;
        hit.node = this;
        return true;
    }
    std::int32_t kind;
    int* deaths;
    int rayTests = 0;
};

// An engine without a device: the deferred-deletion list and the roots.
class EngineScene : public ::testing::Test {
protected:
    // Released nodes go on this engine's pendingDeletes list while it exists.
    void SetUp() override { engine = std::make_unique<CEngine3D>(nullptr, nullptr, nullptr); }
    void TearDown() override { engine.reset(); }
    std::unique_ptr<CEngine3D> engine;
};

}  // namespace

TEST(SceneTree, AddChildKeepsOneEntryAtTheEndAndNullEntriesAreSkipped) {
    int deaths = 0;
    auto* parent = new ProbeNode(0, &deaths);
    auto* a = new ProbeNode(0, &deaths);
    auto* b = new ProbeNode(0, &deaths);
    parent->AddChild(a);
    parent->AddChild(b);
    // Adding an existing child moves it to the end and keeps one entry.
    parent->AddChild(a);  // already a child: moves to the end, once
    ASSERT_EQ(parent->NumChildren(), 2);
    EXPECT_EQ(parent->GetChild(0), b);
    EXPECT_EQ(parent->GetChild(1), a);
    // Indexing past the end throws instead of returning null.
    EXPECT_THROW(parent->GetChild(2), std::out_of_range);

    // A null child is stored and counted; tree walks skip it.
    parent->AddChild(nullptr);
    EXPECT_EQ(parent->NumChildren(), 3);
    EXPECT_EQ(parent->GetChild(2), nullptr);

    // Moving a child to another parent takes it out of the first one.
    auto* other = new ProbeNode(0, &deaths);
    // Re-parenting takes b out of parent's list.
    other->AddChild(b);
    EXPECT_EQ(b->parent, other);
    EXPECT_EQ(parent->NumChildren(), 2);

    // Without an engine a released node is deleted at once; DeleteTree walks past the null entry.
    parent->DeleteTree();
    other->DeleteTree();
    // Four deaths: parent, a, other and b.
    EXPECT_EQ(deaths, 4);
}

TEST(SceneTree, DeleteChildrenAndDetachOnlyUnlink) {
    auto parent = std::make_unique<CSceneNode>();
    CSceneNode a, b;
    // a and b live on the stack, so only unlinking may happen to them.
    parent->AddChild(&a);
    parent->AddChild(&b);
    a.Detach();
    EXPECT_EQ(a.parent, nullptr);
    EXPECT_EQ(parent->NumChildren(), 1);
    parent->DeleteChildren();
    EXPECT_EQ(parent->NumChildren(), 0);
    EXPECT_EQ(b.parent, nullptr);
}

TEST(SceneTree, ANodeDeletedWithChildrenLeavesNoDanglingLinks) {
    auto* parent = new CSceneNode();
    auto* middle = new CSceneNode();
    CSceneNode leaf;
    parent->AddChild(middle);
    middle->AddChild(&leaf);
    // middle is deleted at once; its parent's list loses it and leaf becomes a root.
    middle->DeleteNow();
    EXPECT_EQ(parent->NumChildren(), 0);  // left its parent's list
    EXPECT_EQ(leaf.parent, nullptr);      // the child became a root
    delete parent;
}

TEST_F(EngineScene, ReleasedNodeLivesFiveFramesOutsideItsParent) {
    int deaths = 0;
    auto* parent = new ProbeNode(0, &deaths);
    auto* child = new ProbeNode(0, &deaths);
    parent->AddChild(child);
    child->Release();
    // Out of the tree at once, so no walker reaches it while it waits.
    EXPECT_EQ(parent->NumChildren(), 0);
    // pendingDelete reads 0 right after Release, while the node waits on the engine's list.
    EXPECT_EQ(child->pendingDelete, 0);
    for (int frame = 1; frame <= 4; ++frame) {
        // With a delay of 5 frames, four calls leave the node alive and the fifth deletes it.
        engine->ProcessDeferredDeletes(5);
        EXPECT_EQ(deaths, 0) << "frame " << frame;
    }
    engine->ProcessDeferredDeletes(5);
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(engine->pendingDeletes.empty());

    parent->Release();
    // Releasing twice leaves one entry, so the node can't be deleted twice.
    parent->Release();  // twice: still one entry
    EXPECT_EQ(engine->pendingDeletes.size(), 1u);
    // A delay of 0 deletes pending nodes on this call.
    engine->ProcessDeferredDeletes(0);
    EXPECT_EQ(deaths, 2);
}

TEST_F(EngineScene, DeleteTreeReleasesEveryNodeAndTheEngineDeletesPendingNodesAtItsEnd) {
    int deaths = 0;
    auto* root = new ProbeNode(0, &deaths);
    for (int i = 0; i < 3; ++i) {
        auto* c = new ProbeNode(0, &deaths);
        c->AddChild(new ProbeNode(0, &deaths));
        root->AddChild(c);
    }
    root->DeleteTree();
    // Root, three children and three grandchildren: seven nodes, all released and none deleted
    // yet.
    EXPECT_EQ(engine->pendingDeletes.size(), 7u);
    EXPECT_EQ(deaths, 0);
    // Destroying the engine deletes every node still pending.
    engine.reset();
    EXPECT_EQ(deaths, 7);
}

TEST_F(EngineScene, NodeDeletedDirectlyWhilePendingLeavesTheList) {
    auto* node = new CSceneNode();
    node->Release();
    ASSERT_EQ(engine->pendingDeletes.size(), 1u);
    node->DeleteNow();
    // Deleting a pending node directly takes it off the list, so the engine won't delete it again.
    EXPECT_TRUE(engine->pendingDeletes.empty());
}

TEST(SceneTree, ChangedOnlyGrandchildIsTheOnlyNodeRecomputed) {
    CSceneNode root, child, grandchild, sibling;
    root.AddChild(&child);
    child.AddChild(&grandchild);
    root.AddChild(&sibling);
    root.motion.SetPosition({1, 0, 0});
    child.motion.SetPosition({0, 2, 0});
    grandchild.motion.SetPosition({0, 0, 3});
    // The world matrix of a root is its motion times this parent matrix, so it is reset to the
    // identity first.
    D3DXMatrixIdentity(&ei.parentMatrix);
    root.UpdateTree(false, false);
    // Translations add down the chain: (1, 0, 0) + (0, 2, 0) + (0, 0, 3).
    ExpectNear({grandchild.world._41, grandchild.world._42, grandchild.world._43}, {1, 2, 3});

    // The parents' stored world matrices carry the grandchild; only it and its subtree change.
    child.world._42 = 20;  // a stale value that a recomputation would overwrite
    grandchild.motion.SetPosition({0, 0, 4});
    root.UpdateTree(false, false);
    // child's motion hasn't changed, so its stored world stays as it was, stale value and all.
    EXPECT_FLOAT_EQ(child.world._42, 20);
    // The grandchild is rebuilt from its parent's stored world: x 1 from root, y 20 from the stale
    // value, z 4 of its own.
    ExpectNear({grandchild.world._41, grandchild.world._42, grandchild.world._43}, {1, 20, 4});

    // Changed-only walks skip subtrees without needsUpdate.
    grandchild.motion.SetPosition({0, 0, 5});
    // With the second argument true, nodes without needsUpdate are skipped, so z stays at 4.
    root.UpdateTree(false, true);
    EXPECT_FLOAT_EQ(grandchild.world._43, 4);
    root.needsUpdate = child.needsUpdate = grandchild.needsUpdate = 1;
    root.UpdateTree(false, true);
    EXPECT_FLOAT_EQ(grandchild.world._43, 5);
    // The stack nodes are unlinked before they go out of scope.
    root.DeleteChildren();
    child.DeleteChildren();
}

TEST(SceneTree, MotionScaleOfExactlyOneIsAPureRotation) {
    CPhysics m;
    const float half = std::sqrt(0.5f);
    // A quaternion of (0, 0, sin 45°, cos 45°) is 90 degrees about z, so the x axis maps to y and
    // _12 is 1.
    m.SetRotation(D3DXQUATERNION(0, 0, half, half));  // 90 degrees about z
    m.SetPosition({5, 6, 7});
    EXPECT_EQ(m.changed, 1);
    EXPECT_NEAR(m.matrix._11, 0, 1e-6);
    EXPECT_NEAR(m.matrix._12, 1, 1e-6);
    EXPECT_FLOAT_EQ(m.matrix._41, 5);
    EXPECT_FLOAT_EQ(m.matrix._43, 7);
    const float block[7] = {1, 1, 1.0000001f, 0, 0, 0, 0};
    m.SetScaleBlock(block);
    // A scale a little over 1 takes the scaling path and lands in _33.
    EXPECT_FLOAT_EQ(m.matrix._33, 1.0000001f);  // the scaling path
    m.GetMatrixForUpdate();
    // Fetching the matrix for update clears the changed flag.
    EXPECT_EQ(m.changed, 0);
}

TEST(SceneTree, RayFilterTestsOnlyThatKindButDescendsEverywhere) {
    ProbeNode root(0), terrain(24), mesh(1), deepTerrain(24);
    root.AddChild(&mesh);
    mesh.AddChild(&deepTerrain);
    root.AddChild(&terrain);
    TRayHit hit;
    // With filter 24, only kind-24 nodes are tested, but the walk still passes down through the
    // mesh to reach deepTerrain.
    EXPECT_TRUE(root.RayIntersectTree(hit, {0, 0, 0}, {0, 0, 1}, true, 24));
    EXPECT_EQ(root.rayTests, 0);
    EXPECT_EQ(mesh.rayTests, 0);
    EXPECT_EQ(terrain.rayTests, 1);
    EXPECT_EQ(deepTerrain.rayTests, 1);
    terrain.rayTestable = 0;
    // Filter -1 tests every kind; terrain, marked not ray-testable, keeps its single count.
    root.RayIntersectTree(hit, {0, 0, 0}, {0, 0, 1}, true, -1);
    EXPECT_EQ(root.rayTests, 1);
    EXPECT_EQ(terrain.rayTests, 1);

    TRayHit fresh;
    fresh.distance = 1;
    CSceneNode::ResetHit(fresh);
    // A reset hit has distance FLT_MAX and normal (0, 0, 1).
    EXPECT_EQ(fresh.distance, FLT_MAX);
    ExpectNear(fresh.normal, {0, 0, 1});
    root.DeleteChildren();
    mesh.DeleteChildren();
}

TEST(SceneTree, NamePredicates) {
    struct Case {
        bool (*predicate)(const CSceneNode*, const void*);
        const char* name;
        const char* arg;
        bool expected;
    };
    const Case cases[] = {
        {NameHasPrefix, "escort_07", "Escort", true}, {NameHasPrefix, "Esc", "Escort", false},
        {NameHasSuffix, "ship_root", "_ROOT", false}, {NameHasSuffix, "ship_ROOT", "_ROOT", true},
        {NameEqualsNoCase, "Voda", "vODA", true},     {NameEquals, "Voda", "voda", false},
        {NameContains, "big_gun_2", "gun", true},     {NameContains, "big_gun_2", "Gun", false},
    };
    // Prefix matching ignores case, and a name shorter than the prefix fails; suffix, exact and
    // contains matching are case-sensitive; only NameEqualsNoCase ignores case among the rest.
    for (const Case& c : cases) {
        CSceneNode node;
        node.name = c.name;
        EXPECT_EQ(c.predicate(&node, c.arg), c.expected) << c.name << " / " << c.arg;
    }
}

TEST(SceneTree, CollectAndDeleteNodesOfAKind) {
    int deaths = 0;
    auto* root = new ProbeNode(0, &deaths);
    auto* mesh = new ProbeNode(1, &deaths);
    auto* meshUnderMesh = new ProbeNode(1, &deaths);
    auto* plain = new ProbeNode(0, &deaths);
    root->AddChild(mesh);
    mesh->AddChild(meshUnderMesh);
    meshUnderMesh->AddChild(new ProbeNode(0, &deaths));
    root->AddChild(plain);

    std::vector<CSceneNode*> found;
    const std::int32_t kind = 1;
    // Finds matches nested inside other matches, parent before child.
    root->CollectNodesIf(TypeEquals, found, &kind);
    EXPECT_EQ(found, (std::vector<CSceneNode*>{mesh, meshUnderMesh}));

    // Deletes each matching node with its whole subtree.
    DeleteNodesIf(root, NodeTypeOf, 1);
    // mesh, meshUnderMesh and the plain node below it: three deaths.
    EXPECT_EQ(deaths, 3);  // both meshes and the node below them
    ASSERT_EQ(root->NumChildren(), 1);
    EXPECT_EQ(root->GetChild(0), plain);
    root->DeleteTree();
    // root and plain bring the count to five.
    EXPECT_EQ(deaths, 5);
}

TEST(SceneTree, CloneTreeCopiesShapeAndTheListedFieldsOnly) {
    CSceneNode root;
    root.name = "hull";
    root.castsShadows = 0;
    root.transparent = 1;
    root.layer = 7;
    root.motion.SetPosition({1, 2, 3});
    auto* a = new CObjectNode();
    a->name = "a";
    a->dynamic = 1;
    root.AddChild(a);
    a->AddChild(new CSceneNode());
    root.AddChild(new CSceneNode());

    // The copy keeps each node's dynamic type, rebuilt for every node of the tree.
    CSceneNode* copy = root.CloneTree();
    EXPECT_NE(copy, &root);
    EXPECT_EQ(copy->name, "hull");
    EXPECT_EQ(copy->castsShadows, 0);
    EXPECT_EQ(copy->transparent, 1);
    // layer is not among the copied fields and comes back as 0.
    EXPECT_EQ(copy->layer, 0);  // not copied
    ExpectNear(copy->motion.GetPosition(), {1, 2, 3});
    ASSERT_EQ(copy->NumChildren(), 2);
    auto* copiedObject = dynamic_cast<CObjectNode*>(copy->GetChild(0));
    ASSERT_NE(copiedObject, nullptr);
    EXPECT_EQ(copiedObject->dynamic, 1);
    EXPECT_EQ(copiedObject->parent, copy);
    ASSERT_EQ(copiedObject->NumChildren(), 1);
    // The grandchild is a new node, not shared with the source.
    EXPECT_NE(copiedObject->GetChild(0), a->GetChild(0));
    EXPECT_TRUE(copy->MatchesStructure(&root));
    // A subtree whose shape differs from root's doesn't match it.
    EXPECT_FALSE(copiedObject->MatchesStructure(&root));

    copy->DeleteTree();
    // root is a stack node: its children are copied out, unlinked, then deleted as trees.
    const std::vector<CSceneNode*> own = root.children;
    root.DeleteChildren();
    for (CSceneNode* c : own) c->DeleteTree();
}

TEST(SceneTree, SetMotionCarriesThePoseOver) {
    CSceneNode node;
    node.motion.SetPosition({4, 5, 6});
    auto* replacement = new CPhysics();
    // The replacement takes over the pose the embedded motion held.
    node.SetMotion(replacement);
    EXPECT_EQ(&node.Motion(), replacement);
    ExpectNear(replacement->GetPosition(), {4, 5, 6});
    // Passing null goes back to the node's embedded motion.
    node.SetMotion(nullptr);
    EXPECT_EQ(&node.Motion(), &node.motion);
}
