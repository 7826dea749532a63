// The render queues of a camera: growing them, and filling their entries from the nodes the scene
// update finds visible.

#include "scene/RenderQueue.h"

#include "core/Check.h"
#include "core/LogFile.h"
#include "core/RenderThread.h"
#include "scene/Camera.h"
#include "scene/SceneNode.h"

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
// ⌊count × 1.5⌋, and at least one more slot than the count.
std::int32_t GrownCapacity(std::int32_t count) {
    const std::int64_t grown = static_cast<std::int64_t>(count) * 3 / 2;
    return static_cast<std::int32_t>(grown > count ? grown : static_cast<std::int64_t>(count) + 1);
}
}  // namespace

void CCamera::FillEntry(TRenderQueueEntry& slot, CSceneNode* node, float depth) {
    slot.depth = depth;
    slot.sortKey = node->GetSortKey();
    slot.layer = node->layer;
    slot.node = node;
    slot.world = node->world;
    slot.invWorld = node->GetInverseWorldMatrix();
    slot.colour = node->tint;
    slot.random = node->random;
}

void CCamera::QueueNode(CSceneNode* node, float depth) {
    if (node->transparent) {
        if (renderTQueueNum > renderTQueueSize - 1) ResizeQueues(renderQueueSize, GrownCapacity(renderTQueueNum));
        if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, renderTQueueNum < renderTQueueSize, "renderTQueueNum<renderTQueueSize",
                              ".\\core\\Camera", 273))
                 .Ok())
            return;
        if (gPivotSortTransparent) depth = node->world._42;
        FillEntry(renderTQueue[static_cast<std::size_t>(renderTQueueNum)], node, depth);
        ++renderTQueueNum;
        if (renderTQueueNum > gTransparentWarningThreshold) {
            gTransparentWarningThreshold *= 2;
            LogPrintf("Too many objects in transparent queue:\n");
            for (std::int32_t i = 0; i < renderTQueueNum; ++i) {
                const CSceneNode* n = renderTQueue[static_cast<std::size_t>(i)].node;
                LogPrintf("%s ", n ? n->name.c_str() : "");
                if (i % 10 == 9) LogPrintf("\n");
            }
            LogPrintf("done\n");
        }
        return;
    }
    if (renderQueueNum > renderQueueSize - 1) ResizeQueues(GrownCapacity(renderQueueNum), renderTQueueSize);
    if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, renderQueueNum < renderQueueSize, "renderQueueNum<renderQueueSize",
                          ".\\core\\Camera", 312))
             .Ok())
        return;
    FillEntry(renderQueue[static_cast<std::size_t>(renderQueueNum)], node, 100.0f);
    ++renderQueueNum;
}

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
        if (renderTQueueNum >= renderTQueueSize - 1) ResizeQueues(renderQueueSize, GrownCapacity(renderTQueueNum));
        float depth = source.depth;
        if (gPivotSortTransparent && source.node) depth = source.node->world._42;
        if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, renderTQueueNum < renderTQueueSize, "renderTQueueNum<renderTQueueSize",
                              ".\\core\\Camera", 231))
                 .Ok())
            return;
        slot = &renderTQueue[static_cast<std::size_t>(renderTQueueNum++)];
        slot->depth = depth;
    } else {
        if (renderQueueNum >= renderQueueSize - 1) ResizeQueues(GrownCapacity(renderQueueNum), renderTQueueSize);
        if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, renderQueueNum < renderQueueSize, "renderQueueNum<renderQueueSize",
                              ".\\core\\Camera", 249))
                 .Ok())
            return;
        slot = &renderQueue[static_cast<std::size_t>(renderQueueNum++)];
        slot->depth = source.depth;
    }
    slot->sortKey = source.sortKey;
    slot->layer = source.layer;
    slot->node = source.node;
    slot->world = source.world;
    slot->invWorld = source.invWorld;
    slot->colour = source.colour;
    slot->random = source.random;
}
