#pragma once

// XInput, declared afresh as far as the engine calls it: the state record of one pad and its poll. The
// stand-in's four pads are fakes whose connection and state tests set through FakeXInputPad.

#include "platform/windows/Win32.h"

using SHORT = std::int16_t;

inline constexpr DWORD XUSER_MAX_COUNT = 4;

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;

struct XINPUT_GAMEPAD {
    WORD wButtons;
    BYTE bLeftTrigger;
    BYTE bRightTrigger;
    SHORT sThumbLX;
    SHORT sThumbLY;
    SHORT sThumbRX;
    SHORT sThumbRY;
};

struct XINPUT_STATE {
    DWORD dwPacketNumber;
    XINPUT_GAMEPAD Gamepad;
};

// ERROR_SUCCESS and the pad's state when user `userIndex` (0 to 3) has a pad; ERROR_DEVICE_NOT_CONNECTED
// otherwise, the state untouched.
DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state);

// The fake pad of one user: whether it is plugged in and what it reports.
struct TFakeXInputPad {
    bool connected = false;
    XINPUT_STATE state{};
    int polls = 0;
};

// The pad of user 0 to 3 (the index is taken modulo 4).
TFakeXInputPad& FakeXInputPad(DWORD userIndex);
void ResetFakeXInputPads();
