/*
 * Keeps the aim and weapon-conversion functions another library installs in atomic pointers;
 * setters store with release order and readers load with acquire order, so callers on any thread
 * see a function or none, and answer 0, false or null while none is installed.
 */
#include "input/MouseAim.h"

#include <atomic>

namespace {

std::atomic<TMouseAimHook> gMouseAimHook{nullptr};
std::atomic<TWeaponCastHook> gWeaponCastHook{nullptr};

}  // namespace

void SetMouseAimHook(TMouseAimHook hook) { gMouseAimHook.store(hook, std::memory_order_release); }

float GetMouseAimAngle(CWeapon* weapon) {
    // Loaded once into a local, so a hook removed between the check and the call is never called
    // as null.
    const TMouseAimHook hook = gMouseAimHook.load(std::memory_order_acquire);
    return hook ? hook(weapon) : 0.0f;
}

bool HasMouseAim() { return gMouseAimHook.load(std::memory_order_acquire) != nullptr; }

void SetWeaponCastHook(TWeaponCastHook hook) { gWeaponCastHook.store(hook, std::memory_order_release); }

bool HasWeaponCast() { return gWeaponCastHook.load(std::memory_order_acquire) != nullptr; }

CWeapon* WeaponFromScriptObject(ossel::CObjectInterface* object) {
    const TWeaponCastHook hook = gWeaponCastHook.load(std::memory_order_acquire);
    // A null object never reaches the conversion.
    return hook != nullptr && object != nullptr ? hook(object) : nullptr;
}
