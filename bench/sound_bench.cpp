// The sound engine's per-frame work: one update over a table of live positional cues, and the play-by-name
// path with its once-per-frame set.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "ossel/ScriptVector.h"
#include "platform/sound/XACT3StandIn.h"
#include "sound/ZelmSoundEngine.h"

namespace {

// Copies the text into an owned byte buffer with no terminating zero, so the size is passed
// alongside it.
std::unique_ptr<std::uint8_t[]> Image(std::string_view text) {
    auto buffer = std::make_unique<std::uint8_t[]>(text.size());
    std::memcpy(buffer.get(), text.data(), text.size());
    return buffer;
}

void Start(ZelmSoundEngine& engine) {
    constexpr std::string_view settings = "xgs 1\nvariable SpeedOfSound 343.5\ncategory Sounds\n";
    constexpr std::string_view bank = "xsb 1\ncue Loop Sounds loop\ncue Shot Sounds 0.5\n";
    xact_standin::Reset();
    engine.Init("", "xactp1", Image(settings), static_cast<DWORD>(settings.size()));
    engine.LoadSoundBank("", "bench", Image(bank), static_cast<DWORD>(bank.size()));
}

void BM_UpdateWithLiveCues(benchmark::State& state) {
    ZelmSoundEngine engine;
    Start(engine);
    CVector at;
    // Starts range(0) looping cues at x = 0, 1, 2, and so on.
    for (int i = 0; i < state.range(0); ++i) {
        at.x = static_cast<float>(i);
        engine.PlayAmbient3DSound("bench:Loop", &at);
    }
    for (auto _ : state) {
        // Each iteration is one frame: the clock advances 1/60 s, Update runs, and then the
        // frame's started-cue names are cleared.
        xact_standin::AdvanceClock(1.0 / 60.0);
        engine.Update();
        engine.ClearStartedCueNames();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    engine.Destroy();
}
BENCHMARK(BM_UpdateWithLiveCues)->Arg(16)->Arg(128);

void BM_PlayCueByName(benchmark::State& state) {
    ZelmSoundEngine engine;
    Start(engine);
    CVector at;
    for (auto _ : state) {
        // The bank and cue names are spelled here in a different case from the bank's "bench" and
        // "Shot".
        std::int32_t handle = engine.PlaySimple3DSound("BENCH:shot", &at);
        benchmark::DoNotOptimize(handle);
        // Stopping the cue, updating and clearing the started names each iteration keeps the
        // once-per-frame set from holding this cue into the next play.
        engine.StopCue(handle, true);
        engine.Update();
        engine.ClearStartedCueNames();
    }
    engine.Destroy();
}
BENCHMARK(BM_PlayCueByName);

}  // namespace
