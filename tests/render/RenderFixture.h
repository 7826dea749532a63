#pragma once

// A headless device published in ei, a temporary data folder registered with a directory loader that
// the texture manager finds files through, and helpers over the device's call log.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/DirLoader.h"
#include "core/LogFile.h"
#include "platform/d3d/D3D9.h"
#include "platform/d3d/D3D9Headless.h"
#include "render/TextureManager.h"
#include "scene/EngInterface.h"
#include "support/TempDir.h"

class RenderTest : public ::testing::Test {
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
        static int window;
        ASSERT_TRUE(SUCCEEDED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, reinterpret_cast<HWND>(&window),
                                                D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device)));
        control = HeadlessControl(device);
        ei.pd3dDevice = device;
        ei.d3d = d3d;
        ei.screenWidth = 640;
        ei.screenHeight = 480;
        loader = std::make_unique<CDirLoader>();
        SetTextureDirLoader(loader.get());
        control->ClearLog();
    }

    void TearDown() override {
        ReleaseAllTextures();
        SetTextureDirLoader(nullptr);
        loader.reset();
        if (device) device->Release();
        if (d3d) d3d->Release();
        ei.pd3dDevice = nullptr;
        ei.d3d = nullptr;
        ei.frameData = nullptr;
        ei.screenWidth = ei.screenHeight = 100;
    }

    // Writes files under the data folder, then (re)registers the folder.
    void Write(const std::string& relative, const std::string& bytes) { dir.Write(relative, bytes); }
    void Register() {
        if (loader->IsDirectoryRegistered(dir.Str()))
            loader->RescanDirectory(dir.Str(), true);
        else
            loader->AddDirectory(dir.Str(), true);
    }

    std::vector<D3DCallRecord> Calls(D3DCall call) const {
        std::vector<D3DCallRecord> out;
        for (auto& r : control->Log())
            if (r.call == call) out.push_back(r);
        return out;
    }

    skerrow::test::TempDir dir;
    std::unique_ptr<CDirLoader> loader;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    HeadlessDeviceControl* control = nullptr;
};
