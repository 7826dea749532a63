// The engine's passes over lists that scripts and mission files make, each at n and at 10n: the second
// time must stay within about 10-15 times the first.
//   ControllerTeardown: a controller whose target list names one object n times is deleted (the list is
//     emptied from the front, one release at a time).
//   RadarCollectSunk / RadarRemove: one radar group naming a boat n times, in the frame the boat sank (the
//     radar's Collect drops every entry) or when a script removes the boat.
//   StreamFill: the flood fill of a stream's flow field over n stream points, listed far to near along a
//     chain, and scattered.
//   StreamTriangulate: the triangulation of a stream's field over n scattered points (a sweep with exact
//     predicates).
//   StreamTriangulateLattice: the same over a lattice 32 points wide and n rows deep: 16 rows make the
//     largest set with ties that is still peeled, 17 one the sweep takes; the one-time cost either side
//     of the cut.
//   StreamBuild: a stream's whole build over n points scattered at random about three to a radius-wide
//     cell (radius 100), all of which the fill reaches: the fill, the triangles, two disablers.
//   StreamPush: a frame of a stream's push over that field for 200 boats scattered over it (each tests the
//     triangles the field's index gives for its place).
//   RadarGroupMedian: a radar group's blip, the median of n coordinates.
//   TimerFrame: one frame of timer passes over 200 holders of n / 200 pending timers each, one of which is
//     due per holder and frame, which the frame replaces.

#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "actors/Actor.h"
#include "actors/GameObjects.h"
#include "actors/Stream.h"
#include "game/Game.h"
#include "game/LocatedNamedObject.h"
#include "game/RadarGroups.h"
#include "game/ScriptTimer.h"
#include "gui/GuiGameView.h"
#include "gui/GuiRadar.h"

namespace {

// A counted actor (no game: it joins no list) that the benchmark holds, so that no list's release deletes it.
CLocatedNamedObject* HeldObject() {
    auto* object = new CActor("");
    object->AddRef();
    return object;
}

void ControllerTeardown(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    CLocatedNamedObject* target = HeldObject();
    for (auto _ : state) {
        state.PauseTiming();
        auto* controller = new CController("");
        for (std::int32_t i = 0; i < n; ++i) controller->targets->Add(target);
        state.ResumeTiming();
        delete controller;
    }
    target->Release();
}
BENCHMARK(ControllerTeardown)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond);

// One group naming the boat n times.
std::int32_t FillGroup(CRadarGroups& groups, CLocatedNamedObject* boat, std::int32_t n) {
    const std::int32_t id = groups.Add(boat, 1);
    for (std::int32_t i = 1; i < n; ++i) groups.AddToGroup(boat, id);
    return id;
}

void RadarCollectSunk(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    CLocatedNamedObject* boat = HeldObject();
    CRadarGroups groups;
    std::vector<TRadarGroupView> views;
    for (auto _ : state) {
        state.PauseTiming();
        boat->lifeStatus = 0;
        FillGroup(groups, boat, n);
        boat->lifeStatus = 1;
        state.ResumeTiming();
        groups.Collect(1, views);
    }
    boat->Release();
}
// And at 100n: from 30,000 to 300,000 entries the group leaves the second-level cache, which makes that
// step costlier than the entries alone; the next step shows the growth of the pass itself.
BENCHMARK(RadarCollectSunk)->Arg(30000)->Arg(300000)->Arg(3000000)->Unit(benchmark::kMillisecond);

void RadarRemove(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    CLocatedNamedObject* boat = HeldObject();
    CLocatedNamedObject* other = HeldObject();
    CRadarGroups groups;
    for (auto _ : state) {
        state.PauseTiming();
        // Every other entry is the boat.
        const std::int32_t id = groups.Add(other, 1);
        for (std::int32_t i = 1; i < n; ++i) groups.AddToGroup(i % 2 ? boat : other, id);
        state.ResumeTiming();
        groups.Remove(boat);
        state.PauseTiming();
        groups.RemoveAll();
        state.ResumeTiming();
    }
    boat->Release();
    other->Release();
}
BENCHMARK(RadarRemove)->Arg(30000)->Arg(300000)->Arg(3000000)->Unit(benchmark::kMillisecond);

constexpr float kStreamRadius = 1000.0f;

void StreamFillChain(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    // A chain with steps shorter than the radius, listed far to near: each point taken is the list's last
    // one still waiting.
    std::vector<TStreamVertex> points;
    for (std::int32_t i = n; i > 0; --i)
        points.push_back({static_cast<float>(i) * 0.9f * kStreamRadius, static_cast<float>(i % 7), 0.0f, 1.0f, 0});
    for (auto _ : state) benchmark::DoNotOptimize(CollectStreamPoints(points, 0.0f, 0.0f, kStreamRadius));
}
BENCHMARK(StreamFillChain)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Scattered points over a square that grows with n, about three to a radius-wide cell, as a stream's
// collected points would be.
std::vector<TStreamVertex> ScatteredStreamPoints(std::int32_t n, float radius) {
    std::mt19937 random(75);
    const float side = std::sqrt(static_cast<float>(n) / 3.0f) * radius;
    std::uniform_real_distribution<float> coordinate(0.0f, side);
    std::vector<TStreamVertex> points;
    for (std::int32_t i = 0; i < n; ++i) {
        points.push_back({coordinate(random), coordinate(random), 0.0f, 1.0f, i});
    }
    return points;
}

void StreamFillScattered(benchmark::State& state) {
    const std::vector<TStreamVertex> points =
        ScatteredStreamPoints(static_cast<std::int32_t>(state.range(0)), kStreamRadius);
    for (auto _ : state) benchmark::DoNotOptimize(CollectStreamPoints(points, 0.0f, 0.0f, kStreamRadius));
}
BENCHMARK(StreamFillScattered)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void StreamTriangulate(benchmark::State& state) {
    const std::vector<TStreamVertex> points =
        ScatteredStreamPoints(static_cast<std::int32_t>(state.range(0)), kStreamRadius);
    for (auto _ : state) benchmark::DoNotOptimize(TriangulateStreamPoints(points));
}
BENCHMARK(StreamTriangulate)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void StreamTriangulateLattice(benchmark::State& state) {
    const auto rows = static_cast<std::int32_t>(state.range(0));
    std::vector<TStreamVertex> points;
    for (std::int32_t i = 0; i < 32 * rows; ++i)
        points.push_back({static_cast<float>(i % 32) * 10.0f, static_cast<float>(i / 32) * 10.0f, 0.0f, 1.0f, i});
    for (auto _ : state) benchmark::DoNotOptimize(TriangulateStreamPoints(points));
}
BENCHMARK(StreamTriangulateLattice)->Arg(16)->Arg(17)->Unit(benchmark::kMillisecond);

void StreamBuild(benchmark::State& state) {
    constexpr float kRadius = 100.0f;
    const std::vector<TStreamVertex> all = ScatteredStreamPoints(static_cast<std::int32_t>(state.range(0)), kRadius);
    const std::vector<D3DXVECTOR2> disablers{{all[0].x, all[0].y}, {all[1].x, all[1].y}};
    std::vector<TStreamVertex> points;
    std::vector<TFlowTriangle> triangles;
    for (auto _ : state) {
        BuildStreamField(all, all[0].x, all[0].y, kRadius, disablers, points, triangles);
        benchmark::DoNotOptimize(triangles.data());
    }
    state.counters["points"] = static_cast<double>(points.size());
    state.counters["triangles"] = static_cast<double>(triangles.size());
}
BENCHMARK(StreamBuild)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void StreamPush(benchmark::State& state) {
    constexpr float kRadius = 100.0f;
    constexpr int kBoats = 200;
    const std::vector<TStreamVertex> all = ScatteredStreamPoints(static_cast<std::int32_t>(state.range(0)), kRadius);
    auto* stream = new CStream("");
    stream->AddRef();
    BuildStreamField(all, all[0].x, all[0].y, kRadius, {}, stream->streamPoints, stream->flowTriangles);
    stream->flowIndex.Build(stream->flowTriangles);
    InitPhysicsLibrary();
    const dWorldID world = dWorldCreate();
    std::mt19937 random(89);
    const float side = std::sqrt(static_cast<float>(all.size()) / 3.0f) * kRadius;
    std::uniform_real_distribution<float> coordinate(0.0f, side);
    std::vector<CActor*> boats;
    for (int i = 0; i < kBoats; ++i) {
        auto* boat = new CActor("");
        boat->AddRef();
        boat->odeBody = dBodyCreate(world);
        boat->physicsSleeping = 0;
        boat->length = 40.0f;
        boat->SetPosition(coordinate(random), coordinate(random));
        boats.push_back(boat);
    }
    std::vector<std::uint32_t> candidates;
    std::int32_t stamp = 0;
    for (auto _ : state) {
        ++stamp;
        for (CActor* boat : boats) {
            boat->pendingForces.clear();
            stream->PushActor(*boat, stamp, candidates);
        }
    }
    state.counters["triangles"] = static_cast<double>(stream->flowTriangles.size());
    for (CActor* boat : boats) {
        dBodyDestroy(boat->odeBody);
        boat->odeBody = nullptr;
        boat->Release();
    }
    dWorldDestroy(world);
    stream->Release();
}
BENCHMARK(StreamPush)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMicrosecond);

void RadarGroupMedian(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::mt19937 random(89);
    std::uniform_real_distribution<float> coordinate(-5000.0f, 5000.0f);
    std::vector<float> values(n);
    for (float& v : values) v = coordinate(random);
    std::vector<float> work;
    for (auto _ : state) {
        state.PauseTiming();
        work = values;
        state.ResumeTiming();
        benchmark::DoNotOptimize(RadarMedian(work));
    }
}
BENCHMARK(RadarGroupMedian)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

void TimerFrame(benchmark::State& state) {
    constexpr std::size_t kHolders = 200;
    const auto perHolder = static_cast<std::int32_t>(state.range(0));
    std::vector<std::unique_ptr<CScriptTimerList>> holders;
    for (std::size_t h = 0; h < kHolders; ++h) {
        holders.push_back(std::make_unique<CScriptTimerList>());
        // Due one per frame, frames 1 to perHolder.
        for (std::int32_t i = 1; i <= perHolder; ++i)
            holders.back()->Add(CScriptTimer{NextScriptTimerID(), static_cast<float>(i), {}});
    }
    float now = 0.0f;
    for (auto _ : state) {
        now += 1.0f;
        for (auto& timers : holders) {
            FireDueTimers(*timers, nullptr, now);
            timers->Add(CScriptTimer{NextScriptTimerID(), now + static_cast<float>(perHolder), {}});
        }
    }
    state.counters["pending"] = static_cast<double>(kHolders * holders.front()->size());
}
BENCHMARK(TimerFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
