#pragma once

// Controls of the headless graphics device: the adapter the tests describe, the call log the device
// writes, fault injection, and read access to what resources hold.
//
// The device draws nothing. It keeps every state, constant and binding, gives resources real memory,
// checks calls the way the runtime does (draws outside a scene, ranges past the end of a buffer,
// indices outside the declared vertex range, Reset with default-pool resources alive, ...) and appends a
// record of each state change, draw, clear, scene bracket and present to its log. It is safe to call
// from several threads at once, as a multithreaded device is.

#include "platform/d3d/D3D9.h"

#include <array>
#include <string>
#include <vector>

// ---- the adapter ----

// Process-wide; read by Direct3DCreate9 and by the objects it makes at the time of each call. Change
// them before the code under test runs, not while it runs on other threads.
struct HeadlessAdapterSettings {
    bool createFails = false;           // Direct3DCreate9 returns null
    D3DDISPLAYMODE desktopMode{};       // what GetAdapterDisplayMode reports
    std::vector<D3DDISPLAYMODE> modes;  // in adapter order; each is listed under its own format
    D3DCAPS9 caps{};
    std::vector<D3DFORMAT> depthFormats;         // usable for depth-stencil surfaces
    std::vector<D3DFORMAT> depthTextureFormats;  // usable for textures with D3DUSAGE_DEPTHSTENCIL
    // Quality levels per multisample type (index 2..16); 0 = type not supported. Type 0 always has 1.
    std::array<DWORD, 17> multiSampleQualities{};
    UINT windowWidth = 0, windowHeight = 0;  // back-buffer size of a windowed device that asks for 0 x 0
    int createDeviceFailures = 0;            // CreateDevice fails this many times, then succeeds
    HRESULT createDeviceError = D3DERR_NOTAVAILABLE;
    int queryBusyPolls = 0;  // an issued query answers S_FALSE this many times first
    bool printLeaks = true;  // report resources alive at device release on stderr
};

// Defaults: desktop 1920x1080 X8R8G8B8 at 60 Hz; a handful of modes from 800x600 to 1920x1080; shader
// model 3.0 caps; depth formats D24S8, D24X8, D16; multisample 2, 4 and 8 with 2, 3 and 1 levels;
// windowed back buffer 1280x720.
HeadlessAdapterSettings& HeadlessSettings();
void ResetHeadlessSettings();

// The resources (and extra references to the back buffer or automatic depth surface) that were alive
// when the most recently destroyed device went away, one description each; empty when none were.
std::vector<std::string> HeadlessLastLeakReport();

// ---- the call log ----

// Every logged call, with what each record field holds for it.
// clang-format off
#define SKERROW_D3D_LOGGED_CALLS(X)                                                                     \
    X(SetRenderState)           /* index state, value */                                                \
    X(SetSamplerState)          /* index sampler, state, value */                                       \
    X(SetTextureStageState)     /* index stage, state, value */                                         \
    X(SetTexture)               /* index stage, object texture */                                       \
    X(SetVertexDeclaration)     /* object declaration */                                                \
    X(SetFVF)                   /* value fvf */                                                         \
    X(SetVertexShader)          /* object shader */                                                     \
    X(SetPixelShader)           /* object shader */                                                     \
    X(SetVertexShaderConstantF) /* index first register, value count, floats 4 per register */          \
    X(SetVertexShaderConstantI) /* index first register, value count, ints 4 per register */            \
    X(SetVertexShaderConstantB) /* index first register, value count, ints one per register */          \
    X(SetPixelShaderConstantF)  /* as for the vertex shader */                                          \
    X(SetPixelShaderConstantI)                                                                          \
    X(SetPixelShaderConstantB)                                                                          \
    X(SetStreamSource)          /* index stream, object buffer, value stride, state offset */           \
    X(SetIndices)               /* object index buffer */                                               \
    X(SetTransform)             /* index transform state, floats 16 */                                  \
    X(SetClipPlane)             /* index plane, floats 4 */                                             \
    X(SetViewport)              /* floats X, Y, Width, Height, MinZ, MaxZ */                            \
    X(SetScissorRect)           /* ints left, top, right, bottom */                                     \
    X(SetRenderTarget)          /* index, object surface */                                             \
    X(SetDepthStencilSurface)   /* object surface (null unbinds) */                                     \
    X(Clear)                    /* value flags, value2 colour, index stencil, state rect count, floats z */ \
    X(BeginScene)                                                                                       \
    X(EndScene)                                                                                         \
    X(Present)                                                                                          \
    X(DrawPrimitive)            /* draw */                                                              \
    X(DrawIndexedPrimitive)     /* draw */                                                              \
    X(DrawPrimitiveUP)          /* draw, with the vertex bytes */                                       \
    X(DrawIndexedPrimitiveUP)   /* draw, with the vertex and index bytes */                             \
    X(StretchRect)              /* object source, object2 destination, value filter */                  \
    X(GetRenderTargetData)      /* object source, object2 destination */                                \
    X(Reset)                    /* value width, value2 height */
// clang-format on

enum class D3DCall : std::uint8_t {
#define SKERROW_D3D_CALL_ENUM(name) name,
    SKERROW_D3D_LOGGED_CALLS(SKERROW_D3D_CALL_ENUM)
#undef SKERROW_D3D_CALL_ENUM
};

const char* D3DCallName(D3DCall call);
// "A8R8G8B8", "DXT1", ... or the number for a format without a name here.
std::string D3DFormatName(D3DFORMAT format);

// What a draw call used. Object pointers identify what was bound; they are not references and may
// point at objects that are gone by the time a test reads the record.
struct D3DDrawState {
    D3DPRIMITIVETYPE type = D3DPT_POINTLIST;
    UINT primitiveCount = 0;
    UINT vertexCount = 0;     // vertices the primitives use (indices, for indexed draws)
    UINT startVertex = 0;     // DrawPrimitive
    INT baseVertexIndex = 0;  // indexed draws
    UINT minVertexIndex = 0;
    UINT numVertices = 0;
    UINT startIndex = 0;
    UINT stride = 0;  // stream 0 stride, or the stride given to a user-pointer draw
    IDirect3DVertexDeclaration9* declaration = nullptr;
    DWORD fvf = 0;
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    std::array<IDirect3DBaseTexture9*, 8> textures{};
    IDirect3DVertexBuffer9* stream0 = nullptr;
    UINT stream0Offset = 0;
    IDirect3DIndexBuffer9* indices = nullptr;
    IDirect3DSurface9* renderTarget = nullptr;
    std::vector<BYTE> vertexData;  // user-pointer draws: vertices 0 .. last used, stride apart
    std::vector<BYTE> indexData;   // indexed user-pointer draws
    D3DFORMAT indexFormat = D3DFMT_UNKNOWN;

    bool operator==(const D3DDrawState&) const = default;
};

struct D3DCallRecord {
    D3DCall call = D3DCall::Present;
    DWORD index = 0;
    DWORD state = 0;
    DWORD value = 0;
    DWORD value2 = 0;
    const void* object = nullptr;
    const void* object2 = nullptr;
    std::vector<float> floats;
    std::vector<int> ints;
    D3DDrawState draw;  // draw calls only

    bool operator==(const D3DCallRecord&) const = default;
};

// One line such as "SetRenderState 7 1" or "DrawPrimitiveUP LINELIST x3 stride 16", for messages.
std::string DescribeCall(const D3DCallRecord& record);

// ---- the device ----

enum class HeadlessDeviceState { Operational, Lost, NotReset };

// Test controls of a device made by the headless Direct3DCreate9.
class HeadlessDeviceControl {
public:
    // A device starts recording as HeadlessRecordNewDevices last said (off in the program).
    virtual void SetLogging(bool on) = 0;
    virtual std::vector<D3DCallRecord> Log() const = 0;
    virtual std::vector<D3DCallRecord> TakeLog() = 0;
    virtual void ClearLog() = 0;

    // Lost: Present and TestCooperativeLevel answer D3DERR_DEVICELOST and Reset fails with it.
    // NotReset: TestCooperativeLevel answers D3DERR_DEVICENOTRESET and Reset may succeed.
    // A Reset that fails makes a working device Lost and leaves a NotReset one NotReset. A device lost that
    // way (no focus change keeps it lost) takes the next Reset, and its next TestCooperativeLevel answers
    // D3DERR_DEVICELOST once and moves it to NotReset. SetDeviceState ends such a loss.
    virtual void SetDeviceState(HeadlessDeviceState state) = 0;
    virtual HeadlessDeviceState DeviceState() const = 0;
    // The next count buffer Lock or surface LockRect calls of this device's resources fail.
    virtual void FailLocks(int count) = 0;
    // While set, creating a texture, render target or depth surface of this format fails with
    // D3DERR_OUTOFVIDEOMEMORY (the device's own refusals are unchanged).
    virtual void FailCreation(D3DFORMAT format, bool fail) = 0;
    // Descriptions of the resources of this device that are alive now.
    virtual std::vector<std::string> LiveResources() const = 0;
    virtual UINT PresentCount() const = 0;

protected:
    ~HeadlessDeviceControl() = default;
};

// Whether devices made from now on record their call log. Off by default: the running program must not grow
// a log nobody reads (a frame appends thousands of records). The test suites turn it on before any test runs;
// a tool or benchmark that reads logs turns it on itself.
void HeadlessRecordNewDevices(bool on);

// The controls of a device, or null when it is not a headless device.
HeadlessDeviceControl* HeadlessControl(IDirect3DDevice9* device);

// A windowed device for tests, tools and benchmarks: an X8R8G8B8 back buffer of the given size, discarded
// on present, with a D24X8 automatic depth buffer when asked, on a window the device never looks into.
// Null when the adapter refuses (the failures tests inject).
IDirect3DDevice9* CreateHeadlessWindowedDevice(IDirect3D9* d3d, UINT width, UINT height, bool depthBuffer);

// Bytes a surface holds, lockable or not: rows of pitch bytes (rows of blocks for compressed formats).
struct HeadlessSurfaceBytes {
    D3DSURFACE_DESC desc{};
    UINT pitch = 0;
    UINT rows = 0;
    std::vector<BYTE> bytes;
};
bool HeadlessReadSurface(IDirect3DSurface9* surface, HeadlessSurfaceBytes* out);
// Bytes of a buffer outside any lock.
std::vector<BYTE> HeadlessReadBuffer(IDirect3DVertexBuffer9* buffer);
std::vector<BYTE> HeadlessReadBuffer(IDirect3DIndexBuffer9* buffer);
