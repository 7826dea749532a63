#include "platform/d3d/HeadlessDevice.h"

#include <algorithm>
#include <cstdio>

namespace {

std::mutex gSettingsMutex;  // guards the failure counter that CreateDevice uses up, and the leak report

HeadlessAdapterSettings DefaultSettings() {
    HeadlessAdapterSettings s;
    s.desktopMode = {1920, 1080, 60, D3DFMT_X8R8G8B8};
    const UINT sizes[][2] = {{800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1600, 900}, {1920, 1080}};
    for (const auto& size : sizes) {
        s.modes.push_back({size[0], size[1], 60, D3DFMT_X8R8G8B8});
        s.modes.push_back({size[0], size[1], 75, D3DFMT_X8R8G8B8});
    }
    D3DCAPS9& c = s.caps;
    c.DeviceType = D3DDEVTYPE_HAL;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO | D3DPRESENT_INTERVAL_IMMEDIATE;
    c.MaxTextureWidth = c.MaxTextureHeight = 8192;
    c.MaxTextureAspectRatio = 8192;
    c.MaxAnisotropy = 16;
    c.MaxTextureBlendStages = 8;
    c.MaxSimultaneousTextures = 8;
    c.MaxUserClipPlanes = 6;
    c.MaxPrimitiveCount = 0xFFFFF;
    c.MaxVertexIndex = 0xFFFFFF;
    c.MaxStreams = 16;
    c.MaxStreamStride = 508;
    c.VertexShaderVersion = D3DVS_VERSION(3, 0);
    c.MaxVertexShaderConst = 256;
    c.PixelShaderVersion = D3DPS_VERSION(3, 0);
    c.PixelShader1xMaxValue = 65504.0f;
    c.MaxPointSize = 8192.0f;
    c.NumSimultaneousRTs = 4;
    c.MaxVShaderInstructionsExecuted = 65535;
    c.MaxPShaderInstructionsExecuted = 65535;
    s.depthFormats = {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16};
    s.multiSampleQualities[2] = 2;
    s.multiSampleQualities[4] = 3;
    s.multiSampleQualities[8] = 1;
    s.windowWidth = 1280;
    s.windowHeight = 720;
    return s;
}

std::vector<std::string>& LastLeakReport() {
    static std::vector<std::string> report;
    return report;
}

bool Contains(const std::vector<D3DFORMAT>& list, D3DFORMAT format) {
    return std::find(list.begin(), list.end(), format) != list.end();
}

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

    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT backBufferFormat, BOOL) override {
        if (adapter != 0) return D3DERR_INVALIDCALL;
        return BackBufferFormat(backBufferFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE resourceType,
                              D3DFORMAT checkFormat) override {
        if (adapter != 0) return D3DERR_INVALIDCALL;
        const HeadlessAdapterSettings& s = HeadlessSettings();
        if ((usage & D3DUSAGE_DEPTHSTENCIL) != 0) {
            const auto& list = resourceType == D3DRTYPE_SURFACE ? s.depthFormats : s.depthTextureFormats;
            return Contains(list, checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
        }
        FormatLayout layout = LayoutOf(checkFormat);
        if (layout.blockBytes == 0 || IsDepthFormat(checkFormat)) return D3DERR_NOTAVAILABLE;
        if ((usage & D3DUSAGE_RENDERTARGET) != 0 && layout.blockSize != 1) return D3DERR_NOTAVAILABLE;
        return D3D_OK;
    }

    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE, D3DFORMAT surfaceFormat, BOOL,
                                       D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) override {
        if (adapter != 0 || static_cast<DWORD>(multiSample) > 16) return D3DERR_INVALIDCALL;
        const HeadlessAdapterSettings& s = HeadlessSettings();
        bool surfaceOk = BackBufferFormat(surfaceFormat) || Contains(s.depthFormats, surfaceFormat);
        DWORD levels = multiSample == D3DMULTISAMPLE_NONE ? 1 : s.multiSampleQualities[multiSample];
        if (!surfaceOk || levels == 0) {
            if (qualityLevels != nullptr) *qualityLevels = 0;
            return D3DERR_NOTAVAILABLE;
        }
        if (qualityLevels != nullptr) *qualityLevels = levels;
        return D3D_OK;
    }

    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT depthFormat) override {
        if (adapter != 0) return D3DERR_INVALIDCALL;
        return Contains(HeadlessSettings().depthFormats, depthFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
        if (adapter != 0 || caps == nullptr) return D3DERR_INVALIDCALL;
        *caps = HeadlessSettings().caps;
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
            if (s.createDeviceFailures > 0) {
                --s.createDeviceFailures;
                return s.createDeviceError;
            }
        }
        if (focusWindow == nullptr && params->hDeviceWindow == nullptr) return D3DERR_INVALIDCALL;
        D3DPRESENT_PARAMETERS completed = *params;
        if (HRESULT hr = CompletePresentParameters(completed); FAILED(hr)) return hr;
        *params = completed;
        D3DCAPS9 caps{};
        GetDeviceCaps(adapter, type, &caps);
        *device = new HeadlessDevice(this, completed, caps);
        return D3D_OK;
    }

private:
    ~HeadlessDirect3D() override = default;
};

}  // namespace

HeadlessAdapterSettings& HeadlessSettings() {
    static HeadlessAdapterSettings settings = DefaultSettings();
    return settings;
}

void ResetHeadlessSettings() {
    std::lock_guard lock(gSettingsMutex);
    HeadlessSettings() = DefaultSettings();
    LastLeakReport().clear();
}

std::vector<std::string> HeadlessLastLeakReport() {
    std::lock_guard lock(gSettingsMutex);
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
    if (p.BackBufferCount > 3) return D3DERR_INVALIDCALL;
    if (p.BackBufferCount == 0) p.BackBufferCount = 1;
    if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
    if (p.Windowed) {
        if (p.FullScreen_RefreshRateInHz != 0) return D3DERR_INVALIDCALL;
        if (p.BackBufferWidth == 0) p.BackBufferWidth = s.windowWidth;
        if (p.BackBufferHeight == 0) p.BackBufferHeight = s.windowHeight;
        if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = s.desktopMode.Format;
    } else {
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
    if (p.EnableAutoDepthStencil && !Contains(s.depthFormats, p.AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

IDirect3D9* Direct3DCreate9(UINT) {
    if (HeadlessSettings().createFails) return nullptr;
    return new HeadlessDirect3D();
}

HeadlessDeviceControl* HeadlessControl(IDirect3DDevice9* device) { return dynamic_cast<HeadlessDevice*>(device); }

bool HeadlessReadSurface(IDirect3DSurface9* surface, HeadlessSurfaceBytes* out) {
    HeadlessSurface* headless = AsHeadless(surface);
    if (headless == nullptr || out == nullptr) return false;
    out->desc = headless->Desc();
    out->pitch = headless->Pitch();
    out->rows = headless->Rows();
    out->bytes = headless->Bytes();
    return true;
}

std::vector<BYTE> HeadlessReadBuffer(IDirect3DVertexBuffer9* buffer) {
    auto* headless = dynamic_cast<HeadlessVertexBuffer*>(buffer);
    return headless != nullptr ? headless->Store().Bytes() : std::vector<BYTE>{};
}

std::vector<BYTE> HeadlessReadBuffer(IDirect3DIndexBuffer9* buffer) {
    auto* headless = dynamic_cast<HeadlessIndexBuffer*>(buffer);
    return headless != nullptr ? headless->Store().Bytes() : std::vector<BYTE>{};
}

// ---- names ----

const char* D3DCallName(D3DCall call) {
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
    return "?";
}

}  // namespace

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
            std::snprintf(buffer, sizeof buffer, " %u%s", r.index,
                          r.object == nullptr && r.floats.empty() ? " null" : "");
            text += buffer;
            break;
        case D3DCall::SetStreamSource:
            std::snprintf(buffer, sizeof buffer, " %u%s offset %u stride %u", r.index,
                          r.object == nullptr ? " null" : "", r.state, r.value);
            text += buffer;
            break;
        case D3DCall::Clear:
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
            std::snprintf(buffer, sizeof buffer, " %ux%u", r.value, r.value2);
            text += buffer;
            break;
        default:
            if (r.object == nullptr && (r.call == D3DCall::SetVertexShader || r.call == D3DCall::SetPixelShader ||
                                        r.call == D3DCall::SetVertexDeclaration || r.call == D3DCall::SetIndices ||
                                        r.call == D3DCall::SetDepthStencilSurface)) {
                text += " null";
            }
            break;
    }
    return text;
}
