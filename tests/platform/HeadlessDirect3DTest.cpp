/*
 * Tests a headless Direct3D 9 whose adapter, modes, caps and failure switches come from the global
 * HeadlessSettings(). The fixture resets those settings, installs four display modes and a desktop
 * mode, and creates an IDirect3D9 that every test uses; TearDown releases it and resets the
 * settings again so no test's edits leak into the next. The tests cover adapter queries, the
 * checks CreateDevice makes on present parameters, how a windowed device fills in its back buffer,
 * forced creation failure, and the caps. The implementation reads the settings at call time, so a
 * test can change them mid-way and the next query sees the change.
 */
#include "platform/d3d/D3D9Headless.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// An arbitrary non-null handle; the tests only need CreateDevice to see some window, since a null
// one is refused.
HWND FakeWindow() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x2000)); }

class HeadlessDirect3D : public testing::Test {
protected:
    void SetUp() override {
        // Reset before editing so that defaults from the settings' own initial state, not from an
        // earlier test, are the starting point.
        ResetHeadlessSettings();
        HeadlessSettings().printLeaks = false;
        // Order matters: among the X8R8G8B8 modes, enumeration index 1 is the 75 Hz mode and index
        // 2 is 1280x720, which the adapter test relies on.
        HeadlessSettings().modes = {
            {1024, 768, 60, D3DFMT_X8R8G8B8},
            {1024, 768, 75, D3DFMT_X8R8G8B8},
            {1280, 720, 60, D3DFMT_X8R8G8B8},
            {640, 480, 60, D3DFMT_R5G6B5},
        };
        // Differs from every listed mode, so GetAdapterDisplayMode reporting 1680 proves it
        // returns the desktop mode; windowed devices take its format.
        HeadlessSettings().desktopMode = {1680, 1050, 60, D3DFMT_X8R8G8B8};
        d3d = Direct3DCreate9(0x80000020);
        ASSERT_NE(d3d, nullptr);
    }
    void TearDown() override {
        d3d->Release();
        ResetHeadlessSettings();
    }

    IDirect3D9* d3d = nullptr;
};

TEST_F(HeadlessDirect3D, ReportsTheConfiguredAdapter) {
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1680u);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);

    // Modes are listed per format, in the configured order.
    ASSERT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 3u);
    EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_R5G6B5), 1u);
    // Counts are per format: A8R8G8B8 has no listed mode even though X8R8G8B8 has three.
    EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_A8R8G8B8), 0u);
    ASSERT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 1, &mode), D3D_OK);
    EXPECT_EQ(mode.RefreshRate, 75u);
    ASSERT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 2, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1280u);
    // Index 3 equals the count of 3 for this format, so it is one past the end.
    EXPECT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 3, &mode), D3DERR_INVALIDCALL);
    // Only adapter 0 exists, so any other adapter reports no modes.
    EXPECT_EQ(d3d->GetAdapterModeCount(1, D3DFMT_X8R8G8B8), 0u);

    D3DCAPS9 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(3, 0));
    EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(3, 0));
    EXPECT_EQ(D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion), 3u);
    // The IDirect3D9 created in SetUp sees this edit at once, unlike a device, which keeps the
    // caps it was created with.
    HeadlessSettings().caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
    EXPECT_EQ(D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion), 2u);

    struct MultiSample {
        DWORD type;
        HRESULT result;
        DWORD levels;
    };
    // Each row is a sample count, the expected result and the quality levels written out. Count 4
    // yields 3 levels, so qualities 0 to 2 are valid; the CreateDevice test relies on that. Count
    // 3 fails and writes 0; count 17 is an invalid call and leaves the output at 99.
    static const std::array<MultiSample, 6> rows{{
        {0, D3D_OK, 1},
        {2, D3D_OK, 2},
        {3, D3DERR_NOTAVAILABLE, 0},
        {4, D3D_OK, 3},
        {8, D3D_OK, 1},
        {17, D3DERR_INVALIDCALL, 99},
    }};
    for (const MultiSample& row : rows) {
        // A sentinel, so a call that writes nothing shows up as 99.
        DWORD levels = 99;
        EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, 0,
                                                  static_cast<D3DMULTISAMPLE_TYPE>(row.type), &levels),
                  row.result)
            << row.type;
        EXPECT_EQ(levels, row.levels) << row.type;
    }

    // Depth formats: surfaces from the depth list, depth textures from their own (empty) list.
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                     D3DFMT_D24X8),
              D3D_OK);
    EXPECT_EQ(
        d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32),
        D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE,
                                     D3DFMT_D24S8),
              D3DERR_NOTAVAILABLE);
    // Depth textures are checked against their own list, which starts empty; adding D24S8 turns
    // the previous NOTAVAILABLE into D3D_OK.
    HeadlessSettings().depthTextureFormats = {D3DFMT_D24S8};
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE,
                                     D3DFMT_D24S8),
              D3D_OK);
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_D16), D3D_OK);
    // DXT1 is not offered as a render-target texture.
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
                                     D3DFMT_DXT1),
              D3DERR_NOTAVAILABLE);
}

// Present parameters as start-up fills them, and the variations the device refuses.
TEST_F(HeadlessDirect3D, CreateDeviceChecksPresentParameters) {
    // Each row edits one field of the baseline below and names the result CreateDevice must
    // return.
    struct Row {
        const char* what;
        void (*edit)(D3DPRESENT_PARAMETERS&);
        HRESULT result;
    };
    static const std::array<Row, 10> rows{{
        {"full screen at a listed mode", [](D3DPRESENT_PARAMETERS&) {}, D3D_OK},
        {"full screen at an unlisted size", [](D3DPRESENT_PARAMETERS& p) { p.BackBufferWidth = 1600; },
         D3DERR_INVALIDCALL},
        {"full screen at an unlisted refresh rate", [](D3DPRESENT_PARAMETERS& p) { p.FullScreen_RefreshRateInHz = 85; },
         D3DERR_INVALIDCALL},
        {"multisampled, discarding",
         [](D3DPRESENT_PARAMETERS& p) {
             p.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
             p.MultiSampleQuality = 2;
         },
         D3D_OK},
        {"multisampled, quality past the levels",
         [](D3DPRESENT_PARAMETERS& p) {
             p.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
             p.MultiSampleQuality = 3;
         },
         D3DERR_INVALIDCALL},
        {"multisampled, copying",
         [](D3DPRESENT_PARAMETERS& p) {
             p.MultiSampleType = D3DMULTISAMPLE_2_SAMPLES;
             p.SwapEffect = D3DSWAPEFFECT_COPY;
         },
         D3DERR_INVALIDCALL},
        {"unsupported multisample type", [](D3DPRESENT_PARAMETERS& p) { p.MultiSampleType = D3DMULTISAMPLE_6_SAMPLES; },
         D3DERR_INVALIDCALL},
        {"unsupported depth format", [](D3DPRESENT_PARAMETERS& p) { p.AutoDepthStencilFormat = D3DFMT_D32; },
         D3DERR_INVALIDCALL},
        {"no window", [](D3DPRESENT_PARAMETERS& p) { p.hDeviceWindow = nullptr; }, D3DERR_INVALIDCALL},
        {"no swap effect", [](D3DPRESENT_PARAMETERS& p) { p.SwapEffect = static_cast<D3DSWAPEFFECT>(0); },
         D3DERR_INVALIDCALL},
    }};
    for (const Row& row : rows) {
        // Value-initialised, so Windowed is 0 and the baseline is full screen at 1024x768 and 60
        // Hz, a listed mode; the A8R8G8B8 back buffer is accepted although the listed modes are
        // X8R8G8B8.
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = 1024;
        p.BackBufferHeight = 768;
        p.BackBufferFormat = D3DFMT_A8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = FakeWindow();
        p.EnableAutoDepthStencil = 1;
        p.AutoDepthStencilFormat = D3DFMT_D24X8;
        p.FullScreen_RefreshRateInHz = 60;
        p.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
        // Applied after the whole baseline is set, so each row differs from it in just the fields
        // it names.
        row.edit(p);
        // Preset to a non-null value so the failure branch proves CreateDevice writes null when it
        // refuses.
        IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(1);
        EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, p.hDeviceWindow,
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &p, &device),
                  row.result)
            << row.what;
        if (row.result == D3D_OK) {
            ASSERT_NE(device, nullptr);
            D3DDISPLAYMODE mode{};
            // A full-screen device reports the mode from its present parameters, not the 1680
            // desktop mode.
            device->GetDisplayMode(0, &mode);
            EXPECT_EQ(mode.Width, 1024u);
            device->Release();
        } else {
            EXPECT_EQ(device, nullptr) << row.what;
        }
    }
}

// A windowed device that leaves size and format open gets the window's size and the desktop format,
// written back into the parameters; its first render target is a back buffer of that size.
TEST_F(HeadlessDirect3D, WindowedDeviceFillsInTheBackBuffer) {
    // The window size a windowed device adopts when its back buffer width and height are left at
    // zero.
    HeadlessSettings().windowWidth = 800;
    HeadlessSettings().windowHeight = 500;
    D3DPRESENT_PARAMETERS p{};
    p.Windowed = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.EnableAutoDepthStencil = 1;
    p.AutoDepthStencilFormat = D3DFMT_D24X8;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
              D3D_OK);
    EXPECT_EQ(p.BackBufferWidth, 800u);
    EXPECT_EQ(p.BackBufferHeight, 500u);
    // Taken from the desktop mode set in SetUp.
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
    // A count of zero is written back as one.
    EXPECT_EQ(p.BackBufferCount, 1u);

    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 800u);
    EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(target->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);  // the back buffer is not lockable
    target->Release();
    // Only one render target is bound after creation; asking for slot 1 fails and clears the
    // output pointer.
    EXPECT_EQ(device->GetRenderTarget(1, &target), D3DERR_NOTFOUND);
    EXPECT_EQ(target, nullptr);
    DWORD zenable = 0;
    device->GetRenderState(D3DRS_ZENABLE, &zenable);
    // Creating with an automatic depth stencil turns on depth testing.
    EXPECT_EQ(zenable, static_cast<DWORD>(D3DZB_TRUE));

    IDirect3D9* owner = nullptr;
    // The device returns the very object that created it, with a reference added, hence the
    // Release below.
    ASSERT_EQ(device->GetDirect3D(&owner), D3D_OK);
    EXPECT_EQ(owner, d3d);
    owner->Release();
    device->Release();
}

TEST_F(HeadlessDirect3D, CreationCanBeMadeToFail) {
    // The fixture's d3d was created before this flag, so TearDown still has a valid object to
    // release.
    HeadlessSettings().createFails = true;
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
}

TEST_F(HeadlessDirect3D, CapsAreThoseOfAShaderModel3Adapter) {
    D3DCAPS9 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    // Every bit in required must be set in value and every bit in absent must be clear.
    struct Bits {
        const char* field;
        DWORD value;
        DWORD required;
        DWORD absent;
    };
    // Built from the caps read just above, so it checks the default settings installed by
    // ResetHeadlessSettings.
    const std::array<Bits, 13> rows{{
        {"RasterCaps", caps.RasterCaps,
         D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_ANISOTROPY |
             D3DPRASTERCAPS_SCISSORTEST | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_DEPTHBIAS,
         0},
        // Any size, no square-only rule; cube maps with mip levels.
        {"TextureCaps", caps.TextureCaps,
         D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED | D3DPTEXTURECAPS_CUBEMAP |
             D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP,
         D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY | D3DPTEXTURECAPS_NONPOW2CONDITIONAL |
             D3DPTEXTURECAPS_CUBEMAP_POW2},
        {"TextureFilterCaps", caps.TextureFilterCaps,
         D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC |
             D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
             D3DPTFILTERCAPS_MAGFLINEAR,
         0},
        {"CubeTextureFilterCaps", caps.CubeTextureFilterCaps,
         D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR, 0},
        {"TextureAddressCaps", caps.TextureAddressCaps,
         D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_BORDER |
             D3DPTADDRESSCAPS_INDEPENDENTUV,
         0},
        {"SrcBlendCaps", caps.SrcBlendCaps,
         D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA |
             D3DPBLENDCAPS_DESTCOLOR | D3DPBLENDCAPS_BLENDFACTOR,
         0},
        {"DestBlendCaps", caps.DestBlendCaps,
         D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR | D3DPBLENDCAPS_INVSRCALPHA |
             D3DPBLENDCAPS_BLENDFACTOR,
         0},
        {"StencilCaps", caps.StencilCaps,
         D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE | D3DSTENCILCAPS_INCRSAT |
             D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT | D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR |
             D3DSTENCILCAPS_TWOSIDED,
         0},
        {"DevCaps", caps.DevCaps,
         D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_PUREDEVICE |
             D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_TEXTUREVIDEOMEMORY,
         0},
        {"PrimitiveMiscCaps", caps.PrimitiveMiscCaps,
         D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_COLORWRITEENABLE |
             D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_SEPARATEALPHABLEND | D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING,
         0},
        {"Caps2", caps.Caps2, D3DCAPS2_DYNAMICTEXTURES | D3DCAPS2_CANAUTOGENMIPMAP | D3DCAPS2_CANMANAGERESOURCE, 0},
        {"DevCaps2", caps.DevCaps2, D3DDEVCAPS2_STREAMOFFSET | D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES, 0},
        {"PS20Caps", caps.PS20Caps.Caps,
         D3DPS20CAPS_ARBITRARYSWIZZLE | D3DPS20CAPS_GRADIENTINSTRUCTIONS | D3DPS20CAPS_PREDICATION |
             D3DPS20CAPS_NODEPENDENTREADLIMIT | D3DPS20CAPS_NOTEXINSTRUCTIONLIMIT,
         0},
    }};
    for (const Bits& row : rows) {
        EXPECT_EQ(row.value & row.required, row.required) << row.field;
        EXPECT_EQ(row.value & row.absent, 0u) << row.field;
    }
    // The low eight bits are the eight comparison functions, from never to always, so every
    // comparison is offered.
    EXPECT_EQ(caps.ZCmpCaps & 0xFFu, 0xFFu);
    EXPECT_EQ(caps.AlphaCmpCaps & 0xFFu, 0xFFu);
    EXPECT_GE(caps.MaxPixelShader30InstructionSlots, 512u);
    EXPECT_GE(caps.MaxVertexShader30InstructionSlots, 512u);
    // Exactly the maximum, not merely at least.
    EXPECT_EQ(caps.PS20Caps.NumTemps, D3DPS20_MAX_NUMTEMPS);
    EXPECT_GE(caps.MaxVertexShaderConst, 256u);
    EXPECT_EQ(caps.NumSimultaneousRTs, 4u);
    EXPECT_GE(caps.MaxAnisotropy, 2u);
    EXPECT_EQ(caps.NumberOfAdaptersInGroup, 1u);

    // A device reports its adapter's caps as they were when it was made; tests set other adapters.
    HeadlessSettings().caps.TextureCaps |= D3DPTEXTURECAPS_POW2;
    HeadlessSettings().caps.RasterCaps &= ~D3DPRASTERCAPS_SCISSORTEST;
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
              D3D_OK);
    // Restores the settings to the caps read at the start, so the device still showing POW2 set
    // and scissor test clear proves it kept the caps as they were at creation.
    HeadlessSettings().caps = caps;
    D3DCAPS9 deviceCaps{};
    ASSERT_EQ(device->GetDeviceCaps(&deviceCaps), D3D_OK);
    EXPECT_NE(deviceCaps.TextureCaps & D3DPTEXTURECAPS_POW2, 0u);
    EXPECT_EQ(deviceCaps.RasterCaps & D3DPRASTERCAPS_SCISSORTEST, 0u);
    device->Release();
}

}  // namespace
