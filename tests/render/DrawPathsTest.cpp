// The draw paths of meshes, skins and grouped nodes, driven through the real material manager, shader
// manager and shadow master: each draw must run the shader variant its pass asks for.

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "EngineFixture.h"
#include "render/ShadowMaster.h"
#include "scene/BoneNode.h"
#include "scene/Camera.h"
#include "scene/GroupedMeshNode.h"
#include "scene/MeshFakes.h"
#include "scene/MeshNode.h"
#include "scene/RenderQueue.h"
#include "scene/SceneTestUtil.h"
#include "scene/SkinRecords.h"
#include "support/ImageWriters.h"

namespace {

using skerrow::test::AsString;
using skerrow::test::FirstDifference;
using skerrow::test::MakeDds;

// Which compiled shader a draw ran: its name and its variant flags (without the light-direction bit that
// every variant carries).
struct Drawn {
    std::string name;
    std::uint32_t flags = 0;
    bool operator==(const Drawn&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Drawn& d) {
    return os << d.name << " 0x" << std::hex << d.flags << std::dec;
}

class DrawPathsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        for (const char* fx : {"lit", "shadowShader", "genericDepth"})
            Write(std::string("shaders/") + fx + ".fx", kPlainFx);
        Write("materials/lit.mtl", "shader = \"lit\"\nshadows = 3\npass {\n}\n");
        Write("materials/cutout.mtl",
              "shader = \"lit\"\nshadows = 3\npass {\nTEX = 0 0\nRS = D3DRS_ALPHATESTENABLE TRUE\n}\n");
        Write("materials/glass.mtl", "shader = \"lit\"\nshadows = 3\nneedFaceSorting = 1\npass {\n}\n");
        Write("materials/shadow.mtl", "shader = \"shadowShader\"\npass {\n}\n");
        Write("materials/genericDepthSolid.mtl", "shader = \"genericDepth\"\npass {\n}\n");
        Write("materials/configList.mcfg", "Lit {\n}\n");
        Write("maps/bark.dds", AsString(MakeDds(4, 4)));
        StartEngine();
        RegisterMeshNodePrototypes();
        lit = engine->mats->AddScriptMaterial("lit.mtl", "hull", "");
        cutout = engine->mats->AddScriptMaterial("cutout.mtl", "leaves", "bark.dds");
        glass = engine->mats->AddScriptMaterial("glass.mtl", "window", "");
        // A material named by its script alone takes none of the script's sorting flags; one read from a
        // scene file does, as this one would.
        Mats().Get(static_cast<std::uint32_t>(glass))->needFaceSorting = true;
        SetLoaderMaterialTable({lit, cutout, glass});
        D3DXMatrixIdentity(&ei.parentMatrix);
        frame.camera = &camera;
        ei.frameData = &frame;
        entry.node = nullptr;
    }
    void TearDown() override {
        ei.frameData = nullptr;
        SetLoaderMaterialTable({});
        for (std::int32_t m : {lit, cutout, glass}) engine->mats->Release(m);
        EngineTest::TearDown();
    }

    // The shaders of every indexed draw since the log was cleared, in order.
    std::vector<Drawn> DrawnShaders() const {
        std::vector<Drawn> out;
        for (const auto& r : Calls(D3DCall::DrawIndexedPrimitive)) {
            Drawn d{"?", 0};
            for (const CShader* s : Shaders().Slots()) {
                const auto* rk = dynamic_cast<const CRkShader*>(s);
                if (rk && rk->GetVertexShader() == r.draw.vertexShader && r.draw.vertexShader) {
                    d = {rk->GetName(), rk->GetFlags() & ~kShaderLightDir};
                    break;
                }
            }
            out.push_back(d);
        }
        return out;
    }

    CTriangleMesh* LoadMesh(const MeshPayload& payload) {
        const auto bytes = payload.Bytes();
        CByteReader in(bytes.data(), bytes.size());
        auto* mesh = new CTriangleMesh();
        mesh->AddRef();
        EXPECT_TRUE(mesh->LoadFromChunk(in));
        mesh->CreateBuffers();
        return mesh;
    }

    // One frame of `node` as the render thread draws it: the node is queued into the camera (the main
    // thread's culling), `afterQueuing` changes the node as the main thread may while the frame is being
    // drawn, and the pass draws the queue. Returns the device calls of the pass.
    std::vector<D3DCallRecord> DrawFrame(CSceneNode* node, std::int32_t pass,
                                         const std::function<void()>& afterQueuing = {}) {
        camera.ClearQueues();
        camera.QueueNode(node, 100.0f);
        if (afterQueuing) afterQueuing();
        // Every frame starts with nothing current, as after a present.
        Mats().ResetCurrentMaterial();
        Shaders().InvalidateCurrent();
        Shadow().rendered = 1;
        control->ClearLog();
        if (pass == 1) {
            Shadow().RenderShadowMap(&camera);
        } else {
            CopyCameraQueues(engine.get(), &camera);
            engine->RenderCamera(&camera);
        }
        return control->Log();
    }

    // A change of a node's state made after the node was queued leaves the frame's drawing as it was;
    // queued after it, the change does show in the pass (so the case tests something).
    void ExpectDrawsWhatWasQueued(const char* what, std::int32_t pass, CSceneNode* node,
                                  const std::function<void()>& change) {
        DrawFrame(node, pass);  // the first draw makes what is made lazily
        const std::vector<D3DCallRecord> reference = DrawFrame(node, pass);
        EXPECT_EQ(FirstDifference(DrawFrame(node, pass, change), reference), "") << what;
        EXPECT_NE(FirstDifference(DrawFrame(node, pass), reference), "") << what;
    }

    static void Place(CSceneNode& node, const D3DXMATRIX& world) {
        node.SetWorldMatrix(world);
        node.box.UpdateWorld();
    }

    std::int32_t lit = 0, cutout = 0, glass = 0;
    CCamera camera;
    TFrameRecord frame;
    TRenderQueueEntry entry;
};

D3DXMATRIX Translation(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

TEST_F(DrawPathsTest, MeshesDrawTheStateTheyWereQueuedWith) {
    // The frame's shadow bounds hold the hull, which floats above the low band that always receives.
    frame.shadowBounds.SetFromMinMax(D3DXVECTOR3(50, 50, 50), D3DXVECTOR3(-50, -50, -50));
    struct Case {
        const char* what;
        bool faceSorted;
        std::int32_t pass;
        void (*change)(CMeshNode& node);
    };
    const Case cases[] = {
        {"tint", false, 0, [](CMeshNode& n) { n.tint = D3DXVECTOR4(0.1f, 0.2f, 0.3f, 1); }},
        {"world: constants and the receive box", false, 0, [](CMeshNode& n) { Place(n, Translation(900, 0, 20)); }},
        {"receives shadows", false, 0, [](CMeshNode& n) { n.receivesShadows = 0; }},
        {"world of the face sort", true, 0,
         [](CMeshNode& n) {
             D3DXMATRIX turn;
             D3DXMatrixRotationX(&turn, D3DX_PI);
             Place(n, turn);
         }},
        {"world in the shadow pass", false, 1, [](CMeshNode& n) { Place(n, Translation(900, 0, 20)); }},
        {"casts shadows", false, 1, [](CMeshNode& n) { n.castsShadows = 0; }},
        {"transparent in the shadow pass", false, 1, [](CMeshNode& n) { n.transparent = 1; }},
    };
    for (const Case& c : cases) {
        MeshPayload payload = CubePayload();
        if (c.faceSorted) payload.groups[0].material = 2;
        auto* hull = new CMeshNode();
        hull->SetMesh(LoadMesh(payload));
        hull->mesh->Release();
        hull->Create();
        hull->mesh->FitBoundingBox(hull->box);
        hull->hasBox = 1;
        Place(*hull, Translation(0, 0, 20));
        ExpectDrawsWhatWasQueued(c.what, c.pass, hull, [&] { c.change(*hull); });
        DeleteSubtreeNow(hull);
    }
}

TEST_F(DrawPathsTest, TheMeshDepthPassPicksItsTechniqueFromTheMaterials) {
    // An opaque mesh draws once with the plain depth technique; an alpha-tested one draws each group with
    // the alpha-tested technique and the group's texture, so cut-out holes stay open in the depth.
    CTriangleMesh* solid = LoadMesh(CubePayload());
    MeshPayload twoGroups = CubePayload(true);
    twoGroups.groups[0].material = 1;
    twoGroups.groups[1].material = 1;
    CTriangleMesh* leaves = LoadMesh(twoGroups);
    ASSERT_EQ(leaves->alphaTested, 1);
    IMaterialManager::TMaterialInfo barkInfo;
    ASSERT_TRUE(engine->mats->GetMaterialInfo(cutout, barkInfo));
    ASSERT_NE(barkInfo.texture, nullptr);

    control->ClearLog();
    solid->Draw(&entry);
    leaves->Draw(&entry);
    EXPECT_EQ(DrawnShaders(), (std::vector<Drawn>{{"genericdepth", 0}, {"genericdepth", 1}, {"genericdepth", 1}}));
    const auto draws = Calls(D3DCall::DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].draw.primitiveCount, 12u);
    EXPECT_EQ(draws[1].draw.startIndex, 0u);
    EXPECT_EQ(draws[2].draw.startIndex, 18u);
    EXPECT_EQ(draws[1].draw.textures[0], barkInfo.texture);
    EXPECT_EQ(draws[2].draw.textures[0], barkInfo.texture);

    // A grouped mesh takes the grouped techniques.
    solid->grouped = leaves->grouped = 1;
    control->ClearLog();
    solid->Draw(&entry);
    leaves->Draw(&entry);
    EXPECT_EQ(DrawnShaders(),
              (std::vector<Drawn>{{"genericdepth", 0x400}, {"genericdepth", 0x401}, {"genericdepth", 0x401}}));
    solid->Release();
    leaves->Release();
}

TEST_F(DrawPathsTest, TheDepthPrePassDrawsIntoItsTextureAndIsSkippedWithoutOne) {
    auto* hull = new CMeshNode();
    hull->SetMesh(LoadMesh(CubePayload()));
    hull->mesh->Release();
    hull->Create();
    const Drawn own{"lit", Shaders().Get(static_cast<std::uint32_t>(hull->mesh->matgr[0].shaderIndex))->GetFlags() &
                               ~kShaderLightDir};
    auto renderFrame = [&] {
        CCamera cam;
        cam.QueueNode(hull, 0);
        CopyCameraQueues(engine.get(), &cam);
        control->ClearLog();
        engine->RenderCamera(&cam);
    };

    // With the depth texture the hull's depth goes there first, then the frame draws it in its material.
    renderFrame();
    EXPECT_EQ(DrawnShaders(), (std::vector<Drawn>{{"genericdepth", 0}, own}));
    EXPECT_EQ(Calls(D3DCall::SetRenderTarget).size(), 2u);

    // Without one the frame is cleared once and only the main pass draws.
    engine->mats->UnregisterNamedTexture(kDepthTextureName);
    engine->depthTexture = nullptr;
    renderFrame();
    EXPECT_EQ(DrawnShaders(), (std::vector<Drawn>{own}));
    EXPECT_TRUE(Calls(D3DCall::SetRenderTarget).empty());
    EXPECT_EQ(Calls(D3DCall::Clear).size(), 1u);
    DeleteSubtreeNow(hull);
}

class SkinDrawTest : public DrawPathsTest {
protected:
    // root { bone, skin } with the skin's one group in the material of table slot `material`.
    CSkinNode* LoadSkin(std::int32_t material) {
        CByteWriter w;
        TMotionState rest;
        Record(w, NODE_BONE_ROOT, "root", rest, 2, {});
        Record(w, NODE_BONE, "bone", rest, 0, BindPayload({0, 0, 0}));
        std::vector<SkinVertex> vs = kSkin;
        for (auto& v : vs) v.i0 = v.i1 = 0;
        std::vector<std::uint8_t> payload = SkinPayload(vs);
        // The group record closes the payload: tris, material, vertex start, vertex count, shader.
        const std::size_t materialAt = payload.size() - 16;
        payload[materialAt] = static_cast<std::uint8_t>(material);
        Record(w, NODE_SKIN, "body", rest, 0, payload);
        CByteReader in(w.Buffer().data(), w.Size());
        EXPECT_EQ(LoadNodeRecord(&model, in), static_cast<std::int32_t>(w.Size()));
        auto* skin = model ? dynamic_cast<CSkinNode*>(model->children[1]) : nullptr;
        EXPECT_NE(skin, nullptr);
        return skin;
    }
    void TearDown() override {
        if (model) DeleteSubtreeNow(model);
        SetCurrentBoneRoot(nullptr);
        DrawPathsTest::TearDown();
    }
    CSceneNode* model = nullptr;
};

TEST_F(SkinDrawTest, ShadowDepthAndSortedPassesRunTheSkinnedVariants) {
    CSkinNode* skin = LoadSkin(2);
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->faceSort, 1);
    ASSERT_EQ(skin->castsShadows, 1);
    QueuedNode queued(skin);
    camera.view._33 = 1;

    control->ClearLog();
    skin->Render(0, &queued.entry);     // face-sorted main pass: the material's own skinned shader
    skin->Render(1, &queued.entry);     // the shadow master's skinned technique
    skin->DrawGeometry(&queued.entry);  // the engine's skinned depth technique
    EXPECT_EQ(DrawnShaders(),
              (std::vector<Drawn>{{"lit", MD_SKINNED}, {"shadowshader", MD_SKINNED}, {"genericdepth", MD_SKINNED}}));

    // The sorted pass rewrote the skin's index buffer back to front: the face whose vertices lie
    // farther along the view axis comes first.
    const auto draws = Calls(D3DCall::DrawIndexedPrimitive);
    ASSERT_FALSE(draws.empty());
    const std::vector<BYTE> indices = HeadlessReadBuffer(draws[0].draw.indices);
    ASSERT_GE(indices.size(), 12u);
    EXPECT_EQ(std::vector<BYTE>(indices.begin(), indices.begin() + 6), (std::vector<BYTE>{1, 0, 2, 0, 3, 0}));
}

TEST_F(SkinDrawTest, ASkinWhoseRootDiesDrawsNothingAndReadsNothingFreed) {
    ASSERT_NE(LoadSkin(0), nullptr);
    // A skin read outside any skeleton takes the root loaded last; that model then goes away.
    CByteWriter w;
    Record(w, NODE_SKIN, "loose", TMotionState(), 0, SkinPayload(kSkin));
    CByteReader in(w.Buffer().data(), w.Size());
    CSceneNode* node = nullptr;
    ASSERT_GT(LoadNodeRecord(&node, in), 0);
    auto* loose = dynamic_cast<CSkinNode*>(node);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->broot, model);
    DeleteSubtreeNow(model);
    model = nullptr;
    EXPECT_EQ(loose->broot, nullptr);

    ei.cams = {&camera};
    loose->Preprocess();
    ei.cams.clear();
    EXPECT_EQ(camera.renderQueueNum + camera.renderTQueueNum, 0);
    entry.node = loose;
    control->ClearLog();
    EXPECT_EQ(loose->Render(0, &entry), static_cast<std::int32_t>(E_FAIL));
    EXPECT_EQ(loose->DrawGeometry(&entry), static_cast<std::int32_t>(E_FAIL));
    EXPECT_TRUE(Calls(D3DCall::DrawIndexedPrimitive).empty());
    DeleteSubtreeNow(loose);
}

TEST_F(SkinDrawTest, SkinsDrawTheSkeletonTheyWereQueuedWith) {
    frame.shadowBounds.SetFromMinMax(D3DXVECTOR3(50, 50, 50), D3DXVECTOR3(-50, -50, -50));
    struct Case {
        const char* what;
        std::int32_t pass;
        void (*change)(CSkinNode& skin);
    };
    const Case cases[] = {
        {"bone pose", 0,
         [](CSkinNode& skin) {
             TMotionState pose;
             const D3DXVECTOR3 x(1, 0, 0);
             D3DXQuaternionRotationAxis(&pose.rotation, &x, D3DX_PI / 2);
             skin.broot->bones[0]->Motion().SetState(pose);
             skin.broot->UpdateTree(true, false);
         }},
        {"the skeleton's bone list", 0, [](CSkinNode& skin) { skin.broot->bones.clear(); }},
        {"tint", 0, [](CSkinNode& skin) { skin.tint = D3DXVECTOR4(0.5f, 0.5f, 0.5f, 1); }},
        {"receives shadows", 0, [](CSkinNode& skin) { skin.receivesShadows = 0; }},
        {"casts shadows", 1, [](CSkinNode& skin) { skin.castsShadows = 0; }},
    };
    for (const Case& c : cases) {
        CSkinNode* skin = LoadSkin(0);
        ASSERT_NE(skin, nullptr);
        model->UpdateTree(true, false);
        ExpectDrawsWhatWasQueued(c.what, c.pass, skin, [&] { c.change(*skin); });
        DeleteSubtreeNow(model);
        model = nullptr;
    }
}

class GroupedDrawTest : public DrawPathsTest {
protected:
    void SetUp() override {
        DrawPathsTest::SetUp();
        objects = new CSceneNode();
        SetGroupObjectRoot(objects);
    }
    void TearDown() override {
        SetGroupObjectRoot(nullptr);
        DeleteSubtreeNow(objects);
        DrawPathsTest::TearDown();
    }
    // An island of two copies of an object whose mesh draws with table slot `material`.
    CGroupedMeshNode* Island(std::int32_t material) {
        MeshPayload payload = CubePayload(false, 36);
        payload.groups[0].material = material;
        auto* object = new CMeshNode();
        object->name = "rock" + std::to_string(material);
        object->SetMesh(LoadMesh(payload));
        object->mesh->Release();
        objects->AddChild(object);
        std::vector<TGroupPlacement> placements(2);
        placements[0].modelName = placements[1].modelName = object->name;
        placements[1].position = D3DXVECTOR3(5, 0, 0);
        auto* node = new CGroupedMeshNode();
        node->name = "island";
        node->MergeGroupObjects(placements, true);
        node->Create();
        return node;
    }
    CSceneNode* objects = nullptr;
};

TEST_F(GroupedDrawTest, ShadowAndDepthPassesRunTheGroupedVariants) {
    CGroupedMeshNode* rocks = Island(0);
    CGroupedMeshNode* bushes = Island(1);
    ASSERT_EQ(bushes->mesh->alphaTested, 1);
    control->ClearLog();
    for (CGroupedMeshNode* n : {rocks, bushes}) {
        entry.node = n;
        n->Render(1, &entry);
        n->DrawGeometry(&entry);
    }
    EXPECT_EQ(DrawnShaders(),
              (std::vector<Drawn>{
                  {"shadowshader", 0x400}, {"genericdepth", 0x400}, {"shadowshader", 0x401}, {"genericdepth", 0x401}}));
    DeleteSubtreeNow(rocks);
    DeleteSubtreeNow(bushes);
}

TEST_F(GroupedDrawTest, ASavedIslandReloadsWithItsShaderFlagsAndItsShader) {
    CGroupedMeshNode* island = Island(0);
    const std::int32_t shader = island->mesh->matgr[0].shaderIndex;
    const std::uint32_t flags = engine->shaders->GetShaderFlags(shader);
    ASSERT_NE(flags & MD_GROUP, 0u);
    SetNodePrototype(NODE_GROUPED_MESH, new CGroupedMeshNode());

    TMaterialTable table;
    island->CollectMaterials(table);
    std::vector<std::int32_t> loaderTable;
    for (auto& [material, slot] : table) {
        slot = static_cast<std::int32_t>(loaderTable.size());
        loaderTable.push_back(material);
    }
    CByteWriter out;
    ASSERT_TRUE(SaveNodeRecord(island, out, table));
    SetLoaderMaterialTable(loaderTable);
    const std::uint32_t shadersBefore = Shaders().GetCount();
    CByteReader in(out.Buffer().data(), out.Size());
    CSceneNode* loaded = nullptr;
    ASSERT_EQ(LoadNodeRecord(&loaded, in), static_cast<std::int32_t>(out.Size()));
    auto* again = dynamic_cast<CGroupedMeshNode*>(loaded);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->mesh->forcedShaderFlags, flags);
    // The same variant, found again rather than compiled a second time.
    EXPECT_EQ(again->mesh->matgr[0].shaderIndex, shader);
    EXPECT_EQ(Shaders().GetCount(), shadersBefore);
    DeleteSubtreeNow(loaded);
    DeleteSubtreeNow(island);
}

TEST_F(GroupedDrawTest, GroupedNodesDrawThePlacementsTheyWereQueuedWith) {
    struct Case {
        const char* what;
        std::int32_t pass;
        void (*change)(CGroupedMeshNode& island);
    };
    const Case cases[] = {
        {"placement records", 0, [](CGroupedMeshNode& n) { n.groupData[1] = D3DXVECTOR4(7, 7, 7, 0); }},
        {"placement records in the shadow pass", 1,
         [](CGroupedMeshNode& n) { n.groupData[0] = D3DXVECTOR4(-3, 0, 0, 0); }},
        {"tint", 0, [](CGroupedMeshNode& n) { n.tint = D3DXVECTOR4(0, 1, 0, 1); }},
    };
    for (const Case& c : cases) {
        CGroupedMeshNode* island = Island(0);
        ExpectDrawsWhatWasQueued(c.what, c.pass, island, [&] { c.change(*island); });
        DeleteSubtreeNow(island);
    }
}

}  // namespace
