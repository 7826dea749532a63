#pragma once

// What input needs of the application: its window, its per-user folder, the four XInput pad records and
// the XInput poll table that the application fills each frame, and its localised texts. The application
// object implements it; input code never reaches the application any other way.

#include "platform/input/XInput.h"
#include "platform/windows/Win32.h"

#include <filesystem>

class CStringWrap;
class CXboxGamepadInput;

// One user's entry of the XInput poll table: whether the pad answered this frame's poll, and its state.
struct TXInputPollEntry {
    bool connected = false;
    XINPUT_STATE state{};
};

class IInputHost {
public:
    // The game window: the cooperative level of the keyboard, the mouse and the DirectInput pads.
    virtual HWND GetWindowHandle() = 0;
    // The per-user folder that holds the stored control layouts.
    virtual std::filesystem::path GetUserFolder() = 0;
    // The pad record of XInput user 0 to 3.
    virtual CXboxGamepadInput& GetGamepadRecord(int userIndex) = 0;
    // The poll table entry of XInput user 0 to 3.
    virtual TXInputPollEntry& GetXInputPollEntry(int userIndex) = 0;
    // A new text object with the localised text of `key` (device names and button labels).
    virtual CStringWrap* CreateLocalizedString(const char* key) = 0;

protected:
    ~IInputHost() = default;
};
