/*
 * Drives the particle Manager through its public calls: systems are registered with AddSystem,
 * instances are made with CreateInstance, then advanced frame by frame with Update and drawn with
 * Render. Most tests use RecordingManager, which lists ended instances in destroyed with their age
 * and exposes a layer's draw records through Records. The tests check emission rates, kill and
 * fade rules, render layers, tick pause and culling, and what is asked of a RenderInterface. Small
 * subclasses count modifier calls, record draw order, or take over batch creation to show how the
 * manager hands work to its hooks.
 */
#include "particles/Manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "ParticleTestSupport.h"
#include "core/LogFile.h"

namespace {

using namespace Particle;
using namespace ParticleTest;

constexpr float kFrame = 1.0f / 60.0f;

// One emitter at the default 10 per second: Lifetime 1, a Width curve read at the life fraction, and a
// red drawn per particle from a uniform range.
System* MakeSmoke(Manager& manager) {
    auto* system = new System("smoke");
    Emitter* emitter = system->AddEmitter();
    AddEntry(manager, *emitter, "Lifetime").Set(Names::Lifetime, Constant(1.0f));
    // Width rises from 1 to 3 at mid-life and falls to 2 at the end, so a wrong abscissa shows up
    // as a wrong size.
    AddEntry(manager, *emitter, "Size").Set(Names::Width, Curve({{0.0f, 1.0f}, {0.5f, 3.0f}, {1.0f, 2.0f}}));
    AddEntry(manager, *emitter, "Color").Set(Names::ColorR, Uniform(0.0f, 1.0f));
    manager.AddSystem(system);
    return system;
}

// At 10 particles per second with a lifetime of 1 s, two seconds of frames should leave about 10
// alive. Each particle's red must stay fixed, and its size must follow the Width curve at its life
// fraction.
TEST(ParticleManager, SteadyEmitterHoldsRateTimesLifetimeWithStableRedAndCurvedSize) {
    RecordingManager manager;
    System* system = MakeSmoke(manager);
    SystemInstance* instance = manager.CreateInstance(system);
    ASSERT_NE(instance, nullptr);
    const auto* width = static_cast<const ParameterDistributionConstantCurve*>(
        system->GetEmitters()[0]->GetModifiers()[1]->GetParams().GetValue(Names::Width));

    std::map<const ParticleData*, float> redOf;
    std::set<float> reds;
    for (int frame = 0; frame < 120; ++frame) {
        manager.Update(kFrame);
        for (const DrawRecord* r : Records(manager, 8)) {
            const ParticleData* p = r->particle;
            // emplace keeps the first red seen for a particle, so a later frame with a different
            // red fails the check below.
            auto [it, inserted] = redOf.emplace(p, r->data.color[0]);
            if (!inserted) {
                EXPECT_EQ(it->second, r->data.color[0]) << "red changed over a particle's life";
            }
            reds.insert(r->data.color[0]);
            // The life fraction is age over Lifetime, here 1, so it equals the particle's time.
            const float fraction = p->time / 1.0f;
            EXPECT_NEAR(r->data.size[0], width->At(fraction), 1e-5f);
            EXPECT_GE(r->data.color[0], 0.0f);
            EXPECT_LE(r->data.color[0], 1.0f);
        }
        // A slot can be reused by a later particle: forget the ones that died this frame.
        std::map<const ParticleData*, float> live;
        for (const DrawRecord* r : Records(manager, 8)) live.emplace(r->particle, redOf[r->particle]);
        redOf.swap(live);
    }
    const auto live = instance->emitterInstances[0]->particles.size();
    EXPECT_GE(live, 9u);
    EXPECT_LE(live, 11u);
    EXPECT_GT(reds.size(), 5u) << "every particle draws its own red";
    EXPECT_TRUE(manager.destroyed.empty());
}

// The instance is removed on the first Update that takes its age past ForceKillTime 0.5. The age
// before that frame is still at most 0.5, and the age reported at removal is above it.
TEST(ParticleManager, ForceKillTimeEndsTheInstanceOnTheFirstFrameOlderThanIt) {
    RecordingManager manager;
    System* system = MakeSmoke(manager);
    system->GetParams().Set(Names::ForceKillTime, Constant(0.5f));
    SystemInstance* instance = manager.CreateInstance(system);
    float previousAge = 0.0f;
    int frames = 0;
    while (manager.destroyed.empty() && frames < 100) {
        previousAge = instance->age;
        manager.Update(kFrame);
        ++frames;
    }
    ASSERT_EQ(manager.destroyed.size(), 1u);
    EXPECT_EQ(manager.destroyed[0].instance, instance);
    EXPECT_GT(manager.destroyed[0].age, 0.5f);
    EXPECT_LE(previousAge, 0.5f);
    EXPECT_TRUE(manager.GetInstances().empty());
}

// With every emitter disabled the instance has nothing to emit, and EmptyKillTime 0.1 ends it
// within one and a half frames after 0.1 s.
TEST(ParticleManager, EmptyKillTimeEndsAnInstanceWhoseEmittersAreAllDisabled) {
    RecordingManager manager;
    System* system = MakeSmoke(manager);
    system->GetEmitters()[0]->SetEnabled(false);
    system->GetParams().Set(Names::EmptyKillTime, Constant(0.1f));
    manager.CreateInstance(system);
    for (int i = 0; i < 10 && manager.destroyed.empty(); ++i) manager.Update(kFrame);
    ASSERT_EQ(manager.destroyed.size(), 1u);
    EXPECT_GT(manager.destroyed[0].age, 0.1f);
    EXPECT_LT(manager.destroyed[0].age, 0.1f + 1.5f * kFrame);
}

// After 30 frames FadeOut(0.2) starts, and 0.1 s later fade is 0.5, halfway through. An additive
// emitter scales its green by that, from 1 to 0.5, while alpha stays 1. Another 0.11 s passes the
// 0.2 s duration and ends the instance.
TEST(ParticleManager, FadeDimsByEffectAndEndsAfterItsDuration) {
    RecordingManager manager;
    System* system = MakeSmoke(manager);
    system->GetEmitters()[0]->GetParams().Set(Names::Effect2, Enum(Names::EnumEffect, kEffectAdditive));
    SystemInstance* instance = manager.CreateInstance(system);
    for (int i = 0; i < 30; ++i) manager.Update(kFrame);
    instance->FadeOut(0.2f);
    manager.Update(0.1f);
    EXPECT_NEAR(instance->fade, 0.5f, 1e-5f);
    for (const DrawRecord* r : Records(manager, 8)) {
        EXPECT_NEAR(r->data.color[1], 0.5f, 1e-5f);  // additive dims colour
        EXPECT_EQ(r->data.color[3], 1.0f);           // and leaves alpha
    }
    manager.Update(0.11f);
    ASSERT_EQ(manager.destroyed.size(), 1u);
}

// A fade of zero duration on a frame of zero time still ends the instance on that Update.
TEST(ParticleManager, FadeOfNoDurationEndsWithoutDividingByZero) {
    RecordingManager manager;
    SystemInstance* instance = manager.CreateInstance(MakeSmoke(manager));
    instance->FadeOut(0.0f);
    manager.Update(0.0f);  // paused frame: no time has passed since the fade began
    ASSERT_EQ(manager.destroyed.size(), 1u);
}

// Without a Lifetime entry, the count after one second is what was emitted at 10 per second, about
// 10.
TEST(ParticleManager, ParticlesWithoutLifetimeLiveUntilTheirInstanceEnds) {
    RecordingManager manager;
    auto* system = new System("nolife");
    Emitter* emitter = system->AddEmitter();
    AddEntry(manager, *emitter, "Size").Set(Names::Width, Curve({{0.0f, 4.0f}, {1.0f, 8.0f}}));
    manager.AddSystem(system);
    SystemInstance* instance = manager.CreateInstance(system);
    for (int i = 0; i < 60; ++i) manager.Update(kFrame);
    EXPECT_NEAR(static_cast<double>(instance->emitterInstances[0]->particles.size()), 10.0, 1.0);
    // The life fraction is 0 for them, so a curve read at it gives its start.
    for (const DrawRecord* r : Records(manager, 8)) EXPECT_EQ(r->data.size[0], 4.0f);
}

// RenderLayer is truncated toward zero and masked to its low four bits: 17 gives 1, -1.5 truncates
// to -1 whose low bits give 15, 3.9 gives 3, and NaN gives 0. The batch then lands in that layer.
TEST(ParticleManager, RenderLayerUsesLowFourBitsOfTheTruncatedValue) {
    struct Case {
        float layer;
        int expected;
    };
    for (const Case c : {Case{8.0f, 8}, Case{17.0f, 1}, Case{-1.5f, 15}, Case{3.9f, 3}, Case{NAN, 0}}) {
        // A fresh Manager with no render interface per case, so each layer holds only this case's
        // batch.
        Manager manager(nullptr);
        manager.Initialize();
        auto* system = new System("layer");
        system->AddEmitter()->GetParams().Set(Names::RenderLayer, Constant(c.layer));
        manager.AddSystem(system);
        SystemInstance* instance = manager.CreateInstance(system);
        manager.Update(kFrame);
        EXPECT_EQ(instance->emitterInstances[0]->renderLayer, c.expected) << c.layer;
        EXPECT_EQ(manager.GetLayer(c.expected).size(), 1u) << c.layer;
    }
}

// Each emitter instance gets a batch in layer 8, the layer used when no RenderLayer is set. The
// disabled second emitter's batch has no draw records and keeps index 1.
TEST(ParticleManager, EveryEmitterInstanceGetsABatchEvenWhenEmpty) {
    Manager manager(nullptr);
    manager.Initialize();
    auto* system = new System("two");
    system->AddEmitter();
    system->AddEmitter()->SetEnabled(false);
    manager.AddSystem(system);
    manager.CreateInstance(system);
    manager.Update(kFrame);
    ASSERT_EQ(manager.GetLayer(8).size(), 2u);
    EXPECT_EQ(manager.GetLayer(8)[1].head, nullptr);
    EXPECT_EQ(manager.GetLayer(8)[1].emitterInstance->batchIndex, 1);
}

// A modifier that counts its calls.
class CountingModifier : public ChannelModifier {
public:
    // The name given here is the kind that AddEntry asks for in the test below; the hooks are
    // const, so the counters are mutable.
    CountingModifier() : ChannelModifier("Counting") {}
    void BeginFrame(ChannelModifierInstanceData*, EmitterInstance&, const ParamList&) const override { ++beginFrames; }
    void Apply(const ParticleChunk& chunk, const ParamList&, ChannelModifierInstanceData*) const override {
        applied += chunk.count;
        ++chunks;
    }
    mutable int beginFrames = 0;
    mutable int applied = 0;
    mutable int chunks = 0;
};

// 64 per second over 0.625 s emits 40 particles, applied in chunks of at most 32: one of 32 and
// one of 8.
TEST(ParticleManager, DisabledEntryGetsBeginFrameButNoApplyAndChunksHoldUpTo32) {
    Manager manager(nullptr);
    manager.Initialize();
    auto counting = std::make_unique<CountingModifier>();
    CountingModifier* modifier = counting.get();
    manager.RegisterModifier(std::move(counting));
    auto* system = new System("count");
    Emitter* emitter = system->AddEmitter();
    emitter->GetParams().Set(Names::CountPerSecond, Constant(64.0f));  // 40 in a frame of 5/8 s
    AddEntry(manager, *emitter, "Counting");
    manager.AddSystem(system);
    manager.CreateInstance(system);
    manager.Update(0.625f);
    EXPECT_EQ(modifier->beginFrames, 1);
    EXPECT_EQ(modifier->applied, 40);
    EXPECT_EQ(modifier->chunks, 2);
    EXPECT_EQ(manager.GetStatistics().processed, 40);

    emitter->GetModifiers()[0]->SetEnabled(false);
    // This is a zero-time frame after disabling the entry. BeginFrame still runs and Apply does
    // not, so applied stays at 40.
    manager.Update(0.0f);
    EXPECT_EQ(modifier->beginFrames, 2);
    EXPECT_EQ(modifier->applied, 40);
}

// Disabling the emitter stops new particles, and a 5 s frame outlives all three. They still count
// as processed that frame, their list empties, and batch 0 of the allocator is wholly free again.
TEST(ParticleManager, ProcessedCountsParticlesThatDieThatFrame) {
    RecordingManager manager;
    System* system = MakeSmoke(manager);
    SystemInstance* instance = manager.CreateInstance(system);
    manager.Update(0.25f);  // emits at 0, 0.1, 0.2
    ASSERT_EQ(instance->emitterInstances[0]->particles.size(), 3u);
    system->GetEmitters()[0]->SetEnabled(false);
    manager.Update(5.0f);  // all three die
    EXPECT_EQ(manager.GetStatistics().processed, 3);
    EXPECT_TRUE(instance->emitterInstances[0]->particles.empty());
    EXPECT_EQ(manager.GetAllocator().FreeCount(0), manager.GetAllocator().SlotsPerBatch());
}

// A camera at the origin looking down +y with a 90-degree field of view.
class CameraInterface : public RenderInterface {
public:
    // Eye at the origin, looking at +y with +z up, left-handed, square aspect, near plane 0.1 and
    // far plane 1000.
    CameraInterface() {
        const D3DXVECTOR3 eye(0, 0, 0), at(0, 1, 0), up(0, 0, 1);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 1.0f, 0.1f, 1000.0f);
    }
    // Records each call's squared distances in the order given, so tests can check sort order and
    // count how many batches were drawn.
    void Draw(const std::vector<SortedDrawRecord>& records, int first, int count) override {
        std::vector<float> distances;
        for (int i = first; i < first + count; ++i)
            distances.push_back(records[static_cast<std::size_t>(i)].distanceSquared);
        draws.push_back(distances);
    }
    std::vector<std::vector<float>> draws;
};

// With tick pause on, the instance at y = -100 sits behind the camera and is neither visible, aged
// nor emitting. The one at y = 100 is ticked, so one of the two starting instances is ticked.
TEST(ParticleManager, TickPausedInstanceBehindTheCameraNeitherAgesNorDraws) {
    CameraInterface camera;
    RecordingManager manager(&camera);
    System* system = MakeSmoke(manager);
    system->GetParams().Set(Names::EnableTickPause, Enum(Names::EnumBool, kTrue));
    SystemInstance* behind = manager.CreateInstance(system);
    behind->params->SetConstant(Names::PosY, -100.0f);
    SystemInstance* ahead = manager.CreateInstance(system);
    ahead->params->SetConstant(Names::PosY, 100.0f);
    for (int i = 0; i < 10; ++i) manager.Update(kFrame);
    EXPECT_FALSE(behind->visible);
    EXPECT_EQ(behind->age, 0.0f);
    EXPECT_TRUE(behind->emitterInstances[0]->particles.empty());
    EXPECT_TRUE(ahead->visible);
    EXPECT_GT(ahead->age, 0.0f);
    EXPECT_EQ(manager.GetStatistics().instancesTicked, 1);
    EXPECT_EQ(manager.GetStatistics().instancesAtStart, 2);

    // Without tick pause the same placement is ticked.
    system->GetParams().Set(Names::EnableTickPause, Enum(Names::EnumBool, kFalse));
    // Created after tick pause is turned off, a third instance at y = -100 is marked visible after
    // a frame.
    SystemInstance* unpaused = manager.CreateInstance(system);
    unpaused->params->SetConstant(Names::PosY, -100.0f);
    manager.Update(kFrame);
    EXPECT_TRUE(unpaused->visible);
}

// GlobalPosition puts particles at the instance position and Position spreads them 0 to 10 along
// y. The instance behind the camera is culled, and the one ahead is drawn in a single call whose
// squared distances never increase, farthest first.
TEST(ParticleManager, RenderDrawsEachBatchFarthestFirstAndSkipsCulledBatches) {
    CameraInterface camera;
    RecordingManager manager(&camera);
    System* system = MakeSmoke(manager);
    Emitter* emitter = system->GetEmitters()[0].get();
    AddEntry(manager, *emitter, "GlobalPosition");
    ParamList& spread = AddEntry(manager, *emitter, "Position");
    spread.Set(Names::PositionY, Uniform(0.0f, 10.0f));
    spread.Set(Names::TimeSource, Enum(Names::EnumTimeSource, kTimeSourceParticleTime));
    SystemInstance* ahead = manager.CreateInstance(system);
    ahead->params->SetConstant(Names::PosY, 50.0f);
    SystemInstance* behind = manager.CreateInstance(system);
    behind->params->SetConstant(Names::PosY, -50.0f);
    for (int i = 0; i < 30; ++i) manager.Update(kFrame);

    manager.Render(&camera, 0xFFFFu);
    ASSERT_EQ(camera.draws.size(), 1u) << "the batch behind the camera is culled";
    const std::vector<float>& d = camera.draws[0];
    EXPECT_EQ(static_cast<int>(d.size()), manager.GetStatistics().drawn);
    EXPECT_EQ(d.size(), ahead->emitterInstances[0]->particles.size());
    for (std::size_t i = 1; i < d.size(); ++i) EXPECT_GE(d[i - 1], d[i]);

    camera.draws.clear();
    // Clearing bit 8 of the layer mask skips layer 8, where the smoke batches are, so nothing is
    // drawn.
    manager.Render(&camera, 0xFFFFu & ~(1u << 8));
    EXPECT_TRUE(camera.draws.empty()) << "layer 8 masked out";
}

// Answers the mesh and effect questions and remembers what it was asked.
class AskedInterface : public RenderInterface {
public:
    // Returns the number of calls so far, so each request gets a new id and tests can tell
    // creation from refresh.
    int SetQuadOrientation(const std::string& mesh) override {
        meshes.push_back(mesh);
        return static_cast<int>(meshes.size());
    }
    TParticleEffect* PrepareEffect(const std::string& effect, Emitter* emitter) override {
        effects.push_back(effect);
        emitters.push_back(emitter);
        // The address of the effects list is returned only as a distinct non-null marker to
        // compare against.
        return reinterpret_cast<TParticleEffect*>(&effects);
    }
    std::vector<std::string> meshes, effects;
    std::vector<Emitter*> emitters;
};

// Creating an instance asks once per emitter for a mesh and an effect. The first emitter, with
// nothing set, gets quad-xz and ParticleTransparent; the second passes its Mesh text as is and its
// effect as ParticleOneInvSrcAlpha. RefreshMeshes asks again, giving ids 3 and 4.
TEST(ParticleManager, InstancesAskTheRenderInterfaceForMeshAndEffectPerEmitter) {
    AskedInterface ri;
    RecordingManager manager(&ri);
    System* system = MakeSmoke(manager);
    Emitter* second = system->AddEmitter();
    second->GetParams().Set(Names::Mesh, std::make_unique<ParameterDistributionConstantString>("QUAD-XY"));
    second->GetParams().Set(Names::Effect2, Enum(Names::EnumEffect, kEffectOneInvSrcAlpha));
    SystemInstance* instance = manager.CreateInstance(system);
    EXPECT_EQ(ri.meshes, (std::vector<std::string>{"quad-xz", "QUAD-XY"}));
    EXPECT_EQ(ri.effects, (std::vector<std::string>{"ParticleTransparent", "ParticleOneInvSrcAlpha"}));
    EXPECT_EQ(ri.emitters[1], second);
    EXPECT_EQ(instance->emitterInstances[1]->mesh, 2);
    EXPECT_EQ(instance->emitterInstances[1]->effect, reinterpret_cast<TParticleEffect*>(&ri.effects));
    manager.RefreshMeshes(instance);
    EXPECT_EQ(instance->emitterInstances[0]->mesh, 3);
    EXPECT_EQ(instance->emitterInstances[1]->mesh, 4);

    // Without a render interface meshes stay 0 and effects null, and a null system yields no
    // instance.
    RecordingManager bare;
    SystemInstance* plain = bare.CreateInstance(MakeSmoke(bare));
    EXPECT_EQ(plain->emitterInstances[0]->mesh, 0);
    EXPECT_EQ(plain->emitterInstances[0]->effect, nullptr);
    EXPECT_EQ(bare.CreateInstance(nullptr), nullptr);
}

// A manager whose hooks keep their own batches and run out of them.
class SlotManager : public RecordingManager {
public:
    // Resets the slot count for each ticked instance and records the frame position it was handed.
    void OnSystemInstanceTick(SystemInstance*, InstanceFrame* frame) override {
        ticks.push_back(frame->position[0]);
        used = 0;
    }
    // Hands out the single slot to the first emitter instance of each tick and refuses the rest by
    // returning nullptr.
    EmitterBatch* BeginEmitterBatch(EmitterInstance* ei, int, InstanceFrame*) override {
        if (used == 1) return nullptr;
        EmitterBatch& slot = slots[used++];
        slot = EmitterBatch{};
        slot.emitterInstance = ei;
        return &slot;
    }
    std::vector<float> ticks;
    EmitterBatch slots[1];
    int used = 0;
};

TEST(ParticleManager, DerivedBatchesAndABatchThatIsRefused) {
    SlotManager manager;
    System* system = MakeSmoke(manager);
    system->CopyEmitter(*system->GetEmitters()[0]);
    SystemInstance* instance = manager.CreateInstance(system);
    for (int i = 0; i < 30; ++i) manager.Update(kFrame);
    EXPECT_EQ(manager.ticks.size(), 30u);
    EXPECT_EQ(manager.ticks[0], 2.0f) << "a new instance stands at PosX 2";
    int records = 0;
    // The accepted batch's records are linked through next, one per live particle of the first
    // emitter.
    for (const DrawRecord* r = manager.slots[0].head; r; r = r->next) ++records;
    EXPECT_EQ(static_cast<std::size_t>(records), instance->emitterInstances[0]->particles.size());
    EXPECT_FALSE(instance->emitterInstances[1]->particles.empty()) << "refused batch: still simulated";
    EXPECT_TRUE(manager.GetLayer(8).empty());
}

// Eleven modifier kinds are built in, in this order; FindModifier ignores case but needs the whole
// name.
TEST(ParticleManager, SystemsInstancesAndModifierLookup) {
    CLogCapture log;
    RecordingManager manager;
    EXPECT_EQ(manager.GetModifierPrototypes().size(), 11u);
    const char* order[] = {"Lifetime",     "Position",          "Size",           "Color",        "TextureIndex",
                           "Rotation",     "SphericalPosition", "GlobalPosition", "ParticleRead", "PAccelerate",
                           "ParticleWrite"};
    for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(manager.GetModifierPrototypes()[i]->GetName(), order[i]);
    EXPECT_EQ(manager.FindModifier("sphericalposition"), manager.GetModifierPrototypes()[6].get());
    EXPECT_EQ(manager.FindModifier("Sphericalpositio"), nullptr);

    System* system = MakeSmoke(manager);
    EXPECT_EQ(system->GetManager(), &manager);
    log.Clear();
    RecordingManager other;
    other.AddSystem(system);  // belongs to another manager: reported, then taken over
    EXPECT_NE(log.Joined().find("Critical error"), std::string::npos);
    // RemoveSystem gives 0 when it removes the system and -1 when the system is not there.
    EXPECT_EQ(other.RemoveSystem(system), 0);
    EXPECT_EQ(other.RemoveSystem(system), -1);
    system->SetManager(&manager);

    SystemInstance* instance = manager.CreateInstance(system);
    // Removing an instance reports it as destroyed; an instance never added gives -1 from both
    // removal calls.
    EXPECT_EQ(manager.RemoveInstance(instance), 0);
    EXPECT_EQ(manager.destroyed.size(), 1u);
    SystemInstance stray(system);
    EXPECT_EQ(manager.RemoveInstance(&stray), -1);
    EXPECT_EQ(manager.RemoveInstanceFromList(&stray), -1);
}

// The clock sums the Update times, 0.5 + 0.25 = 0.75. The instance has aged the same, and a later
// instance records the clock as its creation time.
TEST(ParticleManager, ClockAndStatisticsFollowTheUpdates) {
    RecordingManager manager;
    SystemInstance* instance = manager.CreateInstance(MakeSmoke(manager));
    manager.Update(0.5f);
    manager.Update(0.25f);
    EXPECT_FLOAT_EQ(manager.GetClock(), 0.75f);
    EXPECT_FLOAT_EQ(instance->age, 0.75f);
    SystemInstance* later = manager.CreateInstance(manager.GetSystems()[0]);
    EXPECT_FLOAT_EQ(later->createdAt, 0.75f);
    EXPECT_GE(manager.GetStatistics().updateSeconds, 0.0f);
}

}  // namespace
