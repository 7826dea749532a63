// Whole frames of the running program on the sample data with 40 smoke effects placed in view: time per
// frame, heap allocations per frame (a counting allocator of this program's own), and the processor time
// the main thread and the render thread spend per frame, without and with a menu page's texts queued
// through the GUI each frame. A second run counts the resident memory that
// 1,000 frames add after the first 100.
//
// The program runs from its executable's folder: the run links the sample data in beside this program,
// with a particle folder of its own added, and removes it all again at exit. The headless device keeps
// its call log off, as in the running program. Frames run on the fake clock (1/60 s each), so the step
// never sleeps and every run takes the same steps.
//
// FRAME_BENCH_TRACE=N prints the call stacks of the first N allocations made inside measured frames (to
// find them; addresses resolve with addr2line against this program).

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "CountingAllocator.h"
#include "app/App.h"
#include "app/Multithreading.h"
#include "gui/GuiControls.h"
#include "particles/Enumeration.h"
#include "particles/Manager.h"
#include "particles/Serializer.h"
#include "particles/System.h"
#include "particles/ZelmParticleManager.h"
#include "particles/ZelmParticleNode.h"
#include "platform/d3d/D3D9Headless.h"
#include "platform/windows/Win32.h"
#include "platform/windows/WinUser.h"
#include "program/Program.h"
#include "render/BitmapFont.h"
#include "render/RenderCommand.h"
#include "scene/EngInterface.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEffects = 40;
constexpr double kFrameStep = 1.0 / 60.0;

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// What the thread that draws reads when it runs the probe's command: its processor time and the
// allocation count so far.
struct TThreadProbe {
    double seconds = 0.0;
    std::uint64_t allocations = 0;
    std::atomic<bool> done{false};
};

class CProbeCommand : public CRenderCommand {
public:
    explicit CProbeCommand(TThreadProbe& probe) : probe_(probe) {}
    void Execute() override {
        probe_.seconds = ThreadSeconds();
        probe_.allocations = bench::HeapCounts().allocations;
        probe_.done.store(true);
    }

private:
    TThreadProbe& probe_;
};

// Pushes a probe's command, made beforehand so that making it falls outside what is measured, and waits
// until the thread that draws has run it.
void RunProbe(std::unique_ptr<CProbeCommand> command, TThreadProbe& probe) {
    PushRenderCommand(std::move(command));
    while (!probe.done.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// The smoke: 100 particles a second living a second, growing, fading in and out, spread around the spot.
std::vector<std::uint8_t> SmokeFile() {
    using namespace Particle;
    Manager prototypes(nullptr);
    prototypes.Initialize();
    auto add = [&prototypes](Emitter& e, const char* name) -> ParamList& {
        e.GetModifiers().push_back(std::make_unique<ChannelModifierWithParams>(prototypes.FindModifier(name)));
        e.UpdateParticleStateKind();
        return e.GetModifiers().back()->GetParams();
    };
    auto curve = [](float a, float b, float c) {
        auto distribution = std::make_unique<ParameterDistributionConstantCurve>();
        distribution->points = {{0.0f, a}, {0.5f, b}, {1.0f, c}};
        return distribution;
    };
    System smoke("benchsmoke");
    Emitter& e = *smoke.AddEmitter();
    e.GetParams().SetConstant(Names::CountPerSecond, 100.0f);
    add(e, "Lifetime").SetConstant(Names::Lifetime, 1.0f);
    add(e, "Size").Set(Names::Width, curve(1.0f, 3.0f, 2.0f));
    ParamList& color = add(e, "Color");
    color.Set(Names::ColorR, std::make_unique<ParameterDistributionUniform>(0.2f, 1.0f));
    color.Set(Names::ColorA, curve(0.0f, 1.0f, 0.0f));
    ParamList& position = add(e, "Position");
    position.Set(Names::PositionX, std::make_unique<ParameterDistributionUniform>(-1.0f, 1.0f));
    position.Set(Names::PositionY, std::make_unique<ParameterDistributionUniform>(-1.0f, 1.0f));

    std::vector<std::uint8_t> bytes;
    ManagerBufferSerializer s(bytes, &prototypes, true);
    s.WriteHeader();
    smoke.Serialize(s);
    return bytes;
}

fs::path ProgramFolder() { return fs::canonical("/proc/self/exe").parent_path(); }

void UnlinkData() {
    const fs::path folder = ProgramFolder();
    for (const char* name : {"skerrowData", "logo.tga", "update"}) fs::remove_all(folder / name);
}

// Links each entry of `from` into the new folder `to`, except those named `except`.
void LinkEntries(const fs::path& from, const fs::path& to, const char* except) {
    fs::create_directory(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        if (entry.path().filename() == except) continue;
        if (entry.is_directory())
            fs::create_directory_symlink(fs::canonical(entry.path()), to / entry.path().filename());
        else
            fs::create_symlink(fs::canonical(entry.path()), to / entry.path().filename());
    }
}

// The sample data beside the program: folders of links to the bundled files, with the smoke added to the
// data folder the program searches for particle files.
void LinkData() {
    const fs::path folder = ProgramFolder();
    const fs::path data = fs::path(SKERROW_SOURCE_DIR) / "data";
    UnlinkData();
    LinkEntries(data / "skerrowData", folder / "skerrowData", "data");
    LinkEntries(data / "skerrowData" / "data", folder / "skerrowData" / "data", "");
    fs::create_directory(folder / "skerrowData" / "data" / "benchParticles");
    const std::vector<std::uint8_t> smoke = SmokeFile();
    std::ofstream(folder / "skerrowData" / "data" / "benchParticles" / "benchsmoke.gdps", std::ios::binary)
        .write(reinterpret_cast<const char*>(smoke.data()), static_cast<std::streamsize>(smoke.size()));
    fs::create_symlink(fs::canonical(data / "logo.tga"), folder / "logo.tga");
}

bool gStarted = false;

// Until the thread that draws has drawn every frame queued so far.
void WaitForDrawing() {
    TThreadProbe probe;
    RunProbe(std::make_unique<CProbeCommand>(probe), probe);
}

// Frames run since start-up.
int gFramesRun = 0;

void RunFrames(int count) {
    for (int i = 0; i < count; ++i, ++gFramesRun) {
        AdvanceTestClock(kFrameStep);
        gApp->RunFrame();
    }
}

// The first 1,000 frames since start-up; the resident memory they add after the first 100. Registered
// first, so that it runs before the frame timing has run frames of its own.
void BM_ResidentGrowth(benchmark::State& state) {
    if (!gStarted) {
        state.SkipWithError("the program did not start");
        return;
    }
    double after100 = 0.0, after1000 = 0.0;
    for (auto _ : state) {
        RunFrames(std::max(0, 100 - gFramesRun));
        after100 = ResidentMegabytes();
        RunFrames(std::max(0, 1000 - gFramesRun));
        after1000 = ResidentMegabytes();
    }
    state.counters["rss_at_100_MB"] = after100;
    state.counters["growth_100_to_1000_MB"] = after1000 - after100;
}
BENCHMARK(BM_ResidentGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

// Texts of a menu's length, one with a literal percent sign, as a menu page queues them through the GUI.
constexpr const char16_t* kMenuTexts[] = {
    u"Campaign: the northern islands and their harbours", u"Load the last saved game of this profile",
    u"Sound, music and voice volumes: 100%% of the mix",  u"Controls, camera inversion and the layout of the pad",
    u"Leave the game and return to the desktop",
};
constexpr int kMenuTextsPerFrame = 20;

void QueueMenuTexts() {
    for (int i = 0; i < kMenuTextsPerFrame; ++i)
        QueueGuiText(0, 100, 40 + 24 * i, 600, 24, kTextWordWrap, 0xFFFFFFFFu,
                     kMenuTexts[static_cast<std::size_t>(i) % std::size(kMenuTexts)]);
}

// One iteration is one frame, after a second of frames to reach the steady state. range(0): 1 when the
// frame also queues kMenuTextsPerFrame menu texts through the GUI, as an open menu page does.
void BM_SampleFrame(benchmark::State& state) {
    if (!gStarted) {
        state.SkipWithError("the program did not start");
        return;
    }
    const bool texts = state.range(0) != 0;
    const auto frame = [texts] {
        AdvanceTestClock(kFrameStep);
        if (texts) QueueMenuTexts();
        gApp->RunFrame();
        ++gFramesRun;
    };
    for (int i = 0; i < 60; ++i) frame();
    TThreadProbe start, end;
    auto endCommand = std::make_unique<CProbeCommand>(end);
    RunProbe(std::make_unique<CProbeCommand>(start), start);
    const double mainStart = ThreadSeconds();
    const bench::THeapCounts before = bench::HeapCounts();
    bench::SetAllocationTracing(true);
    std::int64_t frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    bench::SetAllocationTracing(false);
    const double mainSeconds = ThreadSeconds() - mainStart;
    const std::uint64_t bytes = bench::HeapCounts().bytes - before.bytes;
    // The render thread's allocations count until it has drawn every frame measured.
    RunProbe(std::move(endCommand), end);
    const std::uint64_t allocations = end.allocations - before.allocations;
    const double n = static_cast<double>(frames);
    state.counters["allocs/frame"] = static_cast<double>(allocations) / n;
    state.counters["bytes/frame"] = static_cast<double>(bytes) / n;
    state.counters["main_cpu_ms"] = mainSeconds * 1000.0 / n;
    const bool threaded = RenderThreadExists();
    state.counters["render_cpu_ms"] = threaded ? (end.seconds - start.seconds) * 1000.0 / n : 0.0;
    state.SetLabel(threaded ? "render thread" : "no render thread");
}
BENCHMARK(BM_SampleFrame)->ArgName("menu_texts")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    if (const char* trace = std::getenv("FRAME_BENCH_TRACE")) bench::TraceAllocations(std::atoi(trace));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    const char* home = std::getenv("TMPDIR");
    const fs::path user = fs::path(home ? home : "/tmp") / ("frame_bench." + std::to_string(getpid()));
    fs::create_directories(user);
    setenv("XDG_DATA_HOME", user.c_str(), 1);
    unsetenv("SKERROW_CLOSE_AFTER_FRAMES");
    LinkData();
    ResetHeadlessWindows();
    HeadlessWindows().printMessageBoxes = false;
    ResetHeadlessSettings();
    HeadlessSettings().printLeaks = false;

    // The demo mission by name: without a start option the game opens the campaign's main menu.
    gStarted = StartProgram("-m harbour");
    if (gStarted) {
        StopLoadingScreen();
        EnableTestClock(0);
        gApp->ResetFrameClocks();
        // Eight by five effects over the islands the fixed camera looks at.
        CZelmParticleManager* particles = GetZelmParticleManager();
        int placed = 0;
        for (int i = 0; i < kEffects && particles; ++i) {
            const D3DXVECTOR3 at(100.0f + 80.0f * static_cast<float>(i % 8 - 4),
                                 100.0f + 80.0f * static_cast<float>(i / 8 - 2), 20.0f);
            if (particles->SpawnParticleSystem(nullptr, "benchsmoke", at, 0.0f, 10.0f) != 0) ++placed;
        }
        std::fprintf(stderr, "frame_bench: %d of %d effects placed\n", placed, kEffects);
        RunFrames(30);
        // What one frame asks of the device, as a check that the frames draw.
        if (HeadlessDeviceControl* control = HeadlessControl(ei.pd3dDevice)) {
            WaitForDrawing();
            control->SetLogging(true);
            RunFrames(1);
            WaitForDrawing();
            control->SetLogging(false);
            std::size_t draws = 0, presents = 0;
            const std::vector<D3DCallRecord> log = control->TakeLog();
            for (const D3DCallRecord& r : log) {
                if (r.call == D3DCall::Present) ++presents;
                if (r.call == D3DCall::DrawPrimitive || r.call == D3DCall::DrawIndexedPrimitive ||
                    r.call == D3DCall::DrawPrimitiveUP || r.call == D3DCall::DrawIndexedPrimitiveUP)
                    ++draws;
            }
            std::fprintf(stderr, "frame_bench: one frame makes %zu device calls, %zu draws, %zu presents\n", log.size(),
                         draws, presents);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (gStarted) {
        WaitForDrawing();
        StopRenderThread();
        DisableTestClock();
        ShutdownApp();
    }
    UnlinkData();
    fs::remove_all(user);
    return gStarted ? 0 : 1;
}
