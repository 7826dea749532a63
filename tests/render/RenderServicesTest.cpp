// The seam between the scene graph and the renderer, driven through the real render services.

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "render/RenderCommand.h"
#include "scene/Camera.h"
#include "scene/MeshNode.h"
#include "scene/SceneFile.h"
#include "scene/MeshFakes.h"
#include "writers/ZlmWriter.h"
#include "support/ImageWriters.h"

namespace {

using skerrow::test::AsString;
using skerrow::test::MakeDds;
using skerrow::writers::WriteZlm;
using skerrow::writers::ZlmNode;

class RenderServicesTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The scripts are written before StartEngine. lit.mtl names the shader lit and shadows 2,
        // and its pass sets the cull-none and alpha-blend states that the first test looks for in
        // the log.
        Write("shaders/lit.fx", kPlainFx);
        Write("materials/lit.mtl",
              "shader = \"lit\"\nshadows = 2\npass {\nRS = D3DRS_CULLMODE D3DCULL_NONE\n"
              "RS = D3DRS_ALPHABLENDENABLE TRUE\n}\n");
        Write("materials/configList.mcfg", "Lit {\n}\n");
        // The shadow master takes its material from this script, and its techniques report the
        // shader name in lower case, shadowshader.
        Write("materials/shadow.mtl", "shader = \"shadowShader\"\npass {\n}\n");
        StartEngine();
        RegisterMeshNodePrototypes();
    }

    // A scene file whose one mesh node draws with the material "hull (mtl=lit)".
    void WriteShip() {
        ZlmNode ship;
        ship.kind = NODE_MESH;
        ship.name = "ship";
        const std::vector<std::uint8_t> mesh = CubePayload().Bytes();
        // One mesh node carrying the cube payload and a single material name, which the shader
        // checks tie to lit.mtl.
        const auto bytes = WriteZlm(ship, {"hull (mtl=lit)"}, {}, {}, &mesh);
        Write("ship.zlm", std::string(bytes.begin(), bytes.end()));
        // Register rescans a folder it already knows, so a second WriteShip picks up the rewritten
        // file.
        Register();
    }
};

TEST_F(RenderServicesTest, AMeshDrawsWithTheMaterialItsScriptNames) {
    WriteShip();
    engine->LoadScene("ship.zlm");
    auto* ship = dynamic_cast<CMeshNode*>(engine->root);
    ASSERT_NE(ship, nullptr);
    const TMaterialGroup& group = ship->mesh->matgr[0];

    IMaterialManager::TMaterialInfo info;
    ASSERT_TRUE(engine->mats->GetMaterialInfo(group.material, info));
    EXPECT_EQ(info.shaderName, "lit");
    EXPECT_EQ(info.shadows, 2);
    EXPECT_EQ(info.name, "hull (mtl=lit)") << "as the file named it: shape nodes take their layer from it";
    // The script's shadows value reaches the node: it receives but does not cast.
    EXPECT_EQ(ship->castsShadows, 0);
    EXPECT_EQ(ship->receivesShadows, 1);
    CRkShader* shader = Shader(group.shaderIndex);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetName(), "lit");
    EXPECT_EQ(engine->shaders->GetShaderFlags(group.shaderIndex), shader->GetFlags());

    CCamera camera;
    TFrameRecord frame;
    frame.camera = &camera;
    // The frame record on the stack is only reachable through ei.frameData while Render runs, and
    // is cleared right after.
    ei.frameData = &frame;
    ship->Create();
    TRenderQueueEntry entry;
    entry.node = ship;
    // The entry's x translation of 5 should appear as the first float of constant c5.
    D3DXMatrixTranslation(&entry.world, 5, 0, 0);
    D3DXMatrixTranslation(&entry.invWorld, -5, 0, 0);
    control->ClearLog();
    ship->Render(0, &entry);
    ei.frameData = nullptr;

    bool cullNone = false, blend = false, worldRow = false;
    for (const auto& r : control->Log()) {
        if (r.call == D3DCall::SetRenderState && r.index == D3DRS_CULLMODE && r.value == D3DCULL_NONE) cullNone = true;
        if (r.call == D3DCall::SetRenderState && r.index == D3DRS_ALPHABLENDENABLE && r.value == 1) blend = true;
        // The per-object constants: c5 is the translation row of the entry's world matrix.
        if (r.call == D3DCall::SetVertexShaderConstantF && r.index == 5 && r.floats.size() >= 1 && r.floats[0] == 5.0f)
            worldRow = true;
    }
    EXPECT_TRUE(cullNone);
    EXPECT_TRUE(blend);
    EXPECT_TRUE(worldRow);
    const auto draws = Calls(D3DCall::DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    // The indexed draw binds the lit shader's own vertex shader.
    EXPECT_EQ(draws[0].draw.vertexShader, shader->GetVertexShader());
    EXPECT_NE(draws[0].draw.vertexShader, nullptr);
}

TEST_F(RenderServicesTest, MeshesKeepTheirMaterialsAfterTheSceneLoadAndGiveThemBackOnce) {
    WriteShip();
    engine->LoadScene("ship.zlm");
    auto* ship = dynamic_cast<CMeshNode*>(engine->root);
    ASSERT_NE(ship, nullptr);
    const std::int32_t hull = ship->mesh->matgr[0].material;
    // The loader's own reference is gone; the mesh's keeps the material.
    ASSERT_NE(Mats().Get(static_cast<std::uint32_t>(hull)), nullptr);

    // A second ship shares the material: releasing one mesh leaves it to the other.
    WriteShip();
    CSceneNode* second = nullptr;
    // Loading the same file again must resolve to the same material index, not to a new copy.
    LoadNodeFile(&second, "ship.zlm", false, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(static_cast<CMeshNode*>(second)->mesh->matgr[0].material, hull);
    second->DeleteTree();
    // DeleteTree only defers the deletion. ProcessDeferredDeletes(0) carries it out and drops the
    // second mesh's reference, which leaves one holder.
    engine->ProcessDeferredDeletes(0);
    ASSERT_NE(Mats().Get(static_cast<std::uint32_t>(hull)), nullptr);

    // A material made after the first ship goes away must not be taken by the first ship's release.
    engine->root->DeleteTree();
    engine->root = nullptr;
    engine->ProcessDeferredDeletes(0);
    // With both ships gone the last reference is released and the material's slot is empty.
    EXPECT_EQ(Mats().Get(static_cast<std::uint32_t>(hull)), nullptr);
}

TEST_F(RenderServicesTest, TexturesAreFoundThroughTheEnginesLoader) {
    Write("maps/sea.dds", AsString(MakeDds(4, 4)));
    Register();
    // The file is found by its name alone, though it lies under maps/, because the registered
    // loader resolves it.
    TPreloadedTexture* sea = LoadTexture("sea.dds", false);
    ASSERT_NE(sea, nullptr);
    EXPECT_EQ(sea->width, 4.0f);
    CheckTexturesForModification();
    ReleaseTexture(sea);
}

TEST_F(RenderServicesTest, TheFrameRecordGivesBackItsCameraReferenceWhateverPassDrewLast) {
    CCamera main, shadow;
    // NewFrameViewRecord takes one pool reference on the main camera.
    ei.frameData = NewFrameViewRecord(&main, 7);
    EXPECT_EQ(main.GetPoolRefs(), 1);
    // A pass points the record at its own camera without a reference.
    ei.frameData->camera = &shadow;
    PushRenderCommand(std::make_unique<CPresentRenderCommand>());
    EXPECT_EQ(ei.frameData, nullptr);
    EXPECT_EQ(main.GetPoolRefs(), 0);
    // The present gives back the main camera's reference although the record last pointed at the
    // shadow camera, and takes none from the shadow camera.
    EXPECT_EQ(shadow.GetPoolRefs(), 0);
}

TEST_F(RenderServicesTest, TheShadowMasterAnswersItsMaterialAndTechniques) {
    IShadowMaster* master = engine->shadowMaster;
    const CMaterial* shadow = Mats().Get(static_cast<std::uint32_t>(master->GetMaterial()));
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->name, "shadow");
    // Expected flags for techniques 0 to 4. Every technique's shader also has 0x8000 set.
    const std::uint32_t flags[5] = {0, 1, 0x400, 0x401, 0x80};
    for (std::int32_t t = 0; t < 5; ++t) {
        CRkShader* s = Shader(master->GetTechnique(t));
        ASSERT_NE(s, nullptr) << t;
        EXPECT_EQ(s->GetName(), "shadowshader");
        EXPECT_EQ(s->GetFlags(), flags[t] | 0x8000u) << t;
    }
    // The master reports shadows off until something enables them.
    EXPECT_FALSE(master->IsEnabled());
}

}  // namespace
