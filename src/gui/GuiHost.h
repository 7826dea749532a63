#pragma once

// What the GUI needs of the application: its fonts and text measuring, the frame's real time step, the
// mouse, the pause, the menu list with its modal menu, the screen mode switches, the game inputs, the sound
// engine, the menu scripts and the error path of scripts. The application implements it and installs it at
// start-up; tests install a double. Without a host the GUI draws no text, its fades stand still and its
// menus take no input.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "input/GameInput.h"

class CBitmapFont;
class CGuiMenu;
class CStringWrap;
class ZelmSoundEngine;
struct TPreloadedTexture;

namespace ossel {
class CScript;
}

// How a list's menu ends: CGuiMenu::Destroy, which waits for a call running on the menu to return.
struct TGuiMenuDestroyer {
    void operator()(CGuiMenu* menu) const;
};

// The application's menu list: every initialised menu, in the order they joined; the list owns them.
using TGuiMenuList = std::vector<std::unique_ptr<CGuiMenu, TGuiMenuDestroyer>>;

// A mouse position in back-buffer pixels.
struct TGuiPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// States of the left mouse button.
enum : std::int32_t {
    GUI_MOUSE_JUST_RELEASED = -2,
    GUI_MOUSE_UP = -1,
    GUI_MOUSE_HELD = 1,
    GUI_MOUSE_JUST_PRESSED = 2,
};

class IGuiHost {
public:
    // The index-th font of the application's font list (index below GetFontCount).
    virtual CBitmapFont* GetFont(int index) = 0;
    virtual int GetFontCount() = 0;
    // Pixel width of the widest line of `text` in the font of that index.
    virtual int GetWideTextWidth(std::u16string_view text, int font) = 0;
    // Real seconds since the previous frame: unclamped, and running while the game is paused.
    virtual double GetRealTimeStep() = 0;
    // The application's frame number (debug lines only).
    virtual std::int32_t GetFrameNumber() = 0;

    // ---- mouse -----------------------------------------------------------------------------------------
    // The cursor in back-buffer pixels in this frame, or in the previous one.
    virtual TGuiPoint GetMousePosition(bool previousFrame) = 0;
    // True when the mouse moved in this frame.
    virtual bool MouseMoved() = 0;
    // GUI_MOUSE_*: up (also while the window is inactive), just pressed, held, just released.
    virtual std::int32_t GetLeftMouseButton() = 0;

    // ---- pause and the game ------------------------------------------------------------------------------
    // The application's paused flag (between Pause and UnPause).
    virtual bool IsPaused() = 0;
    virtual void Pause() = 0;
    virtual void UnPause() = 0;
    // True while a game object exists, and while its mission is a menu-only mission.
    virtual bool HasGame() = 0;
    virtual bool IsMenuOnlyMission() = 0;

    // ---- menus -------------------------------------------------------------------------------------------
    virtual TGuiMenuList& GetMenuList() = 0;
    // Appends the menu to the list (which takes it over) unless it is already there (AddMenuToList).
    virtual void AddMenu(CGuiMenu* menu) = 0;
    // The modal menu the frame's GUI phase chose (null when none).
    virtual CGuiMenu* GetModalMenu() = 0;
    virtual void SetModalMenu(CGuiMenu* menu) = 0;
    // The window was created less than 720 pixels high.
    virtual bool IsLowResolution() = 0;
    // While set, only modal menus are drawn.
    virtual bool IsHudLess() = 0;
    // The compiled menu script of that file name, kept by the host (the game's script cache while a game
    // exists, else the application's loader). A missing file throws CRuntimeError when no game exists.
    virtual ossel::CScript* GetMenuScript(const std::string& name) = 0;

    // ---- input and sound ---------------------------------------------------------------------------------
    // The game-input devices in the application's order.
    virtual const TGameInputList& GetGameInputs() = 0;
    // The script-facing sound engine, or null while there is none.
    virtual ZelmSoundEngine* GetSoundEngine() = 0;

    // ---- loading screens -----------------------------------------------------------------------------
    // The sound banks of the logo, which the start-up loading screen plays while the rest loads.
    virtual void LoadLogoSoundBanks() = 0;
    // Seconds since the program started.
    virtual double GetProgramTime() = 0;
    // The configured window size (the settings' resolution, 1280 x 720 by default).
    virtual TGuiPoint GetConfiguredWindowSize() = 0;
    // A new text object with the localised text of `key`; main thread only.
    virtual CStringWrap* CreateLocalizedString(const char* key) = 0;
    // The application keeps the texture (and its reference) and releases it at shutdown.
    virtual void KeepLoadingScreenTexture(TPreloadedTexture* texture) = 0;
    // The cue of the music the start-up screen started, for the game to take over when it is made.
    virtual void SetStartupLoadingMusic(std::int32_t cue) = 0;
    // The in-game loading screen reads input itself once its prompt shows, since the main loop waits for
    // it. One poll of the pads into the player slots' pad records, of the keyboard and mouse, and of every
    // game input; each answers 0. Safe from the loading-screen thread: the pad records and the device
    // list are changed under the application's input lock.
    virtual std::int32_t UpdateControllers() = 0;
    virtual std::int32_t UpdateKeyboardMouse() = 0;
    virtual std::int32_t UpdateGameInputs() = 0;
    // True when a pad record of the four slots shows A or Start as just pressed.
    virtual bool IsPadConfirmJustPressed() = 0;
    // True when the keyboard key (a DirectInput key code) went down in the last keyboard update.
    virtual bool IsKeyJustPressed(std::uint8_t key) = 0;
    // The lowest index of a connected, configured game input whose action went down; -1 when none.
    virtual std::int32_t GameInputJustPressed(std::int32_t action) = 0;
    // The primary player's game input, and that input (null when the index names none).
    virtual std::int32_t GetPrimaryPlayerInput() = 0;
    virtual CGameInput* GetGameInput(std::int32_t index) = 0;

    // ---- errors ------------------------------------------------------------------------------------------
    // Files `text` as a failed check of level trivial with the prefix "Error from script: " and returns.
    virtual void ErrorTrivial(const std::string& text) = 0;

protected:
    ~IGuiHost() = default;
};

// The installed host, or null.
IGuiHost* GuiHost();
// Installs a host (null removes it); the caller keeps it alive while installed.
void SetGuiHost(IGuiHost* host);

// The common form of IGuiHost::AddMenu: appends `menu` unless the list holds it already.
void AddMenuToList(TGuiMenuList& list, CGuiMenu* menu);
