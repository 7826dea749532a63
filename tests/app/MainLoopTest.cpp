// The main loop's frame on the fake clock: the time step and its sleeps, what a drawn frame queues and
// with which cameras, the camera pool, the shadow fit, and the frame's input and render-thread steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "FakeGameWorld.h"
#include "ReopeningMenu.h"
#include "app/App.h"
#include "app/AppServices.h"
#include "app/Multithreading.h"
#include "app/TimingRecord.h"
#include "core/RenderThread.h"
#include "input/KeyboardMouseInput.h"
#include "ossel/InterfaceImpl.h"
#include "ossel/Script.h"
#include "ossel/Types.h"
#include "particles/ZelmParticleNode.h"
#include "platform/input/XInput.h"
#include "platform/windows/WinUser.h"
#include "render/EngineFixture.h"
#include "render/FrameRendering.h"
#include "render/PostProcess.h"
#include "render/RenderCommand.h"
#include "render/ShadowMaster.h"
#include "render/TextureManager.h"
#include "scene/Camera.h"
#include "gui/GuiMenu.h"
#include "gui/GuiHost.h"
#include "platform/input/FakeInput.h"
#include "sound/ZelmSoundEngine.h"
#include "support/TempDir.h"
#include "UiSoundBank.h"
#include "writers/GlyphWriter.h"

namespace skerrow::test {
namespace {

// The frame's step as the game has always computed it: 1/60 in single precision.
constexpr double kStep = 0.01666666753590107;

// Keeps what a frame queued as one line per command, with the names of the frame's cameras, and deletes
// the commands unexecuted (which gives their camera references back).
class RecordingSink : public IRenderCommandSink {
public:
    void Push(std::unique_ptr<CRenderCommand> command) override {
        CRenderCommand* c = command.get();
        if (dynamic_cast<CSetTimeCommand*>(c)) {
            lines.push_back("set time");
        } else if (dynamic_cast<CBeginSceneCommand*>(c)) {
            lines.push_back("begin scene");
        } else if (dynamic_cast<CParticleFrameRenderCommand*>(c)) {
            lines.push_back("particle frame");
        } else if (auto* frame = dynamic_cast<CFrameRenderingData*>(c)) {
            std::string line = frame->levelMap ? "frame rendering data (level map)" : "frame rendering data";
            for (CCamera* camera : {frame->mainCamera, frame->shadowCamera, frame->reflectionCamera}) {
                line += ' ';
                line += camera ? camera->name : std::string("-");
                frameCameras.push_back(camera);
            }
            lines.push_back(line);
        } else if (dynamic_cast<CPostProcessRenderCommand*>(c)) {
            lines.push_back("post-process");
        } else if (auto* start = dynamic_cast<CStartEventRenderCommand*>(c)) {
            lines.push_back("start event " + start->name);
        } else if (dynamic_cast<CEndEventRenderCommand*>(c)) {
            lines.push_back("end event");
        } else if (auto* rect = dynamic_cast<C2DWireframeRectRenderCommand*>(c)) {
            char text[96];
            std::snprintf(text, sizeof text, "safe frame %g %g %g %g colour %08X", rect->x, rect->y, rect->width,
                          rect->height, static_cast<unsigned>(rect->colour));
            lines.push_back(text);
        } else if (auto* text = dynamic_cast<CTextRenderCommand*>(c)) {
            char head[64];
            std::snprintf(head, sizeof head, "text %d %d %g %g: ", text->x, text->y, text->r, text->a);
            lines.push_back(head + text->text);
        } else if (dynamic_cast<CEndSceneCommand*>(c)) {
            lines.push_back("end scene");
        } else if (dynamic_cast<CPresentRenderCommand*>(c)) {
            lines.push_back("present");
        } else {
            lines.push_back(std::string("other ") + typeid(*c).name());
        }
    }
    std::vector<std::string> lines;
    std::vector<CCamera*> frameCameras;
};

class MainLoopTest : public ::EngineTest {
protected:
    MainLoopTest() {
        width = 1280;
        height = 720;
    }

    void SetUp() override {
        ::EngineTest::SetUp();
        for (const char* fx : {"shadowShader", "genericDepth"}) Write(std::string("shaders/") + fx + ".fx", kPlainFx);
        Write("materials/shadow.mtl", "shader = \"shadowShader\"\npass {\n}\n");
        Write("materials/genericDepthSolid.mtl", "shader = \"genericDepth\"\npass {\n}\n");
        StartEngine();
        device->EndScene();
        inScene = false;
        engine->CreateReflectionTarget();
        app.engine = std::move(engine);

        EnableTestClock(1000000000);
        gApp = &app;
        previousSink_ = SetRenderCommandSink(&sink);
        game.camera = std::make_unique<CCameraTarget>();
        auto* camera = static_cast<CCameraTarget*>(game.camera.get());
        camera->eye = D3DXVECTOR3(0, -1000, 1000);
        camera->target = D3DXVECTOR3(0, 0, 0);
        game.view.distance = 1000.0f;
        SetGameWorld(&game);
        ResetFakeXInputPads();
        ei.gameTime = 0.0;
        ei.realTimer.Reset(0.0);
        ei.realTime = 0.0;
        ei.shadowScale = 3.0f;
        app.ResetFrameClocks();
    }

    void TearDown() override {
        SetGameWorld(nullptr);
        SetRenderCommandSink(previousSink_);
        gApp = nullptr;
        DisableTestClock();
        ei.mainCamera = nullptr;
        ei.cams.clear();
        ei.gameTime = 0.0;
        ei.gameTimeDelta = 0.0;
        ei.shadowScale = 3.0f;
        for (auto& query : ei.queries) query.Reset();
        ei.currentQuery = 0;
        app.cameraPool.ReleasePoolCameras();
        app.reflectionCamera.reset();
        app.mouseCursor.reset();
        engine = std::move(app.engine);
        ResetFakeXInputPads();
        ::EngineTest::TearDown();
    }

    // One frame that took `seconds` before the loop asked the clock.
    void Frame(double seconds = 0.005) {
        AdvanceTestClock(seconds);
        sink.lines.clear();
        sink.frameCameras.clear();
        app.RunFrame();
    }

    CApp app;
    FakeGameWorld game;
    RecordingSink sink;

private:
    IRenderCommandSink* previousSink_ = nullptr;
};

// Frames of 5 ms each step 1/60 s and sleep the 11 whole milliseconds to it; a slow frame, the speed and
// the pause change the step as the smoothing and the clamp say; the script sees the step ei has.
TEST_F(MainLoopTest, TheTimeStepOnTheFakeClock) {
    ossel::CScript* script = nullptr;
    TVirtualMachineHolder holder;
    CreateVirtualMachine(&holder);
    gVirtualMachineHolder = &holder;
    if (!ossel::CTypes::Void) ossel::CreateBasicTypes();
    script = loadScript1(nullptr, "app.sc",
                         "float time;\nfloat timeDelta;\nfloat realTimeDelta;\nint ticks = 0;\n"
                         "void AppTick() { ticks = ticks + 1; }\n");
    app.appScript.reset(script);

    double expectedTime = 0.0;
    for (int i = 0; i < 100; ++i) {
        const std::uint64_t slept = TestClockSleptMilliseconds();
        Frame(0.005);
        ASSERT_EQ(ei.gameTimeDelta, kStep) << "frame " << i;
        ASSERT_EQ(TestClockSleptMilliseconds() - slept, 11u) << "frame " << i;
        expectedTime += kStep;
    }
    EXPECT_DOUBLE_EQ(ei.gameTime, expectedTime);
    EXPECT_EQ(game.time, static_cast<float>(ei.gameTime));
    EXPECT_EQ(game.ticks.size(), 100u);
    EXPECT_EQ(script->GetGlobal("ticks"), ossel::Slot{100});

    auto global = [&](const char* name) { return ossel::SlotToFloat(script->GetGlobal(name)); };
    EXPECT_EQ(global("time"), static_cast<float>(ei.gameTime));
    EXPECT_EQ(global("timeDelta"), static_cast<float>(ei.gameTimeDelta));
    // 5 ms of work and the 11 ms slept.
    EXPECT_FLOAT_EQ(global("realTimeDelta"), 0.016f);
    EXPECT_FLOAT_EQ(static_cast<float>(ei.realTimeDelta), 0.016f);
    EXPECT_EQ(global("realTimeDelta"), app.realTimeDelta);

    // Half a second is clamped to 0.04 and smoothed away by the 5 ms frames: one step, no sleep.
    std::uint64_t slept = TestClockSleptMilliseconds();
    double before = ei.gameTime;
    Frame(0.5);
    EXPECT_EQ(ei.gameTimeDelta, kStep);
    EXPECT_DOUBLE_EQ(ei.gameTime - before, kStep);
    EXPECT_EQ(TestClockSleptMilliseconds(), slept);

    // Any speed but exactly 1 scales the step: fast forward and slow motion alike.
    for (const float speed : {2.0f, 0.5f, 0.25f, 1.0f}) {
        app.speed = speed;
        before = ei.gameTime;
        Frame();
        EXPECT_DOUBLE_EQ(ei.gameTimeDelta, speed * kStep) << speed;
        EXPECT_DOUBLE_EQ(ei.gameTime - before, speed * kStep) << speed;
        EXPECT_EQ(game.time, static_cast<float>(ei.gameTime)) << speed;
    }

    // Paused: no step, no game tick, no physics; the application script still ticks. A menu-only mission
    // keeps the GUI step from lifting a pause that no menu asks for.
    game.menuOnlyMission = true;
    app.paused = 1;
    const std::size_t ticks = game.ticks.size();
    const std::size_t physics = game.physicsSteps.size();
    before = ei.gameTime;
    Frame();
    EXPECT_EQ(ei.gameTimeDelta, 0.0);
    EXPECT_EQ(ei.gameTime, before);
    EXPECT_EQ(game.ticks.size(), ticks);
    EXPECT_EQ(game.physicsSteps.size(), physics);
    EXPECT_EQ(script->GetGlobal("ticks"), ossel::Slot{106}) << "one tick for each of the 106 frames";
    EXPECT_EQ(global("timeDelta"), 0.0f);
    app.paused = 0;
    game.menuOnlyMission = false;

    app.appScript.reset();
    DestroyVirtualMachine();
    gVirtualMachineHolder = nullptr;
}

// The step is the mean of the recent raw steps without the largest: 20 frames of 20 ms step 20 ms and
// sleep nothing; a 10 ms frame after them steps (10 + 18 x 20) / 19 ms and sleeps the whole milliseconds
// up to it.
TEST_F(MainLoopTest, TheStepSmoothsOverTheRecentFramesLeavingOutTheLargest) {
    for (int i = 0; i < 20; ++i) {
        const std::uint64_t slept = TestClockSleptMilliseconds();
        Frame(0.02);
        ASSERT_NEAR(ei.gameTimeDelta, 0.02, 1e-9) << i;
        ASSERT_EQ(TestClockSleptMilliseconds(), slept) << i;
    }
    const std::uint64_t slept = TestClockSleptMilliseconds();
    Frame(0.01);
    EXPECT_NEAR(ei.gameTimeDelta, (0.01 + 18 * 0.02) / 19, 1e-9);
    EXPECT_EQ(TestClockSleptMilliseconds() - slept, 9u);
}

// The frame's commands in order, the safe frames at 1280x720 and the three cameras of the frame.
TEST_F(MainLoopTest, ADrawnFrameQueuesItsCommandsWithTheFrameCameras) {
    app.safe = true;
    auto* cursor = new TPreloadedTexture;
    cursor->width = 64;
    cursor->height = 64;
    cursor->owned = true;
    app.mouseCursor.reset(RegisterLocalTexture(cursor));
    SetCursorPos(200, 100);
    Frame();
    ASSERT_EQ(sink.lines.size(), 12u);
    const std::vector<std::string> expected = {
        "set time",
        "begin scene",
        "particle frame",
        "frame rendering data main shadows reflections",
        "post-process",
        "start event guiRendering",
        "end event",
        sink.lines[7],  // the cursor, a GUI rectangle
        "safe frame 96 54 1088 612 colour 80FFFFFF",
        "safe frame 64 36 1152 648 colour 80FFFFFF",
        "end scene",
        "present",
    };
    EXPECT_NE(sink.lines[7].find("CGUIRectangleRenderCommand"), std::string::npos) << sink.lines[7];
    EXPECT_EQ(sink.lines, expected);
    EXPECT_EQ(game.sunLightUpdates, 1);
    EXPECT_EQ(game.preRenders, 1);
    for (ETiming phase : {ETiming::UpdateScene, ETiming::PreprocessScene, ETiming::Render})
        EXPECT_NE(Timing(phase).lastSample, TTimingRecord::kNoSample);
}

// A frame that is not drawn (the game time is below the advance-time target) queues nothing and gives
// the main copy back at once.
TEST_F(MainLoopTest, AnUndrawnFrameQueuesNothingAndReleasesTheMainCopy) {
    app.advanceTimeTarget = 100.0f;
    Frame();
    EXPECT_TRUE(app.skipRendering);
    EXPECT_TRUE(sink.lines.empty());
    ASSERT_EQ(app.cameraPool.Size(), 1u);
    EXPECT_EQ(app.cameraPool.At(0)->GetPoolRefs(), 0);
    EXPECT_EQ(app.cameraPool.At(0)->name, "main");
    EXPECT_EQ(game.preRenders, 0);
}

// Pool copies are reused by kind from frame to frame; a copy no frame took for 31 frames is gone.
TEST_F(MainLoopTest, PoolCopiesServeTheirKindAndIdleOnesAreDeleted) {
    Frame();
    ASSERT_EQ(sink.frameCameras.size(), 3u);
    const std::vector<CCamera*> first = sink.frameCameras;
    EXPECT_EQ(first[0]->GetType(), game.camera->GetType());
    EXPECT_NE(dynamic_cast<CCameraShadow*>(first[1]), nullptr);
    EXPECT_NE(dynamic_cast<CCameraDescent*>(first[2]), nullptr);
    EXPECT_NE(dynamic_cast<CShadowEvaluator*>(first[1]->evaluator.get()), nullptr);
    EXPECT_NE(dynamic_cast<CReflectionEvaluator*>(first[2]->evaluator.get()), nullptr);
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_EQ(sink.frameCameras, first);
        EXPECT_EQ(app.cameraPool.Size(), 3u);
    }

    // Without a main camera nothing takes the copies.
    game.camera.reset();
    ei.mainCamera = nullptr;
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(app.cameraPool.Size(), 3u);
    Frame();
    EXPECT_EQ(app.cameraPool.Size(), 0u);
}

// The shadow-fit factor follows the game camera's distance by band and keeps its value between bands; a
// high camera sees far.
TEST_F(MainLoopTest, TheShadowFitAndTheClipPlanesFollowTheGameCamera) {
    struct Case {
        float distance;
        float factor;
    };
    const Case cases[] = {{1000, 3.0f}, {2000, 6.0f}, {1400, 6.0f}, {5000, 12.0f}, {2900, 12.0f}, {1300, 3.0f}};
    for (const Case& c : cases) {
        game.view.distance = c.distance;
        Frame();
        EXPECT_EQ(ei.shadowScale, c.factor) << c.distance;
    }

    auto* camera = static_cast<CCameraTarget*>(game.camera.get());
    EXPECT_EQ(camera->nearPlane, 50.0f);
    EXPECT_EQ(camera->farPlane, 20000.0f);
    camera->eye = D3DXVECTOR3(0, -1000, 6000);
    Frame();
    EXPECT_EQ(camera->nearPlane, 200.0f);
    EXPECT_EQ(camera->farPlane, 100000.0f);
}

// The GPU wait ring: each frame makes a query; numQuerries frames later it is waited for. Values beyond
// the ten slots are clamped, negative ones turn the wait off.
TEST_F(MainLoopTest, TheGpuWaitRingStaysWithinItsTenSlots) {
    app.numQuerries = 3;
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(ei.currentQuery, 5 % 3);
    int held = 0;
    for (auto& query : ei.queries) held += query ? 1 : 0;
    EXPECT_EQ(held, 2);

    app.numQuerries = 1000;
    for (int i = 0; i < 25; ++i) Frame();
    EXPECT_GE(ei.currentQuery, 0);
    EXPECT_LT(ei.currentQuery, EngInterface::kQueryRingSize);

    app.numQuerries = -4;
    const std::int32_t current = ei.currentQuery;
    Frame();
    EXPECT_EQ(ei.currentQuery, current);
}

// A script's label is drawn as text: a '%' in it is a character, not a format. Four black copies outline
// the label, centred 10 pixels above the point; the point itself is drawn at three sizes.
TEST_F(MainLoopTest, DebugLabelsAreTextOutlinedAboveThePoint) {
    const auto file = writers::WriteGlyphFile(writers::MonospaceGlyphSpec(5, 10, 256));
    auto font = std::make_unique<CBitmapFont>();
    ASSERT_TRUE(ParseGlyphFile(file.data(), file.size(), font->glyphTable));
    app.fonts.push_back(std::move(font));
    Frame();
    ei.mainCamera = game.camera.get();
    sink.lines.clear();

    const std::string label = "50%s done %n";  // 12 characters of 5 pixels: half width 30
    app.RenderPoint(0, 0, 0, label, 3.0f, static_cast<std::int32_t>(0x80FF0000u));
    std::vector<std::string> texts;
    int points = 0;
    for (const std::string& line : sink.lines) {
        if (line.rfind("text ", 0) == 0) texts.push_back(line);
        if (line.find("CPointRenderCommand") != std::string::npos) ++points;
    }
    EXPECT_EQ(points, 3);
    ASSERT_EQ(texts.size(), 5u);
    int x[5], y[5];
    float r[5], a[5];
    for (int i = 0; i < 5; ++i) {
        char rest[64] = {};
        ASSERT_EQ(std::sscanf(texts[static_cast<std::size_t>(i)].c_str(), "text %d %d %g %g: %63[^\n]", &x[i], &y[i],
                              &r[i], &a[i], rest),
                  5);
        EXPECT_EQ(std::string(rest), label);
        EXPECT_FLOAT_EQ(a[i], 128.0f / 255.0f);
        EXPECT_FLOAT_EQ(r[i], i < 4 ? 0.0f : 1.0f);
    }
    const int dx[5] = {0, 0, -1, 1, 0}, dy[5] = {-1, 1, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(x[i] - x[4], dx[i]) << i;
        EXPECT_EQ(y[i] - y[4], dy[i]) << i;
    }
    // The centre of the screen, where the point is, less half the label and 10 pixels.
    EXPECT_EQ(x[4], 640 - 30);
    EXPECT_EQ(y[4], 360 - 10);
    app.fonts.clear();
}

// The frame-rate display keeps the last 120 rates and shows their median, while ShowFPS is on.
TEST_F(MainLoopTest, TheFrameRateIsTheMedianOfTheLastRates) {
    const auto file = writers::WriteGlyphFile(writers::MonospaceGlyphSpec(5, 10, 256));
    auto font = std::make_unique<CBitmapFont>();
    ASSERT_TRUE(ParseGlyphFile(file.data(), file.size(), font->glyphTable));
    app.fonts.push_back(std::move(font));
    sink.lines.clear();
    for (double step : {0.02, 0.01, 0.04}) {
        ei.realTimeDelta = step;
        app.DrawFrameRate(0);
    }
    EXPECT_FLOAT_EQ(app.frameRate, 50.0f);
    EXPECT_TRUE(sink.lines.empty());

    app.ShowFPS();
    ei.realTimeDelta = 0.01;
    app.DrawFrameRate(0);
    EXPECT_FLOAT_EQ(app.frameRate, 100.0f);  // 25, 50, 100, 100: the entry at 4 / 2
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_NE(sink.lines[0].find("025.00  -  100.00  ( 100.00 fps = 10.00 ms)"), std::string::npos) << sink.lines[0];
    EXPECT_NE(sink.lines[1].find("fps: 100.00"), std::string::npos) << sink.lines[1];

    for (int i = 0; i < 200; ++i) app.DrawFrameRate(1);
    EXPECT_EQ(app.frameRateCount, CApp::kFrameRates);
    EXPECT_EQ(sink.lines.size(), 2u + 200u);
    app.fonts.clear();
}

// Every phase of a drawn frame leaves one sample in its record; the two records no phase fills stay empty.
TEST_F(MainLoopTest, EachPhaseIsTimedIntoItsRecord) {
    std::int32_t before[kTimingRecordCount];
    for (std::int32_t i = 0; i < kTimingRecordCount; ++i) before[i] = gTimingRecords[i].writePosition;
    Frame();
    for (std::int32_t i = 0; i < kPerformanceBars; ++i)
        EXPECT_EQ(gTimingRecords[i].writePosition, (before[i] + 1) % TTimingRecord::kSamples) << gTimingRecords[i].name;
    for (ETiming never : {ETiming::ActorTick, ETiming::ControllerTick})
        EXPECT_EQ(Timing(never).sampleCount, 0) << Timing(never).name;
}

// While F6 is held the frame shows the whole level from above through an orthographic camera that lives
// for that frame only; the frame is the level map.
TEST_F(MainLoopTest, HoldingF6ShowsTheLevelFromAbove) {
    ResetFakeInputHardware();
    static int window;
    gKeyboardMouseInput.Create(reinterpret_cast<HWND>(&window), false, false, false, false, false);
    FakeInputHardware().keyboard.Press(0x40);
    Frame();
    ASSERT_EQ(sink.frameCameras.size(), 3u);
    EXPECT_EQ(sink.lines[3], "frame rendering data (level map) main shadows reflections");
    const CCamera* copy = sink.frameCameras[0];
    EXPECT_EQ(copy->parallelHalfWidth, 5000.0f);
    EXPECT_EQ(copy->parallelHalfHeight, 4000.0f);
    EXPECT_EQ(copy->nearPlane, 1000.0f);
    EXPECT_EQ(copy->farPlane, 20000.0f);
    EXPECT_EQ(ei.mainCamera, nullptr);
    EXPECT_EQ(game.cameraUpdates, 0);

    FakeInputHardware().keyboard.Up(0x40);
    Frame();
    EXPECT_EQ(sink.lines[3], "frame rendering data main shadows reflections");
    EXPECT_EQ(game.cameraUpdates, 1);
    gKeyboardMouseInput.Release();
    ResetFakeInputHardware();
}

// The reflection camera follows the main camera with 0.9 of its focal distance; switching reflections
// off deletes it and the frame has none.
TEST_F(MainLoopTest, TheReflectionCameraFollowsTheMainCamera) {
    game.camera->SetFocalDistance(2.5f);
    Frame();
    ASSERT_TRUE(app.reflectionCamera);
    EXPECT_EQ(app.reflectionCamera->focalDistance, 2.5f * 0.8999999761581421f);
    ei.reflectionsOff = 1;
    Frame();
    ei.reflectionsOff = 0;
    EXPECT_FALSE(app.reflectionCamera);
    EXPECT_EQ(sink.lines[3], "frame rendering data main shadows -");
}

// The frame clears the names of the cues started since the last frame: a cue refused as already started
// in one frame starts in the next, and music with a callback is told of its end only when it ends.
TEST_F(MainLoopTest, EachFrameLetsTheCuesOfTheLastFrameStartAgain) {
    // The engine's cues point at the callbacks: it is shut down before they go, also on a failed check.
    CSoundCueDestroyCallback first, second;
    const UiSoundBank bank("xgs 1\nchannels 2\nvariable SpeedOfSound 343.5\ncategory UISounds\ncategory Music\n",
                           "xsb 1\ncue MenuMove UISounds 0.5\ncue Theme Music loop release 2\n");
    ASSERT_TRUE(bank.Started());
    ZelmSoundEngine& sound = TheSoundEngine();

    EXPECT_GE(sound.PlayCueByName("UI:MenuMove", false, nullptr, false), 0);
    EXPECT_EQ(sound.PlayCueByName("UI:MenuMove", false, nullptr, false), ZelmSoundEngine::kAlreadyStarted);
    const std::int32_t theme = sound.PlayMusicWithCallback("UI:Theme", &first);
    ASSERT_GE(theme, 0);
    EXPECT_EQ(first.destroyed, 0);

    Frame();
    EXPECT_EQ(sound.StartedCueNames(), std::vector<std::string>{});
    EXPECT_GE(sound.PlayCueByName("UI:MenuMove", false, nullptr, false), 0);
    // The same music started again in the next frame plays too: its callback hears of no end yet.
    const std::int32_t again = sound.PlayMusicWithCallback("UI:Theme", &second);
    EXPECT_GE(again, 0);
    EXPECT_EQ(second.destroyed, 0);
    Frame();
    EXPECT_EQ(first.destroyed, 0);
    EXPECT_EQ(second.destroyed, 0);

    // Its end is reported by the frame after it stopped.
    ASSERT_EQ(sound.StopCue(theme, true), 0);
    Frame();
    EXPECT_EQ(first.destroyed, 1);
    EXPECT_EQ(second.destroyed, 0);
}

class GuiStepTest : public MainLoopTest {
protected:
    void SetUp() override {
        MainLoopTest::SetUp();
        SetGuiHost(&app);
    }
    void TearDown() override {
        app.menus.clear();
        app.modalMenu = nullptr;
        SetGuiHost(nullptr);
        MainLoopTest::TearDown();
    }
    CGuiMenu* AddMenu(bool modal, bool pauses) {
        auto* menu = new CGuiMenu();
        menu->modal = modal;
        menu->needsTheGamePausedIfItHasInput = pauses;
        app.menus.emplace_back(menu);
        return menu;
    }
};

// The newest modal menu is the modal one and the pause follows its wish, unless the mission is a menu-only one;
// menus marked deleted leave the list; every other menu's first focusable leaf takes the focus.
TEST_F(GuiStepTest, TheModalMenuThePauseAndTheDeletedMenus) {
    Frame();
    EXPECT_EQ(app.modalMenu, nullptr);
    EXPECT_EQ(app.paused, 0);

    CGuiMenu* plain = AddMenu(false, true);
    CGuiMenu* older = AddMenu(true, false);
    CGuiMenu* newer = AddMenu(true, true);
    auto* leaf = new CGuiObject();
    leaf->canGetFocus = true;
    plain->AddChild(leaf);
    Frame();
    EXPECT_EQ(app.modalMenu, newer);
    EXPECT_EQ(app.paused, 1);
    EXPECT_EQ(plain->GetFocusedObject(), leaf);

    // The modal menu goes: the older one is modal from the next frame, and it lets the game run.
    newer->deleted = true;
    Frame();
    EXPECT_EQ(app.menus.size(), 2u);
    EXPECT_EQ(app.modalMenu, nullptr);
    Frame();
    EXPECT_EQ(app.modalMenu, older);
    EXPECT_EQ(app.paused, 0);

    // A menu-only mission keeps the pause as it is.
    older->needsTheGamePausedIfItHasInput = true;
    game.menuOnlyMission = true;
    Frame();
    EXPECT_EQ(app.paused, 0);
}

// A deleted menu that opens a menu as it goes: the old one is destroyed once, the new one is listed once
// after the survivors, and the next frame walks a whole list.
TEST_F(GuiStepTest, AMenuOpenedWhileADeletedOneGoesJoinsTheListOnce) {
    int destroyed = 0;
    auto* doomed = new ReopeningMenu(app, destroyed);
    app.menus.emplace_back(doomed);
    CGuiMenu* kept = AddMenu(false, false);
    doomed->deleted = true;
    Frame();
    EXPECT_EQ(destroyed, 1);
    ASSERT_EQ(app.menus.size(), 2u);
    EXPECT_EQ(app.menus[0].get(), kept);
    EXPECT_EQ(app.menus[1].get(), ReopeningMenu::opened);
    Frame();
    EXPECT_EQ(app.menus.size(), 2u);
    EXPECT_EQ(destroyed, 1);
    app.menus.clear();  // the opened menu counts into this test's variable
    EXPECT_EQ(destroyed, 101);
}

// Menus draw between the "guiRendering" events in list order; hud-less, only the modal ones draw.
TEST_F(GuiStepTest, MenusDrawBetweenTheGuiEvents) {
    for (bool modal : {false, true}) AddMenu(modal, false)->borderWidth = 1;
    auto drawnBetweenEvents = [this] {
        Frame();
        std::vector<std::string> drawn;
        bool inside = false;
        for (const std::string& line : sink.lines) {
            if (line == "end event") inside = false;
            if (inside) drawn.push_back(line);
            if (line == "start event guiRendering") inside = true;
        }
        return drawn.size();
    };
    EXPECT_EQ(drawnBetweenEvents(), 2u);
    app.hudLess = true;
    EXPECT_EQ(drawnBetweenEvents(), 1u);
    app.hudLess = false;
}

class FrameInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFakeXInputPads();
        EnableTestClock(1000000000);
        ei.realTimer.Reset(10.0);
        SetGameWorld(&game);
    }
    void TearDown() override {
        SetGameWorld(nullptr);
        DisableTestClock();
        ResetFakeXInputPads();
        SetRenderThreadSwitch(true);
    }
    CApp app;
    FakeGameWorld game;
};

// Each player slot reads the pad the controller map names; a map entry outside the four pads reads as
// a disconnected pad.
TEST_F(FrameInputTest, EachSlotReadsThePadTheControllerMapNames) {
    FakeXInputPad(2).PlugIn().wButtons = 0x1000;  // A
    FakeXInputPad(0).PlugIn();
    app.controllerMap = {2, 0, 7, -1};
    app.UpdateControllers();
    EXPECT_TRUE(app.padRecords[0].isConnected);
    EXPECT_EQ(app.padRecords[0].xboxA, 2);
    EXPECT_TRUE(app.padRecords[1].isConnected);
    EXPECT_EQ(app.padRecords[1].xboxA, 0);
    EXPECT_FALSE(app.padRecords[2].isConnected);
    EXPECT_FALSE(app.padRecords[3].isConnected);
    app.UpdateControllers();
    EXPECT_EQ(app.padRecords[0].xboxA, 1);
    FakeXInputPad(2).Unplug();
    app.UpdateControllers();
    EXPECT_FALSE(app.padRecords[0].isConnected);
    EXPECT_EQ(app.padRecords[0].xboxA, 0);
}

// Vibration: the strongest running request per motor; one ending exactly now still runs, an ended one
// is dropped; the pause stills both motors.
TEST_F(FrameInputTest, VibrationFollowsTheRunningRequestsOnTheGameClock) {
    game.time = 2.0f;
    FakeXInputPad(0).PlugIn();
    FakeXInputPad(1).PlugIn();
    app.leftMotorRequests[1] = {{40000, 2.0f}, {50000, 1.5f}, {100, 3.0f}};
    app.rightMotorRequests[1] = {{7, 2.5f}};
    app.UpdateFrameInput();
    EXPECT_EQ(FakeXInputPad(1).vibration.wLeftMotorSpeed, 40000);
    EXPECT_EQ(FakeXInputPad(1).vibration.wRightMotorSpeed, 7);
    EXPECT_EQ(app.leftMotorRequests[1].size(), 2u);

    game.time = 2.5f;
    app.UpdateFrameInput();
    EXPECT_EQ(FakeXInputPad(1).vibration.wLeftMotorSpeed, 100);

    app.paused = 1;
    app.UpdateFrameInput();
    EXPECT_EQ(FakeXInputPad(1).vibration.wLeftMotorSpeed, 0);
    EXPECT_EQ(FakeXInputPad(1).vibration.wRightMotorSpeed, 0);
    EXPECT_EQ(FakeXInputPad(0).vibrationSets, 3);
}

// The mouse buttons answer nothing just after activation or while the window is inactive; the cursor is
// taken relative to the client area.
TEST_F(FrameInputTest, TheCursorAndTheQuietMouseAfterActivation) {
    SetCursorPos(30, 40);
    app.activationTime = 9.95;
    app.mouseLB = 2;
    app.UpdateFrameInput();
    EXPECT_EQ(app.cursorX, 30);
    EXPECT_EQ(app.cursorY, 40);
    EXPECT_TRUE(app.cursorMoved);
    EXPECT_EQ(app.mouseLB, -1);
    app.UpdateFrameInput();
    EXPECT_FALSE(app.cursorMoved);
    EXPECT_EQ(app.previousCursorX, 30);
}

// The script's mouse buttons step 2 (just pressed), 1 (held), -2 (just released), -1 (up); the wheel
// gives only its direction.
TEST_F(FrameInputTest, MouseButtonsAndTheWheelAsScriptsSeeThem) {
    ResetFakeInputHardware();
    static int window;
    gKeyboardMouseInput.Create(reinterpret_cast<HWND>(&window), false, false, false, false, false);
    TFakeMouse& mouse = FakeInputHardware().mouse;
    struct Step {
        bool left, right;
        LONG wheel;
        std::int32_t lb, rb, wheelSeen;
    };
    const Step steps[] = {
        {true, false, 240, 2, -1, 1},
        {true, true, -120, 1, 2, -1},
        {false, true, 0, -2, 1, 0},
        {false, false, 0, -1, -2, 0},
    };
    for (const Step& step : steps) {
        mouse.Button(0, step.left);
        mouse.Button(1, step.right);
        mouse.wheel = step.wheel;
        app.UpdateFrameInput();
        EXPECT_EQ(app.mouseLB, step.lb);
        EXPECT_EQ(app.mouseRB, step.rb);
        EXPECT_EQ(app.mouseMB, -1);
        EXPECT_EQ(app.mouseWheel, step.wheelSeen);
    }
    gKeyboardMouseInput.Release();
    ResetFakeInputHardware();
}

// Threaded rendering switches only while the setting allows; the editor switches a running thread off
// and back on when it ends, and leaves a thread that was off alone.
TEST_F(FrameInputTest, TheRenderThreadToggleAndTheEditorsMemory) {
    gApp = &app;
    app.multithreadedRendering = false;
    EXPECT_FALSE(app.ToggleRenderingThread());
    EXPECT_TRUE(app.renderThreadState);
    app.multithreadedRendering = true;

    EXPECT_FALSE(app.ToggleRenderingThread());
    EXPECT_FALSE(app.renderThreadState);
    EXPECT_FALSE(RenderThreadSwitch());
    EXPECT_TRUE(app.ToggleRenderingThread());
    EXPECT_TRUE(RenderThreadSwitch());

    app.editorEnabled = 1;
    app.FollowEditorWithRenderThread();
    EXPECT_FALSE(app.renderThreadState);
    EXPECT_EQ(app.editorRenderThreadMemory, 1);
    // While the editor runs the thread cannot be switched back on.
    EXPECT_FALSE(app.ToggleRenderingThread());
    EXPECT_FALSE(app.renderThreadState);
    app.FollowEditorWithRenderThread();
    EXPECT_FALSE(app.renderThreadState);
    app.editorEnabled = 0;
    app.FollowEditorWithRenderThread();
    EXPECT_TRUE(app.renderThreadState);
    EXPECT_EQ(app.editorRenderThreadMemory, -1);

    // Entering with the thread off remembers that and leaves it off on leaving.
    app.ToggleRenderingThread();
    app.editorEnabled = 1;
    app.FollowEditorWithRenderThread();
    EXPECT_EQ(app.editorRenderThreadMemory, 0);
    app.editorEnabled = 0;
    app.FollowEditorWithRenderThread();
    EXPECT_FALSE(app.renderThreadState);
    gApp = nullptr;
}

// The frame-rate ring is sorted with the float comparator; the double one sorts the same way. Values
// that are not numbers go last, so the comparison stays an order whatever the array holds.
TEST(SortComparators, AscendingWithNumbersBeforeWhatIsNotANumber) {
    const float nanF = std::nanf("");
    std::vector<float> floats = {3.0f, nanF, -1.0f, 60.0f, nanF, 3.0f, -0.0f, 0.5f};
    std::qsort(floats.data(), floats.size(), sizeof(float), CompareFloats);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_FALSE(std::isnan(floats[i])) << i;
    EXPECT_TRUE(std::is_sorted(floats.begin(), floats.begin() + 6));
    EXPECT_EQ(floats.front(), -1.0f);
    EXPECT_EQ(floats[5], 60.0f);
    EXPECT_TRUE(std::isnan(floats[6]) && std::isnan(floats[7]));

    std::vector<double> doubles = {2.5, std::nan(""), -7.0, 1e300, 2.5};
    std::qsort(doubles.data(), doubles.size(), sizeof(double), CompareDoubles);
    EXPECT_EQ((std::vector<double>(doubles.begin(), doubles.begin() + 4)),
              (std::vector<double>{-7.0, 2.5, 2.5, 1e300}));
    EXPECT_TRUE(std::isnan(doubles.back()));
    const double one = 1.0, two = 2.0;
    EXPECT_EQ(CompareDoubles(&one, &two), -1);
    EXPECT_EQ(CompareDoubles(&two, &one), 1);
    EXPECT_EQ(CompareDoubles(&one, &one), 0);
}

}  // namespace
}  // namespace skerrow::test
