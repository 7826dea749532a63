/*
 * Holds the single engine interface record and the device query that sizes the screen from render
 * target 0 and reads the device capabilities. QueryDevice does its work once per process unless
 * forced. A missing device or a failed render-target read leaves the 100 by 100 fallback. A
 * display mode that cannot be read clears the queried flag, so the next call tries again.
 */
#include "scene/EngInterface.h"

#include "core/Check.h"
#include "platform/windows/ComPtr.h"
#include "scene/Camera.h"
#include "scene/Lights.h"

EngInterface ei;

namespace {
// Process-wide, as the device is.
bool deviceQueried = false;
}  // namespace

EngInterface::EngInterface() { D3DXMatrixIdentity(&parentMatrix); }

void EngInterface::QueryDevice(bool force) {
    if (deviceQueried && !force) return;
    deviceQueried = true;
    // The size is reset before any check, so every early return below leaves a defined 100 by 100
    // size.
    screenWidth = 100;
    screenHeight = 100;
    if (!SOFT_CHECK_SITE(REPORT_TRIVIAL, pd3dDevice, "pd3dDevice", ".\\core\\eng_interface", 79).Ok()) return;

    ComPtr<IDirect3DSurface9> sf;
    const HRESULT hr = pd3dDevice->GetRenderTarget(0, sf.ReleaseAndGetAddressOf());
    if (!SOFT_CHECK_SITE(REPORT_CRITICAL, hr, "pd3dDevice->GetRenderTarget(0, &sf)", ".\\core\\eng_interface", 82).Ok())
        return;
    if (sf) {
        D3DSURFACE_DESC desc{};
        if (SUCCEEDED(sf->GetDesc(&desc))) {
            screenWidth = static_cast<std::int32_t>(desc.Width);
            screenHeight = static_cast<std::int32_t>(desc.Height);
        }
        sf.Reset();
    }

    const HRESULT capsResult = pd3dDevice->GetDeviceCaps(&caps);
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, capsResult, "ei.pd3dDevice->GetDeviceCaps(&caps)", ".\\core\\eng_interface", 89))
        .Verify();
    hwShadowMapSupport = 0;

    D3DDISPLAYMODE mode{};
    if (!d3d || FAILED(d3d->GetAdapterDisplayMode(0, &mode))) deviceQueried = false;
}
