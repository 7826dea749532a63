#pragma once

// The two loading screens: the start-up one and the one of a mission load. They have no menu script and
// never join the application's menu list. Init runs on the main thread before the loading-screen thread
// exists; from then on only that thread ticks and draws the screen, until the screen has marked itself
// deleted (Delete) after the main thread asked the thread to stop, and the thread deletes it.
//
// While the main thread loads, the screens touch only their own elements, the textures those hold, the
// sound engine (under its lock), the installed game view's atomic switches and, after the stop, the input
// devices. Texts are looked up in Init: the text database's result buffers are not shared across threads.

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "core/Random.h"
#include "core/Timer.h"
#include "gui/GuiMenu.h"

class CGuiText;

class CGuiMenuLoadingBaseClass : public CGuiMenu {
public:
    CGuiMenuLoadingBaseClass() : CGuiMenu(std::string()) {}

    // Set by the loading-screen thread once the main thread has asked it to stop; only goes to true.
    std::atomic<bool> loadingFinished{false};
};

// Elements that light one at a time: the lit one fades up to its maximum, the others down to 0, and once
// all have settled a new lit member (0: none) is drawn from `random`, different from the last.
void FlickerGroup(std::span<CGuiObject* const> members, std::int32_t& active, float step, float maximum,
                  CRandom& random);

class CGuiMenuLoadingPregame : public CGuiMenuLoadingBaseClass {
public:
    // Loads the logo's sound banks and the screen's own textures, and builds the elements.
    void Init() override;
    // The step machine: logo until 5 s of program time, title until 10 s, then the ship scene, which ends
    // the screen once loading has finished and the scene has shown for 2 s.
    void Tick() override;

    enum : std::int32_t { kStepLogo = 0, kStepTitle = 1, kStepShip = 5 };

    CGuiObject* fader = nullptr;
    CGuiObject* logoFrame = nullptr;
    CGuiObject* titleFrame = nullptr;
    CGuiObject* topLogoFrame = nullptr;
    CGuiObject* shipFrame = nullptr;
    std::array<CGuiObject*, 2> lights{};
    std::int32_t lightsActive = 0;
    std::array<CGuiObject*, 2> arcs2{};
    std::int32_t arcs2Active = 0;
    std::array<CGuiObject*, 3> arcs1{};
    std::int32_t arcs1Active = 0;
    float nextStepTime = 5.0f;
    float stepStartTime = 0.0f;
    std::int32_t step = kStepLogo;
    CGuiText* loadingText = nullptr;
    CGuiObject* loadingBackdrop = nullptr;
    // The flicker's own generator: the shared one belongs to the main thread, and drawing from it here
    // would make the main thread's draws depend on how the two threads happened to interleave.
    CRandom flickerRandom{1};

private:
    void SetFader(float a);
};

class CGuiMenuLoading : public CGuiMenuLoadingBaseClass {
public:
    // The logo variant when the mission has no loading tip, else the picture variant with the tip.
    void Init() override;
    // Turns the wheels; the logo variant ends once loading has finished, the picture variant cross-fades
    // its pictures and, once loading has finished, shows a prompt and ends on a key or button press (or
    // when the window is asked to close, so that a run without a player never waits for ever).
    void Tick() override;

    // DirectInput key codes and game-input actions that end the picture variant.
    static constexpr std::uint8_t kKeySpace = 57;
    static constexpr std::uint8_t kKeyEnter = 28;
    static constexpr std::int32_t kActionConfirm = 17;
    static constexpr std::int32_t kActionSkip = 19;

    // The screen's own clock, reset by Init.
    CTimer clock;
    double elapsed = 0;
    CGuiObject* firstPicture = nullptr;
    CGuiObject* secondPicture = nullptr;
    bool logoVariant = false;
    bool showSecond = false;
    float switchTime = 4.5f;
    CGuiText* loadingText = nullptr;
    CGuiObject* wheel = nullptr;
    CGuiObject* smallWheel = nullptr;
    bool promptShown = false;
    // The two prompts, looked up by Init.
    std::u16string keyboardPrompt;
    std::u16string padPrompt;

private:
    void ShowPrompt();
    // Reads the devices; true when the player asked to go on.
    bool PlayerPressed();
};
