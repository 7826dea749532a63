#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "AppThreadFixture.h"
#include "app/LoadingMenus.h"
#include "app/StartupSteps.h"
#include "core/LogFile.h"
#include "gui/GuiGameView.h"
#include "gui/GuiHost.h"
#include "platform/windows/WinUser.h"
#include "sound/ZelmSoundEngine.h"
#include "support/LoadingGameView.h"

namespace skerrow::test {
namespace {

// The device calls of the loading passes, one string per pass ("B C D E P"): B BeginScene, C a clear
// of the target alone to opaque black at depth 1, D a draw, E EndScene, P Present; anything else is ?.
std::vector<std::string> Passes(const HeadlessDeviceControl& control) {
    std::vector<std::string> passes;
    for (const D3DCallRecord& r : control.Log()) {
        std::string mark;
        switch (r.call) {
            case D3DCall::BeginScene:
                passes.emplace_back();
                mark = "B";
                break;
            case D3DCall::Clear: {
                const bool black = r.value == D3DCLEAR_TARGET && r.value2 == 0xFF000000u && r.state == 0 &&
                                   r.index == 0 && r.floats == std::vector<float>{1.0f};
                mark = black ? "C" : "?";
                break;
            }
            case D3DCall::DrawPrimitiveUP:
                mark = "D";
                break;
            case D3DCall::EndScene:
                mark = "E";
                break;
            case D3DCall::Present:
                mark = "P";
                break;
            default:
                continue;
        }
        if (passes.empty()) passes.emplace_back();
        passes.back() += passes.back().empty() ? mark : " " + mark;
    }
    return passes;
}

// Records the sleeps of the loading thread instead of sleeping.
struct SleepLog {
    void Add(DWORD ms) {
        std::lock_guard<std::mutex> lock(mutex);
        sleeps.push_back(ms);
    }
    std::vector<DWORD> Get() {
        std::lock_guard<std::mutex> lock(mutex);
        return sleeps;
    }
    std::mutex mutex;
    std::vector<DWORD> sleeps;
};

// Runs `stop` on this thread while a watchdog waits for it: a stop that still waits after a few seconds for
// a menu that the trace holds open fails the test with `what`, and the menu is let close so that the stop
// returns and the test ends instead of hanging until the suite's time-out.
void StopWithinSeconds(LoadingMenuTrace& trace, const char* what, const std::function<void()>& stop) {
    constexpr std::chrono::seconds kLimit{10};
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (returned.wait_for(lock, kLimit, [&] { return done; })) return;
        ADD_FAILURE() << what << " still waited for the loading menu after " << kLimit.count() << " s";
        trace.holdsOpen = false;
    });
    stop();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    returned.notify_all();
    watchdog.join();
}

class LoadingScreenTest : public AppThreadTest {
protected:
    void SetUp() override {
        AppThreadTest::SetUp();
        SetThreadServices({{}, [log = sleeps](DWORD ms) { log->Add(ms); }, {}});
    }
    std::shared_ptr<SleepLog> sleeps = std::make_shared<SleepLog>();
};

TEST_F(LoadingScreenTest, TheInGameMenuDrawsFullPassesUntilItClosesAndLeavesNoTrace) {
    for (const char* name : {"menuLoading.sc", "menuloading.sc"}) {
        SCOPED_TRACE(name);
        gui.kinds.clear();
        gui.trace = std::make_shared<LoadingMenuTrace>();
        game.numPlayersInMissionLoading = 3;
        control->ClearLog();

        StartLoadingScreen(name);
        ASSERT_TRUE(LoadingScreenExists());
        gui.trace->AwaitTicks(2);
        StopLoadingScreen();

        EXPECT_EQ(gui.kinds, std::vector<ELoadingMenu>{ELoadingMenu::InGame});
        const std::vector<std::string> events = gui.trace->events;
        ASSERT_GE(events.size(), 3u);
        // Kept out of the menu list before its set-up ran; told about the stop on the pass that closed it.
        EXPECT_EQ(events.front(), "init");
        EXPECT_EQ(events.back(), "tick finished");
        EXPECT_TRUE(gui.trace->deleted);

        const std::vector<std::string> passes = Passes(*control);
        ASSERT_EQ(passes.size(), events.size() - 1);
        for (std::size_t i = 0; i + 1 < passes.size(); ++i) EXPECT_EQ(passes[i], "B C D E P") << "pass " << i;
        EXPECT_EQ(passes.back(), "B C D E");

        EXPECT_EQ(gRenderThreadID.load(), 0u);
        EXPECT_FALSE(LoadingScreenExists());
        EXPECT_EQ(game.numPlayersInMissionLoading, 0);
    }
}

TEST_F(LoadingScreenTest, WhileTheLoadingThreadDrawsAPushRunsAtOnceAndStartsNoRenderThread) {
    StartLoadingScreen("menuLoadingPregame.sc");
    EXPECT_EQ(gui.kinds, std::vector<ELoadingMenu>{ELoadingMenu::Pregame});
    // The start returned after the thread stored its id, so this push already sees who draws.
    EXPECT_NE(gRenderThreadID.load(), 0u);
    EXPECT_NE(gRenderThreadID.load(), GetCurrentThreadId());
    DWORD ranOn = 0;
    auto command = std::make_unique<NotedCommand>(journal, "main", true);
    NotedCommand* raw = command.get();
    raw->onRun = [&ranOn, raw] { ranOn = raw->thread; };
    PushRenderCommand(std::move(command));
    EXPECT_EQ(ranOn, GetCurrentThreadId());
    EXPECT_FALSE(RenderThreadExists());
    StopLoadingScreen();
}

TEST_F(LoadingScreenTest, NothingStartsWhileARenderThreadDrawsButItDoesOnceThatThreadIsStopped) {
    PushRenderCommand(std::make_unique<NotedCommand>(journal, "frame", true));
    ASSERT_TRUE(RenderThreadExists());
    StartLoadingScreen("menuLoading.sc");
    EXPECT_FALSE(LoadingScreenExists());
    EXPECT_TRUE(gui.kinds.empty());

    StopRenderThread();
    StartLoadingScreen("menuLoading.sc");
    EXPECT_TRUE(LoadingScreenExists());
    StopLoadingScreen();
    EXPECT_EQ(gui.kinds.size(), 1u);
}

TEST_F(LoadingScreenTest, AnUnknownNameIsReportedAndTheBareThreadEndsAtItsFirstPassAfterTheStop) {
    StopLoadingScreen();
    EXPECT_EQ(game.numPlayersInMissionLoading, 3);

    CLogCapture log;
    StartLoadingScreen("menuMain.sc");
    EXPECT_NE(log.Joined().find("Unknown loading menu: menuMain.sc"), std::string::npos) << log.Joined();
    EXPECT_TRUE(gui.kinds.empty());
    ASSERT_TRUE(LoadingScreenExists());
    StopLoadingScreen();

    const std::vector<std::string> passes = Passes(*control);
    ASSERT_FALSE(passes.empty());
    for (std::size_t i = 0; i + 1 < passes.size(); ++i) EXPECT_EQ(passes[i], "B C E P") << "pass " << i;
    EXPECT_EQ(passes.back(), "B C E");
    EXPECT_EQ(gRenderThreadID.load(), 0u);
    EXPECT_EQ(game.numPlayersInMissionLoading, 0);
}

// Once shutdown has begun, each thread ends and none starts again for the application: a loading screen
// whose menu would wait for ever ends at its next pass, the render thread at once, and what the teardown
// pushes afterwards runs on the pushing thread.
TEST_F(LoadingScreenTest, AtShutdownEveryThreadEndsAndNoneStartsAgain) {
    gui.trace->holdsOpen = true;
    StartLoadingScreen("menuLoading.sc");
    ASSERT_TRUE(LoadingScreenExists());
    gui.trace->AwaitTicks(2);
    StopWithinSeconds(*gui.trace, "the shutdown's stop", [] { StopThreadsForShutdown(); });
    EXPECT_FALSE(LoadingScreenExists());
    EXPECT_TRUE(gui.trace->deleted);
    EXPECT_EQ(gRenderThreadID.load(), 0u);
    EXPECT_FALSE(ThreadStartsAllowed());

    // The same with the render thread drawing: it ends, and the pushes of the teardown start none.
    app.threadsClosed = false;  // as a new application's
    EXPECT_TRUE(ThreadStartsAllowed());
    PushRenderCommand(std::make_unique<NotedCommand>(journal, "frame", true));
    ASSERT_TRUE(RenderThreadExists());
    StopThreadsForShutdown();
    EXPECT_FALSE(RenderThreadExists());
    DWORD ranOn = 0;
    auto command = std::make_unique<NotedCommand>(journal, "teardown", true);
    NotedCommand* raw = command.get();
    raw->onRun = [&ranOn, raw] { ranOn = raw->thread; };
    PushRenderCommand(std::move(command));
    EXPECT_EQ(ranOn, GetCurrentThreadId());
    EXPECT_FALSE(RenderThreadExists());
    StartLoadingScreen("menuLoading.sc");
    EXPECT_FALSE(LoadingScreenExists());
    StartGarbageCollectorThread();
    EXPECT_FALSE(GarbageCollectorThreadExists());
    EXPECT_EQ(gui.kinds.size(), 1u);
}

TEST(LoadingPassSleep, AShortPassSleepsTheRestOfSixteenMilliseconds) {
    struct Case {
        double seconds;
        DWORD sleep;
    };
    for (const Case& c :
         std::array<Case, 7>{{{0.0037, 13}, {0.0159, 1}, {0.016, 0}, {0.0161, 0}, {0.0, 16}, {0.25, 0}, {-5.0, 0}}}) {
        EXPECT_EQ(LoadingPassSleep(c.seconds), c.sleep) << c.seconds;
    }
}

TEST_F(LoadingScreenTest, TheThreadSleepsAfterEachPassByItsOwnClock) {
    // Pass n starts at n seconds and lasts 3.7, 15.9, 16 ms, then 20 ms each.
    auto reads = std::make_shared<std::atomic<int>>(0);
    SetThreadServices({[reads] {
                           const int n = (*reads)++;
                           const int pass = n / 2;
                           static constexpr double kLengths[] = {0.0037, 0.0159, 0.016};
                           const double length = pass < 3 ? kLengths[pass] : 0.020;
                           return pass + (n % 2 == 1 ? length : 0.0);
                       },
                       [log = sleeps](DWORD ms) { log->Add(ms); },
                       {}});
    StartLoadingScreen("menuLoading.sc");
    gui.trace->AwaitTicks(4);
    StopLoadingScreen();
    EXPECT_EQ(sleeps->Get(), (std::vector<DWORD>{13, 1}));
}

// The GUI's own screens on the thread, with the application as their host, while the main thread goes on
// reading what the screens read too: the start-up screen ends once loading has finished and its ship
// scene has shown, the mission screen without a tip at once, and the one with a tip, which waits for
// the player, on a close request.
TEST_F(LoadingScreenTest, TheGuisOwnScreensEndOnTheThreadWhenTheirTermsAreMet) {
    SetGuiServices(&TheLoadingMenuServices());
    SetGuiHost(&app);
    // The engine stays silent, so the screens ask nothing of the bank files.
    ZelmSoundEngine& sound = TheSoundEngine();
    const bool wasDisabled = sound.soundDisabled;
    sound.soundDisabled = true;
    // Well past the start-up screen's logo and title.
    LoadingScreenTimer().Reset(100.0);
    // A mission with a loading tip.
    LoadingGameView tipped("TIP_HARBOUR");

    for (const char* step : {"start-up", "logo", "tip"}) {
        SCOPED_TRACE(step);
        SetGuiGameView(std::string(step) == "tip" ? &tipped : nullptr);
        StartLoadingScreen(std::string(step) == "start-up" ? "menuLoadingPregame.sc" : "menuLoading.sc");
        ASSERT_TRUE(LoadingScreenExists());
        for (int i = 0; i < 200; ++i) {
            EXPECT_EQ(app.GameInputJustPressed(17), -1);
            EXPECT_GE(app.GetProgramTime(), 100.0);
        }
        const bool close = std::string(step) == "tip";
        if (close) {
            ASSERT_TRUE(PostMessageA(nullptr, WM_CLOSE, 0, 0));
        }
        StopLoadingScreen();
        EXPECT_FALSE(LoadingScreenExists());
        EXPECT_EQ(gRenderThreadID.load(), 0u);
        MSG taken{};
        EXPECT_EQ(PeekMessageA(&taken, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE) != FALSE, close)
            << "the close request stays for the main loop";
    }

    SetGuiGameView(nullptr);
    ResetLoadingScreenTimer();
    sound.soundDisabled = wasDisabled;
    SetGuiHost(nullptr);
}

}  // namespace
}  // namespace skerrow::test
