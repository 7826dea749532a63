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
#include <string>
#include <vector>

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

// One axis of a fake game controller and the range it reports.
struct TFakeJoystickAxis {
    GUID guidType;
    LONG min = 0;
    LONG max = 65535;
    bool rangeReadable = true;  // false: GetProperty of its range fails
};

// A game controller. Tests set `state` between frames as the controller would report it; the device
// objects made over it read it through the instance GUID, so the record outlives them.
struct TFakeJoystick : TFakeDeviceRecord {
    GUID instance{};
    GUID product{};
    std::string instanceName;
    std::string productName;
    bool attached = true;  // false: unplugged (enumerations with DIEDFL_ATTACHEDONLY skip it)
    std::vector<TFakeJoystickAxis> axes;
    int buttonCount = 12;
    int hatCount = 1;
    DIJOYSTATE2 state{};

    int pollCalls = 0;
    int rangeReads = 0;
    int infoReads = 0;

    // Injections. Counts are used up one call at a time; flags hold until cleared.
    bool failCreate = false;            // CreateDevice refuses the controller
    bool failDeviceInfo = false;        // GetDeviceInfo fails
    bool failSetDataFormat = false;     // SetDataFormat fails
    bool failCooperativeLevel = false;  // SetCooperativeLevel fails
    bool failEnumObjects = false;       // EnumObjects fails
    int failPolls = 0;                  // Poll answers DIERR_INPUTLOST (and unacquires) while above 0

    // The state of a centred controller: axes at the middle of their ranges, hats centred, buttons up.
    void Centre();
    // Sets axis 0 to 5 (X, Y, Z, Rx, Ry, Rz) of the reported state.
    void SetAxis(int axis, LONG value);
    void SetHat(int hat, DWORD value) { state.rgdwPOV[hat & 3] = value; }
    void SetButton(int button, bool isDown) { state.rgbButtons[button & 127] = isDown ? 0x80 : 0; }
};

// Adds a controller, attached, with an X and a Y axis of range 0 to 65535, one hat and 12 buttons,
// centred. Its instance GUID is made from `serial`, its product GUID starts with `productVendor`
// ((product << 16) | vendor). The reference stays valid until ResetFakeInputHardware.
TFakeJoystick& AddFakeJoystick(const std::string& instanceName, std::uint32_t serial, std::uint32_t productVendor);

struct TFakeInputHardware {
    std::recursive_mutex lock;
    TFakeKeyboard keyboard;
    TFakeMouse mouse;
    // A deque: records keep their addresses while more are added.
    std::deque<TFakeJoystick> joysticks;
    int enumerations = 0;  // EnumDevices calls
    int directInputCreated = 0;
    int directInputLive = 0;
    DWORD version = 0;
    HINSTANCE instance = nullptr;
    bool failDirectInputCreate = false;  // DirectInput8Create fails once when set
};

// The one fake keyboard and mouse of the process. Lock its `lock` while scripting from another thread.
TFakeInputHardware& FakeInputHardware();
// Back to a fresh keyboard and mouse with no records and no controllers; the keyboard and mouse objects
// still alive keep working on it, controller objects answer as unplugged.
void ResetFakeInputHardware();

// The controller of that instance GUID, or null.
TFakeJoystick* FindFakeJoystick(REFGUID instance);

// The controller side of the DirectInput stand-in, for its interface object.
HRESULT CreateFakeJoystickDevice(REFGUID instance, IDirectInputDevice8A** out);
HRESULT EnumFakeJoysticks(DWORD deviceClass, LPDIENUMDEVICESCALLBACKA callback, void* context, DWORD flags);
HRESULT FakeJoystickStatus(REFGUID instance);
