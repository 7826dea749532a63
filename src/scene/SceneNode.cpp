/*
 * Implements the base scene node: it builds nodes with identity matrices, defers their deletion
 * through the engine's pending list, and walks the child tree recursively to clone, ray-test,
 * collect, collide, render, preprocess, create and update. UpdateTree and UpdateWorldMatrix pass
 * each node's combined matrix to its children through the shared ei.parentMatrix, and restore it
 * afterwards, so the caller must load the parent's world matrix there first. The world matrix
 * keeps a lazily computed inverse and a box that follows it. The file also reads the base part of
 * a node record, deletes nodes children-first by predicate, and supplies name, flag and kind
 * predicates for CollectNodesIf.
 */
#include "scene/SceneNode.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "core/ByteStream.h"
#include "core/LogFile.h"
#include "core/Random.h"
#include "core/StringUtils.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/ObjectNode.h"

// Each construction draws one value from the global gRandom sequence; owner and collisionOwner
// start as the node itself, which makes a fresh node its own owner and lets it collide.
CSceneNode::CSceneNode() : random(gRandom.NextUnitFloat()), owner(this), collisionOwner(this) {
    D3DXMatrixIdentity(&world);
    D3DXMatrixIdentity(&invWorld);
    // The box keeps a back pointer so it can reach its node.
    box.owner = this;
}

CSceneNode::~CSceneNode() {
    // A node deleted while still pending (DeleteNow, or a teardown that deletes directly) must not stay
    // in the engine's list.
    if (pendingDelete != -1 && ei.eng) {
        auto& pending = ei.eng->pendingDeletes;
        pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
    }
    delete animMotion;
    animMotion = nullptr;
}

void CSceneNode::Release() {
    (CHECK_NOT_RENDER_THREAD() << "Release of a scene node on the render thread").Verify();
    // Left in its parent's list, the node would be walked after its deletion; a released node has left
    // the scene, so it leaves the list now and keeps only its own children.
    DetachUnchecked();
    if (!ei.eng) {
        // Without an engine nothing can be in flight and nothing would ever delete it.
        delete this;
        return;
    }
    // pendingDelete is -1 while the node is live; from 0 upward it counts the
    // ProcessDeferredDeletes calls the node has waited through.
    if (pendingDelete != -1) return;  // released twice: already pending
    // The counter starts at 0 and ProcessDeferredDeletes increments it on each call, deleting the
    // node once it reaches n: with n = 3 the node is freed on the third call after Release.
    pendingDelete = 0;
    ei.eng->pendingDeletes.push_back(this);
}

// Skips the pending list; if the node was pending, the destructor takes it out of that list.
void CSceneNode::DeleteNow() { delete this; }

std::int32_t CSceneNode::GetChunkSize() const {
    // 73 fixed bytes plus the name, then 8 header bytes per chunk: name "box" with one 10-byte
    // chunk gives 73 + 3 + 18 = 94. The sum is kept in 64 bits and narrowed only on return.
    std::int64_t size = 73 + static_cast<std::int64_t>(name.size());
    for (const TDataChunk& c : dataChunks) size += 8 + static_cast<std::int64_t>(c.data.size());
    return static_cast<std::int32_t>(size);
}

bool CSceneNode::SaveData(CByteWriter& /*out*/, const TMaterialTable& /*materials*/) const { return true; }

void CSceneNode::CollectMaterials(TMaterialTable& materials) const {
    for (const CSceneNode* child : children)
        if (child) child->CollectMaterials(materials);
}

// CreateInstance yields the same dynamic class, so overrides of CopyFrom run; null children are
// skipped, so the clone holds only the non-null ones.
CSceneNode* CSceneNode::CloneTree() const {
    CSceneNode* result = CreateInstance();
    result->CopyFrom(*this);
    for (const CSceneNode* child : children)
        if (child) result->AddChild(child->CloneTree());
    return result;
}

// Same walk as CloneTree, but each node takes InstanceFrom, which by default is CopyFrom.
CSceneNode* CSceneNode::InstanceTree() const {
    CSceneNode* result = CreateInstance();
    result->InstanceFrom(*this);
    for (const CSceneNode* child : children)
        if (child) result->AddChild(child->InstanceTree());
    return result;
}

void CSceneNode::CopyFrom(const CSceneNode& source) {
    // Without a source box, this node keeps its own box and hasBox unchanged.
    if (source.hasBox) {
        box.CopyFrom(source.box);
        hasBox = 1;
    }
    castsShadows = source.castsShadows;
    receivesShadows = source.receivesShadows;
    sortKey = source.sortKey;
    // The pointer is copied as it is, so the copy shares the source's collision owner instead of
    // pointing at itself.
    collisionOwner = source.collisionOwner;
    transparent = source.transparent;
    name = source.name;
    visible = source.visible;
    inReflections = source.inReflections;
    std::memcpy(carried, source.carried, sizeof carried);
    // The old animation motion is freed first. A source animMotion is rebuilt in its own class;
    // otherwise this node's embedded motion takes the source's embedded one and animMotion stays
    // null.
    delete animMotion;
    animMotion = nullptr;
    if (source.animMotion) {
        animMotion = source.animMotion->CreateInstance();
        animMotion->CopyFrom(*source.animMotion);
    } else {
        motion.CopyFrom(source.motion);
    }
}

void CSceneNode::ResetHit(TRayHit& hit) {
    hit.node = nullptr;
    hit.distance = FLT_MAX;
    hit.point = D3DXVECTOR3(0, 0, 0);
    hit.normal = D3DXVECTOR3(0, 0, 1);
    hit.u = 0.0f;
    hit.v = 0.0f;
}

bool CSceneNode::RayIntersectTree(TRayHit& hit, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, bool reset,
                                  std::int32_t filter) {
    if (reset) ResetHit(hit);
    bool result = false;
    // A filter of -1 tests every kind. Children get reset = false, so one hit record is shared by
    // the whole walk, and the result is true when any node reported a hit.
    if (rayTestable && (filter == -1 || filter == GetType())) result = RayIntersect(hit, origin, direction);
    for (CSceneNode* child : children)
        if (child && child->RayIntersectTree(hit, origin, direction, false, filter)) result = true;
    return result;
}

bool CSceneNode::BoxIntersects(const CBoundingBox& query) const {
    return hasBox && CBoundingBox::Intersects(box, query);
}

void CSceneNode::CollectIntersecting(const CBoundingBox& query, std::vector<CSceneNode*>& out,
                                     const CSceneNode* excluded) {
    // A node without a collision owner, or whose owner is the excluded one, is left out, but its
    // children are still searched.
    if (collisionOwner && collisionOwner != excluded && BoxIntersects(query)) out.push_back(this);
    for (CSceneNode* child : children)
        if (child) child->CollectIntersecting(query, out, excluded);
}

std::int32_t CSceneNode::CollideTree(const CBoundingBox& query, std::vector<TTriangleRecord>& out,
                                     const CSceneNode* excluded) {
    std::int32_t result = 0;
    if (collisionOwner && collisionOwner != excluded && BoxIntersects(query)) result = Collide(query, out) ? 1 : 0;
    for (CSceneNode* child : children)
        if (child) result = child->CollideTree(query, out, excluded);
    return result;
}

CSceneNode* CSceneNode::LoadFromChunk(CByteReader& record) {
    if (ReadNodeBaseRecord(*this, record) < 0) return nullptr;
    visible = 0;
    return CreateInstance();
}

void CSceneNode::RenderTree(std::int32_t pass, const TRenderQueueEntry* context) {
    // visible gates only this node's Render; hidden nodes still let their children draw.
    if (visible) Render(pass, context);
    for (CSceneNode* child : children)
        if (child) child->RenderTree(pass, context);
}

void CSceneNode::PreprocessTree() {
    Preprocess();
    for (CSceneNode* child : children)
        if (child) child->PreprocessTree();
}

std::int32_t CSceneNode::Preprocess() {
    if (!visible) return 0;
    // The translation row of the world matrix serves as the depth reference for queueing.
    const D3DXVECTOR3 position(world._41, world._42, world._43);
    // A node can be queued in several cameras; each camera's evaluator and its box test decide on
    // their own, and a node without a box passes a null box.
    for (CCamera* camera : ei.cams) {
        if (camera->evaluator && !camera->evaluator->Accepts(this)) continue;
        if (!CCamera::IsBoxVisible(hasBox ? &box : nullptr, camera)) continue;
        camera->QueueNodeByDepth(this, position);
    }
    return 0;
}

std::int32_t CSceneNode::UnCreateTree() {
    UnCreate();
    for (CSceneNode* child : children)
        if (child) child->UnCreateTree();
    return 0;
}

std::int32_t CSceneNode::CreateTree() {
    Create();
    for (CSceneNode* child : children)
        if (child) child->CreateTree();
    return 0;
}

bool CSceneNode::UpdateWorldMatrix(bool force) {
    CPhysics& m = Motion();
    // Unchanged and not forced, the node keeps its world matrix and still hands it to its children
    // as their parent matrix.
    if (!m.changed && !force) {
        ei.parentMatrix = world;
        return false;
    }
    D3DXMATRIX combined;
    // D3DX row-vector order: the local matrix first, then the parent's, so the parent's transform
    // applies on top.
    D3DXMatrixMultiply(&combined, &m.GetMatrixForUpdate(), &ei.parentMatrix);
    ei.parentMatrix = combined;
    SetWorldMatrix(combined);
    return true;
}

std::int32_t CSceneNode::UpdateTree(bool force, bool changedOnly) {
    // With changedOnly, a node whose needsUpdate is 0 skips its whole subtree.
    if (changedOnly && !needsUpdate) return 0;
    const D3DXMATRIX saved = ei.parentMatrix;
    const bool changedHere = UpdateWorldMatrix(force);
    for (CSceneNode* child : children)
        if (child) child->UpdateTree(force || changedHere, changedOnly);
    // Restoring the saved matrix gives each sibling the same parent matrix, not the one left by
    // the previous sibling's subtree.
    ei.parentMatrix = saved;
    return 0;
}

void CSceneNode::DrawBox(D3DCOLOR colour) {
    if (hasBox) box.DrawDebug(colour);
}

const D3DXMATRIX& CSceneNode::GetInverseWorldMatrix() {
    // The inverse is computed only on demand; SetWorldMatrix clears the flag whenever the matrix
    // changes.
    if (!invWorldValid) {
        // A singular world matrix (a node scaled to zero) leaves no inverse; identity keeps the
        // callers' arithmetic finite.
        if (!D3DXMatrixInverse(&invWorld, nullptr, &world)) D3DXMatrixIdentity(&invWorld);
        invWorldValid = 1;
    }
    return invWorld;
}

void CSceneNode::SetWorldMatrix(const D3DXMATRIX& matrix) {
    // A bytewise equal matrix leaves the box and the cached inverse untouched; 0.0 and -0.0 differ
    // bytewise and count as a change.
    if (std::memcmp(&matrix, &world, sizeof world) == 0) return;
    world = matrix;
    if (hasBox) box.UpdateWorld();
    invWorldValid = 0;
}

void CSceneNode::SetMotion(CPhysics* newMotion) {
    // The pose is read from the current motion before the old animMotion can be deleted.
    const TMotionState remembered = Motion().GetState();
    // Passing the current animMotion again keeps it alive instead of freeing what is about to be
    // stored.
    if (newMotion != animMotion) delete animMotion;
    animMotion = newMotion;
    if (animMotion) animMotion->SetState(remembered);
    // Only an object-node owner in an engine with a quadtree gets its dynamic flag re-evaluated.
    if (owner && owner->GetType() == NODE_OBJECT && ei.eng && ei.eng->quadtreeRoot)
        CObjectNode::UpdateDynamicFlag(static_cast<CObjectNode*>(owner));
}

void CSceneNode::SetOwner(CSceneNode* objectNode) {
    // A null owner makes every node in the subtree its own owner.
    owner = objectNode ? objectNode : this;
    for (CSceneNode* child : children)
        if (child) child->SetOwner(objectNode);
}

// Only descendants change; this node's own flag is left as it is.
void CSceneNode::SetShadowsRecursive(std::int32_t value) {
    for (CSceneNode* child : children)
        if (child) {
            child->castsShadows = value;
            child->SetShadowsRecursive(value);
        }
}

void CSceneNode::SetReflectedRecursive(std::int32_t value) {
    for (CSceneNode* child : children)
        if (child) {
            child->inReflections = value;
            child->SetReflectedRecursive(value);
        }
}

void CSceneNode::SetReceiveShadowsRecursive(std::int32_t value) {
    for (CSceneNode* child : children)
        if (child) {
            child->receivesShadows = value;
            child->SetReceiveShadowsRecursive(value);
        }
}

void CSceneNode::CollectNodesIf(Predicate predicate, std::vector<CSceneNode*>& out, const void* userData) {
    if (predicate(this, userData)) out.push_back(this);
    for (CSceneNode* child : children)
        if (child) child->CollectNodesIf(predicate, out, userData);
}

std::int32_t CSceneNode::CountFacesTree() const {
    std::int32_t total = GetFaceCount();
    for (const CSceneNode* child : children)
        if (child) total += child->CountFacesTree();
    return total;
}

std::int32_t CSceneNode::CountVerticesTree() const {
    std::int32_t total = GetVertexCount();
    for (const CSceneNode* child : children)
        if (child) total += child->CountVerticesTree();
    return total;
}

bool CSceneNode::MatchesStructure(const CSceneNode* other) const {
    if (!(SOFT_CHECK(REPORT_TRIVIAL, other)).Ok()) return false;
    // A node with no children on the other side matches whatever this subtree holds.
    if (other->children.empty()) return true;
    // Children are compared by index; extra children here are ignored, and null slots on the other
    // side are not checked.
    if (children.size() < other->children.size()) return false;
    for (std::size_t i = 0; i < other->children.size(); ++i) {
        const CSceneNode* theirs = other->children[i];
        if (!theirs) continue;
        const CSceneNode* mine = children[i];
        if (!mine || !mine->MatchesStructure(theirs)) return false;
    }
    return true;
}

std::int32_t ReadNodeBaseRecord(CSceneNode& node, CByteReader& record) {
    const std::size_t start = record.Tell();
    // The header words are skipped, and the position is kept so the bytes consumed can be
    // returned.
    record.Skip(12);  // kind, own size, child count: read by the loader
    const std::string_view name = record.CString();
    if (!record.Ok()) return -1;
    node.name.assign(name.data(), name.size());
    const unsigned char first = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
    // Any name whose first byte falls outside '0'..'z' and is not a space only draws a warning; an
    // empty name warns too, since its first byte counts as 0.
    if ((first < '0' || first > 'z') && first != ' ')
        DebugPrintf("Warning: podozrivy nazov sceneNodu: %s\n", node.name.c_str());
    DebugPrintf("%20s%s - %s\n", "", node.GetTypeName().c_str(), node.name.c_str());
    TMotionState state;
    state.Read(record);
    if (!record.Ok()) return -1;
    node.Motion().SetState(state);
    // Any failure in name, motion state or chunks returns -1, leaving the node partly filled.
    if (ReadDataChunks(record, node.dataChunks) < 0) return -1;
    return static_cast<std::int32_t>(record.Tell() - start);
}

std::int32_t NodeTypeOf(const CSceneNode* node) { return node->GetType(); }

namespace {
void CollectMatching(CSceneNode* node, std::int32_t (*predicate)(const CSceneNode*), std::int32_t value,
                     std::vector<CSceneNode*>& out) {
    for (CSceneNode* child : node->children)
        if (child) CollectMatching(child, predicate, value, out);
    // The walk is post-order, so children are collected before their parent.
    if (predicate(node) == value) out.push_back(node);
}
}  // namespace

void DeleteNodesIf(CSceneNode* root, std::int32_t (*predicate)(const CSceneNode*), std::int32_t value) {
    if (!root) return;
    std::vector<CSceneNode*> found;
    CollectMatching(root, predicate, value, found);
    // Children come first, so a collected node is never reached again through a collected parent.
    for (CSceneNode* node : found) {
        // Detaching first takes the node out of its parent's list before its subtree is freed.
        node->Detach();
        node->DeleteTree();
    }
}

bool NameHasPrefix(const CSceneNode* node, const void* prefix) {
    const std::string_view p(static_cast<const char*>(prefix));
    // Only the first prefix-length characters are compared, case-insensitively; a name shorter
    // than the prefix fails.
    return node->name.size() >= p.size() && StrICmp(std::string_view(node->name).substr(0, p.size()), p) == 0;
}
bool NameHasSuffix(const CSceneNode* node, const void* suffix) {
    return EndsWith(node->name, static_cast<const char*>(suffix));
}
bool NameEqualsNoCase(const CSceneNode* node, const void* text) {
    return StrICmp(node->name, static_cast<const char*>(text)) == 0;
}
// Exact, case-sensitive comparison against a C string.
bool NameEquals(const CSceneNode* node, const void* text) { return node->name == static_cast<const char*>(text); }
bool NameContains(const CSceneNode* node, const void* text) {
    return node->name.find(static_cast<const char*>(text)) != std::string::npos;
}
bool VisibleEquals(const CSceneNode* node, const void* flag) {
    // The one-byte visible flag is compared with the caller's 32-bit value, so only 0 or 1 can
    // match.
    return node->visible == *static_cast<const std::int32_t*>(flag);
}
bool TypeEquals(const CSceneNode* node, const void* kind) {
    return node->GetType() == *static_cast<const std::int32_t*>(kind);
}
bool AcceptAll(const CSceneNode*, const void*) { return true; }
