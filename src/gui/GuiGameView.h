#pragma once

// What the GUI reads of the game: the loading screens ask for the mission's loading tip and whether a
// cutscene is being skipped, the radar for the point it centres on, its render target, the land and the
// objects around the centre. The gui library cannot see the game, so it declares this door and the game
// object implements it, installing itself when it is made and removing itself before it goes.
//
// The installed view is read through an atomic: the start-up loading screen asks whether a game exists
// from its own thread while the main thread may be making one. Everything but IsSkippingCutscene is
// main-thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/CallbackRef.h"
#include "platform/d3d/D3DX9Math.h"

class CPolygon2D;
class CTerrainCollision;
struct TRenderTarget;

// One object of the game's spatial grid as the radar reads it.
struct TRadarObjectView {
    std::int32_t typeCode = 0;
    D3DXVECTOR3 position{0, 0, 0};
    float modelRotation = 0;
    float radius = 0;
    std::uint32_t radarColor = 0;
    std::int32_t heightLayer = 0;
    bool visibleOnRadar = false;
    std::int32_t lifeStatus = 0;
    // Lower-cased native class name ("cplayer" for the player) and game-class name.
    std::string_view nativeClass;
    std::string_view gameClass;
    // The relation of the object's team to team 1: -1 enemy, 1 ally, 0 neutral.
    std::int32_t teamRelation = 0;
    // The object's radar stamp: the radar writes its frame stamp here so that nothing is drawn twice.
    std::int32_t* radarStamp = nullptr;
    // The object itself, for ForEachShapePolygon; not to be kept past the walk.
    const void* object = nullptr;
};

// One radar group as the game leaves it once its dead members are gone: the living members' positions
// and the colour of the last living member. The radar stamps each member it is handed.
struct TRadarGroupView {
    std::vector<D3DXVECTOR2> positions;
    std::uint32_t color = 0;
};

class IGuiGameView {
public:
    // ---- loading screens ----
    // A random loading-tip text id of the current mission, or empty.
    virtual std::string GetMissionLoadingTip() = 0;
    // The game's skippingCutscene switch; safe from the loading-screen thread.
    virtual bool IsSkippingCutscene() = 0;

    // ---- radar ----
    // The point the radar centres on: the game camera's focus (the mean position of the players).
    virtual D3DXVECTOR2 GetCameraFocus() = 0;
    // The game's 512 x 512 radar render target; null while it has none.
    virtual TRenderTarget* GetRadarRenderTarget() = 0;
    // The terrain collision grid of all outlines; null while the mission has none.
    virtual CTerrainCollision* GetTerrainCollision() = 0;
    // Every object of the spatial grid within `radius` of (x, y), each once, in the grid walk's order.
    virtual void WalkGrid(float x, float y, float radius, CCallbackRef<void(TRadarObjectView&)> visit) = 0;
    // Every polygon of every shape node of an object the walk handed out, in world coordinates.
    virtual void ForEachShapePolygon(const void* object, CCallbackRef<void(const CPolygon2D&)> visit) = 0;
    // The players, in slot order.
    virtual void ForEachPlayer(CCallbackRef<void(TRadarObjectView&)> visit) = 0;
    // The radar object groups in the game's order. Members stamped with `stamp`; dead or dying members
    // leave their group and are released, and a group left empty leaves the game's map, before this
    // returns. False when the game holds no groups at all (before any pruning).
    virtual bool CollectRadarGroups(std::int32_t stamp, std::vector<TRadarGroupView>& groups) = 0;

protected:
    ~IGuiGameView() = default;
};

// The installed view, or null while no game exists.
IGuiGameView* GuiGameView();
void SetGuiGameView(IGuiGameView* view);
