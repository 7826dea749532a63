// Cost of the headless device's hot calls: state setting and draw recording, with the call log off
// (as a benchmark or a long soak test runs it) and, for comparison, on.

#include "platform/d3d/D3D9Headless.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Builds a headless device and binds a 20-byte vertex format (float3 position plus float2
// texcoord), a 1024-vertex buffer, a 1536-index buffer and a 64×64 texture. It then opens a scene,
// so every draw in a benchmark loop falls between BeginScene and EndScene.
struct Fixture {
    Fixture() {
        // Resets the headless settings first, so that settings left by earlier code do not carry
        // into this benchmark.
        ResetHeadlessSettings();
        HeadlessSettings().printLeaks = false;
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p{};
        p.Windowed = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(1));
        p.EnableAutoDepthStencil = 1;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, p.hDeviceWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
        control = HeadlessControl(device);

        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                              {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                              D3DDECL_END()};
        device->CreateVertexDeclaration(elements, &decl);
        // 1024 × 20 bytes holds 1024 vertices at the stride of 20 given to SetStreamSource below.
        device->CreateVertexBuffer(1024 * 20, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr);
        device->CreateIndexBuffer(1536 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr);
        void* bits = nullptr;
        ib->Lock(0, 0, &bits, 0);
        auto* indices = static_cast<std::uint16_t*>(bits);
        // Taking i % 1024 keeps every index below the 1024 vertices that the draw declares. 1536
        // indices cover 512 triangles, the largest count benchmarked.
        for (int i = 0; i < 1536; ++i) indices[i] = static_cast<std::uint16_t>(i % 1024);
        ib->Unlock();
        device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
        device->SetVertexDeclaration(decl);
        device->SetStreamSource(0, vb, 0, 20);
        device->SetIndices(ib);
        device->BeginScene();
    }
    ~Fixture() {
        device->EndScene();
        // Unbinds the texture before the resources are released, after which the device and then
        // the interface are released.
        device->SetTexture(0, nullptr);
        for (IUnknown* o : {static_cast<IUnknown*>(decl), static_cast<IUnknown*>(vb), static_cast<IUnknown*>(ib),
                            static_cast<IUnknown*>(texture)}) {
            o->Release();
        }
        device->Release();
        d3d->Release();
    }

    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    HeadlessDeviceControl* control = nullptr;
    IDirect3DVertexDeclaration9* decl = nullptr;
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    IDirect3DTexture9* texture = nullptr;
};

void SetRenderState(benchmark::State& state) {
    Fixture f;
    // range(0) chooses the run with the call log off (0) or on (1).
    f.control->SetLogging(state.range(0) != 0);
    DWORD value = 0;
    for (auto _ : state) {
        // Masking with 0xFF keeps the alpha reference within 0–255 while the value changes on
        // every call.
        f.device->SetRenderState(D3DRS_ALPHAREF, value++ & 0xFF);
        // With logging on, the log is cleared every 4096 calls, so it does not grow for the whole
        // run.
        if (state.range(0) != 0 && (value & 0xFFF) == 0) f.control->ClearLog();
    }
}
BENCHMARK(SetRenderState)->Arg(0)->Arg(1);

void SetSamplerState(benchmark::State& state) {
    Fixture f;
    f.control->SetLogging(false);
    DWORD value = 0;
    // value & 7 cycles the sampler through stages 0–7.
    for (auto _ : state) f.device->SetSamplerState(value++ & 7, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
}
BENCHMARK(SetSamplerState);

void SetTexture(benchmark::State& state) {
    Fixture f;
    f.control->SetLogging(false);
    DWORD stage = 0;
    for (auto _ : state) f.device->SetTexture(stage++ & 7, f.texture);
}
BENCHMARK(SetTexture);

// Four registers: a transposed world-view-projection matrix, the usual per-draw upload.
void SetVertexShaderConstantF(benchmark::State& state) {
    Fixture f;
    f.control->SetLogging(false);
    // Sixteen floats make four registers of four floats each.
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (auto _ : state) f.device->SetVertexShaderConstantF(0, matrix, 4);
}
BENCHMARK(SetVertexShaderConstantF);

// Draw-time checks read every index, so the cost grows with the primitive count.
void DrawIndexedPrimitive(benchmark::State& state) {
    Fixture f;
    f.control->SetLogging(state.range(1) != 0);
    UINT triangles = static_cast<UINT>(state.range(0));
    std::int64_t draws = 0;
    for (auto _ : state) {
        // The draw uses base vertex 0, minimum index 0, 1024 vertices, start index 0 and the given
        // triangle count. Two triangles read 6 indices and 512 read all 1536.
        f.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 1024, 0, triangles);
        if (state.range(1) != 0 && (++draws & 0xFFF) == 0) f.control->ClearLog();
    }
}
// Each pair is {triangles, logging}: small and large draws with the log off, then a small draw
// with it on.
BENCHMARK(DrawIndexedPrimitive)->Args({2, 0})->Args({512, 0})->Args({2, 1});

void DrawPrimitiveUP(benchmark::State& state) {
    Fixture f;
    f.control->SetLogging(state.range(0) != 0);
    // Four vertices of five floats give the 20-byte stride passed below, drawn as a two-triangle
    // strip.
    float quad[4 * 5] = {};
    std::int64_t draws = 0;
    for (auto _ : state) {
        f.device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 20);
        if (state.range(0) != 0 && (++draws & 0xFFF) == 0) f.control->ClearLog();
    }
}
BENCHMARK(DrawPrimitiveUP)->Arg(0)->Arg(1);

}  // namespace
