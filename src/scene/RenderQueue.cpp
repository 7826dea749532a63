// The render queues of a camera: growing them, and filling their entries from the nodes the scene
// update finds visible.

#include "scene/RenderQueue.h"

#include <algorithm>
#include <cmath>

#include "core/Check.h"
#include "core/LogFile.h"
#include "core/RenderThread.h"
#include "scene/Camera.h"
#include "scene/EngMath.h"
#include "scene/SceneNode.h"

// Only grows: a size at or below the current one leaves that queue as it is, so passing the
// current size for the other queue is how one queue grows alone. A render-side camera expects the
// render thread or no render thread at all; any other camera expects some thread other than the
// render thread.
void CCamera::ResizeQueues(std::int32_t q, std::int32_t t) {
    if (renderSide)
        (SOFT_CHECK_SITE(REPORT_TRIVIAL, IsRenderThreadOrUnthreaded(),
                         "gRenderThreadID==0 || gRenderThreadID==GetCurrentThreadId()", ".\\core\\Camera", 116))
            .Verify();
    else
        (SOFT_CHECK_SITE(REPORT_TRIVIAL, IsNotRenderThread(),
                         "gRenderThreadID==0 || gRenderThreadID!=GetCurrentThreadId()", ".\\core\\Camera", 120))
            .Verify();
    // Growing a vector keeps the entries in order; every slot, old and new, names this camera.
    if (renderQueueSize < q) {
        renderQueue.resize(static_cast<std::size_t>(q));
        renderQueueSize = q;
        for (TRenderQueueEntry& e : renderQueue) e.camera = this;
    }
    if (renderTQueueSize < t) {
        renderTQueue.resize(static_cast<std::size_t>(t));
        renderTQueueSize = t;
        for (TRenderQueueEntry& e : renderTQueue) e.camera = this;
    }
}

namespace {
// ⌊count × 1.5⌋, and at least one more slot than the count; a queue's first growth takes it to its initial
// size at once.
std::int32_t GrownCapacity(std::int32_t count, std::int32_t initial) {
    // The product is taken in 64 bits so that count × 3 cannot overflow; with an initial size of
    // 4, counts 0, 1 and 10 give 4, 4 and 15.
    const std::int64_t grown = static_cast<std::int64_t>(count) * 3 / 2;
    const std::int64_t needed = grown > count ? grown : static_cast<std::int64_t>(count) + 1;
    return static_cast<std::int32_t>(needed > initial ? needed : initial);
}
}  // namespace

// FillRenderEntry never writes depth, so the depth set here survives it.
void CCamera::FillEntry(TRenderQueueEntry& slot, CSceneNode* node, float depth) {
    slot.depth = depth;
    node->FillRenderEntry(slot, arena);
}

// The vectors and their slots are kept for the next frame; the arena reset makes the box copies
// held by last frame's entries reusable memory, so those entries must not be read after this call.
void CCamera::ClearQueues() {
    renderQueueNum = 0;
    renderTQueueNum = 0;
    arena.Reset();
}

void CCamera::QueueNode(CSceneNode* node, float depth) {
    if (node->transparent) {
        // The queue grows only when every slot is taken.
        if (renderTQueueNum > renderTQueueSize - 1)
            ResizeQueues(renderQueueSize, GrownCapacity(renderTQueueNum, kInitialTQueueSize));
        // When the check fails, the node is dropped from this frame.
        if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, renderTQueueNum < renderTQueueSize, "renderTQueueNum<renderTQueueSize",
                              ".\\core\\Camera", 273))
                 .Ok())
            return;
        // Pivot sorting replaces the caller's depth with the y of the node's world translation.
        if (gPivotSortTransparent) depth = node->world._42;
        FillEntry(renderTQueue[static_cast<std::size_t>(renderTQueueNum)], node, depth);
        ++renderTQueueNum;
        // The threshold is a global that doubles each time it is passed. With a threshold of 100,
        // the 101st entry logs the queue and raises it to 200.
        if (renderTQueueNum > gTransparentWarningThreshold) {
            gTransparentWarningThreshold *= 2;
            LogPrintf("Too many objects in transparent queue:\n");
            for (std::int32_t i = 0; i < renderTQueueNum; ++i) {
                const CSceneNode* n = renderTQueue[static_cast<std::size_t>(i)].node;
                LogPrintf("%s ", n ? n->name.c_str() : "");
                // Ten names per log line.
                if (i % 10 == 9) LogPrintf("\n");
            }
            LogPrintf("done\n");
        }
        return;
    }
    if (renderQueueNum > renderQueueSize - 1)
        ResizeQueues(GrownCapacity(renderQueueNum, kInitialQueueSize), renderTQueueSize);
    if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, renderQueueNum < renderQueueSize, "renderQueueNum<renderQueueSize",
                          ".\\core\\Camera", 312))
             .Ok())
        return;
    // Opaque entries ignore the caller's depth and all get 100.
    FillEntry(renderQueue[static_cast<std::size_t>(renderQueueNum)], node, 100.0f);
    ++renderQueueNum;
}

// A view depth is computed only for transparent nodes. It is taken from the box centre when the
// node has a box and pivot sorting is off, else from the given point; with pivot sorting on,
// QueueNode replaces it anyway.
void CCamera::QueueNodeByDepth(CSceneNode* node, const D3DXVECTOR3& point) {
    float depth = 100.0f;
    if (node->transparent) {
        const D3DXVECTOR3 reference = (gPivotSortTransparent || !node->hasBox) ? point : node->box.worldCentre;
        depth = GetViewDepth(reference);
    }
    QueueNode(node, depth);
}

void CCamera::AddRenderEntry(const TRenderQueueEntry& source, bool transparentQueue) {
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, IsRenderThreadOrUnthreaded(),
                     "gRenderThreadID==0 || gRenderThreadID==GetCurrentThreadId()", ".\\core\\Camera", 215))
        .Verify();
    TRenderQueueEntry* slot = nullptr;
    if (transparentQueue) {
        // This grows while one slot is still free, one step earlier than QueueNode.
        if (renderTQueueNum >= renderTQueueSize - 1)
            ResizeQueues(renderQueueSize, GrownCapacity(renderTQueueNum, kInitialTQueueSize));
        float depth = source.depth;
        // The world the entry was queued with, not the node's live one.
        if (gPivotSortTransparent && source.node) depth = source.world._42;
        if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, renderTQueueNum < renderTQueueSize, "renderTQueueNum<renderTQueueSize",
                              ".\\core\\Camera", 231))
                 .Ok())
            return;
        slot = &renderTQueue[static_cast<std::size_t>(renderTQueueNum++)];
        slot->depth = depth;
    } else {
        if (renderQueueNum >= renderQueueSize - 1)
            ResizeQueues(GrownCapacity(renderQueueNum, kInitialQueueSize), renderTQueueSize);
        if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, renderQueueNum < renderQueueSize, "renderQueueNum<renderQueueSize",
                              ".\\core\\Camera", 249))
                 .Ok())
            return;
        slot = &renderQueue[static_cast<std::size_t>(renderQueueNum++)];
        slot->depth = source.depth;
    }
    // The copy below overwrites the whole slot, so the slot's own camera and the depth just chosen
    // are saved first and restored after it.
    CCamera* const owner = slot->camera;
    const float depth = slot->depth;
    *slot = source;
    slot->camera = owner;
    slot->depth = depth;
    // The source's copies live in its own camera's arena, which is emptied on that camera's schedule.
    slot->CopyInto(arena);
}

// ---- per-frame copies ----

void* CRenderArena::Allocate(std::size_t bytes) {
    constexpr std::size_t kAlign = alignof(std::max_align_t);
    // The request is rounded up to a multiple of the strictest alignment, and a zero-byte request
    // takes one unit: with 16-byte alignment, 13 bytes take 16 and 0 bytes take 16.
    const std::size_t size = (std::max<std::size_t>(bytes, 1) + kAlign - 1) / kAlign * kAlign;
    // The scan starts at current_, so blocks passed over are not tried again until Reset.
    for (; current_ < blocks_.size(); ++current_) {
        Block& b = blocks_[current_];
        if (b.size - b.used >= size) {
            void* out = b.data.get() + b.used;
            b.used += size;
            return out;
        }
    }
    // A request larger than a block gets a block of its own size. New blocks go at the end; the blocks
    // skipped above keep what they hold.
    Block b;
    b.size = std::max(size, kBlockSize);
    b.data = std::make_unique<std::byte[]>(b.size);
    b.used = size;
    blocks_.push_back(std::move(b));
    current_ = blocks_.size() - 1;
    return blocks_.back().data.get();
}

// Blocks stay allocated for reuse. Any pointer handed out before the reset may now alias a new
// allocation.
void CRenderArena::Reset() {
    for (Block& b : blocks_) b.used = 0;
    current_ = 0;
}

std::size_t CRenderArena::BytesInUse() const {
    std::size_t n = 0;
    for (const Block& b : blocks_) n += b.used;
    return n;
}

// Each pointer to shared data is replaced by a copy in this arena; null pointers stay null.
void TRenderQueueEntry::CopyInto(CRenderArena& arena) {
    if (box) box = arena.Copy(box, 1);
    if (payload) {
        void* copy = arena.Allocate(payloadSize);
        std::memcpy(copy, payload, payloadSize);
        payload = copy;
    }
}

// Fills every field except depth and camera, which the queueing code sets.
void CSceneNode::FillRenderEntry(TRenderQueueEntry& entry, CRenderArena& arena) {
    entry.sortKey = GetSortKey();
    entry.layer = layer;
    entry.node = this;
    entry.world = world;
    entry.invWorld = GetInverseWorldMatrix();
    entry.colour = tint;
    entry.random = random;
    entry.flags = (castsShadows ? ENTRY_CASTS_SHADOWS : 0u) | (receivesShadows ? ENTRY_RECEIVES_SHADOWS : 0u) |
                  (transparent ? ENTRY_TRANSPARENT : 0u) | (hasBox ? ENTRY_HAS_BOX : 0u);
    entry.boxCentreZ = box.worldCentre.z;
    // The half height is the box's extent projected on the z axis.
    entry.boxHalfHeight = box.ProjectedRadius(D3DXVECTOR3(0, 0, 1));
    // The box's x half size is the length of its first world axis times its first half extent; it
    // is zero without a box.
    entry.boxHalfSizeX = hasBox ? D3DXVec3Length(&box.worldAxes[0]) * box.halfExtents[0] : 0.0f;
    // Only the shadow-receive test reads the box.
    entry.box = nullptr;
    // A box copy costs arena space, so it is made only when the shadow-receive test can use it.
    if (receivesShadows && hasBox) {
        const TWorldBox copy = TWorldBox::From(box);
        entry.box = arena.Copy(&copy, 1);
    }
    entry.payload = nullptr;
    entry.payloadSize = 0;
}
