// The bundled materials and shaders load and compile as the engine loads them at start-up.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "EngineFixture.h"
#include "render/PostProcess.h"
#include "render/Water.h"

namespace {

// The bundled data folder, found relative to the test source directory.
const std::filesystem::path kData = SKERROW_TEST_DIR "/../../data/skerrowData";

class SampleDataTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        loader->AddDirectory(kData.string(), true);
        // The shade creator is created before the engine is constructed over the loader that now
        // sees the bundled folder.
        shadeCreator = new CRkShadeCreator;
        engine = std::make_unique<CEngine3D>(loader.get(), device, d3d);
    }
    void TearDown() override {
        // The post-process resources are released before the base teardown takes the device away.
        ReleasePostProcess();
        PostProcessState().initialised = false;  // as a new process has it
        EngineTest::TearDown();
    }

    // The material's script was found and its shader compiled to both stages.
    void ExpectCompiled(std::int32_t material, std::int32_t shader) {
        const CMaterial* m = Mats().Get(static_cast<std::uint32_t>(material));
        ASSERT_NE(m, nullptr);
        EXPECT_NE(Mats().Script(m->scriptIndex), nullptr) << m->name;
        const CRkShader* s = Shader(shader);
        ASSERT_NE(s, nullptr) << m->name;
        EXPECT_NE(s->GetVertexShader(), nullptr) << m->name;
        EXPECT_NE(s->GetPixelShader(), nullptr) << m->name;
    }
};

TEST_F(SampleDataTest, TheEnginesMaterialsAndShadersCompile) {
    EXPECT_EQ(Mats().Get(0)->name, "default0");
    for (const auto* m : {&engine->vertexColorWorldMaterial, &engine->texturedWorldMaterial,
                          &engine->vertexColor2DMaterial, &engine->textured2DMaterial})
        ExpectCompiled(m->material, m->shader);
    for (std::int32_t s : engine->depthShaders) ExpectCompiled(engine->depthMaterial, s);
    // All five shadow techniques must compile under the single shadow material.
    for (std::int32_t t = 0; t < 5; ++t) ExpectCompiled(Shadow().GetMaterial(), Shadow().GetTechnique(t));
    // Receivers draw the shadowed variant next to each shader.
    EXPECT_NE(Shader(engine->depthShaders[1] + 1)->GetVertexShader(), nullptr);
}

TEST_F(SampleDataTest, PostProcessingAndDecalsCompile) {
    InitPostProcess();
    const TPostProcessState& s = PostProcessState();
    ExpectCompiled(s.postMaterial, s.postShader);
    ExpectCompiled(s.postMaterial, s.glowPostShader);
    ExpectCompiled(s.glowFirstMaterial, s.glowFirstShader);
    ExpectCompiled(s.glowStepMaterial, s.glowStepShader);
    ExpectCompiled(s.glowFinalMaterial, s.glowFinalShader);
    // The first glow pass is compiled with GLOW_FIRST defined as 1.
    EXPECT_EQ(Shader(s.glowFirstShader)->defines.at("GLOW_FIRST"), 1);
    CreateDecalMaterial();
    ExpectCompiled(s.decalMaterial, s.decalShader);
    // The decal material is released within the test, so it does not outlive the engine.
    ReleaseDecalMaterial();
}

TEST_F(SampleDataTest, EveryBundledMaterialScriptCompilesItsShader) {
    for (const auto& file : std::filesystem::directory_iterator(kData / "materials")) {
        // Only .mtl scripts are compiled. SCOPED_TRACE names the script in any failure below.
        if (file.path().extension() != ".mtl") continue;
        const std::string script = file.path().filename().string();
        SCOPED_TRACE(script);
        // Each script is added under a name of its own and released after the check, so one
        // material never carries over into the next iteration.
        const std::int32_t m = engine->mats->AddScriptMaterial(script, "sample " + script, "");
        ExpectCompiled(m, engine->mats->GetMaterialShader(m, 0));
        engine->mats->Release(m);
    }
}

TEST_F(SampleDataTest, BundledTexturesLoadThroughTheTextureManager) {
    // The mip view's texture holds a full chain, one colour per level, and its legend loads beside it.
    TPreloadedTexture* mips = LoadTexture("mipTexture.dds", false);
    ASSERT_NE(mips, nullptr);
    EXPECT_EQ(mips->format, D3DFMT_DXT1);
    // The chain's 7 levels match the legend's height of 7.
    EXPECT_EQ(mips->Tex()->GetLevelCount(), 7u);
    TPreloadedTexture* legend = LoadTexture("texSizeColors.tga", false);
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(legend->height, 7.0f);
    ReleaseTexture(mips);
    ReleaseTexture(legend);
}

TEST_F(SampleDataTest, TheSeaStartsFromTheBundledWaveMaterialAndStamp) {
    // The water state is reset before and after the test, so its globals start and end as a new
    // process has them.
    ResetWaterState();
    InitWaterWaves();
    const TWaterState& s = WaterState();
    ExpectCompiled(s.waveMaterial, s.waveShader);
    ASSERT_NE(s.circleTexture, nullptr);
    EXPECT_EQ(s.circleTexture->width, 32.0f);
    EXPECT_NE(s.vdPosTex2, nullptr);
    ReleaseWaterWaves();
    ResetWaterState();
}

TEST_F(SampleDataTest, ExportedMaterialsFindABundledScriptForEachConfiguration) {
    ASSERT_EQ(Mats().LoadMaterialCfgs(), S_OK);
    // Each loaded configuration must name a script that exists in the bundled materials folder.
    ASSERT_FALSE(Mats().configs.empty());
    for (const TMaterialConfig& c : Mats().configs)
        EXPECT_TRUE(std::filesystem::exists(kData / "materials" / c.script)) << c.script;
    // Transparency kind and the two-sided property choose the script; anything else falls to the first.
    struct Case {
        int byte;
        std::uint8_t value;
        const char* script;
    };
    // Byte 0 is the transparency kind: 0 gives standard, 1 glass and 2 additive, while the unknown
    // kind 3 falls back to standard.mtl. Byte 2 set to 1 picks the two-sided script.
    const std::array<Case, 5> cases = {{
        {0, 0, "standard.mtl"},
        {0, 1, "glass.mtl"},
        {0, 2, "additive.mtl"},
        {2, 1, "twosided.mtl"},
        {0, 3, "standard.mtl"},
    }};
    for (const Case& c : cases) {
        TMaterialConfig properties;
        properties.bytes[c.byte] = c.value;
        EXPECT_EQ(Mats().SelectConfiguration(properties), c.script) << c.byte << " " << int{c.value};
    }
}

}  // namespace
