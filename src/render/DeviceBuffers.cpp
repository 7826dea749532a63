/*
 * Wraps Direct3D 9 vertex and index buffers and builds write-only rings on them for data rewritten
 * every frame. Dynamic wrappers go to the default pool with dynamic usage and are recorded in one
 * registry; others go to the managed pool. A ring lock places the request after the last write
 * with no-overwrite, or wraps to 0 with discard when it would not fit, and the matching unlock
 * advances the write offset by what was really written and returns where it began. lastLockSize
 * equal to 0xFFFFFFFF marks a ring with no lock outstanding, so locks and unlocks alternate on the
 * render thread.
 */
#include "render/DeviceBuffers.h"

#include <algorithm>

#include "core/Check.h"
#include "core/RenderThread.h"
#include "scene/EngInterface.h"

// A soft check whose failure text names the condition as the ring's source spells it.
#define RING_CHECK(level, value, text) SOFT_CHECK_SITE((level), (value), text, "utils\\vertexIndexBufferCreator")

CDynamicVertexBuffer gDynamicVertexBuffer(kTextRingBytes);
CDynamicVertexBuffer gParticleVertexBuffer(kParticleVertexRingBytes);
CDynamicIndexBuffer gParticleIndexBuffer(kParticleIndexRingBytes);

// Each dynamic wrapper is added at construction, even when its device buffer could not be created,
// and removed when released.
std::vector<CD3DBufferBase*>& DynamicBuffers() {
    static std::vector<CD3DBufferBase*> registry;
    return registry;
}

template <class Interface>
std::int32_t CD3DBuffer<Interface>::Release() {
    SOFT_CHECK_SITE(REPORT_CRITICAL, buffer != nullptr, "buffer!=0", __FILE__, __LINE__).Verify();
    // Detach keeps the smart pointer from releasing a second time; the count is what remains after
    // this reference.
    if (!buffer) return 0;
    // The count the device reports is the answer, so the reference is released by hand here.
    return static_cast<std::int32_t>(buffer.Detach()->Release());
}

template <class Interface>
void CD3DBuffer<Interface>::UnregisterDynamic() {
    auto& registry = DynamicBuffers();
    // Only the first matching entry is removed.
    const auto it = std::find(registry.begin(), registry.end(), static_cast<CD3DBufferBase*>(this));
    if (it == registry.end()) {
        (SOFT_CHECK(REPORT_TRIVIAL, 0) << "buf not found in the dynamicBuffer array").Verify();
        return;
    }
    registry.erase(it);
}

template class CD3DBuffer<IDirect3DVertexBuffer9>;
template class CD3DBuffer<IDirect3DIndexBuffer9>;

CVertexBuffer::CVertexBuffer(std::uint32_t sizeInBytes, bool isDynamic) {
    size = sizeInBytes;
    dynamic = isDynamic;
    Create();
    if (dynamic) DynamicBuffers().push_back(this);
}

void CVertexBuffer::Create() {
    SOFT_CHECK_SITE(REPORT_CRITICAL, buffer == nullptr, "buffer==0", __FILE__, __LINE__).Verify();
    // A wrapper that already holds a buffer is left as it is; without a device the buffer stays
    // null.
    if (buffer || !ei.pd3dDevice) return;
    if (dynamic) {
        ei.pd3dDevice->CreateVertexBuffer(size, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT,
                                          buffer.ReleaseAndGetAddressOf(), nullptr);
        return;
    }
    SOFT_CHECK_SITE(REPORT_TRIVIAL,
                    ei.pd3dDevice->CreateVertexBuffer(size, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED,
                                                      buffer.ReleaseAndGetAddressOf(), 0),
                    "ei.pd3dDevice->CreateVertexBuffer(size, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer, 0)",
                    __FILE__, __LINE__)
        .Verify();
}

CIndexBuffer::CIndexBuffer(std::uint32_t sizeInBytes, bool isDynamic) {
    size = sizeInBytes;
    dynamic = isDynamic;
    Create();
    if (dynamic) DynamicBuffers().push_back(this);
}

void CIndexBuffer::Create() {
    SOFT_CHECK_SITE(REPORT_CRITICAL, buffer == nullptr, "buffer==0", __FILE__, __LINE__).Verify();
    if (buffer || !ei.pd3dDevice) return;
    // Indices are 16-bit, so size bytes hold size / 2 of them.
    if (dynamic) {
        SOFT_CHECK_SITE(REPORT_TRIVIAL,
                        ei.pd3dDevice->CreateIndexBuffer(size, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, D3DFMT_INDEX16,
                                                         D3DPOOL_DEFAULT, buffer.ReleaseAndGetAddressOf(), 0),
                        "ei.pd3dDevice->CreateIndexBuffer(size, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, D3DFMT_INDEX16, "
                        "D3DPOOL_DEFAULT, &buffer, 0)",
                        __FILE__, __LINE__)
            .Verify();
        return;
    }
    SOFT_CHECK_SITE(
        REPORT_TRIVIAL,
        ei.pd3dDevice->CreateIndexBuffer(size, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                         buffer.ReleaseAndGetAddressOf(), 0),
        "ei.pd3dDevice->CreateIndexBuffer(size, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &buffer, 0)",
        __FILE__, __LINE__)
        .Verify();
}

namespace {

template <class W>
void ReleaseWrapper(W* w) {
    // Only a wrapper whose device buffer reached a count of 0, or that never had one, is deleted.
    if (!w) return;
    if (w->buffer) {
        if (w->dynamic) w->UnregisterDynamic();
        const std::int32_t refCount = w->Release();
        (SOFT_CHECK_SITE(REPORT_TRIVIAL, refCount == 0, "refCount==0", __FILE__, __LINE__)
         << "buffer still used somewhere")
            .Verify();
        w->buffer = nullptr;
        // The device buffer lives on elsewhere; the wrapper stays, without it, as the owner of record.
        if (refCount != 0) return;
    } else if (w->dynamic) {
        // A dynamic wrapper whose creation failed is still registered; a reset must not meet it later.
        auto& registry = DynamicBuffers();
        registry.erase(std::remove(registry.begin(), registry.end(), static_cast<CD3DBufferBase*>(w)), registry.end());
    }
    delete w;
}

// The shared lock discipline of both rings. Returns the offset to lock at and the lock flags.
bool RingPlace(std::uint32_t& writeOffset, std::uint32_t capacity, std::uint32_t bytes, bool align, DWORD& flags) {
    // Rounds up to the next multiple of 256: 1000 becomes 1024, and 1024 stays.
    if (align && writeOffset % 256 != 0) writeOffset = writeOffset - writeOffset % 256 + 256;
    // Strictly less: a lock that would end exactly at the capacity wraps.
    if (writeOffset < capacity && bytes < capacity - writeOffset) {
        flags = D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK;
        return true;
    }
    // Discard hands the lock fresh memory instead of waiting on data a draw may still read, which
    // no-overwrite promises not to touch. With capacity 4096, offset 3072 and 1024 bytes the test
    // above fails and the lock goes to 0.
    writeOffset = 0;
    flags = D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;
    return false;
}

template <class Ring, class Buffer>
std::uint8_t* RingLock(Ring& ring, Buffer* wrapper, std::uint32_t bytes, bool align) {
    CHECK_ON_RENDER_THREAD().Verify();
    // A nested lock is reported but not stopped.
    RING_CHECK(REPORT_CRITICAL, ring.lastLockSize == 0xFFFFFFFFu, "last_lock_size == (U32)-1").Verify();
    // A lock larger than the ring cannot be given whole memory; refuse it rather than hand out less.
    if (!(SOFT_CHECK(REPORT_CRITICAL, bytes <= ring.capacity) << "lock larger than the ring").Ok()) return nullptr;
    if (!wrapper || !wrapper->buffer) return nullptr;
    // Recorded before locking and put back to the sentinel on failure, so a failed lock leaves
    // nothing for Unlock to close.
    ring.lastLockSize = bytes;
    DWORD flags = 0;
    // The result is not needed: writeOffset and flags already carry the choice.
    RingPlace(ring.writeOffset, ring.capacity, bytes, align, flags);
    void* data = nullptr;
    if (FAILED(wrapper->buffer->Lock(ring.writeOffset, bytes, &data, flags))) data = nullptr;
    ring.lockedPointer = static_cast<std::uint8_t*>(data);
    if (!data) ring.lastLockSize = 0xFFFFFFFFu;
    return ring.lockedPointer;
}

template <class Ring, class Buffer>
std::uint32_t RingUnlock(Ring& ring, Buffer* wrapper, const void* end) {
    CHECK_ON_RENDER_THREAD().Verify();
    if (!RING_CHECK(REPORT_CRITICAL, ring.lastLockSize != 0xFFFFFFFFu, "last_lock_size != (U32)-1").Ok())
        return ring.writeOffset;
    // A null end counts the whole lock as written; an end before the locked pointer counts
    // nothing.
    std::uint32_t written = ring.lastLockSize;
    if (end) {
        const auto* e = static_cast<const std::uint8_t*>(end);
        written = e >= ring.lockedPointer ? static_cast<std::uint32_t>(e - ring.lockedPointer) : 0;
    }
    RING_CHECK(REPORT_CRITICAL, written <= ring.lastLockSize, "written <= last_lock_size").Verify();
    // Never advance past what was locked, whatever the caller claims.
    if (written > ring.lastLockSize) written = ring.lastLockSize;
    ring.lastLockSize = 0xFFFFFFFFu;
    ring.lockedPointer = nullptr;
    if (wrapper && wrapper->buffer) wrapper->buffer->Unlock();
    // Locking 9888 bytes at 1024 and writing 600 vertices of 16 bytes returns 1024 and moves the
    // offset to 10624, which the next aligned vertex lock rounds to 10752.
    const std::uint32_t offset = ring.writeOffset;
    ring.writeOffset += written;
    return offset;
}

}  // namespace

void ReleaseVertexBuffer(CVertexBuffer* buffer) { ReleaseWrapper(buffer); }
void ReleaseIndexBuffer(CIndexBuffer* buffer) { ReleaseWrapper(buffer); }

std::int32_t CDynamicVertexBuffer::Create() {
    // Resets the ring to empty and unlocked; the result is always 0.
    vertexBuffer = new CVertexBuffer(capacity, true);
    writeOffset = 0;
    lastLockSize = 0xFFFFFFFFu;
    lockedPointer = nullptr;
    return 0;
}

void CDynamicVertexBuffer::Release() {
    // When the device buffer is still referenced elsewhere ReleaseWrapper keeps the wrapper, but
    // the ring drops its pointer either way.
    if (vertexBuffer) ReleaseVertexBuffer(vertexBuffer);
    vertexBuffer = nullptr;
}

std::uint8_t* CDynamicVertexBuffer::Lock(std::uint32_t bytes) {
    // The first lock of a frame discards the whole ring.
    if (ei.frameData && ei.frameData->frameNumber != frameNumber) {
        writeOffset = capacity;
        frameNumber = ei.frameData->frameNumber;
    }
    return RingLock(*this, vertexBuffer, bytes, true);
}

std::uint32_t CDynamicVertexBuffer::Unlock(const void* end) { return RingUnlock(*this, vertexBuffer, end); }

std::int32_t CDynamicIndexBuffer::Create() {
    indexBuffer = new CIndexBuffer(capacity, true);
    writeOffset = 0;
    lastLockSize = 0xFFFFFFFFu;
    lockedPointer = nullptr;
    return 0;
}

void CDynamicIndexBuffer::Release() {
    if (indexBuffer) ReleaseIndexBuffer(indexBuffer);
    indexBuffer = nullptr;
}

// Index locks are neither aligned nor discarded per frame; they wrap only when the request does
// not fit.
std::uint8_t* CDynamicIndexBuffer::Lock(std::uint32_t bytes) { return RingLock(*this, indexBuffer, bytes, false); }

std::uint32_t CDynamicIndexBuffer::Unlock(const void* end) { return RingUnlock(*this, indexBuffer, end); }
