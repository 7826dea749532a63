#include "app/AppServices.h"

#include <atomic>

namespace {
// Installed by main before any thread starts; atomics all the same, so that a provider swapped by a test
// is seen whole by the thread that reads it next.
std::atomic<IGuiServices*> gGuiServices{nullptr};
std::atomic<IGameWorld*> gGameWorld{nullptr};
}  // namespace

IGuiServices* GuiServices() { return gGuiServices.load(); }
void SetGuiServices(IGuiServices* services) { gGuiServices.store(services); }
IGameWorld* GameWorld() { return gGameWorld.load(); }
void SetGameWorld(IGameWorld* world) { gGameWorld.store(world); }
