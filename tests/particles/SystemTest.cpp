/*
 * Tests the particle core: how an emitter turns its rate parameters into particles, what defaults
 * systems, emitters and instances get, and the editing calls on a system. The emission fixture
 * registers one system with one emitter in a RecordingManager, and each test sets parameters,
 * calls Start for an instance, then drives manager.Update with frame times. The assertions read
 * the first emitter instance's particle list, ages, seeds and clock. The ParticleSystem tests
 * build systems directly and check return codes and list contents.
 */
#include "particles/System.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "ParticleTestSupport.h"
#include "particles/ParticleRandom.h"

namespace {

using namespace Particle;
using namespace ParticleTest;

class ParticleEmission : public ::testing::Test {
protected:
    // The system is handed to the manager right away, so every Start can build instances from it,
    // and emitter parameter changes made between updates are seen by later updates.
    ParticleEmission() {
        system = new System("emission");
        emitter = system->AddEmitter();
        manager.AddSystem(system);
    }

    // Each call makes a new instance and overwrites the pointer, so Live and direct reads always
    // see the latest instance. Tests that call Start more than once remove the old instance first.
    EmitterInstance& Start() {
        instance = manager.CreateInstance(system);
        return *instance->emitterInstances[0];
    }
    // Counts only the first emitter instance, which is the fixture's single emitter.
    std::size_t Live() const { return instance->emitterInstances[0]->particles.size(); }
    ParamList& Params() { return emitter->GetParams(); }

    RecordingManager manager;
    System* system;
    Emitter* emitter;
    SystemInstance* instance = nullptr;
};

// At 4 per second the interval is 0.25, and one 1.0 s frame emits the points below emitter time
// 1.0: 0, 0.25, 0.5 and 0.75. Each particle is aged by the time left in the frame, so the first is
// 1.0 - 0 = 1.0 old and the last is 1.0 - 0.75 = 0.25 old. Each particle also gets its own seed.
TEST_F(ParticleEmission, EmitsOnePerIntervalAndAgesNewParticlesByTheRestOfTheFrame) {
    Params().SetConstant(Names::CountPerSecond, 4.0f);
    Start();
    manager.Update(1.0f);
    ASSERT_EQ(Live(), 4u);  // points 0, 0.25, 0.5, 0.75
    const auto& particles = instance->emitterInstances[0]->particles;
    EXPECT_FLOAT_EQ(particles[0]->time, 1.0f);
    EXPECT_FLOAT_EQ(particles[3]->time, 0.25f);
    EXPECT_EQ(particles[0]->owner, instance->emitterInstances[0].get());
    EXPECT_NE(particles[0]->seed, particles[1]->seed);
}

// Eight frames of 0.25 s use up the 2.0 s offset with the emitter time still at 0. The ninth frame
// moves it to 0.25, so point 0 is emitted and is 0.25 old.
TEST_F(ParticleEmission, InitialTimeOffsetDelaysTheFirstParticle) {
    Params().SetConstant(Names::InitialTimeOffset, 2.0f);
    Params().SetConstant(Names::CountPerSecond, 1.0f);
    Start();
    for (int i = 0; i < 8; ++i) manager.Update(0.25f);  // age 2.0: emitter time still 0
    EXPECT_EQ(Live(), 0u);
    manager.Update(0.25f);
    ASSERT_EQ(Live(), 1u);
    EXPECT_FLOAT_EQ(instance->emitterInstances[0]->particles[0]->time, 0.25f);
}

// The shot fires in the first frame only. Later frames and toggling SetEnabled do not arm it
// again.
TEST_F(ParticleEmission, OneTimeShotEmitsOnceEvenAfterReenabling) {
    Params().Set(Names::OneTimeShot, Enum(Names::EnumBool, kTrue));
    Start();
    manager.Update(1.0f);
    EXPECT_EQ(Live(), 1u);
    manager.Update(1.0f);
    emitter->SetEnabled(false);
    manager.Update(1.0f);
    emitter->SetEnabled(true);
    manager.Update(1.0f);
    EXPECT_EQ(Live(), 1u);
}

TEST_F(ParticleEmission, RateOfZeroOrLessEmitsNothingButAOneTimeShotStillFiresOnce) {
    struct Case {
        float rate;
        bool oneShot;
        std::size_t live;
    };
    // NaN and a tiny negative denormal are included so that every rate that is not above zero
    // behaves like zero.
    for (const Case c : {Case{0.0f, false, 0}, Case{-3.0f, false, 0}, Case{NAN, false, 0}, Case{0.0f, true, 1},
                         Case{-1e-40f, true, 1}, Case{-5.0f, true, 1}, Case{NAN, true, 1}}) {
        Params().SetConstant(Names::CountPerSecond, c.rate);
        Params().Set(Names::OneTimeShot, Enum(Names::EnumBool, c.oneShot ? kTrue : kFalse));
        EmitterInstance& ei = Start();
        manager.Update(0.5f);
        manager.Update(0.5f);
        ASSERT_EQ(Live(), c.live) << c.rate << " " << c.oneShot;
        // Each case runs two 0.5 s frames.
        if (c.oneShot) {
            // Born at emitter time 0 in the first frame, like a shot with a positive rate.
            EXPECT_FLOAT_EQ(ei.particles[0]->time, 1.0f) << c.rate;
            EXPECT_EQ(ei.clock, 0.5f) << "the shot is spent";
        } else {
            EXPECT_EQ(ei.clock, 0.0f) << "the clock stays where it was";
        }
        // Removing the instance lets the next case start from a fresh instance and clock, while
        // the same emitter's parameters are overwritten.
        manager.RemoveInstance(instance);
    }
}

// At 4 per second, one second gives 4 particles and leaves the clock at the next point, 1.0. A
// second at rate 0 keeps it at 1.0. A 0.25 s frame at rate 4 brings emitter time to 2.25 and emits
// the points below it: 1.0, 1.25, 1.5, 1.75 and 2.0, which makes 5 more.
TEST_F(ParticleEmission, RateComingBackEmitsTheGapAndAClockAheadIsReanchored) {
    Params().SetConstant(Names::CountPerSecond, 4.0f);
    EmitterInstance& ei = Start();
    manager.Update(1.0f);
    ASSERT_EQ(Live(), 4u);
    Params().SetConstant(Names::CountPerSecond, 0.0f);
    manager.Update(1.0f);
    EXPECT_EQ(ei.clock, 1.0f);
    Params().SetConstant(Names::CountPerSecond, 4.0f);
    manager.Update(0.25f);
    EXPECT_EQ(Live(), 4u + 5u) << "points 1.0 .. 2.0 of the gap";

    // With the clock far ahead, the next frame (emitter time 2.5) emits nothing and moves the
    // clock to 2.5 + 0.25.
    ei.clock = 100.0f;  // far ahead of the emitter time
    manager.Update(0.25f);
    EXPECT_FLOAT_EQ(ei.clock, 2.5f + 0.25f);
    EXPECT_EQ(Live(), 9u);
}

// A rate of 1e9 over 1/60 s would want millions of particles, but at most kMaxEmittedPerFrame are
// born (one fewer is allowed for float rounding). The clock still reaches the frame's end.
TEST_F(ParticleEmission, BurstsAreBoundedPerFrame) {
    Params().SetConstant(Names::CountPerSecond, 1e9f);
    EmitterInstance& ei = Start();
    manager.Update(1.0f / 60.0f);
    EXPECT_GE(Live(), static_cast<std::size_t>(kMaxEmittedPerFrame) - 1);
    EXPECT_LE(Live(), static_cast<std::size_t>(kMaxEmittedPerFrame));
    EXPECT_GE(ei.clock, 1.0f / 60.0f - 1e-6f) << "the backlog is dropped, not carried into later frames";

    // A rate back after a long gap: the gap is not replayed beyond the bound, and only its newest points are
    // used, so the particles born are the youngest of the gap.
    Params().SetConstant(Names::CountPerSecond, 0.0f);
    // A fresh instance starts with its clock at 0. It then sees one second at rate 0 before the
    // rate returns as 100 for a 1000 s frame.
    manager.RemoveInstance(instance);
    EmitterInstance& again = Start();
    manager.Update(1.0f);
    Params().SetConstant(Names::CountPerSecond, 100.0f);
    manager.Update(1000.0f);
    EXPECT_EQ(Live(), static_cast<std::size_t>(kMaxEmittedPerFrame));
    float oldest = 0.0f;
    // Only the newest kMaxEmittedPerFrame points of the gap are emitted. At 100 per second they
    // span kMaxEmittedPerFrame/100 s, so no particle is older than that, give or take 0.02 s.
    for (const ParticleData* p : again.particles) oldest = std::max(oldest, p->time);
    EXPECT_LE(oldest, kMaxEmittedPerFrame / 100.0f + 0.02f);
}

// Uniform(2, 50) as a rate emits at its lower bound, so one second gives 2 particles. A random
// TimeScale is drawn per instance, so five new instances give more than one value, each within the
// range.
TEST_F(ParticleEmission, RandomRatesUseTheirLowerBoundAndRandomTimeScalesDifferPerInstance) {
    Params().Set(Names::CountPerSecond, Uniform(2.0f, 50.0f));
    Start();
    manager.Update(1.0f);
    EXPECT_EQ(Live(), 2u);

    system->GetParams().Set(Names::TimeScale, Uniform(0.5f, 2.0f));
    std::set<float> scales;
    for (int i = 0; i < 5; ++i) scales.insert(manager.CreateInstance(system)->timeScale);
    EXPECT_GT(scales.size(), 1u);
    for (float s : scales) {
        EXPECT_GE(s, 0.5f);
        EXPECT_LE(s, 2.0f);
    }
}

// The still term gives 2 in the first second. When the instance moves at speed 4, the speed term
// gives 4 × 1 per second instead of adding to the still term, so the total is 2 + 4 = 6. The
// ParticleRead entry is added so that particles carry the state checked at the end.
TEST_F(ParticleEmission, SpeedTermsAndInitialVelocityOfStatefulParticles) {
    Params().SetConstant(Names::CountPerSecond, 0.0f);
    Params().SetConstant(Names::CountPerStill, 2.0f);
    Params().SetConstant(Names::CountPerSpeed, 1.0f);
    Params().Set(Names::InitialVelocity, Uniform(0.5f, 1.0f));
    AddEntry(manager, *emitter, "ParticleRead");
    EmitterInstance& ei = Start();
    manager.Update(1.0f);
    EXPECT_EQ(Live(), 2u) << "standing still";

    ParamList& ip = *instance->params;
    ip.SetConstant(Names::Speed, 4.0f);
    ip.SetConstant(Names::VelocityX, 1.0f);
    ip.SetConstant(Names::PosZ, 7.0f);
    manager.Update(1.0f);
    ASSERT_EQ(Live(), 6u) << "moving at 4: four more";
    const ParticleData* p = ei.particles.back();
    // The factor is recomputed as the Uniform(0.5, 1.0) draw from random stream 30 and the
    // instance seed. Velocity is VelocityX × factor × speed, and position z comes from PosZ.
    const float k = 0.5f + 0.5f * RandomValue(30, static_cast<std::uint32_t>(ei.seed));
    EXPECT_NEAR(p->state.velocity[0], 1.0f * k * 4.0f, 1e-5f);
    EXPECT_EQ(p->state.position[2], 7.0f);
    // The orientation's w component is 1.
    EXPECT_EQ(p->state.orientationA[3], 1.0f);
}

// A new System gets 10 parameters with TickBMinZ 5. AddDefaults keeps the 9 already set and adds
// the other names up to 10. An Emitter gets 15 and a SystemInstance gets 17, and the instance
// emits until StopEmitting.
TEST(ParticleSystem, DefaultsAreAddedOnlyForMissingNames) {
    System system("defaults");
    EXPECT_EQ(system.GetParams().Count(), 10u);
    EXPECT_EQ(EvaluateParam(system.GetParams(), Names::TickBMinZ, 0, 0, 0), 5.0f);
    ParamList read;
    read.AddConstant(Names::TickBMinZ, 9.0f);
    System::AddDefaults(read);
    EXPECT_EQ(EvaluateParam(read, Names::TickBMinZ, 0, 0, 0), 9.0f);
    EXPECT_EQ(read.Count(), 10u);

    Emitter emitter;
    EXPECT_EQ(emitter.GetParams().Count(), 15u);
    EXPECT_EQ(emitter.GetParams().GetValueString(Names::Mesh), "quad-xz");
    EXPECT_EQ(emitter.GetParams().GetValueString(Names::Effect2), "ParticleTransparent");
    EXPECT_EQ(emitter.GetParams().GetValueString(Names::ParticleMode), "ScreenBillboard");
    EXPECT_FLOAT_EQ(EvaluateParam(emitter.GetParams(), Names::InitialVelocity, 0, 0, 0), 0.9f);

    SystemInstance instance(&system);
    EXPECT_EQ(EvaluateParam(instance.GetParams(), Names::PosX, 0, 0, 0), 2.0f);
    EXPECT_EQ(instance.GetParams().Count(), 17u);
    EXPECT_TRUE(instance.IsEmitting());
    instance.StopEmitting();
    EXPECT_FALSE(instance.IsEmitting());
}

TEST(ParticleSystem, EditingOperations) {
    RecordingManager manager;
    System system("edit");
    // With no emitters there is no emitter 0 to add to. Prototype indices 0 and 10 exist and 11
    // does not. Adding ParticleWrite sets the emitter's particle state kind to 1.
    EXPECT_EQ(system.AddModifier(0, 0, manager), nullptr);
    Emitter* first = system.AddEmitter();
    first->SetName("first");
    EXPECT_NE(system.AddModifier(0, 0, manager), nullptr);   // Lifetime
    EXPECT_NE(system.AddModifier(0, 10, manager), nullptr);  // ParticleWrite
    EXPECT_EQ(first->GetParticleStateKind(), 1);
    EXPECT_EQ(system.AddModifier(0, 11, manager), nullptr);
    first->GetEffectParams().defines.push_back({"PARTICLE_TEXTURE_BLEND", -1, -1, 2.0f});

    // The copy is nameless unless the second argument is true. Its entries share prototypes but
    // own their parameter lists, and its defines are looked up without regard to case.
    Emitter* copy = system.CopyEmitter(*first);
    EXPECT_EQ(copy->GetName(), "");
    EXPECT_EQ(system.CopyEmitter(*first, true)->GetName(), "first");
    ASSERT_EQ(copy->GetModifiers().size(), 2u);
    EXPECT_EQ(copy->GetModifiers()[1]->GetModifier(), first->GetModifiers()[1]->GetModifier());
    EXPECT_NE(&copy->GetModifiers()[0]->GetParams(), &first->GetModifiers()[0]->GetParams());
    EXPECT_EQ(copy->GetParticleStateKind(), 1);
    float blend = 0;
    EXPECT_EQ(copy->GetEffectParams().GetDefine("particle_texture_blend", &blend), 0);
    EXPECT_EQ(blend, 2.0f);
    first->GetParams().SetConstant(Names::CountPerSecond, 99.0f);
    // A later change to the source leaves the copy at the default rate of 10.
    EXPECT_EQ(EvaluateParam(copy->GetParams(), Names::CountPerSecond, 0, 0, 0), 10.0f);

    // A bad emitter index returns -1 and a bad entry returns -2. Removing the copy's ParticleWrite
    // entry puts its state kind back to 0.
    EXPECT_EQ(system.RemoveModifier(5, 0), -1);
    EXPECT_EQ(system.RemoveModifier(1, 2), -2);
    EXPECT_EQ(system.RemoveModifier(1, 1), 0);
    EXPECT_EQ(copy->GetParticleStateKind(), 0);
    // There are three emitters: first, copy and the named copy. Index 3 is out of range and index
    // 2 removes the named copy.
    EXPECT_EQ(system.RemoveEmitter(3), -1);
    EXPECT_EQ(system.RemoveEmitter(2), 0);
    EXPECT_EQ(system.GetEmitters().size(), 2u);

    // The emitter at an index reads the list; past either end there is none.
    EXPECT_EQ(system.EmitterAt(0), first);
    EXPECT_EQ(system.EmitterAt(1), copy);
    EXPECT_EQ(system.EmitterAt(2), nullptr);
    EXPECT_EQ(system.EmitterAt(-1), nullptr);
}

// Each modifier is named by its prototype's first letter, starting as LPSC. The direction values
// behave as follows: 0 moves the entry to the front (LPSC becomes SLPC) and 1 moves it to the back
// (SLPC becomes LPCS). 2 moves it up one and 3 moves it down one; at the list's end these do
// nothing and still return 0. The unused direction 9 also changes nothing and returns 0.
TEST(ParticleSystem, MoveModifier) {
    RecordingManager manager;
    System system("move");
    system.AddEmitter();
    for (int p = 0; p < 4; ++p) system.AddModifier(0, p, manager);  // Lifetime Position Size Color
    auto names = [&system] {
        std::string out;
        for (const auto& e : system.GetEmitters()[0]->GetModifiers()) out += e->GetModifier()->GetName().substr(0, 1);
        return out;
    };
    struct Case {
        int entry, direction, result;
        const char* after;
    };
    const Case cases[] = {{2, 0, 0, "SLPC"}, {0, 1, 0, "LPCS"}, {1, 2, 0, "PLCS"}, {0, 2, 0, "PLCS"},
                          {3, 3, 0, "PLCS"}, {1, 3, 0, "PCLS"}, {1, 9, 0, "PCLS"}, {4, 0, -2, "PCLS"}};
    for (const Case& c : cases) {
        EXPECT_EQ(system.MoveModifier(0, c.entry, c.direction), c.result) << c.entry << "," << c.direction;
        EXPECT_EQ(names(), c.after) << c.entry << "," << c.direction;
    }
    EXPECT_EQ(system.MoveModifier(1, 99, 0), -1) << "a bad emitter wins over a bad entry";
}

// An entry with no prototype gets null modifier data and does not stop emission. The Lifetime
// entry's 0.5 s and the default rate of 10 per second leave about 10 × 0.5 = 5 particles alive
// after two seconds.
TEST(ParticleSystem, EntryWithoutPrototypeIsInert) {
    RecordingManager manager;
    auto* system = new System("inert");
    Emitter* emitter = system->AddEmitter();
    emitter->GetModifiers().push_back(std::make_unique<ChannelModifierWithParams>());
    AddEntry(manager, *emitter, "Lifetime").Set(Names::Lifetime, Constant(0.5f));
    manager.AddSystem(system);
    SystemInstance* instance = manager.CreateInstance(system);
    EXPECT_EQ(instance->emitterInstances[0]->modifierData[0], nullptr);
    for (int i = 0; i < 120; ++i) manager.Update(1.0f / 60.0f);
    EXPECT_NEAR(static_cast<double>(instance->emitterInstances[0]->particles.size()), 5.0, 1.0);
}

}  // namespace
