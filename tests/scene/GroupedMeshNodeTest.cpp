/*
 * Tests CGroupedMeshNode, which merges copies of object meshes named by placements into one mesh.
 * The object meshes are found under the group-object root that SetUp installs. The fixture maps
 * loader materials 10 and 11 to MeshServices materials, where 10 carries script index 1. AddObject
 * loads a MeshPayload and parents the resulting mesh node under that root for merges to find.
 * Tests cover the merged layout, rotation, refusal of unsafe merges, a save and reload round trip,
 * and world-settled updates. TearDown clears the global root before deleting its tree and
 * processes deferred deletes before resetting the services.
 */
#include "scene/GroupedMeshNode.h"

#include <gtest/gtest.h>

#include <cstring>

#include "MeshFakes.h"
#include "SceneTestUtil.h"
#include "core/ByteStream.h"
#include "core/LogFile.h"
#include "scene/NodeLoader.h"
#include "scene/RenderQueue.h"
#include "support/DeviceFixture.h"

using skerrow::test::EngineTest;

namespace {

class GroupedMeshTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SetLoaderMaterialTable({10, 11});
        services = std::make_unique<MeshServices>();
        services->Material(10, "std", 0x1).scriptIndex = 1;
        services->Material(11, "std", 0x1);
        objects = new CSceneNode();
        SetGroupObjectRoot(objects);
    }
    void TearDown() override {
        SetGroupObjectRoot(nullptr);
        DeleteSubtreeNow(objects);
        engine->ProcessDeferredDeletes(0);
        services.reset();
        SetLoaderMaterialTable({});
        FreeNodePrototypes();
        EngineTest::TearDown();
    }

    // An object mesh node under the object root.
    CMeshNode* AddObject(const char* name, const MeshPayload& payload) {
        const auto bytes = payload.Bytes();
        CByteReader in(bytes.data(), bytes.size());
        auto* mesh = new CTriangleMesh();
        // The payload must load as a mesh, or every expectation about the merge that follows is
        // meaningless.
        EXPECT_TRUE(mesh->LoadFromChunk(in));
        auto* node = new CMeshNode();
        node->name = name;
        node->SetMesh(mesh);
        objects->AddChild(node);
        return node;
    }

    std::unique_ptr<MeshServices> services;
    CSceneNode* objects = nullptr;
};

float FloatAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    // memcpy reads the float from the raw vertex bytes whatever their alignment.
    float f;
    std::memcpy(&f, bytes.data() + offset, 4);
    return f;
}

}  // namespace

// Two copies of an 8-vertex cube with a 36-byte stride. A grouped merge adds a 4-byte placement
// index at byte 36, giving stride 40, 16 vertices and 24 faces. The sort key combines shader 110
// (100 + material 10 in the fake), script index 1 and material 10. A rotation of about pi/2 means
// no turn.
TEST_F(GroupedMeshTest, GroupedMergeAppendsPlacementIndicesAndDrawsOnce) {
    AddObject("barrel", CubePayload(false, 36));
    std::vector<TGroupPlacement> placements(2);
    placements[0].modelName = "barrel";
    placements[0].rotation = 1.5707964f;  // no turn
    placements[0].position = D3DXVECTOR3(10, 0, 0);
    placements[1].modelName = "barrel";
    placements[1].rotation = 1.5707964f;
    placements[1].position = D3DXVECTOR3(0, 20, 0);
    placements[1].scale = D3DXVECTOR3(2, 2, 2);

    CGroupedMeshNode node;
    node.MergeGroupObjects(placements, true);
    CTriangleMesh* m = node.mesh.Get();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->vertexOffset, 40u);
    EXPECT_EQ(m->vertexDecl, engine->vdPosNormTexColorGroup);
    EXPECT_EQ(m->vertexCount, 16u);
    EXPECT_EQ(m->faceCount, 24u);
    ASSERT_EQ(m->matgr.size(), 1u);
    EXPECT_EQ(m->matgr[0].material, 10);
    EXPECT_EQ(services->mats.shaderRequests.back().b, 0x1u | MD_VERTEXCOLOR | MD_GROUP);
    EXPECT_EQ(m->sortKey, ((110u << 8 | 1u) << 14) | 10u);
    // Placement index at byte 36; positions placed by rotation, scale and translation.
    EXPECT_EQ(FloatAt(m->vertices, 36), 0.0f);
    // Vertex 8 starts the second copy, so its placement index is 1.
    EXPECT_EQ(FloatAt(m->vertices, 8 * 40 + 36), 1.0f);
    EXPECT_NEAR(FloatAt(m->vertices, 7 * 40 + 0), 11.0f, 1e-5f);   // vertex (1,1,1) of the first copy
    EXPECT_NEAR(FloatAt(m->vertices, 15 * 40 + 4), 22.0f, 1e-5f);  // y of (1,1,1) scaled by 2 + 20
    // The colour bytes travel unchanged.
    EXPECT_EQ(m->vertices[7 * 40 + 32], static_cast<std::uint8_t>(7 * 7 + 32));
    // Second copy's faces are offset by the first copy's vertex count.
    EXPECT_EQ(m->faces[36], static_cast<std::uint16_t>(CubePayload().faces[0] + 8));
    ASSERT_EQ(node.groupCount, 2);
    EXPECT_EQ(node.groupData[1], D3DXVECTOR4(0, 20, 0, 0));

    node.Create();
    QueuedNode queued(&node);
    control->ClearLog();
    EXPECT_EQ(node.Render(0, &queued.entry), 0);
    const auto draws = Calls(D3DCall::DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].draw.primitiveCount, 24u);
    // The placements reach the shader from register 30, with 2 recorded in the value field. Each
    // placement takes four floats, so float 5 is the second placement's y of 20.
    const auto constants = Calls(D3DCall::SetVertexShaderConstantF);
    ASSERT_FALSE(constants.empty());
    EXPECT_EQ(constants[0].index, 30u);
    EXPECT_EQ(constants[0].value, 2u);
    EXPECT_FLOAT_EQ(constants[0].floats[5], 20.0f);
}

TEST_F(GroupedMeshTest, RotationTurnsAboutTheThirdAxis) {
    AddObject("crate", CubePayload());
    std::vector<TGroupPlacement> placements(1);
    placements[0].modelName = "crate";
    // The turn is the rotation minus about pi/2.
    placements[0].rotation = 0.0f;  // a turn of -1.5707964
    CGroupedMeshNode node;
    node.MergeGroupObjects(placements, false);
    ASSERT_NE(node.mesh, nullptr);
    // A merge without grouping keeps the source stride of 32 and records no placements.
    EXPECT_EQ(node.mesh->vertexOffset, 32u);
    EXPECT_EQ(node.groupCount, 0);
    // (1, 0, 0) turned by -90 degrees about Z lands on (0, -1, 0).
    const D3DXVECTOR3 p = node.mesh->Position(4);
    ExpectNear(p, D3DXVECTOR3(0, -1, 0), 1e-5f);
}

TEST_F(GroupedMeshTest, UnsafeMergesAreRefusedOrLeaveOutTheBadSources) {
    CLogCapture log;
    AddObject("small", CubePayload(false, 32));
    AddObject("wide", CubePayload(false, 56));
    std::vector<TGroupPlacement> placements(3);
    placements[0].modelName = "small";
    placements[1].modelName = "wide";     // another layout: left out
    placements[2].modelName = "missing";  // not found: left out
    CGroupedMeshNode node;
    // Only "small" is merged. A source with another stride or a missing name is skipped and
    // reported in the log.
    node.MergeGroupObjects(placements, false);
    EXPECT_EQ(node.mesh->vertexCount, 8u);
    EXPECT_NE(log.Joined().find("Missing group object with name missing"), std::string::npos);
    EXPECT_NE(log.Joined().find("oldVertexOffset"), std::string::npos);

    // More than 65536 merged vertices would wrap the 16-bit indices.
    MeshPayload big;
    for (int i = 0; i < 40000; ++i) big.positions.push_back(D3DXVECTOR3(static_cast<float>(i), 0, 0));
    big.faces = {0, 1, 2};
    big.groups = {{1, 0, 0, 3, 0}};
    AddObject("big", big);
    std::vector<TGroupPlacement> twice(2);
    twice[0].modelName = twice[1].modelName = "big";
    CGroupedMeshNode huge;
    // Two copies of 40000 vertices give 80000, past what 16-bit indices address, so the result is
    // empty.
    huge.MergeGroupObjects(twice, false);
    EXPECT_EQ(huge.mesh->vertexCount, 0u);

    // More grouped placements than the constant registers hold.
    std::vector<TGroupPlacement> many(kMaxGroupRecords + 1);
    for (auto& p : many) p.modelName = "small";
    CGroupedMeshNode crowded;
    // A grouped merge with more placements than kMaxGroupRecords is refused whole.
    crowded.MergeGroupObjects(many, true);
    EXPECT_EQ(crowded.groupCount, 0);
    EXPECT_EQ(crowded.mesh->vertexCount, 0u);
}

TEST_F(GroupedMeshTest, SavedNodeReloadsWithItsDeclarationAndForcedFlags) {
    AddObject("barrel", CubePayload(false, 36));
    std::vector<TGroupPlacement> placements(2);
    placements[0].modelName = placements[1].modelName = "barrel";
    auto* node = new CGroupedMeshNode();
    node->name = "island1";
    node->MergeGroupObjects(placements, true);
    // The fake reports flags 0x1401 for shader 110. Saving records them, and the reload must
    // request exactly those flags once.
    services->shaders.flagsOf[110] = 0x1401;
    SetNodePrototype(NODE_GROUPED_MESH, new CGroupedMeshNode());

    CByteWriter out;
    ASSERT_TRUE(SaveNodeRecord(node, out, {{10, 0}}));
    // GetChunkSize must agree with the bytes actually written.
    EXPECT_EQ(static_cast<std::size_t>(node->GetChunkSize()), out.Size());
    services->mats.shaderRequests.clear();
    CByteReader in(out.Buffer().data(), out.Size());
    CSceneNode* loaded = nullptr;
    ASSERT_EQ(LoadNodeRecord(&loaded, in), static_cast<std::int32_t>(out.Size()));
    auto* again = dynamic_cast<CGroupedMeshNode*>(loaded);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->grouped, 1);
    EXPECT_EQ(again->groupCount, 2);
    EXPECT_EQ(again->mesh->vertexDecl, engine->vdPosNormTexColorGroup);
    EXPECT_EQ(again->mesh->forcedShaderFlags, 0x1401u);
    ASSERT_EQ(services->mats.shaderRequests.size(), 1u);
    EXPECT_EQ(services->mats.shaderRequests[0].b, 0x1401u);
    EXPECT_EQ(again->mesh->vertices, node->mesh->vertices);

    // Records whose counts or declaration cannot be trusted are refused.
    auto corrupt = [&](std::size_t offset, const void* value, std::size_t n) {
        std::vector<std::uint8_t> bad = out.Buffer();
        std::memcpy(bad.data() + offset, value, n);
        CByteReader r(bad.data(), bad.size());
        CSceneNode* result = nullptr;
        return LoadNodeRecord(&result, r) < 0 && result == nullptr;
    };
    // Offsets into the saved record: the group count sits at payload+1 and the declaration name
    // starts at payload+5.
    const std::size_t payload = 12 + node->name.size() + 1 + 56 + 4;
    const std::int32_t tooMany = kMaxGroupRecords + 1, negative = -1;
    EXPECT_TRUE(corrupt(payload + 1, &tooMany, 4));
    EXPECT_TRUE(corrupt(payload + 1, &negative, 4));
    EXPECT_TRUE(corrupt(payload + 5 + 32, "x", 1));  // a declaration name the engine does not know
    DeleteSubtreeNow(loaded);
    DeleteSubtreeNow(node);
}

TEST_F(GroupedMeshTest, UnsettledWorldRefilesTheOwner) {
    // Static so the captureless lambda can read it, and the test can flip it between updates.
    static bool settledWorld = false;
    SetWorldSettledQuery([] { return settledWorld; });
    CGroupedMeshNode node;
    node.grouped = 1;
    node.motion.changed = 0;
    // While the world is not settled, the update reports a change even though motion.changed is 0,
    // and settled stays 0.
    EXPECT_TRUE(node.UpdateWorldMatrix(false));
    EXPECT_EQ(node.settled, 0);
    settledWorld = true;
    // The first update after the world settles reports once and marks the node settled. The next
    // one with no motion reports nothing.
    EXPECT_TRUE(node.UpdateWorldMatrix(false));
    EXPECT_EQ(node.settled, 1);
    node.motion.changed = 0;
    EXPECT_FALSE(node.UpdateWorldMatrix(false));
    SetWorldSettledQuery(nullptr);

    // Drawing before the buffers exist is reported and fails.
    TRenderQueueEntry entry;
    EXPECT_EQ(node.Render(0, &entry), static_cast<std::int32_t>(E_FAIL));
}
