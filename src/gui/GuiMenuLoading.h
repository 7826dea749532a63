#pragma once

// The two loading screens: the start-up one and the one of a mission load. They have no menu script and
// never join the application's menu list; the loading-screen thread ticks and draws them until the main
// thread has finished loading and the menu has closed itself.

#include <atomic>

#include "gui/GuiMenu.h"

class CGuiMenuLoadingBaseClass : public CGuiMenu {
public:
    CGuiMenuLoadingBaseClass() = default;

    // Set by the loading-screen thread once the main thread has asked it to stop.
    std::atomic<bool> loadingFinished{false};
    // Set by the menu's close operation.
    std::atomic<bool> closed{false};

protected:
    void Close() { closed = true; }
};

class CGuiMenuLoadingPregame : public CGuiMenuLoadingBaseClass {
public:
    // Loads the logo's sound banks; the screen shows nothing else yet.
    void Init() override;
    // Closes once loading has finished.
    void Tick() override;
};

class CGuiMenuLoading : public CGuiMenuLoadingBaseClass {
public:
    void Init() override;
    // Polls the pads and the game inputs through the host; closes once loading has finished.
    void Tick() override;
};
