#pragma once

// What the application frame needs of the subsystems above it (the GUI's loading menus, the game
// world). `main` installs the providers; tests install doubles. Every member is pure: a subsystem that
// forgets one must fail to build, not silently do nothing.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/d3d/D3DX9Math.h"

namespace ossel {
class CObjectInterface;
class CScript;
}  // namespace ossel

// A loading menu as the loading-screen thread drives it. It is made and initialised on the thread that
// starts the loading screen, then ticked, drawn and finally deleted on the loading-screen thread.
class ILoadingMenu {
public:
    virtual ~ILoadingMenu() = default;

    // Runs the menu script's set-up; afterwards the menu may be ticked and drawn.
    virtual void Init() = 0;
    // One frame of the menu's own behaviour; a menu told that loading has finished closes itself here
    // when its own terms are met.
    virtual void Tick() = 0;
    // Draws the menu's tree by pushing GUI render commands (executed at once on the drawing thread).
    virtual void RenderTree() = 0;
    // The flag that makes a menu join the application's menu list when it initialises. A loading menu
    // must stay out of that list, or the main loop would tick and draw it as well.
    virtual void SetJoinsMenuList(bool joins) = 0;
    // Set by the loading-screen thread once the main thread has asked it to stop.
    virtual void SetLoadingFinished(bool finished) = 0;
    // True once the menu's close operation has run.
    virtual bool IsClosed() = 0;
};

enum class ELoadingMenu : std::int32_t {
    Pregame,  // the start-up loading screen
    InGame,   // the loading screen of a mission load
};

class IGuiServices {
public:
    // A new loading menu of the kind, not yet initialised.
    virtual std::unique_ptr<ILoadingMenu> CreateLoadingMenu(ELoadingMenu kind) = 0;

protected:
    ~IGuiServices() = default;
};

// The game camera as the frame reads it.
struct TGameCameraView {
    D3DXVECTOR3 position{0, 0, 0};
    D3DXVECTOR3 target{0, 0, 0};
    float distance = 0.0f;
};

// A player ship as the profile loader hands it the stored equipment.
class IProfileShip {
public:
    // Append the item name to the ship's equipped weapons or upgrades.
    virtual void EquipWeapon(const std::string& name) = 0;
    virtual void EquipUpgrade(const std::string& name) = 0;

protected:
    ~IProfileShip() = default;
};

// The statistics of a profile record that a mission's player takes over.
struct TPlayerStatistics {
    std::int32_t totalKills = 0;
    std::int32_t campaignScore = 0;
    float episodeTime = 0.0f;
    std::int32_t episodeScore = 0;
    std::int32_t episodeEndScore = 0;
    std::int32_t episodeDeaths = 0;
    std::int32_t episodeKills = 0;
    std::int32_t episodeCoins = 0;
    std::int32_t episodeCollectibles = 0;
};

// A mission's player as the profile loader hands it the stored progress.
class IProfilePlayer {
public:
    // The player's ship of that index, or null (the player reports it) when it has none.
    virtual IProfileShip* GetShip(std::int32_t index) = 0;
    // Makes the ship the active one, reloading the player script and equipment.
    virtual void SetActiveShip(IProfileShip* ship) = 0;
    // Makes the weapon of that index current when the index lies within the player's weapon list.
    virtual void SetWeaponOnIndex(std::int32_t index) = 0;
    // Adds the inventory item of that name unless present; the secret form also lists it as secret.
    virtual void AddInventoryItem(const std::string& name) = 0;
    virtual void AddSecretInventoryItem(const std::string& name) = 0;
    virtual void SetStatistics(const TPlayerStatistics& statistics) = 0;
    // The player's script, which has the function "InitScore"; may be null.
    virtual ossel::CScript* GetPlayerScript() = 0;
    // Adds to the player's count of collected collectibles.
    virtual void AddCollectedCollectibles(std::int32_t count) = 0;

protected:
    ~IProfilePlayer() = default;
};

// The game object. The application deletes it at shutdown and before making a new one.
class IGameWorld {
public:
    virtual ~IGameWorld() = default;
    // The number of active players in the mission being loaded, a script property of the game.
    virtual void SetNumPlayersInMissionLoading(std::int32_t count) = 0;
    // The game's own script ("game.sc"), and the current mission's script (null when none). Scripts
    // compiled against the game script during a mission see the mission script's declarations.
    virtual ossel::CScript* GetGameScript() = 0;
    virtual ossel::CScript* GetMissionScript() = 0;
    // Copies the first scene-settings record over the second (leaving the editor).
    virtual void CopySceneSettings() = 0;
    // Script objects of the game's classes that `app` hands out: a CActorArray, a CLNOArray, a CPlayerShip;
    // null for a class the game cannot make. They travel as script objects because only the game knows
    // the classes whole.
    virtual ossel::CObjectInterface* CreateActorArray() = 0;
    virtual ossel::CObjectInterface* CreateLNOArray() = 0;
    virtual ossel::CObjectInterface* CreatePlayerShip() = 0;
    // Gives back every reference the array (one of the game's) holds, then destroys it.
    virtual void ReleaseActorArray(ossel::CObjectInterface* array) = 0;
    virtual void ReleaseLNOArray(ossel::CObjectInterface* array) = 0;
    // The mission's player of a slot as the profile sees it, or null where the slot has no player.
    virtual IProfilePlayer* GetProfilePlayer(std::int32_t slot) = 0;

    // ---- what the main loop's frame asks of the game ----
    // One game tick of `step` seconds; 1 when a mission was loaded during it.
    virtual std::int32_t Tick(float step) = 0;
    // One physics step of `step` seconds.
    virtual void StepPhysics(float step) = 0;
    // Computes the game camera, makes it ei's main camera and updates the camera values below.
    virtual void UpdateCamera() = 0;
    // Sets the frame's sun light (only in frames that are drawn).
    virtual void UpdateSunLight() = 0;
    // Queues the game's overlays of the frame.
    virtual void PreRender() = 0;
    // The game camera's position and the point it follows, and its distance setting.
    virtual TGameCameraView GetCameraView() = 0;
    // The level's width and height in world units.
    virtual float GetLevelWidth() = 0;
    virtual float GetLevelHeight() = 0;
    // The game's clock in seconds; the main loop copies ei's game time into it every frame.
    virtual float GetTime() = 0;
    virtual void SetTime(float seconds) = 0;
    // The loaded mission runs only behind menus: the GUI neither pauses nor resumes it.
    virtual bool IsPauseLocked() = 0;
    virtual std::int32_t GetPlayerCount() = 0;
    // Clears the flag a mission load sets while its loading screen runs.
    virtual void ClearLoadingScreenFlag() = 0;
};

// The installed providers, or null. The game world is null until the game object exists.
IGuiServices* GuiServices();
void SetGuiServices(IGuiServices* services);
IGameWorld* GameWorld();
void SetGameWorld(IGameWorld* world);
// The cue of the music that the start-up loading screen started (0: none). The game takes it over when
// it is made: TakeStartupLoadingMusic hands it out once and leaves 0.
void SetStartupLoadingMusic(std::int32_t cue);
std::int32_t TakeStartupLoadingMusic();
