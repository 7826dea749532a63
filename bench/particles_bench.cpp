// Per-frame particle simulation: about 100,000 live particles, updated at 60 frames per second.
// items_per_second is particles updated per second on one core.

#include <benchmark/benchmark.h>

#include <memory>

#include "particles/Enumeration.h"
#include "particles/Manager.h"

namespace {

using namespace Particle;

// The 90 warm-up frames cover 1.5 s, which is past the 1 s lifetime that MakeSystem sets.
constexpr float kFrame = 1.0f / 60.0f;
// Each instance emits kParticles / instances per second, so with a 1 s lifetime about 100,000
// particles are live in total; with Arg 100, each instance emits 1,000 per second.
constexpr float kParticles = 100000.0f;

// Appends the modifier found by name and refreshes the emitter's particle state kind after every
// push, so the kind matches the modifier list. It returns the new modifier's parameters for the
// caller to fill in.
ParamList& AddEntry(Manager& manager, Emitter& emitter, const char* name) {
    emitter.GetModifiers().push_back(std::make_unique<ChannelModifierWithParams>(manager.FindModifier(name)));
    emitter.UpdateParticleStateKind();
    return emitter.GetModifiers().back()->GetParams();
}

// Three points at 0, 0.5 and 1. The size curve, for example, goes 1 → 3 → 2, and the alpha curve 0
// → 1 → 0.
std::unique_ptr<ParameterDistributionConstantCurve> Curve(float a, float b, float c) {
    auto curve = std::make_unique<ParameterDistributionConstantCurve>();
    curve->points = {{0.0f, a}, {0.5f, b}, {1.0f, c}};
    return curve;
}

// A smoke-like emitter: lifetime, a size curve, a random red with an alpha curve, a random offset; with
// physics also the read / accelerate / write integration.
System* MakeSystem(Manager& manager, float rate, bool physics) {
    // The system is handed to the manager through AddSystem at the end.
    auto* system = new System("bench");
    Emitter* emitter = system->AddEmitter();
    emitter->GetParams().SetConstant(Names::CountPerSecond, rate);
    if (physics) AddEntry(manager, *emitter, "ParticleRead");
    AddEntry(manager, *emitter, "Lifetime").SetConstant(Names::Lifetime, 1.0f);
    AddEntry(manager, *emitter, "Size").Set(Names::Width, Curve(1.0f, 3.0f, 2.0f));
    ParamList& color = AddEntry(manager, *emitter, "Color");
    color.Set(Names::ColorR, std::make_unique<ParameterDistributionUniform>(0.2f, 1.0f));
    color.Set(Names::ColorA, Curve(0.0f, 1.0f, 0.0f));
    ParamList& position = AddEntry(manager, *emitter, "Position");
    position.Set(Names::PositionX, std::make_unique<ParameterDistributionUniform>(-1.0f, 1.0f));
    position.Set(Names::PositionY, std::make_unique<ParameterDistributionUniform>(-1.0f, 1.0f));
    if (physics) {
        // Gravity acts along Z at -9.81.
        AddEntry(manager, *emitter, "PAccelerate").SetConstant(Names::AccelerationZ, -9.81f);
        AddEntry(manager, *emitter, "ParticleWrite");
    }
    manager.AddSystem(system);
    return system;
}

void Simulate(benchmark::State& state, bool physics) {
    const int instances = static_cast<int>(state.range(0));
    // Initialize runs before MakeSystem, whose FindModifier calls need the manager's modifiers.
    Manager manager(nullptr);
    manager.Initialize();
    System* system = MakeSystem(manager, kParticles / static_cast<float>(instances), physics);
    for (int i = 0; i < instances; ++i) {
        SystemInstance* instance = manager.CreateInstance(system);
        instance->params->SetConstant(Names::Speed, 1.0f);
        instance->params->SetConstant(Names::VelocityX, 1.0f);
    }
    for (int i = 0; i < 90; ++i) manager.Update(kFrame);  // past one lifetime: steady state

    std::int64_t processed = 0;
    for (auto _ : state) {
        manager.Update(kFrame);
        // The processed count is summed over the timed frames for items per second; the "live"
        // counter reports only the last frame's count.
        processed += manager.GetStatistics().processed;
    }
    state.SetItemsProcessed(processed);
    state.counters["live"] = static_cast<double>(manager.GetStatistics().processed);
}

void BM_ParticleUpdate(benchmark::State& state) { Simulate(state, false); }
void BM_ParticleUpdatePhysics(benchmark::State& state) { Simulate(state, true); }

// Arg 1 puts all 100,000 particles in one instance, while Arg 100 spreads them over 100 instances.
BENCHMARK(BM_ParticleUpdate)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticleUpdatePhysics)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
