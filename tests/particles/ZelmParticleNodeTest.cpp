// Particle nodes and their frame commands: the instance parameters a node writes, how a node reaches a
// camera before and after it has an instance, and whole frames through the real frame rendering, with
// and without a render thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "ZelmParticleFixture.h"
#include "core/LogFile.h"
#include "render/FrameFixture.h"
#include "render/FrameRendering.h"
#include "scene/Camera.h"

namespace ParticleTest {
namespace {

using skerrow::test::CallsOf;

// Returns the value of a constant distribution parameter. A missing or non-constant parameter
// gives NaN, and NaN compares unequal to every number, so any float expectation against it fails.
float ConstantOf(const ParamList& params, NameId name) {
    auto* c = dynamic_cast<const ParameterDistributionConstant*>(params.GetValue(name));
    return c ? c->value : NAN;
}

// Builds a uniform scale with the translation in the fourth row, following the D3DX row-vector
// layout. A scale of 0 gives a matrix with no axes, which the "no scale" case uses.
D3DXMATRIX Placement(float scale, float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, scale, scale, scale);
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

// Each test starts the manager, registers the smoke system and creates one instance from it. A
// test that needs a linked node links and unlinks it by hand.
class ParticleNodeParams : public ZelmParticleTest {
protected:
    void SetUp() override {
        ZelmParticleTest::SetUp();
        // A fatal failure in the base setup leaves no usable manager, so the rest of the setup is
        // skipped.
        if (HasFatalFailure()) return;
        Start();
        // The system is released from its unique_ptr before AddSystem, so this fixture never
        // deletes it.
        system = MakeSmoke(prototypes).release();
        manager->AddSystem(system);
        // The cast relies on this manager creating Zelm instances.
        instance = static_cast<CZelmParticleSystemInstance*>(manager->CreateInstance(system));
    }

    // Links node and instance as the node's first drawing does.
    void Link(CZelmParticleNode& node) {
        instance->node = &node;
        node.instance = instance;
        node.emittersCount = instance->GetEmitterInstanceCount();
        // There is one batch slot per emitter instance; the drawing-order test fills slot 0.
        node.batchSlots = std::make_unique<TParticleBatchSlot[]>(static_cast<std::size_t>(node.emittersCount));
    }
    // Leaves the instance to the manager, which deletes it with itself.
    void Unlink(CZelmParticleNode& node) {
        // Both links are cleared before the stack node goes out of scope, so neither side keeps a
        // pointer to it.
        node.instance = nullptr;
        instance->node = nullptr;
    }

    System* system = nullptr;
    CZelmParticleSystemInstance* instance = nullptr;
};

// SetInstanceParams is called once per case with a world matrix, a step and an optional owner
// movement. The test then reads back the constants it wrote on the instance.
TEST_F(ParticleNodeParams, TheWorldMatrixAndTheOwnersMovementBecomeInstanceParameters) {
    struct Case {
        const char* what;
        D3DXMATRIX world;
        bool owned;
        D3DXVECTOR3 movement;
        float step;
        float scale, up[3], right[3], velocity[3], speed;
    };
    // The up and right vectors follow the matrix's third and first rows, normalized. A scale of 2
    // still gives up {0,0,1}, and this quarter turn about X moves the third row to {0,-1,0}.
    D3DXMATRIX turned;
    D3DXMatrixRotationX(&turned, 1.5707964f);
    turned._41 = 7;
    // Scale 0 leaves no axes. The expected up and right are then the defaults {0,0,1} and {1,0,0},
    // the speed is 0 and the velocity is the raw movement.
    D3DXMATRIX flat = Placement(0.0f, 1, 2, 3);
    // With a zero step or zero scale, the divisor of the speed is zero. Those cases expect speed
    // 0, and the velocity is the movement unchanged, {0,4,0}. A still owner gives zero for both.
    const Case cases[] = {
        {"scaled", Placement(2, 1, 2, 3), false, {}, 0.04f, 2, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}, 0},
        {"turned", turned, false, {}, 0.04f, 1, {0, -1, 0}, {1, 0, 0}, {0, 0, 0}, 0},
        // speed = |v| / (scale x step) = 4 / (2 x 0.5); v / speed is the displacement per unit speed.
        {"moving owner", Placement(2, 0, 0, 0), true, {0, 4, 0}, 0.5f, 2, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 4},
        {"still owner", Placement(2, 0, 0, 0), true, {0, 0, 0}, 0.5f, 2, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}, 0},
        {"no step", Placement(2, 0, 0, 0), true, {0, 4, 0}, 0.0f, 2, {0, 0, 1}, {1, 0, 0}, {0, 4, 0}, 0},
        {"no scale", flat, true, {0, 4, 0}, 0.5f, 0, {0, 0, 1}, {1, 0, 0}, {0, 4, 0}, 0},
    };
    // The one node is reused across the cases, so each call overwrites the constants,
    // movementDirection and speed left by the previous case.
    CZelmParticleNode node;
    for (const Case& c : cases) {
        const float movement[3] = {c.movement.x, c.movement.y, c.movement.z};
        // Cases without an owner pass a null movement, and their expected velocity and speed are
        // zero.
        node.SetInstanceParams(c.world, instance, c.step, c.owned ? movement : nullptr);
        const ParamList& p = instance->GetParams();
        EXPECT_FLOAT_EQ(ConstantOf(p, Names::PosX), c.world._41) << c.what;
        EXPECT_FLOAT_EQ(ConstantOf(p, Names::PosZ), c.world._43) << c.what;
        EXPECT_FLOAT_EQ(ConstantOf(p, Names::Scale), c.scale) << c.what;
        const NameId up[3] = {Names::UpX, Names::UpY, Names::UpZ};
        const NameId right[3] = {Names::RightX, Names::RightY, Names::RightZ};
        const NameId velocity[3] = {Names::VelocityX, Names::VelocityY, Names::VelocityZ};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(ConstantOf(p, up[k]), c.up[k], 1e-6f) << c.what << " up " << k;
            EXPECT_NEAR(ConstantOf(p, right[k]), c.right[k], 1e-6f) << c.what << " right " << k;
            EXPECT_NEAR(ConstantOf(p, velocity[k]), c.velocity[k], 1e-6f) << c.what << " velocity " << k;
            // The node keeps its own copy of the velocity, and it must match the constant written
            // on the instance.
            EXPECT_NEAR(node.movementDirection[k], c.velocity[k], 1e-6f) << c.what;
        }
        EXPECT_FLOAT_EQ(ConstantOf(p, Names::Speed), c.speed) << c.what;
        // The node's speed field must agree with the Speed constant.
        EXPECT_FLOAT_EQ(node.speed, c.speed) << c.what;
    }
}

// SetConstantParam overwrites only a parameter that already exists and is constant. A uniform or
// missing parameter is reported in the log and left as it was, and a missing one is not added.
TEST_F(ParticleNodeParams, OnlyAConstantParameterTakesAValue) {
    ParamList params;
    params.AddConstant(Names::PosX, 1.0f);
    params.Set(Names::PosY, Uniform(0.0f, 1.0f));
    struct Case {
        NameId name;
        bool reported;
    };
    // PosZ was never added to the list, so it exercises the missing case.
    for (const Case& c : {Case{Names::PosX, false}, Case{Names::PosY, true}, Case{Names::PosZ, true}}) {
        CLogCapture log;
        SetConstantParam(params, c.name, 5.0f);
        // The report contains the source text of the failed check, so the test matches it as a
        // substring.
        EXPECT_EQ(log.Joined().find("p && (p->value->GetType()") != std::string::npos, c.reported) << c.name;
    }
    EXPECT_FLOAT_EQ(ConstantOf(params, Names::PosX), 5.0f);
    EXPECT_EQ(params.GetValue(Names::PosY)->GetType(), UNIFORM);
    EXPECT_FALSE(params.IsIn(Names::PosZ));
}

// Accepts nothing, like the shadow camera's evaluator for nodes that cast no shadow.
class RejectAll : public CNodeEvaluatorForCamera {
public:
    // Refusing every node forces Preprocess to move on to the next camera in the list.
    bool Accepts(const CSceneNode*) const override { return false; }
    CNodeEvaluatorForCamera* CreateInstance() const override { return new RejectAll(); }
};

// A node with no instance yet is queued into the first camera in ei.cams whose evaluator accepts
// it. The shadow camera refuses it, main takes it, and the camera after main gets nothing.
TEST_F(ParticleNodeParams, ANodeWithoutInstanceQueuesIntoTheFirstCameraThatTakesIt) {
    CCamera shadow, main, other;
    shadow.evaluator = std::make_unique<RejectAll>();
    CZelmParticleNode node;
    EXPECT_EQ(node.GetType(), 8);
    EXPECT_EQ(node.GetTypeName(), "PARTICLE_ZELM_NODE");
    // A freshly constructed node answers 0 to ParticleNodeQuery.
    EXPECT_EQ(node.ParticleNodeQuery(), 0);
    // The translation z = 4 gives the node a depth for the transparent queue.
    node.world = Placement(1, 0, 0, 4);
    ei.cams = {&shadow, &main, &other};
    CLogCapture log;
    node.Preprocess();
    EXPECT_EQ(shadow.renderTQueueNum, 0);
    EXPECT_EQ(main.renderTQueueNum, 1) << "sorted by depth: the transparent queue";
    EXPECT_EQ(other.renderTQueueNum, 0);
    // In this setup the camera that takes the node sits at index 1, and the log must contain a
    // report with the text "i==0".
    EXPECT_NE(log.Joined().find("i==0"), std::string::npos);

    main.ClearQueues();
    // The queues are cleared first, so a zero count afterwards can only mean that the hidden node
    // was not queued again.
    node.visible = 0;
    node.Preprocess();
    EXPECT_EQ(main.renderTQueueNum, 0) << "a hidden node waits";
    // ei.cams is global, and these stack cameras die at the end of the test, so the list is
    // emptied.
    ei.cams.clear();
}

// A pending fade-out survives Preprocess until the node has an instance. Then Preprocess resets it
// to -1 and hands it on. The next frame command applies it to the instance and resets fadeRequest
// to -1.
TEST_F(ParticleNodeParams, AFadeOutWaitsForTheInstanceAndTravelsInTheNextFrameCommand) {
    CZelmParticleNode node;
    node.pendingFadeOut = 2.0f;
    node.Preprocess();
    EXPECT_EQ(node.pendingFadeOut, 2.0f) << "no instance yet";

    Link(node);
    node.Preprocess();
    EXPECT_EQ(node.pendingFadeOut, -1.0f);
    EXPECT_FALSE(instance->dying) << "the instance belongs to the render side";
    // With no render thread in this fixture, the command has already run when PushRenderCommand
    // returns, as the next check shows.
    PushRenderCommand(std::make_unique<CParticleFrameRenderCommand>());
    EXPECT_TRUE(instance->dying);
    EXPECT_EQ(instance->fadeDuration, 2.0f);
    EXPECT_EQ(node.fadeRequest, -1.0f);
    Unlink(node);
}

// A frame with zero game time still runs the manager update, but it neither rewrites the instance
// parameters nor advances the clock. A frame with 0.04 s does both.
TEST_F(ParticleNodeParams, APausedFrameRunsTheUpdateWithoutRewritingTheParameters) {
    CZelmParticleNode node;
    Link(node);
    node.world = Placement(1, 5, 0, 0);
    ei.gameTimeDelta = 0.0;
    const float clock = manager->GetClock();
    PushRenderCommand(std::make_unique<CParticleFrameRenderCommand>());
    // PosX would be 5 from node.world._41 once written; after the paused frame it must still
    // differ.
    EXPECT_NE(ConstantOf(instance->GetParams(), Names::PosX), 5.0f);
    EXPECT_EQ(manager->GetStatistics().instancesAtStart, 1) << "the update ran";
    EXPECT_EQ(manager->GetClock(), clock);

    ei.gameTimeDelta = 0.04;
    PushRenderCommand(std::make_unique<CParticleFrameRenderCommand>());
    EXPECT_EQ(ConstantOf(instance->GetParams(), Names::PosX), 5.0f);
    EXPECT_GT(manager->GetClock(), clock);
    Unlink(node);
}

// The node draws each batch from the particle farthest from the frame's camera to the nearest, as the
// manager's own drawing does, so that blended particles cover the ones behind them.
TEST_F(ParticleNodeParams, TheNodeDrawsEachBatchFarthestFromTheCameraFirst) {
    CZelmParticleNode node;
    Link(node);
    // The expected drawing order by distance is 8, 5, 2 and 1, which is x = 2, 5, 12 and 9.
    const float xs[] = {2.0f, 9.0f, 5.0f, 12.0f};  // 8, 1, 5 and 2 from the camera at x = 10
    std::vector<ParticleData> particles(std::size(xs));
    std::vector<DrawRecord> records(std::size(xs));
    for (std::size_t i = 0; i < std::size(xs); ++i) {
        // Every particle belongs to the instance's first emitter, which batch slot 0 stands for.
        particles[i].owner = instance->emitterInstances[0].get();
        DrawRecord& r = records[i];
        // The records form a singly linked list in the order of xs, ending in null, so sorting by
        // distance must reorder them.
        r.next = i + 1 < records.size() ? &records[i + 1] : nullptr;
        r.particle = &particles[i];
        r.data = {};
        r.data.position[0] = xs[i];
        // Unit size and full colour make each record a drawable quad.
        std::fill(std::begin(r.data.size), std::end(r.data.size), 1.0f);
        std::fill(std::begin(r.data.color), std::end(r.data.color), 1.0f);
    }
    node.batchSlots[0].head = &records[0];
    node.batchSlots[0].renderLayer = 0;
    // A counter of 1 with slot 0 filled tells Render there is one batch to draw.
    node.emittersCounter = 1;

    CCamera camera;
    // View and inverse view together place the camera at x = 10. UpdateMatrices derives the
    // combined matrices from the fields set by hand.
    D3DXMatrixTranslation(&camera.view, -10.0f, 0.0f, 0.0f);
    D3DXMatrixTranslation(&camera.invView, 10.0f, 0.0f, 0.0f);
    D3DXMatrixIdentity(&camera.projection);
    camera.projection._34 = 1.0f;
    camera.UpdateMatrices();
    // Render takes the camera from the frame's view record, so the record is made before the call
    // and deleted, with the global cleared, right after it.
    ei.frameData = NewFrameViewRecord(&camera, 1);
    TRenderQueueEntry entry;
    D3DXMatrixIdentity(&entry.world);
    control->ClearLog();
    node.Render(0, &entry);
    DeleteFrameViewRecord(ei.frameData);
    ei.frameData = nullptr;
    // At the end of the test the records are destroyed before the node, so the slot must stop
    // pointing at them first.
    node.batchSlots[0].head = nullptr;
    node.emittersCounter = 0;
    Unlink(node);

    std::vector<float> drawn;
    for (const D3DCallRecord& r : CallsOf(*control, D3DCall::DrawIndexedPrimitive)) {
        // Only draws whose stride is the particle vertex size come from the particle drawing.
        if (r.draw.stride != sizeof(TParticleVertex)) continue;
        const std::vector<BYTE> vertices = HeadlessReadBuffer(r.draw.stream0);
        // Each quad is four vertices at one position, so every fourth vertex gives one particle's
        // x.
        for (UINT v = 0; v < r.draw.numVertices; v += 4) {
            TParticleVertex vertex;
            // The bound covers the whole vertex that is about to be copied at index v.
            ASSERT_GE(vertices.size(), r.draw.stream0Offset + (v + 1) * sizeof vertex);
            std::memcpy(&vertex, vertices.data() + r.draw.stream0Offset + v * sizeof vertex, sizeof vertex);
            drawn.push_back(vertex.position[0]);
        }
    }
    EXPECT_EQ(drawn, (std::vector<float>{2.0f, 5.0f, 12.0f, 9.0f}));
}

// Whole frames as the main loop queues them, drawn by the real frame rendering: the particle command
// before the frame's rendering data, then the present.
class ParticleFrames : public skerrow::test::FrameFixture {
protected:
    void SetUp() override {
        for (const char* file : kBundledParticleFiles) Write(file, skerrow::test::ReadFile(kBundledData / file));
        std::vector<std::uint8_t> bytes;
        // The serializer writes a header and then the smoke system into bytes. The same bytes are
        // written under two names.
        ManagerBufferSerializer s(bytes, &prototypes, true);
        s.WriteHeader();
        MakeSmoke(prototypes)->Serialize(s);
        Write("fx/smoke.gdps", std::string(bytes.begin(), bytes.end()));
        Write("fx/presets.gdps", std::string(bytes.begin(), bytes.end()));
        // The flag is reset so that Initialize loads the files again in this test.
        CZelmParticleManager::ResetLoadedFlagForTests();
        skerrow::test::FrameFixture::SetUp();
        if (HasFatalFailure()) return;
        engine->root = new CSceneNode();
        manager = std::make_unique<CZelmParticleManager>();
        ASSERT_EQ(manager->Initialize(), 0);
        // Both files hold the same bytes, yet exactly one must count as loaded. The "presets"
        // spawn test depends on that.
        ASSERT_EQ(manager->GetLoadedCount(), 1) << "presets.gdps is skipped";
        ASSERT_NE(gParticleQueueCamera, nullptr) << "the manager makes the particle queue camera";
    }

    void TearDown() override {
        // The render thread sink is reset before the manager it may still be drawing with.
        // Destroying the manager must also clear gParticleQueueCamera.
        sink.reset();
        ei.cams.clear();
        manager.reset();
        EXPECT_EQ(gParticleQueueCamera, nullptr);
        skerrow::test::FrameFixture::TearDown();
    }

    // Each call runs one frame in main-loop order. Three pool cameras are cloned from the
    // prototype, and only main goes into ei.cams. Time, update and preprocess come next, then the
    // particle command carrying main's view and projection, the frame data and the present.
    void Frame() {
        engine->BeginFrame();
        CCamera* main = pool.GetPoolCamera(prototype);
        CCamera* shadow = pool.GetPoolCamera(prototype);
        CCamera* reflection = pool.GetPoolCamera(prototype);
        for (CCamera* c : {main, shadow, reflection}) prototype.Clone(c);
        ei.cams = {main};
        PushRenderCommand(std::make_unique<CSetTimeCommand>(2.0, 0.04));
        engine->UpdateNode(nullptr, false, false);
        engine->PreprocessScene();
        auto particles = std::make_unique<CParticleFrameRenderCommand>();
        particles->view = main->view;
        particles->projection = main->projection;
        PushRenderCommand(std::move(particles));
        auto frame = std::make_unique<CFrameRenderingData>();
        frame->Fill(main, shadow, reflection, false);
        PushRenderCommand(std::move(frame));
        PushRenderCommand(std::make_unique<CPresentRenderCommand>());
        // The main loop runs at most two frames ahead of the render thread; tests that look at each frame
        // wait for it.
        if (sink && (waitEachFrame || ++framesAhead == 2)) {
            sink->Drain();
            framesAhead = 0;
        }
    }

    // Particle draws are recognized by their vertex stride.
    std::vector<D3DCallRecord> ParticleDraws() const {
        std::vector<D3DCallRecord> out;
        for (const D3DCallRecord& r : CallsOf(*control, D3DCall::DrawIndexedPrimitive))
            if (r.draw.stride == sizeof(TParticleVertex)) out.push_back(r);
        return out;
    }

    std::size_t Particles(const CZelmParticleNode* node) const {
        // The atomic instance pointer is loaded once. Before the first drawing makes the instance
        // the count is zero, and only the first emitter's particles are counted.
        const CZelmParticleSystemInstance* i = node->instance.load();
        return i ? i->emitterInstances[0]->particles.size() : 0;
    }

    // Spawns the smoke, runs it for three frames and stops it; returns the node, dead and released.
    void RunSmokeToItsEnd() {
        CZelmParticleNode* node = nullptr;
        // A return of 1 means the spawn succeeded and node was filled in.
        ASSERT_EQ(manager->SpawnParticleSystem(&node, "SMOKE", D3DXVECTOR3(0, 0, 0), 0.0f, 1.0f), 1);

        // The log is cleared before each frame, so ParticleDraws sees only that frame's calls.
        control->ClearLog();
        Frame();
        ASSERT_NE(node->instance.load(), nullptr) << "the first drawing made the instance";
        EXPECT_TRUE(ParticleDraws().empty()) << "and drew nothing";
        EXPECT_EQ(node->emittersCount, 1);

        for (int frame = 2; frame <= 3; ++frame) {
            control->ClearLog();
            Frame();
            const auto draws = ParticleDraws();
            const auto n = static_cast<UINT>(Particles(node));
            ASSERT_GT(n, 0u) << "frame " << frame;
            ASSERT_EQ(draws.size(), 1u) << "frame " << frame;
            // One draw covers all particles at four vertices and two triangles each; for example,
            // 10 particles give 40 vertices and 20 triangles.
            EXPECT_EQ(draws[0].draw.numVertices, 4 * n);
            EXPECT_EQ(draws[0].draw.primitiveCount, 2 * n);
            // The particles drawn in frames 2 and 3 make a lower bound for the manager's total of
            // drawn particles.
            drawnWhileRunning += n;
        }

        // stopState 1 asks for a stop. After one frame it must read 2, and the instance must have
        // stopped emitting.
        node->stopState = 1;
        Frame();
        EXPECT_EQ(node->stopState.load(), 2);
        EXPECT_FALSE(node->instance.load()->IsEmitting());
        // The particles live 0.1 s: a few frames empty the instance, and the first drawing that finds
        // nothing ends it and marks the node dead.
        for (int frame = 0; frame < 10 && !node->dead.load(); ++frame) Frame();
        ASSERT_TRUE(node->dead.load());
        EXPECT_TRUE(manager->GetInstances().empty());
        // The next frame command releases the node; the deferred deletion destroys it five frames later.
        Frame();
        EXPECT_EQ(node->parent, nullptr);
        EXPECT_TRUE(engine->particles.empty());
        for (int frame = 0; frame < 6; ++frame) Frame();
        EXPECT_TRUE(engine->pendingDeletes.empty());
    }

    RecordingManager prototypes;
    std::unique_ptr<CZelmParticleManager> manager;
    std::unique_ptr<RenderThreadSink> sink;
    bool waitEachFrame = true;
    int framesAhead = 0;
    std::int64_t drawnWhileRunning = 0;
};

// Without a sink, every command runs on the calling thread as soon as it is pushed.
TEST_F(ParticleFrames, ASpawnedEffectIsCreatedDrawnStoppedAndDeletedWithoutARenderThread) {
    RunSmokeToItsEnd();
    const CZelmParticleManager::TTotals totals = manager->GetTotals();
    EXPECT_EQ(totals.placed, 1);
    EXPECT_EQ(totals.made, 1);
    // The total also counts the particles drawn after the stop, so it can only be larger.
    EXPECT_GE(totals.drawn, drawnWhileRunning);
    // The instance went with the node's destructor (the sanitizer sees any leak or double deletion); the
    // manager's last word is its totals.
    CLogCapture log;
    manager.reset();
    // The exact match means the destructor writes nothing else to the log besides the totals line.
    EXPECT_EQ(log.Joined(),
              "Particles: 1 effects placed, 1 instances made, " + std::to_string(totals.drawn) + " particles drawn\n");
}

// This host has no particle root and asks for actor bounds to be shown.
class ShowBounds : public IParticleGameHost {
public:
    CSceneNode* GetParticleRoot() override { return nullptr; }
    bool ShowActorBounds() const override { return true; }
};

// The first frame creates the instance. The second frame draws it with the host installed.
TEST_F(ParticleFrames, TheDrawingSetsTheTimeConstantsAndShowsTheNodesAxesWhenTheGameAsks) {
    CZelmParticleNode* node = nullptr;
    manager->SpawnParticleSystem(&node, "smoke", D3DXVECTOR3(0, 0, 0), 0.0f, 1.0f);
    Frame();
    ShowBounds game;
    // The previous host is restored after the frame, so no later code reaches the stack object.
    IParticleGameHost* previous = SetParticleGameHost(&game);
    control->ClearLog();
    Frame();
    SetParticleGameHost(previous);
    ASSERT_EQ(ParticleDraws().size(), 1u);
    std::size_t lines = 0;
    for (const D3DCallRecord& r : CallsOf(*control, D3DCall::DrawPrimitiveUP))
        if (r.draw.type == D3DPT_LINELIST) lines += r.draw.primitiveCount;
    EXPECT_EQ(lines, 4u) << "three axes and the movement line";
    // The lambda returns the floats written last to one register, or an empty vector if that
    // register was never written.
    auto last = [&](D3DCall call, DWORD reg) {
        std::vector<float> value;
        for (const D3DCallRecord& r : CallsOf(*control, call))
            if (r.index == reg) value = r.floats;
        return value;
    };
    EXPECT_EQ(last(D3DCall::SetPixelShaderConstantF, 10), (std::vector<float>{2, 4, 8, 0}));
    EXPECT_EQ(last(D3DCall::SetVertexShaderConstantF, 13), (std::vector<float>{2, 4, 8, 0}));
}

// The file "presets" exists, so spawning succeeds. Its content was not loaded, though, so the node
// never gets an instance, and only the placement is counted.
TEST_F(ParticleFrames, ANodeWhoseFileWasNotLoadedNeverGetsAnInstance) {
    CZelmParticleNode* node = nullptr;
    EXPECT_EQ(manager->SpawnParticleSystem(&node, "presets", D3DXVECTOR3(0, 0, 0), 0.0f, 1.0f), 1)
        << "the file exists, so the name may be spawned";
    for (int frame = 0; frame < 3; ++frame) Frame();
    EXPECT_EQ(node->instance.load(), nullptr);
    EXPECT_EQ(node->parent, engine->root) << "it stays until the game deletes it";
    EXPECT_TRUE(manager->GetInstances().empty());
    EXPECT_EQ(manager->GetTotals().placed, 1);
    EXPECT_EQ(manager->GetTotals().made, 0);
    EXPECT_EQ(manager->GetTotals().drawn, 0);
}

TEST_F(ParticleFrames, WithARenderThreadTheInstanceIsDeletedThere) {
    sink = std::make_unique<RenderThreadSink>();
    CLogCapture log;
    RunSmokeToItsEnd();
    sink->Drain();
    bool deleted = false;
    for (const RenderThreadSink::Executed& e : sink->Log()) {
        // Executed commands are recognized by the name of their dynamic type.
        if (e.type == typeid(CDeleteParticleInstanceCommand).name()) {
            deleted = true;
            EXPECT_TRUE(e.onRenderThread);
        }
    }
    EXPECT_TRUE(deleted);
    // The log must contain no failed check naming gRenderThreadID.
    EXPECT_EQ(log.Joined().find("gRenderThreadID"), std::string::npos) << "every step ran on its own thread";
}

// Holding pool references keeps the earlier cameras from being reused, so the next frames get
// cameras whose queues are still empty.
TEST_F(ParticleFrames, TheRenderThreadGrowsTheMainCameraThatTheParticleEntriesJoin) {
    sink = std::make_unique<RenderThreadSink>();
    CZelmParticleNode* node = nullptr;
    manager->SpawnParticleSystem(&node, "smoke", D3DXVECTOR3(0, 0, 0), 0.0f, 1.0f);
    Frame();
    Frame();
    ASSERT_NE(node->instance.load(), nullptr);
    // The cameras of the frames so far are held, so the next frame gets new ones whose queues were never
    // grown: the smoke's entry makes the render thread grow the main camera's transparent queue.
    std::vector<CCamera*> held;
    for (std::size_t i = 0; i < pool.Size(); ++i) {
        held.push_back(pool.At(i));
        pool.At(i)->AddPoolRef();
    }
    CLogCapture log;
    Frame();
    Frame();
    sink->Drain();
    EXPECT_EQ(log.Joined().find("gRenderThreadID"), std::string::npos) << "the main camera is grown where it is used";
    // Given back, every camera is the main thread's again.
    for (std::size_t i = 0; i < pool.Size(); ++i) {
        // A camera with no references left must no longer be marked as render side.
        if (pool.At(i)->GetPoolRefs() == 0) EXPECT_FALSE(pool.At(i)->renderSide) << i;
    }
    // The extra references are released so the pool can reuse or free these cameras.
    for (CCamera* camera : held) camera->ReleasePoolRef();
}

TEST_F(ParticleFrames, TheMainThreadRunsAheadWhileEffectsAreSpawnedStoppedAndDeleted) {
    sink = std::make_unique<RenderThreadSink>();
    waitEachFrame = false;
    CZelmParticleNode* nodes[3] = {};
    for (CZelmParticleNode*& node : nodes)
        manager->SpawnParticleSystem(&node, "smoke", D3DXVECTOR3(0, 0, 0), 0.0f, 1.0f);
    for (int frame = 0; frame < 4; ++frame) Frame();
    nodes[0]->stopState = 1;
    nodes[1]->pendingFadeOut = 0.05f;
    nodes[2]->Detach();
    nodes[2]->DeleteTree();
    for (int frame = 0; frame < 20; ++frame) Frame();
    sink->Drain();
    EXPECT_TRUE(manager->GetInstances().empty());
    EXPECT_TRUE(engine->particles.empty());
    EXPECT_TRUE(engine->pendingDeletes.empty());
}

// The same deletion runs twice, first without a render thread and then with one.
TEST_F(ParticleFrames, ANodeDeletedWhileItsEffectRunsTakesItsInstanceAlong) {
    for (bool threaded : {false, true}) {
        if (threaded) sink = std::make_unique<RenderThreadSink>();
        CZelmParticleNode* node = nullptr;
        manager->SpawnParticleSystem(&node, "smoke", D3DXVECTOR3(0, 0, 0), 0.0f, 1.0f);
        Frame();
        Frame();
        ASSERT_GT(Particles(node), 0u);
        node->Detach();
        node->DeleteTree();
        if (sink) sink->Drain();
        // After the drain, deleting a node with live particles must already have removed its
        // instance from the manager.
        EXPECT_TRUE(manager->GetInstances().empty()) << "no update ticks the instance of a released node";
        for (int frame = 0; frame < 7; ++frame) Frame();
        EXPECT_TRUE(engine->pendingDeletes.empty()) << threaded;
        // The sink is reset at the end of each pass, so the threaded pass ends without its thread
        // before TearDown.
        sink.reset();
    }
}

}  // namespace
}  // namespace ParticleTest
