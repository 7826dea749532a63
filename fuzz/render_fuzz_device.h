/*
 * Makes one headless Direct3D 9 device on the first call, with a 64 by 64 windowed back buffer,
 * and stores it and its factory in ei. Later calls return the same device.
 */
#pragma once

// One headless device for a fuzz target, made on first use and published in ei.

#include "platform/d3d/D3D9.h"
#include "platform/d3d/D3D9Headless.h"
#include "scene/EngInterface.h"

inline IDirect3DDevice9* FuzzDevice() {
    static IDirect3DDevice9* device = [] {
        HeadlessSettings().printLeaks = false;
        IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = 1;
        // The static int's address stands in as a non-null window handle that lasts as long as the
        // program.
        static int window;
        IDirect3DDevice9* dev = nullptr;
        d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, reinterpret_cast<HWND>(&window),
                          D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev);
        HeadlessControl(dev)->SetLogging(false);
        ei.pd3dDevice = dev;
        ei.d3d = d3d;
        return dev;
    }();
    // This assignment runs on every call, so ei.pd3dDevice points at this device again even if it
    // was cleared or replaced.
    ei.pd3dDevice = device;
    return device;
}
