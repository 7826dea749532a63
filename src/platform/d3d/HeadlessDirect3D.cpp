/*
 * Provides the headless IDirect3D9, a single adapter 0 whose modes, formats, multisample levels
 * and caps are all read from the process-wide HeadlessSettings. CreateDevice first uses up any
 * injected failure, then checks the window, completes a copy of the caller's present parameters,
 * and builds a HeadlessDevice from them and the adapter caps. gSettingsMutex guards the failure
 * counter and the last leak report, which StoreLeakReport replaces whenever a device goes and may
 * print to stderr. Test helpers create a windowed device in one call and read bytes back from
 * headless surfaces and buffers. A set of naming functions turns logged call records, formats and
 * primitive types into text.
 */
#include "platform/d3d/HeadlessDevice.h"

#include <algorithm>
#include <cstdio>

namespace {

std::mutex gSettingsMutex;  // guards the failure counter that CreateDevice uses up, and the leak report

// What a shader-model-3 adapter of its day reports. Volume textures are left out because the
// headless device cannot make them; non-power-of-two sizes are allowed without conditions, as such
// adapters allow them.
D3DCAPS9 ShaderModel3Caps() {
    // Zero-initialised, so every capability not set below reads as unsupported or zero.
    D3DCAPS9 c{};
    c.DeviceType = D3DDEVTYPE_HAL;
    c.Caps = D3DCAPS_READ_SCANLINE;
    c.Caps2 = D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_CANCALIBRATEGAMMA | D3DCAPS2_CANMANAGERESOURCE |
              D3DCAPS2_DYNAMICTEXTURES | D3DCAPS2_CANAUTOGENMIPMAP;
    c.Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD | D3DCAPS3_LINEAR_TO_SRGB_PRESENTATION |
              D3DCAPS3_COPY_TO_VIDMEM | D3DCAPS3_COPY_TO_SYSTEMMEM;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO | D3DPRESENT_INTERVAL_IMMEDIATE;
    c.CursorCaps = D3DCURSORCAPS_COLOR | D3DCURSORCAPS_LOWRES;
    c.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX |
                D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_TEXTURENONLOCALVIDMEM | D3DDEVCAPS_DRAWPRIMITIVES2 |
                D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_CANBLTSYSTONONLOCAL |
                D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_PUREDEVICE;
    c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                          D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CLIPPLANESCALEDPOINTS |
                          D3DPMISCCAPS_CLIPTLVERTS | D3DPMISCCAPS_TSSARGTEMP | D3DPMISCCAPS_BLENDOP |
                          D3DPMISCCAPS_INDEPENDENTWRITEMASKS | D3DPMISCCAPS_FOGANDSPECULARALPHA |
                          D3DPMISCCAPS_SEPARATEALPHABLEND | D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS |
                          D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING | D3DPMISCCAPS_FOGVERTEXCLAMPED;
    c.RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                   D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_ANISOTROPY |
                   D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_ZFOG | D3DPRASTERCAPS_COLORPERSPECTIVE |
                   D3DPRASTERCAPS_SCISSORTEST | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_DEPTHBIAS |
                   D3DPRASTERCAPS_MULTISAMPLE_TOGGLE;
    c.ZCmpCaps = c.AlphaCmpCaps = D3DPCMPCAPS_NEVER | D3DPCMPCAPS_LESS | D3DPCMPCAPS_EQUAL | D3DPCMPCAPS_LESSEQUAL |
                                  D3DPCMPCAPS_GREATER | D3DPCMPCAPS_NOTEQUAL | D3DPCMPCAPS_GREATEREQUAL |
                                  D3DPCMPCAPS_ALWAYS;
    c.SrcBlendCaps = c.DestBlendCaps =
        D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR | D3DPBLENDCAPS_INVSRCCOLOR |
        D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_DESTALPHA | D3DPBLENDCAPS_INVDESTALPHA |
        D3DPBLENDCAPS_DESTCOLOR | D3DPBLENDCAPS_INVDESTCOLOR | D3DPBLENDCAPS_SRCALPHASAT | D3DPBLENDCAPS_BOTHSRCALPHA |
        D3DPBLENDCAPS_BOTHINVSRCALPHA | D3DPBLENDCAPS_BLENDFACTOR;
    c.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND |
                  D3DPSHADECAPS_FOGGOURAUD;
    c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                    D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
    c.TextureFilterCaps = c.CubeTextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                                                    D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MIPFPOINT |
                                                    D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                                                    D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    c.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                           D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
    c.LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP | D3DLINECAPS_FOG |
                 D3DLINECAPS_ANTIALIAS;
    c.MaxTextureWidth = c.MaxTextureHeight = 8192;
    c.MaxTextureRepeat = 8192;
    c.MaxTextureAspectRatio = 8192;
    c.MaxAnisotropy = 16;
    c.MaxVertexW = 1e10f;
    c.GuardBandLeft = c.GuardBandTop = -1e8f;
    c.GuardBandRight = c.GuardBandBottom = 1e8f;
    c.StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE | D3DSTENCILCAPS_INCRSAT |
                    D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT | D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR |
                    D3DSTENCILCAPS_TWOSIDED;
    // The low word of FVFCaps is the number of texture coordinate sets, here 8, and
    // D3DFVFCAPS_PSIZE is ORed above it.
    c.FVFCaps = 8 | D3DFVFCAPS_PSIZE;
    // Every texture-stage operation but premodulation.
    c.TextureOpCaps = (D3DTEXOPCAPS_LERP << 1) - 1 - D3DTEXOPCAPS_PREMODULATE;
    c.MaxTextureBlendStages = 8;
    c.MaxSimultaneousTextures = 8;
    c.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                             D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER | D3DVTXPCAPS_TEXGEN_SPHEREMAP;
    c.MaxActiveLights = 8;
    c.MaxUserClipPlanes = 6;
    c.MaxVertexBlendMatrices = 4;
    c.MaxVertexBlendMatrixIndex = 8;
    c.MaxPointSize = 8192.0f;
    c.MaxPrimitiveCount = 0xFFFFF;
    c.MaxVertexIndex = 0xFFFFFF;
    c.MaxStreams = 16;
    c.MaxStreamStride = 508;
    c.VertexShaderVersion = D3DVS_VERSION(3, 0);
    c.MaxVertexShaderConst = 256;
    c.PixelShaderVersion = D3DPS_VERSION(3, 0);
    c.PixelShader1xMaxValue = 65504.0f;
    c.DevCaps2 = D3DDEVCAPS2_STREAMOFFSET | D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES |
                 D3DDEVCAPS2_VERTEXELEMENTSCANSHARESTREAMOFFSET;
    c.NumberOfAdaptersInGroup = 1;
    c.DeclTypes = D3DDTCAPS_UBYTE4 | D3DDTCAPS_UBYTE4N | D3DDTCAPS_SHORT2N | D3DDTCAPS_SHORT4N | D3DDTCAPS_USHORT2N |
                  D3DDTCAPS_USHORT4N | D3DDTCAPS_FLOAT16_2 | D3DDTCAPS_FLOAT16_4;
    c.NumSimultaneousRTs = 4;
    c.StretchRectFilterCaps =
        D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    // Brace order follows D3DVSHADERCAPS2_0: caps bits, dynamic flow-control depth, temporaries,
    // static flow-control depth; the pixel version below adds instruction slots last.
    c.VS20Caps = {D3DVS20CAPS_PREDICATION, D3DVS20_MAX_DYNAMICFLOWCONTROLDEPTH, D3DVS20_MAX_NUMTEMPS,
                  D3DVS20_MAX_STATICFLOWCONTROLDEPTH};
    c.PS20Caps = {D3DPS20CAPS_ARBITRARYSWIZZLE | D3DPS20CAPS_GRADIENTINSTRUCTIONS | D3DPS20CAPS_PREDICATION |
                      D3DPS20CAPS_NODEPENDENTREADLIMIT | D3DPS20CAPS_NOTEXINSTRUCTIONLIMIT,
                  D3DPS20_MAX_DYNAMICFLOWCONTROLDEPTH, D3DPS20_MAX_NUMTEMPS, D3DPS20_MAX_STATICFLOWCONTROLDEPTH,
                  D3DPS20_MAX_NUMINSTRUCTIONSLOTS};
    // Vertex texture fetch samples without filtering.
    c.VertexTextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT;
    c.MaxVShaderInstructionsExecuted = 65535;
    c.MaxPShaderInstructionsExecuted = 65535;
    c.MaxVertexShader30InstructionSlots = 512;
    c.MaxPixelShader30InstructionSlots = 512;
    return c;
}

// Defaults give twelve display modes, the six sizes each at 60 and 75 Hz, all X8R8G8B8; the
// 1920x1080 desktop mode is also in that list.
HeadlessAdapterSettings DefaultSettings() {
    HeadlessAdapterSettings s;
    s.desktopMode = {1920, 1080, 60, D3DFMT_X8R8G8B8};
    const UINT sizes[][2] = {{800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1600, 900}, {1920, 1080}};
    for (const auto& size : sizes) {
        s.modes.push_back({size[0], size[1], 60, D3DFMT_X8R8G8B8});
        s.modes.push_back({size[0], size[1], 75, D3DFMT_X8R8G8B8});
    }
    s.caps = ShaderModel3Caps();
    s.depthFormats = {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16};
    // Indexed by sample count: 2 samples get 2 quality levels, 4 get 3, 8 get 1; a count whose
    // entry is 0 is refused by both CheckDeviceMultiSampleType and CompletePresentParameters.
    s.multiSampleQualities[2] = 2;
    s.multiSampleQualities[4] = 3;
    s.multiSampleQualities[8] = 1;
    // The size a windowed device gets when its present parameters leave width or height at 0.
    s.windowWidth = 1280;
    s.windowHeight = 720;
    return s;
}

// A function-local static, so it exists on first use; the callers below read or replace it only
// while holding gSettingsMutex.
std::vector<std::string>& LastLeakReport() {
    static std::vector<std::string> report;
    return report;
}

bool Contains(const std::vector<D3DFORMAT>& list, D3DFORMAT format) {
    return std::find(list.begin(), list.end(), format) != list.end();
}

// The six formats accepted as back buffers, by CheckDeviceType, the multisample check and
// CompletePresentParameters.
bool BackBufferFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A2R10G10B10:
            return true;
        default:
            return false;
    }
}

class HeadlessDirect3D final : public RefCounted<IDirect3D9> {
public:
    UINT GetAdapterCount() override { return 1; }

    // Counts only modes whose format matches; with the defaults X8R8G8B8 gives 12 and any other
    // format 0, and any adapter but 0 gives 0.
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
        if (adapter != 0) return 0;
        const auto& modes = HeadlessSettings().modes;
        return static_cast<UINT>(std::count_if(modes.begin(), modes.end(),
                                               [format](const D3DDISPLAYMODE& m) { return m.Format == format; }));
    }

    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override {
        if (adapter != 0 || out == nullptr) return D3DERR_INVALIDCALL;
        UINT seen = 0;
        for (const D3DDISPLAYMODE& m : HeadlessSettings().modes) {
            if (m.Format != format) continue;
            // mode counts among matching entries only. With the defaults and X8R8G8B8, mode 3 is
            // the fourth match, 1024x768 at 75 Hz; mode 12 runs past the list and falls to
            // INVALIDCALL.
            if (seen++ == mode) {
                *out = m;
                return D3D_OK;
            }
        }
        return D3DERR_INVALIDCALL;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
        if (adapter != 0 || mode == nullptr) return D3DERR_INVALIDCALL;
        *mode = HeadlessSettings().desktopMode;
        return D3D_OK;
    }

    // Only the back-buffer format decides the answer; device type, display format and the windowed
    // flag are ignored.
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT backBufferFormat, BOOL) override {
        if (adapter != 0) return D3DERR_INVALIDCALL;
        return BackBufferFormat(backBufferFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE resourceType,
                              D3DFORMAT checkFormat) override {
        if (adapter != 0) return D3DERR_INVALIDCALL;
        const HeadlessAdapterSettings& s = HeadlessSettings();
        // Depth-stencil usage is checked against a list: surfaces use depthFormats, every other
        // resource type uses depthTextureFormats.
        if ((usage & D3DUSAGE_DEPTHSTENCIL) != 0) {
            const auto& list = resourceType == D3DRTYPE_SURFACE ? s.depthFormats : s.depthTextureFormats;
            return Contains(list, checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
        }
        FormatLayout layout = LayoutOf(checkFormat);
        // A format whose layout has zero block bytes is one this code cannot store, so it is
        // refused, as is any depth format asked for without depth-stencil usage.
        if (layout.blockBytes == 0 || IsDepthFormat(checkFormat)) return D3DERR_NOTAVAILABLE;
        // Render targets need a layout with blockSize 1, so formats stored in larger blocks are
        // refused for that usage.
        if ((usage & D3DUSAGE_RENDERTARGET) != 0 && layout.blockSize != 1) return D3DERR_NOTAVAILABLE;
        return D3D_OK;
    }

    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE, D3DFORMAT surfaceFormat, BOOL,
                                       D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) override {
        // Sample counts above 16 are invalid before the settings array is indexed with them.
        if (adapter != 0 || static_cast<DWORD>(multiSample) > 16) return D3DERR_INVALIDCALL;
        const HeadlessAdapterSettings& s = HeadlessSettings();
        bool surfaceOk = BackBufferFormat(surfaceFormat) || Contains(s.depthFormats, surfaceFormat);
        // No multisampling always reports one level. With the defaults, 4 samples on X8R8G8B8
        // gives 3 levels and D3D_OK, while 6 samples reads 0 and returns NOTAVAILABLE with
        // *qualityLevels set to 0.
        DWORD levels = multiSample == D3DMULTISAMPLE_NONE ? 1 : s.multiSampleQualities[multiSample];
        if (!surfaceOk || levels == 0) {
            if (qualityLevels != nullptr) *qualityLevels = 0;
            return D3DERR_NOTAVAILABLE;
        }
        if (qualityLevels != nullptr) *qualityLevels = levels;
        return D3D_OK;
    }

    // Only the depth format is checked; the adapter, render-target and display formats do not
    // matter.
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT depthFormat) override {
        if (adapter != 0) return D3DERR_INVALIDCALL;
        return Contains(HeadlessSettings().depthFormats, depthFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
        if (adapter != 0 || caps == nullptr) return D3DERR_INVALIDCALL;
        *caps = HeadlessSettings().caps;
        // The stored caps are handed out for any device type, with DeviceType and AdapterOrdinal
        // overwritten to echo what was asked.
        caps->DeviceType = type;
        caps->AdapterOrdinal = adapter;
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice9** device) override {
        if (device == nullptr) return D3DERR_INVALIDCALL;
        *device = nullptr;
        if (adapter != 0 || params == nullptr) return D3DERR_INVALIDCALL;
        {
            std::lock_guard lock(gSettingsMutex);
            HeadlessAdapterSettings& s = HeadlessSettings();
            // Each call that reaches here uses up one injected failure: with createDeviceFailures
            // at 2, the next two calls return createDeviceError and the third goes on. The counter
            // is taken before parameters are checked, so even an invalid call uses one up.
            if (s.createDeviceFailures > 0) {
                --s.createDeviceFailures;
                return s.createDeviceError;
            }
        }
        // Either a focus window or a device window is needed; neither is ever looked into.
        if (focusWindow == nullptr && params->hDeviceWindow == nullptr) return D3DERR_INVALIDCALL;
        // Completion works on a copy and is written back only on success, so a rejected call
        // leaves the caller's parameters as they were.
        D3DPRESENT_PARAMETERS completed = *params;
        if (HRESULT hr = CompletePresentParameters(completed); FAILED(hr)) return hr;
        *params = completed;
        D3DCAPS9 caps{};
        // The result is not checked: with adapter 0 and a non-null output, GetDeviceCaps always
        // succeeds. The behaviour flags passed to CreateDevice play no part.
        GetDeviceCaps(adapter, type, &caps);
        *device = new HeadlessDevice(this, completed, caps);
        return D3D_OK;
    }

private:
    ~HeadlessDirect3D() override = default;
};

}  // namespace

HeadlessAdapterSettings& HeadlessSettings() {
    // Built from DefaultSettings on first use and then edited in place by tests.
    static HeadlessAdapterSettings settings = DefaultSettings();
    return settings;
}

// Restores every default and forgets the last leak report, both under the lock.
void ResetHeadlessSettings() {
    std::lock_guard lock(gSettingsMutex);
    HeadlessSettings() = DefaultSettings();
    LastLeakReport().clear();
}

std::vector<std::string> HeadlessLastLeakReport() {
    std::lock_guard lock(gSettingsMutex);
    // Returns a copy made under the lock, so later reports do not change what the caller holds.
    return LastLeakReport();
}

void StoreLeakReport(std::vector<std::string> report) {
    std::lock_guard lock(gSettingsMutex);
    // The debug runtime's habit: name what was leaked when the device goes.
    if (!report.empty() && HeadlessSettings().printLeaks) {
        std::fprintf(stderr, "Direct3D device released with %zu objects alive:\n", report.size());
        for (const std::string& line : report) std::fprintf(stderr, "  %s\n", line.c_str());
    }
    LastLeakReport() = std::move(report);
}

HRESULT CompletePresentParameters(D3DPRESENT_PARAMETERS& p) {
    const HeadlessAdapterSettings& s = HeadlessSettings();
    // Up to three back buffers are accepted, and 0 means one.
    if (p.BackBufferCount > 3) return D3DERR_INVALIDCALL;
    if (p.BackBufferCount == 0) p.BackBufferCount = 1;
    // DISCARD, FLIP and COPY lie in this range, so all three pass; anything outside it is invalid.
    if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
    if (p.Windowed) {
        // Windowed devices may not ask for a refresh rate; a zero size takes the settings' window
        // size (1280x720 by default) and an unknown format takes the desktop format.
        if (p.FullScreen_RefreshRateInHz != 0) return D3DERR_INVALIDCALL;
        if (p.BackBufferWidth == 0) p.BackBufferWidth = s.windowWidth;
        if (p.BackBufferHeight == 0) p.BackBufferHeight = s.windowHeight;
        if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = s.desktopMode.Format;
    } else {
        // Full-screen sizes must match a listed mode, with refresh rate 0 matching any rate: with
        // the defaults, 1280x720 at 75 Hz passes and at 85 Hz fails. The format is not filled in
        // here, so an unknown full-screen format is refused just below.
        bool listed = std::any_of(s.modes.begin(), s.modes.end(), [&](const D3DDISPLAYMODE& m) {
            return m.Width == p.BackBufferWidth && m.Height == p.BackBufferHeight &&
                   (p.FullScreen_RefreshRateInHz == 0 || m.RefreshRate == p.FullScreen_RefreshRateInHz);
        });
        if (!listed) return D3DERR_INVALIDCALL;
    }
    if (!BackBufferFormat(p.BackBufferFormat) || p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
        return D3DERR_INVALIDCALL;
    }
    if (static_cast<DWORD>(p.MultiSampleType) > 16) return D3DERR_INVALIDCALL;
    if (p.MultiSampleType == D3DMULTISAMPLE_NONE) {
        if (p.MultiSampleQuality != 0) return D3DERR_INVALIDCALL;
    } else {
        DWORD levels = s.multiSampleQualities[p.MultiSampleType];
        // Multisampled back buffers can only be discarded on present.
        if (levels == 0 || p.MultiSampleQuality >= levels || p.SwapEffect != D3DSWAPEFFECT_DISCARD) {
            return D3DERR_INVALIDCALL;
        }
    }
    // The auto depth format is checked only when auto depth is enabled.
    if (p.EnableAutoDepthStencil && !Contains(s.depthFormats, p.AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

IDirect3D9* Direct3DCreate9(UINT) {
    // The SDK version argument is ignored; createFails makes creation return null as a failed
    // creation would.
    if (HeadlessSettings().createFails) return nullptr;
    return new HeadlessDirect3D();
}

// The dynamic_cast gives null for any device that is not a HeadlessDevice, so callers must check
// the result.
HeadlessDeviceControl* HeadlessControl(IDirect3DDevice9* device) { return dynamic_cast<HeadlessDevice*>(device); }

IDirect3DDevice9* CreateHeadlessWindowedDevice(IDirect3D9* d3d, UINT width, UINT height, bool depthBuffer) {
    if (!d3d) return nullptr;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = 1;
    pp.EnableAutoDepthStencil = depthBuffer ? 1 : 0;
    // D24X8 is in the default depth list, so these parameters pass completion unless the settings
    // are changed.
    pp.AutoDepthStencilFormat = depthBuffer ? D3DFMT_D24X8 : D3DFMT_UNKNOWN;
    // Only named, never looked into.
    static int window;
    IDirect3DDevice9* made = nullptr;
    // The fake window goes in as the focus window while hDeviceWindow stays null, which satisfies
    // the either-window check.
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, reinterpret_cast<HWND>(&window),
                                 D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &made)))
        return nullptr;
    return made;
}

bool HeadlessReadSurface(IDirect3DSurface9* surface, HeadlessSurfaceBytes* out) {
    HeadlessSurface* headless = AsHeadless(surface);
    // Returns false for a surface AsHeadless does not accept or for a null output; otherwise it
    // copies out the description, pitch, row count and bytes.
    if (headless == nullptr || out == nullptr) return false;
    out->desc = headless->Desc();
    out->pitch = headless->Pitch();
    out->rows = headless->Rows();
    out->bytes = headless->Bytes();
    return true;
}

std::vector<BYTE> HeadlessReadBuffer(IDirect3DVertexBuffer9* buffer) {
    auto* headless = dynamic_cast<HeadlessVertexBuffer*>(buffer);
    // A buffer that is not headless gives an empty vector, so an empty result can also mean a
    // foreign buffer.
    return headless != nullptr ? headless->Store().Bytes() : std::vector<BYTE>{};
}

std::vector<BYTE> HeadlessReadBuffer(IDirect3DIndexBuffer9* buffer) {
    auto* headless = dynamic_cast<HeadlessIndexBuffer*>(buffer);
    return headless != nullptr ? headless->Store().Bytes() : std::vector<BYTE>{};
}

// ---- names ----

const char* D3DCallName(D3DCall call) {
    // Each entry in SKERROW_D3D_LOGGED_CALLS expands to one case returning the call's name as
    // text; any value not in that list falls through to "?".
    switch (call) {
#define SKERROW_D3D_CALL_NAME(name) \
    case D3DCall::name:             \
        return #name;
        SKERROW_D3D_LOGGED_CALLS(SKERROW_D3D_CALL_NAME)
#undef SKERROW_D3D_CALL_NAME
    }
    return "?";
}

std::string D3DFormatName(D3DFORMAT format) {
    // Listed formats print as their name without the D3DFMT_ prefix; any other value, such as an
    // unlisted FourCC code, prints as its number in decimal.
    switch (format) {
#define SKERROW_FORMAT_NAME(name) \
    case D3DFMT_##name:           \
        return #name;
        SKERROW_FORMAT_NAME(UNKNOWN)
        SKERROW_FORMAT_NAME(R8G8B8)
        SKERROW_FORMAT_NAME(A8R8G8B8)
        SKERROW_FORMAT_NAME(X8R8G8B8)
        SKERROW_FORMAT_NAME(R5G6B5)
        SKERROW_FORMAT_NAME(X1R5G5B5)
        SKERROW_FORMAT_NAME(A1R5G5B5)
        SKERROW_FORMAT_NAME(A4R4G4B4)
        SKERROW_FORMAT_NAME(A8)
        SKERROW_FORMAT_NAME(A8B8G8R8)
        SKERROW_FORMAT_NAME(X8B8G8R8)
        SKERROW_FORMAT_NAME(L8)
        SKERROW_FORMAT_NAME(A8L8)
        SKERROW_FORMAT_NAME(D16_LOCKABLE)
        SKERROW_FORMAT_NAME(D32)
        SKERROW_FORMAT_NAME(D24S8)
        SKERROW_FORMAT_NAME(D24X8)
        SKERROW_FORMAT_NAME(D16)
        SKERROW_FORMAT_NAME(D32F_LOCKABLE)
        SKERROW_FORMAT_NAME(INDEX16)
        SKERROW_FORMAT_NAME(INDEX32)
        SKERROW_FORMAT_NAME(R16F)
        SKERROW_FORMAT_NAME(G16R16F)
        SKERROW_FORMAT_NAME(A16B16G16R16F)
        SKERROW_FORMAT_NAME(R32F)
        SKERROW_FORMAT_NAME(G32R32F)
        SKERROW_FORMAT_NAME(A32B32G32R32F)
        SKERROW_FORMAT_NAME(DXT1)
        SKERROW_FORMAT_NAME(DXT2)
        SKERROW_FORMAT_NAME(DXT3)
        SKERROW_FORMAT_NAME(DXT4)
        SKERROW_FORMAT_NAME(DXT5)
#undef SKERROW_FORMAT_NAME
        default:
            return std::to_string(static_cast<DWORD>(format));
    }
}

namespace {

const char* PrimitiveName(D3DPRIMITIVETYPE type) {
    switch (type) {
        case D3DPT_POINTLIST:
            return "POINTLIST";
        case D3DPT_LINELIST:
            return "LINELIST";
        case D3DPT_LINESTRIP:
            return "LINESTRIP";
        case D3DPT_TRIANGLELIST:
            return "TRIANGLELIST";
        case D3DPT_TRIANGLESTRIP:
            return "TRIANGLESTRIP";
        case D3DPT_TRIANGLEFAN:
            return "TRIANGLEFAN";
    }
    // Reached for any primitive type not in the switch.
    return "?";
}

}  // namespace

// Starts from the call name and appends only the record fields that the call kind uses, since the
// same fields carry different things per call: SetRenderState with index 7 and value 1 becomes
// "SetRenderState 7 1". snprintf keeps each addition within the 160-byte buffer, cutting it short
// if longer.
std::string DescribeCall(const D3DCallRecord& r) {
    std::string text = D3DCallName(r.call);
    char buffer[160];
    switch (r.call) {
        case D3DCall::SetRenderState:
            std::snprintf(buffer, sizeof buffer, " %u %u", r.index, r.value);
            text += buffer;
            break;
        case D3DCall::SetFVF:
            std::snprintf(buffer, sizeof buffer, " 0x%x", r.value);
            text += buffer;
            break;
        case D3DCall::SetSamplerState:
        case D3DCall::SetTextureStageState:
            std::snprintf(buffer, sizeof buffer, " %u %u %u", r.index, r.state, r.value);
            text += buffer;
            break;
        case D3DCall::SetVertexShaderConstantF:
        case D3DCall::SetPixelShaderConstantF:
        case D3DCall::SetVertexShaderConstantI:
        case D3DCall::SetPixelShaderConstantI:
        case D3DCall::SetVertexShaderConstantB:
        case D3DCall::SetPixelShaderConstantB:
            std::snprintf(buffer, sizeof buffer, " c%u x%u", r.index, r.value);
            text += buffer;
            break;
        case D3DCall::SetTexture:
        case D3DCall::SetRenderTarget:
        case D3DCall::SetTransform:
        case D3DCall::SetClipPlane:
            // Transforms and clip planes are recorded as floats rather than an object, so either
            // one being present marks the call as not null.
            std::snprintf(buffer, sizeof buffer, " %u%s", r.index,
                          r.object == nullptr && r.floats.empty() ? " null" : "");
            text += buffer;
            break;
        case D3DCall::SetStreamSource:
            // For streams, state carries the offset and value the stride.
            std::snprintf(buffer, sizeof buffer, " %u%s offset %u stride %u", r.index,
                          r.object == nullptr ? " null" : "", r.state, r.value);
            text += buffer;
            break;
        case D3DCall::Clear:
            // Colour is in value2 and the stencil value in index; z comes from floats[0], or
            // prints as 0 when no float was recorded.
            std::snprintf(buffer, sizeof buffer, " flags %u colour 0x%08x z %g stencil %u", r.value, r.value2,
                          r.floats.empty() ? 0.0 : static_cast<double>(r.floats[0]), r.index);
            text += buffer;
            break;
        case D3DCall::DrawPrimitive:
        case D3DCall::DrawIndexedPrimitive:
        case D3DCall::DrawPrimitiveUP:
        case D3DCall::DrawIndexedPrimitiveUP:
            std::snprintf(buffer, sizeof buffer, " %s x%u stride %u", PrimitiveName(r.draw.type), r.draw.primitiveCount,
                          r.draw.stride);
            text += buffer;
            break;
        case D3DCall::Reset:
            // value and value2 hold the new back-buffer width and height, giving text such as
            // "Reset 800x600".
            std::snprintf(buffer, sizeof buffer, " %ux%u", r.value, r.value2);
            text += buffer;
            break;
        default:
            // Of the remaining calls, only these unbinding ones mark a null argument; every other
            // call is named alone.
            if (r.object == nullptr && (r.call == D3DCall::SetVertexShader || r.call == D3DCall::SetPixelShader ||
                                        r.call == D3DCall::SetVertexDeclaration || r.call == D3DCall::SetIndices ||
                                        r.call == D3DCall::SetDepthStencilSurface)) {
                text += " null";
            }
            break;
    }
    return text;
}
