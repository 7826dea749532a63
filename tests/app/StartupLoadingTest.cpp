/*
 * Drives CApp's start-up loaders over files written into a temporary folder: textures, fonts,
 * renderer set-up, animations and sound banks, plus the pad axis conversion. SetUp routes
 * ei.dirLoader and the texture loader to app.dirLoader, and TearDown clears what app holds,
 * releases the dynamic vertex buffer and undoes both routes before the device fixture goes. Files
 * must be written before Scan registers the folder; each test then calls one loader and checks
 * what app holds or logged. The sound tests share the engine from TheSoundEngine, which each one
 * destroys afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/LoadingTimes.h"
#include "core/ByteStream.h"
#include "core/LogFile.h"
#include "core/StringUtils.h"
#include "render/DeviceBuffers.h"
#include "render/PostProcess.h"
#include "render/ShadeCreator.h"
#include "render/Terrain.h"
#include "render/Water.h"
#include "render/TextureManager.h"
#include "scene/AnimNode.h"
#include "scene/Camera.h"
#include "scene/Engine3D.h"
#include "scene/SceneNode.h"
#include "support/ScopedValue.h"
#include "sound/ZelmSoundEngine.h"
#include "support/DeviceFixture.h"
#include "support/ImageWriters.h"
#include "support/TempDir.h"
#include "writers/GlyphWriter.h"
#include "writers/PackageWriter.h"

namespace skerrow::test {
namespace {

// Sound bank and settings files copied from the project data for the sound tests.
const std::filesystem::path kSoundData = SKERROW_TEST_DIR "/../../data/skerrowData/sound/xact/win";

class StartupLoadingTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ei.dirLoader = &app.dirLoader;
        SetTextureDirLoader(&app.dirLoader);
    }
    void TearDown() override {
        // Everything app keeps that was made on the device is dropped before the loader routes are
        // undone and DeviceTest::TearDown runs, undoing SetUp in reverse.
        app.preloadedTextures.clear();
        app.mouseCursor.reset();
        app.animations.clear();
        gDynamicVertexBuffer.Release();
        SetTextureDirLoader(nullptr);
        ei.dirLoader = nullptr;
        DeviceTest::TearDown();
    }

    // Registers the temporary folder (with subfolders) once the files are written.
    void Scan() { app.dirLoader.AddDirectory(dir.Str(), true); }

    void WriteImage(const std::string& relative, bool dds) {
        // 4 by 4 pixels at four bytes each: 64 bytes of 0x80; the DDS form comes from MakeDds at
        // the same size.
        const std::vector<std::uint8_t> pixels(4 * 4 * 4, 0x80);
        dir.Write(relative, AsString(dds ? MakeDds(4, 4) : MakeTga(4, 4, pixels)));
    }

    std::vector<std::string> PreloadedPaths() const {
        std::vector<std::string> paths;
        // Each texture's path and extension go through ToFileKey, as the expected root does, and
        // are sorted so the load order does not matter.
        for (const auto& t : app.preloadedTextures) paths.push_back(ToFileKey(t->path + "." + t->extension));
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    TempDir dir;
    CApp app;
};

TEST_F(StartupLoadingTest, LooseImagesLoadOncePerNameDdsFirstAndScreensOfTheirOwnAreSkipped) {
    for (const char* tga : {"a/stone.tga", "b/rock.tga", "cutscene_01.tga", "Cutscene_02.tga", "loading_screen_a.tga",
                            "loading_initial_b.tga", "mouseCursor.tga"})
        WriteImage(tga, false);
    // stone exists as a/stone.tga and c/stone.dds, and only the DDS loads; the cutscene_,
    // Cutscene_, loading_screen_ and loading_initial_ images are skipped whatever the case of the
    // prefix, leaving three: rock, stone and mousecursor.
    WriteImage("c/stone.dds", true);
    Scan();
    CLogCapture log;
    EXPECT_EQ(app.LoadTextures(), 0);
    const std::string root = ToFileKey(dir.Str());
    // mousecursor is one of the loose images too, and the cursor holds a reference of its own.
    EXPECT_EQ(PreloadedPaths(),
              (std::vector<std::string>{root + "/b/rock.tga", root + "/c/stone.dds", root + "/mousecursor.tga"}));
    ASSERT_TRUE(app.mouseCursor);
    EXPECT_EQ(ToFileKey(app.mouseCursor->path), root + "/mousecursor");
    bool logged = false;
    // Texture loading also adds a named entry to the loading times.
    for (const TLoadingTime& t : GetLoadingTimes()) logged = logged || t.name == "  - texture loading";
    EXPECT_TRUE(logged);
}

TEST_F(StartupLoadingTest, ATexturePackReplacesEveryLooseImage) {
    WriteImage("loose.tga", false);
    WriteImage("mouseCursor.tga", false);
    const std::vector<std::uint8_t> pixels(4 * 4 * 4, 0x40);
    ASSERT_TRUE(writers::WritePackage(
        dir.Path() / "textures.all", {{"tex\\packed1.tga", MakeTga(4, 4, pixels)}, {"tex\\packed2.dds", MakeDds(4, 4)}},
        false));
    Scan();
    // With textures.all present only its two entries are preloaded, named without folder or
    // extension; loose.tga is not, and the cursor is still set although the pack holds no cursor
    // image.
    EXPECT_EQ(app.LoadTextures(), 0);
    std::vector<std::string> names;
    for (const auto& t : app.preloadedTextures) names.push_back(ToLowerCopy(t->name));
    EXPECT_EQ(names, (std::vector<std::string>{"packed1", "packed2"}));
    EXPECT_TRUE(app.mouseCursor);
}

TEST_F(StartupLoadingTest, SixFontsLoadInOrderAndAMissingOneKeepsItsPlace) {
    const std::int16_t advances[] = {3, 4, 5, 6, 7, 8};
    const char* sizes[] = {"12", "13", "16", "18", "21", "23"};
    for (int i = 0; i < 6; ++i) {
        // Font 2 gets no file, yet fonts still ends up six long, so the later indices keep their
        // sizes.
        if (i == 2) continue;  // no _16
        const auto glyphs = writers::WriteGlyphFile(writers::MonospaceGlyphSpec(advances[i], 10, 256));
        dir.Write(std::string("fonts/MyriadProDFGHS_") + sizes[i] + ".abc", std::string(glyphs.begin(), glyphs.end()));
    }
    Scan();
    CLogCapture log;
    EXPECT_EQ(app.LoadFonts(), 0);
    ASSERT_EQ(app.fonts.size(), 6u);
    // Font 0 advances 3 a glyph, so "ab" is 6; font 2 never loaded and measures 0; font 5 advances
    // 8, so 16.
    EXPECT_EQ(app.GetStringWidth("ab", 0), 6);
    EXPECT_EQ(app.GetStringWidth("ab", 2), 0);
    EXPECT_EQ(app.GetStringWidth("ab", 5), 16);
    EXPECT_NE(log.Joined().find("MyriadProDFGHS_16.abc not found"), std::string::npos);
}

TEST_F(StartupLoadingTest, TheRendererIsTheEngineOnTheDeviceWithItsRootAndTheCursorInTheMiddle) {
    // ScopedValue puts each global back when the test ends.
    ScopedValue<TResolution> chosen{gChosenResolution, {1280, 720}};
    ScopedValue<float> vertical{gViewTangentVertical, 0.0f};
    ScopedValue<float> horizontal{gViewTangentHorizontal, 0.0f};
    // The engine's render services and the bundled materials and shaders, as in the program.
    app.dirLoader.AddDirectory(SKERROW_TEST_DIR "/../../data/skerrowData", true);
    // InitRenderer uses the shade creator this global points at.
    shadeCreator = new CRkShadeCreator;
    CLogCapture log;
    EXPECT_EQ(app.InitRenderer(), 0);
    ASSERT_TRUE(app.engine);
    EXPECT_EQ(ei.eng, app.engine.get());
    ASSERT_NE(app.engine->root, nullptr);
    EXPECT_EQ(app.engine->root->name, "root");
    // The back buffer is 640 by 480; the field of view follows the chosen 1280 by 720.
    EXPECT_EQ(app.cursorX, 320);
    EXPECT_EQ(app.previousCursorY, 240);
    // 0.41421357 is tan 22.5°, a 45° vertical view; the horizontal tangent is that times the
    // chosen 1280/720, about 0.7364.
    EXPECT_FLOAT_EQ(gViewTangentVertical, 0.41421357f);
    EXPECT_FLOAT_EQ(gViewTangentHorizontal, 0.41421357f * 1280 / 720);
    EXPECT_NE(TerrainVertexDeclaration(), nullptr);
    // What shutdown gives back before the engine goes.
    ReleasePostProcess();
    ReleaseWaterWaves();
    ReleaseWaterRenderTarget();
    ReleaseTerrainVertexDeclaration();
    app.engine.reset();
    ei.eng = nullptr;
}

// Builds a node "bundle" with one child per name, each with the given frame count, writes the tree
// out as bytes, frees it and stores the bytes at the relative path.
void WriteAnimation(const TempDir& dir, const std::string& relative, const std::vector<std::string>& children,
                    std::int32_t frames) {
    auto* root = new CAnimNode("bundle");
    root->frames = frames;
    for (const std::string& c : children) {
        auto* child = new CAnimNode(c);
        child->frames = frames;
        root->AddChild(child);
    }
    CByteWriter out;
    root->WriteFile(out);
    root->DeleteTree();
    dir.Write(relative, std::string(out.Buffer().begin(), out.Buffer().end()));
}

TEST_F(StartupLoadingTest, LooseAnimationsReplaceCookedOnesAndVariantsCountWithoutGaps) {
    WriteAnimation(dir, "anims/animsCooked.ani", {"Boat.ani", "fire1.ani", "fire2.ani", "Wave.ani"}, 10);
    WriteAnimation(dir, "loose/boat.ani", {}, 20);
    WriteAnimation(dir, "loose/fire4.ani", {}, 30);
    Scan();
    CLogCapture log;
    EXPECT_EQ(app.LoadAnimations(), 0);
    ASSERT_NE(app.FindAnimation("Boat"), nullptr);
    // Lookups ignore case and the .ani extension; loose boat.ani (20 frames) has replaced the
    // cooked Boat (10), cooked Wave stays, and the bundle's own name is not an animation.
    EXPECT_EQ(app.FindAnimation("Boat"), app.FindAnimation("boat.ANI"));
    EXPECT_EQ(app.FindAnimation("boat")->frames, 20);
    EXPECT_EQ(app.FindAnimation("wave")->frames, 10);
    EXPECT_EQ(app.FindAnimation("animscooked"), nullptr);
    // Variants count up from fire1 until a number is missing: fire1 and fire2 count, fire3 is
    // absent so the loose fire4 does not; unlike lookup, the prefix keeps its case, so "Fire"
    // finds none.
    EXPECT_EQ(app.CountAnimationVariants("fire"), 2);
    EXPECT_EQ(app.CountAnimationVariants("Fire"), 0);
    EXPECT_EQ(app.FindAnimation("nothing"), nullptr);
}

class SoundLoadingTest : public StartupLoadingTest {
protected:
    // Sound is switched on before each test and the shared engine destroyed after it, so one
    // test's banks and disabled flag do not reach the next.
    void SetUp() override {
        StartupLoadingTest::SetUp();
        sound.soundDisabled = false;
    }
    void TearDown() override {
        sound.Destroy();
        sound.soundDisabled = false;
        StartupLoadingTest::TearDown();
    }
    void CopySoundData() {
        // Copies every file of kSoundData into the sound subfolder, which the caller must create
        // first.
        for (const auto& f : std::filesystem::directory_iterator(kSoundData))
            std::filesystem::copy_file(f.path(), dir.Path() / ("sound/" + f.path().filename().string()));
    }

    ZelmSoundEngine& sound = TheSoundEngine();
};

TEST_F(SoundLoadingTest, LogoBanksLoadAloneAndTheOthersAfterThem) {
    std::filesystem::create_directories(dir.Path() / "sound");
    CopySoundData();
    // The logo banks are renamed Logo_intro so the logo-only load finds them.
    std::filesystem::rename(dir.Path() / "sound/logo.xsb", dir.Path() / "sound/Logo_intro.xsb");
    std::filesystem::rename(dir.Path() / "sound/logo.xwb", dir.Path() / "sound/Logo_intro.xwb");
    Scan();
    // Loading with true brings in only the logo banks; ui stays absent, a negative index, until
    // the call with false.
    EXPECT_EQ(app.LoadSoundBanks(true), S_OK);
    EXPECT_TRUE(app.soundInitialised);
    EXPECT_GE(sound.FindSoundBank("Logo_intro"), 0);
    EXPECT_GE(sound.FindWaveBank("Logo_intro"), 0);
    EXPECT_LT(sound.FindSoundBank("ui"), 0);
    EXPECT_LT(sound.FindWaveBank("ui"), 0);
    EXPECT_EQ(app.LoadSoundBanks(false), S_OK);
    EXPECT_GE(sound.FindSoundBank("ui"), 0);
    EXPECT_GE(sound.FindWaveBank("ui"), 0);
}

TEST_F(SoundLoadingTest, WithoutSettingsOrWithSoundOffNothingLoads) {
    std::filesystem::create_directories(dir.Path() / "sound");
    CopySoundData();
    // Without the xactp1.xgs settings file the first load fails and switches sound off.
    std::filesystem::remove(dir.Path() / "sound/xactp1.xgs");
    Scan();
    CLogCapture log;
    EXPECT_EQ(app.LoadSoundBanks(true), E_FAIL);
    EXPECT_TRUE(sound.soundDisabled.load());
    EXPECT_NE(log.Joined().find("xactp1.xgs not found, sound will be disabled"), std::string::npos);
    // Once off, sound stays off: later loads do nothing and succeed.
    EXPECT_EQ(app.LoadSoundBanks(false), S_OK);
    EXPECT_LT(sound.FindSoundBank("ui"), 0);
    EXPECT_FALSE(app.soundInitialised);
}

TEST(PadAxis, TheDeadZoneIsTakenOffTowardsZero) {
    struct Case {
        std::int32_t axis, deadZone;
        float value;
    };
    // Inside the dead zone (999 and -999 against 1000) the result is 0; otherwise it is (axis -
    // deadZone - 0.5) / (32767.5 - deadZone) for positive axes, so 20000 and 8000 give 11999.5 /
    // 24767.5, about 0.4845, while negative axes add the dead zone instead: -1000 and 1000 give
    // -0.5 / 31767.5.
    const Case cases[] = {{32767, 0, 32766.5f / 32767.5f},
                          {-32768, 0, -32768.5f / 32767.5f},
                          {1000, 1000, -0.5f / 31767.5f},  // exactly at the dead zone: not past zero
                          {999, 1000, 0.0f},
                          {-999, 1000, 0.0f},
                          {-1000, 1000, -0.5f / 31767.5f},
                          {0, 0, -0.5f / 32767.5f},
                          {20000, 8000, 11999.5f / 24767.5f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(PadAxisToFloat(c.axis, c.deadZone), c.value) << c.axis << " " << c.deadZone;
}

}  // namespace
}  // namespace skerrow::test
