// Cooked terrain files at the sizes that once made loading slow or huge: 65,000 empty patches (the
// quadtree's build on load and its tear-down), and a 1,456-byte file of 40 world-sized outlines whose grid
// is built with and without the level's extent known. The outline runs report the heap held at the peak
// of one load and build (a counting allocator of this program's own).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "CountingAllocator.h"
#include "headless/HeadlessDevice.h"
#include "render/Terrain.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "writers/CookWriter.h"

namespace {

using namespace skerrow::writers;

CEngine3D& Engine() {
    static CEngine3D engine(skerrow::headless::SharedDevice());
    return engine;
}

// Patches without vertices or triangles: 16 bytes each.
std::vector<std::uint8_t> EmptyPatches(int count) {
    CookFile file;
    file.patches.resize(static_cast<std::size_t>(count));
    return BuildCook(file);
}

// No patches; 40 squares of 250,000 units a side, each a little shifted; no second set.
std::vector<std::uint8_t> WorldSizedOutlines() {
    CookFile file;
    for (int i = 0; i < 40; ++i) {
        const float x0 = -125000.0f + static_cast<float>(i);
        file.outlines.push_back(
            {{x0, -125000.0f}, {x0 + 250000.0f, -125000.0f}, {x0 + 250000.0f, 125000.0f}, {x0, 125000.0f}});
    }
    return BuildCook(file);
}

// One load of `image` and its tear-down, untimed.
void LoadAndDrop(const std::vector<std::uint8_t>& image) {
    auto terrain = std::make_unique<CTerrain>();
    std::unique_ptr<CTerrainCollision> second;
    terrain->LoadCookedImage("bench.cook", image.data(), image.size(), second);
    terrain.reset();
    Engine().ProcessDeferredDeletes(0);
}

// range(0) patches; range(1): 1 when a load of the same size ran and went before (the memory is the
// process's already), 0 for the process's first load. The first-load figure holds only when that run is
// the first thing the process does: run it alone (--benchmark_filter=EmptyPatchesLoad/65000/0).
void BM_EmptyPatchesLoad(benchmark::State& state) {
    Engine();
    const std::vector<std::uint8_t> image = EmptyPatches(static_cast<int>(state.range(0)));
    if (state.range(1) != 0) LoadAndDrop(image);
    bench::THeapCounts heap;
    for (auto _ : state) {
        const bench::THeapCounts before = bench::HeapCounts();
        auto terrain = std::make_unique<CTerrain>();
        std::unique_ptr<CTerrainCollision> second;
        benchmark::DoNotOptimize(terrain->LoadCookedImage("bench.cook", image.data(), image.size(), second));
        heap.allocations = bench::HeapCounts().allocations - before.allocations;
        heap.bytes = bench::HeapCounts().bytes - before.bytes;
        state.PauseTiming();
        terrain.reset();
        Engine().ProcessDeferredDeletes(0);
        state.ResumeTiming();
    }
    state.counters["allocations"] = static_cast<double>(heap.allocations);
    state.counters["allocated_MB"] = static_cast<double>(heap.bytes) / (1024.0 * 1024.0);
    state.counters["patch_bytes"] = static_cast<double>(sizeof(CTerrainNode));
}

void BM_EmptyPatchesTearDown(benchmark::State& state) {
    Engine();
    const std::vector<std::uint8_t> image = EmptyPatches(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto terrain = std::make_unique<CTerrain>();
        std::unique_ptr<CTerrainCollision> second;
        terrain->LoadCookedImage("bench.cook", image.data(), image.size(), second);
        state.ResumeTiming();
        terrain.reset();
        Engine().ProcessDeferredDeletes(0);
    }
}

BENCHMARK(BM_EmptyPatchesLoad)->Args({65000, 0})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyPatchesLoad)->Args({65000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyPatchesTearDown)->Arg(65000)->Unit(benchmark::kMillisecond);

// range(0): 1 when the level's extent is known (as the game sets it), 0 when not.
void BM_WorldSizedOutlines(benchmark::State& state) {
    Engine();
    const std::vector<std::uint8_t> image = WorldSizedOutlines();
    const bool levelKnown = state.range(0) != 0;
    std::uint64_t peak = 0;
    std::int32_t cells = 0;
    for (auto _ : state) {
        const std::uint64_t base = bench::LiveHeapBytes();
        bench::ResetPeakHeap();
        auto terrain = std::make_unique<CTerrain>();
        std::unique_ptr<CTerrainCollision> second;
        terrain->LoadCookedImage("bench.cook", image.data(), image.size(), second);
        if (levelKnown) {
            terrain->presetMinX = terrain->presetMinY = -5000.0f;
            terrain->presetMaxX = terrain->presetMaxY = 5000.0f;
        }
        terrain->BuildGrid();
        cells = terrain->CellCount();
        terrain.reset();
        Engine().ProcessDeferredDeletes(0);
        peak = std::max(peak, bench::PeakHeapBytes() - base);
    }
    state.counters["file_bytes"] = static_cast<double>(image.size());
    state.counters["cells"] = cells;
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

BENCHMARK(BM_WorldSizedOutlines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
