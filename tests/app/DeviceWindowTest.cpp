// The window and the device: the display-mode list, the mode choice, the six-attempt ladder of InitWnd
// with its fallbacks and its final message box, the device's present parameters, activation and the
// device reset, and the application's shutdown of window and device.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ReopeningMenu.h"
#include "app/App.h"
#include "app/DeviceWindow.h"
#include "app/LoadingMenus.h"
#include "app/Multithreading.h"
#include "core/LogFile.h"
#include "core/RenderThread.h"
#include "platform/d3d/D3D9Headless.h"
#include "scene/EngInterface.h"
#include "support/CallLog.h"
#include "support/ScopedUserFolder.h"

namespace skerrow::test {
namespace {

// rfind searching from position 0 can only match at the very start, so this keeps the captured
// texts that begin with the prefix.
std::vector<std::string> LinesStartingWith(const CLogCapture& log, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& text : log.Texts())
        if (text.rfind(prefix, 0) == 0) out.push_back(text);
    return out;
}

// Each test starts from fresh headless settings and windows, with leak printing and message-box
// printing off. It gets a new CApp published as gApp with its fixed settings applied. TearDown
// deletes whatever gApp still points to, which runs the application's shutdown, and then puts back
// the chosen resolution, the retry setting and the headless state.
class DeviceWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessSettings();
        HeadlessSettings().printLeaks = false;
        ResetHeadlessWindows();
        HeadlessWindows().printMessageBoxes = false;
        // The lost-device test depends on this limit, because it counts exactly three creation
        // tries before the attempt gives up.
        DeviceLostRetry() = TDeviceLostRetry{3, 0};
        app = new CApp();
        gApp = app;
        app->ApplyFixedSettings();
    }

    void TearDown() override {
        // A test that deletes the application itself sets gApp to null, which keeps it from being
        // deleted a second time here.
        if (gApp != nullptr) {
            delete gApp;  // the application's own shutdown
            gApp = nullptr;
        }
        gChosenResolution = {1280, 720};
        DeviceLostRetry() = TDeviceLostRetry{};
        ResetHeadlessWindows();
        ResetHeadlessSettings();
    }

    // The headless control of the device currently published in ei, used to read the device's call
    // log and to set its state.
    HeadlessDeviceControl* Control() { return HeadlessControl(ei.pd3dDevice); }

    // InitWnd saves the profile when it changes the stored resolution.
    ScopedUserFolder userFolder;
    CApp* app = nullptr;
};

TEST_F(DeviceWindowTest, ModesNarrowerThan1024AndRepeatsAtOtherRatesAreNotListed) {
    TDeviceWindow& record = *app->deviceWindow;
    ASSERT_TRUE(SUCCEEDED(EnumerateDisplayModes(record)));
    std::vector<std::pair<int, int>> listed;
    for (const TResolution& r : app->resolutions) listed.emplace_back(r.width, r.height);
    // Only modes at least 1024 wide are listed, and each size appears once even when the adapter
    // offers it at several refresh rates.
    const std::vector<std::pair<int, int>> expected{{1024, 768}, {1280, 720}, {1280, 1024}, {1600, 900}, {1920, 1080}};
    EXPECT_EQ(listed, expected);
    std::vector<std::string> names;
    for (const TAntialiasing& aa : app->antialiasingModes) names.push_back(aa.name + "=" + std::to_string(aa.type));
    EXPECT_EQ(names, (std::vector<std::string>{"AA_NONE=0", "AA_02=2", "AA_04=4", "AA_08=8"}));
    // The desktop mode comes from the same enumeration; its width of 1920 is the size the fallback
    // step uses later.
    EXPECT_EQ(record.desktopMode.Width, 1920u);
}

TEST_F(DeviceWindowTest, EnumerationFailsWithoutDirect3D) {
    HeadlessSettings().createFails = true;
    EXPECT_TRUE(FAILED(EnumerateDisplayModes(*app->deviceWindow)));
}

// Each case gives the index FindClosestMode must return. In the third case every width reaches
// 1280 and the smallest is 1280. Between its two heights, 800 misses 960 by 160 and 1024 misses it
// by 64, so index 1 wins. When no width reaches the target, the widest mode is chosen. An empty
// list gives 0.
TEST_F(DeviceWindowTest, TheClosestModeReachesTheTargetWidthThenTheClosestHeight) {
    struct Case {
        std::vector<TResolution> list;
        int width, height;
        int expected;
    };
    const std::vector<Case> cases{
        {{{1024, 768}, {1280, 720}, {1280, 1024}}, 1280, 720, 1},
        {{{1024, 768}, {1152, 864}}, 1280, 720, 1},  // nothing reaches 1280: the widest
        {{{1280, 800}, {1280, 1024}, {1600, 900}}, 1280, 960, 1},
        {{{1600, 900}, {1280, 720}, {1920, 1080}}, 1280, 719, 1},  // the smallest width that reaches it
        {{{1280, 700}, {1280, 740}}, 1280, 720, 0},                // equally close: the first
        {{}, 1280, 720, 0},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        app->resolutions = cases[i].list;
        EXPECT_EQ(FindClosestMode(cases[i].width, cases[i].height), cases[i].expected);
    }
}

// With the profile and the chosen size at zero, step 1 tries 0 x 0 and fails. Step 2 opens 1280 x
// 720. That size is written to the profile, and one save is asked for.
TEST_F(DeviceWindowTest, WithoutAProfileTheSecondStepOpens1280x720AndTheProfileIsSavedOnce) {
    gChosenResolution = {0, 0};
    app->CurrentProfile().resolutionWidth = 0;
    app->CurrentProfile().resolutionHeight = 0;
    CLogCapture log;
    ASSERT_EQ(InitWnd(), 0);
    EXPECT_EQ(LinesStartingWith(log, "Setting resolution"),
              (std::vector<std::string>{"Setting resolution in step 1: 0 x 0  (aa=0)\n",
                                        "Setting resolution in step 2: 1280 x 720  (aa=0)\n"}));
    EXPECT_EQ(gChosenResolution.width, 1280);
    EXPECT_EQ(gChosenResolution.height, 720);
    EXPECT_EQ(app->CurrentProfile().resolutionWidth, 1280);
    EXPECT_EQ(app->CurrentProfile().resolutionHeight, 720);
    EXPECT_EQ(app->profileSavesAsked, 1);
    EXPECT_FALSE(app->lowRes);
    EXPECT_TRUE(HeadlessMessageBoxes().empty());

    // The device is published, full screen at the chosen size, and has drawn one black frame.
    ASSERT_NE(ei.pd3dDevice, nullptr);
    const D3DPRESENT_PARAMETERS& pp = app->deviceWindow->presentParameters;
    EXPECT_FALSE(pp.Windowed);
    EXPECT_EQ(pp.BackBufferWidth, 1280u);
    EXPECT_EQ(pp.BackBufferHeight, 720u);
    EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 60u);
    EXPECT_EQ(pp.BackBufferFormat, D3DFMT_A8R8G8B8);
    EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(pp.PresentationInterval, D3DPRESENT_INTERVAL_ONE);
    // The one Clear, with opaque black, and the single Present are the black frame that InitWnd
    // draws after creating the device.
    auto clears = CallsOf(*Control(), D3DCall::Clear);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].value2, 0xFF000000u);
    EXPECT_EQ(Control()->PresentCount(), 1u);
    EXPECT_EQ(HeadlessWindowCount(), 1);
    EXPECT_EQ(GetFocus(), app->deviceWindow->window);
    // Hiding the cursor once takes the display count from 0 to -1.
    EXPECT_EQ(HeadlessCursorCount(), -1);  // hidden in full screen
}

// Steps 1 and 2 fail because the first two device creations are refused, at 1600 x 900 and then
// 1280 x 720. The next step uses the desktop size, 1920 x 1080, which is saved as the new profile
// size.
TEST_F(DeviceWindowTest, TwoFailedDeviceCreationsFallBackToTheDesktopSize) {
    gChosenResolution = {1600, 900};
    app->CurrentProfile().resolutionWidth = 1600;
    app->CurrentProfile().resolutionHeight = 900;
    HeadlessSettings().createDeviceFailures = 2;
    ASSERT_EQ(InitWnd(), 0);
    EXPECT_EQ(gChosenResolution.width, 1920);
    EXPECT_EQ(gChosenResolution.height, 1080);
    EXPECT_EQ(app->CurrentProfile().resolutionWidth, 1920);
    EXPECT_EQ(app->profileSavesAsked, 1);
    // The failed attempts left no window or class behind.
    EXPECT_EQ(HeadlessWindowCount(), 1);
}

// The size already in the profile works on the first step, so the profile is not changed and no
// save is asked for.
TEST_F(DeviceWindowTest, TheProfileSizeThatWorksIsNotSavedAgain) {
    gChosenResolution = {1280, 1024};
    app->CurrentProfile().resolutionWidth = 1280;
    app->CurrentProfile().resolutionHeight = 1024;
    ASSERT_EQ(InitWnd(), 0);
    EXPECT_EQ(gChosenResolution.height, 1024);
    EXPECT_EQ(app->profileSavesAsked, 0);
}

TEST_F(DeviceWindowTest, AWindowThatCannotBeMadeOnceDoesNotBlockTheNextAttempt) {
    gChosenResolution = {1600, 900};
    HeadlessWindows().createWindowFailures = 1;
    ASSERT_EQ(InitWnd(), 0);
    // The single failed window creation costs step 1 only, so the second step's 1280 x 720 is what
    // ends up chosen.
    EXPECT_EQ(gChosenResolution.width, 1280);  // step 2 registered the class again and opened
}

TEST_F(DeviceWindowTest, WhenEveryAttemptFailsTheBoxIsShownAfterTheLastStepWithoutMultisampling) {
    struct Case {
        int profileAa;
        std::size_t attempts;
    };
    // With the profile's antialiasing at 0, three attempts are logged; with 4, six are. In both
    // cases a single box follows the last attempt, and no window, device or profile save is left
    // behind.
    for (const Case c : {Case{0, 3}, Case{4, 6}}) {
        SCOPED_TRACE(c.profileAa);
        ResetHeadlessWindows();
        HeadlessWindows().printMessageBoxes = false;
        app->CurrentProfile().antialiasing = c.profileAa;
        gChosenResolution = {1280, 720};
        HeadlessSettings().createDeviceFailures = 100;
        CLogCapture log;
        // The code InitWnd returns when every step has failed.
        EXPECT_EQ(InitWnd(), HResultCode(E_FAIL));
        EXPECT_EQ(LinesStartingWith(log, "Setting resolution").size(), c.attempts);
        EXPECT_EQ(LinesStartingWith(log, "Error: Could not initialize resolution").size(), c.attempts);
        auto boxes = HeadlessMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Could not create window");
        EXPECT_EQ(boxes[0].caption, "ERROR");
        EXPECT_EQ(HeadlessWindowCount(), 0);
        EXPECT_EQ(ei.pd3dDevice, nullptr);
        EXPECT_EQ(app->profileSavesAsked, 0);
    }
}

// With the device reported lost on the first two creations, the third creation succeeds. With 1000
// queued failures, the counter drops by exactly three, which shows that creation stops after the
// three tries set in SetUp.
TEST_F(DeviceWindowTest, ALostDeviceIsRetriedAFewTimesThenTheAttemptFails) {
    TDeviceWindow& record = *app->deviceWindow;
    ASSERT_TRUE(SUCCEEDED(EnumerateDisplayModes(record)));
    ASSERT_TRUE(SUCCEEDED(CreateGameWindow(record, "Skerrow", true)));
    HeadlessSettings().createDeviceError = D3DERR_DEVICELOST;
    HeadlessSettings().createDeviceFailures = 2;
    EXPECT_TRUE(SUCCEEDED(CreateD3DDevice(record, true, record.window, 0)));  // back on the third try
    // Drops the first device so that the next CreateD3DDevice builds a new one on the same record.
    record.device.Reset();
    HeadlessSettings().createDeviceFailures = 1000;
    EXPECT_TRUE(FAILED(CreateD3DDevice(record, true, record.window, 0)));
    EXPECT_EQ(HeadlessSettings().createDeviceFailures, 1000 - 3);  // three tries, then it gave up
}

// A windowed device without multisampling uses the copy swap effect and the desktop's format, and
// it has no full-screen refresh rate. With refreshSync off, presents are immediate. Asking for
// type 4 switches to discard and takes the highest quality level: three levels give quality 2.
TEST_F(DeviceWindowTest, WindowedDevicesCopyUnlessMultisampled) {
    TDeviceWindow& record = *app->deviceWindow;
    ASSERT_TRUE(SUCCEEDED(EnumerateDisplayModes(record)));
    ASSERT_TRUE(SUCCEEDED(CreateGameWindow(record, "Skerrow", false)));
    app->refreshSync = false;
    ASSERT_TRUE(SUCCEEDED(CreateD3DDevice(record, false, record.window, 0)));
    const D3DPRESENT_PARAMETERS& pp = record.presentParameters;
    EXPECT_TRUE(pp.Windowed);
    EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_COPY);
    EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);  // the desktop's
    EXPECT_EQ(pp.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
    EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 0u);
    record.device.Reset();
    // Type 4 has three quality levels on the headless adapter.
    ASSERT_TRUE(SUCCEEDED(CreateD3DDevice(record, false, record.window, 4)));
    EXPECT_EQ(pp.MultiSampleType, 4);
    EXPECT_EQ(pp.MultiSampleQuality, 2u);
    EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
}

// GetInstanceHandle gives null until the game window's class has been registered. The own-window
// variant fails while the record has no window, and otherwise binds the device to that window.
TEST_F(DeviceWindowTest, TheRecordsOwnWindowGetsTheDeviceAndItsClassGivesTheInstance) {
    TDeviceWindow& record = *app->deviceWindow;
    ASSERT_TRUE(SUCCEEDED(EnumerateDisplayModes(record)));
    EXPECT_EQ(app->GetInstanceHandle(), nullptr);
    EXPECT_TRUE(FAILED(CreateD3DDeviceForOwnWindow(record, false, 0))) << "no window yet";
    EXPECT_FALSE(record.device);
    ASSERT_TRUE(SUCCEEDED(CreateGameWindow(record, "Skerrow", false)));
    EXPECT_EQ(app->GetInstanceHandle(), GetModuleHandleA(nullptr));
    ASSERT_TRUE(SUCCEEDED(CreateD3DDeviceForOwnWindow(record, false, 0)));
    EXPECT_TRUE(record.device);
    EXPECT_EQ(record.presentParameters.hDeviceWindow, record.window);
    EXPECT_TRUE(record.presentParameters.Windowed);
}

// DeleteApp clears gApp, and a second call on a null pointer does nothing. app is cleared too, so
// no dangling pointer is left behind.
TEST_F(DeviceWindowTest, DeletingTheApplicationClearsItsPointerAndASecondDeleteDoesNothing) {
    ASSERT_TRUE(SUCCEEDED(EnumerateDisplayModes(*app->deviceWindow)));
    DeleteApp();
    EXPECT_EQ(gApp, nullptr);
    DeleteApp();
    EXPECT_EQ(gApp, nullptr);
    app = nullptr;
}

// Any window lower than 720 sets lowRes, whether windowed or full screen. A windowed window is
// wider than its client area because of the overlapped frame. A full-screen popup has exactly the
// chosen size. A chosen width of 0 makes the creation fail.
TEST_F(DeviceWindowTest, AWindowLowerThan720SetsLowResolution) {
    struct Case {
        TResolution size;
        bool windowed;
        bool lowRes;
    };
    for (const Case c :
         {Case{{1280, 720}, true, false}, Case{{1280, 719}, true, true}, Case{{1024, 600}, false, true}}) {
        SCOPED_TRACE(c.size.height);
        app->lowRes = false;
        TDeviceWindow record;
        gChosenResolution = c.size;
        ASSERT_TRUE(SUCCEEDED(CreateGameWindow(record, "Skerrow", !c.windowed)));
        EXPECT_EQ(app->lowRes, c.lowRes);
        HeadlessWindowInfo info;
        ASSERT_TRUE(HeadlessWindowInfoOf(record.window, &info));
        EXPECT_EQ(info.title, "Skerrow");
        EXPECT_EQ(info.x, 0);
        EXPECT_EQ(info.y, 0);
        if (c.windowed) {
            EXPECT_GT(info.width, c.size.width);  // the frame around the client area
            EXPECT_NE(info.style & WS_OVERLAPPEDWINDOW, 0u);
        } else {
            EXPECT_EQ(info.width, c.size.width);
            EXPECT_NE(info.style & WS_POPUP, 0u);
        }
        EXPECT_NE(info.bigIcon, nullptr);
        EXPECT_NE(info.smallIcon, nullptr);
        DestroyGameWindow(record);
        EXPECT_TRUE(record.destroyed);
    }
    gChosenResolution = {0, 720};
    TDeviceWindow record;
    EXPECT_TRUE(FAILED(CreateGameWindow(record, "Skerrow", true)));
}

// Losing the focus clears app->focus. WM_CLOSE only posts WM_QUIT: the window stays alive, and the
// quit is the next message in the queue.
TEST_F(DeviceWindowTest, TheWindowProcedureClosesWithAQuitAndTracksFocus) {
    ASSERT_EQ(InitWnd(), 0);
    HWND window = app->deviceWindow->window;
    EXPECT_TRUE(app->focus);
    SetFocus(nullptr);
    EXPECT_FALSE(app->focus);
    EXPECT_FALSE(HeadlessQuitPosted(nullptr));
    PostMessageA(window, WM_CLOSE, 0, 0);
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageA(&msg);
    EXPECT_TRUE(IsWindow(window));  // the close only asks to quit
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
}

// In a window, deactivation shows the cursor once more and sets windowInactive, and reactivation
// undoes both.
TEST_F(DeviceWindowTest, WindowedDeactivationShowsTheCursorAndMarksTheWindowInactive) {
    app->fullScreen = false;
    ASSERT_EQ(InitWnd(), 0);
    HWND window = app->deviceWindow->window;
    const int shown = HeadlessCursorCount();
    SendMessageA(window, WM_ACTIVATEAPP, 0, 0);
    EXPECT_TRUE(app->windowInactive);
    EXPECT_EQ(HeadlessCursorCount(), shown + 1);
    SendMessageA(window, WM_ACTIVATEAPP, 1, 0);
    EXPECT_FALSE(app->windowInactive);
    EXPECT_EQ(HeadlessCursorCount(), shown);
}

// An activation with a working device only sets fullScreenActive. Once the device reports it needs
// a reset, the next activation resets it exactly once and makes it operational again. A further
// activation finds nothing to do and posts no quit.
TEST_F(DeviceWindowTest, FullScreenReactivationResetsTheDeviceOnlyWhenItAsksForIt) {
    ASSERT_EQ(InitWnd(), 0);
    HWND window = app->deviceWindow->window;
    HeadlessDeviceControl* control = Control();

    // A device that was not lost: only the active flag changes.
    SendMessageA(window, WM_ACTIVATEAPP, 0, 0);
    EXPECT_FALSE(app->fullScreenActive);
    control->ClearLog();
    SendMessageA(window, WM_ACTIVATEAPP, 1, 0);
    EXPECT_TRUE(app->fullScreenActive);
    EXPECT_EQ(CountCalls(*control, D3DCall::Reset), 0u);

    // Lost while in the background, then ready to be reset: one reset at the activation.
    SendMessageA(window, WM_ACTIVATEAPP, 0, 0);
    control->SetDeviceState(HeadlessDeviceState::NotReset);
    control->ClearLog();
    SendMessageA(window, WM_ACTIVATEAPP, 1, 0);
    SendMessageA(window, WM_ACTIVATEAPP, 1, 0);  // a second activation does nothing
    EXPECT_EQ(CountCalls(*control, D3DCall::Reset), 1u);
    EXPECT_EQ(control->DeviceState(), HeadlessDeviceState::Operational);
    EXPECT_FALSE(HeadlessQuitPosted(nullptr));
}

TEST_F(DeviceWindowTest, AFailedResetPostsTheQuit) {
    ASSERT_EQ(InitWnd(), 0);
    HWND window = app->deviceWindow->window;
    SendMessageA(window, WM_ACTIVATEAPP, 0, 0);
    // A default-pool resource alive across Reset makes the device refuse it.
    IDirect3DTexture9* target = nullptr;
    ASSERT_TRUE(SUCCEEDED(ei.pd3dDevice->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                                       D3DPOOL_DEFAULT, &target, nullptr)));
    Control()->SetDeviceState(HeadlessDeviceState::NotReset);
    CLogCapture log;
    SendMessageA(window, WM_ACTIVATEAPP, 1, 0);
    EXPECT_NE(log.Joined().find("ei.pd3dDevice->Reset FAILED :(\n"), std::string::npos);
    EXPECT_TRUE(HeadlessQuitPosted(nullptr));
    // Released only after the checks so that the reset really failed; the fixture's shutdown then
    // finds nothing of it left.
    target->Release();
}

// The whole way back from a lost device: the activation's reset is refused while a default-pool resource
// lives, which posts the quit, and the main loop takes it and ends instead of running frames on a device
// it could not reset. With the resource gone the next activation resets the device and frames present.
TEST_F(DeviceWindowTest, AFailedResetEndsTheLoopAndTheNextActivationDrawsAgain) {
    ASSERT_EQ(InitWnd(), 0);
    HWND window = app->deviceWindow->window;
    HeadlessDeviceControl* control = Control();
    SendMessageA(window, WM_ACTIVATEAPP, 0, 0);
    IDirect3DTexture9* target = nullptr;
    ASSERT_TRUE(SUCCEEDED(ei.pd3dDevice->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                                       D3DPOOL_DEFAULT, &target, nullptr)));
    control->SetDeviceState(HeadlessDeviceState::NotReset);  // lost in the background, the focus is back
    CLogCapture log;
    const UINT presents = control->PresentCount();
    SendMessageA(window, WM_ACTIVATEAPP, 1, 0);
    EXPECT_NE(log.Joined().find("ei.pd3dDevice->Reset FAILED :(\n"), std::string::npos);
    EXPECT_EQ(control->DeviceState(), HeadlessDeviceState::NotReset);
    ASSERT_TRUE(HeadlessQuitPosted(nullptr)) << "without the quit the loop would run on";
    // RunMainLoop returns as soon as it takes the posted quit, so the present count stays where it
    // was.
    app->RunMainLoop();  // takes the quit before any frame
    EXPECT_EQ(control->PresentCount(), presents);

    // With the render target gone, the next deactivation and activation pair can reset the device.
    target->Release();
    SendMessageA(window, WM_ACTIVATEAPP, 0, 0);
    control->ClearLog();
    SendMessageA(window, WM_ACTIVATEAPP, 1, 0);
    EXPECT_EQ(CountCalls(*control, D3DCall::Reset), 1u);
    EXPECT_EQ(control->DeviceState(), HeadlessDeviceState::Operational);
    EXPECT_EQ(ei.pd3dDevice->TestCooperativeLevel(), D3D_OK);
    app->PresentNow();
    EXPECT_EQ(control->PresentCount(), presents + 1);
}

// The test adds its own reference so that the device and its log can still be read after the
// shutdown releases it. The shutdown first draws a black frame and then unbinds all eight texture
// stages, the stream, the indices, both shaders and the depth-stencil surface. The release count
// of 0 shows that the application kept no other reference.
TEST_F(DeviceWindowTest, ShutdownEndsWithABlackFrameAndUnbindsThenReleasesEverything) {
    ASSERT_EQ(InitWnd(), 0);
    HeadlessDeviceControl* control = Control();
    control->ClearLog();
    // The shutdown releases the device, so read the log through a reference the test holds.
    IDirect3DDevice9* device = ei.pd3dDevice;
    device->AddRef();
    delete gApp;
    gApp = nullptr;

    std::vector<std::string> calls;
    for (const D3DCallRecord& r : control->Log()) calls.push_back(DescribeCall(r));
    const std::vector<std::string> expected{
        "BeginScene",
        "Clear flags 1 colour 0xff000000 z 1 stencil 0",
        "EndScene",
        "Present",
        "SetTexture 0 null",
        "SetTexture 1 null",
        "SetTexture 2 null",
        "SetTexture 3 null",
        "SetTexture 4 null",
        "SetTexture 5 null",
        "SetTexture 6 null",
        "SetTexture 7 null",
        "SetStreamSource 0 null offset 0 stride 0",
        "SetIndices null",
        "SetVertexShader null",
        "SetPixelShader null",
        "SetDepthStencilSurface null",
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(device->Release(), 0u);  // nothing else kept it
    EXPECT_EQ(ei.pd3dDevice, nullptr);
    EXPECT_EQ(HeadlessWindowCount(), 0);
    int code = -1;
    // The shutdown also posts a quit with exit code 0.
    EXPECT_TRUE(HeadlessQuitPosted(&code));
    EXPECT_EQ(code, 0);
}

// A menu that opens a menu as shutdown destroys it: every menu, the new one too, is destroyed exactly once.
TEST_F(DeviceWindowTest, ShutdownDestroysMenusThatOpenMenusAsTheyGo) {
    int destroyed = 0;
    app->menus.emplace_back(new ReopeningMenu(*app, destroyed));
    app->menus.emplace_back(new ReopeningMenu::CountedMenu(destroyed));
    // Deleting the application runs its shutdown while the menus in app->menus open further menus;
    // destroyed counts each one that was destroyed.
    delete gApp;
    gApp = nullptr;
    EXPECT_EQ(destroyed, 1 + 100 + 100);
}

// A loading screen started with the real loading-menu services is still drawing when the
// application is deleted. The shutdown stops it before releasing the device, clears the render
// thread id, and leaves no leak report.
TEST_F(DeviceWindowTest, ShutdownStopsALoadingScreenStillDrawingBeforeTheDeviceGoes) {
    ASSERT_EQ(InitWnd(), 0);
    SetGuiServices(&TheLoadingMenuServices());
    StartLoadingScreen("menuLoadingPregame.sc");
    ASSERT_TRUE(LoadingScreenExists());
    delete gApp;
    gApp = nullptr;
    // The GUI services are unset only after the deletion, since the loading screen still uses them
    // until the shutdown has stopped it.
    SetGuiServices(nullptr);
    EXPECT_FALSE(LoadingScreenExists());
    EXPECT_EQ(gRenderThreadID.load(), 0u);
    EXPECT_EQ(HeadlessLastLeakReport(), std::vector<std::string>{});
}

}  // namespace
}  // namespace skerrow::test
