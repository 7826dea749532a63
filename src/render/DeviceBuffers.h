#pragma once

// Owners of the device's vertex and index buffers, and the ring buffers that per-frame geometry (text,
// particles) is streamed through.
//
// A wrapper is destroyed only through ReleaseVertexBuffer / ReleaseIndexBuffer, which refuse to delete it
// while something else still references the device buffer. Dynamic wrappers (default pool) are listed in
// a registry so that the device reset can release and re-create them.

#include <cstdint>
#include <vector>

#include "platform/d3d/D3D9.h"
#include "platform/windows/ComPtr.h"

class CD3DBufferBase {
public:
    virtual ~CD3DBufferBase() = default;
    // 0 vertex buffer, 1 index buffer, 2 neither.
    virtual std::int32_t GetBufferKind() const { return 2; }
    virtual void Create() {}
    // Releases the device buffer; the count the device reported.
    virtual std::int32_t Release() { return 0; }
};

// Interface is the device buffer's type. The holder releases the buffer if the wrapper is deleted some
// other way than through the release functions, which leave nothing behind.
template <class Interface>
class CD3DBuffer : public CD3DBufferBase {
public:
    std::int32_t Release() override;
    // Removes the wrapper from the dynamic-buffer registry.
    void UnregisterDynamic();

    std::uint32_t size = 0;
    bool dynamic = false;
    ComPtr<Interface> buffer;
};

class CVertexBuffer : public CD3DBuffer<IDirect3DVertexBuffer9> {
public:
    CVertexBuffer(std::uint32_t sizeInBytes, bool isDynamic);
    std::int32_t GetBufferKind() const override { return 0; }
    void Create() override;
};

class CIndexBuffer : public CD3DBuffer<IDirect3DIndexBuffer9> {
public:
    CIndexBuffer(std::uint32_t sizeInBytes, bool isDynamic);
    std::int32_t GetBufferKind() const override { return 1; }
    void Create() override;
};

// Every live dynamic wrapper in construction order (not owned). Main thread only.
std::vector<CD3DBufferBase*>& DynamicBuffers();

// The only ways to destroy a wrapper; null is ignored. A wrapper whose device buffer is still
// referenced elsewhere is reported and kept (without its buffer).
void ReleaseVertexBuffer(CVertexBuffer* buffer);
void ReleaseIndexBuffer(CIndexBuffer* buffer);

// A ring of per-frame vertices: appends without overwriting what the GPU may still read, discards on
// wrap and at the first lock of each frame. Used only by the thread that draws.
struct CDynamicVertexBuffer {
    explicit CDynamicVertexBuffer(std::uint32_t capacityInBytes) : capacity(capacityInBytes) {}

    // Gives the ring a new dynamic wrapper of its capacity.
    std::int32_t Create();
    void Release();
    // Memory for `bytes` bytes of vertices; null when the ring has no buffer, the size exceeds the ring,
    // or the device refuses the lock.
    std::uint8_t* Lock(std::uint32_t bytes);
    // `end` is one past the last byte written (null: the whole lock). Returns the byte offset of the data.
    std::uint32_t Unlock(const void* end);

    std::uint32_t capacity;
    std::uint32_t writeOffset = 0;
    CVertexBuffer* vertexBuffer = nullptr;
    std::uint32_t lastLockSize = 0xFFFFFFFFu;
    std::uint8_t* lockedPointer = nullptr;
    std::uint32_t frameNumber = 0;
};

// The index twin: no per-frame rewind, no alignment.
struct CDynamicIndexBuffer {
    explicit CDynamicIndexBuffer(std::uint32_t capacityInBytes) : capacity(capacityInBytes) {}

    std::int32_t Create();
    void Release();
    std::uint8_t* Lock(std::uint32_t bytes);
    std::uint32_t Unlock(const void* end);

    std::uint32_t capacity;
    std::uint32_t writeOffset = 0;
    CIndexBuffer* indexBuffer = nullptr;
    std::uint32_t lastLockSize = 0xFFFFFFFFu;
    std::uint8_t* lockedPointer = nullptr;
};

inline constexpr std::uint32_t kTextRingBytes = 0x280000;
inline constexpr std::uint32_t kParticleVertexRingBytes = 0x100000;
inline constexpr std::uint32_t kParticleIndexRingBytes = 0x40000;

// The shared ring of text drawing, and the two rings of particle drawing.
extern CDynamicVertexBuffer gDynamicVertexBuffer;
extern CDynamicVertexBuffer gParticleVertexBuffer;
extern CDynamicIndexBuffer gParticleIndexBuffer;
