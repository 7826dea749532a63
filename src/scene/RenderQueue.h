#pragma once

// One entry of a camera's render queue: a copy of everything the render thread needs to draw a node
// later without reading the node's changing state.
//
// The rule for draw paths: a node's Render, DrawGeometry and shadow drawing read the node's changing
// state only through the entry: its matrices (world, invWorld), tint (colour), random value, the flags
// below, the box of the shadow-receive test and the kind's payload. What a node holds from loading
// (meshes, buffers, materials) may be read directly: it does not change while the node is drawable.
//
// Copies larger than a few words (a skeleton's bone palette, a grouped mesh's placement records, the
// box) do not go into the entry itself: the node copies them into the queueing camera's arena, and the
// entry points at that copy. A node kind with such state overrides CSceneNode::FillRenderEntry, calls
// the base version first (it fills every field below) and then sets `payload`:
//
//     void CMyNode::FillRenderEntry(TRenderQueueEntry& entry, CRenderArena& arena) {
//         CSceneNode::FillRenderEntry(entry, arena);
//         entry.SetPayload(arena, records.data(), records.size());
//     }
//
// and reads it back in its draw path with `entry->Payload<TRecord>()`. Payloads are plain values
// (trivially copyable), so an entry moved into another camera's queue (AddRenderEntry) takes its copies
// into that camera's arena. A camera's arena lives as long as the camera and is emptied, together with
// its queues, when the camera is culled into again (ClearQueues): a pool camera is culled into again
// only after every frame that holds it has been deleted, so the copies live exactly as long as the
// frame that draws them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/d3d/D3DX9Math.h"
#include "scene/BoundingBox.h"

class CSceneNode;
class CCamera;

// Bump storage for the per-frame copies of one camera's entries. Blocks are never moved or freed before
// the arena dies, so a pointer handed out stays valid until Reset; Reset keeps the blocks, so a steady
// scene allocates nothing per frame. Used by one thread at a time: the thread that fills the camera.
class CRenderArena {
public:
    static constexpr std::size_t kBlockSize = 16 * 1024;

    CRenderArena() = default;
    CRenderArena(const CRenderArena&) = delete;
    CRenderArena& operator=(const CRenderArena&) = delete;

    // `bytes` bytes aligned for any plain value; never null (a zero-size request gets a valid address).
    void* Allocate(std::size_t bytes);
    template <class T>
    T* Copy(const T* data, std::size_t count) {
        static_assert(std::is_trivially_copyable_v<T>, "arena copies are plain values");
        static_assert(alignof(T) <= alignof(std::max_align_t));
        T* out = static_cast<T*>(Allocate(sizeof(T) * count));
        if (count) std::memcpy(out, data, sizeof(T) * count);
        return out;
    }
    // Forgets every copy; the blocks stay for reuse.
    void Reset();
    std::size_t BytesInUse() const;

private:
    struct Block {
        std::unique_ptr<std::byte[]> data;
        std::size_t size = 0;
        std::size_t used = 0;
    };
    std::vector<Block> blocks_;
    std::size_t current_ = 0;  // blocks before it are full for this frame
};

// What the draw paths read of the node's flags at queueing time.
enum : std::uint32_t {
    ENTRY_CASTS_SHADOWS = 0x1,
    ENTRY_RECEIVES_SHADOWS = 0x2,
    ENTRY_TRANSPARENT = 0x4,
    ENTRY_HAS_BOX = 0x8,  // the node had a valid box of its own when queued
};

struct TRenderQueueEntry {
    float depth = 0.0f;  // 100 for opaque entries; the chosen view depth for transparent ones
    std::uint64_t sortKey = 0;
    std::int32_t layer = 0;
    CSceneNode* node = nullptr;
    D3DXMATRIX world;
    D3DXMATRIX invWorld;
    D3DXVECTOR4 colour{1, 1, 1, 1};
    float random = 0.0f;
    CCamera* camera = nullptr;  // the camera that owns the array, set per slot when the array is made
    // A node's defaults: casts and receives shadows, opaque.
    std::uint32_t flags = ENTRY_CASTS_SHADOWS | ENTRY_RECEIVES_SHADOWS;
    // The node's own world box along z when queued (0 without a box): the sea-floor split and the
    // reflection's water-line test read these instead of the node's live box.
    float boxCentreZ = 0.0f;
    float boxHalfHeight = 0.0f;
    // The box's world half size along its first axis when queued (0 without a box): a point-light decal's
    // radius.
    float boxHalfSizeX = 0.0f;
    // The box of the shadow-receive test (a skin's is its skeleton's); null when the node has none.
    const TWorldBox* box = nullptr;
    // The node kind's own per-frame copy, `payloadSize` bytes; null when it has none.
    const void* payload = nullptr;
    std::uint32_t payloadSize = 0;

    bool Has(std::uint32_t flag) const { return (flags & flag) != 0; }

    template <class T>
    void SetPayload(CRenderArena& arena, const T* data, std::size_t count) {
        payload = arena.Copy(data, count);
        payloadSize = static_cast<std::uint32_t>(sizeof(T) * count);
    }
    template <class T>
    std::span<const T> Payload() const {
        if (!payload) return {};
        return {static_cast<const T*>(payload), payloadSize / sizeof(T)};
    }
    // Makes the entry's copies (box, payload) its own in `arena`.
    void CopyInto(CRenderArena& arena);
};
