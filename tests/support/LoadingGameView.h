#pragma once

// The game as the loading screens see it: a mission's loading tip and the cutscene-skipping switch, both
// set by the test. The radar's part is empty (no focus, target, land, objects, players or groups).

#include <atomic>
#include <string>
#include <utility>

#include "gui/GuiGameView.h"

namespace skerrow::test {

struct LoadingGameView : IGuiGameView {
    LoadingGameView() = default;
    explicit LoadingGameView(std::string missionTip) : tip(std::move(missionTip)) {}

    std::string GetMissionLoadingTip() override { return tip; }
    bool IsSkippingCutscene() override { return skipping.load(); }
    D3DXVECTOR2 GetCameraFocus() override { return {0, 0}; }
    TRenderTarget* GetRadarRenderTarget() override { return nullptr; }
    CTerrainCollision* GetTerrainCollision() override { return nullptr; }
    void WalkGrid(float, float, float, CCallbackRef<void(TRadarObjectView&)>) override {}
    void ForEachShapePolygon(const void*, CCallbackRef<void(const CPolygon2D&)>) override {}
    void ForEachPlayer(CCallbackRef<void(TRadarObjectView&)>) override {}
    bool CollectRadarGroups(std::int32_t, std::vector<TRadarGroupView>&) override { return false; }

    std::string tip;
    // Read by the loading-screen thread while a test may flip it.
    std::atomic<bool> skipping{false};
};

}  // namespace skerrow::test
