#pragma once

// The game's one window and its Direct3D 9 device: the display modes and multisample levels of the
// adapter, the choice of a resolution, the window and device with their fallbacks, the window procedure,
// activation and deactivation with the device reset, and the teardown.

#include <cstdint>
#include <string>

#include "platform/d3d/D3D9.h"
#include "platform/windows/ComPtr.h"
#include "platform/windows/WinUser.h"

class CApp;

// The window record. The application object makes it empty and owns it for the program's life.
struct TDeviceWindow {
    TDeviceWindow() = default;
    TDeviceWindow(const TDeviceWindow&) = delete;
    TDeviceWindow& operator=(const TDeviceWindow&) = delete;

    ComPtr<IDirect3D9> d3d;
    ComPtr<IDirect3DDevice9> device;
    // Filled by CreateD3DDevice and reused by the device reset.
    D3DPRESENT_PARAMETERS presentParameters{};
    WNDCLASSEXA windowClass{};
    HWND window = nullptr;
    // False after CreateGameWindow, true after DestroyGameWindow.
    bool destroyed = false;
    bool fullScreen = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    D3DFORMAT backBufferFormat = D3DFMT_UNKNOWN;
    std::int32_t refreshRate = 60;
    D3DDISPLAYMODE desktopMode{};
    // The class name kept for unregistering; the class description points into it.
    std::string className;
};

// The SDK version the Direct3D object is made with.
inline constexpr UINT kD3DSdkVersion = 0x80000020u;
// How often a device creation that finds the device lost is tried, and how long apart, before the
// attempt counts as failed: a display that never comes back must not hang start-up. Tests shorten it.
struct TDeviceLostRetry {
    std::int32_t attempts = 20;
    DWORD sleepMs = 500;
};
TDeviceLostRetry& DeviceLostRetry();

// The start-up step "- InitWnd": modes, resolution, window, device, the first black frame, keyboard and
// mouse. 0, or E_FAIL after the "Could not create window" message box.
std::int32_t InitWnd();

HRESULT EnumerateDisplayModes(TDeviceWindow& record);
// The index into the application's resolution list of the mode chosen for the target (0 when empty).
std::int32_t FindClosestMode(std::int32_t targetWidth, std::int32_t targetHeight);
void ChooseResolution(TDeviceWindow& record, bool useDesktop);
HRESULT CreateGameWindow(TDeviceWindow& record, const char* name, bool fullScreen);
HRESULT CreateD3DDevice(TDeviceWindow& record, bool fullScreen, HWND window, std::int32_t multiSampleType);
// CreateD3DDevice for the record's own window (E_FAIL while it has none). Nothing calls it.
HRESULT CreateD3DDeviceForOwnWindow(TDeviceWindow& record, bool fullScreen, std::int32_t multiSampleType);
void DestroyGameWindow(TDeviceWindow& record);
void ReleaseDeviceWindow(TDeviceWindow& record);
LRESULT AppWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Releases (false) or makes again (true) the device objects of the texture manager's render targets and
// of the dynamic buffers, around a device reset.
void ResetRenderTargets(bool recreate);
void ResetDynamicBuffers(bool recreate);

// The game clock restarted so that it reads ei's game time now, and the frame time step 0.
void RestoreGameTimer();
