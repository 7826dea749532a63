// The sample data run on the fixed step: every frame takes the same shortest step whatever the machine
// does beside it, so two runs take the same steps, and a cue ends in the frame in which the game time
// passes its length. Each run is a process of its own, which reads the variable afresh.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "ProgramFolder.h"
#include "SampleRunTest.h"
#include "app/App.h"
#include "platform/d3d/D3D9Headless.h"
#include "platform/windows/Win32.h"
#include "platform/windows/WinUser.h"
#include "program/Program.h"
#include "scene/EngInterface.h"
#include "sound/ZelmSoundEngine.h"
#include "support/TempDir.h"

namespace skerrow::test {
namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 600;
// The main loop's shortest step, the single-precision 1/60.
const double kShortestStep = static_cast<double>(1.0f / 60.0f);

class FixedStepRunTest : public SampleRunTest {
protected:
    void SetUp() override {
        SampleRunTest::SetUp();
        ASSERT_TRUE(UseSampleGameScriptWithoutMission());
    }
    void TearDown() override {
        unsetenv("SKERROW_FIXED_STEP");
        ReadFixedStepSetting();
        SampleRunTest::TearDown();
    }

    // Starts the sample data with the fixed step on, with a thread beside it that keeps a core
    // busy, plays the two-second cue of the sample banks, and runs frames as the main loop does until the
    // window closes after `frames` frames. Writes one line per frame: the frame's step, the game time after it and
    // whether the cue was still there; then "end".
    std::string Run(int frames) {
        setenv("SKERROW_CLOSE_AFTER_FRAMES", std::to_string(frames).c_str(), 1);
        return RunInChild(userData.Path() / "steps.txt", "fixed-step run", [](std::ofstream& out) {
            setenv("SKERROW_FIXED_STEP", "1", 1);
            ReadFixedStepSetting();
            std::atomic<bool> stop{false};
            std::thread busy([&stop] {
                volatile std::uint64_t spin = 0;
                while (!stop.load(std::memory_order_relaxed)) spin = spin + 1;
            });
            const int status = RunHere(out);
            stop.store(true);
            busy.join();
            return status;
        });
    }

    static int RunHere(std::ofstream& out) {
        if (!StartProgram(nullptr)) return 2;
        const std::int32_t cue = TheSoundEngine().PlayMusic("UI:Fanfare");
        if (cue < 0) return 3;
        out.precision(17);
        out << "start " << ei.gameTime << '\n';
        // The main loop's own order: a frame at each empty poll while the window is active.
        gApp->ResetFrameClocks();
        for (;;) {
            MSG msg{};
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) break;
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
                continue;
            }
            if (!gApp->fullScreenActive) {
                Sleep(1);
                continue;
            }
            gApp->RunFrame();
            const bool cuePlays = TheSoundEngine().DetachCueOwner(cue) == 0;
            out << ei.gameTimeDelta << ' ' << ei.gameTime << ' ' << cuePlays << '\n';
        }
        ShutdownApp();
        out << "end\n";
        return 0;
    }

    struct Frame {
        double step = 0, gameTime = 0;
        bool cuePlays = false;
    };
    struct Trace {
        double start = 0;
        std::vector<Frame> frames;
        bool ended = false;
    };
    static Trace Parse(const std::string& text) {
        Trace trace;
        std::istringstream in(text);
        std::string word;
        in >> word >> trace.start;
        while (in >> word) {
            if (word == "end") {
                trace.ended = true;
                break;
            }
            Frame f;
            f.step = std::stod(word);
            in >> f.gameTime >> f.cuePlays;
            trace.frames.push_back(f);
        }
        return trace;
    }
};

TEST_F(FixedStepRunTest, EveryFrameTakesTheShortestStepAndTwoRunsTakeTheSameSteps) {
    const std::string first = Run(kFrames);
    const Trace trace = Parse(first);
    ASSERT_TRUE(trace.ended) << first;
    ASSERT_EQ(trace.frames.size(), static_cast<std::size_t>(kFrames)) << first;
    for (std::size_t i = 0; i < trace.frames.size(); ++i)
        ASSERT_EQ(trace.frames[i].step, kShortestStep) << "frame " << i + 1;
    EXPECT_NEAR(trace.frames.back().gameTime - trace.start, 10.0, 1e-4);

    // The cue of two seconds ends in the frame in which the game time passes two seconds, not before.
    std::size_t ended = 0;
    while (ended < trace.frames.size() && trace.frames[ended].cuePlays) ++ended;
    ASSERT_LT(ended, trace.frames.size()) << "the cue never ended";
    ASSERT_GT(ended, 0u);
    EXPECT_LT(trace.frames[ended - 1].gameTime - trace.start, 2.0);
    EXPECT_GE(trace.frames[ended].gameTime - trace.start, 2.0);

    // A second run, as far as the cue's end and a little beyond, takes the very same steps.
    const std::string second = Run(150);
    const std::size_t lines = 1 + 150;
    std::size_t cut = 0;
    for (std::size_t i = 0; i < lines && cut != std::string::npos; ++i) cut = first.find('\n', cut) + 1;
    EXPECT_EQ(second.substr(0, second.rfind("end\n")), first.substr(0, cut));
}

}  // namespace
}  // namespace skerrow::test
