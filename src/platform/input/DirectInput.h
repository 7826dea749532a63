#pragma once

// DirectInput 8, declared afresh as far as the engine calls it: the interface, its devices, the data
// formats and results. The stand-in behind it is headless: the system keyboard and mouse, and any game
// controllers, are fakes whose events and state are scripted through FakeInput.h.

#include "platform/windows/IUnknown.h"
#include "platform/windows/WinUser.h"

#include <cstdint>

inline constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

inline constexpr IID IID_IDirectInput8A = {
    0x5D7E2A31, 0x1C44, 0x4B0E, {0x9A, 0x61, 0x2F, 0x0C, 0x8D, 0x35, 0x70, 0x01}};
inline constexpr GUID GUID_SysKeyboard = {0x5D7E2A32, 0x1C44, 0x4B0E, {0x9A, 0x61, 0x2F, 0x0C, 0x8D, 0x35, 0x70, 0x02}};
inline constexpr GUID GUID_SysMouse = {0x5D7E2A33, 0x1C44, 0x4B0E, {0x9A, 0x61, 0x2F, 0x0C, 0x8D, 0x35, 0x70, 0x03}};
// Device properties are named by ids of the GUID type.
inline constexpr GUID DIPROP_BUFFERSIZE = {0x00000001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr GUID DIPROP_RANGE = {0x00000004, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Results. DI_BUFFEROVERFLOW is a success code: the events were returned, but some were lost.
inline constexpr HRESULT DI_OK = S_OK;
inline constexpr HRESULT DI_BUFFEROVERFLOW = S_FALSE;
inline constexpr HRESULT DIERR_INPUTLOST = MakeHResult(0x8007001Eu);
inline constexpr HRESULT DIERR_NOTACQUIRED = MakeHResult(0x8007000Cu);
inline constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
inline constexpr HRESULT DIERR_DEVICENOTREG = MakeHResult(0x80040154u);
inline constexpr HRESULT DIERR_UNSUPPORTED = E_NOTIMPL;
// Success codes: a poll of a device that needs none, a device that is not attached.
inline constexpr HRESULT DI_NOEFFECT = S_FALSE;
inline constexpr HRESULT DI_NOTATTACHED = S_FALSE;

// Cooperative levels.
inline constexpr DWORD DISCL_EXCLUSIVE = 0x01;
inline constexpr DWORD DISCL_NONEXCLUSIVE = 0x02;
inline constexpr DWORD DISCL_FOREGROUND = 0x04;
inline constexpr DWORD DISCL_BACKGROUND = 0x08;
inline constexpr DWORD DISCL_NOWINKEY = 0x10;

// How a property header addresses its object.
inline constexpr DWORD DIPH_DEVICE = 0;
inline constexpr DWORD DIPH_BYOFFSET = 1;
inline constexpr DWORD DIPH_BYID = 2;

struct DIPROPHEADER {
    DWORD dwSize;
    DWORD dwHeaderSize;
    DWORD dwObj;
    DWORD dwHow;
};

struct DIPROPDWORD {
    DIPROPHEADER diph;
    DWORD dwData;
};

// One buffered event: dwOfs is the key's scan code for the keyboard, bit 7 of dwData is set while down.
struct DIDEVICEOBJECTDATA {
    DWORD dwOfs;
    DWORD dwData;
    DWORD dwTimeStamp;
    DWORD dwSequence;
    std::uintptr_t uAppData;
};

// The immediate state of the mouse with eight buttons: relative motion since the last read, bit 7 of a
// button byte set while it is down.
struct DIMOUSESTATE2 {
    LONG lX;
    LONG lY;
    LONG lZ;
    BYTE rgbButtons[8];
};

// A device data format; the stand-in tells formats apart by the size of the state they describe.
struct DIDATAFORMAT {
    DWORD dwDataSize;
};

// The keyboard's state is 256 bytes, one per scan code; the mouse's is a DIMOUSESTATE2.
extern const DIDATAFORMAT c_dfDIKeyboard;
extern const DIDATAFORMAT c_dfDIMouse2;

// ---- Game controllers ----

// What EnumDevices lists and GetDeviceInfo reports of a device.
struct DIDEVICEINSTANCEA {
    DWORD dwSize;
    GUID guidInstance;  // this very device
    GUID guidProduct;   // its model; for pads the first 32 bits are (product << 16) | vendor
    DWORD dwDevType;
    char tszInstanceName[MAX_PATH];
    char tszProductName[MAX_PATH];
    GUID guidFFDriver;
    WORD wUsagePage;
    WORD wUsage;
};
static_assert(sizeof(DIDEVICEINSTANCEA) == 580);

// One control of a device, as EnumObjects lists it. dwType holds the control's kind bits (DIDFT_*) and
// its instance number (DIDFT_MAKEINSTANCE); it is also the id by which properties address the control.
struct DIDEVICEOBJECTINSTANCEA {
    DWORD dwSize;
    GUID guidType;
    DWORD dwOfs;
    DWORD dwType;
    DWORD dwFlags;
    char tszName[MAX_PATH];
};

using LPDIENUMDEVICESCALLBACKA = BOOL (*)(const DIDEVICEINSTANCEA* instance, void* context);
using LPDIENUMDEVICEOBJECTSCALLBACKA = BOOL (*)(const DIDEVICEOBJECTINSTANCEA* object, void* context);
inline constexpr BOOL DIENUM_STOP = 0;
inline constexpr BOOL DIENUM_CONTINUE = 1;

inline constexpr DWORD DI8DEVCLASS_GAMECTRL = 4;
inline constexpr DWORD DIEDFL_ATTACHEDONLY = 0x1;

// Control kinds, and the instance number packed above them.
inline constexpr DWORD DIDFT_ALL = 0x00;
inline constexpr DWORD DIDFT_RELAXIS = 0x01;
inline constexpr DWORD DIDFT_ABSAXIS = 0x02;
inline constexpr DWORD DIDFT_AXIS = 0x03;
inline constexpr DWORD DIDFT_PSHBUTTON = 0x04;
inline constexpr DWORD DIDFT_TGLBUTTON = 0x08;
inline constexpr DWORD DIDFT_BUTTON = 0x0C;
inline constexpr DWORD DIDFT_POV = 0x10;
constexpr DWORD DIDFT_MAKEINSTANCE(DWORD n) { return (n & 0xFFFF) << 8; }
constexpr DWORD DIDFT_GETINSTANCE(DWORD type) { return (type >> 8) & 0xFFFF; }

// Control types.
inline constexpr GUID GUID_XAxis = {0x5D7E2A40, 0x1C44, 0x4B0E, {0x9A, 0x61, 0x2F, 0x0C, 0x8D, 0x35, 0x70, 0x40}};
inline constexpr GUID GUID_YAxis = {0x5D7E2A41, 0x1C44, 0x4B0E, {0x9A, 0x61, 0x2F, 0x0C, 0x8D, 0x35, 0x70, 0x41}};
inline constexpr GUID GUID_ZAxis = {0x5D7E2A42, 0x1C44, 0x4B0E, {0x9A, 0x61, 0x2F, 0x0C, 0x8D, 0x35, 0x70, 0x42}};
inline constexpr GUID GUID_RxAxis = {0x5D7E2A43, 0x1C44, 0x4B0E, {0x9A, 0x61, 0x2F, 0x0C, 0x8D, 0x35, 0x70, 0x43}};
inline constexpr GUID GUID_RyAxis = {0x5D7E2A44, 0x1C44, 0x4B0E, {0x9A, 0x61, 0x2F, 0x0C, 0x8D, 0x35, 0x70, 0x44}};
inline constexpr GUID GUID_RzAxis = {0x5D7E2A45, 0x1C44, 0x4B0E, {0x9A, 0x61, 0x2F, 0x0C, 0x8D, 0x35, 0x70, 0x45}};
inline constexpr GUID GUID_Slider = {0x5D7E2A46, 0x1C44, 0x4B0E, {0x9A, 0x61, 0x2F, 0x0C, 0x8D, 0x35, 0x70, 0x46}};
inline constexpr GUID GUID_Button = {0x5D7E2A47, 0x1C44, 0x4B0E, {0x9A, 0x61, 0x2F, 0x0C, 0x8D, 0x35, 0x70, 0x47}};
inline constexpr GUID GUID_POV = {0x5D7E2A48, 0x1C44, 0x4B0E, {0x9A, 0x61, 0x2F, 0x0C, 0x8D, 0x35, 0x70, 0x48}};

// The range of an axis, read by id (DIPH_BYID with the control's dwType).
struct DIPROPRANGE {
    DIPROPHEADER diph;
    LONG lMin;
    LONG lMax;
};

// The immediate state of a game controller: six axes, two sliders, four hats (hundredths of a degree
// clockwise from up, 0xFFFFFFFF centred), 128 buttons (non-zero while down), then velocities,
// accelerations and forces that nothing reads.
struct DIJOYSTATE2 {
    LONG lX, lY, lZ;
    LONG lRx, lRy, lRz;
    LONG rglSlider[2];
    DWORD rgdwPOV[4];
    BYTE rgbButtons[128];
    LONG lVX, lVY, lVZ, lVRx, lVRy, lVRz;
    LONG rglVSlider[2];
    LONG lAX, lAY, lAZ, lARx, lARy, lARz;
    LONG rglASlider[2];
    LONG lFX, lFY, lFZ, lFRx, lFRy, lFRz;
    LONG rglFSlider[2];
};
static_assert(sizeof(DIJOYSTATE2) == 272);

// The controller's state is a DIJOYSTATE2.
extern const DIDATAFORMAT c_dfDIJoystick2;

struct IDirectInputDevice8A : IUnknown {
    virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;
    // Reads up to *count buffered events (sizeOfObjectData bytes each) and sets *count to the number read.
    virtual HRESULT GetDeviceData(DWORD sizeOfObjectData, DIDEVICEOBJECTDATA* data, DWORD* count, DWORD flags) = 0;
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT SetProperty(REFGUID property, const DIPROPHEADER* header) = 0;
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    // The device's instance record; info->dwSize must be sizeof(DIDEVICEINSTANCEA).
    virtual HRESULT GetDeviceInfo(DIDEVICEINSTANCEA* info) = 0;
    // Calls `callback` for each control whose kind matches `flags` (DIDFT_ALL: every control) until it
    // answers DIENUM_STOP.
    virtual HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, void* context, DWORD flags) = 0;
    virtual HRESULT GetProperty(REFGUID property, DIPROPHEADER* header) = 0;
    // Reads a polled device; negative when the device is lost or not acquired.
    virtual HRESULT Poll() = 0;
};

struct IDirectInput8A : IUnknown {
    // The system keyboard and mouse by their GUIDs, a game controller by its instance GUID.
    virtual HRESULT CreateDevice(REFGUID device, IDirectInputDevice8A** out, IUnknown* outer) = 0;
    // Calls `callback` for each device of the class (DI8DEVCLASS_GAMECTRL: game controllers) until it
    // answers DIENUM_STOP; DIEDFL_ATTACHEDONLY leaves out devices that are not plugged in.
    virtual HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKA callback, void* context, DWORD flags) = 0;
    // DI_OK while the device is attached, DI_NOTATTACHED otherwise.
    virtual HRESULT GetDeviceStatus(REFGUID instance) = 0;
};

HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID iid, void** out, IUnknown* outer);

// Keyboard scan codes, the key codes of the keyboard state (only those the engine names).
inline constexpr BYTE DIK_ESCAPE = 1;
inline constexpr BYTE DIK_1 = 2;
inline constexpr BYTE DIK_TAB = 15;
inline constexpr BYTE DIK_Q = 16;
inline constexpr BYTE DIK_W = 17;
inline constexpr BYTE DIK_E = 18;
inline constexpr BYTE DIK_RETURN = 28;
inline constexpr BYTE DIK_LCONTROL = 29;
inline constexpr BYTE DIK_A = 30;
inline constexpr BYTE DIK_S = 31;
inline constexpr BYTE DIK_D = 32;
inline constexpr BYTE DIK_LSHIFT = 42;
inline constexpr BYTE DIK_X = 45;
inline constexpr BYTE DIK_RSHIFT = 54;
inline constexpr BYTE DIK_LMENU = 56;
inline constexpr BYTE DIK_SPACE = 57;
inline constexpr BYTE DIK_F1 = 59;
inline constexpr BYTE DIK_RCONTROL = 157;
inline constexpr BYTE DIK_RMENU = 184;
inline constexpr BYTE DIK_UP = 200;
inline constexpr BYTE DIK_LEFT = 203;
inline constexpr BYTE DIK_RIGHT = 205;
inline constexpr BYTE DIK_DOWN = 208;
