#pragma once

// XInput, declared afresh as far as the engine calls it: the state record of one pad, its poll and its
// motors. The stand-in's four pads are fakes whose connection and state tests set before each frame
// through FakeXInputPad; the motor speeds the engine asks for are recorded there.

#include <mutex>

#include "platform/windows/Win32.h"

using SHORT = std::int16_t;

inline constexpr DWORD XUSER_MAX_COUNT = 4;

inline constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;

// The bits of XINPUT_GAMEPAD::wButtons.
inline constexpr WORD XINPUT_GAMEPAD_DPAD_UP = 0x0001;
inline constexpr WORD XINPUT_GAMEPAD_DPAD_DOWN = 0x0002;
inline constexpr WORD XINPUT_GAMEPAD_DPAD_LEFT = 0x0004;
inline constexpr WORD XINPUT_GAMEPAD_DPAD_RIGHT = 0x0008;
inline constexpr WORD XINPUT_GAMEPAD_START = 0x0010;
inline constexpr WORD XINPUT_GAMEPAD_BACK = 0x0020;
inline constexpr WORD XINPUT_GAMEPAD_LEFT_THUMB = 0x0040;
inline constexpr WORD XINPUT_GAMEPAD_RIGHT_THUMB = 0x0080;
inline constexpr WORD XINPUT_GAMEPAD_LEFT_SHOULDER = 0x0100;
inline constexpr WORD XINPUT_GAMEPAD_RIGHT_SHOULDER = 0x0200;
inline constexpr WORD XINPUT_GAMEPAD_A = 0x1000;
inline constexpr WORD XINPUT_GAMEPAD_B = 0x2000;
inline constexpr WORD XINPUT_GAMEPAD_X = 0x4000;
inline constexpr WORD XINPUT_GAMEPAD_Y = 0x8000;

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

struct XINPUT_VIBRATION {
    WORD wLeftMotorSpeed;
    WORD wRightMotorSpeed;
};

// ERROR_SUCCESS and the pad's state when user `userIndex` (0 to 3) has a pad; ERROR_DEVICE_NOT_CONNECTED
// otherwise, the state untouched.
DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state);
// Sets the two motor speeds of user `userIndex`'s pad; ERROR_DEVICE_NOT_CONNECTED without a pad.
DWORD XInputSetState(DWORD userIndex, XINPUT_VIBRATION* vibration);

// The fake pad of one user: whether it is plugged in, what it reports, and what the engine did with it.
struct TFakeXInputPad {
    bool connected = false;
    XINPUT_STATE state{};
    int polls = 0;
    // The motor speeds of the last XInputSetState that reached the pad, and how many did.
    XINPUT_VIBRATION vibration{};
    int vibrationSets = 0;

    // Plugs the pad in with a fresh state: no buttons, sticks centred, triggers up. The packet number
    // steps so that each call is a new report.
    XINPUT_GAMEPAD& PlugIn() {
        connected = true;
        state.Gamepad = XINPUT_GAMEPAD{};
        state.dwPacketNumber++;
        return state.Gamepad;
    }
    void Unplug() { connected = false; }
};

// The pad of user 0 to 3 (the index is taken modulo 4). Tests set it between frames, on the thread that
// polls.
TFakeXInputPad& FakeXInputPad(DWORD userIndex);
// The lock XInputGetState reads the pads under: held by whoever changes a pad while another thread may
// poll (the loading screens poll the pads too).
std::mutex& FakeXInputPadLock();
void ResetFakeXInputPads();
