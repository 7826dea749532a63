#pragma once

// The resource objects of the headless device. Private to the platform folder.

#include "platform/d3d/D3D9Headless.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

class HeadlessDevice;
class HeadlessResource;

// Layout of a pixel format: a block of blockSize x blockSize pixels takes blockBytes bytes
// (blockSize is 1 for every format but the compressed ones).
struct FormatLayout {
    UINT blockBytes = 0;  // 0: no layout known, the format cannot hold a resource
    UINT blockSize = 1;
};
FormatLayout LayoutOf(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
const char* PoolName(D3DPOOL pool);

// What the device and its resources share. It outlives the device as long as any resource lives, so a
// resource released after its device still finds its registry.
struct DeviceShared {
    std::mutex mutex;  // guards live and device
    std::unordered_set<HeadlessResource*> live;
    HeadlessDevice* device = nullptr;
    std::atomic<int> lockFailures{0};
    std::atomic<HeadlessDeviceState> state{HeadlessDeviceState::Operational};
    // Lost through a failed Reset rather than a focus change: nothing keeps the device lost, so it may be
    // reset again at once and the next TestCooperativeLevel moves it on to NotReset.
    std::atomic<bool> lostByFailedReset{false};

    // True when an injected lock failure is due; uses it up.
    bool ConsumeLockFailure();
};

// The bookkeeping every object has besides its interface and its reference count: its entry in the
// device's registry.
class HeadlessResource {
public:
    HeadlessResource(std::shared_ptr<DeviceShared> shared, D3DPOOL pool, bool registered);
    virtual ~HeadlessResource();
    HeadlessResource(const HeadlessResource&) = delete;
    HeadlessResource& operator=(const HeadlessResource&) = delete;

    virtual std::string Describe() const = 0;
    D3DPOOL Pool() const { return pool_; }

protected:
    HRESULT DeviceOf(IDirect3DDevice9** device) const;

    std::shared_ptr<DeviceShared> shared_;
    D3DPOOL pool_;
    bool registered_;
};

// An interface's object with its count and its registry entry.
template <class Interface>
class HeadlessObject : public RefCounted<Interface>, public HeadlessResource {
public:
    using HeadlessResource::HeadlessResource;
};

// Resource methods whose answers do not depend on the kind.
template <class Interface, D3DRESOURCETYPE kType>
class HeadlessResourceObject : public HeadlessObject<Interface> {
public:
    using HeadlessObject<Interface>::HeadlessObject;
    HRESULT GetDevice(IDirect3DDevice9** device) override { return this->DeviceOf(device); }
    DWORD SetPriority(DWORD priority) override {
        DWORD old = priority_;
        priority_ = priority;
        return old;
    }
    DWORD GetPriority() override { return priority_; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return kType; }

private:
    DWORD priority_ = 0;
};

// A surface: standalone (render target, depth-stencil, off-screen, back buffer) or a level of a texture,
// in which case it shares the texture's reference count and is not registered on its own.
class HeadlessSurface final : public HeadlessResourceObject<IDirect3DSurface9, D3DRTYPE_SURFACE> {
public:
    HeadlessSurface(std::shared_ptr<DeviceShared> shared, const D3DSURFACE_DESC& desc, bool lockable,
                    IUnknown* container, bool registered);

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;
    std::string Describe() const override;

    const D3DSURFACE_DESC& Desc() const { return desc_; }
    UINT Pitch() const { return pitch_; }
    UINT Rows() const { return rows_; }
    // The pixels, written out first when a whole-surface clear is still pending.
    BYTE* Bits() {
        Settle();
        return bytes_.data();
    }
    const std::vector<BYTE>& Bytes() const {
        Settle();
        return bytes_;
    }
    bool Locked() const { return locked_; }

    // A clear of the whole surface to one pixel value (bytes of one pixel, at most 16): remembered, and
    // written into the pixels only when something reads them or writes part of them. Clearing every frame
    // would otherwise cost a full write of each target per clear.
    void ClearWhole(const BYTE* pixel, UINT pixelBytes);
    // The pending clear's pixel bytes, or null when the pixels are up to date.
    const BYTE* PendingClear(UINT* pixelBytes) const;
    // The whole surface is about to be overwritten: a pending clear is dropped unwritten.
    void Overwritten() { pendingBytes_ = 0; }

private:
    // Writes a pending clear into the pixels.
    void Settle() const;

    D3DSURFACE_DESC desc_;
    bool lockable_;
    IUnknown* container_;
    UINT pitch_ = 0;
    UINT rows_ = 0;
    // Mutable for the pending clear, which a const read writes out.
    mutable std::vector<BYTE> bytes_;
    mutable UINT pendingBytes_ = 0;  // 0: no clear pending
    BYTE pendingPixel_[16] = {};
    bool locked_ = false;
};

HeadlessSurface* AsHeadless(IDirect3DSurface9* surface);

// Texture levels: width and height halve per level down to 1.
UINT FullMipChain(UINT width, UINT height);

class HeadlessTexture final : public HeadlessResourceObject<IDirect3DTexture9, D3DRTYPE_TEXTURE> {
public:
    HeadlessTexture(std::shared_ptr<DeviceShared> shared, UINT width, UINT height, UINT levels, DWORD usage,
                    D3DFORMAT format, D3DPOOL pool);

    DWORD SetLOD(DWORD lod) override;
    DWORD GetLOD() override { return lod_; }
    DWORD GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) override;
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return autoGenFilter_; }
    void GenerateMipSubLevels() override {}
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }
    std::string Describe() const override;

private:
    std::vector<std::unique_ptr<HeadlessSurface>> levels_;
    DWORD lod_ = 0;
    D3DTEXTUREFILTERTYPE autoGenFilter_ = D3DTEXF_LINEAR;
};

class HeadlessCubeTexture final : public HeadlessResourceObject<IDirect3DCubeTexture9, D3DRTYPE_CUBETEXTURE> {
public:
    HeadlessCubeTexture(std::shared_ptr<DeviceShared> shared, UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool);

    DWORD SetLOD(DWORD lod) override;
    DWORD GetLOD() override { return lod_; }
    DWORD GetLevelCount() override { return levelCount_; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) override;
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return autoGenFilter_; }
    void GenerateMipSubLevels() override {}
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;
    HRESULT AddDirtyRect(D3DCUBEMAP_FACES, const RECT*) override { return D3D_OK; }
    std::string Describe() const override;

private:
    HeadlessSurface* Surface(D3DCUBEMAP_FACES face, UINT level);

    UINT levelCount_;
    std::vector<std::unique_ptr<HeadlessSurface>> surfaces_;  // face-major: face * levelCount_ + level
    DWORD lod_ = 0;
    D3DTEXTUREFILTERTYPE autoGenFilter_ = D3DTEXF_LINEAR;
};

// Bytes and lock rules shared by vertex and index buffers.
class BufferStore {
public:
    BufferStore(UINT length, DWORD usage) : bytes_(length), usage_(usage) {}
    HRESULT Lock(DeviceShared& shared, UINT offset, UINT size, void** data, DWORD flags);
    HRESULT Unlock();
    const std::vector<BYTE>& Bytes() const { return bytes_; }
    UINT Length() const { return static_cast<UINT>(bytes_.size()); }
    DWORD Usage() const { return usage_; }
    int LockDepth() const { return locks_; }

private:
    std::vector<BYTE> bytes_;
    DWORD usage_;
    int locks_ = 0;
};

class HeadlessVertexBuffer final : public HeadlessResourceObject<IDirect3DVertexBuffer9, D3DRTYPE_VERTEXBUFFER> {
public:
    HeadlessVertexBuffer(std::shared_ptr<DeviceShared> shared, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
        : HeadlessResourceObject(std::move(shared), pool, true), store_(length, usage), fvf_(fvf) {}

    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        return store_.Lock(*shared_, offset, size, data, flags);
    }
    HRESULT Unlock() override { return store_.Unlock(); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
    std::string Describe() const override;
    const BufferStore& Store() const { return store_; }

private:
    BufferStore store_;
    DWORD fvf_;
};

class HeadlessIndexBuffer final : public HeadlessResourceObject<IDirect3DIndexBuffer9, D3DRTYPE_INDEXBUFFER> {
public:
    HeadlessIndexBuffer(std::shared_ptr<DeviceShared> shared, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
        : HeadlessResourceObject(std::move(shared), pool, true), store_(length, usage), format_(format) {}

    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        return store_.Lock(*shared_, offset, size, data, flags);
    }
    HRESULT Unlock() override { return store_.Unlock(); }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
    std::string Describe() const override;
    const BufferStore& Store() const { return store_; }
    D3DFORMAT Format() const { return format_; }
    UINT IndexSize() const { return format_ == D3DFMT_INDEX32 ? 4 : 2; }

private:
    BufferStore store_;
    D3DFORMAT format_;
};

class HeadlessVertexDeclaration final : public HeadlessObject<IDirect3DVertexDeclaration9> {
public:
    HeadlessVertexDeclaration(std::shared_ptr<DeviceShared> shared, std::vector<D3DVERTEXELEMENT9> elements)
        : HeadlessObject(std::move(shared), D3DPOOL_MANAGED, true), elements_(std::move(elements)) {}

    HRESULT GetDevice(IDirect3DDevice9** device) override { return DeviceOf(device); }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;
    std::string Describe() const override;

private:
    std::vector<D3DVERTEXELEMENT9> elements_;  // with the end marker
};

template <class Interface>
class HeadlessShader final : public HeadlessObject<Interface> {
public:
    HeadlessShader(std::shared_ptr<DeviceShared> shared, std::vector<DWORD> function)
        : HeadlessObject<Interface>(std::move(shared), D3DPOOL_MANAGED, true), function_(std::move(function)) {}

    HRESULT GetDevice(IDirect3DDevice9** device) override { return this->DeviceOf(device); }
    HRESULT GetFunction(void* data, UINT* size) override;
    std::string Describe() const override;

private:
    std::vector<DWORD> function_;  // up to and including the end token
};

class HeadlessQuery final : public HeadlessObject<IDirect3DQuery9> {
public:
    HeadlessQuery(std::shared_ptr<DeviceShared> shared, D3DQUERYTYPE type)
        : HeadlessObject(std::move(shared), D3DPOOL_MANAGED, true), type_(type) {}

    HRESULT GetDevice(IDirect3DDevice9** device) override { return DeviceOf(device); }
    D3DQUERYTYPE GetType() override { return type_; }
    DWORD GetDataSize() override;
    HRESULT Issue(DWORD flags) override;
    HRESULT GetData(void* data, DWORD size, DWORD flags) override;
    std::string Describe() const override;

private:
    D3DQUERYTYPE type_;
    std::atomic<int> pendingPolls_{0};
};
