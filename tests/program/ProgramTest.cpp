// The program run, in-process: start-up on the bundled sample data through the seven timed steps to the
// main loop, the close of the headless window and the shutdown; a window that cannot be made and an
// application script that lacks a global end start-up before the main loop.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "ChildProcess.h"
#include "ProgramFolder.h"
#include "SampleRunTest.h"
#include "actors/GameObjects.h"
#include "app/App.h"
#include "app/Multithreading.h"
#include "app/ProfileData.h"
#include "app/LoadingTimes.h"
#include "app/LoadingMenus.h"
#include "app/StartupSteps.h"
#include "game/GameGuiView.h"
#include "game/WorldSettled.h"
#include "gui/GuiGameView.h"
#include "gui/GuiHost.h"
#include "input/GameInputKeyboard.h"
#include "input/MouseAim.h"
#include "ossel/RegisterClasses.h"
#include "render/PostProcess.h"
#include "render/RenderCommand.h"
#include "render/Terrain.h"
#include "render/TerrainCollision.h"
#include "render/TextureManager.h"
#include "render/Water.h"
#include "render/WorldValues.h"
#include "sound/ZelmSoundEngine.h"
#include "text/TextMeasure.h"
#include "core/ByteStream.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/GroupedMeshNode.h"
#include "core/LogFile.h"
#include "game/Game.h"
#include "platform/d3d/D3D9Headless.h"
#include "platform/windows/Win32.h"
#include "platform/windows/WinUser.h"
#include "program/Program.h"
#include "scene/MeshFakes.h"
#include "scene/NodeLoader.h"
#include "scene/TriangleMesh.h"
#include "support/ScopedNoFileOverride.h"
#include "support/TempDir.h"
#include "writers/CookWriter.h"

namespace skerrow::test {
namespace {

namespace fs = std::filesystem;

class ProgramTest : public SampleRunTest {
protected:
    void SetUp() override {
        SampleRunTest::SetUp();
        setenv("SKERROW_CLOSE_AFTER_FRAMES", "3", 1);
        ClearLoadingTimes();
    }
    // A test that a failed assertion ended between StartProgram and ShutdownApp still shuts the program down:
    // the next start-up in this process would otherwise make a second application over the first, and the
    // first, with its whole file table, would never be freed.
    void TearDown() override {
        if (gApp != nullptr) ShutdownApp();
        SampleRunTest::TearDown();
    }

    // A file of the update folder, which wins over the data folders' copy.
    void WriteUpdate(const std::string& name, const std::string& text) {
        fs::create_directories(ProgramFolder() / "update");
        std::FILE* file = std::fopen((ProgramFolder() / "update" / name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

    static std::vector<std::string> LoadingNames() {
        std::vector<std::string> names;
        for (const TLoadingTime& t : GetLoadingTimes()) names.push_back(t.name);
        return names;
    }
};

// True when `wanted` appears in `texts` in this order (other texts may come between).
bool InOrder(const std::string& text, const std::vector<std::string>& wanted) {
    std::size_t at = 0;
    for (const std::string& w : wanted) {
        at = text.find(w, at);
        if (at == std::string::npos) return false;
        at += w.size();
    }
    return true;
}

TEST_F(ProgramTest, TheSampleDataStartsRunsToTheCloseAndShutsDown) {
    // Frames enough for the sample mission's timer to log the boat twice.
    setenv("SKERROW_CLOSE_AFTER_FRAMES", "40", 1);
    CLogCapture log;
    EXPECT_EQ(WinMain(nullptr, nullptr, "-x 1 -m harbour", 0), 0);
    EXPECT_TRUE(ReachedMainLoop());
    EXPECT_STREQ(StoredCommandLine(), "-x 1 -m harbour");

    const std::string text = log.Joined();
    EXPECT_TRUE(InOrder(text, {"*   - LoadConfig",
                               "*   - texts loading",
                               "* - InitApp",
                               "* - InitWnd",
                               "* - ShowLogo",
                               "* - InitRenderer",
                               "* - LoadFonts",
                               "* - LoadTextures",
                               "* - Init ",
                               "* - new CGame",
                               "* - game.Init",
                               "* - Create game",
                               "\nGAME RUN\n",
                               "LoadMission: harbour.sc",
                               "InitMission finished\n",
                               "*   - remove old mission",
                               "*   - load new mission config",
                               "*   - load mission script",
                               "*   - load ai",
                               "*   - InitMission",
                               "* - LoadMissionInternal",
                               "ship1 x -1996\n",
                               "ship1 x -1992\n",
                               "\nGAME SHUT-DOWN\n",
                               "REPORTS critical=0 trivial=0 info="}))
        << text;
    // The game's teardown at the end finds nothing stored.
    EXPECT_NE(text.rfind("GREAT !!! THERE ARE NO STORED OBJECTS :)"), std::string::npos);
    EXPECT_GT(text.rfind("GREAT !!! THERE ARE NO STORED OBJECTS :)"), text.find("\nGAME SHUT-DOWN\n"));
    EXPECT_EQ(text.find("Critical error"), std::string::npos);
    // Every model the mission names is in the cooked sample objects.
    EXPECT_EQ(text.find("island with wrong model"), std::string::npos) << text;
    EXPECT_EQ(text.find("Can't load model"), std::string::npos) << text;
    EXPECT_EQ(text.find("level setup file not found"), std::string::npos);
    EXPECT_TRUE(HeadlessMessageBoxes().empty());

    // Shut down whole: the quit posted, no window, no device object, no application.
    EXPECT_TRUE(HeadlessQuitPosted(nullptr));
    EXPECT_EQ(HeadlessWindowCount(), 0);
    EXPECT_EQ(HeadlessLastLeakReport(), std::vector<std::string>{});
    EXPECT_EQ(gApp, nullptr);
    EXPECT_TRUE(fs::is_directory(userData.Path() / "Skerrow"));
}

// Shutdown undoes what start-up sets up: the script classes, registered by the first start, are unregistered
// with the type objects their members name, and the second start in the same process registers them afresh,
// compiles the application script and plays the mission as the first did.
TEST_F(ProgramTest, ASecondStartInTheSameProcessRunsAsTheFirst) {
    // Frames enough for the mission to load and its timer to log the boat.
    setenv("SKERROW_CLOSE_AFTER_FRAMES", "40", 1);
    for (int run = 1; run <= 2; ++run) {
        // The first shutdown's quit message stays in the headless queue, as it would in the thread's queue;
        // the second run gets a new one.
        if (run == 2) {
            ResetHeadlessWindows();
            HeadlessWindows().printMessageBoxes = false;
        }
        CLogCapture log;
        EXPECT_EQ(WinMain(nullptr, nullptr, "-m harbour", 0), 0) << run;
        EXPECT_TRUE(ReachedMainLoop()) << run;
        EXPECT_FALSE(ossel::ScriptClassesRegistered()) << run;
        const std::string text = log.Joined();
        EXPECT_TRUE(InOrder(text, {"\nGAME RUN\n", "InitMission finished\n", "ship1 x -1996\n", "\nGAME SHUT-DOWN\n"}))
            << run << text;
        EXPECT_EQ(text.find("Critical error"), std::string::npos) << run;
        EXPECT_TRUE(HeadlessMessageBoxes().empty()) << run;
        EXPECT_EQ(HeadlessLastLeakReport(), std::vector<std::string>{}) << run;
    }
}

// On the fixed step the sample mission plays the same whatever the machine does: ship1's gun fires at the
// rock and at boat2 in turn, and each shell's hit is logged with its target's name.
TEST_F(ProgramTest, TheSampleGunHitsTheRockAndBoat2) {
    setenv("SKERROW_CLOSE_AFTER_FRAMES", "150", 1);
    setenv("SKERROW_FIXED_STEP", "1", 1);
    ReadFixedStepSetting();
    CLogCapture log;
    const int status = WinMain(nullptr, nullptr, "-m harbour", 0);
    unsetenv("SKERROW_FIXED_STEP");
    ReadFixedStepSetting();
    EXPECT_EQ(status, 0);
    const std::string text = log.Joined();
    EXPECT_TRUE(InOrder(text, {"InitMission finished\n", "HIT rock\n", "HIT boat2\n", "\nGAME SHUT-DOWN\n"})) << text;
    // The shells never turn on the ship that fired them (the AI boat's shells may hit ship1).
    EXPECT_EQ(text.find("shot by ship1 hit ship1"), std::string::npos);
    EXPECT_NE(text.find("shot by ship1 hit "), std::string::npos) << text;
    EXPECT_EQ(text.find("Critical error"), std::string::npos);
    EXPECT_EQ(HeadlessLastLeakReport(), std::vector<std::string>{});
}

// The profile save file as the game writes it: the text scrambled.
void WriteProfileSave(const fs::path& save, std::string text) {
    ScrambleSaveBuffer(text.data(), text.size());
    fs::create_directories(save.parent_path());
    std::FILE* file = std::fopen(save.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

std::string ReadProfileSave(const fs::path& save) {
    std::string text;
    if (std::FILE* file = std::fopen(save.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
        std::fclose(file);
    }
    ScrambleSaveBuffer(text.data(), text.size());
    return text;
}

TEST_F(ProgramTest, TheProfilesResolutionIsTheFirstTheWindowTries) {
    const fs::path save = userData.Path() / "Skerrow" / "profileSave.sav";
    WriteProfileSave(save, "profileData {\n\tresolutionWidth = 1600\n\tresolutionHeight = 900\n}\n");
    CLogCapture log;
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(ReachedMainLoop());
    const std::string text = log.Joined();
    EXPECT_NE(text.find("Setting resolution in step 1: 1600 x 900"), std::string::npos) << text;
    EXPECT_EQ(text.find("Setting resolution in step 2"), std::string::npos) << text;
    // The size worked: the file was not saved again.
    EXPECT_EQ(ReadProfileSave(save), "profileData {\n\tresolutionWidth = 1600\n\tresolutionHeight = 900\n}\n");
}

std::string ReadBytes(const fs::path& path) {
    std::string bytes = ReadProfileSave(path);
    ScrambleSaveBuffer(bytes.data(), bytes.size());
    return bytes;
}

TEST_F(ProgramTest, AProfileThatDoesNotParseIsKeptWholeAndStartUpGoesOnWithoutIt) {
    const fs::path save = userData.Path() / "Skerrow" / "profileSave.sav";
    WriteProfileSave(save, "profileData {\n\tresolutionWidth = 1600\n");
    const std::string bytes = ReadBytes(save);
    CLogCapture log;
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(ReachedMainLoop());
    EXPECT_FALSE(MainLoopFailed());
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
    const std::string text = log.Joined();
    EXPECT_NE(text.find("Critical error: profileSave.sav cannot be read"), std::string::npos) << text;
    EXPECT_NE(text.find("the file is kept as profileSave.sav.bad"), std::string::npos) << text;
    // The player's bytes, moved aside whole; with no profile the window set-up chose the size itself and
    // saved it in a new profile that reads.
    EXPECT_EQ(ReadBytes(save.parent_path() / "profileSave.sav.bad"), bytes);
    EXPECT_NE(text.find("Setting resolution in step 1: 0 x 0"), std::string::npos) << text;
    EXPECT_EQ(ReadProfileSave(save).rfind("profileData {\n\tmusicVolume = 1\n", 0), 0u);
}

TEST_F(ProgramTest, AReadOnlyUserFolderKeepsTheOldSaveAndTheFailedSaveIsLogged) {
    const fs::path folder = userData.Path() / "Skerrow";
    // A size the window cannot take, so the window step saves the size it chose.
    WriteProfileSave(folder / "profileSave.sav", "profileData {\n\tresolutionWidth = 0\n\tresolutionHeight = 0\n}\n");
    const std::string bytes = ReadBytes(folder / "profileSave.sav");
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    CLogCapture log;
    {
        ScopedNoFileOverride obeyPermissions;
        EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    }
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_TRUE(ReachedMainLoop());
    const std::string text = log.Joined();
    EXPECT_NE(text.find("Critical error: profileSave.sav could not be saved"), std::string::npos) << text;
    EXPECT_EQ(ReadBytes(folder / "profileSave.sav"), bytes);
}

TEST_F(ProgramTest, PipesAtTheProfileAndAtTheKeyboardLayoutCountAsNoFiles) {
    const fs::path folder = userData.Path() / "Skerrow";
    fs::create_directories(folder);
    ASSERT_EQ(::mkfifo((folder / "profileSave.sav").c_str(), 0600), 0);
    // The keyboard's layout file; the script looks for new controllers, which reads it.
    ASSERT_EQ(::mkfifo((folder / std::string(32, '0')).c_str(), 0600), 0);
    std::string app = ReadFile(ProgramFolder() / "skerrowData" / "scripts" / "app.sc");
    const std::size_t init = app.find("void AppInit() {");
    ASSERT_NE(init, std::string::npos);
    app.insert(init + 16, "\n  app.CheckNewGamepads();");
    WriteUpdate("app.sc", app);
    CLogCapture log;
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(ReachedMainLoop());
    EXPECT_FALSE(MainLoopFailed());
    const std::string text = log.Joined();
    EXPECT_NE(text.find("Save file not found: profileSave.sav"), std::string::npos) << text;
    // The window step's save put a profile in the pipe's place.
    EXPECT_TRUE(fs::is_regular_file(folder / "profileSave.sav"));
}

TEST_F(ProgramTest, StartUpCreatesTheUserFolderThatTheSaveGoesTo) {
    // No data folder variable: the home folder decides, for start-up and for the save alike.
    unsetenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    setenv("HOME", userData.Str().c_str(), 1);
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    if (oldHome != nullptr)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
    const fs::path folder = userData.Path() / ".local" / "share" / "Skerrow";
    EXPECT_EQ(fs::path(UserFolderPath()), folder / "");
    EXPECT_TRUE(fs::is_regular_file(folder / "profileSave.sav"));
}

TEST_F(ProgramTest, StartUpInstallsTheRealProviderOfEverySeamItCanAnswer) {
    ASSERT_TRUE(StartProgram(nullptr));
    ASSERT_NE(gApp, nullptr);
    CApp& app = *gApp;
    EXPECT_EQ(GetRenderCommandSink(), &TheRenderCommandQueue());
    EXPECT_EQ(AppRenderValues(), static_cast<const IAppRenderValues*>(&app));
    EXPECT_EQ(AppWaterValues(), static_cast<const IAppWaterValues*>(&app));
    EXPECT_EQ(AppTerrainValues(), static_cast<const IAppTerrainValues*>(&app));
    EXPECT_EQ(TextureDirLoader(), &app.dirLoader);
    EXPECT_EQ(GuiHost(), static_cast<IGuiHost*>(&app));
    EXPECT_EQ(GuiServices(), &TheLoadingMenuServices());
    EXPECT_EQ(GetTextMeasure(), static_cast<ITextMeasure*>(&app));
    EXPECT_EQ(app.inputHost, static_cast<IInputHost*>(&app));
    ASSERT_NE(gGame, nullptr);
    EXPECT_EQ(GameWaterValues(), static_cast<IGameWaterValues*>(gGame));
    EXPECT_EQ(GameCollisionValues(), static_cast<const IGameCollisionValues*>(gGame));
    EXPECT_EQ(GameTerrainValues(), static_cast<const IGameTerrainValues*>(gGame));
    EXPECT_EQ(GameRenderValues(), static_cast<const IGameRenderValues*>(gGame));
    EXPECT_EQ(WorldSettledQuery(), &GameWorldSettled);
    // The game answers the sound engine whether a cutscene is being skipped.
    ASSERT_TRUE(TheSoundEngine().HasCutsceneSkipQuery());
    // The game start-up made is what the GUI reads.
    EXPECT_EQ(GuiGameView(), static_cast<IGuiGameView*>(gGame->guiView.get()));
    EXPECT_EQ(GuiGameView()->GetRadarRenderTarget(), gGame->localRenderTarget);

    // The script's switches reach what the rendering reads.
    app.showWater = false;
    EXPECT_FALSE(TWaterFrameValues::Capture().showWater);
    app.showWater = true;
    EXPECT_TRUE(TWaterFrameValues::Capture().showWater);
    app.disableTerrainNM = true;
    EXPECT_TRUE(AppTerrainValues()->DisableTerrainNM());
    app.disableTerrainNM = false;
    app.editorEnabled = 1;
    EXPECT_TRUE(TPostProcessValues::Capture().editorEnabled);
    app.editorEnabled = 0;
    app.Pause();
    EXPECT_TRUE(AppWaterValues()->Paused());
    app.UnPause();
    EXPECT_FALSE(AppWaterValues()->Paused());

    // The keyboard-and-mouse player aims with the weapon's own mouse direction, and scripts' objects turn
    // into weapons only when they are weapons.
    ASSERT_TRUE(HasMouseAim());
    ASSERT_TRUE(HasWeaponCast());
    {
        CActor carrier("");
        carrier.position.x = 40;
        CWeapon aimed("");
        aimed.owner = &carrier;
        app.cursorX = 17;
        app.cursorY = 400;
        CGameInput_Keyboard keyboard(*app.inputHost);
        EXPECT_EQ(keyboard.ComputeFireAngle(&aimed), aimed.GetDirectionToMouseCursor());
        EXPECT_EQ(WeaponFromScriptObject(&aimed), &aimed);
        EXPECT_EQ(WeaponFromScriptObject(&carrier), nullptr);
    }

    ShutdownApp();
    EXPECT_EQ(GuiGameView(), nullptr);
    EXPECT_EQ(AppRenderValues(), nullptr);
    EXPECT_EQ(AppWaterValues(), nullptr);
    EXPECT_EQ(AppTerrainValues(), nullptr);
    EXPECT_EQ(GameWaterValues(), nullptr);
    EXPECT_EQ(GameRenderValues(), nullptr);
    EXPECT_EQ(GameCollisionValues(), nullptr);
    EXPECT_EQ(GameTerrainValues(), nullptr);
    EXPECT_EQ(WorldSettledQuery(), nullptr);
}

TEST_F(ProgramTest, TheApplicationsShowWaterDecidesWhetherTheWaterDraws) {
    WriteUpdate("sea.lvl", "water {\n\tsunColor = 0.9 0.8 0.7\n\tseaFloorDeep = 0.1 0.2 0.3\n}\n");
    ASSERT_TRUE(StartProgram(nullptr));
    // The game's level setup colours the sea that the next frame draws.
    ASSERT_NE(gGame, nullptr);
    gGame->LoadLevelSetup("sea.lvl", 0.0f);
    // Nothing else draws on the device from here.
    StopLoadingScreen();
    StopRenderThread();
    HeadlessDeviceControl* control = HeadlessControl(ei.pd3dDevice);
    ASSERT_NE(control, nullptr);
    {
        // A cube of sea, drawn as the frame draws it: with the frame values taken from the providers.
        const std::int32_t sea = ei.eng->mats->AddScriptMaterial("water.mtl", "sea", "");
        SetLoaderMaterialTable({sea});
        CWaterNode water;
        const MeshPayload cube = CubePayload();
        const auto bytes = cube.Bytes();
        CByteReader in(bytes.data(), bytes.size());
        auto* mesh = new CTriangleMesh();
        mesh->AddRef();
        ASSERT_TRUE(mesh->LoadFromChunk(in));
        mesh->CreateBuffers();
        water.SetMesh(mesh);
        mesh->Release();
        water.Create();
        SetLoaderMaterialTable({});
        TRenderQueueEntry entry;
        entry.node = &water;
        for (bool show : {true, false, true}) {
            gApp->showWater = show;
            SetWaterFrameValues(TWaterFrameValues::Capture());
            ei.pd3dDevice->BeginScene();
            control->ClearLog();
            water.Render(0, &entry);
            // Shown, the water draws; hidden, the device hears nothing of it.
            const std::vector<D3DCallRecord> log = control->Log();
            ei.pd3dDevice->EndScene();
            std::size_t draws = 0;
            for (const D3DCallRecord& r : log) draws += r.call == D3DCall::DrawIndexedPrimitive ? 1 : 0;
            EXPECT_EQ(draws, show ? 1u : 0u) << show;
            EXPECT_EQ(log.empty(), !show) << show;
            std::vector<std::vector<float>> seaColours;
            for (const D3DCallRecord& r : log)
                if (r.call == D3DCall::SetPixelShaderConstantF && (r.index == 1 || r.index == 16))
                    seaColours.push_back(r.floats);
            if (show) {
                EXPECT_EQ(seaColours,
                          (std::vector<std::vector<float>>{{0.9f, 0.8f, 0.7f, 0.0f}, {0.1f, 0.2f, 0.3f, 0.0f}}));
            }
        }
        ei.eng->mats->Release(sea);
    }
    ShutdownApp();
}

TEST_F(ProgramTest, TheApplicationsDisableTerrainNMChangesTheTerrainsShader) {
    // One patch of layer 5, whose material has normal maps; without a game the terrain reads
    // "default.materials".
    writers::CookFile file;
    file.patches = {writers::CookSquarePatch(0, 0, 1000, 5)};
    const std::vector<std::uint8_t> cook = writers::BuildCook(file);
    WriteUpdate("level1.cook", std::string(cook.begin(), cook.end()));
    std::string layers;
    for (int i = 0; i < 5; ++i) layers += "l" + std::to_string(i) + " {\ntop = \"terrainSand\"\n}\n";
    layers += "l5 {\ntop = \"terrainGrass_dm\"\nside = \"terrainRock\"\n}\n";
    WriteUpdate("default.materials", layers);
    ASSERT_TRUE(StartProgram(nullptr));
    StopLoadingScreen();
    StopRenderThread();
    HeadlessDeviceControl* control = HeadlessControl(ei.pd3dDevice);
    ASSERT_NE(control, nullptr);
    {
        CTerrain terrain;
        std::unique_ptr<CTerrainCollision> second;
        ASSERT_TRUE(terrain.LoadCooked("missions\\level1.mis", second));
        CTerrainNode* patch = nullptr;
        std::vector<CSceneNode*> stack{terrain.root};
        while (!stack.empty() && patch == nullptr) {
            CSceneNode* node = stack.back();
            stack.pop_back();
            if (node == nullptr) continue;
            patch = dynamic_cast<CTerrainNode*>(node);
            stack.insert(stack.end(), node->children.begin(), node->children.end());
        }
        ASSERT_NE(patch, nullptr);
        TRenderQueueEntry entry;
        entry.flags = 0;
        D3DXMatrixIdentity(&entry.world);
        D3DXMatrixIdentity(&entry.invWorld);
        const auto shaderOfDraw = [&](bool disable) {
            gApp->disableTerrainNM = disable;
            control->ClearLog();
            ei.pd3dDevice->BeginScene();
            patch->Render(0, &entry);
            ei.pd3dDevice->EndScene();
            IDirect3DVertexShader9* shader = nullptr;
            for (const D3DCallRecord& r : control->Log())
                if (r.call == D3DCall::DrawIndexedPrimitive) shader = r.draw.vertexShader;
            return shader;
        };
        IDirect3DVertexShader9* full = shaderOfDraw(false);
        IDirect3DVertexShader9* simple = shaderOfDraw(true);
        ASSERT_NE(full, nullptr);
        ASSERT_NE(simple, nullptr);
        EXPECT_NE(full, simple);
        EXPECT_EQ(shaderOfDraw(false), full);
        ei.pd3dDevice->SetStreamSource(0, nullptr, 0, 0);
        ei.pd3dDevice->SetIndices(nullptr);
    }
    ShutdownApp();
}

TEST_F(ProgramTest, AWindowThatCannotBeMadeEndsStartUpAfterItsStep) {
    HeadlessSettings().createDeviceFailures = 100;
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_FALSE(ReachedMainLoop());
    EXPECT_EQ(LoadingNames(),
              (std::vector<std::string>{"  - LoadConfig", "  - texts loading", "- InitApp", "- InitWnd"}));
    auto boxes = HeadlessMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Could not create window");
    EXPECT_EQ(HeadlessWindowCount(), 0);
    EXPECT_EQ(gApp, nullptr);
}

TEST_F(ProgramTest, AnApplicationScriptLackingAGlobalEndsStartUpInTheExceptionBox) {
    WriteUpdate("app.sc", "CApp app;\nvoid AppInit() {}\nvoid AppTick() {}\n");
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_FALSE(ReachedMainLoop());
    auto boxes = HeadlessMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Catched exception!");
    EXPECT_EQ(boxes[0].type, MB_ICONWARNING);
    EXPECT_NE(boxes[0].text.find("Application tried to write to variable "), std::string::npos) << boxes[0].text;
    EXPECT_EQ(HeadlessWindowCount(), 0);
    EXPECT_EQ(HeadlessLastLeakReport(), std::vector<std::string>{});
}

TEST_F(ProgramTest, TheMissionOptionReachesTheSampleGameScript) {
    struct Case {
        const char* commandLine;
        const char* mission;  // what the game script asked to load
        const char* configuration;
    };
    const Case cases[] = {
        {"-m harbour", "harbour.sc", "harbour.msn"},
        {"stray -x 1 -m m2 -window", "m2.sc", "m2.msn"},
        // Without the option the main menu opens and no mission is asked for.
        {"", "", ""},
        {"-x mission01", "", ""},
    };
    // A mission the update folder adds (start-up refuses a name that finds no mission).
    WriteUpdate("m2.sc", "");
    for (const Case& c : cases) {
        const std::string seen = RunInChild(userData.Path() / "mission.txt", c.commandLine, [&c](std::ofstream& out) {
            if (!StartProgram(c.commandLine)) return 2;
            StopLoadingScreen();
            if (gGame == nullptr) return 3;
            out << gGame->pendingMission << '|' << gGame->navPointFileName;
            ShutdownApp();
            return HeadlessMessageBoxes().empty() ? 0 : 4;
        });
        EXPECT_EQ(seen, std::string(c.mission) + "|" + c.configuration) << c.commandLine;
    }
}

TEST_F(ProgramTest, TheSampleScriptsCompileTogetherAndABrokenOneIsShown) {
    const fs::path scripts = ProgramFolder() / "skerrowData" / "scripts";
    // As a start-up would, before anything registers the classes.
    ProvideScriptClasses();
    CheckAllScripts(scripts.string());
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
    EXPECT_EQ(ei.dirLoader, nullptr);

    // The same three scripts beside one that does not compile.
    WriteUpdate("broken.sc", "int x = ;\n");
    for (const char* name : {"app.sc", "game.sc", "cheats.sc"})
        fs::copy_file(scripts / name, ProgramFolder() / "update" / name, fs::copy_options::overwrite_existing);
    CheckAllScripts((ProgramFolder() / "update").string());
    auto boxes = HeadlessMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Catched exception!");
    EXPECT_NE(boxes[0].text.find("Ossel"), std::string::npos) << boxes[0].text;
    // The registries the classes made go as at the end of a run.
    ShutdownApp();
}

}  // namespace
}  // namespace skerrow::test
