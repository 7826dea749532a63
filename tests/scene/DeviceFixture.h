#pragma once

// A headless device and an engine on it published in ei, inside a scene, with an empty call log.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/d3d/D3D9.h"
#include "platform/d3d/D3D9Headless.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 640;
        pp.BackBufferHeight = 480;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = 1;
        pp.EnableAutoDepthStencil = 1;
        pp.AutoDepthStencilFormat = D3DFMT_D24X8;
        // The headless device never looks into the window; it only has to be named.
        static int window;
        ASSERT_TRUE(SUCCEEDED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, reinterpret_cast<HWND>(&window),
                                                D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device)));
        control = HeadlessControl(device);
        ASSERT_NE(control, nullptr);
        ei.pd3dDevice = device;
        ei.d3d = d3d;
        ei.screenWidth = 640;
        ei.screenHeight = 480;
        // The engine's draw states bind the vertex declarations every helper draws with.
        engine = std::make_unique<CEngine3D>(device);
        device->BeginScene();
        control->ClearLog();
    }

    void TearDown() override {
        engine.reset();
        if (device) {
            device->EndScene();
            device->Release();
        }
        if (d3d) d3d->Release();
        ei.pd3dDevice = nullptr;
        ei.d3d = nullptr;
        ei.eng = nullptr;
        ei.frameData = nullptr;
        ei.screenWidth = ei.screenHeight = 100;
    }

    std::vector<D3DCallRecord> Draws() const {
        std::vector<D3DCallRecord> draws;
        for (auto& r : control->Log())
            if (r.call == D3DCall::DrawPrimitiveUP) draws.push_back(r);
        return draws;
    }

    std::unique_ptr<CEngine3D> engine;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    HeadlessDeviceControl* control = nullptr;
};
