// Whole frames through the command queue: the frame's 3D command, with its pooled cameras, wave slots
// and frame view record, draws the same with the render thread on and off.

#include <gtest/gtest.h>

#include <future>

#include "AppThreadFixture.h"
#include "app/App.h"
#include "app/Multithreading.h"
#include "core/Random.h"
#include "core/RenderThread.h"
#include "render/FrameFixture.h"
#include "render/ShadeCreator.h"
#include "scene/Lights.h"

namespace skerrow::test {
namespace {

class FrameThreadsTest : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        if (HasFatalFailure()) return;
        // The frames bracket their own scenes.
        device->EndScene();
        inScene = false;
        gApp = &app;
        previousSink_ = SetRenderCommandSink(&TheRenderCommandQueue());
        SetThreadServices({});

        const std::int32_t lit = engine->mats->AddScriptMaterial("lit.mtl", "sea", "");
        SetLoaderMaterialTable({lit});
        water.SetMesh(LoadMesh(CubePayload()));
        water.mesh->Release();
        water.Create();
        SetLoaderMaterialTable({});
        engine->mats->Release(lit);
        game.environment.rain = 3.0f;
        control->ClearLog();
    }
    void TearDown() override {
        StopRenderThread();
        SetThreadServices({});
        SetRenderCommandSink(previousSink_);
        gApp = nullptr;
        gRenderThreadID = 0;
        FrameFixture::TearDown();
    }

    // Frames of the main loop's shape; the scene and the waves start the same in every run.
    void RunFrames(int count) {
        ClearWaterWaves();
        WaterState().countdown = 0;
        gRandom = CRandom(7);
        for (int i = 0; i < count; ++i) {
            // As the game does every frame, the main thread points the sun before it queues the frame,
            // while the render thread may still draw the one before.
            SetSun(0.1f * static_cast<float>(i), -0.6f, -0.8f);
            QueueOneFrame(i);
        }
        AwaitDrawn();
    }

    void SetSun(float x, float y, float z) {
        engine->globalDirLight->light.Direction = {x, y, z};
        engine->globalDirLight->Update();
    }

    void QueueOneFrame(int i) {
        pool.Age();
        engine->BeginFrame();
        CCamera* main = pool.GetPoolCamera(prototype);
        CCamera* shadow = pool.GetPoolCamera(prototype);
        CCamera* reflection = pool.GetPoolCamera(prototype);
        for (CCamera* c : {main, shadow, reflection}) {
            prototype.Clone(c);
            c->renderQueueNum = c->renderTQueueNum = 0;
        }
        for (CSceneNode* n : {static_cast<CSceneNode*>(&water), static_cast<CSceneNode*>(&under),
                              static_cast<CSceneNode*>(&half), static_cast<CSceneNode*>(&sky)})
            main->QueueNode(n, 100);
        shadow->QueueNode(&half, 100);
        reflection->QueueNode(&sky, 100);
        reflection->QueueNode(&half, 100);
        PushRenderCommand(std::make_unique<CSetTimeCommand>(0.04 * i, 0.04));
        PushRenderCommand(std::make_unique<CBeginSceneCommand>());
        auto frame = std::make_unique<CFrameRenderingData>();
        frame->Fill(main, shadow, reflection, false);
        PushRenderCommand(std::move(frame));
        PushRenderCommand(std::make_unique<CEndSceneCommand>());
        PushRenderCommand(std::make_unique<CPresentRenderCommand>());
    }

    // A last frame end tells when the render thread has drawn everything.
    void AwaitDrawn() {
        auto done = std::make_shared<std::promise<void>>();
        auto mark = std::make_unique<NotedCommand>(journal, "mark", true);
        mark->onRun = [done] { done->set_value(); };
        PushRenderCommand(std::move(mark));
        done->get_future().wait();
    }

    CApp app;
    CommandJournal journal;
    CWaterNode water;
    Probe under{2, NODE_MESH, -3.0f, -0.5f};
    Probe half{3, NODE_MESH, -0.2f, 0.5f};
    Probe sky{4, NODE_SKYBOX, 1, 0, -1};

private:
    IRenderCommandSink* previousSink_ = nullptr;
};

TEST_F(FrameThreadsTest, FramesDrawTheSameWithTheRenderThreadOnAndOff) {
    ei.gameTimeDelta = 0.04;
    // Six steps bring the three wave targets back round to where they started.
    app.multithreadedRendering = false;
    RunFrames(6);
    const std::vector<D3DCallRecord> unthreaded = control->TakeLog();
    ASSERT_EQ(CountCalls(*control, D3DCall::Present), 0u);
    std::size_t presents = 0, waterDraws = 0;
    for (const D3DCallRecord& r : unthreaded) {
        presents += r.call == D3DCall::Present;
        waterDraws += r.call == D3DCall::DrawIndexedPrimitive;
    }
    ASSERT_EQ(presents, 6u);
    ASSERT_EQ(waterDraws, 6u);
    EXPECT_FALSE(RenderThreadExists());

    app.multithreadedRendering = true;
    RunFrames(6);
    EXPECT_TRUE(RenderThreadExists());
    StopRenderThread();
    const std::vector<D3DCallRecord> threaded = control->TakeLog();
    for (std::size_t i = 0; i < std::min(threaded.size(), unthreaded.size()); ++i)
        ASSERT_EQ(threaded[i], unthreaded[i])
            << i << ": " << DescribeCall(threaded[i]) << " vs " << DescribeCall(unthreaded[i]);
    ASSERT_EQ(threaded.size(), unthreaded.size());
    // Every copy went back. Three cameras serve each frame in flight: the one being filled, the one being
    // drawn and the two the queue may hold; beyond that the pool reuses them.
    EXPECT_LE(pool.Size(), 12u);
    for (std::size_t i = 0; i < pool.Size(); ++i) EXPECT_EQ(pool.At(i)->GetPoolRefs(), 0);
    EXPECT_EQ(ei.frameData, nullptr);
}

TEST_F(FrameThreadsTest, AFrameIsLitByTheSunAsItStoodWhenTheFrameWasQueued) {
    auto* service = dynamic_cast<CRkShaderService*>(engine->shaders);
    ASSERT_NE(service, nullptr);
    app.multithreadedRendering = true;
    // The render thread waits at the door while the main thread queues a frame and then turns the sun.
    Door door;
    PushRenderCommand(std::make_unique<NotedCommand>(journal, "door", false, &door));
    door.AwaitArrival();
    SetSun(0.0f, 0.6f, -0.8f);
    QueueOneFrame(0);
    SetSun(0.6f, 0.0f, -0.8f);
    door.Open();
    AwaitDrawn();
    EXPECT_TRUE(RenderThreadExists());
    EXPECT_EQ(service->light.worldVector, D3DXVECTOR4(0.0f, 0.6f, -0.8f, 0.0f));

    // Drawn outside a queued frame, the camera takes the light as it stands.
    StopRenderThread();
    ASSERT_EQ(ei.frameData, nullptr);
    engine->RenderCamera(&prototype);
    EXPECT_EQ(service->light.worldVector, D3DXVECTOR4(0.6f, 0.0f, -0.8f, 0.0f));
}

}  // namespace
}  // namespace skerrow::test
