/*
 * Implements headless Direct3D 9 surfaces, textures, buffers, declarations, shaders and queries
 * whose contents live in plain CPU memory and are never drawn. Surfaces own a byte array sized
 * from the format layout, while textures and cube textures own their level surfaces and forward
 * locks and reference counts through them. A clear is recorded as one pending pixel and written
 * out only by Settle, which LockRect calls before handing out bytes. Registered resources enter
 * the DeviceShared live set under its mutex. Every surface and buffer lock first consumes any
 * injected failure counted in DeviceShared::lockFailures.
 */
#include "platform/d3d/HeadlessObjects.h"

#include "platform/d3d/HeadlessDevice.h"

#include <algorithm>
#include <cstring>

namespace {

// Fresh contents of a discarded dynamic resource: a pattern, so that code which expects the old bytes
// to survive a discard shows up in tests.
constexpr BYTE kDiscardFill = 0xCD;

}  // namespace

// Judging by how surfaces use it, the first value is bytes per block and the second is the block
// edge in pixels, so DXT1 stores each 4x4 block in 8 bytes. Formats not listed get a
// default-constructed layout.
FormatLayout LayoutOf(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A32B32G32R32F:
            return {16, 1};
        case D3DFMT_A16B16G16R16:
        case D3DFMT_A16B16G16R16F:
        case D3DFMT_G32R32F:
        case D3DFMT_Q16W16V16U16:
            return {8, 1};
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A8B8G8R8:
        case D3DFMT_X8B8G8R8:
        case D3DFMT_A2B10G10R10:
        case D3DFMT_A2R10G10B10:
        case D3DFMT_G16R16:
        case D3DFMT_G16R16F:
        case D3DFMT_R32F:
        case D3DFMT_X8L8V8U8:
        case D3DFMT_Q8W8V8U8:
        case D3DFMT_V16U16:
        case D3DFMT_A2W10V10U10:
        case D3DFMT_D32:
        case D3DFMT_D24S8:
        case D3DFMT_D24X8:
        case D3DFMT_D24X4S4:
        case D3DFMT_D32F_LOCKABLE:
        case D3DFMT_D24FS8:
        case D3DFMT_INDEX32:
            return {4, 1};
        case D3DFMT_R8G8B8:
            return {3, 1};
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
        case D3DFMT_A8R3G3B2:
        case D3DFMT_A8P8:
        case D3DFMT_A8L8:
        case D3DFMT_V8U8:
        case D3DFMT_L6V5U5:
        case D3DFMT_L16:
        case D3DFMT_R16F:
        case D3DFMT_D16:
        case D3DFMT_D16_LOCKABLE:
        case D3DFMT_D15S1:
        case D3DFMT_INDEX16:
            return {2, 1};
        case D3DFMT_R3G3B2:
        case D3DFMT_A8:
        case D3DFMT_P8:
        case D3DFMT_L8:
        case D3DFMT_A4L4:
            return {1, 1};
        case D3DFMT_DXT1:
            return {8, 4};
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
        case D3DFMT_DXT4:
        case D3DFMT_DXT5:
            return {16, 4};
        default:
            return {};
    }
}

bool IsDepthFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_D16_LOCKABLE:
        case D3DFMT_D32:
        case D3DFMT_D15S1:
        case D3DFMT_D24S8:
        case D3DFMT_D24X8:
        case D3DFMT_D24X4S4:
        case D3DFMT_D16:
        case D3DFMT_D32F_LOCKABLE:
        case D3DFMT_D24FS8:
            return true;
        default:
            return false;
    }
}

// Feeds the Describe strings; a value outside the four pools prints as "?".
const char* PoolName(D3DPOOL pool) {
    switch (pool) {
        case D3DPOOL_DEFAULT:
            return "DEFAULT";
        case D3DPOOL_MANAGED:
            return "MANAGED";
        case D3DPOOL_SYSTEMMEM:
            return "SYSTEMMEM";
        case D3DPOOL_SCRATCH:
            return "SCRATCH";
    }
    return "?";
}

// Takes one injected failure if any remain. The compare-exchange loop decrements only while the
// count is positive, so concurrent lockers each take at most one failure and the count never drops
// below zero. On a failed or spurious exchange, left is reloaded and the test repeats.
bool DeviceShared::ConsumeLockFailure() {
    int left = lockFailures.load();
    while (left > 0) {
        if (lockFailures.compare_exchange_weak(left, left - 1)) return true;
    }
    return false;
}

// ---- HeadlessResource ----

HeadlessResource::HeadlessResource(std::shared_ptr<DeviceShared> shared, D3DPOOL pool, bool registered)
    : shared_(std::move(shared)), pool_(pool), registered_(registered) {
    // Level surfaces built by textures pass false, so only top-level objects enter the live set.
    if (registered_) {
        std::lock_guard lock(shared_->mutex);
        shared_->live.insert(this);
    }
}

HeadlessResource::~HeadlessResource() {
    if (registered_) {
        std::lock_guard lock(shared_->mutex);
        shared_->live.erase(this);
    }
}

HRESULT HeadlessResource::DeviceOf(IDirect3DDevice9** device) const {
    if (device == nullptr) return D3DERR_INVALIDCALL;
    std::lock_guard lock(shared_->mutex);
    *device = shared_->device;
    // The out pointer is already written here, so a caller that sees the error finds null rather
    // than a stale value.
    if (*device == nullptr) return D3DERR_INVALIDCALL;
    (*device)->AddRef();
    return D3D_OK;
}

// ---- surfaces ----

HeadlessSurface::HeadlessSurface(std::shared_ptr<DeviceShared> shared, const D3DSURFACE_DESC& desc, bool lockable,
                                 IUnknown* container, bool registered)
    : HeadlessResourceObject(std::move(shared), desc.Pool, registered),
      desc_(desc),
      lockable_(lockable),
      container_(container) {
    // Sizes are rounded up to whole blocks: a 10x6 DXT1 surface gets blocksWide (10+3)/4 = 3,
    // rows_ 2, pitch_ 3*8 = 24 and 48 bytes.
    FormatLayout layout = LayoutOf(desc.Format);
    UINT blocksWide = (desc.Width + layout.blockSize - 1) / layout.blockSize;
    rows_ = (desc.Height + layout.blockSize - 1) / layout.blockSize;
    pitch_ = blocksWide * layout.blockBytes;
    bytes_.assign(static_cast<std::size_t>(pitch_) * rows_, 0);
    // New pixels are zero, as if cleared to zero: a later clear that keeps some bits stays a clear.
    if (layout.blockSize == 1) ClearWhole(pendingPixel_, layout.blockBytes);
}

// A surface inside a texture has no count of its own; its references keep the whole container
// alive.
ULONG HeadlessSurface::AddRef() {
    return container_ != nullptr ? container_->AddRef() : HeadlessResourceObject::AddRef();
}

ULONG HeadlessSurface::Release() {
    return container_ != nullptr ? container_->Release() : HeadlessResourceObject::Release();
}

HRESULT HeadlessSurface::GetDesc(D3DSURFACE_DESC* desc) {
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

HRESULT HeadlessSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (locked == nullptr) return D3DERR_INVALIDCALL;
    // The outputs are reset before any check, so every failure path leaves pBits null.
    locked->pBits = nullptr;
    locked->Pitch = 0;
    // The injected failure is taken before validation, so even an otherwise invalid lock uses one
    // up.
    if (shared_->ConsumeLockFailure()) return D3DERR_INVALIDCALL;
    // Only one lock at a time is allowed per surface; a second one fails until UnlockRect.
    if (!lockable_ || locked_) return D3DERR_INVALIDCALL;

    FormatLayout layout = LayoutOf(desc_.Format);
    UINT left = 0, top = 0;
    if (rect != nullptr) {
        // right and bottom are exclusive, the rectangle must be nonempty, and it must lie inside
        // the surface, so {0,0,64,64} covers all of a 64x64 surface.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            static_cast<UINT>(rect->right) > desc_.Width || static_cast<UINT>(rect->bottom) > desc_.Height) {
            return D3DERR_INVALIDCALL;
        }
        left = static_cast<UINT>(rect->left);
        top = static_cast<UINT>(rect->top);
        // Compressed formats lock whole blocks only.
        if (left % layout.blockSize != 0 || top % layout.blockSize != 0) return D3DERR_INVALIDCALL;
        // A discard throws the whole surface away, so it cannot be asked for a part of it.
        const bool all = left == 0 && top == 0 && static_cast<UINT>(rect->right) == desc_.Width &&
                         static_cast<UINT>(rect->bottom) == desc_.Height;
        if ((flags & D3DLOCK_DISCARD) != 0 && !all) return D3DERR_INVALIDCALL;
    }
    if ((flags & D3DLOCK_DISCARD) != 0 && (desc_.Usage & D3DUSAGE_DYNAMIC) != 0) {
        Overwritten();
        std::fill(bytes_.begin(), bytes_.end(), kDiscardFill);
    }
    // Any clear still pending is written into the bytes before they are exposed, so the caller
    // sees cleared pixels.
    Settle();
    locked_ = true;
    locked->Pitch = static_cast<INT>(pitch_);
    // The pitch is that of the whole surface, so the caller steps rows of a sub-rectangle with it.
    // For DXT5 at left 8, top 4 the pointer is one row of blocks in, plus (8/4)*16 = 32 bytes.
    locked->pBits = bytes_.data() + static_cast<std::size_t>(top / layout.blockSize) * pitch_ +
                    static_cast<std::size_t>(left / layout.blockSize) * layout.blockBytes;
    return D3D_OK;
}

// The clear is only recorded, not written. It is ignored when the pixel is empty, larger than the
// buffer, or does not divide the pitch evenly; a 12-byte pitch rejects an 8-byte pixel, so rows
// always tile exactly.
void HeadlessSurface::ClearWhole(const BYTE* pixel, UINT pixelBytes) {
    if (pixelBytes == 0 || pixelBytes > sizeof pendingPixel_ || pitch_ % pixelBytes != 0) return;
    std::memcpy(pendingPixel_, pixel, pixelBytes);
    pendingBytes_ = pixelBytes;
}

// Lets callers read a recorded clear without writing it out. pixelBytes must not be null, and a
// null return means no clear is pending.
const BYTE* HeadlessSurface::PendingClear(UINT* pixelBytes) const {
    *pixelBytes = pendingBytes_;
    return pendingBytes_ != 0 ? pendingPixel_ : nullptr;
}

// Though const, it writes bytes_ and pendingBytes_. The pending state is dropped before the empty
// check, so even an empty surface forgets its clear.
void HeadlessSurface::Settle() const {
    const UINT n = pendingBytes_;
    if (n == 0) return;
    pendingBytes_ = 0;
    if (bytes_.empty()) return;
    // One row by doubling, then the rows.
    BYTE* row = bytes_.data();
    std::memcpy(row, pendingPixel_, n);
    // Each copy takes from the already-filled prefix, never more than is filled, so source and
    // destination never overlap. For pitch 12 and a 4-byte pixel, filled goes 4, 8, 12.
    for (UINT filled = n; filled < pitch_;) {
        const UINT chunk = std::min(filled, pitch_ - filled);
        std::memcpy(row + filled, row, chunk);
        filled += chunk;
    }
    // Every later row is a copy of the finished first row.
    for (UINT y = 1; y < rows_; ++y) std::memcpy(row + static_cast<std::size_t>(y) * pitch_, row, pitch_);
}

HRESULT HeadlessSurface::UnlockRect() {
    // Unlocking only clears the flag; the bytes were edited in place while locked.
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return D3D_OK;
}

std::string HeadlessSurface::Describe() const {
    // Render target is tested first, so a surface with both usage bits is described as a render
    // target.
    std::string kind = (desc_.Usage & D3DUSAGE_RENDERTARGET) != 0   ? "render target"
                       : (desc_.Usage & D3DUSAGE_DEPTHSTENCIL) != 0 ? "depth-stencil surface"
                                                                    : "surface";
    return kind + " " + std::to_string(desc_.Width) + "x" + std::to_string(desc_.Height) + " " +
           D3DFormatName(desc_.Format) + " pool " + PoolName(desc_.Pool) + " refs " + std::to_string(RefCount());
}

// Gives null for a surface of any other implementation and for a null argument.
HeadlessSurface* AsHeadless(IDirect3DSurface9* surface) { return dynamic_cast<HeadlessSurface*>(surface); }

// ---- textures ----

UINT FullMipChain(UINT width, UINT height) {
    // The count includes the top level and halves until both sides reach 1. For 8x2 the sizes are
    // 8x2, 4x1, 2x1, 1x1, giving 4 levels; 1x1 and 0x0 give 1.
    UINT levels = 1;
    while (width > 1 || height > 1) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        ++levels;
    }
    return levels;
}

namespace {

// Surfaces of a texture in the default pool can only be locked when the texture is dynamic.
bool TextureLockable(DWORD usage, D3DPOOL pool) {
    // Render-target and depth-stencil textures never allow locks, in any pool.
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0) return false;
    return pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC) != 0;
}

D3DSURFACE_DESC LevelDesc(UINT width, UINT height, UINT level, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
    D3DSURFACE_DESC desc{};
    desc.Format = format;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = usage;
    desc.Pool = pool;
    desc.MultiSampleType = D3DMULTISAMPLE_NONE;
    // Each side is shifted and held at 1, so a 5x3 texture at level 2 is 1x1.
    desc.Width = std::max(1u, width >> level);
    desc.Height = std::max(1u, height >> level);
    return desc;
}

std::string TextureText(const char* kind, UINT width, UINT height, UINT levels, D3DFORMAT format, D3DPOOL pool,
                        ULONG refs) {
    return std::string(kind) + " " + std::to_string(width) + "x" + std::to_string(height) + " " +
           D3DFormatName(format) + " levels " + std::to_string(levels) + " pool " + PoolName(pool) + " refs " +
           std::to_string(refs);
}

}  // namespace

HeadlessTexture::HeadlessTexture(std::shared_ptr<DeviceShared> shared, UINT width, UINT height, UINT levels,
                                 DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : HeadlessResourceObject(shared, pool, true) {
    bool lockable = TextureLockable(usage, pool);
    for (UINT level = 0; level < levels; ++level) {
        // Levels are not registered and name this texture as container, so their references count
        // against the texture.
        levels_.push_back(std::make_unique<HeadlessSurface>(
            shared, LevelDesc(width, height, level, usage, format, pool), lockable, this, false));
    }
}

DWORD HeadlessTexture::SetLOD(DWORD lod) {
    DWORD old = lod_;
    // Only the managed pool changes the LOD, clamped to the last level: with 5 levels, a request
    // of 9 stores 4. The previous value is returned either way.
    if (Pool() == D3DPOOL_MANAGED) lod_ = std::min<DWORD>(lod, GetLevelCount() - 1);
    return old;
}

HRESULT HeadlessTexture::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) {
    // The filter is only stored; D3DTEXF_NONE is refused.
    if (filter == D3DTEXF_NONE) return D3DERR_INVALIDCALL;
    autoGenFilter_ = filter;
    return D3D_OK;
}

HRESULT HeadlessTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (level >= levels_.size() || desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = levels_[level]->Desc();
    return D3D_OK;
}

HRESULT HeadlessTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (surface == nullptr) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // The out pointer was nulled first, so an out-of-range level leaves no stale pointer behind.
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    *surface = levels_[level].get();
    (*surface)->AddRef();
    return D3D_OK;
}

HRESULT HeadlessTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (level >= levels_.size()) {
        // Keeps the promise that a failed lock leaves pBits null, since the surface never sees
        // this call.
        if (locked != nullptr) locked->pBits = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return levels_[level]->LockRect(locked, rect, flags);
}

HRESULT HeadlessTexture::UnlockRect(UINT level) {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    return levels_[level]->UnlockRect();
}

std::string HeadlessTexture::Describe() const {
    const D3DSURFACE_DESC& top = levels_.front()->Desc();
    return TextureText("texture", top.Width, top.Height, static_cast<UINT>(levels_.size()), top.Format, Pool(),
                       RefCount());
}

HeadlessCubeTexture::HeadlessCubeTexture(std::shared_ptr<DeviceShared> shared, UINT edge, UINT levels, DWORD usage,
                                         D3DFORMAT format, D3DPOOL pool)
    : HeadlessResourceObject(shared, pool, true), levelCount_(levels) {
    bool lockable = TextureLockable(usage, pool);
    // Surfaces are stored face-major: with 3 levels, face 2 level 1 sits at index 2*3+1 = 7.
    for (UINT face = 0; face < 6; ++face) {
        for (UINT level = 0; level < levels; ++level) {
            surfaces_.push_back(std::make_unique<HeadlessSurface>(
                shared, LevelDesc(edge, edge, level, usage, format, pool), lockable, this, false));
        }
    }
}

HeadlessSurface* HeadlessCubeTexture::Surface(D3DCUBEMAP_FACES face, UINT level) {
    // The enum is cast so that values outside the six faces are rejected instead of indexing past
    // the vector.
    if (static_cast<DWORD>(face) >= 6 || level >= levelCount_) return nullptr;
    return surfaces_[face * levelCount_ + level].get();
}

DWORD HeadlessCubeTexture::SetLOD(DWORD lod) {
    DWORD old = lod_;
    if (Pool() == D3DPOOL_MANAGED) lod_ = std::min<DWORD>(lod, levelCount_ - 1);
    return old;
}

HRESULT HeadlessCubeTexture::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) {
    if (filter == D3DTEXF_NONE) return D3DERR_INVALIDCALL;
    autoGenFilter_ = filter;
    return D3D_OK;
}

HRESULT HeadlessCubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    // All faces share one description per level, so the positive X face stands for the rest.
    HeadlessSurface* surface = Surface(D3DCUBEMAP_FACE_POSITIVE_X, level);
    if (surface == nullptr || desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = surface->Desc();
    return D3D_OK;
}

HRESULT HeadlessCubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** out) {
    if (out == nullptr) return D3DERR_INVALIDCALL;
    *out = Surface(face, level);
    if (*out == nullptr) return D3DERR_INVALIDCALL;
    (*out)->AddRef();
    return D3D_OK;
}

HRESULT HeadlessCubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                      DWORD flags) {
    HeadlessSurface* surface = Surface(face, level);
    if (surface == nullptr) {
        if (locked != nullptr) locked->pBits = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return surface->LockRect(locked, rect, flags);
}

HRESULT HeadlessCubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
    HeadlessSurface* surface = Surface(face, level);
    return surface == nullptr ? D3DERR_INVALIDCALL : surface->UnlockRect();
}

std::string HeadlessCubeTexture::Describe() const {
    const D3DSURFACE_DESC& top = surfaces_.front()->Desc();
    return TextureText("cube texture", top.Width, top.Height, levelCount_, top.Format, Pool(), RefCount());
}

// ---- buffers ----

HRESULT BufferStore::Lock(DeviceShared& shared, UINT offset, UINT size, void** data, DWORD flags) {
    if (data == nullptr) return D3DERR_INVALIDCALL;
    *data = nullptr;
    if (shared.ConsumeLockFailure()) return D3DERR_INVALIDCALL;
    std::size_t length = bytes_.size();
    // The size is checked against the bytes left after the offset, which cannot overflow. For
    // length 100, offset 90 and size 20, 20 > 10 is rejected; offset 100 with size 0 is accepted.
    if (offset > length || size > length - offset) return D3DERR_INVALIDCALL;
    // A discard hands out fresh memory; only dynamic buffers can be discarded, other buffers keep their
    // bytes. No-overwrite promises not to touch bytes in use, so the old bytes stay.
    if ((flags & D3DLOCK_DISCARD) != 0 && (usage_ & D3DUSAGE_DYNAMIC) != 0) {
        std::fill(bytes_.begin(), bytes_.end(), kDiscardFill);
    }
    // Locks are counted rather than exclusive, so nested locks need as many Unlock calls.
    ++locks_;
    *data = bytes_.data() + offset;
    return D3D_OK;
}

HRESULT BufferStore::Unlock() {
    // Without a matching lock this fails and leaves the count unchanged.
    if (locks_ == 0) return D3DERR_INVALIDCALL;
    --locks_;
    return D3D_OK;
}

HRESULT HeadlessVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, store_.Usage(), Pool(), store_.Length(), fvf_};
    return D3D_OK;
}

std::string HeadlessVertexBuffer::Describe() const {
    return "vertex buffer " + std::to_string(store_.Length()) + " bytes pool " + PoolName(Pool()) + " refs " +
           std::to_string(RefCount());
}

HRESULT HeadlessIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = {format_, D3DRTYPE_INDEXBUFFER, store_.Usage(), Pool(), store_.Length()};
    return D3D_OK;
}

std::string HeadlessIndexBuffer::Describe() const {
    return "index buffer " + std::to_string(store_.Length()) + " bytes " + D3DFormatName(format_) + " pool " +
           PoolName(Pool()) + " refs " + std::to_string(RefCount());
}

// ---- declarations, shaders, queries ----

HRESULT HeadlessVertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) {
    if (count == nullptr) return D3DERR_INVALIDCALL;
    // A null array gives only the count, so callers can query it, allocate, and call again.
    if (elements != nullptr) std::copy(elements_.begin(), elements_.end(), elements);
    *count = static_cast<UINT>(elements_.size());
    return D3D_OK;
}

std::string HeadlessVertexDeclaration::Describe() const {
    // The last stored element is not counted as a vertex element.
    return "vertex declaration of " + std::to_string(elements_.size() - 1) + " elements refs " +
           std::to_string(RefCount());
}

template <class Interface>
HRESULT HeadlessShader<Interface>::GetFunction(void* data, UINT* size) {
    // A null buffer only reports the byte size. A buffer too small fails before *size is written.
    if (size == nullptr) return D3DERR_INVALIDCALL;
    UINT bytes = static_cast<UINT>(function_.size() * sizeof(DWORD));
    if (data != nullptr) {
        if (*size < bytes) return D3DERR_INVALIDCALL;
        std::memcpy(data, function_.data(), bytes);
    }
    *size = bytes;
    return D3D_OK;
}

template <class Interface>
std::string HeadlessShader<Interface>::Describe() const {
    // The version token's high word is 0xFFFF for pixel shaders; this reads the first token, so
    // function_ must not be empty.
    bool pixel = (function_.front() & 0xFFFF0000u) == 0xFFFF0000u;
    return std::string(pixel ? "pixel shader" : "vertex shader") + " of " + std::to_string(function_.size()) +
           " tokens refs " + std::to_string(this->RefCount());
}

// The template members are defined in this file, so these two instantiations are what other files
// link against.
template class HeadlessShader<IDirect3DVertexShader9>;
template class HeadlessShader<IDirect3DPixelShader9>;

// Types other than event and occlusion report zero bytes, and GetData writes nothing for them.
DWORD HeadlessQuery::GetDataSize() {
    switch (type_) {
        case D3DQUERYTYPE_EVENT:
            return sizeof(BOOL);
        case D3DQUERYTYPE_OCCLUSION:
            return sizeof(DWORD);
        default:
            return 0;
    }
}

HRESULT HeadlessQuery::Issue(DWORD flags) {
    // Only the end flag arms the busy count from the settings; a begin issue changes nothing.
    if ((flags & D3DISSUE_END) != 0) pendingPolls_ = HeadlessSettings().queryBusyPolls;
    return D3D_OK;
}

HRESULT HeadlessQuery::GetData(void* data, DWORD size, DWORD) {
    // The device state is checked before the polls, so a lost device never uses up a busy poll.
    if (shared_->state.load() != HeadlessDeviceState::Operational) return D3DERR_DEVICELOST;
    // Each call while busy takes one poll: with queryBusyPolls 2, GetData returns S_FALSE twice
    // and then D3D_OK. A null data pointer still takes a poll.
    if (pendingPolls_.load() > 0) {
        --pendingPolls_;
        return S_FALSE;
    }
    // Nothing is ever drawn, so an event has always happened and an occlusion query counts no pixels.
    if (data != nullptr) {
        // The size check uses the type's own size, so a 2-byte buffer for an occlusion query
        // fails.
        if (size < GetDataSize()) return D3DERR_INVALIDCALL;
        if (type_ == D3DQUERYTYPE_EVENT) {
            BOOL done = 1;
            std::memcpy(data, &done, sizeof done);
        } else if (type_ == D3DQUERYTYPE_OCCLUSION) {
            DWORD pixels = 0;
            std::memcpy(data, &pixels, sizeof pixels);
        }
    }
    return D3D_OK;
}

std::string HeadlessQuery::Describe() const {
    // The type is printed as its number, not a name.
    return "query of type " + std::to_string(static_cast<DWORD>(type_)) + " refs " + std::to_string(RefCount());
}
