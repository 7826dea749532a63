/*
 * Creates the game window and its Direct3D 9 device, keeps both in a TDeviceWindow record, and
 * later tears them down. InitWnd first lists display modes and antialiasing types into the
 * application. It then tries window and device creation over several resolutions and antialiasing
 * settings, and only then hands the working pointers to ei. Because ei keeps its own copies of the
 * D3D object and device, the release functions clear them. The window procedure routes focus and
 * activation to input and timers; a full-screen reactivation resets the device around released
 * render targets and buffers.
 */
#include "app/DeviceWindow.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/App.h"
#include "app/Multithreading.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "input/KeyboardMouseInput.h"
#include "render/DeviceBuffers.h"
#include "render/TextureManager.h"
#include "scene/DebugDraw.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/RenderServices.h"

namespace {

// The application icon's resource id.
constexpr WORD kIconResource = 134;

// Up to 16 samples per pixel.
constexpr std::int32_t kMaxMultiSampleType = 16;

// Requires gApp to be set; the pointer is dereferenced without a check.
CApp& App() { return *gApp; }

void ReleaseDevice(TDeviceWindow& record) {
    if (!record.device) return;
    // Detach takes the pointer out of the record, so a later call finds no device and returns at
    // once.
    IDirect3DDevice9* device = record.device.Detach();
    // Nobody may reach the device through the engine's copies once it is gone: the shutdown that
    // follows a failed main loop would otherwise draw its black frame on freed memory.
    if (ei.pd3dDevice == device) ei.pd3dDevice = nullptr;
    if (ei.eng != nullptr && ei.eng->device == device) ei.eng->device = nullptr;
    const ULONG left = device->Release();
    LogPrintf("pd3dDevice released, %i references remaining\n", static_cast<int>(left));
}

// One black frame on the device.
void DrawBlackFrame(IDirect3DDevice9* device) {
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

// Every texture stage without a texture and disabled, and no shaders.
void UnbindStagesAndShaders(IDirect3DDevice9* device) {
    // Each of the eight texture stages is cleared.
    for (DWORD stage = 0; stage < 8; ++stage) {
        device->SetTexture(stage, nullptr);
        device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
    }
    device->SetPixelShader(nullptr);
    device->SetVertexShader(nullptr);
}

}  // namespace

// A single retry setting shared by all callers and made on first use. CreateD3DDevice copies it at
// the start of each call.
TDeviceLostRetry& DeviceLostRetry() {
    static TDeviceLostRetry retry;
    return retry;
}

void RestoreGameTimer() {
    // The game timer restarts from the game time already reached, and the pending delta is set to
    // 0.
    ei.gameTimer.Reset(ei.gameTime);
    ei.gameTimeDelta = 0.0;
}

HRESULT EnumerateDisplayModes(TDeviceWindow& record) {
    if (!record.d3d) {
        // The D3D object is made on first need and kept in the record. CreateD3DDevice does the
        // same, so either function may run first.
        record.d3d = ComPtr<IDirect3D9>::Adopt(Direct3DCreate9(kD3DSdkVersion));
        if (!record.d3d) return E_FAIL;
    }
    if (FAILED(record.d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &record.desktopMode))) return E_FAIL;

    CApp& app = App();
    // Only X8R8G8B8 modes are listed, and modes narrower than 1024 pixels are left out.
    const UINT count = record.d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8);
    UINT previousWidth = 0;
    UINT previousHeight = 0;
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode{};
        if (FAILED(record.d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, i, &mode))) continue;
        // Modes that differ only in refresh rate follow one another; list each size once.
        const bool repeated = mode.Width == previousWidth && mode.Height == previousHeight;
        previousWidth = mode.Width;
        previousHeight = mode.Height;
        if (repeated || mode.Width < 1024) continue;
        app.resolutions.push_back({static_cast<std::int32_t>(mode.Width), static_cast<std::int32_t>(mode.Height)});
        LogPrintf("resolution: %ix%i\n", static_cast<int>(mode.Width), static_cast<int>(mode.Height));
    }

    // AA_NONE, type 0, always comes first. After it, each multisample type from 2 to 16 that the
    // HAL device supports with A8R8G8B8 is added under a name such as AA_04.
    app.antialiasingModes.push_back({"AA_NONE", 0});
    for (std::int32_t type = 2; type <= kMaxMultiSampleType; ++type) {
        DWORD levels = 0;
        const HRESULT hr =
            record.d3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, FALSE,
                                                   static_cast<D3DMULTISAMPLE_TYPE>(type), &levels);
        if (FAILED(hr) || levels == 0) continue;
        char name[16];
        std::snprintf(name, sizeof name, "AA_%02i", static_cast<int>(type));
        app.antialiasingModes.push_back({name, type});
        LogPrintf("aa: %i\n", static_cast<int>(type));
    }
    return S_OK;
}

// Picks the narrowest listed width at or above the target, or the widest width when none reaches
// it; among modes of that width it keeps the height nearest the target. An empty list gives 0.
// Trace with 1024x768, 1280x720, 1280x1024, 1920x1080 and target 1280x719: 1024x768 is taken, then
// 1280x720. 1280x1024 is farther in height, and 1920 is wider than a best that already reached
// 1280, so the result is index 1.
std::int32_t FindClosestMode(std::int32_t targetWidth, std::int32_t targetHeight) {
    const std::vector<TResolution>& list = App().resolutions;
    std::int32_t bestWidth = 0;
    std::int32_t bestHeight = 0;
    std::int32_t bestIndex = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::int32_t w = list[i].width;
        const std::int32_t h = list[i].height;
        bool take = false;
        if (w == bestWidth)
            take = std::abs(targetHeight - h) < std::abs(targetHeight - bestHeight);
        else if (w > bestWidth)
            take = bestWidth < targetWidth;
        else
            take = w >= targetWidth;
        if (take) {
            bestWidth = w;
            bestHeight = h;
            bestIndex = static_cast<std::int32_t>(i);
        }
        if (bestWidth == targetWidth && bestHeight == targetHeight) break;
    }
    return bestIndex;
}

void ChooseResolution(TDeviceWindow& record, bool useDesktop) {
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (useDesktop) {
        width = static_cast<std::int32_t>(record.desktopMode.Width);
        height = static_cast<std::int32_t>(record.desktopMode.Height);
    } else {
        // The aspect in single precision: a 16:9 desktop aims at 1280 x 719.
        const float aspect =
            static_cast<float>(record.desktopMode.Width) / static_cast<float>(record.desktopMode.Height);
        width = 1280;
        height = aspect > 0.0f ? static_cast<std::int32_t>(1280.0f / aspect) : 0;
    }
    const std::vector<TResolution>& list = App().resolutions;
    // With no listed modes, gChosenResolution keeps its earlier value.
    if (list.empty()) return;
    gChosenResolution = list[static_cast<std::size_t>(FindClosestMode(width, height))];
}

HRESULT CreateGameWindow(TDeviceWindow& record, const char* name, bool fullScreen) {
    // A chosen resolution is required; InitWnd sets one before each attempt.
    if (gChosenResolution.width == 0 || gChosenResolution.height == 0) return E_FAIL;
    if (name != nullptr) record.className = name;
    record.fullScreen = fullScreen;
    record.width = gChosenResolution.width;
    record.height = gChosenResolution.height;
    record.refreshRate = 60;
    // A height under 720 sets the application's lowRes flag.
    if (gChosenResolution.height < 720) App().lowRes = true;

    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA& wc = record.windowClass;
    wc = WNDCLASSEXA{};
    wc.cbSize = sizeof(WNDCLASSEXA);
    wc.style = CS_CLASSDC;
    wc.lpfnWndProc = AppWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconResource));
    wc.hIconSm = wc.hIcon;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = record.className.c_str();
    // The class is registered on every attempt. DestroyGameWindow unregisters it, which lets a
    // retry register it again.
    if (RegisterClassExA(&wc) == 0) return E_FAIL;

    DWORD style = 0;
    DWORD exStyle = WS_EX_APPWINDOW;
    std::int32_t outerWidth = gChosenResolution.width;
    std::int32_t outerHeight = gChosenResolution.height;
    if (fullScreen) {
        style = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    } else {
        style = WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        exStyle |= WS_EX_WINDOWEDGE;
        RECT work{};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        RECT rect{};
        // In windowed mode the client rectangle is centred in the work area. AdjustWindowRectEx
        // then grows it by the frame, giving the outer size passed to CreateWindowExA.
        rect.left = (work.left + work.right - gChosenResolution.width) / 2;
        rect.right = (work.left + work.right + gChosenResolution.width) / 2;
        rect.top = (work.top + work.bottom - gChosenResolution.height) / 2;
        rect.bottom = (work.top + work.bottom + gChosenResolution.height) / 2;
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
        outerWidth = rect.right - rect.left;
        outerHeight = rect.bottom - rect.top;
    }

    record.window = CreateWindowExA(exStyle, record.className.c_str(), record.className.c_str(), style, 0, 0,
                                    outerWidth, outerHeight, GetDesktopWindow(), nullptr, instance, nullptr);
    if (record.window == nullptr) {
        // After an earlier failed attempt the record counts as destroyed, so DestroyGameWindow would
        // leave the class registered and every later attempt would fail to register it again.
        UnregisterClassA(record.className.c_str(), instance);
        return E_FAIL;
    }
    // Only a successfully created window clears destroyed, so DestroyGameWindow will tear this one
    // down.
    record.destroyed = false;

    // The large icon and a 16 x 16 small icon are both loaded from the same resource.
    SendMessageA(record.window, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadIconA(instance, MAKEINTRESOURCEA(kIconResource))));
    SendMessageA(record.window, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(
                     LoadImageA(instance, MAKEINTRESOURCEA(kIconResource), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR)));
    return S_OK;
}

HRESULT CreateD3DDevice(TDeviceWindow& record, bool fullScreen, HWND window, std::int32_t multiSampleType) {
    if (gChosenResolution.width == 0 || gChosenResolution.height == 0 || window == nullptr) return E_FAIL;
    record.fullScreen = fullScreen;
    if (!record.d3d) {
        record.d3d = ComPtr<IDirect3D9>::Adopt(Direct3DCreate9(kD3DSdkVersion));
        if (!record.d3d) return E_FAIL;
    }
    // In windowed mode the back buffer takes the desktop's format; full screen always uses
    // A8R8G8B8.
    record.backBufferFormat = fullScreen ? D3DFMT_A8R8G8B8 : record.desktopMode.Format;

    D3DPRESENT_PARAMETERS& pp = record.presentParameters;
    pp = D3DPRESENT_PARAMETERS{};
    pp.BackBufferFormat = record.backBufferFormat;
    pp.BackBufferCount = 1;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24X8;
    pp.hDeviceWindow = window;
    pp.Windowed = fullScreen ? FALSE : TRUE;
    pp.SwapEffect = fullScreen ? D3DSWAPEFFECT_DISCARD : D3DSWAPEFFECT_COPY;
    // In windowed mode the width and height stay 0, so Direct3D sizes the back buffer from the
    // window's client area.
    if (fullScreen) {
        pp.BackBufferWidth = static_cast<UINT>(record.width);
        pp.BackBufferHeight = static_cast<UINT>(record.height);
        pp.FullScreen_RefreshRateInHz = static_cast<UINT>(record.refreshRate);
    }
    // With refreshSync each present waits for the vertical retrace; otherwise frames are shown at
    // once.
    pp.PresentationInterval = App().refreshSync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;

    DWORD levels = 0;
    if (multiSampleType != 0 &&
        SUCCEEDED(record.d3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, FALSE,
                                                         static_cast<D3DMULTISAMPLE_TYPE>(multiSampleType), &levels)) &&
        levels > 0) {
        pp.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(multiSampleType);
        // The highest quality level of the type is used: four levels give quality 3.
        pp.MultiSampleQuality = levels - 1;
        LogPrintf("AA quality: %i\n", static_cast<int>(levels - 1));
        // A multisampled back buffer can only be discarded.
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    } else {
        pp.MultiSampleType = D3DMULTISAMPLE_NONE;
        pp.MultiSampleQuality = 0;
    }

    // A lost device (another program holds the screen) may come back; wait for it, but not forever.
    HRESULT hr = E_FAIL;
    const TDeviceLostRetry retry = DeviceLostRetry();
    // The loop always makes at least one attempt. With attempts set to 3, a lost device is tried
    // three times with two sleeps between. Any other result, success included, ends the loop at
    // once.
    for (std::int32_t attempt = 0;; ++attempt) {
        hr = record.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                      D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &pp,
                                      record.device.ReleaseAndGetAddressOf());
        if (hr != D3DERR_DEVICELOST || attempt + 1 >= retry.attempts) break;
        Sleep(retry.sleepMs);
    }
    // Every failure code is reduced to E_FAIL.
    return SUCCEEDED(hr) ? S_OK : E_FAIL;
}

HRESULT CreateD3DDeviceForOwnWindow(TDeviceWindow& record, bool fullScreen, std::int32_t multiSampleType) {
    return CreateD3DDevice(record, fullScreen, record.window, multiSampleType);
}

void DestroyGameWindow(TDeviceWindow& record) {
    // The threads that draw on the device end first (the loading screen in the first frames, the render
    // thread later): after a failed main loop both may still be drawing. They are stopped on every call,
    // the window's second teardown included: a thread started after the first one must not be left to the
    // process's exit.
    StopLoadingScreen();
    StopRenderThread();
    // Past this point a second call does nothing, so the window, the input, the device and the
    // class are each given up only once.
    if (record.destroyed) return;
    // Input is released while its window still exists.
    gKeyboardMouseInput.Release();
    if (record.window != nullptr) {
        DestroyWindow(record.window);
        record.window = nullptr;
    }
    ReleaseDevice(record);
    UnregisterClassA(record.className.c_str(), GetModuleHandleA(nullptr));
    record.destroyed = true;
}

void ReleaseDeviceWindow(TDeviceWindow& record) {
    if (!record.destroyed) DestroyGameWindow(record);
    // ReleaseDevice returns at once when DestroyGameWindow has already released the device. The
    // D3D object goes last, after the engine's copies of it are cleared.
    ReleaseDevice(record);
    if (ei.d3d == record.d3d.Get()) ei.d3d = nullptr;
    if (ei.eng != nullptr && ei.eng->d3d == record.d3d.Get()) ei.eng->d3d = nullptr;
    record.d3d.Reset();
}

std::int32_t InitWnd() {
    CApp& app = App();
    TDeviceWindow& record = *app.deviceWindow;

    // Game time and real time restart at 0, and both the shadow and reflection off-flags are
    // cleared.
    ei.gameTime = 0.0;
    RestoreGameTimer();
    ei.realTime = 0.0;
    ei.realTimer.Reset(0.0);
    ei.shadowsOff = 0;
    ei.reflectionsOff = 0;

    EnumerateDisplayModes(record);

    // The gChosenResolution found on entry serves as the profile's size and is tried first.
    const TResolution profileSize = gChosenResolution;
    const std::int32_t profileAa = app.CurrentProfile().antialiasing;
    std::int32_t usedAa = 0;
    bool created = false;
    // Two passes of three steps each. Pass 0 uses the profile's antialiasing and pass 1 uses none.
    // The steps try the profile size, then a 1280-wide mode at the desktop aspect, then the
    // desktop size. With profile antialiasing 4, up to six attempts are made. With profile
    // antialiasing 0, the third failure of pass 0 already ends the function, since pass 1 would
    // only repeat it.
    for (int pass = 0; pass < 2 && !created; ++pass) {
        for (int step = 0; step < 3; ++step) {
            if (step == 0)
                gChosenResolution = profileSize;
            else
                ChooseResolution(record, step == 2);
            usedAa = pass == 0 ? profileAa : 0;
            LogPrintf("Setting resolution in step %i: %i x %i  (aa=%i)\n", step + 1,
                      static_cast<int>(gChosenResolution.width), static_cast<int>(gChosenResolution.height),
                      static_cast<int>(usedAa));
            if (SUCCEEDED(CreateGameWindow(record, gWindowTitle.c_str(), app.fullScreen)) &&
                SUCCEEDED(CreateD3DDevice(record, app.fullScreen, record.window, usedAa))) {
                created = true;
                break;
            }
            // A failed attempt tears down whatever it created before the next attempt begins.
            DestroyGameWindow(record);
            LogPrintf("Error: Could not initialize resolution %i x %i, fullscreen=%i, monitor=%i\n",
                      static_cast<int>(gChosenResolution.width), static_cast<int>(gChosenResolution.height),
                      app.fullScreen ? 1 : 0, static_cast<int>(app.monitor));
            if (step == 2 && usedAa == 0) {
                MessageBoxA(nullptr, "Could not create window", "ERROR", MB_ICONWARNING);
                return HResultCode(E_FAIL);
            }
        }
    }

    CProfileData& profile = app.CurrentProfile();
    // When a fallback size or antialiasing setting was used, the profile is updated to it and
    // saved.
    if (gChosenResolution.width != profileSize.width || gChosenResolution.height != profileSize.height ||
        usedAa != profileAa) {
        profile.resolutionWidth = gChosenResolution.width;
        profile.resolutionHeight = gChosenResolution.height;
        profile.antialiasing = usedAa;
        app.SaveProfileData(0);
    }

    ShowWindow(record.window, SW_SHOWDEFAULT);
    UpdateWindow(record.window);
    SetForegroundWindow(record.window);
    SetWindowPos(record.window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetFocus(record.window);
    if (app.fullScreen) ShowCursor(FALSE);

    // ei receives the working pointers only now, after creation has succeeded.
    ei.d3d = record.d3d.Get();
    ei.pd3dDevice = record.device.Get();
    DrawBlackFrame(record.device.Get());

    SetFocus(record.window);
    // If creating input throws, the window is brought forward and focused and creation is retried
    // once. An exception from the second try propagates.
    try {
        gKeyboardMouseInput.Create(record.window, false, false, false, false, false);
    } catch (const CExceptionBase&) {
        SetForegroundWindow(record.window);
        SetFocus(record.window);
        gKeyboardMouseInput.Create(record.window, false, false, false, false, false);
    }
    return 0;
}

LRESULT AppWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            // WM_DESTROY is swallowed here. The message loop ends through WM_CLOSE, which posts
            // the quit message.
            return 0;
        case WM_SIZE:
            // Marking the client area valid keeps a resize from queuing a paint.
            ValidateRect(window, nullptr);
            return 0;
        case WM_ACTIVATE:
            // Deactivation clears the key states, so a key held during the switch does not stay
            // down.
            if (wParam != 0)
                gKeyboardMouseInput.Acquire();
            else
                gKeyboardMouseInput.ClearKeyStates();
            return 0;
        case WM_SETFOCUS:
            if (gApp != nullptr) gApp->focus = true;
            // Regaining focus also restarts the game timer; the message then still reaches
            // DefWindowProcA.
            RestoreGameTimer();
            break;
        case WM_KILLFOCUS:
            if (gApp != nullptr) gApp->focus = false;
            break;
        case WM_CLOSE:
            PostQuitMessage(0);
            return 0;
        case WM_ACTIVATEAPP: {
            if (gApp == nullptr || !gApp->deviceWindow) break;
            CApp& app = *gApp;
            TDeviceWindow& record = *app.deviceWindow;
            if (record.fullScreen) {
                // In full screen, only the game's own window with a live device is handled here;
                // the reset and timing work lives in OnActivateApp and OnDeactivateApp.
                if (window != record.window || ei.pd3dDevice == nullptr) break;
                if (wParam != 0) {
                    LogPrintf("WM_ACTIVATEAPP - ACTIVATE\n");
                    app.OnActivateApp();
                } else {
                    LogPrintf("WM_ACTIVATEAPP - DEACTIVATE\n");
                    app.OnDeactivateApp();
                }
            } else if (wParam != 0) {
                LogPrintf("WM_ACTIVATEAPP - ACTIVATE\n");
                // In windowed mode, activation only tracks the inactive flag, the cursor and the
                // times; no device reset is made.
                app.windowInactive = false;
                app.activationTime = ei.realTimer.GetTime();
                ShowCursor(FALSE);
            } else {
                LogPrintf("WM_ACTIVATEAPP - DEACTIVATE\n");
                app.windowInactive = true;
                app.storedGameTime = static_cast<float>(ei.gameTimer.GetTime());
                ShowCursor(TRUE);
            }
            break;
        }
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void CApp::OnActivateApp() {
    // fullScreenActive keeps repeated activation messages from running this twice. The device is
    // reset only when it reports that it needs a reset.
    if (fullScreenActive) return;
    fullScreenActive = true;
    LogPrintf("App::ActivateWindow()\n");
    IDirect3DDevice9* device = ei.pd3dDevice;
    if (device == nullptr || device->TestCooperativeLevel() != D3DERR_DEVICENOTRESET) return;

    UnbindStagesAndShaders(device);
    // The render thread stops before the reset. The stages are cleared a second time afterwards.
    StopRenderThread();
    LogPrintf("testReset\n");
    UnbindStagesAndShaders(device);
    // Direct3D 9 refuses Reset while default-pool resources exist, so render targets and dynamic
    // buffers are released first and recreated afterwards.
    ResetRenderTargets(false);
    ResetDynamicBuffers(false);
    if (FAILED(device->Reset(&deviceWindow->presentParameters))) {
        LogPrintf("ei.pd3dDevice->Reset FAILED :(\n");
        // A failed reset ends the message loop.
        PostQuitMessage(0);
    }
    ResetRenderTargets(true);
    ResetDynamicBuffers(true);
    EngSetDefaultRenderStates();
    if (ei.mats != nullptr) ei.mats->ResetCurrentMaterial();
    // The game time resumes from the value stored at deactivation.
    ei.gameTimer.Reset(storedGameTime);
    activationTime = ei.realTimer.GetTime();
}

void CApp::OnDeactivateApp() {
    LogPrintf("App::DeactivateWindow()\n");
    if (!fullScreenActive) return;
    fullScreenActive = false;
    // Stored so that OnActivateApp can resume the game timer from this point.
    storedGameTime = static_cast<float>(ei.gameTimer.GetTime());
}

void ResetRenderTargets(bool recreate) {
    for (const auto& [texture, count] : TextureRegistrationMap()) {
        // Only registered textures that are render targets are touched; null entries are skipped.
        if (texture == nullptr || texture->IsRenderTarget() == 0) continue;
        auto* target = static_cast<TRenderTarget*>(texture);
        if (recreate)
            target->Create();
        else
            target->ReleaseResource();
    }
}

void ResetDynamicBuffers(bool recreate) {
    for (CD3DBufferBase* buffer : DynamicBuffers()) {
        if (recreate)
            buffer->Create();
        else
            buffer->Release();
    }
}
