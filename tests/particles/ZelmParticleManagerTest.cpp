// The game's particle manager: loading the particle files of the data folders, spawning particle nodes
// and the hooks that hand the frame's draw records to the nodes' batch slots.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "ZelmParticleFixture.h"
#include "core/LogFile.h"

namespace ParticleTest {
namespace {

// The fixture only writes files and then calls Start, so each test writes its particle files
// first.
class ParticleManagerLoading : public ZelmParticleTest {};

// Eight files are written. Only three become systems: smoke, fire (from the samplesold folder) and
// broken. The presets files in either case, the particlesamples and Samples folders, and the empty
// file are skipped.
TEST_F(ParticleManagerLoading, EveryParticleFileIsReadExceptPresetsAndSampleFolders) {
    auto smoke = MakeSmoke(prototypes);
    WriteSystem("fx/smoke.gdps", *smoke);
    WriteSystem("fx/presets.gdps", *smoke);
    WriteSystem("other/PRESETS.gdps", *smoke);
    WriteSystem("particlesamples/spark.gdps", *smoke);
    WriteSystem("Samples/flare.gdps", *smoke);
    WriteSystem("samplesold/fire.gdps", *smoke);
    Write("fx/empty.gdps", "");
    Write("fx/broken.gdps", "not a particle file");
    Start();

    CLogCapture log;
    EXPECT_EQ(manager->Initialize(), 0);
    EXPECT_EQ(manager->GetLoadedCount(), 3) << log.Joined();
    const std::string text = log.Joined();
    EXPECT_NE(text.find("Loading particles:\n"), std::string::npos);
    EXPECT_NE(text.find("  presets\n    SKIPPED\n"), std::string::npos);
    EXPECT_NE(text.find("3 particles loaded\n"), std::string::npos);

    // Lookup ignores case, and the system keeps the name stored in the file.
    System* loaded = manager->FindSystem("SMOKE");
    ASSERT_NE(loaded, nullptr) << "names ignore case";
    EXPECT_EQ(loaded->GetName(), "smoke");
    ASSERT_EQ(loaded->GetEmitters().size(), 1u);
    EXPECT_NE(loaded->GetEmitters()[0]->GetPreparedEffect(), nullptr) << "effects are prepared while loading";
    EXPECT_EQ(loaded->GetEmitters()[0]->GetPreparedEffect()->name, "ParticleTransparent");
    EXPECT_NE(manager->FindSystem("fire"), nullptr);
    for (const char* skipped : {"presets", "spark", "flare", "empty"}) EXPECT_EQ(manager->FindSystem(skipped), nullptr);
    // A file that does not read is still a system, with nothing in it.
    ASSERT_NE(manager->FindSystem("broken"), nullptr);
    EXPECT_TRUE(manager->FindSystem("broken")->GetEmitters().empty());
    EXPECT_EQ(manager->GetSystems().size(), 3u);

    // The files are read once per program.
    EXPECT_EQ(manager->Initialize(), 0);
    EXPECT_EQ(manager->GetSystems().size(), 3u);
}

// Spawns return ids 1 and 2 in turn and hang under the engine root. The angle 1.5707964 is a
// quarter turn about z. Scale 2 shows up on x and z of the scale block.
TEST_F(ParticleManagerLoading, SpawnedNodesTakeIdsFromOneAndTheirPlacement) {
    auto smoke = MakeSmoke(prototypes);
    WriteSystem("fx/smoke.gdps", *smoke);
    Start();
    manager->Initialize();

    CZelmParticleNode* node = nullptr;
    EXPECT_EQ(manager->SpawnParticleSystem(&node, "SMOKE", D3DXVECTOR3(1, 2, 3), 1.5707964f, 2.0f), 1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->name, "SMOKE") << "the name as the caller wrote it";
    EXPECT_EQ(node->id, 1);
    EXPECT_EQ(node->parent, engine->root);
    EXPECT_EQ(node->instance.load(), nullptr) << "the instance comes with the first drawing";
    EXPECT_TRUE(node->transparent);
    const TMotionState& state = node->Motion().GetState();
    EXPECT_EQ(state.position, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(state.scaleBlock[0], 2.0f);
    EXPECT_EQ(state.scaleBlock[2], 2.0f);
    // A roll of 90 degrees about z turns x into y.
    D3DXVECTOR3 x(1, 0, 0), turned;
    D3DXMATRIX rotation;
    D3DXMatrixRotationQuaternion(&rotation, &state.rotation);
    D3DXVec3TransformNormal(&turned, &x, &rotation);
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(turned.y), 1.0f, 1e-6f);

    CZelmParticleNode* second = nullptr;
    EXPECT_EQ(manager->SpawnParticleSystem(&second, "smoke", D3DXVECTOR3(0, 0, 0), 0.0f, 1.0f), 2);

    CLogCapture log;
    CZelmParticleNode* none = node;
    // An unknown name returns 0, sets the out pointer to null even though it held a node before,
    // logs the name and adds no child.
    EXPECT_EQ(manager->SpawnParticleSystem(&none, "fog", D3DXVECTOR3(0, 0, 0), 0.0f, 1.0f), 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_NE(log.Joined().find("fog does not exist"), std::string::npos);
    EXPECT_EQ(engine->root->NumChildren(), 2);
}

// A game host whose particle root the test sets.
class FakeGame : public IParticleGameHost {
public:
    CSceneNode* GetParticleRoot() override { return root; }
    bool ShowActorBounds() const override { return false; }
    CSceneNode* root = nullptr;
};

TEST_F(ParticleManagerLoading, SpawnedNodesHangUnderTheGamesParticleRootWhenItHasOne) {
    WriteSystem("fx/smoke.gdps", *MakeSmoke(prototypes));
    Start();
    manager->Initialize();
    auto* particleRoot = new CSceneNode();
    engine->root->AddChild(particleRoot);
    FakeGame game;
    game.root = particleRoot;
    // The previous host is put back right after spawning, so no later code sees this stack object.
    IParticleGameHost* previous = SetParticleGameHost(&game);
    CZelmParticleNode* node = nullptr;
    manager->SpawnParticleSystem(&node, "smoke", D3DXVECTOR3(0, 0, 0), 0.0f, 1.0f);
    SetParticleGameHost(previous);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parent, particleRoot);
}

// The step adds one and wraps INT_MAX to INT_MIN. From -1 it goes to 1, skipping 0.
TEST(ParticleInstanceIds, TheCounterStepsByOneAndNeverHandsOutZeroAfterAWrap) {
    struct Case {
        std::int32_t current;
        std::int32_t next;
    };
    const Case cases[] = {{1, 2}, {41, 42}, {INT_MAX, INT_MIN}, {-2, -1}, {-1, 1}};
    for (const Case& c : cases) EXPECT_EQ(CZelmParticleManager::StepInstanceId(c.current), c.next) << c.current;
}

class ParticleManagerHooks : public ZelmParticleTest {
protected:
    // The extra empty emitter gives each instance two emitter instances, one more than the node's
    // single batch slot in the overflow test. After release, the system is held only through
    // AddSystem.
    void SetUp() override {
        ZelmParticleTest::SetUp();
        if (HasFatalFailure()) return;
        Start();
        auto system = MakeSmoke(prototypes);
        system->AddEmitter();
        smoke = system.release();
        manager->AddSystem(smoke);
    }

    CZelmParticleSystemInstance* Instance() {
        return static_cast<CZelmParticleSystemInstance*>(manager->CreateInstance(smoke));
    }

    System* smoke = nullptr;
};

// The first batch takes slot 0, records layer 5 and raises the counter to 1. AddParticleToBatch
// pushes at the head, so records chain from newest to oldest.
TEST_F(ParticleManagerHooks, BatchesFillTheNodesSlotsAndAFullSlotArrayRefusesMore) {
    CZelmParticleSystemInstance* instance = Instance();
    CZelmParticleNode node;
    node.emittersCount = 1;
    node.batchSlots = std::make_unique<TParticleBatchSlot[]>(1);
    instance->node = &node;

    EmitterInstance* e = instance->emitterInstances[0].get();
    EmitterBatch* batch = manager->BeginEmitterBatch(e, 5, &instance->frame);
    ASSERT_EQ(batch, &node.batchSlots[0]);
    EXPECT_EQ(node.batchSlots[0].renderLayer, 5);
    EXPECT_EQ(batch->emitterInstance, e);
    EXPECT_EQ(node.emittersCounter, 1);
    DrawRecord first{}, second{};
    manager->AddParticleToBatch(batch, &first);
    manager->AddParticleToBatch(batch, &second);
    EXPECT_EQ(batch->head, &second);
    EXPECT_EQ(second.next, &first);

    CLogCapture log;
    // A second emitter finds no free slot, so the call returns null, raises the overflow count,
    // logs the failed check and leaves the counter at 1.
    EXPECT_EQ(manager->BeginEmitterBatch(instance->emitterInstances[1].get(), 5, &instance->frame), nullptr);
    EXPECT_EQ(manager->GetBatchOverflows(), 1);
    EXPECT_NE(log.Joined().find("sysInst->node->emittersCounter < sysInst->node->emittersCount"), std::string::npos);
    EXPECT_EQ(node.emittersCounter, 1);

    // The tick frees the slots for the next frame.
    manager->OnSystemInstanceTick(instance, &instance->frame);
    EXPECT_EQ(node.emittersCounter, 0);
    EXPECT_EQ(node.batchSlots[0].renderLayer, INT_MAX);
    EXPECT_EQ(node.batchSlots[0].emitterInstance, nullptr);
    // The node is a local, so the test unlinks and deletes the instance itself.
    manager->RemoveInstanceFromList(instance);
    manager->DeleteInstance(instance);
}

// Removing an instance that has a node only marks the node dead. An instance without a node is
// deleted, so the list ends up empty either way.
TEST_F(ParticleManagerHooks, AnEndedInstanceMarksItsNodeDeadAndOneWithoutNodeIsDeleted) {
    CZelmParticleSystemInstance* shown = Instance();
    CZelmParticleNode node;
    shown->node = &node;
    Instance();
    ASSERT_EQ(manager->GetInstances().size(), 2u);
    for (SystemInstance* i : std::vector<SystemInstance*>(manager->GetInstances())) manager->RemoveInstance(i);
    EXPECT_TRUE(node.dead.load());
    EXPECT_TRUE(manager->GetInstances().empty());
    // The shown instance waits for its node's delete command (the node here never got it, so the manager
    // deletes it); the other is gone already (the sanitizer would see it leak otherwise).
    shown->node = nullptr;
}

}  // namespace
}  // namespace ParticleTest
