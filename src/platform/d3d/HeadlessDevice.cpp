/*
 * Stands in for a Direct3D 9 device without rendering anything: each call is checked much as the
 * debug runtime checks it, the state it sets is kept so the matching getter returns it, and each
 * accepted call is appended to a log while logging is on. Every resource is made with the
 * DeviceShared block the device also holds; through its live list the device writes leak reports
 * and decides whether Reset may go ahead, and its atomic state drives TestCooperativeLevel, Reset
 * and Present. State methods take mutex_ first, and the helpers named ...Locked run with it
 * already held. The constructor and a successful Reset take the same steps in the same order:
 * build the implicit surfaces, reset all states, then bind the back buffer and the automatic depth
 * surface. Draws only validate their ranges and record a snapshot of the bindings, while Clear,
 * StretchRect and GetRenderTargetData do move pixels through the pixel helpers.
 */
#include "platform/d3d/HeadlessDevice.h"
#include "platform/d3d/HeadlessPixels.h"
#include "platform/d3d/HeadlessStates.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Vertices (or indices) that primitiveCount primitives of a type use; 0 for an unknown type.
std::uint64_t VerticesOf(D3DPRIMITIVETYPE type, UINT primitiveCount) {
    // Widening to 64 bits keeps 3 * n from wrapping: 0xFFFFFFFF triangles give about 12.9 billion
    // indices, which the callers' buffer-length checks then refuse instead of seeing a small
    // wrapped count.
    std::uint64_t n = primitiveCount;
    // Zero primitives use no vertices even for strips and fans, where n + 2 would otherwise claim
    // 2.
    if (n == 0) return 0;
    switch (type) {
        case D3DPT_POINTLIST:
            return n;
        case D3DPT_LINELIST:
            return 2 * n;
        // Consecutive lines share an end point, so a strip of 3 lines uses 4 vertices.
        case D3DPT_LINESTRIP:
            return n + 1;
        case D3DPT_TRIANGLELIST:
            return 3 * n;
        // Each triangle after the first adds one vertex, so a strip or fan of 3 triangles uses 5.
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN:
            return n + 2;
    }
    // Callers test KnownPrimitive first, so this 0 only matters to code that skips that test.
    return 0;
}

// A single range test works because the six primitive type values from point list to triangle fan
// are contiguous in the enum.
bool KnownPrimitive(D3DPRIMITIVETYPE type) { return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN; }

// The top level of a compressed texture is whole blocks, except that a side smaller than one block
// (1 or 2 for DXT) is allowed: its level is stored in one block and reports the size asked for. Other
// sides that are not whole blocks stay refused on purpose, which some drivers are not.
bool WholeBlocks(UINT side, FormatLayout layout) { return side < layout.blockSize || side % layout.blockSize == 0; }

// Reads index i of an index array of 2- or 4-byte little-endian entries.
UINT IndexAt(const BYTE* indices, UINT indexSize, std::uint64_t i) {
    // The offset is computed in 64 bits from a 64-bit index; callers have already checked that
    // every entry up to n lies inside the array.
    const BYTE* p = indices + i * indexSize;
    // The bytes 0x34 0x12 give 0x1234; for 2-byte indices the upper two bytes are never read.
    UINT v = static_cast<UINT>(p[0]) | (static_cast<UINT>(p[1]) << 8);
    if (indexSize == 4) v |= (static_cast<UINT>(p[2]) << 16) | (static_cast<UINT>(p[3]) << 24);
    return v;
}

// True when every index lies in [minIndex, minIndex + count).
bool IndicesInRange(const BYTE* indices, UINT indexSize, std::uint64_t n, UINT minIndex, UINT count) {
    // The end is 64-bit so that minIndex + count cannot wrap: minIndex 0xFFFFFFF0 with count 0x20
    // gives 0x100000010, not 0x10, which would refuse every index.
    std::uint64_t end = static_cast<std::uint64_t>(minIndex) + count;
    // Every index is read; with n of 0 nothing is read and the range counts as satisfied.
    for (std::uint64_t i = 0; i < n; ++i) {
        UINT v = IndexAt(indices, indexSize, i);
        if (v < minIndex || v >= end) return false;
    }
    return true;
}

// Walks a shader token stream from its version token to the end token; 0 when it is malformed.
// Comments carry their length in bits 16..30, instructions their operand count in bits 24..27.
std::size_t ShaderLength(const DWORD* function, DWORD versionTag) {
    // Caps the walk, so a stream that never reaches an end token is refused after about a million
    // tokens rather than walked without limit.
    constexpr std::size_t kMaxTokens = 1u << 20;
    // Only the high word of the version token is compared; the version number in its low word is
    // accepted as given.
    if ((function[0] & 0xFFFF0000u) != versionTag) return 0;
    std::size_t i = 1;
    while (i < kMaxTokens) {
        DWORD token = function[i];
        // The length counts the end token itself: version, one instruction with 2 operands, end
        // makes i run 1, 4, and the result is 5.
        if (token == D3DSIO_END) return i + 1;
        if ((token & 0xFFFF) == 0xFFFE) {
            // A comment token is skipped with its whole payload, so data inside it is never read
            // as instructions.
            i += 1 + ((token >> 16) & 0x7FFF);
        } else {
            // Any other token is taken as an instruction followed by the operand count held in its
            // bits 24..27.
            i += 1 + ((token >> 24) & 0x0F);
        }
    }
    // Reaching the cap without an end token makes the stream malformed.
    return 0;
}

}  // namespace

// ---- life cycle ----

namespace {
// Process-wide default read once by each device as it is built; changing it later leaves existing
// devices alone, and SetLogging changes a single device.
std::atomic<bool> recordNewDevices{false};
}  // namespace

void HeadlessRecordNewDevices(bool on) { recordNewDevices.store(on); }

// Builds the device with its own DeviceShared block, holds a reference to the IDirect3D9 it came
// from, and copies the present parameters and caps it will validate against.
HeadlessDevice::HeadlessDevice(IDirect3D9* d3d, const D3DPRESENT_PARAMETERS& params, const D3DCAPS9& caps)
    : shared_(std::make_shared<DeviceShared>()),
      d3d_(ComPtr<IDirect3D9>::Retain(d3d)),
      params_(params),
      caps_(caps),
      logging_(recordNewDevices.load()) {
    // Resources find their device through this pointer; LastReleased sets it back to null, so any
    // resource that outlives the device sees none.
    shared_->device = this;
    // Float constants are stored as four floats per register, all zero to start with.
    vsConstants_.f.assign(kVertexFloatRegisters * 4, 0.0f);
    psConstants_.f.assign(kPixelFloatRegisters * 4, 0.0f);
    // No other thread can see the object yet, but the lock keeps the rule that the ...Locked
    // helpers run with mutex_ held.
    std::lock_guard lock(mutex_);
    MakeImplicitSurfacesLocked();
    ResetStatesLocked();
    // The back buffer becomes render target 0 and the automatic depth surface the depth-stencil;
    // autoDepth_ is null when the present parameters ask for none, so no depth surface is bound
    // then.
    Bind(renderTargets_[0], static_cast<IDirect3DSurface9*>(backBuffer_.Get()));
    Bind(depthStencil_, static_cast<IDirect3DSurface9*>(autoDepth_.Get()));
}

HeadlessDevice::~HeadlessDevice() = default;

// Tears the device down: collects the leak report, lets go of every reference the device holds,
// stores the sorted report, then deletes the object.
void HeadlessDevice::LastReleased() {
    std::vector<std::string> report;
    {
        std::lock_guard lock(mutex_);
        // Bindings are cleared before the live list is read, so none of the device's bound
        // references remains when the report is made.
        UnbindAllLocked();
        {
            std::lock_guard sharedLock(shared_->mutex);
            // Both the descriptions and the null device pointer are done under the shared mutex,
            // so the list cannot change between the two.
            for (const HeadlessResource* resource : shared_->live) report.push_back(resource->Describe());
            shared_->device = nullptr;
        }
        // The device holds one reference of each implicit surface; more means someone kept one.
        if (backBuffer_ != nullptr && backBuffer_->RefCount() > 1) {
            // A refcount of 3 reports "back buffer with 2 references", because one of the three is
            // the device's own.
            report.push_back("back buffer with " + std::to_string(backBuffer_->RefCount() - 1) + " references");
        }
        if (autoDepth_ != nullptr && autoDepth_->RefCount() > 1) {
            report.push_back("automatic depth-stencil surface with " + std::to_string(autoDepth_->RefCount() - 1) +
                             " references");
        }
        // The device's own references to the implicit surfaces are dropped only after they have
        // been counted above.
        ReleaseImplicitSurfacesLocked();
    }
    // Sorting makes the report independent of the order of the live set.
    std::sort(report.begin(), report.end());
    StoreLeakReport(std::move(report));
    // The IDirect3D9 reference moves into a local so that it outlives the member storage and is
    // released only when this function returns, after the object is gone.
    ComPtr<IDirect3D9> d3d = std::move(d3d_);
    delete this;
}

// Builds the back buffer from the present parameters and, when asked for, the automatic depth
// surface with the same size and multisampling. There is one back buffer surface whatever
// BackBufferCount says; GetBackBuffer returns it for every valid index.
HRESULT HeadlessDevice::MakeImplicitSurfacesLocked() {
    D3DSURFACE_DESC desc{};
    desc.Format = params_.BackBufferFormat;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = D3DUSAGE_RENDERTARGET;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.MultiSampleType = params_.MultiSampleType;
    desc.MultiSampleQuality = params_.MultiSampleQuality;
    desc.Width = params_.BackBufferWidth;
    desc.Height = params_.BackBufferHeight;
    backBuffer_ = ComPtr<HeadlessSurface>::Adopt(
        new HeadlessSurface(shared_, desc, (params_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0, nullptr, false));
    if (params_.EnableAutoDepthStencil) {
        desc.Format = params_.AutoDepthStencilFormat;
        desc.Usage = D3DUSAGE_DEPTHSTENCIL;
        // Of the depth formats only the two lockable ones may be locked.
        bool lockable = desc.Format == D3DFMT_D16_LOCKABLE || desc.Format == D3DFMT_D32F_LOCKABLE;
        autoDepth_ = ComPtr<HeadlessSurface>::Adopt(new HeadlessSurface(shared_, desc, lockable, nullptr, false));
    }
    // Nothing here can fail, so the result is always D3D_OK.
    return D3D_OK;
}

void HeadlessDevice::ReleaseImplicitSurfacesLocked() {
    backBuffer_.Reset();
    autoDepth_.Reset();
}

// Brings every state back to its default: the constructor and each successful Reset call it.
void HeadlessDevice::ResetStatesLocked() {
    FillDefaultRenderStates(renderStates_, params_.EnableAutoDepthStencil != 0,
                            64.0f);  // whatever the caps' MaxPointSize
    for (auto& sampler : samplerStates_) FillDefaultSamplerStates(sampler);
    for (DWORD i = 0; i < kD3DTextureStageCount; ++i) FillDefaultStageStates(i, stageStates_[i]);
    std::fill(vsConstants_.f.begin(), vsConstants_.f.end(), 0.0f);
    std::fill(psConstants_.f.begin(), psConstants_.f.end(), 0.0f);
    vsConstants_.i.fill(0);
    vsConstants_.b.fill(0);
    psConstants_.i.fill(0);
    psConstants_.b.fill(0);
    // With the map empty, GetTransform answers identity for every transform.
    transforms_.clear();
    for (auto& plane : clipPlanes_) plane.fill(0.0f);
    fvf_ = 0;
    inScene_ = false;
    // Viewport and scissor cover the whole back buffer, with depth 0 to 1.
    viewport_ = {0, 0, params_.BackBufferWidth, params_.BackBufferHeight, 0.0f, 1.0f};
    scissor_ = {0, 0, static_cast<LONG>(params_.BackBufferWidth), static_cast<LONG>(params_.BackBufferHeight)};
}

// Each Bind with null drops the reference that slot held; the cast picks the interface type of
// each slot's Bind call.
void HeadlessDevice::UnbindAllLocked() {
    for (auto& texture : textures_) Bind(texture, static_cast<IDirect3DBaseTexture9*>(nullptr));
    for (auto& stream : streams_) {
        Bind(stream.buffer, static_cast<IDirect3DVertexBuffer9*>(nullptr));
        // Offset and stride go back to 0 with the buffer, as a fresh device has them.
        stream.offset = stream.stride = 0;
    }
    Bind(indices_, static_cast<IDirect3DIndexBuffer9*>(nullptr));
    Bind(declaration_, static_cast<IDirect3DVertexDeclaration9*>(nullptr));
    Bind(vertexShader_, static_cast<IDirect3DVertexShader9*>(nullptr));
    Bind(pixelShader_, static_cast<IDirect3DPixelShader9*>(nullptr));
    for (auto& target : renderTargets_) Bind(target, static_cast<IDirect3DSurface9*>(nullptr));
    Bind(depthStencil_, static_cast<IDirect3DSurface9*>(nullptr));
}

// The fill lambda runs only while logging is on, so copying matrices, vertex data or index data
// costs nothing otherwise; callers hold mutex_, which guards log_.
template <class Fill>
void HeadlessDevice::Record(D3DCall call, Fill&& fill) {
    if (!logging_) return;
    D3DCallRecord& record = log_.emplace_back();
    record.call = call;
    fill(record);
}

// ---- test controls ----

void HeadlessDevice::SetLogging(bool on) {
    std::lock_guard lock(mutex_);
    logging_ = on;
}

// Returns a copy, so the log keeps growing after the call.
std::vector<D3DCallRecord> HeadlessDevice::Log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

// The swap empties log_ and hands back its entries without copying them.
std::vector<D3DCallRecord> HeadlessDevice::TakeLog() {
    std::lock_guard lock(mutex_);
    std::vector<D3DCallRecord> taken;
    taken.swap(log_);
    return taken;
}

void HeadlessDevice::ClearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

// Forces the device state for tests, with no lock: both fields are atomics. Clearing
// lostByFailedReset keeps a forced Lost state Lost, since TestCooperativeLevel moves only a
// failed-reset loss on to NotReset.
void HeadlessDevice::SetDeviceState(HeadlessDeviceState state) {
    shared_->lostByFailedReset = false;
    shared_->state = state;
}

// Takes only the shared mutex, and sorts the descriptions so tests can compare lists directly.
std::vector<std::string> HeadlessDevice::LiveResources() const {
    std::vector<std::string> out;
    std::lock_guard lock(shared_->mutex);
    for (const HeadlessResource* resource : shared_->live) out.push_back(resource->Describe());
    std::sort(out.begin(), out.end());
    return out;
}

UINT HeadlessDevice::PresentCount() const {
    std::lock_guard lock(mutex_);
    return presents_;
}

// ---- device, swap chain ----

HRESULT HeadlessDevice::TestCooperativeLevel() {
    // Example: a failed Reset on a working device sets Lost with the flag; the next call returns
    // D3DERR_DEVICELOST and moves the state to NotReset, so the one after that returns
    // D3DERR_DEVICENOTRESET.
    switch (shared_->state.load()) {
        case HeadlessDeviceState::Operational:
            return D3D_OK;
        case HeadlessDeviceState::Lost:
            // A loss that only a failed reset caused ends here: the application still has the focus.
            if (shared_->lostByFailedReset.exchange(false)) shared_->state = HeadlessDeviceState::NotReset;
            return D3DERR_DEVICELOST;
        case HeadlessDeviceState::NotReset:
            return D3DERR_DEVICENOTRESET;
    }
    // Reached only by a state value outside the three listed.
    return D3D_OK;
}

HRESULT HeadlessDevice::GetDirect3D(IDirect3D9** d3d) {
    if (d3d == nullptr) return D3DERR_INVALIDCALL;
    *d3d = d3d_.Get();
    // The caller gets a reference of its own, which it must release.
    d3d_->AddRef();
    return D3D_OK;
}

HRESULT HeadlessDevice::GetDeviceCaps(D3DCAPS9* caps) {
    if (caps == nullptr) return D3DERR_INVALIDCALL;
    *caps = caps_;
    return D3D_OK;
}

HRESULT HeadlessDevice::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
    if (swapChain != 0 || mode == nullptr) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    // A windowed device reports the desktop mode from the settings, a full-screen one the mode its
    // own present parameters set.
    if (params_.Windowed) {
        *mode = HeadlessSettings().desktopMode;
    } else {
        *mode = {params_.BackBufferWidth, params_.BackBufferHeight, params_.FullScreen_RefreshRateInHz,
                 params_.BackBufferFormat};
    }
    return D3D_OK;
}

// Rebuilds the swap chain and returns every state to its default, but only when nothing in video
// memory is left; otherwise the reset fails and the device is treated as lost.
HRESULT HeadlessDevice::Reset(D3DPRESENT_PARAMETERS* params) {
    if (params == nullptr) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    // A real loss cannot be reset until the state leaves Lost; a loss caused only by a failed
    // reset may be reset again at once.
    if (shared_->state.load() == HeadlessDeviceState::Lost && !shared_->lostByFailedReset.load())
        return D3DERR_DEVICELOST;

    // The device's own bindings are dropped first, so that a refcount above 1 on an implicit
    // surface means a reference someone else holds.
    UnbindAllLocked();
    // Everything in video memory must be gone before the swap chain is rebuilt: default-pool resources
    // and extra references to the implicit surfaces make the reset fail and leave the device waiting.
    bool blocked = backBuffer_->RefCount() > 1 || (autoDepth_ != nullptr && autoDepth_->RefCount() > 1);
    {
        std::lock_guard sharedLock(shared_->mutex);
        for (const HeadlessResource* resource : shared_->live) {
            // Any live default-pool resource blocks the reset, render targets and depth surfaces
            // made with the Create calls among them.
            if (resource->Pool() == D3DPOOL_DEFAULT) blocked = true;
        }
    }
    // Completing a copy leaves the caller's parameters untouched when the reset fails.
    D3DPRESENT_PARAMETERS completed = *params;
    if (blocked || FAILED(CompletePresentParameters(completed))) {
        // A failed reset loses a working device; one that was already waiting for a reset keeps waiting.
        // Either way the application may release what blocked it and reset again.
        if (shared_->state.load() == HeadlessDeviceState::Operational) {
            shared_->state = HeadlessDeviceState::Lost;
            shared_->lostByFailedReset = true;
        }
        // The bindings cleared above stay cleared after a failure, so render target 0 is empty
        // until a reset succeeds.
        return D3DERR_INVALIDCALL;
    }
    *params = completed;
    params_ = completed;
    // The old implicit surfaces go before the new ones are made at the new size and format.
    ReleaseImplicitSurfacesLocked();
    MakeImplicitSurfacesLocked();
    ResetStatesLocked();
    Bind(renderTargets_[0], static_cast<IDirect3DSurface9*>(backBuffer_.Get()));
    Bind(depthStencil_, static_cast<IDirect3DSurface9*>(autoDepth_.Get()));
    shared_->lostByFailedReset = false;
    shared_->state = HeadlessDeviceState::Operational;
    // The log records the new back buffer width and height.
    Record(D3DCall::Reset, [&](D3DCallRecord& r) {
        r.value = completed.BackBufferWidth;
        r.value2 = completed.BackBufferHeight;
    });
    return D3D_OK;
}

HRESULT HeadlessDevice::Present(const RECT*, const RECT*, HWND, const RGNDATA*) {
    std::lock_guard lock(mutex_);
    // Present inside a scene is refused; a device that is lost or waiting for a reset gets
    // D3DERR_DEVICELOST, in either state.
    if (inScene_) return D3DERR_INVALIDCALL;
    if (shared_->state.load() != HeadlessDeviceState::Operational) return D3DERR_DEVICELOST;
    // Only successful presents are counted, which is what PresentCount reports.
    ++presents_;
    Record(D3DCall::Present, [](D3DCallRecord&) {});
    return D3D_OK;
}

HRESULT HeadlessDevice::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                                      IDirect3DSurface9** surface) {
    if (surface == nullptr) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    std::lock_guard lock(mutex_);
    // Stereo buffers do not exist on this device.
    if (swapChain != 0 || index >= params_.BackBufferCount || type != D3DBACKBUFFER_TYPE_MONO) {
        return D3DERR_INVALIDCALL;
    }
    *surface = ComPtr<IDirect3DSurface9>(backBuffer_).Detach();
    return D3D_OK;
}

// ---- resource creation ----

void HeadlessDevice::FailCreation(D3DFORMAT format, bool fail) {
    // Test control: keeps a list of formats without duplicates whose creation fails with
    // D3DERR_OUTOFVIDEOMEMORY, so a test can simulate running out of memory.
    std::lock_guard lock(mutex_);
    auto at = std::find(failedFormats_.begin(), failedFormats_.end(), format);
    if (fail && at == failedFormats_.end()) failedFormats_.push_back(format);
    if (!fail && at != failedFormats_.end()) failedFormats_.erase(at);
}

bool HeadlessDevice::CreationFails(D3DFORMAT format) const {
    // Takes mutex_ itself, which is why the creation methods call it before they lock anything.
    std::lock_guard lock(mutex_);
    return std::find(failedFormats_.begin(), failedFormats_.end(), format) != failedFormats_.end();
}

// Validates a texture request against the caps, usage and pool rules, then makes a HeadlessTexture
// bound to the shared block.
HRESULT HeadlessDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DTexture9** texture, HANDLE*) {
    if (texture == nullptr) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // A simulated failure is reported before any validation, so even an invalid request for that
    // format gets D3DERR_OUTOFVIDEOMEMORY.
    if (CreationFails(format)) return D3DERR_OUTOFVIDEOMEMORY;
    FormatLayout layout = LayoutOf(format);
    // A blockBytes of 0 is how LayoutOf marks a format it has no layout for.
    if (layout.blockBytes == 0 || width == 0 || height == 0 || width > caps_.MaxTextureWidth ||
        height > caps_.MaxTextureHeight) {
        return D3DERR_INVALIDCALL;
    }
    bool target = (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
    // Render target and depth-stencil textures exist only in the default pool.
    if (target && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    // Depth textures exist only in the formats the adapter offers for them.
    if ((usage & D3DUSAGE_DEPTHSTENCIL) != 0) {
        const auto& offered = HeadlessSettings().depthTextureFormats;
        if (std::find(offered.begin(), offered.end(), format) == offered.end()) return D3DERR_INVALIDCALL;
    }
    // A render target texture cannot have a depth or compressed format.
    if ((usage & D3DUSAGE_RENDERTARGET) != 0 && (IsDepthFormat(format) || IsCompressed(format))) {
        return D3DERR_INVALIDCALL;
    }
    // Dynamic resources cannot live in the managed pool.
    if ((usage & D3DUSAGE_DYNAMIC) != 0 && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    // For a 4-pixel block format, 64x2 passes because 2 is under a block, while 64x6 is refused.
    if (!WholeBlocks(width, layout) || !WholeBlocks(height, layout)) return D3DERR_INVALIDCALL;
    UINT full = FullMipChain(width, height);
    // Level count 0 means the full chain, or a single level when the mipmaps are to be generated
    // automatically.
    if (levels == 0) levels = (usage & D3DUSAGE_AUTOGENMIPMAP) != 0 ? 1 : full;
    // A level count beyond the chain is refused, not clamped.
    if (levels > full) return D3DERR_INVALIDCALL;
    *texture = new HeadlessTexture(shared_, width, height, levels, usage, format, pool);
    return D3D_OK;
}

HRESULT HeadlessDevice::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                          IDirect3DCubeTexture9** texture, HANDLE*) {
    if (texture == nullptr) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (CreationFails(format)) return D3DERR_OUTOFVIDEOMEMORY;
    FormatLayout layout = LayoutOf(format);
    // A cube edge is checked against the caps' width limit, and against whole blocks like a
    // texture side.
    if (layout.blockBytes == 0 || edge == 0 || edge > caps_.MaxTextureWidth || !WholeBlocks(edge, layout)) {
        return D3DERR_INVALIDCALL;
    }
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0 && pool != D3DPOOL_DEFAULT) {
        return D3DERR_INVALIDCALL;
    }
    if ((usage & D3DUSAGE_DYNAMIC) != 0 && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    // The chain is worked out from the edge taken as both width and height.
    UINT full = FullMipChain(edge, edge);
    if (levels == 0) levels = (usage & D3DUSAGE_AUTOGENMIPMAP) != 0 ? 1 : full;
    if (levels > full) return D3DERR_INVALIDCALL;
    *texture = new HeadlessCubeTexture(shared_, edge, levels, usage, format, pool);
    return D3D_OK;
}

HRESULT HeadlessDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                           IDirect3DVertexBuffer9** buffer, HANDLE*) {
    if (buffer == nullptr) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // Empty buffers and scratch-pool buffers are refused.
    if (length == 0 || pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) != 0 && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    *buffer = new HeadlessVertexBuffer(shared_, length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT HeadlessDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                          IDirect3DIndexBuffer9** buffer, HANDLE*) {
    if (buffer == nullptr) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    // Index buffers hold only 16-bit or 32-bit indices.
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) != 0 && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    *buffer = new HeadlessIndexBuffer(shared_, length, usage, format, pool);
    return D3D_OK;
}

namespace {

// Fills a surface description for a plain surface; fields not set here stay zero.
D3DSURFACE_DESC SurfaceDesc(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                            D3DMULTISAMPLE_TYPE multiSample, DWORD quality) {
    D3DSURFACE_DESC desc{};
    desc.Format = format;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = usage;
    desc.Pool = pool;
    desc.MultiSampleType = multiSample;
    desc.MultiSampleQuality = quality;
    desc.Width = width;
    desc.Height = height;
    return desc;
}

}  // namespace

HRESULT HeadlessDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                           DWORD quality, BOOL lockable, IDirect3DSurface9** surface, HANDLE*) {
    if (surface == nullptr) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (CreationFails(format)) return D3DERR_OUTOFVIDEOMEMORY;
    // A render target needs a known layout that is neither depth nor compressed, and sides from 1
    // up to the caps' limits.
    if (LayoutOf(format).blockBytes == 0 || IsDepthFormat(format) || IsCompressed(format) || width == 0 ||
        height == 0 || width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight) {
        return D3DERR_INVALIDCALL;
    }
    *surface = new HeadlessSurface(
        shared_, SurfaceDesc(width, height, format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, multiSample, quality),
        lockable != 0, nullptr, true);
    return D3D_OK;
}

HRESULT HeadlessDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                  D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL,
                                                  IDirect3DSurface9** surface, HANDLE*) {
    if (surface == nullptr) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (CreationFails(format)) return D3DERR_OUTOFVIDEOMEMORY;
    // Only depth formats are accepted here; the lockable flag the caller passes is ignored, and
    // lockability follows the format instead.
    if (!IsDepthFormat(format) || width == 0 || height == 0 || width > caps_.MaxTextureWidth ||
        height > caps_.MaxTextureHeight) {
        return D3DERR_INVALIDCALL;
    }
    bool lockable = format == D3DFMT_D16_LOCKABLE || format == D3DFMT_D32F_LOCKABLE;
    *surface = new HeadlessSurface(
        shared_, SurfaceDesc(width, height, format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, multiSample, quality),
        lockable, nullptr, true);
    return D3D_OK;
}

HRESULT HeadlessDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                    IDirect3DSurface9** surface, HANDLE*) {
    if (surface == nullptr) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (CreationFails(format)) return D3DERR_OUTOFVIDEOMEMORY;
    // Offscreen plain surfaces may be in any pool but managed, and are always lockable.
    if (LayoutOf(format).blockBytes == 0 || width == 0 || height == 0 || pool == D3DPOOL_MANAGED ||
        width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight) {
        return D3DERR_INVALIDCALL;
    }
    *surface = new HeadlessSurface(shared_, SurfaceDesc(width, height, format, 0, pool, D3DMULTISAMPLE_NONE, 0), true,
                                   nullptr, true);
    return D3D_OK;
}

// Copies a declaration up to and including its end marker, checking each element's stream, type
// and usage, and refusing a repeated usage.
HRESULT HeadlessDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) {
    if (decl == nullptr) return D3DERR_INVALIDCALL;
    *decl = nullptr;
    if (elements == nullptr) return D3DERR_INVALIDCALL;
    std::vector<D3DVERTEXELEMENT9> list;
    for (UINT i = 0;; ++i) {
        // Entries 0 to MAXD3DDECLLENGTH are read, so an end marker at index MAXD3DDECLLENGTH is
        // the last one accepted.
        if (i > MAXD3DDECLLENGTH) return D3DERR_INVALIDCALL;  // no end marker where one must be
        const D3DVERTEXELEMENT9& e = elements[i];
        list.push_back(e);
        // The end marker is stored in the list, so the declaration keeps its terminated form.
        if (e.Stream == 0xFF) break;
        // Stream below kStreams, a type other than UNUSED or beyond it, and a usage up to SAMPLE.
        if (e.Stream >= kStreams || e.Type >= D3DDECLTYPE_UNUSED || e.Usage > D3DDECLUSAGE_SAMPLE) {
            return D3DERR_INVALIDCALL;
        }
        // Two elements with the same usage and usage index are refused even when they come from
        // different streams, e.g. two TEXCOORD 0 elements.
        for (UINT j = 0; j < i; ++j) {
            if (elements[j].Usage == e.Usage && elements[j].UsageIndex == e.UsageIndex) return D3DERR_INVALIDCALL;
        }
    }
    *decl = new HeadlessVertexDeclaration(shared_, std::move(list));
    return D3D_OK;
}

HRESULT HeadlessDevice::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) {
    if (shader == nullptr) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    if (function == nullptr) return D3DERR_INVALIDCALL;
    // The high word a vertex shader's version token must carry.
    std::size_t length = ShaderLength(function, 0xFFFE0000u);
    if (length == 0) return D3DERR_INVALIDCALL;
    *shader = new HeadlessShader<IDirect3DVertexShader9>(shared_, std::vector<DWORD>(function, function + length));
    return D3D_OK;
}

HRESULT HeadlessDevice::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) {
    if (shader == nullptr) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    if (function == nullptr) return D3DERR_INVALIDCALL;
    // The high word a pixel shader's version token must carry.
    std::size_t length = ShaderLength(function, 0xFFFF0000u);
    if (length == 0) return D3DERR_INVALIDCALL;
    *shader = new HeadlessShader<IDirect3DPixelShader9>(shared_, std::vector<DWORD>(function, function + length));
    return D3D_OK;
}

HRESULT HeadlessDevice::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) {
    // Only event and occlusion queries exist here.
    if (type != D3DQUERYTYPE_EVENT && type != D3DQUERYTYPE_OCCLUSION) return D3DERR_NOTAVAILABLE;
    // A null out pointer asks whether the type is supported.
    if (query == nullptr) return D3D_OK;
    *query = new HeadlessQuery(shared_, type);
    return D3D_OK;
}

// ---- surfaces ----

HRESULT HeadlessDevice::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) {
    // A surface that is not a HeadlessSurface gives null and the call is refused.
    HeadlessSurface* src = AsHeadless(renderTarget);
    HeadlessSurface* dst = AsHeadless(dest);
    if (src == nullptr || dst == nullptr || src == dst) return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& s = src->Desc();
    const D3DSURFACE_DESC& d = dst->Desc();
    // The source must be a render target and the destination a system-memory surface of the same
    // format and size.
    if ((s.Usage & D3DUSAGE_RENDERTARGET) == 0 || d.Pool != D3DPOOL_SYSTEMMEM || s.Format != d.Format ||
        s.Width != d.Width || s.Height != d.Height) {
        return D3DERR_INVALIDCALL;
    }
    std::lock_guard lock(mutex_);
    CopyWholeSurface(*src, *dst);
    Record(D3DCall::GetRenderTargetData, [&](D3DCallRecord& r) {
        r.object = renderTarget;
        r.object2 = dest;
    });
    return D3D_OK;
}

HRESULT HeadlessDevice::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                    const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
    HeadlessSurface* src = AsHeadless(source);
    HeadlessSurface* dst = AsHeadless(dest);
    if (src == nullptr || dst == nullptr || src == dst) return D3DERR_INVALIDCALL;
    PixelBox from{}, to{};
    // Both rectangles must be turned into pixel boxes, or the call is refused.
    if (!FullRect(sourceRect, src->Desc(), &from) || !FullRect(destRect, dst->Desc(), &to)) return D3DERR_INVALIDCALL;
    D3DFORMAT sf = src->Desc().Format, df = dst->Desc().Format;
    UINT fw = from.Width(), fh = from.Height(), tw = to.Width(), th = to.Height();
    bool special = IsDepthFormat(sf) || IsDepthFormat(df) || IsCompressed(sf) || IsCompressed(df);
    if (special && (sf != df || fw != tw || fh != th || sourceRect != nullptr || destRect != nullptr)) {
        return D3DERR_INVALIDCALL;  // depth and compressed surfaces copy whole, unscaled, unconverted
    }

    std::lock_guard lock(mutex_);
    if (special) {
        CopyWholeSurface(*src, *dst);
    } else {
        // Colour surfaces are copied with nearest-neighbour scaling and any format conversion
        // StretchNearest does; the filter argument is only recorded.
        StretchNearest(*src, from, *dst, to);
    }
    Record(D3DCall::StretchRect, [&](D3DCallRecord& r) {
        r.object = source;
        r.object2 = dest;
        r.value = filter;
    });
    return D3D_OK;
}

HRESULT HeadlessDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
    // The index must be below both the device's array size and the caps' simultaneous render
    // target count.
    if (index >= std::min<DWORD>(kRenderTargets, caps_.NumSimultaneousRTs)) return D3DERR_INVALIDCALL;
    // Render target 0 can be replaced but never removed.
    if (index == 0 && surface == nullptr) return D3DERR_INVALIDCALL;
    HeadlessSurface* headless = nullptr;
    if (surface != nullptr) {
        headless = AsHeadless(surface);
        if (headless == nullptr || (headless->Desc().Usage & D3DUSAGE_RENDERTARGET) == 0) return D3DERR_INVALIDCALL;
    }
    std::lock_guard lock(mutex_);
    Bind(renderTargets_[index], surface);
    // A new first target resets the viewport and scissor rectangle to its whole area.
    if (index == 0) {
        // headless is not null here, because a null surface at index 0 was refused above.
        const D3DSURFACE_DESC& desc = headless->Desc();
        viewport_ = {0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
        scissor_ = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    }
    Record(D3DCall::SetRenderTarget, [&](D3DCallRecord& r) {
        r.index = index;
        r.object = surface;
    });
    return D3D_OK;
}

HRESULT HeadlessDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
    if (surface == nullptr) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // Reading checks only the array size, so slots beyond the caps' count report D3DERR_NOTFOUND.
    if (index >= kRenderTargets) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    if (renderTargets_[index] == nullptr) return D3DERR_NOTFOUND;
    *surface = renderTargets_[index].Get();
    (*surface)->AddRef();
    return D3D_OK;
}

HRESULT HeadlessDevice::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    if (surface != nullptr) {
        HeadlessSurface* headless = AsHeadless(surface);
        if (headless == nullptr || (headless->Desc().Usage & D3DUSAGE_DEPTHSTENCIL) == 0) return D3DERR_INVALIDCALL;
    }
    std::lock_guard lock(mutex_);
    Bind(depthStencil_, surface);
    Record(D3DCall::SetDepthStencilSurface, [&](D3DCallRecord& r) { r.object = surface; });
    return D3D_OK;
}

HRESULT HeadlessDevice::GetDepthStencilSurface(IDirect3DSurface9** surface) {
    if (surface == nullptr) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    *surface = depthStencil_.Get();
    if (depthStencil_ == nullptr) return D3DERR_NOTFOUND;
    depthStencil_->AddRef();
    return D3D_OK;
}

// ---- frame ----

HRESULT HeadlessDevice::BeginScene() {
    std::lock_guard lock(mutex_);
    // A scene cannot begin inside another scene, and EndScene below cannot end one that never
    // began.
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    Record(D3DCall::BeginScene, [](D3DCallRecord&) {});
    return D3D_OK;
}

HRESULT HeadlessDevice::EndScene() {
    std::lock_guard lock(mutex_);
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    Record(D3DCall::EndScene, [](D3DCallRecord&) {});
    return D3D_OK;
}

HRESULT HeadlessDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    // A nonzero count needs rectangles; a count of 0 passes no rectangles on to ClearSurface.
    if (count != 0 && rects == nullptr) return D3DERR_INVALIDCALL;
    // At least one of target, depth and stencil must be asked for.
    if ((flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) == 0) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    HeadlessSurface* depth = depthStencil_ != nullptr ? AsHeadless(depthStencil_.Get()) : nullptr;
    // Clearing depth or stencil needs a bound depth surface, and stencil also needs a format that
    // has stencil bits.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0 && depth == nullptr) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) != 0 && !HasStencil(depth->Desc().Format)) return D3DERR_INVALIDCALL;
    // The scissor test, when on, limits clears as it limits drawing.
    const RECT* scissor = renderStates_[D3DRS_SCISSORTESTENABLE] != 0 ? &scissor_ : nullptr;

    if ((flags & D3DCLEAR_TARGET) != 0) {
        // The colour clear reaches every bound render target, not only the first.
        for (const ComPtr<IDirect3DSurface9>& target : renderTargets_) {
            if (target != nullptr)
                ClearSurface(*AsHeadless(target.Get()), viewport_, scissor, count, rects, flags, color, z, stencil);
        }
    }
    if (depth != nullptr && (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0) {
        ClearSurface(*depth, viewport_, scissor, count, rects, flags, color, z, stencil);
    }
    // The record packs flags, colour, stencil, rectangle count and depth into its general fields.
    Record(D3DCall::Clear, [&](D3DCallRecord& r) {
        r.value = flags;
        r.value2 = color;
        r.index = stencil;
        r.state = count;
        r.floats = {z};
    });
    return D3D_OK;
}

// ---- fixed states ----

HRESULT HeadlessDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (matrix == nullptr) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    // Only transforms that are set are kept in the map.
    transforms_[state] = *matrix;
    Record(D3DCall::SetTransform, [&](D3DCallRecord& r) {
        r.index = state;
        // The 16 floats run from _11 onward in the matrix's own row order.
        r.floats.assign(&matrix->_11, &matrix->_11 + 16);
    });
    return D3D_OK;
}

HRESULT HeadlessDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (matrix == nullptr) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    auto it = transforms_.find(state);
    if (it != transforms_.end()) {
        *matrix = it->second;
    } else {
        *matrix = D3DMATRIX{};
        // A transform never set reads as identity.
        matrix->_11 = matrix->_22 = matrix->_33 = matrix->_44 = 1.0f;
    }
    return D3D_OK;
}

HRESULT HeadlessDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    if (viewport == nullptr) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    // The only path that leaves target 0 empty is a failed Reset.
    if (renderTargets_[0] == nullptr) return D3DERR_INVALIDCALL;  // only after a failed reset
    const D3DSURFACE_DESC& target = AsHeadless(renderTargets_[0].Get())->Desc();
    // The sums are 64-bit, so X 0xFFFFFFFF with Width 2 cannot wrap to 1 and pass.
    if (static_cast<std::uint64_t>(viewport->X) + viewport->Width > target.Width ||
        static_cast<std::uint64_t>(viewport->Y) + viewport->Height > target.Height) {
        return D3DERR_INVALIDCALL;
    }
    // Only the rectangle is checked; MinZ and MaxZ are stored as given.
    viewport_ = *viewport;
    Record(D3DCall::SetViewport, [&](D3DCallRecord& r) {
        r.floats = {static_cast<float>(viewport->X),
                    static_cast<float>(viewport->Y),
                    static_cast<float>(viewport->Width),
                    static_cast<float>(viewport->Height),
                    viewport->MinZ,
                    viewport->MaxZ};
    });
    return D3D_OK;
}

HRESULT HeadlessDevice::GetViewport(D3DVIEWPORT9* viewport) {
    if (viewport == nullptr) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    *viewport = viewport_;
    return D3D_OK;
}

HRESULT HeadlessDevice::SetClipPlane(DWORD index, const float* plane) {
    if (index >= kClipPlanes || plane == nullptr) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    std::copy(plane, plane + 4, clipPlanes_[index].begin());
    Record(D3DCall::SetClipPlane, [&](D3DCallRecord& r) {
        r.index = index;
        r.floats.assign(plane, plane + 4);
    });
    return D3D_OK;
}

HRESULT HeadlessDevice::GetClipPlane(DWORD index, float* plane) {
    if (index >= kClipPlanes || plane == nullptr) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    std::copy(clipPlanes_[index].begin(), clipPlanes_[index].end(), plane);
    return D3D_OK;
}

HRESULT HeadlessDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // The state index must fall inside the array; the value is stored unchecked.
    if (state >= kD3DRenderStateCount) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    renderStates_[state] = value;
    Record(D3DCall::SetRenderState, [&](D3DCallRecord& r) {
        r.index = state;
        r.value = value;
    });
    return D3D_OK;
}

HRESULT HeadlessDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (state >= kD3DRenderStateCount || value == nullptr) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    *value = renderStates_[state];
    return D3D_OK;
}

// Maps a sampler number to a slot in the texture and sampler arrays: pixel samplers keep their
// number, and D3DDMAPSAMPLER and the vertex texture samplers follow right after them, so
// D3DVERTEXTEXTURESAMPLER0 takes slot kD3DPixelSamplerCount + 1. Anything else is -1.
int HeadlessDevice::SamplerSlot(DWORD sampler) {
    if (sampler < kD3DPixelSamplerCount) return static_cast<int>(sampler);
    if (sampler >= D3DDMAPSAMPLER && sampler <= D3DVERTEXTEXTURESAMPLER3) {
        return static_cast<int>(kD3DPixelSamplerCount + (sampler - D3DDMAPSAMPLER));
    }
    return -1;
}

HRESULT HeadlessDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
    if (texture == nullptr) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    int slot = SamplerSlot(stage);
    if (slot < 0) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    *texture = textures_[slot].Get();
    if (*texture != nullptr) (*texture)->AddRef();
    return D3D_OK;
}

HRESULT HeadlessDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    int slot = SamplerSlot(stage);
    if (slot < 0) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    // Binding takes a reference to the new texture and drops the old one, the way each Bind call
    // in this file works on its slot.
    Bind(textures_[slot], texture);
    Record(D3DCall::SetTexture, [&](D3DCallRecord& r) {
        r.index = stage;
        r.object = texture;
    });
    return D3D_OK;
}

HRESULT HeadlessDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    if (stage >= kD3DTextureStageCount || type >= kD3DTextureStageStateCount || value == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    std::lock_guard lock(mutex_);
    *value = stageStates_[stage][type];
    return D3D_OK;
}

HRESULT HeadlessDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= kD3DTextureStageCount || type >= kD3DTextureStageStateCount) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    stageStates_[stage][type] = value;
    Record(D3DCall::SetTextureStageState, [&](D3DCallRecord& r) {
        r.index = stage;
        r.state = type;
        r.value = value;
    });
    return D3D_OK;
}

HRESULT HeadlessDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    int slot = SamplerSlot(sampler);
    if (slot < 0 || type >= kD3DSamplerStateCount || value == nullptr) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    *value = samplerStates_[slot][type];
    return D3D_OK;
}

HRESULT HeadlessDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    int slot = SamplerSlot(sampler);
    if (slot < 0 || type >= kD3DSamplerStateCount) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    samplerStates_[slot][type] = value;
    Record(D3DCall::SetSamplerState, [&](D3DCallRecord& r) {
        r.index = sampler;
        r.state = type;
        r.value = value;
    });
    return D3D_OK;
}

HRESULT HeadlessDevice::SetScissorRect(const RECT* rect) {
    if (rect == nullptr) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    // The rectangle must lie within the first render target.
    if (renderTargets_[0] == nullptr) return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& target = AsHeadless(renderTargets_[0].Get())->Desc();
    // The right and bottom edges are compared in 64 bits against the first target's size, so a
    // rectangle may reach but not pass its edge.
    if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<std::int64_t>(target.Width) ||
        rect->bottom > static_cast<std::int64_t>(target.Height)) {
        return D3DERR_INVALIDCALL;
    }
    scissor_ = *rect;
    Record(D3DCall::SetScissorRect, [&](D3DCallRecord& r) {
        r.ints = {rect->left, rect->top, rect->right, rect->bottom};
    });
    return D3D_OK;
}

HRESULT HeadlessDevice::GetScissorRect(RECT* rect) {
    if (rect == nullptr) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    *rect = scissor_;
    return D3D_OK;
}

// ---- draws ----

// Draws are checked as the debug runtime checks them, which is stricter than the retail runtime on
// purpose: a draw outside a scene, without a vertex layout, past the end of a buffer or with an index
// outside its declared range fails with D3DERR_INVALIDCALL and is not logged, so that a test sees the
// fault where it was made rather than as a wrong picture on some adapters.
HRESULT HeadlessDevice::CheckDrawLocked() const {
    if (!inScene_) return D3DERR_INVALIDCALL;
    // A draw needs a declaration or an FVF; SetVertexDeclaration and SetFVF each clear the other.
    if (declaration_ == nullptr && fvf_ == 0) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// Copies the bindings a draw used into its log record as plain pointers from Get, without adding
// references.
void HeadlessDevice::FillDrawLocked(D3DDrawState& draw, D3DPRIMITIVETYPE type, UINT primitiveCount) const {
    draw.type = type;
    draw.primitiveCount = primitiveCount;
    // The 64-bit vertex count is cut to 32 bits for the record.
    draw.vertexCount = static_cast<UINT>(VerticesOf(type, primitiveCount));
    draw.declaration = declaration_.Get();
    draw.fvf = fvf_;
    draw.vertexShader = vertexShader_.Get();
    draw.pixelShader = pixelShader_.Get();
    for (std::size_t i = 0; i < draw.textures.size(); ++i) draw.textures[i] = textures_[i].Get();
    draw.stream0 = streams_[0].buffer.Get();
    draw.stream0Offset = streams_[0].offset;
    draw.stride = streams_[0].stride;
    draw.indices = indices_.Get();
    draw.renderTarget = renderTargets_[0].Get();
}

HRESULT HeadlessDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    if (!KnownPrimitive(type)) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    if (HRESULT hr = CheckDrawLocked(); FAILED(hr)) return hr;
    const Stream& stream = streams_[0];
    // Stream 0 must hold a buffer with a nonzero stride; SetStreamSource accepts a stride of 0.
    if (stream.buffer == nullptr || stream.stride == 0) return D3DERR_INVALIDCALL;
    // The static cast holds because SetStreamSource accepts only HeadlessVertexBuffer objects.
    auto* buffer = static_cast<HeadlessVertexBuffer*>(stream.buffer.Get());
    // Offset 16, startVertex 10 and 2 listed triangles (6 vertices) at stride 32 end at 16 + 16 *
    // 32 = 528 bytes, which must not pass the buffer's length.
    std::uint64_t end =
        stream.offset + (static_cast<std::uint64_t>(startVertex) + VerticesOf(type, primitiveCount)) * stream.stride;
    if (end > buffer->Store().Length()) return D3DERR_INVALIDCALL;
    Record(D3DCall::DrawPrimitive, [&](D3DCallRecord& r) {
        FillDrawLocked(r.draw, type, primitiveCount);
        r.draw.startVertex = startVertex;
    });
    return D3D_OK;
}

HRESULT HeadlessDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                             UINT numVertices, UINT startIndex, UINT primitiveCount) {
    if (!KnownPrimitive(type)) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    if (HRESULT hr = CheckDrawLocked(); FAILED(hr)) return hr;
    const Stream& stream = streams_[0];
    if (stream.buffer == nullptr || stream.stride == 0 || indices_ == nullptr) return D3DERR_INVALIDCALL;
    auto* vertices = static_cast<HeadlessVertexBuffer*>(stream.buffer.Get());
    // The static cast holds because SetIndices accepts only HeadlessIndexBuffer objects.
    auto* indices = static_cast<HeadlessIndexBuffer*>(indices_.Get());

    std::uint64_t count = VerticesOf(type, primitiveCount);
    UINT indexSize = indices->IndexSize();
    // startIndex 6 and 4 listed triangles (12 indices) of 2 bytes need (6 + 12) * 2 = 36 bytes of
    // the index buffer.
    if ((static_cast<std::uint64_t>(startIndex) + count) * indexSize > indices->Store().Length()) {
        return D3DERR_INVALIDCALL;
    }
    // Signed 64-bit because baseVertexIndex may be negative: base -4 with minVertexIndex 2 gives
    // -2, which is refused.
    std::int64_t first = static_cast<std::int64_t>(baseVertexIndex) + minVertexIndex;
    std::int64_t last = first + numVertices;
    // The vertices from base + minVertexIndex up to base + minVertexIndex + numVertices must all
    // lie inside the buffer past its offset.
    if (first < 0 || stream.offset + static_cast<std::uint64_t>(last) * stream.stride > vertices->Store().Length()) {
        return D3DERR_INVALIDCALL;
    }
    const BYTE* data = indices->Store().Bytes().data() + static_cast<std::size_t>(startIndex) * indexSize;
    // Indices are compared with minVertexIndex and numVertices without the base added: with
    // minVertexIndex 2 and numVertices 3 only indices 2, 3 and 4 pass.
    if (!IndicesInRange(data, indexSize, count, minVertexIndex, numVertices)) return D3DERR_INVALIDCALL;

    Record(D3DCall::DrawIndexedPrimitive, [&](D3DCallRecord& r) {
        FillDrawLocked(r.draw, type, primitiveCount);
        r.draw.baseVertexIndex = baseVertexIndex;
        r.draw.minVertexIndex = minVertexIndex;
        r.draw.numVertices = numVertices;
        r.draw.startIndex = startIndex;
        r.draw.indexFormat = indices->Format();
    });
    return D3D_OK;
}

HRESULT HeadlessDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
    // User-pointer draws need no stream 0 buffer, only a known type, vertex data and a nonzero
    // stride.
    if (!KnownPrimitive(type) || vertices == nullptr || stride == 0) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    if (HRESULT hr = CheckDrawLocked(); FAILED(hr)) return hr;
    Record(D3DCall::DrawPrimitiveUP, [&](D3DCallRecord& r) {
        FillDrawLocked(r.draw, type, primitiveCount);
        r.draw.stream0 = nullptr;
        r.draw.stream0Offset = 0;
        r.draw.stride = stride;
        const BYTE* bytes = static_cast<const BYTE*>(vertices);
        // The vertex bytes are copied into the record, so the log stays valid after the caller's
        // array is gone.
        r.draw.vertexData.assign(bytes, bytes + VerticesOf(type, primitiveCount) * stride);
    });
    // The user pointer replaced stream 0; it is unbound afterwards.
    Bind(streams_[0].buffer, static_cast<IDirect3DVertexBuffer9*>(nullptr));
    streams_[0].offset = streams_[0].stride = 0;
    return D3D_OK;
}

HRESULT HeadlessDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                               UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                               const void* vertexData, UINT stride) {
    if (!KnownPrimitive(type) || indexData == nullptr || vertexData == nullptr || stride == 0) {
        return D3DERR_INVALIDCALL;
    }
    if (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
    UINT indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
    std::uint64_t count = VerticesOf(type, primitiveCount);
    const BYTE* indexBytes = static_cast<const BYTE*>(indexData);
    // The indices are checked before the lock, since they lie in the caller's memory and not in
    // device state.
    if (!IndicesInRange(indexBytes, indexSize, count, minVertexIndex, numVertices)) return D3DERR_INVALIDCALL;

    std::lock_guard lock(mutex_);
    if (HRESULT hr = CheckDrawLocked(); FAILED(hr)) return hr;
    Record(D3DCall::DrawIndexedPrimitiveUP, [&](D3DCallRecord& r) {
        FillDrawLocked(r.draw, type, primitiveCount);
        r.draw.stream0 = nullptr;
        r.draw.stream0Offset = 0;
        r.draw.indices = nullptr;
        r.draw.stride = stride;
        r.draw.minVertexIndex = minVertexIndex;
        r.draw.numVertices = numVertices;
        r.draw.indexFormat = indexFormat;
        const BYTE* vertexBytes = static_cast<const BYTE*>(vertexData);
        // Vertices from 0 up to minVertexIndex + numVertices are copied, since indices may refer
        // to any of them.
        r.draw.vertexData.assign(vertexBytes,
                                 vertexBytes + (static_cast<std::uint64_t>(minVertexIndex) + numVertices) * stride);
        r.draw.indexData.assign(indexBytes, indexBytes + count * indexSize);
    });
    Bind(streams_[0].buffer, static_cast<IDirect3DVertexBuffer9*>(nullptr));
    streams_[0].offset = streams_[0].stride = 0;
    // The index buffer is unbound too, as the user index data replaced it.
    Bind(indices_, static_cast<IDirect3DIndexBuffer9*>(nullptr));
    return D3D_OK;
}

// ---- vertex input, shaders, constants ----

HRESULT HeadlessDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) {
    std::lock_guard lock(mutex_);
    Bind(declaration_, decl);
    // A declaration replaces the FVF, just as SetFVF below replaces the declaration.
    fvf_ = 0;
    Record(D3DCall::SetVertexDeclaration, [&](D3DCallRecord& r) { r.object = decl; });
    return D3D_OK;
}

HRESULT HeadlessDevice::GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) {
    if (decl == nullptr) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    *decl = declaration_.Get();
    if (*decl != nullptr) (*decl)->AddRef();
    return D3D_OK;
}

HRESULT HeadlessDevice::SetFVF(DWORD fvf) {
    std::lock_guard lock(mutex_);
    // A vertex format replaces the declaration.
    Bind(declaration_, static_cast<IDirect3DVertexDeclaration9*>(nullptr));
    fvf_ = fvf;
    Record(D3DCall::SetFVF, [&](D3DCallRecord& r) { r.value = fvf; });
    return D3D_OK;
}

HRESULT HeadlessDevice::GetFVF(DWORD* fvf) {
    if (fvf == nullptr) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    *fvf = fvf_;
    return D3D_OK;
}

HRESULT HeadlessDevice::SetVertexShader(IDirect3DVertexShader9* shader) {
    std::lock_guard lock(mutex_);
    Bind(vertexShader_, shader);
    Record(D3DCall::SetVertexShader, [&](D3DCallRecord& r) { r.object = shader; });
    return D3D_OK;
}

HRESULT HeadlessDevice::GetVertexShader(IDirect3DVertexShader9** shader) {
    if (shader == nullptr) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    *shader = vertexShader_.Get();
    if (*shader != nullptr) (*shader)->AddRef();
    return D3D_OK;
}

HRESULT HeadlessDevice::SetPixelShader(IDirect3DPixelShader9* shader) {
    std::lock_guard lock(mutex_);
    Bind(pixelShader_, shader);
    Record(D3DCall::SetPixelShader, [&](D3DCallRecord& r) { r.object = shader; });
    return D3D_OK;
}

HRESULT HeadlessDevice::GetPixelShader(IDirect3DPixelShader9** shader) {
    if (shader == nullptr) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    *shader = pixelShader_.Get();
    if (*shader != nullptr) (*shader)->AddRef();
    return D3D_OK;
}

HRESULT HeadlessDevice::SetConstantsF(D3DCall call, ConstantFile& file, UINT registers, UINT start, const float* data,
                                      UINT count) {
    // Testing count against registers - start keeps start + count from wrapping: with 256
    // registers, start 250 and count 10 is refused because 10 > 6.
    if (data == nullptr || start > registers || count > registers - start) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    // Four floats per register, so register r starts at float 4r.
    std::copy(data, data + count * 4, file.f.begin() + start * 4);
    Record(call, [&](D3DCallRecord& r) {
        r.index = start;
        r.value = count;
        r.floats.assign(data, data + count * 4);
    });
    return D3D_OK;
}

HRESULT HeadlessDevice::SetConstantsI(D3DCall call, ConstantFile& file, UINT start, const int* data, UINT count) {
    // Integer constants also take four values per register, counted against kIntRegisters.
    if (data == nullptr || start > kIntRegisters || count > kIntRegisters - start) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    std::copy(data, data + count * 4, file.i.begin() + start * 4);
    Record(call, [&](D3DCallRecord& r) {
        r.index = start;
        r.value = count;
        r.ints.assign(data, data + count * 4);
    });
    return D3D_OK;
}

HRESULT HeadlessDevice::SetConstantsB(D3DCall call, ConstantFile& file, UINT start, const BOOL* data, UINT count) {
    if (data == nullptr || start > kBoolRegisters || count > kBoolRegisters - start) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    // Boolean constants take one BOOL per register.
    std::copy(data, data + count, file.b.begin() + start);
    Record(call, [&](D3DCallRecord& r) {
        r.index = start;
        r.value = count;
        // The BOOL values are recorded in the record's integer list.
        r.ints.assign(data, data + count);
    });
    return D3D_OK;
}

namespace {

// Shared reader for every Get...ShaderConstant call: width is the values per register, 4 for
// floats and integers and 1 for BOOLs; the range test matches the setters', and it takes the
// device mutex itself.
template <class T, class Container>
HRESULT ReadRegisters(std::mutex& mutex, const Container& source, UINT registers, UINT width, UINT start, T* data,
                      UINT count) {
    if (data == nullptr || start > registers || count > registers - start) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex);
    // Copies count registers from register start, i.e. width * count values.
    std::copy(source.begin() + start * width, source.begin() + (start + count) * width, data);
    return D3D_OK;
}

}  // namespace

HRESULT HeadlessDevice::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
    return SetConstantsF(D3DCall::SetVertexShaderConstantF, vsConstants_, kVertexFloatRegisters, start, data, count);
}
HRESULT HeadlessDevice::GetVertexShaderConstantF(UINT start, float* data, UINT count) {
    return ReadRegisters(mutex_, vsConstants_.f, kVertexFloatRegisters, 4, start, data, count);
}
HRESULT HeadlessDevice::SetVertexShaderConstantI(UINT start, const int* data, UINT count) {
    return SetConstantsI(D3DCall::SetVertexShaderConstantI, vsConstants_, start, data, count);
}
HRESULT HeadlessDevice::GetVertexShaderConstantI(UINT start, int* data, UINT count) {
    return ReadRegisters(mutex_, vsConstants_.i, kIntRegisters, 4, start, data, count);
}
HRESULT HeadlessDevice::SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) {
    return SetConstantsB(D3DCall::SetVertexShaderConstantB, vsConstants_, start, data, count);
}
HRESULT HeadlessDevice::GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) {
    return ReadRegisters(mutex_, vsConstants_.b, kBoolRegisters, 1, start, data, count);
}
HRESULT HeadlessDevice::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
    return SetConstantsF(D3DCall::SetPixelShaderConstantF, psConstants_, kPixelFloatRegisters, start, data, count);
}
HRESULT HeadlessDevice::GetPixelShaderConstantF(UINT start, float* data, UINT count) {
    return ReadRegisters(mutex_, psConstants_.f, kPixelFloatRegisters, 4, start, data, count);
}
HRESULT HeadlessDevice::SetPixelShaderConstantI(UINT start, const int* data, UINT count) {
    return SetConstantsI(D3DCall::SetPixelShaderConstantI, psConstants_, start, data, count);
}
HRESULT HeadlessDevice::GetPixelShaderConstantI(UINT start, int* data, UINT count) {
    return ReadRegisters(mutex_, psConstants_.i, kIntRegisters, 4, start, data, count);
}
HRESULT HeadlessDevice::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) {
    return SetConstantsB(D3DCall::SetPixelShaderConstantB, psConstants_, start, data, count);
}
HRESULT HeadlessDevice::GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) {
    return ReadRegisters(mutex_, psConstants_.b, kBoolRegisters, 1, start, data, count);
}

HRESULT HeadlessDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
    if (stream >= kStreams) return D3DERR_INVALIDCALL;
    if (buffer != nullptr) {
        // Only HeadlessVertexBuffer objects are accepted; an offset may equal the buffer's length
        // but not pass it.
        auto* headless = dynamic_cast<HeadlessVertexBuffer*>(buffer);
        if (headless == nullptr || offset > headless->Store().Length()) return D3DERR_INVALIDCALL;
    }
    std::lock_guard lock(mutex_);
    Bind(streams_[stream].buffer, buffer);
    streams_[stream].offset = offset;
    // A stride of 0 is stored as given; the indexed and non-indexed buffer draws refuse it later.
    streams_[stream].stride = stride;
    Record(D3DCall::SetStreamSource, [&](D3DCallRecord& r) {
        r.index = stream;
        r.object = buffer;
        r.value = stride;
        r.state = offset;
    });
    return D3D_OK;
}

HRESULT HeadlessDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) {
    if (stream >= kStreams || buffer == nullptr || offset == nullptr || stride == nullptr) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    *buffer = streams_[stream].buffer.Get();
    if (*buffer != nullptr) (*buffer)->AddRef();
    *offset = streams_[stream].offset;
    *stride = streams_[stream].stride;
    return D3D_OK;
}

HRESULT HeadlessDevice::SetIndices(IDirect3DIndexBuffer9* indices) {
    // Only HeadlessIndexBuffer objects may be bound; null unbinds.
    if (indices != nullptr && dynamic_cast<HeadlessIndexBuffer*>(indices) == nullptr) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    Bind(indices_, indices);
    Record(D3DCall::SetIndices, [&](D3DCallRecord& r) { r.object = indices; });
    return D3D_OK;
}

HRESULT HeadlessDevice::GetIndices(IDirect3DIndexBuffer9** indices) {
    if (indices == nullptr) return D3DERR_INVALIDCALL;
    std::lock_guard lock(mutex_);
    *indices = indices_.Get();
    if (*indices != nullptr) (*indices)->AddRef();
    return D3D_OK;
}
