/*
 * Exercises the headless Direct3D 9 device, which records calls in a log, keeps the states and
 * resources a renderer sets, refuses calls outside the runtime's rules, and mimics device loss and
 * reset. Each test gets a windowed device from the fixture, drives it the way a renderer would,
 * and checks the outcome through HeadlessDeviceControl (call log, live resources, present count,
 * device state, injected lock failures) and free helpers that read back buffers and surfaces.
 * HeadlessSettings holds process-wide knobs such as injected create failures, busy query polls,
 * depth texture formats and caps. The fixture resets those knobs before and after each test and
 * clears printLeaks, so the report of resources alive at release is read through
 * HeadlessLastLeakReport.
 */
#include "platform/d3d/D3D9Headless.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

namespace {

// A non-null handle made from a constant; no real window is created for it.
HWND FakeWindow() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000)); }

// Windowed copy-swap parameters with an automatic D24S8 depth surface. The back buffer size is
// left at 0; a later test treats the resulting windowed back buffer as 1280x720.
D3DPRESENT_PARAMETERS WindowedParams() {
    D3DPRESENT_PARAMETERS p{};
    p.Windowed = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.hDeviceWindow = FakeWindow();
    p.EnableAutoDepthStencil = 1;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    return p;
}

// A vertex shader: version, a comment whose payload holds the end token (it must be skipped, not read as
// the end), one two-operand instruction, the end token.
constexpr std::array<DWORD, 8> kVertexShader = {0xFFFE0300u, 0x0002FFFEu, D3DSIO_END,  0x12345678u,
                                                0x02000001u, 0x800F0000u, 0x90E40000u, D3DSIO_END};
// A pixel shader whose first token is a pixel version token, followed by one instruction with two
// operands and the end token.
constexpr std::array<DWORD, 5> kPixelShader = {0xFFFF0300u, 0x02000001u, 0x800F0800u, 0xA0E40000u, D3DSIO_END};

// Builds an expected log record with only the call kind set; the optional lambda fills the fields
// that call records, and every other field keeps its default.
D3DCallRecord Rec(D3DCall call, const std::function<void(D3DCallRecord&)>& fill = {}) {
    D3DCallRecord record;
    record.call = call;
    if (fill) fill(record);
    return record;
}

// Matches the declaration used in the frame test: a 12-byte position, then a 4-byte colour at
// offset 12, for a stride of 16.
struct PosColor {
    float x, y, z;
    D3DCOLOR color;
};

class HeadlessDevice : public testing::Test {
protected:
    // Settings are reset before the device is created, so every test starts from the defaults. The
    // device is created with D3DCREATE_MULTITHREADED, and the last test in the namespace calls it
    // from two threads.
    void SetUp() override {
        ResetHeadlessSettings();
        HeadlessSettings().printLeaks = false;
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        params = WindowedParams();
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(),
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &params, &device),
                  D3D_OK);
        // A fatal failure in SetUp makes gtest skip the test body, so every body can use device
        // and control without checking them.
        control = HeadlessControl(device);
        ASSERT_NE(control, nullptr);
    }

    // ReleaseDevice may already have released the device and set it to null, hence the null
    // checks; the device goes before the Direct3D object that created it.
    void TearDown() override {
        if (device != nullptr) device->Release();
        if (d3d != nullptr) d3d->Release();
        ResetHeadlessSettings();
    }

    // Drops the fixture's only device reference so a test can check what happens at release.
    // control was obtained for this device, so it is cleared too.
    void ReleaseDevice() {
        device->Release();
        device = nullptr;
        control = nullptr;
    }

    // Helper with managed write-only defaults. It uses EXPECT because ASSERT cannot be used in a
    // function that returns a value; on failure it returns null.
    IDirect3DVertexBuffer9* MakeVertexBuffer(UINT bytes, DWORD usage = D3DUSAGE_WRITEONLY,
                                             D3DPOOL pool = D3DPOOL_MANAGED) {
        IDirect3DVertexBuffer9* vb = nullptr;
        EXPECT_EQ(device->CreateVertexBuffer(bytes, usage, 0, pool, &vb, nullptr), D3D_OK);
        return vb;
    }

    // Fixture state: the Direct3D object, the device created in SetUp, its control interface, and
    // the parameters the device was created with.
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    HeadlessDeviceControl* control = nullptr;
    D3DPRESENT_PARAMETERS params{};
};

// The path a renderer takes for one frame: declaration, buffers filled through Lock, shaders, states and
// constants, an indexed draw and a user-pointer draw, present. The log must hold exactly those calls.
TEST_F(HeadlessDevice, RecordsAFrameAsARendererDrawsIt) {
    // Three elements including the D3DDECL_END marker; GetDeclaration with a null array reports 3,
    // so the count includes the end marker.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        D3DDECL_END(),
    };
    IDirect3DVertexDeclaration9* decl = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), D3D_OK);
    UINT count = 0;
    ASSERT_EQ(decl->GetDeclaration(nullptr, &count), D3D_OK);
    EXPECT_EQ(count, 3u);

    const PosColor quad[4] = {
        {0, 0, 0, 0xffff0000u}, {1, 0, 0, 0xff00ff00u}, {1, 1, 0, 0xff0000ffu}, {0, 1, 0, 0xffffffffu}};
    IDirect3DVertexBuffer9* vb = MakeVertexBuffer(sizeof quad);
    void* bits = nullptr;
    // Offset 0 and size 0 lock the whole buffer.
    ASSERT_EQ(vb->Lock(0, 0, &bits, 0), D3D_OK);
    std::memcpy(bits, quad, sizeof quad);
    ASSERT_EQ(vb->Unlock(), D3D_OK);

    const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(
        device->CreateIndexBuffer(sizeof indices, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
        D3D_OK);
    ASSERT_EQ(ib->Lock(0, 0, &bits, 0), D3D_OK);
    std::memcpy(bits, indices, sizeof indices);
    ASSERT_EQ(ib->Unlock(), D3D_OK);

    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    ASSERT_EQ(device->CreateVertexShader(kVertexShader.data(), &vs), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(kPixelShader.data(), &ps), D3D_OK);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);

    const float worldViewProj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    const float tint[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    const PosColor line[3] = {{0, 0, 0, 0xff000000u}, {2, 0, 0, 0xff000000u}, {2, 2, 0, 0xff000000u}};

    // ClearLog drops the creation and lock calls above, so the log starts at the Clear below.
    control->ClearLog();
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff102030u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR), D3D_OK);
    ASSERT_EQ(device->SetVertexDeclaration(decl), D3D_OK);
    ASSERT_EQ(device->SetVertexShader(vs), D3D_OK);
    ASSERT_EQ(device->SetPixelShader(ps), D3D_OK);
    ASSERT_EQ(device->SetVertexShaderConstantF(0, worldViewProj, 4), D3D_OK);
    ASSERT_EQ(device->SetPixelShaderConstantF(1, tint, 1), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, vb, 0, sizeof(PosColor)), D3D_OK);
    ASSERT_EQ(device->SetIndices(ib), D3D_OK);
    // 4 vertices in range and 2 triangles drawn from the 6 indices.
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_LINESTRIP, 2, line, sizeof(PosColor)), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);

    // The expected draw record: vertexCount 6 is 2 triangles times 3 indices, numVertices is the
    // range passed to the draw, and the bound render target (the back buffer) is part of it.
    D3DDrawState indexed;
    indexed.type = D3DPT_TRIANGLELIST;
    indexed.primitiveCount = 2;
    indexed.vertexCount = 6;
    indexed.numVertices = 4;
    indexed.stride = sizeof(PosColor);
    indexed.declaration = decl;
    indexed.vertexShader = vs;
    indexed.pixelShader = ps;
    indexed.textures[0] = texture;
    indexed.stream0 = vb;
    indexed.indices = ib;
    indexed.renderTarget = backBuffer;
    indexed.indexFormat = D3DFMT_INDEX16;

    // The user-pointer draw record starts as a copy of the indexed one. A line strip of 2 lines
    // has 3 vertices; there is no vertex range, stream 0 or index format; the vertex bytes are
    // copied into the record; the index buffer stays as bound.
    D3DDrawState strip = indexed;
    strip.type = D3DPT_LINESTRIP;
    strip.vertexCount = 3;
    strip.numVertices = 0;
    strip.stream0 = nullptr;
    strip.indexFormat = D3DFMT_UNKNOWN;
    const BYTE* lineBytes = reinterpret_cast<const BYTE*>(line);
    strip.vertexData.assign(lineBytes, lineBytes + sizeof line);

    // Each kind of call fills its own fields. Clear puts its flags in value, the colour in value2
    // and z in floats. SetRenderState uses index and SetSamplerState uses state, so sampler 0
    // leaves index at its default. The constant calls record the register count in value and the
    // floats passed.
    const std::vector<D3DCallRecord> expected = {
        Rec(D3DCall::Clear,
            [](auto& r) {
                r.value = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
                r.value2 = 0xff102030u;
                r.floats = {1.0f};
            }),
        Rec(D3DCall::BeginScene),
        Rec(D3DCall::SetRenderState,
            [](auto& r) {
                r.index = D3DRS_CULLMODE;
                r.value = D3DCULL_NONE;
            }),
        Rec(D3DCall::SetSamplerState,
            [](auto& r) {
                r.state = D3DSAMP_MINFILTER;
                r.value = D3DTEXF_LINEAR;
            }),
        Rec(D3DCall::SetVertexDeclaration, [&](auto& r) { r.object = decl; }),
        Rec(D3DCall::SetVertexShader, [&](auto& r) { r.object = vs; }),
        Rec(D3DCall::SetPixelShader, [&](auto& r) { r.object = ps; }),
        Rec(D3DCall::SetVertexShaderConstantF,
            [&](auto& r) {
                // Start register 0 leaves index at its default; 4 registers of 4 floats give the
                // 16 floats recorded.
                r.value = 4;
                r.floats.assign(worldViewProj, worldViewProj + 16);
            }),
        Rec(D3DCall::SetPixelShaderConstantF,
            [](auto& r) {
                r.index = 1;
                r.value = 1;
                r.floats = {0.5f, 0.25f, 1.0f, 1.0f};
            }),
        Rec(D3DCall::SetTexture, [&](auto& r) { r.object = texture; }),
        Rec(D3DCall::SetStreamSource,
            [&](auto& r) {
                // SetStreamSource records the stride in value and the buffer in object; stream 0
                // and offset 0 match the defaults.
                r.value = sizeof(PosColor);
                r.object = vb;
            }),
        Rec(D3DCall::SetIndices, [&](auto& r) { r.object = ib; }),
        Rec(D3DCall::DrawIndexedPrimitive, [&](auto& r) { r.draw = indexed; }),
        Rec(D3DCall::DrawPrimitiveUP, [&](auto& r) { r.draw = strip; }),
        Rec(D3DCall::EndScene),
        Rec(D3DCall::Present),
    };
    // The log is compared record by record, and DescribeCall prints both sides of a mismatch in
    // readable form.
    std::vector<D3DCallRecord> log = control->TakeLog();
    ASSERT_EQ(log.size(), expected.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i], expected[i]) << "record " << i << ": " << DescribeCall(log[i]) << " vs "
                                       << DescribeCall(expected[i]);
    }
    // Present is counted separately from the log: one frame gives a count of 1.
    EXPECT_EQ(control->PresentCount(), 1u);

    // What was written through Lock is what the buffers hold.
    std::vector<BYTE> vbBytes = HeadlessReadBuffer(vb);
    ASSERT_EQ(vbBytes.size(), sizeof quad);
    EXPECT_EQ(std::memcmp(vbBytes.data(), quad, sizeof quad), 0);
    std::vector<BYTE> ibBytes = HeadlessReadBuffer(ib);
    ASSERT_EQ(ibBytes.size(), sizeof indices);
    EXPECT_EQ(std::memcmp(ibBytes.data(), indices, sizeof indices), 0);

    // The device keeps what it was given: constants read back, and the user-pointer draw unbound stream 0.
    float readBack[16] = {};
    // Constants read back exactly as set: 4 registers, 16 floats.
    ASSERT_EQ(device->GetVertexShaderConstantF(0, readBack, 4), D3D_OK);
    EXPECT_EQ(std::memcmp(readBack, worldViewProj, sizeof readBack), 0);
    DWORD cull = 0;
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_NONE));
    // bound, offset and stride are preset to non-default values so the check shows GetStreamSource
    // overwrote them: after DrawPrimitiveUP, stream 0 holds no buffer and stride 0.
    IDirect3DVertexBuffer9* bound = vb;
    UINT offset = 1, stride = 1;
    ASSERT_EQ(device->GetStreamSource(0, &bound, &offset, &stride), D3D_OK);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(stride, 0u);

    // Releases the reference GetBackBuffer added, then every object this test created.
    for (IUnknown* object : std::initializer_list<IUnknown*>{backBuffer, decl, vb, ib, vs, ps, texture})
        object->Release();
}

TEST_F(HeadlessDevice, LoggingOffKeepsStatesButRecordsNothing) {
    // With logging off, the render state is still stored and BeginScene/EndScene still work, but
    // nothing reaches the log.
    control->SetLogging(false);
    ASSERT_EQ(device->SetRenderState(D3DRS_ZWRITEENABLE, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_TRUE(control->Log().empty());
    DWORD value = 1;
    device->GetRenderState(D3DRS_ZWRITEENABLE, &value);
    EXPECT_EQ(value, 0u);
    control->SetLogging(true);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    // Once logging is back on, the next call is logged: exactly one record.
    EXPECT_EQ(control->Log().size(), 1u);
}

// Resources still alive when the device goes are named; references the device itself held (bindings)
// do not count. A resource outliving its device can still be released safely.
TEST_F(HeadlessDevice, ReportsResourcesAliveAtRelease) {
    IDirect3DTexture9* leaked = nullptr;
    // A level count of 0 asks for the full chain: 64x32 gives 7 levels (64, 32, 16, 8, 4, 2, 1
    // wide), as the report line shows.
    ASSERT_EQ(device->CreateTexture(64, 32, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &leaked, nullptr), D3D_OK);
    IDirect3DVertexBuffer9* bound = MakeVertexBuffer(48);
    ASSERT_EQ(device->SetStreamSource(0, bound, 0, 12), D3D_OK);
    // The stream binding holds the buffer's only remaining reference; the device drops it when it
    // goes.
    EXPECT_EQ(bound->Release(), 1u);  // the binding keeps it alive
    IDirect3DSurface9* kept = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &kept), D3D_OK);

    // Two live resources before release. The report afterwards names only the back buffer and the
    // texture, because the vertex buffer's last reference was the binding.
    EXPECT_EQ(control->LiveResources().size(), 2u);
    ReleaseDevice();
    std::vector<std::string> expected = {"back buffer with 1 references",
                                         "texture 64x32 A8R8G8B8 levels 7 pool MANAGED refs 1"};
    EXPECT_EQ(HeadlessLastLeakReport(), expected);

    // owner is preset to a non-null value. GetDevice on a resource whose device is gone refuses
    // with D3DERR_INVALIDCALL.
    IDirect3DDevice9* owner = reinterpret_cast<IDirect3DDevice9*>(1);
    EXPECT_EQ(leaked->GetDevice(&owner), D3DERR_INVALIDCALL);
    // Release still counts down to 0 after the device is gone.
    EXPECT_EQ(leaked->Release(), 0u);
    EXPECT_EQ(kept->Release(), 0u);
}

TEST_F(HeadlessDevice, CleanReleaseLeavesAnEmptyReport) {
    IDirect3DIndexBuffer9* ib = nullptr;
    // A default-pool buffer released before the device leaves nothing to report, so the report is
    // empty.
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib, nullptr), D3D_OK);
    ib->Release();
    ReleaseDevice();
    EXPECT_TRUE(HeadlessLastLeakReport().empty());
}

// The start-up loop retries device creation; the injected failures are used up one per call.
TEST_F(HeadlessDevice, CreateDeviceFailsTheInjectedNumberOfTimes) {
    // Two queued failures with D3DERR_DEVICELOST: each create call uses up one, so the loop sees
    // lost, lost, then success. The cap of 5 tries ends the loop if that never happens.
    HeadlessSettings().createDeviceFailures = 2;
    HeadlessSettings().createDeviceError = D3DERR_DEVICELOST;
    std::vector<HRESULT> results;
    IDirect3DDevice9* second = nullptr;
    HRESULT hr;
    do {
        D3DPRESENT_PARAMETERS p = WindowedParams();
        // A second device is created next to the fixture's, on the same Direct3D object.
        hr = d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &second);
        results.push_back(hr);
        if (hr == D3DERR_DEVICELOST) {
            // A failed create must leave the out pointer null.
            EXPECT_EQ(second, nullptr);
        }
    } while (hr == D3DERR_DEVICELOST && results.size() < 5);
    EXPECT_EQ(results, (std::vector<HRESULT>{D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3D_OK}));
    ASSERT_NE(second, nullptr);
    second->Release();
}

// Lost, then ready to reset: Reset refuses while default-pool resources live, then restores a device
// with default states.
TEST_F(HeadlessDevice, DeviceLossAndReset) {
    IDirect3DSurface9* target = nullptr;
    // A live default-pool render target is what makes the reset below be refused.
    ASSERT_EQ(device->CreateRenderTarget(64, 64, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &target, nullptr), D3D_OK);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    // In the Lost state, TestCooperativeLevel, Present and Reset all answer D3DERR_DEVICELOST.
    control->SetDeviceState(HeadlessDeviceState::Lost);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS p = WindowedParams();
    EXPECT_EQ(device->Reset(&p), D3DERR_DEVICELOST);

    // In the NotReset state, Reset is refused with D3DERR_INVALIDCALL while the default-pool
    // target lives, and the device stays waiting for a reset.
    control->SetDeviceState(HeadlessDeviceState::NotReset);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);  // the render target is still alive
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    D3DVIEWPORT9 vp{0, 0, 16, 16, 0.0f, 1.0f};
    EXPECT_EQ(device->SetViewport(&vp), D3DERR_INVALIDCALL);  // the failed reset left no render target

    target->Release();
    // With the target released, Reset succeeds and the new render target 0 takes the 640x480
    // back-buffer size. Render states return to their defaults, so cull mode is CCW again instead
    // of the NONE set earlier.
    p.BackBufferWidth = 640;
    p.BackBufferHeight = 480;
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    DWORD cull = 0;
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CCW));
    IDirect3DSurface9* rt = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &rt), D3D_OK);
    D3DSURFACE_DESC desc{};
    rt->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 640u);
    EXPECT_EQ(desc.Height, 480u);
    // GetRenderTarget added a reference, so it is released here.
    rt->Release();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(HeadlessDevice, BufferLocks) {
    // A dynamic default-pool buffer and a static managed one, both 16 bytes and filled with 0x11.
    IDirect3DVertexBuffer9* dynamic = MakeVertexBuffer(16, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT);
    IDirect3DVertexBuffer9* fixed = MakeVertexBuffer(16);
    for (IDirect3DVertexBuffer9* vb : {dynamic, fixed}) {
        void* p = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
        std::memset(p, 0x11, 16);
        vb->Unlock();
    }

    // No-overwrite keeps the bytes in place; a lock of part of the buffer points into it.
    void* p = nullptr;
    // A lock at offset 8 for 4 bytes returns a pointer to byte 8. Bytes 8..11 become 0x22 while
    // bytes 7 and 12 keep 0x11.
    ASSERT_EQ(dynamic->Lock(8, 4, &p, D3DLOCK_NOOVERWRITE), D3D_OK);
    std::memset(p, 0x22, 4);
    dynamic->Unlock();
    std::vector<BYTE> bytes = HeadlessReadBuffer(dynamic);
    EXPECT_EQ(bytes[7], 0x11);
    EXPECT_EQ(bytes[8], 0x22);
    EXPECT_EQ(bytes[12], 0x11);

    // Discard gives a dynamic buffer fresh contents; the old bytes are gone.
    ASSERT_EQ(dynamic->Lock(0, 4, &p, D3DLOCK_DISCARD), D3D_OK);
    dynamic->Unlock();
    bytes = HeadlessReadBuffer(dynamic);
    EXPECT_NE(bytes[0], 0x11);
    EXPECT_NE(bytes[8], 0x22);
    // A buffer that is not dynamic cannot be discarded and keeps its bytes.
    ASSERT_EQ(fixed->Lock(0, 0, &p, D3DLOCK_DISCARD), D3D_OK);
    fixed->Unlock();
    EXPECT_EQ(HeadlessReadBuffer(fixed), std::vector<BYTE>(16, 0x11));

    // Ranges past the end, and unlocks without a lock, are refused.
    struct Range {
        UINT offset, size;
        HRESULT result;
    };
    // For the 16-byte buffer: 0+16 and 16+0 fit. 8+9 ends at 17, and offset 17 starts past the
    // end. Size 0xFFFFFFFF at offset 4 would wrap to 3 in 32-bit unsigned addition, and it is
    // still refused.
    for (Range r : {Range{0, 16, D3D_OK}, Range{16, 0, D3D_OK}, Range{8, 9, D3DERR_INVALIDCALL},
                    Range{17, 0, D3DERR_INVALIDCALL}, Range{4, 0xFFFFFFFFu, D3DERR_INVALIDCALL}}) {
        // The pointer is preset to a non-null value so a refused lock can be seen to write null.
        p = reinterpret_cast<void*>(1);
        EXPECT_EQ(fixed->Lock(r.offset, r.size, &p, 0), r.result) << r.offset << "+" << r.size;
        if (r.result == D3D_OK) {
            fixed->Unlock();
        } else {
            EXPECT_EQ(p, nullptr);
        }
    }
    // An Unlock with no lock outstanding is refused.
    EXPECT_EQ(fixed->Unlock(), D3DERR_INVALIDCALL);

    // Injected failures: the next lock fails with a null pointer, the one after succeeds.
    control->FailLocks(1);
    p = reinterpret_cast<void*>(1);
    EXPECT_EQ(fixed->Lock(0, 0, &p, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(fixed->Lock(0, 0, &p, 0), D3D_OK);
    EXPECT_NE(p, nullptr);
    fixed->Unlock();

    dynamic->Release();
    fixed->Release();
}

TEST_F(HeadlessDevice, SurfaceLayoutPerFormat) {
    struct Row {
        D3DFORMAT format;
        UINT width, height;
        INT pitch;
        UINT rows;
    };
    // For plain formats the pitch is width times bytes per pixel: 10x4=40, 10x2=20, 10x1=10,
    // 7x1=7, and 2x8=16 for the four 16-bit channels. For DXT formats the pitch covers one row of
    // 4x4 blocks and rows counts block rows: DXT3 16 wide is 4 blocks of 16 bytes, 64; DXT5 4x12
    // is one block of 16, 3 rows.
    static const std::array<Row, 12> rows{{
        {D3DFMT_A8R8G8B8, 10, 3, 40, 3},
        {D3DFMT_X8R8G8B8, 10, 3, 40, 3},
        {D3DFMT_R5G6B5, 10, 3, 20, 3},
        {D3DFMT_A4R4G4B4, 10, 3, 20, 3},
        {D3DFMT_L8, 10, 3, 10, 3},
        {D3DFMT_A8, 7, 1, 7, 1},
        {D3DFMT_R32F, 10, 3, 40, 3},
        {D3DFMT_A16B16G16R16F, 2, 2, 16, 2},
        {D3DFMT_D24S8, 10, 3, 40, 3},
        {D3DFMT_DXT1, 16, 8, 32, 2},  // 4 blocks of 8 bytes per row of blocks
        {D3DFMT_DXT3, 16, 8, 64, 2},
        {D3DFMT_DXT5, 4, 12, 16, 3},
    }};
    for (const Row& row : rows) {
        SCOPED_TRACE(D3DFormatName(row.format));
        IDirect3DTexture9* texture = nullptr;
        // One level in the scratch pool for each format in the table, then a lock of the whole
        // level.
        ASSERT_EQ(device->CreateTexture(row.width, row.height, 1, 0, row.format, D3DPOOL_SCRATCH, &texture, nullptr),
                  D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        EXPECT_EQ(locked.Pitch, row.pitch);
        // The whole level is writable: ASan checks the last byte.
        static_cast<BYTE*>(locked.pBits)[static_cast<std::size_t>(row.pitch) * row.rows - 1] = 0xAB;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
        texture->UnlockRect(0);
        texture->Release();
    }
}

TEST_F(HeadlessDevice, TextureLevelsAndRectangleLocks) {
    IDirect3DTexture9* texture = nullptr;
    // A level count of 0 gives the full chain, each side halved and rounded down but never below
    // 1. Level 1 is 5x1, and index 4 is past the last of the 4 levels.
    ASSERT_EQ(device->CreateTexture(10, 3, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 4u);  // 10x3, 5x1, 2x1, 1x1
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(1, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 5u);
    EXPECT_EQ(desc.Height, 1u);
    EXPECT_EQ(texture->GetLevelDesc(4, &desc), D3DERR_INVALIDCALL);

    D3DLOCKED_RECT whole{}, part{};
    // The whole-level pointer is kept to compare offsets. With a pitch of 40, a rectangle starting
    // at (2,1) begins 1 row of 40 bytes plus 2 pixels of 4 bytes in.
    ASSERT_EQ(texture->LockRect(0, &whole, nullptr, D3DLOCK_READONLY), D3D_OK);
    texture->UnlockRect(0);
    RECT r{2, 1, 4, 3};
    ASSERT_EQ(texture->LockRect(0, &part, &r, 0), D3D_OK);
    EXPECT_EQ(static_cast<BYTE*>(part.pBits), static_cast<BYTE*>(whole.pBits) + 40 + 2 * 4);
    texture->UnlockRect(0);
    // Right edge 11 is past the width of 10, so the lock is refused.
    RECT outside{8, 0, 11, 1};
    EXPECT_EQ(texture->LockRect(0, &part, &outside, 0), D3DERR_INVALIDCALL);

    // A level surface shares the texture's count and sees the same bytes.
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    // The level surface adds to the texture's count: 1 for the texture plus 1 for the level, so
    // AddRef returns 3. Releasing the level later leaves the texture's own 1.
    EXPECT_EQ(texture->AddRef(), 3u);
    texture->Release();
    D3DLOCKED_RECT viaSurface{};
    ASSERT_EQ(level->LockRect(&viaSurface, nullptr, 0), D3D_OK);
    // The surface lock returns the same address as the texture's level-0 lock, so both views share
    // one block of pixels.
    EXPECT_EQ(viaSurface.pBits, whole.pBits);
    level->UnlockRect();
    EXPECT_EQ(level->Release(), 1u);
    texture->Release();

    // Compressed textures lock whole blocks.
    IDirect3DTexture9* dxt = nullptr;
    // DXT1 16x16 has a pitch of 4 blocks times 8 = 32 per block row. The rectangle at (4,4) is
    // block row 1, block column 1, so it starts 32 + 8 bytes in. A left edge of 2 is not on a
    // block boundary and is refused.
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &dxt, nullptr), D3D_OK);
    ASSERT_EQ(dxt->LockRect(0, &whole, nullptr, 0), D3D_OK);
    dxt->UnlockRect(0);
    RECT block{4, 4, 8, 8}, misaligned{2, 0, 6, 4};
    ASSERT_EQ(dxt->LockRect(0, &part, &block, 0), D3D_OK);
    EXPECT_EQ(static_cast<BYTE*>(part.pBits), static_cast<BYTE*>(whole.pBits) + 32 + 8);
    dxt->UnlockRect(0);
    EXPECT_EQ(dxt->LockRect(0, &part, &misaligned, 0), D3DERR_INVALIDCALL);
    dxt->Release();

    // Render targets and static default-pool textures live in video memory and cannot be locked.
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(
        device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
        D3D_OK);
    // A default-pool render target cannot be locked, and the render-target usage is refused
    // outright in the managed pool.
    EXPECT_EQ(target->LockRect(0, &whole, nullptr, 0), D3DERR_INVALIDCALL);
    target->Release();
    EXPECT_EQ(
        device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &target, nullptr),
        D3DERR_INVALIDCALL);
    // 16x16 allows 5 levels (16, 8, 4, 2, 1), so 6 is refused, and the refused create leaves the
    // out pointer null.
    EXPECT_EQ(device->CreateTexture(16, 16, 6, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &target, nullptr),
              D3DERR_INVALIDCALL);  // 16x16 has 5 levels
    EXPECT_EQ(target, nullptr);
    // Depth textures only in the formats the adapter offers for them.
    EXPECT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8, D3DPOOL_DEFAULT, &target, nullptr),
              D3DERR_INVALIDCALL);
    HeadlessSettings().depthTextureFormats = {D3DFMT_D24S8};
    ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8, D3DPOOL_DEFAULT, &target, nullptr),
              D3D_OK);
    target->Release();

    IDirect3DCubeTexture9* cube = nullptr;
    // A cube of edge 8 with a full chain has 4 levels (8, 4, 2, 1). Level 3 is 1x1, so its pitch
    // is one A8R8G8B8 pixel, 4 bytes.
    ASSERT_EQ(device->CreateCubeTexture(8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    EXPECT_EQ(cube->GetLevelCount(), 4u);
    EXPECT_EQ(cube->GetType(), D3DRTYPE_CUBETEXTURE);
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 3, &whole, nullptr, 0), D3D_OK);
    EXPECT_EQ(whole.Pitch, 4);
    cube->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 3);
    cube->Release();
}

// Calls the runtime refuses: each must fail and record nothing.
TEST_F(HeadlessDevice, RefusesInvalidDraws) {
    // A position-only declaration with a 12-byte stride, a buffer of 4 vertices, and 6 indices
    // reaching vertex 3.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* decl = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), D3D_OK);
    IDirect3DVertexBuffer9* vb = MakeVertexBuffer(4 * 12);
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
    void* p = nullptr;
    ib->Lock(0, 0, &p, 0);
    const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(p, indices, sizeof indices);
    ib->Unlock();
    const float points[9] = {};

    // Outside a scene.
    device->SetVertexDeclaration(decl);
    device->SetStreamSource(0, vb, 0, 12);
    device->SetIndices(ib);
    // A draw outside BeginScene/EndScene is refused.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);

    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // A nested BeginScene is refused. The log is cleared afterwards, so the emptiness check below
    // covers only the refused calls.
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    control->ClearLog();
    struct Case {
        const char* what;
        HRESULT (*call)(IDirect3DDevice9*);
    };
    // Worked limits with a 4-vertex buffer and 6 indices. Start vertex 2 plus one triangle needs
    // vertices 2..4, one past the end. Indices reach vertex 3 while NumVertices is 3. Start index
    // 3 plus 2 triangles needs 9 indices, more than 6. Base 1 plus 4 vertices ends at 5. A base of
    // -1 falls below the buffer.
    static const Case cases[] = {
        {"past the end of the vertex buffer",
         [](IDirect3DDevice9* d) { return d->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 1); }},
        {"unknown primitive type",
         [](IDirect3DDevice9* d) { return d->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(9), 0, 1); }},
        {"indices outside the vertex range",
         [](IDirect3DDevice9* d) { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2); }},
        {"past the end of the index buffer",
         [](IDirect3DDevice9* d) { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2); }},
        {"vertex range past the end of the vertex buffer",
         [](IDirect3DDevice9* d) { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 0, 2); }},
        {"negative base below the buffer",
         [](IDirect3DDevice9* d) { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, -1, 0, 4, 0, 2); }},
        {"user pointer null", [](IDirect3DDevice9* d) { return d->DrawPrimitiveUP(D3DPT_POINTLIST, 1, nullptr, 12); }},
        {"user indices outside the vertex range",
         [](IDirect3DDevice9* d) {
             // Index 5 is outside the user vertex range of 3, so the draw is refused.
             const std::uint16_t idx[3] = {0, 1, 5};
             const float v[18] = {};
             return d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, idx, D3DFMT_INDEX16, v, 12);
         }},
        {"constant registers past the last",
         [](IDirect3DDevice9* d) {
             float c[8] = {};
             // Start register 255 with a count of 2 runs past the last vertex register.
             return d->SetVertexShaderConstantF(255, c, 2);
         }},
        {"pixel constant registers past the last",
         [](IDirect3DDevice9* d) {
             float c[4] = {};
             // Pixel register 224 is past the last one.
             return d->SetPixelShaderConstantF(224, c, 1);
         }},
        {"sampler number out of range",
         [](IDirect3DDevice9* d) { return d->SetSamplerState(16, D3DSAMP_MINFILTER, 1); }},
        {"render state out of range",
         [](IDirect3DDevice9* d) { return d->SetRenderState(static_cast<D3DRENDERSTATETYPE>(300), 1); }},
        {"present inside a scene", [](IDirect3DDevice9* d) { return d->Present(nullptr, nullptr, nullptr, nullptr); }},
    };
    // Each case must be refused, and the log must stay empty, so a refused call records nothing.
    for (const Case& c : cases) EXPECT_EQ(c.call(device), D3DERR_INVALIDCALL) << c.what;
    EXPECT_TRUE(control->Log().empty());

    // The same draws within range succeed.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 3, points, 12), D3D_OK);
    // Without a declaration or vertex format there is nothing to draw with.
    device->SetVertexDeclaration(nullptr);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 3, points, 12), D3DERR_INVALIDCALL);
    device->SetFVF(D3DFVF_XYZ);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 3, points, 12), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // EndScene with no open scene is refused.
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);

    decl->Release();
    vb->Release();
    ib->Release();
}

// Render-target switching as the radar does it: keep the current targets, draw into a texture level,
// clear it, restore. Clears write real pixels, clipped to the viewport.
TEST_F(HeadlessDevice, ClearsAndCopiesRenderTargets) {
    // A 4x4 render-target texture. The current target and depth surface are saved with added
    // references, restored at the end, and then released.
    IDirect3DTexture9* radar = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &radar, nullptr),
              D3D_OK);
    IDirect3DSurface9 *savedTarget = nullptr, *savedDepth = nullptr, *level = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &savedTarget), D3D_OK);
    ASSERT_EQ(device->GetDepthStencilSurface(&savedDepth), D3D_OK);
    ASSERT_EQ(radar->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
    // The depth surface is unbound, so the z-only clear below has nothing to clear and is refused.
    ASSERT_EQ(device->SetDepthStencilSurface(nullptr), D3D_OK);

    D3DVIEWPORT9 vp{};
    device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 4u);  // a new first target resets the viewport
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);  // no depth surface
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x11223344u, 1.0f, 0), D3D_OK);
    // The rectangle from 2 to 10 is clipped to the 4x4 viewport, so only pixels 2..3 in each
    // direction take the second colour.
    D3DRECT corner{2, 2, 10, 10};
    ASSERT_EQ(device->Clear(1, &corner, D3DCLEAR_TARGET, 0xAABBCCDDu, 1.0f, 0), D3D_OK);

    HeadlessSurfaceBytes pixels;
    ASSERT_TRUE(HeadlessReadSurface(level, &pixels));
    // Reads one 4-byte pixel at row y times the pitch plus x times 4 bytes.
    auto pixel = [&](UINT x, UINT y) {
        DWORD v;
        std::memcpy(&v, pixels.bytes.data() + y * pixels.pitch + x * 4, 4);
        return v;
    };
    EXPECT_EQ(pixel(0, 0), 0x11223344u);
    EXPECT_EQ(pixel(1, 3), 0x11223344u);
    EXPECT_EQ(pixel(2, 2), 0xAABBCCDDu);
    EXPECT_EQ(pixel(3, 3), 0xAABBCCDDu);

    // Copy into an off-screen surface twice the size: each pixel doubles.
    IDirect3DSurface9* big = nullptr;
    // Stretching 4x4 into 8x8 with no filter makes each source pixel cover 2x2: destination (7,7)
    // comes from source (3,3) and (3,3) from (1,1). The X8R8G8B8 target still reads back
    // 0xAABBCCDD, so the bytes are copied unchanged.
    ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, &big, nullptr), D3D_OK);
    ASSERT_EQ(device->StretchRect(level, nullptr, big, nullptr, D3DTEXF_NONE), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(big->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    DWORD copied;
    std::memcpy(&copied, static_cast<BYTE*>(locked.pBits) + 7 * locked.Pitch + 7 * 4, 4);
    EXPECT_EQ(copied, 0xAABBCCDDu);
    std::memcpy(&copied, static_cast<BYTE*>(locked.pBits) + 3 * locked.Pitch + 3 * 4, 4);
    EXPECT_EQ(copied, 0x11223344u);
    big->UnlockRect();
    // A stretch from a surface onto itself is refused.
    EXPECT_EQ(device->StretchRect(level, nullptr, level, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);

    ASSERT_EQ(device->SetRenderTarget(0, savedTarget), D3D_OK);
    ASSERT_EQ(device->SetDepthStencilSurface(savedDepth), D3D_OK);
    // Target 0 cannot be null, and a depth surface is refused as a render target.
    EXPECT_EQ(device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(0, savedDepth), D3DERR_INVALIDCALL);  // not a render target

    // Depth: clearing z alone keeps the stencil bits.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 0.0f, 0x5A), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    ASSERT_TRUE(HeadlessReadSurface(savedDepth, &pixels));
    DWORD depth;
    std::memcpy(&depth, pixels.bytes.data(), 4);
    EXPECT_EQ(depth, 0xFFFFFF5Au);

    for (IUnknown* object : std::initializer_list<IUnknown*>{savedTarget, savedDepth, level, radar, big})
        object->Release();
}

// A whole-surface clear is written only when something reads the pixels: every way of reading them (a
// lock, a stretch or copy into another surface, the test read-back) sees the cleared values, and a stretch
// into part of a target leaves the rest of it alone.
TEST_F(HeadlessDevice, ClearedPixelsReadTheSameWhereverTheyAreRead) {
    // Two render targets, 4x4 and 8x8, and a 4x4 system-memory surface to copy into.
    IDirect3DSurface9 *saved = nullptr, *small = nullptr, *big = nullptr, *copy = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &saved), D3D_OK);
    ASSERT_EQ(device->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, &small, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, &big, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    // Binds the surface as target 0 and clears all of it to one colour.
    auto clear = [&](IDirect3DSurface9* target, D3DCOLOR colour) {
        ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
    };
    // Reads one pixel through the test read-back helper.
    auto read = [](IDirect3DSurface9* surface, UINT x, UINT y) {
        HeadlessSurfaceBytes pixels;
        EXPECT_TRUE(HeadlessReadSurface(surface, &pixels));
        DWORD v = 0;
        std::memcpy(&v, pixels.bytes.data() + y * pixels.pitch + x * 4, 4);
        return v;
    };
    clear(small, 0x11223344u);
    clear(big, 0x55667788u);
    // Stretching into the bottom-right quarter gives (4,4)..(7,7) the small target's colour. (0,0)
    // and (3,7), just left of the quarter, keep the big target's own clear.
    RECT quarter{4, 4, 8, 8};
    ASSERT_EQ(device->StretchRect(small, nullptr, big, &quarter, D3DTEXF_NONE), D3D_OK);
    EXPECT_EQ(read(big, 0, 0), 0x55667788u);
    EXPECT_EQ(read(big, 3, 7), 0x55667788u);
    EXPECT_EQ(read(big, 4, 4), 0x11223344u);
    EXPECT_EQ(read(big, 7, 7), 0x11223344u);

    // A stretch over the whole target, a copy to system memory, and a lock all see the clear.
    ASSERT_EQ(device->StretchRect(small, nullptr, big, nullptr, D3DTEXF_NONE), D3D_OK);
    EXPECT_EQ(read(big, 0, 0), 0x11223344u);
    // GetRenderTargetData copies the whole small target into system memory, and the copy holds the
    // clear as well.
    ASSERT_EQ(device->GetRenderTargetData(small, copy), D3D_OK);
    EXPECT_EQ(read(copy, 3, 3), 0x11223344u);
    clear(small, 0x99AABBCCu);
    D3DLOCKED_RECT locked{};
    // A lock taken after a new clear sees the cleared colour.
    ASSERT_EQ(small->LockRect(&locked, nullptr, 0), D3D_OK);
    DWORD first = 0;
    std::memcpy(&first, static_cast<BYTE*>(locked.pBits) + 3 * locked.Pitch + 3 * 4, 4);
    EXPECT_EQ(first, 0x99AABBCCu);
    // What a lock writes stays: the pending clear was written out before the lock handed the pixels over.
    const DWORD written = 0x01020304u;
    std::memcpy(locked.pBits, &written, 4);
    ASSERT_EQ(small->UnlockRect(), D3D_OK);
    // The 4 bytes written through the lock survive the unlock, while the neighbouring pixel still
    // holds the clear.
    EXPECT_EQ(read(small, 0, 0), written);
    EXPECT_EQ(read(small, 1, 0), 0x99AABBCCu);

    // Target 0 is restored before the saved reference is released.
    ASSERT_EQ(device->SetRenderTarget(0, saved), D3D_OK);
    for (IUnknown* object : std::initializer_list<IUnknown*>{saved, small, big, copy}) object->Release();
}

TEST_F(HeadlessDevice, BindingsHoldReferences) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // Binding to stage 3 adds a reference, so the test's Release returns 1 and the texture lives
    // on through the binding.
    ASSERT_EQ(device->SetTexture(3, texture), D3D_OK);
    EXPECT_EQ(texture->Release(), 1u);
    IDirect3DBaseTexture9* got = nullptr;
    ASSERT_EQ(device->GetTexture(3, &got), D3D_OK);
    EXPECT_EQ(got, texture);  // still alive through the binding
    EXPECT_EQ(got->GetType(), D3DRTYPE_TEXTURE);
    // GetTexture added a reference of its own, which is dropped here.
    got->Release();
    EXPECT_EQ(control->LiveResources().size(), 1u);
    // Unbinding drops the last reference, and the live-resource list becomes empty.
    ASSERT_EQ(device->SetTexture(3, nullptr), D3D_OK);
    EXPECT_TRUE(control->LiveResources().empty());
}

TEST_F(HeadlessDevice, ShadersAndDeclarations) {
    IDirect3DVertexShader9* vs = nullptr;
    ASSERT_EQ(device->CreateVertexShader(kVertexShader.data(), &vs), D3D_OK);
    UINT size = 0;
    // A null buffer asks only for the size: all 8 tokens, 32 bytes, including the comment's
    // payload.
    ASSERT_EQ(vs->GetFunction(nullptr, &size), D3D_OK);
    EXPECT_EQ(size, kVertexShader.size() * sizeof(DWORD));  // the end token in the comment was skipped
    std::array<DWORD, 8> function{};
    ASSERT_EQ(vs->GetFunction(function.data(), &size), D3D_OK);
    EXPECT_EQ(function, kVertexShader);
    vs->Release();

    IDirect3DPixelShader9* ps = nullptr;
    // Vertex-shader tokens are refused for a pixel shader, and a null function is refused for a
    // vertex shader.
    EXPECT_EQ(device->CreatePixelShader(kVertexShader.data(), &ps), D3DERR_INVALIDCALL);  // vertex version token
    EXPECT_EQ(device->CreateVertexShader(nullptr, &vs), D3DERR_INVALIDCALL);

    // Two elements with usage POSITION and usage index 0 make a duplicate, which is refused.
    const D3DVERTEXELEMENT9 duplicate[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                           {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                           D3DDECL_END()};
    IDirect3DVertexDeclaration9* decl = nullptr;
    EXPECT_EQ(device->CreateVertexDeclaration(duplicate, &decl), D3DERR_INVALIDCALL);
    // MAXD3DDECLLENGTH + 1 elements, each with its own usage index and none of them the end
    // marker, are refused, and the out pointer is left null.
    std::vector<D3DVERTEXELEMENT9> endless(MAXD3DDECLLENGTH + 1,
                                           {0, 0, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_TEXCOORD, 0});
    for (std::size_t i = 0; i < endless.size(); ++i) endless[i].UsageIndex = static_cast<BYTE>(i);
    EXPECT_EQ(device->CreateVertexDeclaration(endless.data(), &decl), D3DERR_INVALIDCALL);
    EXPECT_EQ(decl, nullptr);
}

TEST_F(HeadlessDevice, EventQueryPollsUntilDone) {
    // With 2 busy polls set, GetData returns S_FALSE twice and then D3D_OK. The cap of 10 ends the
    // loop if it never finishes.
    HeadlessSettings().queryBusyPolls = 2;
    IDirect3DQuery9* query = nullptr;
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, &query), D3D_OK);
    ASSERT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
    std::vector<HRESULT> polls;
    HRESULT hr;
    while ((hr = query->GetData(nullptr, 0, D3DGETDATA_FLUSH)) == S_FALSE && polls.size() < 10) polls.push_back(hr);
    EXPECT_EQ(polls.size(), 2u);
    EXPECT_EQ(hr, D3D_OK);
    BOOL done = 0;
    // With a BOOL buffer, the finished event query writes 1.
    EXPECT_EQ(query->GetData(&done, sizeof done, D3DGETDATA_FLUSH), D3D_OK);
    EXPECT_EQ(done, 1);
    control->SetDeviceState(HeadlessDeviceState::Lost);
    // Once the device is lost, the query reports D3DERR_DEVICELOST.
    EXPECT_EQ(query->GetData(nullptr, 0, D3DGETDATA_FLUSH), D3DERR_DEVICELOST);
    query->Release();
    // A query type the device does not offer is refused with D3DERR_NOTAVAILABLE.
    EXPECT_EQ(device->CreateQuery(static_cast<D3DQUERYTYPE>(3), &query), D3DERR_NOTAVAILABLE);
}

// The render thread draws while a loading thread makes, fills and drops textures: every call lands in
// the log once and no resource is lost or freed twice.
TEST_F(HeadlessDevice, RenderAndLoadingThreadsShareTheDevice) {
    // Both threads add to the failure counter, hence the atomic. Each loader pass creates a 16x16
    // texture, fills level 0 (16 rows of 16*4 bytes), binds it to stage 1 and drops the test's
    // reference.
    constexpr int kFrames = 200, kTextures = 200;
    std::atomic<int> failures{0};
    std::thread loader([&] {
        for (int i = 0; i < kTextures; ++i) {
            IDirect3DTexture9* texture = nullptr;
            if (device->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr) != D3D_OK) {
                ++failures;
                continue;
            }
            D3DLOCKED_RECT locked{};
            if (texture->LockRect(0, &locked, nullptr, 0) == D3D_OK) {
                std::memset(locked.pBits, i & 0xFF, 16 * 4 * 16);
                texture->UnlockRect(0);
            }
            device->SetTexture(1, texture);
            // After this Release the texture lives only through its binding, and the next
            // SetTexture frees it.
            texture->Release();
        }
    });
    const float v[9] = {};
    device->SetFVF(D3DFVF_XYZ);
    for (int frame = 0; frame < kFrames; ++frame) {
        if (device->BeginScene() != D3D_OK) ++failures;
        device->SetRenderState(D3DRS_ZENABLE, frame & 1);
        if (device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, 12) != D3D_OK) ++failures;
        device->EndScene();
        // Each frame logs five calls: BeginScene, SetRenderState, DrawPrimitiveUP, EndScene and
        // Present.
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    loader.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(control->PresentCount(), static_cast<UINT>(kFrames));
    // 1 SetFVF, plus 5 calls in each of 200 frames, plus one SetTexture for each of 200 textures,
    // gives 1201 records. Creates and locks add none.
    EXPECT_EQ(control->Log().size(), 1u + 5u * kFrames + kTextures);
    // Unbinding the last texture must leave no live resource, so no texture was lost or kept
    // twice.
    device->SetTexture(1, nullptr);
    EXPECT_TRUE(control->LiveResources().empty());
}

}  // namespace

// DXT textures smaller than a 4x4 block still take one whole block: 8 bytes for DXT1 and 16 for
// DXT3 and DXT5, as the pitch column shows.
TEST_F(HeadlessDevice, CompressedTexturesSmallerThanABlock) {
    struct Row {
        D3DFORMAT format;
        UINT width, height;
        bool cube;
        INT pitch;  // one block per row of blocks
    };
    static const std::array<Row, 6> rows{{
        {D3DFMT_DXT1, 1, 1, false, 8},
        {D3DFMT_DXT1, 2, 2, false, 8},
        {D3DFMT_DXT3, 2, 1, false, 16},
        {D3DFMT_DXT5, 1, 2, false, 16},
        {D3DFMT_DXT1, 2, 2, true, 8},
        {D3DFMT_DXT5, 1, 1, true, 16},
    }};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << D3DFormatName(row.format) << " " << row.width << "x" << row.height);
        IDirect3DTexture9* texture = nullptr;
        IDirect3DCubeTexture9* cube = nullptr;
        D3DSURFACE_DESC desc{};
        D3DLOCKED_RECT locked{};
        if (row.cube) {
            // Cube rows use the width as the edge length and one level, and they lock the
            // positive-Y face.
            ASSERT_EQ(device->CreateCubeTexture(row.width, 1, 0, row.format, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
            ASSERT_EQ(cube->GetLevelDesc(0, &desc), D3D_OK);
            ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACE_POSITIVE_Y, 0, &locked, nullptr, 0), D3D_OK);
        } else {
            ASSERT_EQ(
                device->CreateTexture(row.width, row.height, 0, 0, row.format, D3DPOOL_MANAGED, &texture, nullptr),
                D3D_OK);
            ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
            ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        }
        EXPECT_EQ(desc.Width, row.width);
        EXPECT_EQ(desc.Height, row.height);
        EXPECT_EQ(locked.Pitch, row.pitch);
        // The one block is writable whole: ASan checks its last byte.
        static_cast<BYTE*>(locked.pBits)[row.pitch - 1] = 0xAB;
        if (row.cube) {
            cube->UnlockRect(D3DCUBEMAP_FACE_POSITIVE_Y, 0);
            cube->Release();
        } else {
            // A full chain of a 2x2 texture has a 1x1 level below it, again one block.
            EXPECT_EQ(texture->GetLevelCount(), row.width == 2 && row.height == 2 ? 2u : row.width * row.height);
            texture->UnlockRect(0);
            texture->Release();
        }
    }
}

TEST_F(HeadlessDevice, RefusesLocksScissorsAndBackBuffersOutsideTheRules) {
    IDirect3DTexture9* dynamic = nullptr;
    // An 8x8 dynamic default-pool texture, used for the discard and part-lock rules.
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dynamic, nullptr),
              D3D_OK);
    IDirect3DSurface9* back = nullptr;
    const RECT part{0, 0, 4, 4}, whole{0, 0, 8, 8};
    // Locks with the given rectangle and flags, and unlocks on success so the next case starts
    // unlocked.
    auto lock = [&](const RECT* rect, DWORD flags) {
        D3DLOCKED_RECT locked{};
        const HRESULT hr = dynamic->LockRect(0, &locked, rect, flags);
        if (SUCCEEDED(hr)) dynamic->UnlockRect(0);
        return hr;
    };
    auto scissor = [&](RECT r) { return device->SetScissorRect(&r); };
    // Any surface handed out is released at once; back is preset to a non-null value before every
    // call.
    auto backBuffer = [&](D3DBACKBUFFER_TYPE type) {
        const HRESULT hr = device->GetBackBuffer(0, 0, type, &back);
        if (back != nullptr) back->Release();
        return hr;
    };
    struct Call {
        const char* what;
        std::function<HRESULT()> call;
        HRESULT expect;
    };
    // The windowed back buffer, and so the first render target, is 1280x720.
    const std::array<Call, 13> calls{{
        {"discard a part", [&] { return lock(&part, D3DLOCK_DISCARD); }, D3DERR_INVALIDCALL},
        {"discard a rectangle of the whole", [&] { return lock(&whole, D3DLOCK_DISCARD); }, D3D_OK},
        {"discard all", [&] { return lock(nullptr, D3DLOCK_DISCARD); }, D3D_OK},
        {"lock a part", [&] { return lock(&part, 0); }, D3D_OK},
        {"scissor the target",
         [&] {
             return scissor({0, 0, 1280, 720});
         },
         D3D_OK},
        {"scissor inside",
         [&] {
             return scissor({10, 20, 30, 40});
         },
         D3D_OK},
        {"scissor too wide",
         [&] {
             return scissor({0, 0, 1281, 720});
         },
         D3DERR_INVALIDCALL},
        {"scissor too high",
         [&] {
             return scissor({0, 0, 1280, 721});
         },
         D3DERR_INVALIDCALL},
        {"scissor left of it",
         [&] {
             return scissor({-1, 0, 10, 10});
         },
         D3DERR_INVALIDCALL},
        {"scissor above it",
         [&] {
             return scissor({0, -5, 10, 10});
         },
         D3DERR_INVALIDCALL},
        {"mono back buffer", [&] { return backBuffer(D3DBACKBUFFER_TYPE_MONO); }, D3D_OK},
        {"left back buffer", [&] { return backBuffer(D3DBACKBUFFER_TYPE_LEFT); }, D3DERR_INVALIDCALL},
        {"right back buffer", [&] { return backBuffer(D3DBACKBUFFER_TYPE_RIGHT); }, D3DERR_INVALIDCALL},
    }};
    for (const Call& c : calls) {
        back = reinterpret_cast<IDirect3DSurface9*>(1);
        EXPECT_EQ(c.call(), c.expect) << c.what;
    }
    EXPECT_EQ(back, nullptr);  // a refused back buffer hands out nothing
    // A refused rectangle leaves the last good one.
    RECT kept{};
    // The last accepted scissor was (10,20)-(30,40), so right 30 and bottom 40 remain.
    device->GetScissorRect(&kept);
    EXPECT_EQ(kept.right, 30);
    EXPECT_EQ(kept.bottom, 40);
    dynamic->Release();
}

TEST_F(HeadlessDevice, FailedResetLosesAWorkingDevice) {
    struct Case {
        HeadlessDeviceState before;
        bool keepDefaultPoolResource;  // else the parameters are bad
        HRESULT cooperative;
    };
    const std::array<Case, 4> cases{{
        {HeadlessDeviceState::Operational, false, D3DERR_DEVICELOST},
        {HeadlessDeviceState::Operational, true, D3DERR_DEVICELOST},
        {HeadlessDeviceState::NotReset, false, D3DERR_DEVICENOTRESET},
        {HeadlessDeviceState::NotReset, true, D3DERR_DEVICENOTRESET},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.before) << " " << c.keepDefaultPoolResource);
        // A reset fails either because a default-pool target lives or because 4 back buffers are
        // asked for. From Operational the device then reports lost; from NotReset it keeps waiting
        // for a reset.
        control->SetDeviceState(c.before);
        IDirect3DSurface9* target = nullptr;
        D3DPRESENT_PARAMETERS p = WindowedParams();
        if (c.keepDefaultPoolResource) {
            ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &target, nullptr),
                      D3D_OK);
        } else {
            p.BackBufferCount = 4;  // more than a swap chain holds
        }
        EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
        EXPECT_EQ(device->TestCooperativeLevel(), c.cooperative);
        if (target != nullptr) target->Release();
        // Once the device may be reset again, a good reset brings it back.
        control->SetDeviceState(HeadlessDeviceState::NotReset);
        p = WindowedParams();
        ASSERT_EQ(device->Reset(&p), D3D_OK);
        EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    }
}

// No focus change: a reset refused for a default-pool resource still alive is taken once the resource is
// gone, and the taken reset brings back every render state the device started with.
TEST_F(HeadlessDevice, AResetRefusedForALiveResourceSucceedsOnceItIsReleased) {
    // Every render state is recorded as the device starts with it. Each is then XORed with
    // 0x5A5A0001; the low bit flips, so every value differs from its start.
    std::array<DWORD, kD3DRenderStateCount> fresh{};
    for (DWORD state = 0; state < kD3DRenderStateCount; ++state)
        ASSERT_EQ(device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &fresh[state]), D3D_OK);
    for (DWORD state = 0; state < kD3DRenderStateCount; ++state)
        device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), fresh[state] ^ 0x5A5A0001u);
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);

    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(
        device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
        D3D_OK);
    D3DPRESENT_PARAMETERS p = WindowedParams();
    // A refused reset on a working device loses it: the state becomes Lost and Present fails. Once
    // the target is released, Reset from that state succeeds, and every render state matches the
    // recorded start values.
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
    EXPECT_EQ(control->DeviceState(), HeadlessDeviceState::Lost);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    target->Release();
    p = WindowedParams();
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    DWORD cull = 0;
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CCW));
    for (DWORD state = 0; state < kD3DRenderStateCount; ++state) {
        DWORD value = 0;
        device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &value);
        EXPECT_EQ(value, fresh[state]) << "render state " << state;
    }

    // Asked in between, the device reports the loss once and then waits for the reset; refused again while
    // the resource lives, it keeps waiting.
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &surface, nullptr), D3D_OK);
    p = WindowedParams();
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
    // After a refused reset, the first TestCooperativeLevel reports lost and the next reports
    // waiting for a reset. A second refusal keeps it waiting.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    p = WindowedParams();
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    surface->Release();
    p = WindowedParams();
    ASSERT_EQ(device->Reset(&p), D3D_OK);

    // A real loss (the focus went) that comes after a refused reset is not ended by it.
    ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &surface, nullptr), D3D_OK);
    p = WindowedParams();
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
    surface->Release();
    // Setting Lost after a refused reset: Reset answers D3DERR_DEVICELOST, and
    // TestCooperativeLevel keeps answering lost on repeat calls.
    control->SetDeviceState(HeadlessDeviceState::Lost);
    p = WindowedParams();
    EXPECT_EQ(device->Reset(&p), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
}

TEST_F(HeadlessDevice, ClearHonoursTheScissorTest) {
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, &target, nullptr), D3D_OK);
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(4, 4, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, 1, &depth, nullptr),
              D3D_OK);
    IDirect3DSurface9 *savedTarget = nullptr, *savedDepth = nullptr;
    device->GetRenderTarget(0, &savedTarget);
    device->GetDepthStencilSurface(&savedDepth);
    ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
    ASSERT_EQ(device->SetDepthStencilSurface(depth), D3D_OK);

    // kOld is written everywhere first and kNew only where the second clear reaches.
    constexpr DWORD kOld = 0x11111111u, kNew = 0xFF00FF00u;
    struct Case {
        BOOL scissorOn;
        RECT scissor;
        std::vector<D3DRECT> rects;
        std::array<const char*, 4> expect;  // rows of the target: '#' cleared, '.' untouched
    };
    // The cleared area is the intersection of the scissor and the rectangles. Scissor off clears
    // everything; the scissor alone clears its 2x2 middle. Rect (2,0)-(4,4) within the scissor
    // leaves column 2 of rows 1..2. The top-row scissor within the two side columns leaves (0,0)
    // and (3,0). A scissor and a rectangle that do not meet clear nothing.
    const std::array<Case, 5> cases{{
        {0, {1, 1, 3, 3}, {}, {"####", "####", "####", "####"}},
        {1, {1, 1, 3, 3}, {}, {"....", ".##.", ".##.", "...."}},
        {1, {1, 1, 3, 3}, {{2, 0, 4, 4}}, {"....", "..#.", "..#.", "...."}},
        {1, {0, 0, 4, 1}, {{0, 0, 1, 4}, {3, 0, 4, 4}}, {"#..#", "....", "....", "...."}},
        {1, {0, 0, 2, 2}, {{2, 2, 4, 4}}, {"....", "....", "....", "...."}},
    }};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        // Each case first clears the whole target with the scissor test off, setting colour kOld,
        // z 0 and stencil 0, so untouched depth words read 0.
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, 0);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kOld, 0.0f, 0),
                  D3D_OK);
        ASSERT_EQ(device->SetScissorRect(&c.scissor), D3D_OK);
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, c.scissorOn);
        ASSERT_EQ(device->Clear(static_cast<DWORD>(c.rects.size()), c.rects.empty() ? nullptr : c.rects.data(),
                                D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kNew, 1.0f, 0x7F),
                  D3D_OK);
        HeadlessSurfaceBytes colour, z;
        ASSERT_TRUE(HeadlessReadSurface(target, &colour));
        ASSERT_TRUE(HeadlessReadSurface(depth, &z));
        for (UINT y = 0; y < 4; ++y) {
            for (UINT x = 0; x < 4; ++x) {
                const bool cleared = c.expect[y][x] == '#';
                DWORD pixel, depthStencil;
                std::memcpy(&pixel, colour.bytes.data() + y * colour.pitch + x * 4, 4);
                // For D24S8, a clear to z 1.0 and stencil 0x7F gives the word 0xFFFFFF7F: 24 one
                // bits of depth over the stencil byte.
                std::memcpy(&depthStencil, z.bytes.data() + y * z.pitch + x * 4, 4);
                EXPECT_EQ(pixel, cleared ? kNew : kOld) << x << "," << y;
                // The depth and stencil planes are cut the same way.
                EXPECT_EQ(depthStencil, cleared ? 0xFFFFFF7Fu : 0u) << x << "," << y;
            }
        }
    }
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, 0);
    ASSERT_EQ(device->SetRenderTarget(0, savedTarget), D3D_OK);
    ASSERT_EQ(device->SetDepthStencilSurface(savedDepth), D3D_OK);
    for (IUnknown* object : std::initializer_list<IUnknown*>{savedTarget, savedDepth, target, depth}) object->Release();
}

TEST_F(HeadlessDevice, RenderStatesStartAtTheirDocumentedDefaults) {
    // Float states are stored as the float's bit pattern, so expected values are built the same
    // way.
    auto bits = [](float f) {
        DWORD d;
        std::memcpy(&d, &f, 4);
        return d;
    };
    struct Row {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    const std::array<Row, 12> rows{{
        {D3DRS_ZENABLE, D3DZB_TRUE},  // the device has an automatic depth surface
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_SCISSORTESTENABLE, 0},
        {D3DRS_POINTSIZE, bits(1.0f)},
        {D3DRS_POINTSIZE_MIN, bits(1.0f)},
        {D3DRS_POINTSIZE_MAX, bits(64.0f)},
        {D3DRS_POINTSCALE_A, bits(1.0f)},
        {D3DRS_COLORWRITEENABLE, 0xFu},
        {D3DRS_BLENDFACTOR, 0xFFFFFFFFu},
    }};
    auto check = [&](IDirect3DDevice9* dev) {
        for (const Row& row : rows) {
            // The output is preset to a marker value, so a call that writes nothing fails the
            // comparison.
            DWORD value = 0xDEADBEEFu;
            ASSERT_EQ(dev->GetRenderState(row.state, &value), D3D_OK);
            EXPECT_EQ(value, row.value) << "state " << row.state;
        }
    };
    check(device);
    // Again after a reset, and on an adapter with another largest point size.
    device->SetRenderState(D3DRS_POINTSIZE_MAX, bits(2.0f));
    D3DPRESENT_PARAMETERS p = WindowedParams();
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    check(device);
    // A device created after caps.MaxPointSize is set to 256 is still expected to start with
    // POINTSIZE_MAX at 64.
    HeadlessSettings().caps.MaxPointSize = 256.0f;
    IDirect3DDevice9* other = nullptr;
    p = WindowedParams();
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &other),
              D3D_OK);
    check(other);
    other->Release();
}
