#include "input/MouseAim.h"

#include <atomic>

namespace {

std::atomic<TMouseAimHook> gMouseAimHook{nullptr};

}  // namespace

void SetMouseAimHook(TMouseAimHook hook) { gMouseAimHook.store(hook, std::memory_order_release); }

float GetMouseAimAngle(CWeapon* weapon) {
    const TMouseAimHook hook = gMouseAimHook.load(std::memory_order_acquire);
    return hook ? hook(weapon) : 0.0f;
}
