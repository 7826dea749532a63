#pragma once

// DirectInput 8, declared afresh as far as the engine calls it: the interface, its devices, the data
// formats and results. The stand-in behind it is headless: the system keyboard and mouse are fakes whose
// events and state are scripted through FakeInput.h.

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

// Results. DI_BUFFEROVERFLOW is a success code: the events were returned, but some were lost.
inline constexpr HRESULT DI_OK = S_OK;
inline constexpr HRESULT DI_BUFFEROVERFLOW = S_FALSE;
inline constexpr HRESULT DIERR_INPUTLOST = MakeHResult(0x8007001Eu);
inline constexpr HRESULT DIERR_NOTACQUIRED = MakeHResult(0x8007000Cu);
inline constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
inline constexpr HRESULT DIERR_DEVICENOTREG = MakeHResult(0x80040154u);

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

struct IDirectInputDevice8A : IUnknown {
    virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;
    // Reads up to *count buffered events (sizeOfObjectData bytes each) and sets *count to the number read.
    virtual HRESULT GetDeviceData(DWORD sizeOfObjectData, DIDEVICEOBJECTDATA* data, DWORD* count, DWORD flags) = 0;
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT SetProperty(REFGUID property, const DIPROPHEADER* header) = 0;
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
};

struct IDirectInput8A : IUnknown {
    virtual HRESULT CreateDevice(REFGUID device, IDirectInputDevice8A** out, IUnknown* outer) = 0;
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
