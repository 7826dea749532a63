/*
 * Scene node kinds that steer culling and bookkeeping rather than drawing geometry. An object node
 * rebuilds its box in UpdateTree from the world boxes of its whole subtree, and that box gates
 * both ray tests and camera culling of its children. PreprocessBoundedTree is shared by object and
 * quadtree nodes: it keeps per-camera visibility in each camera's forcedBBoxVisibility while the
 * children run and clears it afterwards. Object nodes join the engine's movedObjects list when
 * their dynamic flag changes and leave it on destruction. Particle nodes hold their engine
 * registration in particleIndex, where -1 means not registered.
 */
#include "scene/ObjectNode.h"

#include <algorithm>
#include <cfloat>

#include "core/Check.h"
#include "core/Random.h"
#include "scene/Camera.h"
#include "scene/DebugDraw.h"
#include "scene/EngInterface.h"
#include "scene/EngMath.h"
#include "scene/Engine3D.h"

// --- Object node ------------------------------------------------------------------------------------------

CObjectNode::CObjectNode() : phase(RandomInt(20)) {
    transparent = 0;
    visible = 1;
}

// The node must leave movedObjects here, or the engine would keep a pointer to a deleted node.
CObjectNode::~CObjectNode() {
    if (ei.eng) {
        auto& moved = ei.eng->movedObjects;
        moved.erase(std::remove(moved.begin(), moved.end(), this), moved.end());
    }
}

void CObjectNode::CopyFrom(const CSceneNode& source) {
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, attachments.empty(), "attachments.size()==0", ".\\nodes\\BoundaryNode", 109))
        .Verify();
    // Only an object-node source carries a dynamic flag; any other source leaves it unchanged.
    if (const auto* object = dynamic_cast<const CObjectNode*>(&source)) dynamic = object->dynamic;
    CSceneNode::CopyFrom(source);
}

bool CObjectNode::RayIntersect(TRayHit& hit, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction) {
    // A node without a box never rejects a ray, so its children are always tested.
    if (hasBox && !box.IntersectsSegment(nullptr, origin, direction)) return false;
    hit.node = this;
    return true;
}

bool CObjectNode::RayIntersectTree(TRayHit& hit, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, bool reset,
                                   std::int32_t filter) {
    // Terrain-only queries never match inside an object, so the whole subtree is skipped.
    if (filter == NODE_TERRAIN) return false;
    if (reset) ResetHit(hit);
    if (!RayIntersect(hit, origin, direction)) return false;
    // The object's own box hit sets hit.node but does not count as a result; only a child hit
    // does.
    bool result = false;
    for (CSceneNode* child : children)
        if (child && child->RayIntersectTree(hit, origin, direction, false, filter)) result = true;
    return result;
}

bool PreprocessBoundedTree(CSceneNode* node) {
    bool anyVisible = false;
    bool firstVisible = false;
    if (node->hasBox) {
        for (std::size_t i = 0; i < ei.cams.size(); ++i) {
            CCamera* camera = ei.cams[i];
            // A nonzero mark decides without a frustum test; for example, a mark of -1 gives seen
            // = false.
            const bool seen = camera->forcedBBoxVisibility != 0 ? camera->forcedBBoxVisibility > 0
                                                                : node->box.TestFrustum(camera) != 0;
            camera->forcedBBoxVisibility = seen ? 1 : -1;
            anyVisible = anyVisible || seen;
            // Only camera 0's answer is returned; the quadtree cell uses it to queue itself by
            // depth.
            if (i == 0) firstVisible = seen;
        }
    } else {
        // Without a box the node culls nothing: its children decide under the cameras' current marks.
        anyVisible = true;
        firstVisible = !ei.cams.empty() && CCamera::IsBoxVisible(nullptr, ei.cams[0]);
    }
    if (anyVisible)
        for (CSceneNode* child : node->children)
            if (child) child->PreprocessTree();
    // The marks go back to 0 so that the next node's test starts from a fresh frustum check.
    for (CCamera* camera : ei.cams) camera->forcedBBoxVisibility = 0;
    return firstVisible;
}

void CObjectNode::PreprocessTree() {
    if (!visible) return;
    PreprocessBoundedTree(this);
}

std::int32_t CObjectNode::UpdateTree(bool force, bool changedOnly) {
    CSceneNode::UpdateTree(force, changedOnly);
    // This runs after the base update, so the children's world boxes are current when the boundary
    // is rebuilt.
    if (boundaryDirty) {
        UpdateBoundary(this);
        boundaryDirty = 0;
    }
    return 0;
}

std::int32_t CObjectNode::Render(std::int32_t /*pass*/, const TRenderQueueEntry* /*entry*/) {
    if (dynamic && hasBox) box.DrawDebug(0);
    return 0;
}

namespace {
bool AddChildBounds(const CSceneNode* node, D3DXVECTOR3& min, D3DXVECTOR3& max) {
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, node->GetType() != NODE_OBJECT, "node->GetType()!=9", ".\\nodes\\BoundaryNode",
                     50))
        .Verify();
    bool added = false;
    // A box counts only once it is initialised; a node with an uninitialised box adds nothing
    // itself but its children are still visited.
    if (node->hasBox && node->box.init) {
        for (const D3DXVECTOR3& c : node->box.worldCorners) {
            MinInPlace(min, c);
            MaxInPlace(max, c);
        }
        added = true;
    }
    for (const CSceneNode* child : node->children)
        if (child && AddChildBounds(child, min, max)) added = true;
    return added;
}
}  // namespace

void CObjectNode::UpdateBoundary(CObjectNode* object) {
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, object->NumChildren() > 0, "NumChildren()>0", ".\\nodes\\BoundaryNode", 25))
        .Verify();
    D3DXVECTOR3 min(FLT_MAX, FLT_MAX, FLT_MAX);
    D3DXVECTOR3 max(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    bool added = false;
    for (const CSceneNode* child : object->children)
        if (child && AddChildBounds(child, min, max)) added = true;
    // If no corner was added, min stays at FLT_MAX; if min equals max, all corners were one point.
    // In both cases no box is built.
    if (added && min.x != FLT_MAX && !Vec3Equal(min, max)) {
        // The corners are world-aligned, and only the two extremes are taken into the object's
        // local space.
        const D3DXMATRIX& inv = object->GetInverseWorldMatrix();
        const D3DXVECTOR3 localMin = TransformCoord(min, inv);
        const D3DXVECTOR3 localMax = TransformCoord(max, inv);
        object->box.SetFromMinMax(localMax, localMin);
        object->box.UpdateWorld();
        object->hasBox = 1;
    } else {
        object->hasBox = 0;
    }
}

namespace {
bool HasAnimatedNode(const CSceneNode* node) {
    if (node->animMotion && node->animMotion->GetKind() == 1) return true;
    for (const CSceneNode* child : node->children)
        if (child && HasAnimatedNode(child)) return true;
    return false;
}
}  // namespace

void CObjectNode::UpdateDynamicFlag(CObjectNode* object) {
    const std::uint8_t now = HasAnimatedNode(object) ? 1 : 0;
    // The engine is queued only on a real change, so repeated calls with the same animation state
    // add no entries.
    if (now == object->dynamic) return;
    object->dynamic = now;
    if (ei.eng) ei.eng->movedObjects.push_back(object);
}

// --- Quadtree cell ------------------------------------------------------------------------------------------

CQuadtreeNode::CQuadtreeNode(std::int32_t cellData_, std::int32_t value_) : cellData(cellData_), value(value_) {
    visible = 0;
}

CQuadtreeNode::CQuadtreeNode(Unchecked) : cellData(0), value(0) {
    (SOFT_CHECK_SITE(REPORT_CRITICAL, false, "0", ".\\nodes\\SceneNode", 843) << "dont use this constructor").Verify();
    visible = 0;
}

CSceneNode* CQuadtreeNode::CreateInstance() const { return new CQuadtreeNode(Unchecked{}); }

void CQuadtreeNode::PreprocessTree() {
    const bool firstSeen = PreprocessBoundedTree(this);
    // The queue position is the world translation row (_41, _42, _43).
    if (firstSeen && cellData == -1 && !ei.cams.empty())
        ei.cams[0]->QueueNodeByDepth(this, D3DXVECTOR3(world._41, world._42, world._43));
}

std::int32_t CQuadtreeNode::Render(std::int32_t pass, const TRenderQueueEntry* /*entry*/) {
    if (pass != 0) return 0;
    static constexpr D3DCOLOR kColours[7] = {0xFFFFFFFFu, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                             0xFFFFFF00u, 0xFFFF00FFu, 0xFF00FFFFu};
    // cellData picks the debug colour: 2 gives kColours[2], while -1 or values above 6 draw no
    // box.
    if (cellData >= 0 && cellData <= 6 && hasBox) box.DrawDebug(kColours[cellData]);
    const D3DXVECTOR3 centre = hasBox ? box.worldCentre : D3DXVECTOR3(world._41, world._42, world._43);
    for (const CSceneNode* child : children) {
        // Nested cells and terrain get no line; each other child is joined to the cell centre in
        // white.
        if (!child || child->GetType() == NODE_QUADTREE || child->GetType() == NODE_TERRAIN) continue;
        const D3DXVECTOR3 from =
            child->hasBox ? child->box.worldCentre : D3DXVECTOR3(child->world._41, child->world._42, child->world._43);
        DrawWorldLineOneColour(from, centre, 0xFFFFFFFFu);
    }
    return 0;
}

// --- Particle node base ------------------------------------------------------------------------------------

CParticleNode::CParticleNode() {
    // Without an engine, particleIndex stays -1 and neither the destructor nor Release
    // unregisters.
    if (ei.eng) particleIndex = ei.eng->RegisterParticleNode(this);
}

CParticleNode::~CParticleNode() {
    if (particleIndex != -1 && ei.eng) ei.eng->UnregisterParticleNode(this);
}

void CParticleNode::Release() {
    if (particleIndex != -1 && ei.eng) ei.eng->UnregisterParticleNode(this);
    // Resetting the index here keeps the destructor from unregistering a second time.
    particleIndex = -1;
    CSceneNode::Release();
}
