#pragma once

// Fixtures over the headless device, for the suites of the scene and everything above it.
//   DeviceTest: a windowed device (640x480 with a depth buffer unless a derived fixture's constructor
//               sets the fields below), published in ei, with an empty call log.
//   EngineTest: the same with an engine made on the device, inside BeginScene/EndScene.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d/D3D9.h"
#include "platform/d3d/D3D9Headless.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "support/CallLog.h"

namespace skerrow::test {

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        device = CreateHeadlessWindowedDevice(d3d, width, height, depthBuffer);
        ASSERT_NE(device, nullptr);
        control = HeadlessControl(device);
        ASSERT_NE(control, nullptr);
        ei.pd3dDevice = device;
        ei.d3d = d3d;
        ei.screenWidth = static_cast<std::int32_t>(width);
        ei.screenHeight = static_cast<std::int32_t>(height);
        control->ClearLog();
    }

    void TearDown() override {
        if (device) device->Release();
        if (d3d) d3d->Release();
        device = nullptr;
        d3d = nullptr;
        control = nullptr;
        ei.pd3dDevice = nullptr;
        ei.d3d = nullptr;
        ei.eng = nullptr;
        ei.frameData = nullptr;
        ei.screenWidth = ei.screenHeight = 100;
    }

    // The records of one call kind since the log was last cleared.
    std::vector<D3DCallRecord> Calls(D3DCall call) const { return CallsOf(*control, call); }
    std::vector<D3DCallRecord> Draws() const { return Calls(D3DCall::DrawPrimitiveUP); }

    UINT width = 640;
    UINT height = 480;
    bool depthBuffer = true;

    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    HeadlessDeviceControl* control = nullptr;
};

class EngineTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        if (HasFatalFailure()) return;
        // The engine's draw states bind the vertex declarations every helper draws with.
        engine = std::make_unique<CEngine3D>(device);
        device->BeginScene();
        control->ClearLog();
    }

    void TearDown() override {
        engine.reset();
        if (device) device->EndScene();
        DeviceTest::TearDown();
    }

    std::unique_ptr<CEngine3D> engine;
};

}  // namespace skerrow::test
