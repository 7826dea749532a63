/*
 * Tests the triangle mesh on a headless device: loading a payload from a byte chunk and refusing
 * bad ones, uploading vertex and index buffers, drawing each material group, building sort keys
 * and shader flags, sorting faces, answering ray and box queries, and saving and copying. Each
 * test loads through the fixture's Load, which hands back a mesh holding one reference that the
 * test drops with Release. The fake services count material references, which shows that a loaded
 * mesh holds references to its groups' materials and gives them back on its last Release. SetUp
 * installs the loader's material table and registers materials 10 to 12 before any load, and
 * TearDown undoes this in reverse order.
 */
#include "scene/TriangleMesh.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

#include "MeshFakes.h"
#include "SceneTestUtil.h"
#include "core/LogFile.h"
#include "scene/Camera.h"
#include "scene/NodeLoader.h"
#include "scene/RenderQueue.h"
#include "support/DeviceFixture.h"

using skerrow::test::EngineTest;

namespace {

class TriangleMeshTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Payload group material index i resolves to the i-th entry here, so groups 0 and 1 of the
        // cube end up on materials 10 and 11.
        SetLoaderMaterialTable({10, 11, 12});
        services = std::make_unique<MeshServices>();
        services->Material(10);
        services->Material(11);
        services->Material(12);
    }
    void TearDown() override {
        services.reset();
        SetLoaderMaterialTable({});
        FreeNodePrototypes();
        EngineTest::TearDown();
    }

    // Loads a payload into a new mesh with one reference; null when refused.
    CTriangleMesh* Load(const MeshPayload& payload) {
        // The bytes stay in a local so the reader's pointer remains valid for the whole of
        // LoadFromChunk.
        const auto bytes = payload.Bytes();
        CByteReader in(bytes.data(), bytes.size());
        auto* mesh = new CTriangleMesh();
        // The reference is taken before loading so that a refused mesh is destroyed through
        // Release, the same path a loaded one takes.
        mesh->AddRef();
        if (!mesh->LoadFromChunk(in)) {
            mesh->Release();
            return nullptr;
        }
        // A good load must consume the chunk exactly, or the reader and the payload layout
        // disagree.
        EXPECT_TRUE(in.AtEnd());
        return mesh;
    }

    std::unique_ptr<MeshServices> services;
};

}  // namespace

TEST_F(TriangleMeshTest, UploadsBuffersByteExactAndDrawsEachGroup) {
    const MeshPayload cube = CubePayload(true);
    CTriangleMesh* mesh = Load(cube);
    ASSERT_NE(mesh, nullptr);
    // The cube's 32-byte stride selects the position-normal-texture declaration, the first row of
    // the table in the next test.
    EXPECT_EQ(mesh->vertexDecl, engine->vdPosNormTex);
    EXPECT_EQ(mesh->matgr[0].material, 10);
    EXPECT_EQ(mesh->matgr[1].material, 11);
    EXPECT_EQ(services->mats.refs[10], 1);
    EXPECT_EQ(mesh->PayloadSize(), static_cast<std::int32_t>(cube.Bytes().size()));

    mesh->CreateBuffers();
    ASSERT_NE(mesh->vertexBuffer, nullptr);
    ASSERT_NE(mesh->ib, nullptr);
    EXPECT_EQ(HeadlessReadBuffer(mesh->vertexBuffer.Get()), cube.VertexBytes());
    // Indices are 16-bit, so the buffer holds two bytes per face index.
    const std::vector<BYTE> ib = HeadlessReadBuffer(mesh->ib.Get());
    ASSERT_EQ(ib.size(), cube.faces.size() * 2);
    EXPECT_EQ(0, std::memcmp(ib.data(), cube.faces.data(), ib.size()));

    CSceneNode node;
    node.tint = D3DXVECTOR4(0.5f, 0.25f, 1, 1);
    TRenderQueueEntry entry;
    entry.node = &node;
    control->ClearLog();
    mesh->DrawMaterials(&entry);
    const auto draws = Calls(D3DCall::DrawIndexedPrimitive);
    // There is one indexed draw per group; group 1 starts at index 18 because group 0's 6
    // triangles take 6 × 3 indices.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].draw.startIndex, 0u);
    EXPECT_EQ(draws[0].draw.primitiveCount, 6u);
    EXPECT_EQ(draws[1].draw.startIndex, 18u);
    EXPECT_EQ(draws[1].draw.numVertices, 8u);
    EXPECT_EQ(draws[0].draw.stride, 32u);
    // Each pair is a material with the technique the fake services gave it, applied in group
    // order.
    const auto expectedApplied = std::vector<std::pair<std::int32_t, std::int32_t>>{{10, 110}, {11, 111}};
    EXPECT_EQ(services->mats.applied, expectedApplied);
    const auto tints = Calls(D3DCall::SetPixelShaderConstantF);
    ASSERT_FALSE(tints.empty());
    // The node's tint goes to pixel-shader register 6; component 1 carries the 0.25 set above.
    EXPECT_EQ(tints.back().index, 6u);
    EXPECT_FLOAT_EQ(tints.back().floats[1], 0.25f);

    // The shadow-receiving variant: a node low enough with the shadow master on.
    services->shadow.enabled = true;
    services->mats.applied.clear();
    mesh->DrawMaterials(&entry);
    // Turning on the shadow master changes the first group's technique from 110 to 111.
    EXPECT_EQ(services->mats.applied[0].second, 111);

    // CPU copies stay: after a device reset the buffers refill, and queries still answer.
    mesh->ReleaseBuffers();
    mesh->CreateBuffers();
    EXPECT_EQ(HeadlessReadBuffer(mesh->vertexBuffer.Get()), cube.VertexBytes());
    TRayHit hit;
    // ResetHit sets the distance to FLT_MAX, so any hit counts as nearer.
    CSceneNode::ResetHit(hit);
    EXPECT_TRUE(mesh->RayIntersect(hit, D3DXVECTOR3(0.5f, 0.5f, 5), D3DXVECTOR3(0, 0, -1)));

    mesh->Release();
    // Dropping the last reference gives back both materials' references.
    EXPECT_EQ(services->mats.refs[10], 0);
    EXPECT_EQ(services->mats.refs[11], 0);
}

TEST_F(TriangleMeshTest, StrideChoosesTheDeclaration) {
    struct Case {
        std::uint32_t stride;
        // A member pointer lets each case name the engine declaration it expects.
        ComPtr<IDirect3DVertexDeclaration9> CEngine3D::*decl;
    };
    const Case cases[] = {{32, &CEngine3D::vdPosNormTex},
                          {36, &CEngine3D::vdPosNormTexColor},
                          {40, &CEngine3D::vdPosNormTexLightmap},
                          {56, &CEngine3D::vdPosNormTexTangent},
                          {60, &CEngine3D::vdPosNormTexTangentColor},
                          {64, &CEngine3D::vdPosNormTexTangentLightmap}};
    for (const Case& c : cases) {
        CTriangleMesh* mesh = Load(CubePayload(false, c.stride));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->vertexDecl, ((*engine).*c.decl).Get()) << c.stride;
        mesh->Release();
    }

    CLogCapture log;
    // Stride 48 is not among the six known strides; the load still succeeds, with a null
    // declaration and a logged message.
    CTriangleMesh* odd = Load(CubePayload(false, 48));
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->vertexDecl, nullptr);
    EXPECT_NE(log.Joined().find("Mesh has invalid vertex format."), std::string::npos);
    // Such a mesh loads but is never drawn.
    odd->CreateBuffers();
    control->ClearLog();
    TRenderQueueEntry entry;
    odd->DrawMaterials(&entry);
    // A null declaration means the mesh draws nothing, even with its buffers created.
    EXPECT_TRUE(Calls(D3DCall::DrawIndexedPrimitive).empty());
    odd->Release();
}

TEST_F(TriangleMeshTest, SortKeyAndTechniqueFlagsFollowTheGroups) {
    // Materials 10 and 11 share flags and script 3, while 12 differs in both, so the cases below
    // can make each sort-key field agree or disagree.
    services->Material(10, "std", 0x1).scriptIndex = 3;
    services->Material(11, "std", 0x1).scriptIndex = 3;
    services->Material(12, "std", 0x8).scriptIndex = 4;
    services->mats.infos[11].transparent = true;

    // Groups 0 and 1 share technique and script but not the material: T is all ones.
    MeshPayload twoMaterials = CubePayload(true);
    twoMaterials.groups[0].material = 0;
    twoMaterials.groups[1].material = 1;
    CTriangleMesh* mesh = Load(twoMaterials);
    ASSERT_NE(mesh, nullptr);
    // The opaque group before the transparent one gets no MD_TRANSPARENT.
    ASSERT_EQ(services->mats.shaderRequests.size(), 2u);
    // Each shader request's flag word is the material's flags for that group.
    EXPECT_EQ(services->mats.shaderRequests[0].b, 0x1u);
    EXPECT_EQ(services->mats.shaderRequests[1].b, 0x1u | MD_TRANSPARENT);
    EXPECT_TRUE(mesh->transparent);
    // The Or and And words are the union and the intersection of the groups' flag words.
    EXPECT_EQ(mesh->shaderFlagsOr, 0x1u | MD_TRANSPARENT);
    EXPECT_EQ(mesh->shaderFlagsAnd, 0x1u);
    // Techniques 110 and 111 differ too.
    EXPECT_EQ(mesh->sortKey, (std::uint64_t{0x3FF} << 22) | (3u << 14) | 0x3FFF);
    mesh->Release();

    struct Case {
        std::int32_t m0, m1;
        std::uint64_t key;
    };
    // This turns transparency off so that the cases below differ only in their materials.
    services->mats.infos[11].transparent = false;
    const Case cases[] = {
        {0, 0, (std::uint64_t{110} << 22) | (3u << 14) | 10},
        {0, 2, (std::uint64_t{0x3FF} << 22) | (0xFFu << 14) | 0x3FFF},
    };
    for (const Case& c : cases) {
        MeshPayload p = CubePayload(true);
        p.groups[0].material = c.m0;
        p.groups[1].material = c.m1;
        CTriangleMesh* m = Load(p);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->sortKey, c.key) << c.m0 << "," << c.m1;
        m->Release();
    }

    // No groups: key 0, nothing drawn.
    MeshPayload bare = CubePayload();
    bare.groups.clear();
    CTriangleMesh* none = Load(bare);
    ASSERT_NE(none, nullptr);
    // With no groups there is nothing to combine, and the key is 0 rather than all ones.
    EXPECT_EQ(none->sortKey, 0u);
    none->CreateBuffers();
    control->ClearLog();
    TRenderQueueEntry entry;
    none->DrawMaterials(&entry);
    EXPECT_TRUE(Calls(D3DCall::DrawIndexedPrimitive).empty());
    none->Release();
}

TEST_F(TriangleMeshTest, CorruptPayloadsAreRefusedWhole) {
    // Each case starts from the loadable cube and changes a single field, so a refusal can only
    // come from that edit.
    auto with = [](auto edit) {
        MeshPayload p = CubePayload(true);
        edit(p);
        return p;
    };
    struct Case {
        const char* what;
        MeshPayload payload;
    };
    const Case cases[] = {
        {"face index past the vertices", with([](MeshPayload& p) { p.faces[4] = 8; })},
        {"group faces past the face count", with([](MeshPayload& p) { p.groups[1].tris = 7; })},
        {"negative group faces", with([](MeshPayload& p) { p.groups[0].tris = -1; })},
        {"group vertex range past the end", with([](MeshPayload& p) { p.groups[0].vertexCount = 9; })},
        {"face outside its group's range", with([](MeshPayload& p) {
             // The range 1 to 7 still fits inside 8 vertices, so only a face that uses a vertex
             // outside the range can make this case fail.
             p.groups[0].vertexStart = 1;
             p.groups[0].vertexCount = 7;
         })},
        {"stride shorter than a position", with([](MeshPayload& p) { p.stride = 8; })},
    };
    for (const Case& c : cases) EXPECT_EQ(Load(c.payload), nullptr) << c.what;

    // Every truncation of a good payload, and counts that claim more than the bytes hold.
    const auto bytes = CubePayload(true).Bytes();
    // Every strict prefix must fail and leave no vertices behind, so a refusal keeps no partial
    // state.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        CByteReader in(bytes.data(), n);
        CTriangleMesh mesh;
        EXPECT_FALSE(mesh.LoadFromChunk(in)) << n;
        EXPECT_EQ(mesh.vertexCount, 0u);
    }
    // Setting the first or the second 32-bit field to the largest int must lead to a refusal, not
    // an attempt to read that much.
    for (std::int32_t field : {0, 1}) {
        auto bad = bytes;
        const std::int32_t huge = 0x7FFFFFFF;
        std::memcpy(bad.data() + 4 * field, &huge, 4);
        CByteReader in(bad.data(), bad.size());
        CTriangleMesh mesh;
        EXPECT_FALSE(mesh.LoadFromChunk(in));
    }
    // Refused loads took no material references.
    EXPECT_EQ(services->mats.refs[10], 0);
}

TEST_F(TriangleMeshTest, HaloMaterialGetsABoxAroundTheOrigin) {
    services->Material(10, "halo").shadows = 0;
    MeshPayload p = CubePayload();
    for (D3DXVECTOR3& v : p.positions) v += D3DXVECTOR3(10, 0, 0);
    CTriangleMesh* mesh = Load(p);
    ASSERT_NE(mesh, nullptr);
    CBoundingBox box;
    // A halo material with no shadow bits replaces the fitted box with one centred on the origin.
    mesh->FitBoundingBox(box);
    // Centre (10.5, 0.5, 0.5), half extents 0.5: M = 1.5 * (11, 1, 1).
    ExpectNear(box.centre, D3DXVECTOR3(0, 0, 0));
    // 16.5 is 1.5 × (10.5 + 0.5), the box's farthest x scaled.
    EXPECT_NEAR(box.halfExtents[0], 16.5f, 1e-4f);
    EXPECT_NEAR(box.halfExtents[1], 1.5f, 1e-4f);
    mesh->Release();

    // Any shadow bit keeps the plain fitted box.
    services->mats.infos[10].shadows = 2;
    mesh = Load(p);
    mesh->FitBoundingBox(box);
    ExpectNear(box.centre, D3DXVECTOR3(10.5f, 0.5f, 0.5f));
    mesh->Release();
}

TEST_F(TriangleMeshTest, FaceSortDrawsBackToFrontThroughTheNodeBuffer) {
    struct Case {
        float a, b, c;
        double key;
    };
    const Case keys[] = {{1, 5, 3, 6}, {2, 2, 7, 4}, {3, 1, 5, 6}, {4, 9, 1, 10}};
    // These cases pin FaceSortKey's values for the given corner depths.
    for (const Case& k : keys) EXPECT_DOUBLE_EQ(FaceSortKey(k.a, k.b, k.c), k.key);

    services->mats.infos[10].needFaceSorting = true;
    services->mats.infos[10].transparent = true;
    // Three faces at z = 1, 3, 2 seen along +z (depth = z).
    MeshPayload p;
    // Vertices 3k to 3k+2 form triangle k, lying flat at z = 1, 3 and 2 in turn.
    for (float z : {1.0f, 3.0f, 2.0f})
        for (int i = 0; i < 3; ++i)
            p.positions.push_back(D3DXVECTOR3(static_cast<float>(i == 1), static_cast<float>(i == 2), z));
    p.faces = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    p.groups = {{3, 0, 0, 9, 0}};
    CTriangleMesh* mesh = Load(p);
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(mesh->faceSort);
    mesh->CreateBuffers();
    // The instance buffer belongs to one node; DrawSorted writes its sorted indices there, leaving
    // the mesh's own index buffer untouched.
    ComPtr<IDirect3DIndexBuffer9> instance = mesh->CreateInstanceBuffer();
    ASSERT_NE(instance, nullptr);

    CCamera camera;
    TFrameRecord frame;
    frame.camera = &camera;
    ei.frameData = &frame;
    CSceneNode node;
    TRenderQueueEntry entry;
    entry.node = &node;
    control->ClearLog();
    mesh->DrawSorted(&entry, instance.Get());
    const std::vector<BYTE> sorted = HeadlessReadBuffer(instance.Get());
    // Farthest first: the z = 3 triangle, then z = 2, then z = 1.
    const std::uint16_t expected[9] = {3, 4, 5, 6, 7, 8, 0, 1, 2};
    ASSERT_EQ(sorted.size(), sizeof expected);
    EXPECT_EQ(0, std::memcmp(sorted.data(), expected, sizeof expected));
    const auto draws = Calls(D3DCall::DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].draw.indices, instance.Get());
    EXPECT_EQ(draws[0].draw.primitiveCount, 3u);
    instance.Reset();
    mesh->Release();
}

TEST_F(TriangleMeshTest, RayAndBoxQueriesAnswerFromTheFaces) {
    CTriangleMesh* mesh = Load(CubePayload());
    ASSERT_NE(mesh, nullptr);
    TRayHit hit;
    CSceneNode::ResetHit(hit);
    EXPECT_EQ(hit.distance, FLT_MAX);
    // The ray starts at z = 3 and moves along -z, so it meets the z = 1 face after a distance of
    // 2.
    ASSERT_TRUE(mesh->RayIntersect(hit, D3DXVECTOR3(0.25f, 0.5f, 3), D3DXVECTOR3(0, 0, -1)));
    EXPECT_NEAR(hit.distance, 2.0f, 1e-5f);
    ExpectNear(hit.point, D3DXVECTOR3(0.25f, 0.5f, 1));
    // The cross product of the two normalised edges, not normalised again: 0.7071 on a half square.
    EXPECT_NEAR(hit.normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(hit.normal.y, 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(hit.normal.z), 0.70710677f, 1e-5f);

    // A farther hit leaves the record alone.
    TRayHit nearer = hit;
    nearer.distance = 1.5f;
    // The hit at 2 is farther than the recorded 1.5, so the call returns false and writes nothing.
    EXPECT_FALSE(mesh->RayIntersect(nearer, D3DXVECTOR3(0.25f, 0.5f, 3), D3DXVECTOR3(0, 0, -1)));
    EXPECT_EQ(nearer.distance, 1.5f);

    CBoundingBox query;
    // SetFromMinMax takes max first. This box spans x from 0.8 to 1.2, so it straddles only the x
    // = 1 side.
    query.SetFromMinMax(D3DXVECTOR3(1.2f, 0.2f, 0.2f), D3DXVECTOR3(0.8f, 0.1f, 0.1f));
    std::vector<TTriangleRecord> tris;
    EXPECT_TRUE(mesh->Collide(query, tris));
    ASSERT_EQ(tris.size(), 2u);  // the two faces of the +x side
    for (const auto& t : tris) EXPECT_EQ(t.v[0].x, 1.0f);
    mesh->Release();
}

TEST_F(TriangleMeshTest, SaveCopyAndMaterialCollection) {
    CTriangleMesh* mesh = Load(CubePayload(true));
    ASSERT_NE(mesh, nullptr);
    TMaterialTable table;
    // Each group material goes in once, with -1 as its index until the caller assigns file
    // indices.
    mesh->CollectMaterials(table);
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table[10], -1);
    table[10] = 0;
    table[11] = 1;
    CByteWriter out;
    EXPECT_TRUE(mesh->SaveToFile(out, table));
    MeshPayload expected = CubePayload(true);
    // The saved form differs from the loaded payload only in the techniques written into each
    // group.
    expected.groups[0].shaderIndex = 110;
    expected.groups[1].shaderIndex = 111;
    EXPECT_EQ(out.Buffer(), expected.Bytes());

    // A material the table lacks is reported and written as -1, which reloads as material 0.
    CLogCapture log;
    table.erase(11);
    CByteWriter partial;
    mesh->SaveToFile(partial, table);
    // The failed table lookup is reported through the logged assertion text.
    EXPECT_NE(log.Joined().find("it!=matTable.end()"), std::string::npos);

    auto* copy = new CTriangleMesh();
    copy->AddRef();
    // CopyFrom logs a warning but still copies the vertices and the sort key, and takes its own
    // material references, so material 10 has 2.
    copy->CopyFrom(*mesh);
    EXPECT_NE(log.Joined().find("this function should not be called"), std::string::npos);
    EXPECT_EQ(copy->vertices, mesh->vertices);
    EXPECT_EQ(copy->sortKey, mesh->sortKey);
    EXPECT_EQ(services->mats.refs[10], 2);
    mesh->Release();
    // The copy builds its buffers from its own CPU data after the original is gone.
    copy->CreateBuffers();
    EXPECT_NE(copy->vertexBuffer, nullptr);
    copy->Release();
    EXPECT_EQ(services->mats.refs[10], 0);
}
