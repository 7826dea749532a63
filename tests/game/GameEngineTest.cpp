// The game object's engine resources, made and given back through the real render services on the
// headless device, with the bundled materials, shaders and textures.

#include <filesystem>

#include "core/DirLoader.h"
#include "game/GameWorldFixture.h"
#include "game/SkyMaterialCallBack.h"
#include "render/Material.h"
#include "render/ShadeCreator.h"
#include "render/TextureManager.h"
#include "scene/Lights.h"
#include "scene/Engine3D.h"
#include "scene/NodeLoader.h"
#include "support/DeviceFixture.h"
#include "support/TempDir.h"

namespace {

// Resolved against the test directory macro, so the bundled data is found wherever the build runs.
const std::filesystem::path kData = SKERROW_TEST_DIR "/../../data/skerrowData";

class GameOnEngine : public skerrow::test::DeviceTest {
protected:
    // Stops if the device could not be made. Otherwise it registers the game classes, writes a
    // minimal game.sc, puts the bundled folders and the temp dir on the loader, and installs the
    // texture loader before the engine is built.
    void SetUp() override {
        DeviceTest::SetUp();
        if (HasFatalFailure()) return;
        gametest::EnsureGameClasses();
        dir.Write("game.sc", "int currentMusicTrack = 0;\n");
        for (const char* folder : {"materials", "shaders", "textures"})
            loader.AddDirectory((kData / folder).string(), true);
        loader.AddDirectory(dir.Str(), true);
        SetTextureDirLoader(&loader);
        shadeCreator = new CRkShadeCreator;
        engine = std::make_unique<CEngine3D>(&loader, device, d3d);
    }
    // The game is reset before the engine, so its destructor gives back its resources while the
    // engine still exists; the global loaders and callbacks are cleared last.
    void TearDown() override {
        game.reset();
        engine.reset();
        ReleaseAllTextures();
        SetTextureDirLoader(nullptr);
        SetNodeLoaderMaterialCallBack(nullptr);
        FreeNodePrototypes();
        ei.dirLoader = nullptr;
        DeviceTest::TearDown();
    }

    skerrow::test::TempDir dir;
    CDirLoader loader;
    std::unique_ptr<CEngine3D> engine;
    std::unique_ptr<CGame> game;
};

TEST_F(GameOnEngine, TheGameMakesItsEngineResourcesAndGivesThemBack) {
    // Taken before the game exists, so the final check proves that everything the game registered
    // is given back.
    const std::size_t texturesBefore = TextureRegistrationMap().size();
    {
        // Scoped so that only the constructor's log is captured; a message naming "arrow" would
        // mean the arrow texture failed to load.
        CLogCapture log;
        game = std::make_unique<CGame>();
        EXPECT_EQ(log.Joined().find("arrow"), std::string::npos) << log.Joined();
    }
    ASSERT_NE(game->localRenderTarget, nullptr);
    EXPECT_NE(game->localRenderTarget->Tex(), nullptr);
    EXPECT_FLOAT_EQ(game->localRenderTarget->width, 512.0f);
    EXPECT_EQ(game->localRenderTarget->format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(TextureRegistrationMap().count(game->localRenderTarget), 1u);
    ASSERT_NE(game->arrowTexture, nullptr);
    EXPECT_EQ(game->arrowTexture->name, "arrow");

    // The tide material is priliv.mtl with the cloud texture, a material of its own beside default0.
    ASSERT_GT(game->tideMaterial, 0);
    IMaterialManager::TMaterialInfo info;
    ASSERT_TRUE(ei.mats->GetMaterialInfo(game->tideMaterial, info));
    EXPECT_NE(info.texture, nullptr);
    // Cast down to reach the material object behind the service, for its script name and texture
    // slots.
    const CMaterial* tide = static_cast<CRkMaterialService*>(ei.mats)->impl.Get(game->tideMaterial);
    ASSERT_NE(tide, nullptr);
    EXPECT_EQ(tide->scriptName, "priliv.mtl");
    ASSERT_NE(tide->textures[0], nullptr);
    EXPECT_EQ(tide->textures[0]->name, "prilivcloud");

    EXPECT_NE(dynamic_cast<CZelmMaterialSkyCallBack*>(GetNodeLoaderMaterialCallBack()), nullptr);

    // Destroying the game removes the sky callback and every texture it registered.
    game.reset();
    EXPECT_EQ(GetNodeLoaderMaterialCallBack(), nullptr);
    EXPECT_EQ(TextureRegistrationMap().size(), texturesBefore);
}

// The callback changes only a material whose script name is exactly "sky.mtl", and only once the
// sky textures are set: the side goes in slot 0 and the top in slot 1.
TEST_F(GameOnEngine, TheSkyCallbackDressesOnlyTheSkyMaterial) {
    game = std::make_unique<CGame>();
    TPreloadedTexture* side = LoadTexture("arrow.tga", false);
    TPreloadedTexture* top = LoadTexture("priliv.tga", false);
    ASSERT_TRUE(side && top);
    CNodeLoaderMaterialCallBack* callback = GetNodeLoaderMaterialCallBack();
    ASSERT_NE(callback, nullptr);

    CMaterial sky;
    sky.scriptName = "sky.mtl";
    callback->OnMaterial(&sky);  // no sky textures yet: nothing changes
    EXPECT_EQ(sky.textures[0], nullptr);

    game->sceneSettings.skySide.texture = side;
    game->sceneSettings.skyTop.texture = top;
    callback->OnMaterial(&sky);
    EXPECT_EQ(sky.textures[0], side);
    EXPECT_EQ(sky.textures[1], top);

    CMaterial other;
    other.scriptName = "Sky.mtl";
    callback->OnMaterial(&other);
    EXPECT_EQ(other.textures[0], nullptr);
    EXPECT_EQ(other.textures[1], nullptr);

    // Cleared before the release, so the settings no longer point at textures this test frees.
    game->sceneSettings.skySide.texture = nullptr;
    game->sceneSettings.skyTop.texture = nullptr;
    ReleaseTexture(side);
    ReleaseTexture(top);
}

TEST_F(GameOnEngine, TheSunAndTheSkyComeFromTheLevelSetup) {
    game = std::make_unique<CGame>();
    loader.AddFile(dir.Write("sun.lvl",
                             "mission {\n"
                             "  lightAngle = 0 1.5707964\n"
                             "  lightColor = 0.8 0.6 0.4\n"
                             "  specularColor = 0.3 0.2 0.1\n"
                             "  ambientColor = 0.1 0.2 0.3\n"
                             "  skyTextureTop = \"priliv.tga\"\n"
                             "  skyTextureSide = \"missing.tga\"\n"
                             "}\n")
                       .string(),
                   -1);
    game->LoadLevelSetup("sun.lvl", 0.0f);
    game->UpdateSunLight();
    // The light angle 0 and about pi/2 gives a direction of (0, 0, -1), and the level's colours
    // are copied into the engine's global light.
    const TLight& sun = *engine->globalDirLight;
    EXPECT_NEAR(sun.light.Direction.x, 0.0f, 1e-6f);
    EXPECT_NEAR(sun.light.Direction.y, 0.0f, 1e-6f);
    EXPECT_NEAR(sun.light.Direction.z, -1.0f, 1e-6f) << "straight down";
    EXPECT_FLOAT_EQ(sun.diffuseRange.x, 0.8f);
    EXPECT_FLOAT_EQ(sun.diffuseRange.y, 0.6f);
    EXPECT_FLOAT_EQ(sun.diffuseRange.z, 0.4f);
    EXPECT_FLOAT_EQ(sun.specular.x, 0.3f);
    EXPECT_FLOAT_EQ(engine->ambientColour[2], 0.3f);

    // Read twice (target, then in effect), the top texture is held once; the missing one stays empty.
    ASSERT_NE(game->sceneSettings.skyTop.texture, nullptr);
    EXPECT_EQ(game->sceneSettings.skyTop.fileName, "priliv.tga");
    EXPECT_EQ(game->sceneSettings.skySide.texture, nullptr);
    EXPECT_EQ(game->sceneSettings.skySide.fileName, "");
    const std::size_t textures = TextureRegistrationMap().size();
    // The teardown releases the top sky texture, so the registration count falls.
    game->TearDownMission();
    EXPECT_EQ(game->sceneSettings.skyTop.texture, nullptr);
    EXPECT_LT(TextureRegistrationMap().size(), textures);
}

}  // namespace
