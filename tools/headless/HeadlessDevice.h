#pragma once

// The process's one headless device for the fuzz targets and the benchmarks: 64 by 64, windowed, made on
// first use with its call log off (a long run must not grow with the calls it makes), and published in ei
// together with its Direct3D object. Each call publishes the device again, in case a run cleared ei.

#include "platform/d3d/D3D9.h"
#include "platform/d3d/D3D9Headless.h"
#include "scene/EngInterface.h"

namespace skerrow::headless {

inline IDirect3DDevice9* SharedDevice() {
    static IDirect3DDevice9* device = [] {
        HeadlessSettings().printLeaks = false;
        IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
        IDirect3DDevice9* made = CreateHeadlessWindowedDevice(d3d, 64, 64, false);
        HeadlessControl(made)->SetLogging(false);
        ei.d3d = d3d;
        return made;
    }();
    ei.pd3dDevice = device;
    return device;
}

}  // namespace skerrow::headless
