/*
 * Declares HeadlessDevice, an in-memory IDirect3DDevice9 that keeps every piece of pipeline state
 * a caller can set: render, sampler and stage states, bound textures, streams, indices, shaders
 * and their constants, transforms, clip planes, targets, viewport and scissor. The same object
 * also answers HeadlessDeviceControl, through which tests switch call logging on, read or take the
 * log, force device states, make locks or creation of chosen formats fail, and list live
 * resources. A device is built from present parameters already completed by
 * CompletePresentParameters and from the adapter's caps. StoreLeakReport keeps the list of objects
 * still alive when a device goes.
 */
#pragma once

// The headless device. Private to the platform folder; tests reach it through HeadlessControl.

#include "platform/d3d/HeadlessObjects.h"
#include "platform/windows/ComPtr.h"

#include <map>

// Inherits the COM-style interface through RefCounted and the test interface directly, so
// HeadlessControl can reach the control side from an IDirect3DDevice9 pointer with a dynamic_cast.
class HeadlessDevice final : public RefCounted<IDirect3DDevice9>, public HeadlessDeviceControl {
public:
    // Takes a reference to d3d. params must already be validated and completed by the caller.
    HeadlessDevice(IDirect3D9* d3d, const D3DPRESENT_PARAMETERS& params, const D3DCAPS9& caps);

    // HeadlessDeviceControl
    void SetLogging(bool on) override;
    std::vector<D3DCallRecord> Log() const override;
    std::vector<D3DCallRecord> TakeLog() override;
    void ClearLog() override;
    void SetDeviceState(HeadlessDeviceState state) override;
    // Reads the shared record's state with load() and does not take mutex_, so it can be polled
    // while another thread is inside a locked call.
    HeadlessDeviceState DeviceState() const override { return shared_->state.load(); }
    // The count is written straight into the shared record rather than a member of this class, so
    // whatever holds that record sees it; mutex_ is not taken.
    void FailLocks(int count) override { shared_->lockFailures = count; }
    void FailCreation(D3DFORMAT format, bool fail) override;
    std::vector<std::string> LiveResources() const override;
    UINT PresentCount() const override;

    // IDirect3DDevice9
    HRESULT TestCooperativeLevel() override;
    // Always reports a fixed 512 MiB (512 << 20 = 536,870,912 bytes), however many resources have
    // been created.
    UINT GetAvailableTextureMem() override { return 512u << 20; }
    // Nothing is evicted; the call only reports success.
    HRESULT EvictManagedResources() override { return D3D_OK; }
    HRESULT GetDirect3D(IDirect3D9** d3d) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND destWindow, const RGNDATA* dirty) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* shared) override;
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** texture, HANDLE* shared) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE* shared) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
                              HANDLE* shared) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                               DWORD quality, BOOL lockable, IDirect3DSurface9** surface, HANDLE* shared) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      DWORD quality, BOOL discard, IDirect3DSurface9** surface,
                                      HANDLE* shared) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* shared) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) override;
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;

    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetClipPlane(DWORD index, const float* plane) override;
    HRESULT GetClipPlane(DWORD index, float* plane) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetScissorRect(const RECT* rect) override;
    HRESULT GetScissorRect(RECT* rect) override;

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT numVertices,
                                 UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices, UINT primitiveCount,
                                   const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                   UINT stride) override;

    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override;
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count) override;
    HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT count) override;
    HRESULT GetVertexShaderConstantI(UINT start, int* data, UINT count) override;
    HRESULT SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) override;
    HRESULT GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* indices) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** indices) override;
    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT GetPixelShaderConstantF(UINT start, float* data, UINT count) override;
    HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT count) override;
    HRESULT GetPixelShaderConstantI(UINT start, int* data, UINT count) override;
    HRESULT SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) override;
    HRESULT GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) override;
    HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) override;

    // The vertex and pixel float files differ in size (256 against 224 registers), which is why
    // SetConstantsF takes the register count as a parameter instead of reading a fixed constant.
    static constexpr UINT kVertexFloatRegisters = 256;
    static constexpr UINT kPixelFloatRegisters = 224;
    // Each integer register holds four ints in Direct3D 9, which is why ConstantFile stores
    // kIntRegisters * 4 = 64 ints.
    static constexpr UINT kIntRegisters = 16;
    static constexpr UINT kBoolRegisters = 16;
    static constexpr UINT kStreams = 16;
    static constexpr UINT kClipPlanes = 6;
    static constexpr UINT kRenderTargets = 4;
    // Pixel samplers 0..15, the displacement-map sampler, the four vertex samplers.
    static constexpr UINT kSamplers = 21;

private:
    // Private, so code outside the class cannot delete a device directly; its end has to come from
    // within its own members.
    ~HeadlessDevice() override;
    // Unbinds everything, reports what is still alive, then goes, releasing its Direct3D object last.
    void LastReleased() override;

    // A reference the device holds on something bound to it.
    template <class T>
    static void Bind(ComPtr<T>& slot, T* object) {
        // Every Set method that stores an interface goes through here, so the reference the device
        // owns lives in the slot and is given up when the slot is overwritten or cleared.
        slot = ComPtr<T>::Retain(object);
    }

    // One SetStreamSource binding: the vertex buffer plus the byte offset and stride passed with
    // it.
    struct Stream {
        ComPtr<IDirect3DVertexBuffer9> buffer;
        UINT offset = 0;
        UINT stride = 0;
    };

    // Shader constant registers of one kind.
    struct ConstantFile {
        // A vector rather than an array because the two files need different float counts; each
        // register is four floats.
        std::vector<float> f;
        std::array<int, kIntRegisters * 4> i{};
        // One BOOL per boolean register, 16 in all, zeroed until set.
        std::array<BOOL, kBoolRegisters> b{};
    };

    // Used by the public calls to append a D3DCallRecord of the given kind, the Fill callable
    // supplying the call-specific fields.
    template <class Fill>
    void Record(D3DCall call, Fill&& fill);
    void ResetStatesLocked();
    void UnbindAllLocked();
    HRESULT MakeImplicitSurfacesLocked();
    void ReleaseImplicitSurfacesLocked();
    // -1 for a sampler number the device does not have.
    static int SamplerSlot(DWORD sampler);
    HRESULT CheckDrawLocked() const;
    void FillDrawLocked(D3DDrawState& draw, D3DPRIMITIVETYPE type, UINT primitiveCount) const;
    // Shared by the vertex and pixel setters: call picks the logged call kind, file picks which
    // constants are written.
    HRESULT SetConstantsF(D3DCall call, ConstantFile& file, UINT registers, UINT start, const float* data, UINT count);
    HRESULT SetConstantsI(D3DCall call, ConstantFile& file, UINT start, const int* data, UINT count);
    HRESULT SetConstantsB(D3DCall call, ConstantFile& file, UINT start, const BOOL* data, UINT count);

    // Mutable so that const members such as Log and LiveResources can lock it.
    mutable std::mutex mutex_;
    std::vector<D3DFORMAT> failedFormats_;  // guarded by mutex_
    // Answers from failedFormats_, the list FailCreation adds formats to or removes them from.
    bool CreationFails(D3DFORMAT format) const;
    // Held through a shared_ptr, so any other holder of a copy keeps the state and the
    // lock-failure count alive even after the device goes.
    std::shared_ptr<DeviceShared> shared_;
    // The reference taken on the Direct3D object passed to the constructor; GetDirect3D hands this
    // object back.
    ComPtr<IDirect3D9> d3d_;
    // The completed present parameters, and the caps that CreateDevice obtained for this adapter
    // and device type.
    D3DPRESENT_PARAMETERS params_;
    D3DCAPS9 caps_;

    bool logging_;  // from HeadlessRecordNewDevices at creation
    std::vector<D3DCallRecord> log_;
    UINT presents_ = 0;
    // Tracks whether BeginScene has been called without a matching EndScene.
    bool inScene_ = false;

    ComPtr<HeadlessSurface> backBuffer_;  // the device holds one reference of each implicit surface
    ComPtr<HeadlessSurface> autoDepth_;

    // Each state array is indexed directly by the Direct3D state enum value and starts zeroed by
    // the {} initialiser.
    std::array<DWORD, kD3DRenderStateCount> renderStates_{};
    std::array<std::array<DWORD, kD3DSamplerStateCount>, kSamplers> samplerStates_{};
    std::array<std::array<DWORD, kD3DTextureStageStateCount>, kD3DTextureStageCount> stageStates_{};
    std::array<ComPtr<IDirect3DBaseTexture9>, kSamplers> textures_{};
    std::array<Stream, kStreams> streams_{};
    ComPtr<IDirect3DIndexBuffer9> indices_;
    ComPtr<IDirect3DVertexDeclaration9> declaration_;
    DWORD fvf_ = 0;
    ComPtr<IDirect3DVertexShader9> vertexShader_;
    ComPtr<IDirect3DPixelShader9> pixelShader_;
    ConstantFile vsConstants_;
    ConstantFile psConstants_;
    // A map rather than an array because transform types are sparse: the view and projection are
    // small numbers while world matrices start at 256, so an array indexed by type would be mostly
    // empty.
    std::map<DWORD, D3DMATRIX> transforms_;
    // Six user clip planes of four coefficients each, matching MaxUserClipPlanes in the adapter
    // caps.
    std::array<std::array<float, 4>, kClipPlanes> clipPlanes_{};
    // Four render-target slots, matching NumSimultaneousRTs in the caps; slot 0 is where the back
    // buffer is normally bound.
    std::array<ComPtr<IDirect3DSurface9>, kRenderTargets> renderTargets_{};
    ComPtr<IDirect3DSurface9> depthStencil_;
    // Viewport and scissor start zeroed here until the device sets them.
    D3DVIEWPORT9 viewport_{};
    RECT scissor_{};
};

// Fills in what a present-parameter record leaves to the device and checks it against the adapter.
HRESULT CompletePresentParameters(D3DPRESENT_PARAMETERS& params);

// Keeps the report of a device that went away (HeadlessLastLeakReport) and prints it when asked to.
void StoreLeakReport(std::vector<std::string> report);
