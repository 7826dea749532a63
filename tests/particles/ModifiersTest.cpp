/*
 * Tests each built-in channel modifier by running one particle, or a chunk of three, through an
 * emitter's entries the way the manager's update does. Every entry gets BeginFrame, then Apply or
 * ApplyOne, in list order, on channels set up as the frame setup makes them. The fixture owns a
 * Manager with no render interface and one system with one emitter; entries are added with Add,
 * and Instantiate follows any change to the entry list so the instance has data for every entry.
 * Cases cover defaults, time sources, effect fades, coordinate systems, state integration and
 * bindings of missing or text parameters.
 */
#include "particles/Modifiers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ParticleTestSupport.h"
#include "core/LogFile.h"
#include "particles/ParticleRandom.h"

namespace {

using namespace Particle;
using namespace ParticleTest;

// One emitter instance of a system with the given modifier entries, and helpers to run one particle
// through them as the manager's update does.
class ParticleModifiers : public ::testing::Test {
protected:
    ParticleModifiers() : manager(nullptr) {
        manager.Initialize();
        system = new System("fixture");
        emitter = system->AddEmitter();
        manager.AddSystem(system);
    }

    ParamList& Add(const char* name) { return AddEntry(manager, *emitter, name); }

    // Makes a new instance on each call, so tests call it again whenever the entries or the effect
    // change.
    EmitterInstance& Instantiate() {
        instance = manager.CreateInstance(system);
        return *instance->emitterInstances[0];
    }

    // Fresh channels as the frame setup makes them, then every entry in order (BeginFrame then Apply).
    ParticleChannels Run(ParticleData& particle, float frameTime = 1.0f / 60.0f) {
        EmitterInstance& ei = *instance->emitterInstances[0];
        particle.owner = &ei;
        ParticleChannels ch{};
        // Size starts at the instance Scale on all three axes, and colour and alive start at 1, as
        // the frame setup does.
        ch.size[0] = ch.size[1] = ch.size[2] = EvaluateParam(*instance->params, Names::Scale, 0, 0, 0);
        ch.color[0] = ch.color[1] = ch.color[2] = ch.color[3] = 1.0f;
        ch.alive = 1.0f;
        ch.frameTime = frameTime;
        const auto& entries = emitter->GetModifiers();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Each entry gets BeginFrame then ApplyOne before the next entry runs, so later
            // entries see earlier entries' channel writes.
            entries[i]->GetModifier()->BeginFrame(ei.modifierData[i].get(), ei, entries[i]->GetParams());
            entries[i]->GetModifier()->ApplyOne(ei, instance->age, particle, ch, entries[i]->GetParams(),
                                                ei.modifierData[i].get());
        }
        return ch;
    }

    // A particle at the given age with a fixed default seed, and the fourth component of both
    // orientations set to 1.
    static ParticleData Particle(float time, std::uint32_t seed = 0x9E3779B9u) {
        ParticleData p{};
        p.time = time;
        p.seed = seed;
        p.state.orientationA[3] = p.state.orientationB[3] = 1.0f;
        return p;
    }

    Manager manager;
    System* system;
    Emitter* emitter;
    SystemInstance* instance = nullptr;
};

// Lifetime defaults to 5. With 2, a particle of time 0.5 is alive at fraction 0.25, one at exactly
// 2 is still alive, and one at 2.01 is dead with its fraction of 1.005 left unclamped.
TEST_F(ParticleModifiers, LifetimeWritesAliveAndFraction) {
    ParamList& life = Add("Lifetime");
    EXPECT_EQ(EvaluateParam(life, Names::Lifetime, 0, 0, 0), 5.0f) << "default";
    life.Set(Names::Lifetime, Constant(2.0f));
    Instantiate();
    struct Case {
        float time;
        float alive;
        float fraction;
    };
    for (const Case c : {Case{0.5f, 1, 0.25f}, Case{2.0f, 1, 1.0f}, Case{2.01f, 0, 1.005f}}) {
        ParticleData p = Particle(c.time);
        const ParticleChannels ch = Run(p);
        EXPECT_EQ(ch.alive, c.alive) << c.time;
        EXPECT_FLOAT_EQ(ch.lifeFraction, c.fraction) << c.time;
    }
}

// At a lifetime of 0 or less the fraction is pinned at 1, so the Width curve reads its end value
// 3. Alive still compares time against lifetime, so only time 0 at lifetime 0 is alive.
TEST_F(ParticleModifiers, LifetimeOfZeroOrLessGivesAFiniteFraction) {
    ParamList& life = Add("Lifetime");
    Add("Size").Set(Names::Width, Curve({{0.0f, 1.0f}, {1.0f, 3.0f}}));
    Instantiate();
    for (float lifetime : {0.0f, -1.0f}) {
        life.SetConstant(Names::Lifetime, lifetime);
        for (float time : {0.0f, 0.5f}) {
            ParticleData p = Particle(time);
            const ParticleChannels ch = Run(p);
            EXPECT_EQ(ch.lifeFraction, 1.0f) << lifetime << " " << time;
            EXPECT_EQ(ch.size[0], 3.0f);
            EXPECT_EQ(ch.alive, time <= lifetime ? 1.0f : 0.0f);
        }
    }
}

TEST_F(ParticleModifiers, SizeFallsBackToWidthAndScalesByInstanceScale) {
    ParamList& size = Add("Size");
    Instantiate();
    // Scale 2 multiplies every size. A height of 0, or a depth of 0 or less, falls back to the
    // width.
    instance->params->SetConstant(Names::Scale, 2.0f);
    struct Case {
        float w, h, d;
        float x, y, z;
    };
    const Case cases[] = {
        {1, 1, 1, 2, 2, 2},   {3, 0, -1, 6, 6, 6},  // both fall back: a cube of the width
        {3, 5, 7, 6, 14, 10},                       // depth scales y, height scales z
        {3, 5, 0, 6, 6, 10},                        // a depth of exactly 0 falls back, the height still applies
        {3, 0, 7, 6, 14, 6},                        // and a height of exactly 0
    };
    for (const Case& c : cases) {
        size.SetConstant(Names::Width, c.w);
        size.SetConstant(Names::Height, c.h);
        size.SetConstant(Names::Depth, c.d);
        ParticleData p = Particle(0.1f);
        const ParticleChannels ch = Run(p);
        EXPECT_EQ(ch.size[0], c.x);
        EXPECT_EQ(ch.size[1], c.y);
        EXPECT_EQ(ch.size[2], c.z);
    }
}

// The curve is y = x over 0 to 10 and Lifetime is 4. Particle time 2 reads 2, emitter time is the
// instance age 7, the life fraction 2/4 reads 0.5, and the unknown source 5 reads 0.
TEST_F(ParticleModifiers, TimeSourcePicksTheCurveAbscissa) {
    Add("Lifetime").Set(Names::Lifetime, Constant(4.0f));
    ParamList& size = Add("Size");
    size.Set(Names::Width, Curve({{0.0f, 0.0f}, {10.0f, 10.0f}}));
    Instantiate();
    instance->age = 7.0f;
    struct Case {
        int source;
        float width;
    };
    for (const Case c : {Case{kTimeSourceParticleTime, 2.0f}, Case{kTimeSourceEmitterTime, 7.0f},
                         Case{kTimeSourceLifetime, 0.5f}, Case{5, 0.0f}}) {
        size.Set(Names::TimeSource, Enum(Names::EnumTimeSource, c.source));
        ParticleData p = Particle(2.0f);
        EXPECT_FLOAT_EQ(Run(p).size[0], c.width) << c.source;
    }
}

// Red 0.5 and alpha 0.8 times the multiplier 2 give 1 and 1.6. While dying at fade 0.25,
// transparent scales alpha to 0.4, additive scales colour to 0.25 and leaves alpha,
// one-inv-src-alpha scales both, and the unknown effect 7 scales neither.
TEST_F(ParticleModifiers, ColorSetsChannelsAndFadesByEffect) {
    ParamList& color = Add("Color");
    color.SetConstant(Names::ColorR, 0.5f);
    color.SetConstant(Names::ColorA, 0.8f);
    color.SetConstant(Names::ColorMultiplier, 2.0f);
    struct Case {
        int effect;
        float r, a;
    };
    for (const Case c : {Case{kEffectTransparent, 1.0f, 0.4f}, Case{kEffectAdditive, 0.25f, 1.6f},
                         Case{kEffectOneInvSrcAlpha, 0.25f, 0.4f}, Case{7, 1.0f, 1.6f}}) {
        emitter->GetParams().Set(Names::Effect2, Enum(Names::EnumEffect, c.effect));
        // A fresh instance per effect, removed at the end of the case.
        Instantiate();
        ParticleData p = Particle(0.1f);
        ParticleChannels ch = Run(p);
        EXPECT_EQ(ch.color[0], 1.0f);
        EXPECT_FLOAT_EQ(ch.color[3], 1.6f);
        instance->dying = true;
        instance->fade = 0.25f;
        ch = Run(p);
        EXPECT_FLOAT_EQ(ch.color[0], c.r) << c.effect;
        EXPECT_FLOAT_EQ(ch.color[3], c.a) << c.effect;
        manager.RemoveInstance(instance);
    }
}

TEST_F(ParticleModifiers, UniformColorIsFixedPerParticle) {
    // Red is drawn from RandomValue with the colour row and the particle's seed, so it stays fixed
    // as the particle ages and differs for another seed.
    Add("Color").Set(Names::ColorR, Uniform(0.0f, 1.0f));
    Instantiate();
    ParticleData a = Particle(0.1f, 0x12345678u);
    ParticleData b = Particle(0.1f, 0x87654321u);
    const float redA = Run(a).color[0];
    EXPECT_FLOAT_EQ(redA, RandomValue(Rows::kColorR, a.seed));
    // Worked from the rules: row 8 picks bits 18, 19, 21, ... of 0x12345678, giving 18829; 18829 * 32769 / 2^30.
    EXPECT_FLOAT_EQ(redA, 0.57463301f);
    a.time = 3.0f;
    EXPECT_EQ(Run(a).color[0], redA);
    EXPECT_NE(Run(b).color[0], redA);
}

// Offsets 1, 2, 3 times Scale 2 give 2, 4, 6 in local and global coordinates and for the unknown
// system 9. In velocity-and-up coordinates x goes along V, y along S and z along W: 2·(0,1,0) +
// 4·(1,0,0) + 6·(0,0,-1) = (4, 2, -6).
TEST_F(ParticleModifiers, PositionCoordinateSystems) {
    ParamList& position = Add("Position");
    position.SetConstant(Names::PositionX, 1.0f);
    position.SetConstant(Names::PositionY, 2.0f);
    position.SetConstant(Names::PositionZ, 3.0f);
    Instantiate();
    ParamList& ip = *instance->params;
    ip.SetConstant(Names::Scale, 2.0f);
    ip.SetConstant(Names::UpZ, 1.0f);        // U = z
    ip.SetConstant(Names::RightX, 1.0f);     // R = x, F = U x R = y
    ip.SetConstant(Names::VelocityY, 1.0f);  // V = y, S = V x z = x, W = V x S = -z
    struct Case {
        int system;
        float x, y, z;
    };
    for (const Case c : {Case{kCoordinatesLocal, 2, 4, 6}, Case{kCoordinatesGlobal, 2, 4, 6},
                         Case{kCoordinatesVelocityAndUp, 4, 2, -6}, Case{9, 2, 4, 6}}) {
        position.Set(Names::GlobalCoordinates, Enum(Names::EnumCoordinateSystem, c.system));
        ParticleData p = Particle(0.1f);
        const ParticleChannels ch = Run(p);
        EXPECT_FLOAT_EQ(ch.position[0], c.x) << c.system;
        EXPECT_FLOAT_EQ(ch.position[1], c.y) << c.system;
        EXPECT_FLOAT_EQ(ch.position[2], c.z) << c.system;
    }
}

// A zero velocity and one along +z both make V × z zero, so the side axis needs another source;
// every position component must stay finite.
TEST_F(ParticleModifiers, VerticalOrZeroVelocityKeepsTheSideDirectionFinite) {
    ParamList& position = Add("Position");
    position.Set(Names::GlobalCoordinates, Enum(Names::EnumCoordinateSystem, kCoordinatesVelocityAndUp));
    position.SetConstant(Names::PositionY, 1.0f);
    Instantiate();
    ParamList& ip = *instance->params;
    ip.SetConstant(Names::RightY, 3.0f);
    for (float vz : {0.0f, 5.0f}) {
        ip.SetConstant(Names::VelocityZ, vz);
        ParticleData p = Particle(0.1f);
        const ParticleChannels ch = Run(p);
        for (float v : ch.position) EXPECT_TRUE(std::isfinite(v));
        EXPECT_FLOAT_EQ(ch.position[1], 1.0f) << "the side falls back to the right axis";
    }
}

// Two Position entries add their offsets: 1 + 2 = 3.
TEST_F(ParticleModifiers, PositionsAddUpAndParticleWriteReplacesThem) {
    Add("Position").SetConstant(Names::PositionX, 1.0f);
    Add("Position").SetConstant(Names::PositionX, 2.0f);
    Instantiate();
    ParticleData p = Particle(0.1f);
    EXPECT_EQ(Run(p).position[0], 3.0f);

    Add("ParticleWrite");
    emitter->GetModifiers().back().swap(emitter->GetModifiers()[0]);  // ParticleWrite, Position, Position
    // The entry list was reordered directly, so the emitter's state kind is recomputed before
    // instantiating.
    emitter->UpdateParticleStateKind();
    Instantiate();
    ParticleData q = Particle(0.1f);
    EXPECT_EQ(Run(q).position[0], 3.0f) << "offsets after ParticleWrite add to the integrated position";
    std::swap(emitter->GetModifiers()[0], emitter->GetModifiers()[2]);  // Position, Position, ParticleWrite
    Instantiate();
    ParticleData r = Particle(0.1f);
    EXPECT_EQ(Run(r).position[0], 0.0f) << "offsets before ParticleWrite are replaced";
}

// ParticleRead, PAccelerate and ParticleWrite make the emitter use particle state, kind 1. Over a
// 0.5 s frame, velocity z goes from 0 to -5 first, and position then moves by the new velocity,
// 100 - 2.5 = 97.5, with x moving by 4 × 0.5 = 2. The next frame gives a velocity of -10 and a
// position of 97.5 - 5 = 92.5.
TEST_F(ParticleModifiers, ReadAccelerateWriteIntegratesTheStateBlock) {
    Add("ParticleRead");
    ParamList& acceleration = Add("PAccelerate");
    acceleration.SetConstant(Names::AccelerationZ, -10.0f);
    Add("ParticleWrite");
    EXPECT_EQ(emitter->GetParticleStateKind(), 1);
    Instantiate();
    ParticleData p = Particle(0.0f);
    p.state.position[2] = 100.0f;
    p.state.velocity[0] = 4.0f;
    const ParticleChannels first = Run(p, 0.5f);
    EXPECT_FLOAT_EQ(p.state.velocity[2], -5.0f);
    EXPECT_FLOAT_EQ(p.state.position[2], 97.5f);
    EXPECT_FLOAT_EQ(p.state.position[0], 2.0f);
    EXPECT_FLOAT_EQ(first.position[2], 97.5f);
    const ParticleChannels second = Run(p, 0.5f);
    EXPECT_FLOAT_EQ(second.position[2], 92.5f);
    EXPECT_EQ(p.state.orientationA[3], 1.0f);
}

// Angles are in degrees at radius Scale 3: phi 0 points along z, phi 90 with theta 0 points along
// x, and theta 90 turns that to y.
TEST_F(ParticleModifiers, SphericalPosition) {
    ParamList& spherical = Add("SphericalPosition");
    Instantiate();
    instance->params->SetConstant(Names::Scale, 3.0f);
    struct Case {
        float phi, theta;
        float x, y, z;
    };
    for (const Case c : {Case{90, 0, 3, 0, 0}, Case{0, 0, 0, 0, 3}, Case{90, 90, 0, 3, 0}}) {
        spherical.SetConstant(Names::Phi, c.phi);
        spherical.SetConstant(Names::Theta, c.theta);
        ParticleData p = Particle(0.1f);
        const ParticleChannels ch = Run(p);
        EXPECT_NEAR(ch.position[0], c.x, 1e-5f);
        EXPECT_NEAR(ch.position[1], c.y, 1e-5f);
        EXPECT_NEAR(ch.position[2], c.z, 1e-5f);
    }
}

// GlobalPosition has no parameters and copies the instance position into the channels; rotation
// and texture index are written as given.
TEST_F(ParticleModifiers, GlobalPositionRotationAndTextureIndex) {
    EXPECT_EQ(Add("GlobalPosition").Count(), 0u);
    Add("Rotation").SetConstant(Names::RotationZ, 45.0f);
    Add("TextureIndex").SetConstant(Names::TextureIndex, 3.0f);
    Instantiate();
    instance->params->SetConstant(Names::PosX, 10.0f);
    instance->params->SetConstant(Names::PosZ, -1.0f);
    ParticleData p = Particle(0.1f);
    const ParticleChannels ch = Run(p);
    EXPECT_EQ(ch.position[0], 10.0f);
    EXPECT_EQ(ch.position[2], -1.0f);
    EXPECT_EQ(ch.rotation[2], 45.0f);
    EXPECT_EQ(ch.textureIndex, 3.0f);
}

// A chunk of particles with different times: each particle gets its own value, in its own channels.
TEST_F(ParticleModifiers, TextureIndexAndRotationOverAChunkOfSeveralParticles) {
    Add("TextureIndex").Set(Names::TextureIndex, Curve({{0.0f, 0.0f}, {1.0f, 4.0f}}));
    ParamList& rotation = Add("Rotation");
    rotation.Set(Names::RotationX, Curve({{0.0f, 0.0f}, {1.0f, 90.0f}}));
    rotation.SetConstant(Names::RotationY, 10.0f);
    rotation.Set(Names::RotationZ, Curve({{0.0f, 0.0f}, {1.0f, -40.0f}}));
    EmitterInstance& ei = Instantiate();

    ParticleData particles[3] = {Particle(0.25f, 1u), Particle(0.5f, 2u), Particle(1.0f, 3u)};
    ParticleData* pointers[3] = {&particles[0], &particles[1], &particles[2]};
    // The default time source is the life fraction, as the Lifetime modifier leaves it in the channels.
    ParticleChannels channels[3] = {};
    const float times[3] = {0.25f, 0.5f, 1.0f};
    for (int i = 0; i < 3; ++i) channels[i].lifeFraction = times[i];
    const std::uint32_t seeds[3] = {1u, 2u, 3u};
    for (ParticleData& p : particles) p.owner = &ei;
    // Times and seeds are given per particle beside the channels, so each value comes from its own
    // particle's fraction.
    const ParticleChunk chunk{&ei, instance->age, pointers, channels, 3, times, seeds};
    const auto& entries = emitter->GetModifiers();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i]->GetModifier()->BeginFrame(ei.modifierData[i].get(), ei, entries[i]->GetParams());
        entries[i]->GetModifier()->Apply(chunk, entries[i]->GetParams(), ei.modifierData[i].get());
    }
    // Fractions 0.25, 0.5 and 1 on curves ending at 4, 90 and -40 give 1, 2, 4; 22.5, 45, 90; and
    // -10, -20, -40.
    const float index[3] = {1.0f, 2.0f, 4.0f};
    const float x[3] = {22.5f, 45.0f, 90.0f};
    const float z[3] = {-10.0f, -20.0f, -40.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(channels[i].textureIndex, index[i]) << i;
        EXPECT_FLOAT_EQ(channels[i].rotation[0], x[i]) << i;
        EXPECT_FLOAT_EQ(channels[i].rotation[1], 10.0f) << i;
        EXPECT_FLOAT_EQ(channels[i].rotation[2], z[i]) << i;
    }
}

// A text value bound as Width is reported on instantiation and reads 0, while Height 4 still sets
// z.
TEST_F(ParticleModifiers, BindingsOfMissingAndTextParameters) {
    ParamList& size = Add("Size");
    size.Set(Names::Width, std::make_unique<ParameterDistributionConstantString>("wide"));
    size.SetConstant(Names::Height, 4.0f);
    CLogCapture log;
    Instantiate();
    EXPECT_NE(log.Joined().find("Critical error"), std::string::npos) << "binding text is reported";
    ParticleData p = Particle(0.1f);
    const ParticleChannels ch = Run(p);
    EXPECT_EQ(ch.size[0], 0.0f) << "a text value reads as 0";
    EXPECT_EQ(ch.size[2], 4.0f);

    // An entry read from a file holds only the parameters stored there: the rest read as 0.
    ParamList bare;
    // Binding a parameter absent from the list gives a reader that returns 0.
    SizeModifierInstanceData data;
    data.width.Bind(bare, Names::Width);
    EXPECT_EQ(data.width(1, 0.5f, 3), 0.0f);
}

// Checks each kind's InitParams result, the number of defaults it creates, and whether it uses
// particle state. ParticleRead and ParticleWrite return -1 with no parameters, and only they and
// PAccelerate use the state.
TEST(ParticleModifier, DefaultsOfTheKinds) {
    Manager manager(nullptr);
    manager.Initialize();
    struct Case {
        const char* kind;
        int result;
        std::size_t count;
        int usesState;
    };
    const Case cases[] = {{"Lifetime", 0, 1, 0},
                          {"Position", 0, 5, 0},
                          {"Size", 0, 4, 0},
                          {"Color", 0, 6, 0},
                          {"TextureIndex", 0, 2, 0},
                          {"Rotation", 0, 4, 0},
                          {"SphericalPosition", 0, 4, 0},
                          {"GlobalPosition", 0, 0, 0},
                          {"ParticleRead", -1, 0, 1},
                          {"PAccelerate", 0, 5, 1},
                          {"ParticleWrite", -1, 0, 1}};
    for (const Case& c : cases) {
        const ChannelModifier* m = manager.FindModifier(c.kind);
        ASSERT_NE(m, nullptr) << c.kind;
        ParamList params;
        EXPECT_EQ(m->InitParams(params), c.result) << c.kind;
        EXPECT_EQ(params.Count(), c.count) << c.kind;
        EXPECT_EQ(m->UsesParticleState(), c.usesState) << c.kind;
    }
    // SphericalPosition defaults to phi 90 and reads its curves by life fraction.
    ParamList spherical;
    manager.FindModifier("SphericalPosition")->InitParams(spherical);
    EXPECT_EQ(EvaluateParam(spherical, Names::Phi, 0, 0, 0), 90.0f);
    EXPECT_EQ(EvaluateParam(spherical, Names::TimeSource, 0, 0, 0), static_cast<float>(kTimeSourceLifetime));
}

}  // namespace
