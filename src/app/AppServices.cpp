#include "app/AppServices.h"

#include <atomic>

namespace {
// Installed by main before any thread starts; atomics all the same, so that a provider swapped by a test
// is seen whole by the thread that reads it next.
std::atomic<IGuiServices*> gGuiServices{nullptr};
std::atomic<IGameWorld*> gGameWorld{nullptr};
std::atomic<std::int32_t> gStartupLoadingMusic{0};
}  // namespace

IGuiServices* GuiServices() { return gGuiServices.load(); }
void SetGuiServices(IGuiServices* services) { gGuiServices.store(services); }
IGameWorld* GameWorld() { return gGameWorld.load(); }
void SetGameWorld(IGameWorld* world) { gGameWorld.store(world); }
void SetStartupLoadingMusic(std::int32_t cue) { gStartupLoadingMusic.store(cue); }
std::int32_t TakeStartupLoadingMusic() { return gStartupLoadingMusic.exchange(0); }
