#pragma once

// The game's particle glue over an engine with the real render services. The data folder holds the
// bundled particle materials and shader; particle files are written by the serializer from systems made
// in memory. RenderThreadSink runs render commands on a thread of its own, as the application's render
// thread does.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "ParticleTestSupport.h"
#include "core/RenderThread.h"
#include "particles/Serializer.h"
#include "particles/ZelmParticleManager.h"
#include "particles/ZelmParticleNode.h"
#include "particles/ZelmParticleSystemInstance.h"
#include "render/EngineFixture.h"
#include "render/RenderCommand.h"

namespace ParticleTest {

inline const std::filesystem::path kBundledData = SKERROW_TEST_DIR "/../../data/skerrowData";

inline const char* const kBundledParticleFiles[] = {
    "materials/ParticleTransparent_quad.mtl", "materials/ParticleAdditive_quad.mtl",
    "materials/ParticleOneInvSrcAlpha_quad.mtl", "shaders/particle.fx", "shaders/common.fxh"};

// Executes pushed commands in order on its own thread, which is the render thread while it lives.
class RenderThreadSink final : public IRenderCommandSink {
public:
    struct Executed {
        std::string type;
        bool onRenderThread;
    };

    RenderThreadSink() {
        thread_ = std::thread([this] { Run(); });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return threadId_ != 0; });
        gRenderThreadID = threadId_;
        previous_ = SetRenderCommandSink(this);
    }
    ~RenderThreadSink() {
        Drain();
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
        SetRenderCommandSink(previous_);
        gRenderThreadID = 0;
    }
    RenderThreadSink(const RenderThreadSink&) = delete;
    RenderThreadSink& operator=(const RenderThreadSink&) = delete;

    void Push(std::unique_ptr<CRenderCommand> command) override {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(command));
        }
        changed_.notify_all();
    }

    // Waits until every pushed command has run.
    void Drain() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
    }

    std::vector<Executed> Log() {
        std::lock_guard lock(mutex_);
        return log_;
    }

private:
    void Run() {
        {
            std::lock_guard lock(mutex_);
            threadId_ = GetCurrentThreadId();
        }
        changed_.notify_all();
        for (;;) {
            std::unique_ptr<CRenderCommand> command;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (queue_.empty()) return;
                command = std::move(queue_.front());
                queue_.pop_front();
                busy_ = true;
            }
            const CRenderCommand& c = *command;
            std::string type = typeid(c).name();
            command->Execute();
            command.reset();
            {
                std::lock_guard lock(mutex_);
                log_.push_back({std::move(type), gRenderThreadID == GetCurrentThreadId()});
                busy_ = false;
            }
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<CRenderCommand>> queue_;
    std::vector<Executed> log_;
    std::uint32_t threadId_ = 0;
    bool busy_ = false;
    bool stop_ = false;
    std::thread thread_;
    IRenderCommandSink* previous_ = nullptr;
};

// The smoke of the tests: one emitter of 100 particles a second that live 0.1 s, as quads in the
// xz plane, drawn with the transparent effect.
inline std::unique_ptr<System> MakeSmoke(Manager& prototypes) {
    auto smoke = std::make_unique<System>("smoke");
    Emitter& e = *smoke->AddEmitter();
    e.GetParams().SetConstant(Names::CountPerSecond, 100.0f);
    AddEntry(prototypes, e, "Lifetime").SetConstant(Names::Lifetime, 0.1f);
    return smoke;
}

class ZelmParticleTest : public ::EngineTest {
protected:
    void SetUp() override {
        ::EngineTest::SetUp();
        CZelmParticleManager::ResetLoadedFlagForTests();
        for (const char* file : kBundledParticleFiles) {
            const std::string text = skerrow::test::ReadFile(kBundledData / file);
            ASSERT_FALSE(text.empty()) << file;
            Write(file, text);
        }
    }

    void TearDown() override {
        // The manager goes before the engine, whose material manager its effects release into; the rings go
        // only once the device no longer draws from them, as after the program's last present.
        if (device) {
            device->SetStreamSource(0, nullptr, 0, 0);
            device->SetIndices(nullptr);
        }
        manager.reset();
        ::EngineTest::TearDown();
    }

    // Registers the files written so far, builds the engine with a root node and makes the manager.
    void Start() {
        StartEngine();
        engine->root = new CSceneNode();
        engine->root->name = "root";
        manager = std::make_unique<CZelmParticleManager>();
    }

    void WriteSystem(const std::string& path, System& system) {
        std::vector<std::uint8_t> bytes;
        ManagerBufferSerializer s(bytes, &prototypes, true);
        s.WriteHeader();
        system.Serialize(s);
        Write(path, std::string(bytes.begin(), bytes.end()));
    }

    CZelmParticleRenderInterface& Interface() const { return *manager->GetZelmRenderInterface(); }

    RecordingManager prototypes;
    std::unique_ptr<CZelmParticleManager> manager;
};

}  // namespace ParticleTest
