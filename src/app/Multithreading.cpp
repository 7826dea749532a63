#include "app/Multithreading.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "app/App.h"
#include "app/AppServices.h"
#include "core/Check.h"
#include "core/LogFile.h"
#include "core/RenderThread.h"
#include "core/StringUtils.h"
#include "ossel/CPPExports.h"
#include "ossel/Collector.h"
#include "ossel/RegisterClasses.h"
#include "ossel/StringObject.h"
#include "ossel/Types.h"
#include "ossel/VirtualMachine.h"
#include "scene/EngInterface.h"
#include "sound/ZelmSoundEngine.h"

namespace {

// A stop check is due when the thread clock has moved more than this either way since the last one.
constexpr double kStopCheckInterval = 0.016666666666666666;
constexpr std::int32_t kMaxQueuedFrameEnds = 2;

double SteadySeconds() {
    std::int64_t count = 0;
    QueryPerformanceCounter(&count);
    return static_cast<double>(count) * 1e-9;
}

TThreadServices& Services() {
    static TThreadServices services;
    return services;
}

double ThreadClock() { return Services().clock ? Services().clock() : SteadySeconds(); }

void ThreadSleep(DWORD milliseconds) {
    if (Services().sleep)
        Services().sleep(milliseconds);
    else
        Sleep(milliseconds);
}

// Runs the body on a new thread and returns once the thread has stored its id in gRenderThreadID, so
// that the caller's next push already sees who draws. False (and no thread) when none can be made.
bool StartDrawingThread(std::thread& thread, DWORD (*body)(void*)) {
    auto started = std::make_shared<std::promise<void>>();
    std::future<void> ready = started->get_future();
    auto run = [started, body] {
        gRenderThreadID.store(GetCurrentThreadId());
        started->set_value();
        body(nullptr);
    };
    try {
        thread = Services().createThread ? Services().createThread(run) : std::thread(run);
    } catch (const std::system_error&) {
        return false;
    }
    ready.wait();
    return true;
}

bool StartPlainThread(std::thread& thread, DWORD (*body)(void*)) {
    auto run = [body] { body(nullptr); };
    try {
        thread = Services().createThread ? Services().createThread(run) : std::thread(run);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// ---- render side ----

// The queued commands, first in first out: a ring over slots that grows only when it is full, so that
// steady frames queue and take commands without allocating.
class CCommandRing {
public:
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }

    void push_back(std::unique_ptr<CRenderCommand> command) {
        if (count_ == slots_.size()) Grow();
        slots_[(head_ + count_) % slots_.size()] = std::move(command);
        ++count_;
    }
    std::unique_ptr<CRenderCommand> pop_front() {
        std::unique_ptr<CRenderCommand> command = std::move(slots_[head_]);
        head_ = (head_ + 1) % slots_.size();
        --count_;
        return command;
    }

private:
    // Doubles the slots, the queued commands first in order.
    void Grow() {
        std::vector<std::unique_ptr<CRenderCommand>> grown(slots_.empty() ? 256 : slots_.size() * 2);
        for (std::size_t i = 0; i < count_; ++i) grown[i] = std::move(slots_[(head_ + i) % slots_.size()]);
        slots_ = std::move(grown);
        head_ = 0;
    }

    std::vector<std::unique_ptr<CRenderCommand>> slots_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

struct RenderSide {
    // The queue lock guards the queue, the frame-end count and the wake mark.
    std::mutex queueLock;
    CCommandRing queue;
    std::int32_t frameEndCount = 0;
    // Set by a stop request so that the render thread does not sleep through it on an empty queue.
    bool wake = false;
    std::condition_variable commandQueued;
    std::condition_variable frameEndTaken;

    // The render-stop lock guards the stop flag alone.
    std::mutex stopLock;
    bool stopFlag = false;

    // The handle: started and joined on the main thread only; the flag is what other threads read.
    std::thread thread;
    std::atomic<bool> exists{false};
    std::atomic<bool> threadSwitch{true};
};

RenderSide& Render() {
    static RenderSide side;
    return side;
}

bool ReadRenderStopFlag() {
    RenderSide& r = Render();
    std::lock_guard<std::mutex> lock(r.stopLock);
    return r.stopFlag;
}

// One frame: commands until a frame end has been executed. An empty queue at the first poll ends the
// pass at once, after a short wait for work (in place of spinning); inside a frame the thread waits
// for the rest of the frame, unless a stop is asked with nothing left queued, for then the frame's end
// will never come.
void RunFramePass() {
    RenderSide& r = Render();
    bool firstPoll = true;
    for (;;) {
        std::unique_ptr<CRenderCommand> command;
        bool tookFrameEnd = false;
        {
            std::unique_lock<std::mutex> lock(r.queueLock);
            const auto ready = [&r] { return !r.queue.empty() || r.wake; };
            if (r.queue.empty()) {
                if (firstPoll) {
                    r.commandQueued.wait_for(lock, std::chrono::duration<double>(kStopCheckInterval), ready);
                    return;
                }
                r.commandQueued.wait(lock, ready);
                if (r.queue.empty()) return;
            }
            command = r.queue.pop_front();
            if (command->frameEnd) {
                --r.frameEndCount;
                tookFrameEnd = true;
            }
        }
        if (tookFrameEnd) r.frameEndTaken.notify_all();
        firstPoll = false;
        command->Execute();
        command.reset();
        if (tookFrameEnd) return;
    }
}

// ---- loading-screen side ----

struct LoadingSide {
    std::mutex stopLock;  // guards the two stop flags
    bool stopFlag = false;
    // The stop of the shutdown: nobody waits for the menu to close (a mission screen with a tip waits for
    // a press that may never come), so the thread ends at its first pass after it.
    bool shutdownFlag = false;
    std::thread thread;
    std::atomic<bool> exists{false};
    // Made by the start, owned and finally deleted by the loading-screen thread.
    std::atomic<ILoadingMenu*> menu{nullptr};
};

LoadingSide& Loading() {
    static LoadingSide side;
    return side;
}

// ---- collector side ----

struct CollectorSide {
    std::thread thread;
    std::atomic<bool> exists{false};
    std::atomic<bool> run{false};
    std::atomic<bool> go{false};
    std::atomic<bool> done{true};
};

CollectorSide& Collector() {
    static CollectorSide side;
    return side;
}

void CollectNow() {
    if (gVirtualMachineHolder && gVirtualMachineHolder->machine) ossel::CollectGarbage(gVirtualMachineHolder->machine);
}

std::int32_t gLiveMachines = 0;

}  // namespace

void SetThreadServices(TThreadServices services) { Services() = std::move(services); }

// ---- the render thread ----

CRenderCommandQueue& TheRenderCommandQueue() {
    static CRenderCommandQueue queue;
    return queue;
}

void CRenderCommandQueue::Push(std::unique_ptr<CRenderCommand> command) {
    if (!command) return;
    if (gRenderThreadID.load() == 0) StartRenderThread();
    RenderSide& r = Render();
    if (!r.exists.load()) {
        command->Execute();
        return;
    }
    const bool frameEnd = command->frameEnd;
    {
        std::unique_lock<std::mutex> lock(r.queueLock);
        if (frameEnd) r.frameEndTaken.wait(lock, [&r] { return r.frameEndCount < kMaxQueuedFrameEnds; });
        r.queue.push_back(std::move(command));
        if (frameEnd) ++r.frameEndCount;
    }
    r.commandQueued.notify_one();
}

void StartRenderThread() {
    RenderSide& r = Render();
    if (!ThreadStartsAllowed() || !gApp->multithreadedRendering || !r.threadSwitch.load() || r.exists.load()) return;
    gRenderThreadID.store(0);
    if (StartDrawingThread(r.thread, &RenderThreadMain)) r.exists.store(true);
}

DWORD RenderThreadMain(void*) {
    RenderSide& r = Render();
    gRenderThreadID.store(GetCurrentThreadId());
    double lastStopCheck = ThreadClock();
    for (;;) {
        const double now = ThreadClock();
        if (now - lastStopCheck > kStopCheckInterval || lastStopCheck - now > kStopCheckInterval) {
            lastStopCheck = now;
            if (ReadRenderStopFlag()) break;
        }
        RunFramePass();
    }
    {
        std::lock_guard<std::mutex> lock(r.queueLock);
        while (!r.queue.empty()) {
            if (r.queue.pop_front()->frameEnd) --r.frameEndCount;
        }
    }
    r.frameEndTaken.notify_all();
    gRenderThreadID.store(0);
    return 0;
}

void StopRenderThread() {
    RenderSide& r = Render();
    if (!r.exists.load()) return;
    {
        std::lock_guard<std::mutex> lock(r.stopLock);
        r.stopFlag = true;
    }
    {
        std::lock_guard<std::mutex> lock(r.queueLock);
        r.wake = true;
    }
    r.commandQueued.notify_all();
    r.thread.join();
    {
        std::lock_guard<std::mutex> lock(r.stopLock);
        r.stopFlag = false;
    }
    {
        std::lock_guard<std::mutex> lock(r.queueLock);
        r.wake = false;
    }
    gRenderThreadID.store(0);
    r.exists.store(false);
    // The record belongs to the frame the render thread was drawing; nobody else frees it now.
    if (ei.frameData) DeleteFrameViewRecord(ei.frameData);
}

void EnableRenderThread() { Render().threadSwitch.store(true); }

void DisableRenderThread() {
    Render().threadSwitch.store(false);
    StopRenderThread();
}

bool RenderThreadSwitch() { return Render().threadSwitch.load(); }
void SetRenderThreadSwitch(bool on) { Render().threadSwitch.store(on); }
bool RenderThreadExists() { return Render().exists.load(); }

std::int32_t QueuedFrameEnds() {
    RenderSide& r = Render();
    std::lock_guard<std::mutex> lock(r.queueLock);
    return r.frameEndCount;
}

std::size_t QueuedCommandCount() {
    RenderSide& r = Render();
    std::lock_guard<std::mutex> lock(r.queueLock);
    return r.queue.size();
}

bool RenderStopRequested() { return ReadRenderStopFlag(); }

// ---- the loading-screen thread ----

void StartLoadingScreen(const std::string& menuName) {
    LoadingSide& l = Loading();
    if (!ThreadStartsAllowed() || gRenderThreadID.load() != 0) return;
    gRenderThreadID.store(0);
    {
        std::lock_guard<std::mutex> lock(l.stopLock);
        l.stopFlag = false;
        l.shutdownFlag = false;
    }
    const std::string name = ToLowerCopy(menuName);
    DebugPrintf("creating load screen\n");
    std::unique_ptr<ILoadingMenu> menu;
    IGuiServices* gui = GuiServices();
    if (name == "menuloadingpregame.sc") {
        if (gui) menu = gui->CreateLoadingMenu(ELoadingMenu::Pregame);
    } else if (name == "menuloading.sc") {
        if (gui) menu = gui->CreateLoadingMenu(ELoadingMenu::InGame);
    } else {
        (SOFT_CHECK(REPORT_CRITICAL, 0) << "Unknown loading menu: " << menuName).Verify();
    }
    if (menu) {
        menu->SetJoinsMenuList(false);
        menu->Init();
    }
    l.menu.store(menu.release());
    if (!StartDrawingThread(l.thread, &LoadingScreenThreadMain)) {
        // No thread will own the menu: it goes now, and the main thread keeps drawing.
        delete l.menu.exchange(nullptr);
        gRenderThreadID.store(0);
        return;
    }
    l.exists.store(true);
}

DWORD LoadingPassSleep(double passSeconds) {
    const float milliseconds = static_cast<float>(passSeconds) * 1000.0f;
    // Outside this range the wait falls outside 1..999 (and the conversion to int would not be defined).
    if (!(milliseconds > -984.0f && milliseconds < 16.0f)) return 0;
    const std::int32_t wait = 16 - static_cast<std::int32_t>(milliseconds);
    return wait >= 1 && wait <= 999 ? static_cast<DWORD>(wait) : 0;
}

DWORD LoadingScreenThreadMain(void*) {
    // With the fixed step this thread's pace is counted in its own sleeps, never in the main thread's frames.
    UseOwnVirtualClock();
    LoadingSide& l = Loading();
    gRenderThreadID.store(GetCurrentThreadId());
    ILoadingMenu* menu = l.menu.load();
    bool stopSeen = false;
    bool shutdownSeen = false;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(l.stopLock);
            if (l.stopFlag) stopSeen = true;
            if (l.shutdownFlag) shutdownSeen = true;
        }
        const double passStart = ThreadClock();
        IDirect3DDevice9* device = ei.pd3dDevice;
        if (device) {
            device->BeginScene();
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        }
        // Without a menu nothing could ever close, so the thread ends at its first pass after the stop; so it
        // does at shutdown, whatever the menu would wait for.
        bool last = (stopSeen && !menu) || shutdownSeen;
        if (menu && !last) {
            if (stopSeen) menu->SetLoadingFinished(true);
            menu->Tick();
            menu->RenderTree();
            last = stopSeen && menu->IsClosed();
        }
        if (last) {
            if (device) device->EndScene();
            break;
        }
        if (device) {
            device->EndScene();
            device->Present(nullptr, nullptr, nullptr, nullptr);
        }
        const DWORD wait = LoadingPassSleep(ThreadClock() - passStart);
        if (wait != 0) ThreadSleep(wait);
    }
    DebugPrintf("deleting load screen\n");
    gRenderThreadID.store(0);
    delete l.menu.exchange(nullptr);
    return 0;
}

namespace {

// `shutdown`: the thread ends at its next pass instead of when its menu has closed.
void StopLoadingThread(bool shutdown) {
    LoadingSide& l = Loading();
    if (!l.exists.load()) return;
    {
        std::lock_guard<std::mutex> lock(l.stopLock);
        l.stopFlag = true;
        l.shutdownFlag = shutdown;
    }
    l.thread.join();
    gRenderThreadID.store(0);
    l.exists.store(false);
    if (IGameWorld* game = GameWorld()) game->SetNumPlayersInMissionLoading(0);
}

}  // namespace

void StopLoadingScreen() { StopLoadingThread(false); }

bool LoadingScreenExists() { return Loading().exists.load(); }

// ---- the collector thread ----

void StartGarbageCollectorThread() {
    CollectorSide& c = Collector();
    if (!ThreadStartsAllowed() || !gApp->multithreadedRendering || c.exists.load()) return;
    // The run flag is raised here and only here: a thread that raised it itself could undo a stop
    // requested before it got to run, and then never end.
    c.run.store(true);
    c.go.store(false);
    c.done.store(true);
    if (StartPlainThread(c.thread, &GarbageCollectorThreadMain)) c.exists.store(true);
}

DWORD GarbageCollectorThreadMain(void*) {
    CollectorSide& c = Collector();
    do {
        if (c.go.exchange(false)) {
            CollectNow();
            c.done.store(true);
        }
        ThreadSleep(1);
    } while (c.run.load());
    return 0;
}

void KickGarbageCollection() {
    CollectorSide& c = Collector();
    if (!c.exists.load()) CollectNow();
    // Done is lowered before go is raised: the other order lets the thread finish the collection in
    // between and then have its done mark cleared, and the next wait would never end.
    c.done.store(false);
    c.go.store(true);
}

void WaitGarbageCollection() {
    CollectorSide& c = Collector();
    if (!c.exists.load()) return;
    while (!c.done.load()) ThreadSleep(0);
}

void StopGarbageCollectorThread() {
    CollectorSide& c = Collector();
    if (!c.exists.load()) return;
    c.run.store(false);
    c.thread.join();
    c.exists.store(false);
}

bool GarbageCollectorThreadExists() { return Collector().exists.load(); }

// ---- shutdown ----

void StopThreadsForShutdown() {
    if (gApp) gApp->threadsClosed = true;
    StopLoadingThread(true);
    StopGarbageCollectorThread();
    StopRenderThread();
}

bool ThreadStartsAllowed() { return gApp && !gApp->threadsClosed; }

// ---- the script machine ----

TVirtualMachineHolder* gVirtualMachineHolder = nullptr;

TVirtualMachineHolder* CreateVirtualMachine(TVirtualMachineHolder* holder) {
    ++gLiveMachines;
    ossel::CVirtualMachine* machine = nullptr;
    try {
        machine = new ossel::CVirtualMachine;
    } catch (const std::bad_alloc&) {
        machine = nullptr;
    }
    if (holder) holder->machine = machine;
    return holder;
}

void DestroyVirtualMachine() {
    if (gVirtualMachineHolder && gVirtualMachineHolder->machine) DeleteHeldMachine(gVirtualMachineHolder);
    --gLiveMachines;
    if (gLiveMachines == 0 && ossel::gClassHeaderTable) DeleteClassHeaderTable();
    ossel::DestroyDerivedTypes();
    // The class members name the type objects just destroyed; the registration goes with them, and the next
    // start-up in this process registers the classes again.
    ossel::UnregisterScriptClasses();
    ossel::ClearStringLiteralTable();
}

void DeleteHeldMachine(TVirtualMachineHolder* holder) {
    if (!holder) return;
    delete holder->machine;
    holder->machine = nullptr;
}

void DeleteClassHeaderTable() {
    ossel::DestroyClassHeaderTable(ossel::gClassHeaderTable);
    delete ossel::gClassHeaderTable;
    ossel::gClassHeaderTable = nullptr;
}

std::int32_t LiveMachineCount() { return gLiveMachines; }

void InitScriptTypes() {
    ossel::CreateBasicTypes();
    ossel::RegisterScriptClasses();
    ossel::gClassHeaderTable = ossel::BuildClassHeaderTable();
}

// ---- wave-bank preloading ----

std::vector<CFileHandle> gPreloadWaveBankFiles;

EWaveBankPass WaveBankPreloadPass(std::string_view name) {
    // A name shorter than the prefix does not begin with it; nothing past the name's end is read.
    const auto begins = [name](std::string_view prefix) {
        return name.size() >= prefix.size() && EqualsNoCase(name.substr(0, prefix.size()), prefix);
    };
    if (begins("logo")) return EWaveBankPass::Skip;
    if (begins("music") || begins("dialogues") || begins("comi")) return EWaveBankPass::Streamed;
    return EWaveBankPass::InMemory;
}

DWORD PreloadWaveBanksThreadMain(void*) {
    ThreadClock();
    ZelmSoundEngine& sound = TheSoundEngine();
    for (const EWaveBankPass pass : {EWaveBankPass::InMemory, EWaveBankPass::Streamed}) {
        for (const CFileHandle& file : gPreloadWaveBankFiles) {
            if (!file.Valid()) continue;
            std::string directory, name, extension;
            SplitPath(file->diskPath.empty() ? file->filePath : file->diskPath, directory, name, extension);
            if (WaveBankPreloadPass(name) != pass) continue;
            sound.LoadWaveBank(directory, name, pass == EWaveBankPass::Streamed);
        }
    }
    sound.soundDisabled = false;
    return 0;
}
