// The whole game on the benchmark mission "bench200" (200 AI boats in two hostile teams round the rock):
// the application in-process, started as the program is with the start option "-m bench200", then a
// number of frames after the mission has loaded (600 unless the first argument says otherwise). Prints
// the mean and the 95th percentile of the frame time (the whole-frame record: a frame quicker than the
// shortest step, 1/60 s, includes the sleep up to it, as in the game), the same for the frame's work (the
// whole frame less the frame-init record, which holds that sleep) and, for each of the twelve timing
// records, its mean and its largest sample over those frames, all in milliseconds.
//
// The program runs from this executable's folder: the run links the sample data in beside it and removes
// the links at exit; the player's folder is a temporary one. The frames run on the real clock, so that
// the timing records measure real time.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "app/App.h"
#include "app/Multithreading.h"
#include "app/TimingRecord.h"
#include "core/LogFile.h"
#include "game/Game.h"
#include "platform/windows/WinUser.h"
#include "program/Program.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDefaultFrames = 600;
// A load that has not finished by then has failed.
constexpr int kLoadFrameLimit = 2000;

fs::path ProgramFolder() { return fs::canonical("/proc/self/exe").parent_path(); }

void UnlinkData() {
    for (const char* name : {"skerrowData", "logo.tga", "update"}) fs::remove_all(ProgramFolder() / name);
}

void LinkData() {
    const fs::path data = fs::path(SKERROW_SOURCE_DIR) / "data";
    UnlinkData();
    fs::create_directory_symlink(fs::canonical(data / "skerrowData"), ProgramFolder() / "skerrowData");
    fs::create_symlink(fs::canonical(data / "logo.tga"), ProgramFolder() / "logo.tga");
}

// The debug log is dropped, but for what the bench needs to tell about a failure.
void KeepErrors(void*, const char* text) {
    if (std::string_view(text).find("rror") != std::string_view::npos) std::fputs(text, stderr);
}

// False when the window was closed (a script error's message box, for example).
bool RunFrame() {
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) return false;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (!gApp->fullScreenActive) return false;
    gApp->RunFrame();
    return true;
}

bool MissionLoaded() {
    return gGame != nullptr && gGame->pendingMission.empty() && gGame->missionLoaded == "bench200.sc" &&
           !LoadingScreenExists();
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

struct TRecordFigures {
    double sum = 0.0;
    double largest = 0.0;
};

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultFrames;
    const char* tmp = std::getenv("TMPDIR");
    const fs::path user = fs::path(tmp ? tmp : "/tmp") / ("game_bench." + std::to_string(getpid()));
    fs::create_directories(user);
    setenv("XDG_DATA_HOME", user.c_str(), 1);
    // The bench decides its own length and clock.
    for (const char* name : {"SKERROW_CLOSE_AFTER_FRAMES", "SKERROW_FIXED_STEP", "SKERROW_INPUT_SCRIPT"})
        unsetenv(name);
    LinkData();
    SetLogSink({&KeepErrors, nullptr});

    int status = 1;
    if (StartProgram("-m bench200")) {
        gApp->ResetFrameClocks();
        int loadFrames = 0;
        bool running = true;
        while (running && !MissionLoaded() && loadFrames < kLoadFrameLimit) {
            running = RunFrame();
            ++loadFrames;
        }
        if (running && MissionLoaded()) {
            const std::size_t boats = gGame->allActors.size();
            std::vector<double> frameTimes, workTimes;
            std::vector<TRecordFigures> records(kTimingRecordCount);
            for (int i = 0; i < frames && running; ++i) {
                running = RunFrame();
                frameTimes.push_back(Timing(ETiming::WholeFrame).lastSample * 1000.0);
                workTimes.push_back(frameTimes.back() - Timing(ETiming::FrameInit).lastSample * 1000.0);
                for (std::int32_t r = 0; r < kTimingRecordCount; ++r) {
                    const double sample = std::max(0.0, gTimingRecords[r].lastSample) * 1000.0;
                    records[static_cast<std::size_t>(r)].sum += sample;
                    records[static_cast<std::size_t>(r)].largest =
                        std::max(records[static_cast<std::size_t>(r)].largest, sample);
                }
            }
            const double n = static_cast<double>(std::max<std::size_t>(frameTimes.size(), 1));
            double total = 0.0, work = 0.0;
            for (double t : frameTimes) total += t;
            for (double t : workTimes) work += t;
            std::printf("game_bench: bench200, %zu actors, %zu frames after a load of %d frames, render thread %s\n",
                        boats, frameTimes.size(), loadFrames, RenderThreadExists() ? "on" : "off");
            std::printf("frame time: mean %.3f ms, 95th percentile %.3f ms\n", total / n, Percentile(frameTimes, 0.95));
            std::printf("frame work: mean %.3f ms, 95th percentile %.3f ms\n", work / n, Percentile(workTimes, 0.95));
            std::printf("%-20s %10s %10s\n", "timing record", "mean ms", "max ms");
            for (std::int32_t r = 0; r < kTimingRecordCount; ++r) {
                const TRecordFigures& f = records[static_cast<std::size_t>(r)];
                std::printf("%-20s %10.3f %10.3f\n", gTimingRecords[r].name.c_str(), f.sum / n, f.largest);
            }
            status = running ? 0 : 1;
        } else {
            std::fprintf(stderr, "game_bench: the mission bench200 did not load\n");
        }
    } else {
        std::fprintf(stderr, "game_bench: start-up failed\n");
    }
    ShutdownApp();
    SetLogSink({});
    UnlinkData();
    fs::remove_all(user);
    return status;
}
