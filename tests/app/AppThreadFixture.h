#pragma once

// The application's threads over the headless device: a fresh application object published as gApp,
// the command queue installed as the render sink, and test doubles for the GUI's loading menus and the
// game. Every thread is stopped and every global put back when the test ends, also after a failure.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/AppServices.h"
#include "app/Multithreading.h"
#include "core/RenderThread.h"
#include "render/RenderCommand.h"
#include "FakeGameWorld.h"
#include "support/DeviceFixture.h"

namespace skerrow::test {

// A one-way door: the thread that arrives waits until the test opens it.
class Door {
public:
    void Open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void Pass() {
        std::unique_lock<std::mutex> lock(mutex_);
        arrived_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    // Waits until some thread has arrived at the door.
    void AwaitArrival() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return arrived_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool arrived_ = false;
};

// What the commands of one test did, in the order they did it.
struct CommandJournal {
    void Note(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back(what);
    }
    std::vector<std::string> Entries() {
        std::lock_guard<std::mutex> lock(mutex);
        return entries;
    }
    std::mutex mutex;
    std::vector<std::string> entries;
};

// Notes "run <name>" when executed and "drop <name>" when deleted without having run, with the thread
// it ran on.
class NotedCommand : public CRenderCommand {
public:
    NotedCommand(CommandJournal& journal, std::string name, bool ends = false, Door* door = nullptr)
        : journal_(journal), name_(std::move(name)), door_(door) {
        frameEnd = ends;
    }
    ~NotedCommand() override {
        if (!ran_) journal_.Note("drop " + name_);
        if (onDelete) onDelete();
    }
    void Execute() override {
        ran_ = true;
        thread = GetCurrentThreadId();
        if (door_) door_->Pass();
        journal_.Note("run " + name_);
        if (onRun) onRun();
    }
    std::function<void()> onRun;
    std::function<void()> onDelete;
    DWORD thread = 0;

private:
    CommandJournal& journal_;
    std::string name_;
    Door* door_;
    bool ran_ = false;
};

// What a loading menu went through; it outlives the menu, which the loading thread deletes.
struct LoadingMenuTrace {
    void Note(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(what);
        changed.notify_all();
    }
    void AwaitTicks(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return ticks >= count; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
    int ticks = 0;
    bool joinsMenuList = true;
    // The menu never closes, as the mission screen with a tip waits for a press nobody makes; set before
    // the loading screen starts (a test may let it close later).
    std::atomic<bool> holdsOpen{false};
    std::atomic<bool> deleted{false};
};

// Draws one rectangle per pass and closes on the first tick after it has been told loading finished (unless
// the trace holds it open).
class FakeLoadingMenu : public ILoadingMenu {
public:
    explicit FakeLoadingMenu(std::shared_ptr<LoadingMenuTrace> trace) : trace_(std::move(trace)) {}
    ~FakeLoadingMenu() override { trace_->deleted = true; }
    void Init() override { trace_->Note(trace_->joinsMenuList ? "init joining" : "init"); }
    void Tick() override {
        if (finished_ && !trace_->holdsOpen) closed_ = true;
        std::lock_guard<std::mutex> lock(trace_->mutex);
        ++trace_->ticks;
        trace_->events.push_back(finished_ ? "tick finished" : "tick");
        trace_->changed.notify_all();
    }
    void RenderTree() override {
        PushRenderCommand(std::make_unique<CColoredRectangleRenderCommand>(0xFF336699u, 1.0f, 2.0f, 30.0f, 40.0f));
    }
    void SetJoinsMenuList(bool joins) override { trace_->joinsMenuList = joins; }
    void SetLoadingFinished(bool finished) override { finished_ = finished; }
    bool IsClosed() override { return closed_; }

private:
    std::shared_ptr<LoadingMenuTrace> trace_;
    bool finished_ = false;
    bool closed_ = false;
};

class FakeGui : public IGuiServices {
public:
    std::unique_ptr<ILoadingMenu> CreateLoadingMenu(ELoadingMenu kind) override {
        kinds.push_back(kind);
        return std::make_unique<FakeLoadingMenu>(trace);
    }
    std::vector<ELoadingMenu> kinds;
    std::shared_ptr<LoadingMenuTrace> trace = std::make_shared<LoadingMenuTrace>();
};

class FakeGame : public FakeGameWorld {};

class AppThreadTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // What the screen helpers would bind; without a vertex format the device refuses every draw.
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        control->ClearLog();
        gApp = &app;
        previousSink_ = SetRenderCommandSink(&TheRenderCommandQueue());
        SetGuiServices(&gui);
        SetGameWorld(&game);
        SetThreadServices({});
    }

    void TearDown() override {
        StopLoadingScreen();
        StopRenderThread();
        StopGarbageCollectorThread();
        SetThreadServices({});
        SetRenderThreadSwitch(true);
        SetGuiServices(nullptr);
        SetGameWorld(nullptr);
        SetRenderCommandSink(previousSink_);
        gApp = nullptr;
        gRenderThreadID = 0;
        DeviceTest::TearDown();
    }

    CApp app;
    FakeGui gui;
    FakeGame game;
    CommandJournal journal;

private:
    IRenderCommandSink* previousSink_ = nullptr;
};

}  // namespace skerrow::test
