// The game's remaining small services to scripts: stain heights and forgetting a compiled class script.

#include <cmath>

#include "core/StringUtils.h"
#include "game/Game.h"
#include "ossel/Script.h"

namespace {

constexpr float kStainBase = 2.0f;
constexpr float kStainSlotsPerUnit = 4.0f;

}  // namespace

float CGame::LockStainHeight() {
    std::size_t slot = 0;
    while (slot < stainLayers.size() && stainLayers[slot] != 0) ++slot;
    if (slot == stainLayers.size()) stainLayers.push_back(0);
    stainLayers[slot] = 1;
    return kStainBase + static_cast<float>(slot) / kStainSlotsPerUnit;
}

void CGame::UnlockStainHeight(float height) {
    // A script may pass anything: only a finite height of a slot that exists frees it.
    if (!std::isfinite(height) || height < kStainBase) return;
    const float index = std::trunc((height - kStainBase) * kStainSlotsPerUnit);
    if (index >= static_cast<float>(stainLayers.size())) return;
    stainLayers[static_cast<std::size_t>(index)] = 0;
}

bool CGame::ForgetScript(const std::string& name) {
    const auto it = scriptCache.find(ToLowerCopy(name));
    if (it == scriptCache.end()) return false;
    ossel::CScript* script = it->second;
    scriptCache.erase(it);
    ossel::DeleteScript(script);
    return true;
}
