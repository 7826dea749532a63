/*
 * Tests the plain mesh node, the static level mesh, the skybox and CMeshVodorovnyNode against a
 * device fixture and the recording services from MeshFakes. Every node is made by Make, which
 * serializes a record and loads it through LoadFromChunk, so the loading rules (shadow flags, face
 * sorting, boxes) apply to each node under test. Tests then drive Create, Render, ray and box
 * queries, cloning and instancing. They read results from the fixture's call log, its live
 * resource list and the fake reference counts. A deleted tree releases its references only after
 * engine->ProcessDeferredDeletes.
 */
#include "scene/MeshNode.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "MeshFakes.h"
#include "SceneTestUtil.h"
#include "core/ByteStream.h"
#include "core/LogFile.h"
#include "scene/Camera.h"
#include "scene/NodeLoader.h"
#include "scene/RenderQueue.h"
#include "support/DeviceFixture.h"

using skerrow::test::EngineTest;

namespace {

class MeshNodeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Group materials 0, 1 and 2 in a payload are looked up in this table. That is why
        // settings on material 10 affect a cube whose single group names material 0.
        SetLoaderMaterialTable({10, 11, 12});
        services = std::make_unique<MeshServices>();
        services->Material(10);
        services->Material(11);
        services->Material(12);
    }
    void TearDown() override {
        // Tests point these at stack objects, so they are cleared before another test can read
        // them.
        ei.frameData = nullptr;
        ei.mainCamera = nullptr;
        // Destroying the services clears the material, shader and shadow pointers in ei.
        services.reset();
        SetLoaderMaterialTable({});
        FreeNodePrototypes();
        EngineTest::TearDown();
    }

    // A node of the kind with the payload's mesh, made the way the loader makes it.
    template <class T>
    T* Make(const MeshPayload& payload, const char* nodeName = "hull") {
        // Record layout as written here: three zero int32 words, the name, a default motion state,
        // another zero word, then the mesh payload. Static kinds also get a box after the payload.
        CByteWriter w;
        w.I32(0);
        w.I32(0);
        w.I32(0);
        w.CString(nodeName);
        TMotionState().Write(w);
        w.I32(0);
        payload.Write(w);
        if (std::is_base_of_v<CMeshStaticNode, T>) {
            // centre, axes, half extents of the unit cube
            const float box[15] = {0.5f, 0.5f, 0.5f, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5f, 0.5f, 0.5f};
            for (float f : box) w.F32(f);
        }
        CByteReader in(w.Buffer().data(), w.Size());
        auto* node = new T();
        // LoadFromChunk fills node itself and hands back another node, which this helper deletes.
        // A null return counts as a failure, but node is still returned.
        CSceneNode* fresh = node->LoadFromChunk(in);
        EXPECT_NE(fresh, nullptr);
        delete fresh;
        return node;
    }

    std::unique_ptr<MeshServices> services;
};

}  // namespace

TEST_F(MeshNodeTest, RecordsRoundTripThroughThePrototypes) {
    services->Material(10).shadows = 2;  // receives, does not cast
    services->mats.infos[10].inReflections = false;
    // Registering the static prototype lets LoadNodeRecord create the child's kind when the tree
    // is read back.
    SetNodePrototype(NODE_MESHSTATIC, new CMeshStaticNode());

    CMeshNode* mesh = Make<CMeshNode>(CubePayload());
    EXPECT_EQ(mesh->castsShadows, 0);
    EXPECT_EQ(mesh->receivesShadows, 1);
    EXPECT_EQ(mesh->inReflections, 0);
    EXPECT_TRUE(mesh->hasBox);
    ExpectNear(mesh->box.centre, D3DXVECTOR3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(mesh->GetSortKey(), mesh->mesh->sortKey);

    CMeshStaticNode* level = Make<CMeshStaticNode>(CubePayload(true));
    level->box.centre.x = 7;  // the stored box, not a fitted one, is written and read
    // The loaded box shows where each argument lands: the first vector becomes the half extents (z
    // 4) and the last becomes the world centre (7, 0, 0).
    level->box.SetFromCentreAxes(D3DXVECTOR3(2, 3, 4), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {7, 0, 0});
    mesh->AddChild(level);

    const TMaterialTable table = {{10, 0}, {11, 1}, {12, 2}};
    CByteWriter out;
    ASSERT_TRUE(SaveNodeRecord(mesh, out, table));
    // The saved bytes equal the two nodes' chunk sizes added together, so GetChunkSize must agree
    // with what SaveNodeRecord writes.
    EXPECT_EQ(static_cast<std::size_t>(mesh->GetChunkSize() + level->GetChunkSize()), out.Size());

    CByteReader in(out.Buffer().data(), out.Size());
    CSceneNode* loaded = nullptr;
    // LoadNodeRecord returns the number of bytes it consumed, here the whole buffer for parent and
    // child.
    ASSERT_EQ(LoadNodeRecord(&loaded, in), static_cast<std::int32_t>(out.Size()));
    auto* again = dynamic_cast<CMeshNode*>(loaded);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetVertexCount(), 8);
    EXPECT_EQ(again->GetFaceCount(), 12);
    EXPECT_EQ(again->mesh->vertices, mesh->mesh->vertices);
    ASSERT_EQ(again->NumChildren(), 1);
    auto* staticAgain = dynamic_cast<CMeshStaticNode*>(again->children[0]);
    ASSERT_NE(staticAgain, nullptr);
    EXPECT_EQ(staticAgain->mesh->isStatic, 1);
    ExpectNear(staticAgain->box.worldCentre, D3DXVECTOR3(7, 0, 0));
    EXPECT_FLOAT_EQ(staticAgain->box.halfExtents[2], 4.0f);
    EXPECT_EQ(staticAgain->GetFaceCount(), 0);  // the static kind reports no counts

    loaded->DeleteTree();
    mesh->DeleteTree();
    // Deletion is deferred; only after ProcessDeferredDeletes have both trees returned their
    // references, bringing material 10 back to 0.
    engine->ProcessDeferredDeletes(0);
    EXPECT_EQ(services->mats.refs[10], 0);
}

TEST_F(MeshNodeTest, FlatFaceSortedMeshesStopSorting) {
    services->mats.infos[10].needFaceSorting = true;
    MeshPayload flat = CubePayload();
    for (D3DXVECTOR3& v : flat.positions) v.z *= 0.1f;  // half extent 0.05
    CMeshNode* node = Make<CMeshNode>(flat);
    // With needFaceSorting on, a mesh this thin in z loads with face sorting off. The full cube
    // keeps sorting and gets an instance buffer from Create.
    EXPECT_EQ(node->mesh->faceSort, 0);
    node->DeleteTree();

    CMeshNode* deep = Make<CMeshNode>(CubePayload());
    EXPECT_EQ(deep->mesh->faceSort, 1);
    deep->Create();
    EXPECT_NE(deep->instanceBuffer, nullptr);
    deep->DeleteTree();
}

TEST_F(MeshNodeTest, CreatingAgainReplacesTheBuffersItHolds) {
    services->mats.infos[10].needFaceSorting = true;
    const std::size_t before = control->LiveResources().size();
    CMeshNode* node = Make<CMeshNode>(CubePayload());
    ASSERT_EQ(node->mesh->faceSort, 1);
    node->Create();
    const std::size_t created = control->LiveResources().size();
    EXPECT_EQ(created, before + 3);  // the mesh's vertices and faces, the node's sorted faces
    // A re-create that finds the buffers held, all or in part, replaces them and leaks none.
    node->Create();
    EXPECT_EQ(control->LiveResources().size(), created);
    node->mesh->ib.Reset();
    node->Create();
    EXPECT_EQ(control->LiveResources().size(), created);
    EXPECT_NE(node->mesh->ib, nullptr);
    node->UnCreate();
    // UnCreate frees the node's sorted faces and ReleaseBuffers frees the mesh's vertices and
    // faces; both calls are needed to return to the starting count.
    node->mesh->ReleaseBuffers();
    EXPECT_EQ(control->LiveResources().size(), before);
    node->DeleteTree();
}

TEST_F(MeshNodeTest, RaysAndBoxesWorkInNodeSpace) {
    CMeshNode* node = Make<CMeshNode>(CubePayload());
    // A quarter turn about z sends (x, y, z) to (-y, x, z), so the unit cube spans x -1..0 and y
    // 0..1. The move of 100 along x then gives the span given below.
    D3DXMATRIX world = RotationZ(D3DX_PI / 2);
    world._41 = 100;
    node->SetWorldMatrix(world);

    TRayHit hit;
    CSceneNode::ResetHit(hit);
    // The cube now spans x 99..100, y 0..1, z 0..1.
    ASSERT_TRUE(node->RayIntersect(hit, D3DXVECTOR3(99.5f, 0.5f, 10), D3DXVECTOR3(0, 0, -1)));
    EXPECT_EQ(hit.node, node);
    // The ray from z 10 straight down meets the top face at z 1, and hit.point comes back in world
    // coordinates.
    ExpectNear(hit.point, D3DXVECTOR3(99.5f, 0.5f, 1), 1e-4f);

    CSceneNode::ResetHit(hit);
    // At x 0.5 the ray passes where the untransformed cube would be, so this miss shows the world
    // matrix is applied.
    EXPECT_FALSE(node->RayIntersect(hit, D3DXVECTOR3(0.5f, 0.5f, 10), D3DXVECTOR3(0, 0, -1)));
    // With rayTestable cleared, the node refuses the same ray that hit before.
    node->rayTestable = 0;
    EXPECT_FALSE(node->RayIntersect(hit, D3DXVECTOR3(99.5f, 0.5f, 10), D3DXVECTOR3(0, 0, -1)));

    CBoundingBox query;
    query.SetFromMinMax(D3DXVECTOR3(99.6f, 0.6f, 1.1f), D3DXVECTOR3(99.4f, 0.4f, 0.9f));
    std::vector<TTriangleRecord> tris;
    EXPECT_TRUE(node->Collide(query, tris));
    // The box straddles z 1 around the top face's world centre (99.5, 0.5), so exactly the two
    // triangles of that face are reported.
    ASSERT_EQ(tris.size(), 2u);
    EXPECT_EQ(tris[0].v[0].z, 1.0f);  // node space: the top face
    node->DeleteTree();

    // A static node answers in world space without transforming.
    CMeshStaticNode* level = Make<CMeshStaticNode>(CubePayload());
    CSceneNode::ResetHit(hit);
    EXPECT_TRUE(level->RayIntersect(hit, D3DXVECTOR3(0.5f, 0.5f, 10), D3DXVECTOR3(0, 0, -1)));
    level->DeleteTree();
}

TEST_F(MeshNodeTest, CopiesOwnTheirGeometryAndInstancesShareIt) {
    CMeshNode* source = Make<CMeshNode>(CubePayload());
    CLogCapture log;
    CSceneNode* a = source->InstanceTree();
    CSceneNode* b = source->InstanceTree();
    // Each instance adds a reference to the one mesh: the source's reference plus two makes 3.
    EXPECT_EQ(source->mesh->refCount, 3);
    // Instancing never goes through the mesh copy, which reports that it should not be called.
    EXPECT_EQ(log.Joined(), "");
    CTriangleMesh* shared = source->mesh.Get();
    source->DeleteTree();
    engine->ProcessDeferredDeletes(0);
    // Once the source is gone, the two instances keep the mesh alive.
    EXPECT_EQ(shared->refCount, 2);
    EXPECT_EQ(static_cast<CMeshNode*>(a)->mesh, shared);

    CSceneNode* copy = a->CloneTree();
    // CloneTree gives the copy a mesh of its own with a single reference, and the shared count
    // stays unchanged.
    EXPECT_NE(static_cast<CMeshNode*>(copy)->mesh, shared);
    EXPECT_EQ(static_cast<CMeshNode*>(copy)->mesh->refCount, 1);
    EXPECT_EQ(shared->refCount, 2);
    copy->DeleteTree();
    engine->ProcessDeferredDeletes(0);
    a->DeleteTree();
    b->DeleteTree();
    engine->ProcessDeferredDeletes(0);
    // Every material reference taken by the source, the instances and the copy has been returned.
    EXPECT_EQ(services->mats.refs[10], 0);
}

TEST_F(MeshNodeTest, PassesDrawShadowsMaterialsAndTheSky) {
    CCamera camera;
    TFrameRecord frame;
    frame.camera = &camera;
    ei.frameData = &frame;

    CMeshNode* node = Make<CMeshNode>(CubePayload());
    node->Create();
    QueuedNode queued(node);
    const TRenderQueueEntry& entry = queued.entry;

    control->ClearLog();
    node->Render(1, &entry);
    ASSERT_EQ(Calls(D3DCall::DrawIndexedPrimitive).size(), 1u);
    // Pass 1 draws with the shadow master's material and technique, which shows up as (77, 700) in
    // applied.
    EXPECT_EQ(services->mats.applied.back(), std::make_pair(77, 700));
    EXPECT_EQ(Calls(D3DCall::SetVertexShaderConstantF).front().value, 4u);

    // Alpha-tested: the alpha test goes on for the draw and off after it.
    node->mesh->alphaTested = 1;
    control->ClearLog();
    node->Render(1, &entry);
    const auto states = Calls(D3DCall::SetRenderState);
    ASSERT_EQ(states.size(), 2u);
    // The two render-state calls set the alpha test to 1 and back to 0, and the technique moves to
    // 701.
    EXPECT_EQ(states[0].value, 1u);
    EXPECT_EQ(states[1].value, 0u);
    EXPECT_EQ(services->mats.applied.back(), std::make_pair(77, 701));

    // A node that casts no shadow draws nothing in the shadow pass; other passes draw its groups.
    node->castsShadows = 0;
    queued.Refill(node);
    control->ClearLog();
    node->Render(1, &entry);
    EXPECT_TRUE(Calls(D3DCall::DrawIndexedPrimitive).empty());
    node->Render(0, &entry);
    EXPECT_EQ(Calls(D3DCall::DrawIndexedPrimitive).size(), 1u);
    node->DeleteTree();

    // The sky: no box, follows the main camera, skipped in passes 1 and 3 and above 5000.
    CSkyboxNode* sky = Make<CSkyboxNode>(CubePayload());
    EXPECT_EQ(sky->hasBox, 0);
    sky->Create();
    sky->skyHeight = -20;
    camera.invView._41 = 30;
    camera.invView._42 = 40;
    ei.mainCamera = &camera;
    D3DXMatrixIdentity(&ei.parentMatrix);
    // The sky's world translation follows the main camera: x and y come from invView (30, 40) and
    // z comes from skyHeight (-20).
    sky->UpdateWorldMatrix(false);
    EXPECT_EQ(sky->world._41, 30.0f);
    EXPECT_EQ(sky->world._42, 40.0f);
    EXPECT_EQ(sky->world._43, -20.0f);
    QueuedNode queuedSky(sky);
    struct Case {
        std::int32_t pass;
        float height;
        std::size_t draws;
    };
    // Pass 0 at height 100 draws once, while passes 1 and 3, or a camera at height 5000, draw
    // nothing.
    for (const Case& c : {Case{0, 100, 1}, Case{1, 100, 0}, Case{3, 100, 0}, Case{0, 5000, 0}}) {
        camera.invView._43 = c.height;
        control->ClearLog();
        sky->Render(c.pass, &queuedSky.entry);
        EXPECT_EQ(Calls(D3DCall::DrawIndexedPrimitive).size(), c.draws) << c.pass << " " << c.height;
    }
    sky->DeleteTree();
}

TEST_F(MeshNodeTest, ASkyBoxClonedFromItsPrototypeIsASkyThatRaysPassThrough) {
    RegisterMeshNodePrototypes();
    // The clone carries the defaults of the prototype that RegisterMeshNodePrototypes set up.
    CSceneNode* clone = GetNodePrototype(NODE_SKYBOX)->CloneTree();
    auto* sky = dynamic_cast<CSkyboxNode*>(clone);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->GetType(), NODE_SKYBOX);
    EXPECT_EQ(sky->GetTypeName(), "SKYBOX_NODE");
    EXPECT_EQ(sky->name, "SkyboxNode");
    EXPECT_EQ(sky->layer, -1);
    EXPECT_EQ(sky->castsShadows, 0);
    EXPECT_EQ(sky->receivesShadows, 0);
    EXPECT_EQ(sky->GetSortKey(), 0x3FFFu);
    DeleteSubtreeNow(clone);

    // A loaded sky keeps its own settings whatever its materials say, and no ray hits it.
    CSkyboxNode* loaded = Make<CSkyboxNode>(CubePayload());
    EXPECT_EQ(loaded->castsShadows, 0);
    EXPECT_EQ(loaded->GetSortKey(), 0x3FFFu);
    TRayHit hit;
    EXPECT_FALSE(loaded->RayIntersect(hit, D3DXVECTOR3(0.5f, 0.5f, 5), D3DXVECTOR3(0, 0, -1)));

    // Drawn with c10 = (camera position, 1).
    CCamera camera;
    camera.invView._41 = 1;
    camera.invView._42 = 2;
    camera.invView._43 = 3;
    TFrameRecord frame;
    frame.camera = &camera;
    ei.frameData = &frame;
    loaded->Create();
    TRenderQueueEntry entry;
    entry.node = loaded;
    control->ClearLog();
    loaded->Render(0, &entry);
    std::vector<float> c10;
    // Only the values from the last call that set register 10 are kept.
    for (const auto& r : Calls(D3DCall::SetVertexShaderConstantF))
        if (r.index == 10) c10 = r.floats;
    EXPECT_EQ(c10, (std::vector<float>{1, 2, 3, 1}));
    EXPECT_EQ(Calls(D3DCall::DrawIndexedPrimitive).size(), 1u);
    loaded->DeleteTree();
}

namespace {

TEST(LevelMeshNode, KeepsTheHeadingAndScaleOfARollingParentButNotItsTilt) {
    CSceneNode ship;
    // The sonar sits between the ship and the antenna, so the antenna's world position shows which
    // matrix children inherit.
    CMeshVodorovnyNode sonar;
    CSceneNode antenna;
    ship.AddChild(&sonar);
    sonar.AddChild(&antenna);
    // The ship: scaled by 2, rolled, pitched and turned to heading 0.5, at (10, 20, 3).
    D3DXMATRIX scale, roll, pitch, heading, m;
    D3DXMatrixScaling(&scale, 2, 2, 2);
    D3DXMatrixRotationX(&roll, 0.4f);
    D3DXMatrixRotationYawPitchRoll(&pitch, 0.3f, 0.0f, 0.0f);
    D3DXMatrixRotationZ(&heading, 0.5f);
    m = scale * roll * pitch * heading;
    m._41 = 10;
    m._42 = 20;
    m._43 = 3;
    ship.Motion().SetMatrix(m, 1);
    // The antenna stands 1 unit up the sonar's own z.
    D3DXMATRIX up;
    D3DXMatrixTranslation(&up, 0, 0, 1);
    antenna.Motion().SetMatrix(up, 1);
    D3DXMatrixIdentity(&ei.parentMatrix);
    ship.UpdateTree(true, false);

    const D3DXMATRIX& w = sonar.world;
    // The tilt is removed: the sonar's z axis has no x or y part and its x and y axes have no z
    // part, while every axis keeps the ship's scale of 2.
    EXPECT_NEAR(w._13, 0.0f, 1e-5f);
    EXPECT_NEAR(w._23, 0.0f, 1e-5f);
    EXPECT_NEAR(w._31, 0.0f, 1e-5f);
    EXPECT_NEAR(w._32, 0.0f, 1e-5f);
    EXPECT_NEAR(w._33, 2.0f, 1e-4f);
    EXPECT_NEAR(std::hypot(w._11, w._12), 2.0f, 1e-4f);
    EXPECT_NEAR(std::hypot(w._21, w._22), 2.0f, 1e-4f);
    // The heading is the parent's x axis laid flat.
    EXPECT_NEAR(std::atan2(w._12, w._11), std::atan2(ship.world._12, ship.world._11), 1e-5f);
    // The sonar keeps the ship's position, x 10 and z 3.
    EXPECT_EQ(w._41, 10.0f);
    EXPECT_EQ(w._43, 3.0f);
    // Children hang from the level matrix: straight up from the sonar.
    EXPECT_NEAR(antenna.world._41, 10.0f, 1e-4f);
    EXPECT_NEAR(antenna.world._42, 20.0f, 1e-4f);
    EXPECT_NEAR(antenna.world._43, 5.0f, 1e-4f);
}

}  // namespace
