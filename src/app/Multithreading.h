#pragma once

// The render thread and its command queue, the loading-screen thread, the collector thread, the
// wave-bank preload thread, and the making and unmaking of the script machine.
//
// Who draws: gRenderThreadID holds the id of the thread that executes render commands (the render
// thread or the loading-screen thread), 0 when each command is executed by the thread that pushes it.
// The two drawing threads never run at once: a loading screen starts only while gRenderThreadID is 0,
// and no render thread starts while it is not. Both start operations return only after the new thread
// has stored its id, so no push in between can start a second drawing thread.
//
// The queue lets the main thread run at most two frames ahead: a frame-end command waits while two are
// queued. Commands run in push order; the render thread looks at its stop flag only between frames
// and at most once per 1/60 s of the thread clock, and deletes what is still queued unexecuted.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/FileEntry.h"
#include "platform/windows/Win32.h"
#include "render/RenderCommand.h"

namespace ossel {
class CVirtualMachine;
}

// The clock, the sleep and the thread making that the threads of this file use. Tests replace them so
// that pacing and stop checks are decided by the test rather than by the machine's speed.
struct TThreadServices {
    std::function<double()> clock;     // the thread clock, seconds
    std::function<void(DWORD)> sleep;  // milliseconds
    // Starts a thread running the body; throws std::system_error when no thread can be made.
    std::function<std::thread(std::function<void()>)> createThread;
};

// Installs services; an empty member takes the default (steady clock, Sleep, std::thread). Set them
// while no thread of this file runs.
void SetThreadServices(TThreadServices services);

// ---- the render thread ----

// The sink that PushRenderCommand feeds. Started lazily: a push made while nothing else draws starts
// the render thread when the multithreaded-rendering setting and the render-thread switch allow it;
// without a render thread the command is executed and deleted before the push returns.
class CRenderCommandQueue final : public IRenderCommandSink {
public:
    void Push(std::unique_ptr<CRenderCommand> command) override;
};

// The process's one queue; main installs it with SetRenderCommandSink.
CRenderCommandQueue& TheRenderCommandQueue();

void StartRenderThread();
// Asks the render thread to end, waits for it and frees ei's frame view record. Nothing without one.
void StopRenderThread();
DWORD RenderThreadMain(void* parameter);
// The render-thread switch (on at program start), a second condition beside the application's setting.
void EnableRenderThread();
void DisableRenderThread();  // also stops the render thread
bool RenderThreadSwitch();
void SetRenderThreadSwitch(bool on);

bool RenderThreadExists();
std::int32_t QueuedFrameEnds();
std::size_t QueuedCommandCount();
// True from the stop request until the render thread has ended.
bool RenderStopRequested();

// ---- the loading-screen thread ----

// "menuLoadingPregame.sc" and "menuLoading.sc" (any letter case) select the two loading menus; any
// other name is reported and the thread only clears the screen. Does nothing while a thread draws.
void StartLoadingScreen(const std::string& menuName);
// Asks the loading-screen thread to end, waits until its menu has closed and the thread has ended.
void StopLoadingScreen();
DWORD LoadingScreenThreadMain(void* parameter);
bool LoadingScreenExists();

// The whole milliseconds a loading pass of that many seconds sleeps to make about 16 ms; 0 = none.
DWORD LoadingPassSleep(double passSeconds);

// ---- the collector thread ----

void StartGarbageCollectorThread();
// Collects on the collector thread, or at once on the calling thread when there is none.
void KickGarbageCollection();
void WaitGarbageCollection();
void StopGarbageCollectorThread();
DWORD GarbageCollectorThreadMain(void* parameter);
bool GarbageCollectorThreadExists();

// ---- shutdown ----

// Shutdown has begun: from here on nothing starts the render, loading-screen or collector thread again for
// the installed application (a command pushed later, by a node or menu that the teardown releases, runs at
// once on the pushing thread), and each of them that runs is stopped and joined, the loading screen first.
// Every path on which the main loop or the start-up ends calls it before anything is torn down, so that no
// thread is left to draw on a device that goes, nor a joinable thread to the process's exit. Without an
// application it only stops what runs.
void StopThreadsForShutdown();
// Whether a thread of this file may start now: there is an application and its shutdown has not begun.
bool ThreadStartsAllowed();

// ---- the script machine ----

// A heap cell holding the one machine; start-up publishes it as gVirtualMachineHolder.
struct TVirtualMachineHolder {
    ossel::CVirtualMachine* machine = nullptr;
};
extern TVirtualMachineHolder* gVirtualMachineHolder;

// Counts one more live machine and stores a new machine in the holder (null when it cannot be made).
TVirtualMachineHolder* CreateVirtualMachine(TVirtualMachineHolder* holder);
// Deletes the machine of the global holder; the last live machine takes the class header table with
// it. The derived types and the string literals are cleared every time.
void DestroyVirtualMachine();
// Deletes the machine the holder holds and stores null.
void DeleteHeldMachine(TVirtualMachineHolder* holder);
// Destroys and frees the class header table and clears the pointer.
void DeleteClassHeaderTable();
std::int32_t LiveMachineCount();
// Basic types, every script class, then the class header table.
void InitScriptTypes();

// ---- wave-bank preloading ----

// Wave-bank files to preload; nothing fills it in the program.
extern std::vector<CFileHandle> gPreloadWaveBankFiles;

enum class EWaveBankPass : std::int32_t { Skip, InMemory, Streamed };
// Logo banks are skipped; music, dialogue and comic banks are streamed in the second pass.
EWaveBankPass WaveBankPreloadPass(std::string_view name);
DWORD PreloadWaveBanksThreadMain(void* parameter);
