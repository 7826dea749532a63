// The per-frame work of the engine: filing moved objects, updating world matrices, culling every
// camera into its queues, the deferred deletions, and drawing one camera's queues.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Check.h"
#include "core/DirLoader.h"
#include "core/Random.h"
#include "scene/Camera.h"
#include "scene/DebugDraw.h"
#include "scene/Engine3D.h"
#include "scene/Lights.h"
#include "scene/ObjectNode.h"
#include "scene/RenderServices.h"
#include "scene/SceneNode.h"

namespace {

bool IsCell(const CSceneNode* node) { return node && node->GetType() == NODE_QUADTREE; }

// Cells are expected to carry boxes; a cell without one contains nothing.
bool CellContains(const CSceneNode* cell, const CSceneNode* object) {
    return cell->hasBox && cell->box.ContainsBox(object->box);
}

// The first sub-cell (cells come before objects among a cell's children) whose box contains the object.
CSceneNode* ContainingSubCell(CSceneNode* cell, const CSceneNode* object) {
    for (CSceneNode* child : cell->children) {
        if (!IsCell(child)) break;
        if (CellContains(child, object)) return child;
    }
    return nullptr;
}

void RefileStatic(CEngine3D& engine, CObjectNode* object) {
    if (object->lastFiled == static_cast<std::int32_t>(engine.frameCounter)) return;
    CSceneNode* cell = object->parent;
    if (CellContains(cell, object)) {
        const auto* quad = static_cast<const CQuadtreeNode*>(cell);
        if (quad->leaf || static_cast<std::int32_t>(engine.frameCounter % 21) != object->phase) return;
        object->lastFiled = static_cast<std::int32_t>(engine.frameCounter);
        if (CSceneNode* sub = ContainingSubCell(cell, object)) object->Reparent(sub);
        return;
    }
    // Climb at once: the object left its cell.
    CSceneNode* target = cell;
    while (!CellContains(target, object) && IsCell(target->parent)) target = target->parent;
    if (target != cell) object->Reparent(target);
}

// Opaque order: layer, then the low 32 bits of the sort key. Compared, never subtracted: a difference
// of keys 2^31 apart overflows and breaks the ordering that the sort relies on.
bool OpaqueBefore(const TRenderQueueEntry& a, const TRenderQueueEntry& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    return static_cast<std::uint32_t>(a.sortKey) < static_cast<std::uint32_t>(b.sortKey);
}

// NaN depths sort as the farthest, so the order stays a strict weak ordering.
float DepthKey(float depth) { return std::isnan(depth) ? INFINITY : depth; }

bool TransparentBefore(const TRenderQueueEntry& a, const TRenderQueueEntry& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    return DepthKey(a.depth) < DepthKey(b.depth);
}

void DrawEntry(const TRenderQueueEntry& entry) {
    ei.drawNode = entry.node;
    ei.drawEntry = &entry;
    if (entry.node) entry.node->Render(0, &entry);
    ei.drawNode = nullptr;
    ei.drawEntry = nullptr;
}

// The draw order of a queue: the queue itself stays as the frame handed it over; only this list of
// its entries is sorted.
void SortedOrder(const std::vector<TRenderQueueEntry>& queue, std::int32_t count,
                 std::vector<const TRenderQueueEntry*>& order,
                 bool (*before)(const TRenderQueueEntry&, const TRenderQueueEntry&)) {
    order.clear();
    for (std::int32_t i = 0; i < count; ++i) order.push_back(&queue[static_cast<std::size_t>(i)]);
    std::sort(order.begin(), order.end(),
              [before](const TRenderQueueEntry* a, const TRenderQueueEntry* b) { return before(*a, *b); });
}

}  // namespace

std::int32_t CEngine3D::UpdateNode(CSceneNode* node, bool useParentMatrix, bool changedOnly) {
    if (!node) {
        if (quadtreeRoot) {
            std::vector<CObjectNode*> moved;
            moved.swap(movedObjects);
            for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
                CObjectNode* object = *it;
                if (object->pendingDelete != -1) continue;
                if (object->parent && object->parent != root && object->parent != quadtreeRoot) continue;
                if (object->dynamic) {
                    if (object->parent != root && root) root->AddChild(object);
                } else if (object->parent == quadtreeRoot) {
                    object->UpdateTree(false, false);
                } else {
                    InsertIntoQuadtree(object, quadtreeRoot);
                }
            }
        }
        node = root;
        if (!node) return 0;
    } else if (node->GetType() == NODE_OBJECT && node->hasBox && IsCell(node->parent)) {
        RefileStatic(*this, static_cast<CObjectNode*>(node));
    }
    MakeCurrent();
    if (useParentMatrix && node->parent)
        ei.parentMatrix = node->parent->world;
    else
        D3DXMatrixIdentity(&ei.parentMatrix);
    return node->UpdateTree(false, changedOnly);
}

void CEngine3D::InsertIntoQuadtree(CSceneNode* object, CSceneNode* cell) {
    if (!cell) return;
    if (object->hasBox)
        while (CSceneNode* sub = ContainingSubCell(cell, object)) cell = sub;
    cell->AddChild(object);
}

void CEngine3D::PreprocessScene() {
    MakeCurrent();
    for (CCamera* camera : ei.cams) camera->ClearQueues();
    if (shadowMaster) shadowMaster->ResetCounter();
    if (ei.showTextureSizes) PrepareTextureSizeView();
    for (CCamera* camera : ei.cams) camera->forcedBBoxVisibility = 0;
    if (root)
        for (CSceneNode* child : root->children)
            if (child) child->PreprocessTree();
    for (CCamera* camera : ei.cams)
        (SOFT_CHECK_SITE(REPORT_TRIVIAL, camera->forcedBBoxVisibility == 0, "ei.cams[i]->forcedBBoxVisibility == 0",
                         ".\\core\\Engine3D", 892))
            .Verify();
}

void CopyCameraQueues(CEngine3D* engine, CCamera* camera) {
    engine->zObjNum = camera->renderQueueNum;
    engine->zTransparentObjNum = camera->renderTQueueNum;
    (SOFT_CHECK_SITE(REPORT_CRITICAL, engine->zObjNum < CEngine3D::kSnapshotOpaque, "zObjNum<10000",
                     ".\\core\\Engine3D", 149))
        .Verify();
    (SOFT_CHECK_SITE(REPORT_CRITICAL, engine->zTransparentObjNum < CEngine3D::kSnapshotTransparent,
                     "zTransparentObjNum<5000", ".\\core\\Engine3D", 150))
        .Verify();
    // The snapshot has room for exactly its size: longer queues are cut, never written past its end.
    engine->zObjNum = std::clamp(engine->zObjNum, 0, CEngine3D::kSnapshotOpaque);
    engine->zTransparentObjNum = std::clamp(engine->zTransparentObjNum, 0, CEngine3D::kSnapshotTransparent);
    std::copy_n(camera->renderQueue.begin(), engine->zObjNum, engine->zObj.get());
    std::copy_n(camera->renderTQueue.begin(), engine->zTransparentObjNum, engine->zTransparentObj.get());
}

void CEngine3D::RenderCamera(CCamera* camera) {
    // Render thread: reads the engine and what the frame handed over, and writes no field of ei but
    // the frame view record's camera and the node being drawn.
    if (ei.frameData) ei.frameData->camera = camera;
    IDirect3DDevice9* dev = device;
    // Read once, so the debug view that begins in this frame also ends in it.
    const bool textureSizeView = ei.showTextureSizes && mats && mipMaterial;

    const float t = static_cast<float>(ei.renderTime);
    const float times[4] = {t, t * t, t * t * t, 0.0f};
    if (dev) {
        dev->SetPixelShaderConstantF(10, times, 1);
        dev->SetVertexShaderConstantF(13, times, 1);
    }
    // A queued frame carries the light as it was queued: the main thread moves the light while this
    // thread draws. Only a camera drawn outside a queued frame reads the light itself.
    if (shaders && ei.frameData) {
        if (ei.frameData->sunLight) shaders->SetLightConstants(ei.frameData->sunDiffuse, ei.frameData->sunDirection);
    } else if (shaders && globalDirLight) {
        const D3DLIGHT9& l = globalDirLight->light;
        const float diffuse[4] = {l.Diffuse.r, l.Diffuse.g, l.Diffuse.b, 0.0f};
        const float direction[4] = {l.Direction.x, l.Direction.y, l.Direction.z, 0.0f};
        shaders->SetLightConstants(diffuse, direction);
    }
    if (dev) dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, ei.clearColour, 1.0f, 0);

    // Depth pre-pass into the depth texture. Without one there is nowhere to draw it: clearing and
    // drawing depth into the visible frame would wipe the picture, so the pass is skipped.
    ComPtr<IDirect3DSurface9> depthSurface;
    if (dev && depthTexture) depthTexture->GetSurfaceLevel(0, depthSurface.ReleaseAndGetAddressOf());
    if (dev && depthSurface) {
        ComPtr<IDirect3DSurface9> previous;
        dev->GetRenderTarget(0, previous.ReleaseAndGetAddressOf());
        dev->SetRenderTarget(0, depthSurface.Get());
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFFu, 1.0f, 0);
        if (mats) mats->ResetCurrentMaterial();
        SetScreenDrawState(ei.screenWidth, ei.screenHeight);
        dev->SetRenderState(D3DRS_ZENABLE, FALSE);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        const float far[4] = {1500.0f, 0, 0, 0};
        dev->SetPixelShaderConstantF(0, far, 1);
        const float w = static_cast<float>(ei.screenWidth), h = static_cast<float>(ei.screenHeight);
        const TVertexPosCol quad[4] = {
            {w, h, 0, 0xFFFFFFFFu}, {w, 0, 0, 0xFFFFFFFFu}, {0, h, 0, 0xFFFFFFFFu}, {0, 0, 0, 0xFFFFFFFFu}};
        dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TVertexPosCol));
        dev->SetRenderState(D3DRS_ZENABLE, TRUE);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        for (std::int32_t i = 0; i < zObjNum; ++i) {
            const TRenderQueueEntry& entry = zObj[static_cast<std::size_t>(i)];
            if (entry.layer < 0 || !entry.node) continue;
            ei.drawNode = entry.node;
            ei.drawEntry = &entry;
            entry.node->DrawGeometry(&entry);
            ei.drawNode = nullptr;
            ei.drawEntry = nullptr;
        }
        if (previous) dev->SetRenderTarget(0, previous.Get());
    }

    // Texture-size debug view: every node draws with the mip material while the token is held. Its
    // materials are made on the main thread (PrepareTextureSizeView); the tag comes from the render
    // side's own generator, so the main thread's random sequence never depends on drawing.
    if (textureSizeView) {
        mats->ApplyMaterial(mipMaterial, mipShader);
        debugTag = ScaleRandom(renderRandom.Next(), 0x7FFFFFFF) | 1;
        if (mats->lockToken == 0) mats->Lock(debugTag);
        if (dev) dev->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    }

    SortedOrder(camera->renderQueue, camera->renderQueueNum, drawOrder, OpaqueBefore);
    for (const TRenderQueueEntry* entry : drawOrder) DrawEntry(*entry);

    if (mats) mats->ResetCurrentMaterial();
    if (dev) dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    SortedOrder(camera->renderTQueue, camera->renderTQueueNum, drawOrder, TransparentBefore);
    for (auto it = drawOrder.rbegin(); it != drawOrder.rend(); ++it) DrawEntry(**it);
    if (dev) dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);

    if (textureSizeView) {
        mats->ClearLockIf(debugTag);
        if (dev) {
            dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
            dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        }
        if (texSizeMaterial) {
            mats->ApplyMaterial(texSizeMaterial, 0);
            DrawScreenTexture(nullptr, 64.5f, 300.5f, 64.0f, 128.0f);
        }
        if (dev) {
            dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
            dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        }
    }
    if (ei.showShadowMap && !ei.shadowsOff && shadowMaster) shadowMaster->DrawDebugView();
}

void CEngine3D::PrepareTextureSizeView() {
    if (!mats || mipMaterial) return;
    mipMaterial = mats->AddScriptMaterial("textured.mtl", "mipMaterial", "mipTexture.dds");
    mipShader = mats->GetMaterialShader(mipMaterial, 0);
    if (ei.dirLoader && ei.dirLoader->FindFile("texSizeColors.tga").Valid())
        texSizeMaterial = mats->AddScriptMaterial("textured2d.mtl", "texSizeMaterial", "texSizeColors.tga");
}

void CEngine3D::ProcessDeferredDeletes(std::int32_t n) {
    std::vector<CSceneNode*> due;
    std::size_t kept = 0;
    for (CSceneNode* node : pendingDeletes) {
        if (++node->pendingDelete >= n)
            due.push_back(node);
        else
            pendingDeletes[kept++] = node;
    }
    pendingDeletes.resize(kept);
    // Deleted in list order, off the list already; nodes released by these destructors wait a frame.
    for (CSceneNode* node : due) {
        node->pendingDelete = -1;
        node->DeleteNow();
    }
}

namespace {
void SetKindFlags(CSceneNode* node, std::int32_t kind, std::uint8_t visibleValue) {
    if (node->GetType() == kind) {
        node->rayTestable = 0;
        node->visible = visibleValue;
    }
    for (CSceneNode* child : node->children)
        if (child) SetKindFlags(child, kind, visibleValue);
}
}  // namespace

void CEngine3D::DisableNodesOfKind(std::int32_t kind, CSceneNode* node) {
    if (!node) node = root;
    if (!node) return;
    SetKindFlags(node, kind, 0);
}

void CEngine3D::EnableNodesOfKindForDrawingOnly(std::int32_t kind, CSceneNode* node) {
    if (!node) node = root;
    if (!node) return;
    SetKindFlags(node, kind, 1);
}
