#pragma once

// The headless keyboard and mouse behind the DirectInput stand-in. Tests (and a headless run) script
// them between frames: key events go into the keyboard's event buffer, motion, wheel and buttons into the
// mouse's state; failures are injected by count. Every call the engine makes leaves a record here, which
// outlives the device objects, so a test can read what a released device was told.
//
// All of it is guarded by one lock: the loading-screen thread reads the devices while tests and the main
// thread script them.

#include "platform/input/DirectInput.h"

#include <cstddef>
#include <deque>
#include <mutex>

struct TFakeDeviceRecord {
    int created = 0;  // devices made by CreateDevice
    int live = 0;     // device objects not yet released
    bool acquired = false;
    const DIDATAFORMAT* format = nullptr;
    HWND window = nullptr;
    DWORD cooperativeLevel = 0;
    DWORD bufferSize = 0;  // the DIPROP_BUFFERSIZE property; 0 until set
    DWORD bufferSizeHow = 0xFFFFFFFFu;
    DWORD bufferSizeObj = 0xFFFFFFFFu;
    int acquireCalls = 0;
    int unacquireCalls = 0;
    int dataReads = 0;   // GetDeviceData calls
    int stateReads = 0;  // GetDeviceState calls

    // Injections, each used up one call at a time.
    int failAcquires = 0;  // Acquire answers DIERR_INPUTLOST while this is above 0
    int failStates = 0;    // GetDeviceState answers DIERR_INPUTLOST while this is above 0
};

struct TFakeKeyboard : TFakeDeviceRecord {
    // Events since the last read, oldest first. Reads take at most the buffer size; more events than
    // that overflow the buffer and the read answers DI_BUFFEROVERFLOW with the first ones.
    std::deque<DIDEVICEOBJECTDATA> pending;
    // The keys physically down now, as the immediate state reports them.
    BYTE down[256] = {};
    DWORD sequence = 0;
    int failReads = 0;  // GetDeviceData answers DIERR_INPUTLOST (and unacquires) while this is above 0

    // Updates the immediate state and, while the device is acquired, queues the key's event.
    void Key(BYTE code, bool isDown);
    void Press(BYTE code) { Key(code, true); }
    void Up(BYTE code) { Key(code, false); }
};

struct TFakeMouse : TFakeDeviceRecord {
    // Relative motion since the last read (cleared by each successful read) and the buttons held now.
    LONG moveX = 0;
    LONG moveY = 0;
    LONG wheel = 0;
    BYTE buttons[8] = {};

    void Button(int index, bool isDown) { buttons[index & 7] = isDown ? 0x80 : 0; }
};

struct TFakeInputHardware {
    std::recursive_mutex lock;
    TFakeKeyboard keyboard;
    TFakeMouse mouse;
    int directInputCreated = 0;
    int directInputLive = 0;
    DWORD version = 0;
    HINSTANCE instance = nullptr;
    bool failDirectInputCreate = false;  // DirectInput8Create fails once when set
};

// The one fake keyboard and mouse of the process. Lock its `lock` while scripting from another thread.
TFakeInputHardware& FakeInputHardware();
// Back to a fresh keyboard and mouse with no records; the device objects still alive keep working on it.
void ResetFakeInputHardware();
