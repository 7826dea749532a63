/*
 * Checks CEngine3D built with recording render services. The fixture replaces the base engine with
 * one constructed after a FakeShadeCreator is installed as the global shadeCreator. Every manager
 * the engine asks for then logs its calls into a FakeServiceLog, which the tests search for
 * expected entries. Construction publishes the engine and its managers in ei and makes the default
 * materials in a fixed order. Destruction gives them back, clears those ei entries, and deletes
 * the creator. Further tests cover vertex-declaration lookup, the reflection target, particle-list
 * removal, draw-state constants, frame start and the debug views.
 */
#include "scene/Engine3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/LogFile.h"
#include "scene/Camera.h"
#include "scene/Lights.h"
#include "scene/ObjectNode.h"
#include "FakeRenderServices.h"
#include "support/DeviceFixture.h"

using skerrow::test::EngineTest;

namespace {

// An engine built with recording render services on the headless device.
class EngineWithServices : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The base engine has to go before the creator is installed, because the new engine's
        // constructor asks the global shadeCreator for its managers.
        engine.reset();
        creator = new FakeShadeCreator(log);
        shadeCreator = creator;
        engine = std::make_unique<CEngine3D>(nullptr, device, d3d);
        control->ClearLog();
    }
    void TearDown() override {
        EngineTest::TearDown();
        // TearDown ends with shadeCreator at nullptr, confirming that destroying the engine
        // deleted and cleared the creator.
        EXPECT_EQ(shadeCreator, nullptr);  // the engine deletes the global creator
    }
    FakeServiceLog log;
    FakeShadeCreator* creator = nullptr;
};

}  // namespace

TEST_F(EngineWithServices, ConstructionPublishesTheEngineAndMakesTheDefaultMaterials) {
    EXPECT_EQ(ei.eng, engine.get());
    EXPECT_EQ(ei.mats, creator->matsMade);
    EXPECT_EQ(ei.shaders, creator->shadersMade);
    EXPECT_EQ(ei.shadowMaster, creator->shadowMade);
    EXPECT_EQ(ei.cameraGroup, engine->cameraLightSets[0]->cameras);
    ASSERT_NE(ei.lightGroup, nullptr);
    EXPECT_EQ(ei.lightGroup->Get(engine->globalDirLightIndex), engine->globalDirLight);
    EXPECT_EQ(engine->name, "eng");
    EXPECT_EQ(ei.hwShadows, 0);

    // Order: default0 first (index 0), then the four immediate materials, then the depth material.
    const std::vector<std::string>& names = creator->matsMade->names;
    // Six materials are made in order: default0 at index 0, the four immediate materials at 1..4,
    // and depthMaterial at 5. textured2DMaterial therefore gets material 4, paired with shader
    // 104.
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names[0], "default0");
    EXPECT_EQ(names[1], "vertexColorWorldMaterial");
    EXPECT_EQ(names[4], "textured2DMaterial");
    EXPECT_EQ(names[5], "depthMaterial");
    EXPECT_EQ(engine->textured2DMaterial.material, 4);
    EXPECT_EQ(engine->textured2DMaterial.shader, 104);
    EXPECT_TRUE(log.Has("LoadShaderCache shaderCache.PC"));
    EXPECT_TRUE(log.Has("CreateShadowMaster 1024"));
    // These are the flag sets for which the engine requests shaders for material 5, depthMaterial.
    for (std::uint32_t flags : {128u, 0u, 1u, 1024u, 1025u})
        EXPECT_TRUE(log.Has("GetMaterialShader 5 " + std::to_string(flags)));

    const TLight& light = *engine->globalDirLight;
    EXPECT_EQ(light.name, "globalDirLight");
    EXPECT_EQ(light.light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_NEAR(light.light.Direction.x, -0.4975f, 1e-4);
    EXPECT_NEAR(light.light.Direction.y, 0.4975f, 1e-4);
    EXPECT_NEAR(light.light.Direction.z, -0.7107f, 1e-4);
    EXPECT_NE(engine->depthTexture.Get(), nullptr);
}

TEST_F(EngineWithServices, DeclarationsAreFoundOnlyByTheirLowerCasedNames) {
    // All 18 declarations are keyed by lower-cased name only, so the mixed-case name finds
    // nothing. The reverse map returns the lower-cased form.
    EXPECT_EQ(engine->vertexFormatNameToDeclaration.size(), 18u);
    EXPECT_EQ(engine->vertexFormatNameToDeclaration.count("vdPosColor"), 0u);
    ASSERT_EQ(engine->vertexFormatNameToDeclaration.count("vdposcolor"), 1u);
    EXPECT_EQ(engine->vertexFormatNameToDeclaration["vdposcolor"], engine->vdPosColor.Get());
    EXPECT_EQ(engine->vertexFormatDeclarationToName[engine->vdPosNormTexTangentSkin.Get()], "vdposnormtextangentskin");

    struct Case {
        IDirect3DVertexDeclaration9* decl;
        UINT elements;  // including the end marker
        WORD lastOffset;
    };
    // Element counts include the end marker, so the last real element is at count - 2. For
    // example, vdPosColor has 3 elements: the position at 0 and the colour at offset 12.
    const Case cases[] = {
        {engine->vdPosColor.Get(), 3, 12},
        {engine->vdPosNormTexTangentColorGroup.Get(), 8, 60},
        {engine->vdPosNormTexLightmapTangent.Get(), 7, 52},
        {engine->vdPosNormTexSkin.Get(), 6, 36},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.decl, nullptr);
        D3DVERTEXELEMENT9 elements[MAXD3DDECLLENGTH + 1];
        UINT count = MAXD3DDECLLENGTH + 1;
        ASSERT_TRUE(SUCCEEDED(c.decl->GetDeclaration(elements, &count)));
        EXPECT_EQ(count, c.elements);
        EXPECT_EQ(elements[count - 2].Offset, c.lastOffset);
    }
}

TEST_F(EngineWithServices, Default0AtAnotherIndexIsReported) {
    engine.reset();
    // A manager that already holds a material gives default0 index 1.
    struct Preloaded : FakeShadeCreator {
        using FakeShadeCreator::FakeShadeCreator;
        IMaterialManager* CreateMaterialManager() override {
            // Adding one material before the engine starts pushes default0 to index 1, which the
            // constructor reports in the log.
            auto* m = static_cast<FakeMaterialManager*>(FakeShadeCreator::CreateMaterialManager());
            m->Add("stray");
            return m;
        }
    };
    shadeCreator = new Preloaded(log);
    CLogCapture capture;
    engine = std::make_unique<CEngine3D>(nullptr, device, d3d);
    EXPECT_NE(capture.Joined().find("default0 material nema ID 0!"), std::string::npos);
}

TEST_F(EngineWithServices, ReflectionTargetOnlyWhenReflectionsAreOn) {
    ei.reflectionsOff = 1;
    // With reflections off, no target is made. With them on, the target is 1024×512 in X8R8G8B8.
    engine->CreateReflectionTarget();
    EXPECT_EQ(engine->reflectionTarget.Get(), nullptr);
    ei.reflectionsOff = 0;
    engine->CreateReflectionTarget();
    ASSERT_NE(engine->reflectionTarget.Get(), nullptr);
    D3DSURFACE_DESC desc{};
    engine->reflectionTarget->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 1024u);
    EXPECT_EQ(desc.Height, 512u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
}

TEST_F(EngineWithServices, DestructionGivesEverythingBack) {
    engine->root = new CSceneNode();
    engine->root->AddChild(new CSceneNode());
    // A node released before the engine goes away waits in the pending list, and destruction must
    // free it along with the root tree.
    auto* pending = new CSceneNode();
    pending->Release();
    engine.reset();
    EXPECT_TRUE(log.Has("Release 0"));
    EXPECT_TRUE(log.Has("Release 5"));
    EXPECT_EQ(ei.eng, nullptr);
    EXPECT_EQ(ei.mats, nullptr);
    EXPECT_EQ(ei.lightGroup, nullptr);
}

TEST_F(EngineWithServices, ParticleNodesLeaveTheListBySwappingWithTheLast) {
    auto* a = new CParticleNode();
    auto* b = new CParticleNode();
    auto* c = new CParticleNode();
    EXPECT_EQ(c->particleIndex, 2);
    // Removal moves the last entry into the freed slot. a at index 0 is replaced by c, which takes
    // index 0, while b keeps index 1.
    a->Release();  // leaves at once, deleted later
    EXPECT_EQ(a->particleIndex, -1);
    ASSERT_EQ(engine->particles.size(), 2u);
    EXPECT_EQ(engine->particles[0], c);
    EXPECT_EQ(c->particleIndex, 0);
    EXPECT_EQ(engine->particles[1], b);
    delete b;  // the last one: nothing else moves
    ASSERT_EQ(engine->particles.size(), 1u);
    EXPECT_EQ(engine->particles[0], c);

    // A node whose index does not name it is reported and the list is left alone.
    CParticleNode stray;  // registers at index 1
    // The pop takes stray out of the list, and index 0 then names c, not stray.
    // UnregisterParticleNode logs the failed check and changes nothing.
    engine->particles.pop_back();
    stray.particleIndex = 0;
    CLogCapture capture;
    engine->UnregisterParticleNode(&stray);
    EXPECT_NE(capture.Joined().find("particleIndex<particles.size()"), std::string::npos);
    EXPECT_EQ(engine->particles, (std::vector<CParticleNode*>{c}));
    // Resetting the index to -1 leaves stray outside the list. DeleteNow on c then empties it.
    stray.particleIndex = -1;
    c->DeleteNow();
    EXPECT_TRUE(engine->particles.empty());
}

TEST_F(EngineWithServices, DrawStatesApplyTheirMaterialsAndConstants) {
    engine->SetScreenTextureDrawState(nullptr, nullptr, 0x80FF0000u, -1, -1);
    // The screen texture state applies material 4 with shader 104, and its vertex constant maps
    // the 640×480 screen as in the debug-draw tests. The world texture state applies material 3
    // with shader 103.
    EXPECT_TRUE(log.Has("ApplyMaterial 4 104"));
    float c0[4];
    ASSERT_TRUE(SUCCEEDED(device->GetPixelShaderConstantF(0, c0, 1)));
    EXPECT_FLOAT_EQ(c0[0], 1.0f);
    EXPECT_FLOAT_EQ(c0[1], 0.0f);
    EXPECT_NEAR(c0[3], 0.502f, 1e-3);
    float v0[4];
    ASSERT_TRUE(SUCCEEDED(device->GetVertexShaderConstantF(0, v0, 1)));
    EXPECT_FLOAT_EQ(v0[0], 2.0f / 640);
    EXPECT_FLOAT_EQ(v0[1], -2.0f / 480);
    engine->SetWorldTextureDrawState(nullptr, nullptr, 0xFFFFFFFFu);
    EXPECT_TRUE(log.Has("ApplyMaterial 3 103"));
}

TEST_F(EngineWithServices, BeginFrameAgesPendingNodesAndEmptiesTheCameraList) {
    CCamera cam;
    ei.cams.push_back(&cam);
    auto* node = new CSceneNode();
    node->Release();
    // Five BeginFrame calls age the released node out of the pending list and set the frame number
    // to 5. Each call also empties the camera list.
    for (int i = 0; i < 5; ++i) engine->BeginFrame();
    EXPECT_TRUE(engine->pendingDeletes.empty());
    EXPECT_EQ(ei.frameNumber, 5u);
    EXPECT_TRUE(ei.cams.empty());
}

TEST(MaterialLockToken, LockUnlockAndClear) {
    FakeServiceLog log;
    FakeMaterialManager mats(log);
    // Unlocking with no lock held is invalid. Once token 7 holds the lock, token 8 can neither
    // lock nor unlock. ClearLockIf returns the current token and clears it only when the token
    // matches: with 8 it returns 7 and keeps the lock, and with 7 it returns 7 and clears it to 0.
    EXPECT_EQ(mats.Unlock(7), E_INVALIDARG);
    EXPECT_EQ(mats.Lock(7), S_OK);
    EXPECT_EQ(mats.Lock(8), E_ACCESSDENIED);
    EXPECT_EQ(mats.Unlock(8), E_ACCESSDENIED);
    EXPECT_EQ(mats.ClearLockIf(8), 7);
    EXPECT_EQ(mats.lockToken, 7);
    EXPECT_EQ(mats.ClearLockIf(7), 7);
    EXPECT_EQ(mats.lockToken, 0);
}

TEST_F(EngineWithServices, DebugViewsOfRenderCamera) {
    CCamera cam;
    ei.cams = {&cam};
    engine->root = new CSceneNode();
    // PreprocessScene resets the shader counter that the render services keep.
    engine->PreprocessScene();
    EXPECT_TRUE(log.Has("ResetCounter"));

    // Texture sizes: the mip material is made once, holds the lock token while the queues draw, and
    // gives it back at the end.
    ei.showTextureSizes = 1;
    engine->RenderCamera(&cam);
    ei.showTextureSizes = 0;
    EXPECT_TRUE(log.Has("AddScriptMaterial textured.mtl mipMaterial mipTexture.dds"));
    // After the render, lockToken is back to 0, showing the mip material gave its lock back. The
    // shaders received the global directional light's direction.
    EXPECT_EQ(creator->matsMade->lockToken, 0);
    EXPECT_TRUE(log.Has("SetLightConstants"));
    EXPECT_FLOAT_EQ(creator->shadersMade->lastDirection[2], engine->globalDirLight->light.Direction.z);

    ei.showShadowMap = 1;
    ei.shadowsOff = 1;
    engine->RenderCamera(&cam);
    // The shadow-map debug view is drawn only when shadows are on, even if showShadowMap is set.
    EXPECT_FALSE(log.Has("DrawDebugView"));
    ei.shadowsOff = 0;
    engine->RenderCamera(&cam);
    ei.showShadowMap = 0;
    EXPECT_TRUE(log.Has("DrawDebugView"));
    ei.cams.clear();
}

TEST_F(EngineWithServices, FrustumLinesDrawTwelveEdges) {
    CCameraDescent cam;
    cam.fovX = cam.fovY = 1.0f;
    cam.UpdateAll();
    control->ClearLog();
    cam.DrawFrustumLines();
    // All twelve frustum edges go out in one indexed draw.
    const auto draws = Calls(D3DCall::DrawIndexedPrimitiveUP).size();
    EXPECT_EQ(draws, 1u);
}
