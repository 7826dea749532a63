#pragma once

// The game as the GUI reads it (the loading screens and the radar): the game object's door into the gui
// library, made and installed by the game's constructor and removed first thing by its destructor.

#include "gui/GuiGameView.h"

class CGame;

class CGameGuiView final : public IGuiGameView {
public:
    explicit CGameGuiView(CGame& game) : game_(game) {}

    std::string GetMissionLoadingTip() override;
    bool IsSkippingCutscene() override;
    D3DXVECTOR2 GetCameraFocus() override;
    TRenderTarget* GetRadarRenderTarget() override;
    CTerrainCollision* GetTerrainCollision() override;
    void WalkGrid(float x, float y, float radius, CCallbackRef<void(TRadarObjectView&)> visit) override;
    void ForEachShapePolygon(const void* object, CCallbackRef<void(const CPolygon2D&)> visit) override;
    void ForEachPlayer(CCallbackRef<void(TRadarObjectView&)> visit) override;
    bool CollectRadarGroups(std::int32_t stamp, std::vector<TRadarGroupView>& groups) override;

private:
    CGame& game_;
};
