/*
 * Skinned meshes driven by a bone hierarchy. A bone root ties a skeleton together: while a model
 * loads or is copied, the root becomes the shared current root, and bones and skins created after
 * it register with it, bones into the palette list and skins into the skin list. The destructors
 * of all three undo these links. On each update the root and then its bones chain world matrices
 * through ei.parentMatrix; each bone computes its skin matrix and widens the root's bounds, which
 * BoundsStep turns into the root's box. Skins upload the bones' skin matrices as a shader palette
 * before drawing, and sort faces by depth when a material needs it.
 */
#include "scene/BoneNode.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/ByteStream.h"
#include "core/Check.h"
#include "core/LogFile.h"
#include "core/RenderThread.h"
#include "scene/Camera.h"
#include "scene/NodeLoader.h"
#include "scene/DebugDraw.h"
#include "scene/EngInterface.h"
#include "scene/EngMath.h"
#include "scene/Engine3D.h"
#include "scene/RenderQueue.h"
#include "scene/RenderServices.h"
#include "scene/VertexLayout.h"

namespace {

// Set by a root's LoadFromChunk or CopyFrom and read by bones and skins created afterwards, so a
// root must be loaded or copied before its bones and skins.
CBoneRootNode* gCurrentBoneRoot = nullptr;

struct TLineVertex {
    float x, y, z;
    D3DCOLOR colour;
};
// 16 bytes match the D3DFVF_XYZ | D3DFVF_DIFFUSE layout passed to SetFVF.
static_assert(sizeof(TLineVertex) == 16);

void DrawLines(const D3DXVECTOR3* points, std::size_t count, D3DCOLOR colour, const char* site) {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!dev || !ei.eng) return;
    ei.eng->SetWorldDrawState();
    // Room for eight points: callers pass at most four, and a line list draws count / 2 lines.
    TLineVertex v[8];
    for (std::size_t i = 0; i < count; ++i) v[i] = {points[i].x, points[i].y, points[i].z, colour};
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    const HRESULT hr = dev->DrawPrimitiveUP(D3DPT_LINELIST, static_cast<UINT>(count / 2), v, sizeof(TLineVertex));
    CCheck<HRESULT>(REPORT_TRIVIAL, hr, site).Verify();
}

void CameraAxes(D3DXVECTOR3& right, D3DXVECTOR3& up) {
    // Fallback axes when there is no camera, so the markers still have a size and an orientation.
    right = D3DXVECTOR3(1, 0, 0);
    up = D3DXVECTOR3(0, 0, 1);
    if (ei.frameData && ei.frameData->camera) {
        right = ei.frameData->camera->GetRight();
        up = ei.frameData->camera->GetUp();
    }
}

float BlendWeight(const std::uint8_t* vertex) {
    float w;
    // memcpy reads the float at any byte offset, since the vertex bytes carry no alignment.
    std::memcpy(&w, vertex + VertexOffset::kBlendWeight, 4);
    return w;
}

}  // namespace

CBoneRootNode* CurrentBoneRoot() { return gCurrentBoneRoot; }
void SetCurrentBoneRoot(CBoneRootNode* root) { gCurrentBoneRoot = root; }

// ---- CBoneRootNode ----

CBoneRootNode::CBoneRootNode() {
    // Builds rootTransform from the default angle, scale and position so it is valid before any
    // setter runs.
    RebuildRootTransform();
    box.SetFromMinMax(D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 0, 1));
    hasBox = 1;
    visible = 0;
}

CBoneRootNode::~CBoneRootNode() {
    for (CBoneNode* bone : bones)
        if (bone && bone->broot == this) bone->broot = nullptr;
    bones.clear();
    for (CSkinNode* skin : skins)
        if (skin->broot == this) skin->broot = nullptr;
    skins.clear();
    if (gCurrentBoneRoot == this) gCurrentBoneRoot = nullptr;
}

void CBoneRootNode::RebuildRootTransform() {
    // Rotation about Z, then each row is scaled, and the position goes in the fourth row, the
    // translation row of the row-vector D3DX convention.
    D3DXMatrixRotationZ(&rootRotation, rootAngle);
    rootTransform = rootRotation;
    ScaleMatrixRows(rootTransform, rootScale);
    rootTransform._41 = rootPosition.x;
    rootTransform._42 = rootPosition.y;
    rootTransform._43 = rootPosition.z;
}

void CBoneRootNode::SetRootAngle(float angle) {
    rootAngle = angle;
    RebuildRootTransform();
}
void CBoneRootNode::SetRootPosition(const D3DXVECTOR3& position) {
    rootPosition = position;
    RebuildRootTransform();
}
void CBoneRootNode::SetRootScale(const D3DXVECTOR3& scale) {
    rootScale = scale;
    RebuildRootTransform();
}

float CBoneRootNode::GetHeading() const {
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &Motion().GetMatrix(), &rootTransform);
    // Angle of the transformed X axis in the XY plane; with an identity motion and rootAngle 0.5
    // the heading is 0.5.
    return std::atan2(m._12, m._11);
}

bool CBoneRootNode::RegisterBone(CBoneNode* bone) {
    // Each bone takes three shader registers in the palette, so the list is capped at
    // kMaxPaletteBones.
    const bool room = bones.size() < kMaxPaletteBones;
    if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, room, "bones.size()<75", ".\\nodes\\BoneNode")
          << "bone " << bone->name << " does not fit the 75-bone palette of " << name)
             .Ok())
        return false;
    // A bone in the list always names its root, so either can go first without a dangling link.
    bones.push_back(bone);
    bone->broot = this;
    return true;
}

CSceneNode* CBoneRootNode::LoadFromChunk(CByteReader& record) {
    if (ReadNodeBaseRecord(*this, record) < 0) return nullptr;
    // The pose read with the node is kept as the rest pose.
    restRotation = Motion().GetRotation();
    restPosition = Motion().GetPosition();
    // Bones and skins read after this node register with it.
    gCurrentBoneRoot = this;
    return CreateInstance();
}

void CBoneRootNode::CopyFrom(const CSceneNode& source) {
    CSceneNode::CopyFrom(source);
    if (const auto* other = dynamic_cast<const CBoneRootNode*>(&source)) {
        rootScale = other->rootScale;
        rootPosition = other->rootPosition;
        rootAngle = other->rootAngle;
        rootRotation = other->rootRotation;
        rootTransform = other->rootTransform;
        restRotation = other->restRotation;
        restPosition = other->restPosition;
    }
    gCurrentBoneRoot = this;
    // The bone list starts empty, because the copied bones register themselves through
    // gCurrentBoneRoot as they are copied.
    bones.clear();
}

bool CBoneRootNode::UpdateWorldMatrix(bool /*force*/) {
    D3DXMATRIX a, b;
    // World = motion × rootTransform × parent; the result becomes ei.parentMatrix so the bones
    // below chain from it.
    D3DXMatrixMultiply(&a, &Motion().GetMatrixForUpdate(), &rootTransform);
    D3DXMatrixMultiply(&b, &a, &ei.parentMatrix);
    ei.parentMatrix = b;
    SetWorldMatrix(b);
    return true;
}

void CBoneRootNode::ResetBounds() {
    // Inverted bounds mark them empty until a bone widens them; BoundsStep tests for that.
    boundsMin = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
    boundsMax = D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
}

std::int32_t CBoneRootNode::UpdateTree(bool force, bool changedOnly) {
    if (changedOnly && !needsUpdate) return 0;
    // Bounds are reset before the children update, since each bone widens them in
    // UpdateWorldMatrix.
    ResetBounds();
    // ei.parentMatrix is restored after the subtree so nodes updated after this one start from the
    // parent's matrix.
    const D3DXMATRIX saved = ei.parentMatrix;
    const bool w = UpdateWorldMatrix(force);
    for (CSceneNode* child : children)
        if (child) child->UpdateTree(force || w, changedOnly);
    ei.parentMatrix = saved;
    BoundsStep();
    return 0;
}

void CBoneRootNode::PreprocessTree() {
    Preprocess();
    for (CSceneNode* child : children)
        if (child) child->PreprocessTree();
}

void CBoneRootNode::BoundsStep() {
    // A negative margin means not yet measured; it is measured once and then kept.
    if (margin < 0.0f) {
        std::vector<CSceneNode*> skins;
        const std::int32_t kind = NODE_SKIN;
        CollectNodesIf(TypeEquals, skins, &kind);
        bool found = false;
        float largest = 0.0f;
        for (CSceneNode* node : skins) {
            const auto* skin = static_cast<const CSkinNode*>(node);
            if (!skin->CanSkin() || skin->broot != this) continue;
            for (std::uint32_t i = 0; i < skin->vertexCount; ++i) {
                const D3DXVECTOR3 p = skin->SkinnedPosition(i);
                float nearest = FLT_MAX;
                // For each vertex the distance to the nearest bone end; the margin is the largest
                // of these, so vertices 0.3 and 0.7 from their nearest bones give 0.7.
                for (const CBoneNode* bone : bones) nearest = std::min(nearest, Length(p - bone->endPoint));
                // Without bones every distance stays FLT_MAX and the vertex is ignored.
                if (nearest == FLT_MAX) continue;
                found = true;
                largest = std::max(largest, nearest);
            }
        }
        // With no skin or no bone to measure, the margin stays unmeasured and no box is built this
        // time.
        if (!found) return;
        margin = largest;
    }
    if (boundsMin.x > boundsMax.x) return;  // no bone widened the bounds
    // The bounds come from bone end points only, so the margin pads them out to where the skinned
    // vertices reach.
    const D3DXVECTOR3 m(margin, margin, margin);
    box.SetFromMinMax(boundsMax + m, boundsMin - m);
    box.UpdateWorld();
    hasBox = 1;
}

void CBoneRootNode::UploadPalette() const {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!dev || bones.empty()) return;
    // Exactly the palette's room; RegisterBone never lets the list grow past it.
    float staging[kMaxPaletteBones * 12];
    const std::size_t n = std::min(bones.size(), kMaxPaletteBones);
    for (std::size_t k = 0; k < n; ++k) {
        D3DXMATRIX t;
        // Transposing places each column of the skin matrix in a row, and the first three rows (12
        // floats) fill three registers per bone.
        D3DXMatrixTranspose(&t, &bones[k]->skinMatrix);
        std::memcpy(staging + 12 * k, &t, 12 * sizeof(float));
    }
    // Three registers per bone, so 75 bones fill 225 registers starting at kPaletteFirstRegister.
    dev->SetVertexShaderConstantF(kPaletteFirstRegister, staging, static_cast<UINT>(3 * n));
}

std::int32_t CBoneRootNode::Render(std::int32_t /*pass*/, const TRenderQueueEntry* /*entry*/) {
    D3DXVECTOR3 r, u;
    CameraAxes(r, u);
    r *= 5.0f;
    u *= 5.0f;
    const D3DXVECTOR3 p(world._41, world._42, world._43);
    // Two diagonals of half-size 5 in the camera plane draw an X at the root's position.
    const D3DXVECTOR3 lines[4] = {p - r - u, p + r + u, p + r - u, p - r + u};
    DrawLines(lines, 4, 0xFFFF8000u, CHECK_SITE_TEXT("DrawPrimitiveUP", ".\\nodes\\BoneNode", 256));
    return 0;
}

// ---- CBoneNode ----

CBoneNode::CBoneNode() {
    D3DXMatrixIdentity(&skinMatrix);
    D3DXMatrixIdentity(&bindInverse);
}

CBoneNode::~CBoneNode() {
    // A bone that goes before its root leaves the palette rather than a dangling entry in it.
    if (broot) {
        auto& list = broot->bones;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

bool CBoneNode::SaveData(CByteWriter& out, const TMaterialTable& /*materials*/) const {
    D3DXMATRIX bind;
    // bindInverse is inverted back to the bind matrix for writing; if it cannot be inverted,
    // identity is written.
    if (!D3DXMatrixInverse(&bind, nullptr, &bindInverse)) D3DXMatrixIdentity(&bind);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) out.F32(bind.m[r][c]);
    return true;
}

CSceneNode* CBoneNode::LoadFromChunk(CByteReader& record) {
    if (ReadNodeBaseRecord(*this, record) < 0) return nullptr;
    D3DXMATRIX bind;
    D3DXMatrixIdentity(&bind);
    // Reads onto an identity matrix, so the column that is not stored stays 0, 0, 0, 1.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) bind.m[r][c] = record.F32();
    if (!record.Ok()) return nullptr;
    bindRotation = Motion().GetRotation();
    // The position read with the node becomes the fixed offset from the parent bone that
    // UpdateWorldMatrix uses.
    boneOffset = Motion().GetPosition();
    // A singular bind matrix has no inverse: the bone then moves its vertices as they are.
    if (!D3DXMatrixInverse(&bindInverse, nullptr, &bind)) D3DXMatrixIdentity(&bindInverse);
    // Cleared first so RegisterBone sets the link only when a current root exists and has room.
    broot = nullptr;
    if (gCurrentBoneRoot) gCurrentBoneRoot->RegisterBone(this);
    return CreateInstance();
}

void CBoneNode::CopyFrom(const CSceneNode& source) {
    CSceneNode::CopyFrom(source);
    if (const auto* other = dynamic_cast<const CBoneNode*>(&source)) {
        skinMatrix = other->skinMatrix;
        startPoint = other->startPoint;
        endPoint = other->endPoint;
        bindInverse = other->bindInverse;
        boneOffset = other->boneOffset;
        bindRotation = other->bindRotation;
    }
    broot = nullptr;
    if (gCurrentBoneRoot) gCurrentBoneRoot->RegisterBone(this);
}

std::int32_t CBoneNode::Create() {
    if (!broot) {
        // Without a registered root the ancestors are searched: the first bone root, or the first
        // ancestor bone that already has one.
        for (CSceneNode* n = parent; n; n = n->parent) {
            if (n->GetType() == NODE_BONE_ROOT) {
                broot = static_cast<CBoneRootNode*>(n);
                break;
            }
            if (n->GetType() == NODE_BONE && static_cast<CBoneNode*>(n)->broot) {
                broot = static_cast<CBoneNode*>(n)->broot;
                break;
            }
        }
    }
    if (!SOFT_CHECK_SITE(REPORT_TRIVIAL, broot != nullptr, "broot", ".\\nodes\\BoneNode", 432).Ok())
        return static_cast<std::int32_t>(E_FAIL);
    return 0;
}

bool CBoneNode::UpdateWorldMatrix(bool /*force*/) {
    CPhysics& m = Motion();
    // Called for its side effect: it advances a playing animation and updates the motion state
    // that GetRotation reads.
    m.GetMatrixForUpdate();
    D3DXMATRIX local;
    // Only the motion's rotation is used; the position always comes from boneOffset, so animations
    // cannot stretch the bone.
    MatrixFromRotPos(m.GetRotation(), boneOffset, local);
    // The bone runs from the parent's origin to its own origin.
    startPoint = D3DXVECTOR3(ei.parentMatrix._41, ei.parentMatrix._42, ei.parentMatrix._43);
    D3DXMATRIX w;
    D3DXMatrixMultiply(&w, &local, &ei.parentMatrix);
    ei.parentMatrix = w;
    SetWorldMatrix(w);
    endPoint = D3DXVECTOR3(w._41, w._42, w._43);
    // bindInverse × world maps a vertex in bind pose to where the bone has moved it; this is the
    // matrix the palette uploads.
    D3DXMatrixMultiply(&skinMatrix, &bindInverse, &w);
    if (broot) {
        // Bounds are kept in the root's local space, so the box built from them moves with the
        // root.
        const D3DXVECTOR3 local = TransformCoord(endPoint, broot->GetInverseWorldMatrix());
        MinInPlace(broot->boundsMin, local);
        MaxInPlace(broot->boundsMax, local);
    }
    return true;
}

std::int32_t CBoneNode::Render(std::int32_t /*pass*/, const TRenderQueueEntry* /*entry*/) {
    D3DXVECTOR3 r, u;
    CameraAxes(r, u);
    const D3DXVECTOR3 bone[2] = {startPoint, endPoint};
    DrawLines(bone, 2, 0xFFFFFFFFu, CHECK_SITE_TEXT("DrawPrimitiveUP", ".\\nodes\\BoneNode", 539));
    // A small dark cross, not scaled, marks the bone's end.
    const D3DXVECTOR3 cross[4] = {endPoint - (r + u), endPoint + (r + u), endPoint + (r - u), endPoint - (r - u)};
    DrawLines(cross, 4, 0xFF202020u, CHECK_SITE_TEXT("DrawPrimitiveUP", ".\\nodes\\BoneNode", 539));
    return 0;
}

// ---- CSkinNode ----

CSkinNode::CSkinNode() : lastSkinTime(-static_cast<double>(FLT_MAX)) {}

CSkinNode::~CSkinNode() {
    // Leaving the root first takes this skin out of the root's skin list.
    BindRoot(nullptr);
    ReleaseMaterials();
    UnCreate();
}

void CSkinNode::ReleaseMaterials() {
    // Each material gets one Release, matching the AddRef done in LoadFromChunk or CopyFrom.
    if (ei.mats)
        for (const TMaterialGroup& g : matgr) ei.mats->Release(g.material);
    matgr.clear();
    matgrCount = 0;
}

std::int32_t CSkinNode::UnCreate() {
    indexBuffer.Reset();
    vertexBuffer.Reset();
    return 0;
}

std::int32_t CSkinNode::GetChunkSize() const {
    return CSceneNode::GetChunkSize() +
           static_cast<std::int32_t>(16 + vertexOffset * vertexCount + 20 * matgr.size() + 6 * faceCount);
}

bool CSkinNode::SaveData(CByteWriter& out, const TMaterialTable& materials) const {
    WriteMeshGeometry(out, vertexOffset, vertices, faces, matgr, vertexCount, faceCount, materials,
                      CHECK_SITE_TEXT("it!=matTable.end()", ".\\nodes\\BoneNode", 640));
    return true;
}

void CSkinNode::CollectMaterials(TMaterialTable& materials) const {
    for (const TMaterialGroup& g : matgr) materials[g.material] = -1;
    CSceneNode::CollectMaterials(materials);
}

D3DXVECTOR3 CSkinNode::Position(std::uint32_t vertex) const {
    float p[3];
    // The first 12 bytes of each vertex hold its position.
    std::memcpy(p, vertices.data() + static_cast<std::size_t>(vertex) * vertexOffset, sizeof p);
    return {p[0], p[1], p[2]};
}

bool CSkinNode::CanSkin() const {
    // Every blend index must name a registered bone, or the palette and SkinnedPosition would
    // index past the list.
    return broot && maxBlendIndex >= 0 && static_cast<std::size_t>(maxBlendIndex) < broot->bones.size();
}

D3DXVECTOR3 CSkinNode::SkinnedPosition(std::uint32_t vertex) const {
    const std::uint8_t* v = vertices.data() + static_cast<std::size_t>(vertex) * vertexOffset;
    const D3DXVECTOR3 p = Position(vertex);
    const float w = BlendWeight(v);
    // Bytes 36 and 37 hold the two bone indices; callers must check CanSkin first.
    const D3DXVECTOR3 a = TransformCoord(p, broot->bones[v[36]]->skinMatrix);
    if (w == 1.0f) return a;
    const D3DXVECTOR3 b = TransformCoord(p, broot->bones[v[37]]->skinMatrix);
    // Weight w applies to the first bone: w 0.25 gives a × 0.25 + b × 0.75.
    return a * w + b * (1.0f - w);
}

CSceneNode* CSkinNode::LoadFromChunk(CByteReader& record) {
    if (ReadNodeBaseRecord(*this, record) < 0) return nullptr;
    // The skin's own skeleton is the root above it in the file; another model's root loaded last is not.
    CBoneRootNode* own = nullptr;
    // The nearest bone root above the skin in the file wins; the shared current root is only the
    // fallback.
    for (CSceneNode* n = LoaderCurrentParent(); n && !own; n = n->parent)
        if (n->GetType() == NODE_BONE_ROOT) own = static_cast<CBoneRootNode*>(n);
    BindRoot(own ? own : gCurrentBoneRoot);
    std::int32_t stride = 0;
    std::vector<std::uint8_t> v;
    std::vector<std::uint16_t> f;
    std::vector<TMaterialGroup> g;
    std::uint32_t vc = 0, fc = 0;
    // Geometry is read into locals, so a failed read leaves the node's mesh as it was.
    if (!ReadMeshGeometry(record, stride, v, f, g, vc, fc)) return nullptr;
    ReleaseMaterials();
    vertexOffset = static_cast<std::uint32_t>(stride);
    vertexCount = vc;
    faceCount = fc;
    vertices = std::move(v);
    faces = std::move(f);
    matgr = std::move(g);
    matgrCount = static_cast<std::uint32_t>(matgr.size());

    vertexDecl = nullptr;
    maxBlendIndex = -1;
    if (stride == 40 || stride == 64) {
        if (ei.eng) vertexDecl = stride == 40 ? ei.eng->vdPosNormTexSkin.Get() : ei.eng->vdPosNormTexTangentSkin.Get();
        for (std::uint32_t i = 0; i < vertexCount; ++i) {
            const std::uint8_t* p = vertices.data() + static_cast<std::size_t>(i) * vertexOffset;
            const bool both = BlendWeight(p) != 1.0f;
            // A vertex with weight 1 uses only its first index, so its second byte is not counted.
            maxBlendIndex = std::max<std::int32_t>(maxBlendIndex, both ? std::max(p[36], p[37]) : p[36]);
        }
        // An empty mesh needs no bone, so CanSkin only asks for a bound root.
        if (vertexCount == 0) maxBlendIndex = 0;
    } else {
        (SOFT_CHECK_SITE(REPORT_CRITICAL, false, "0", ".\\nodes\\BoneNode", 669)
         << "SkinNode " << name << " has invalid vertex format.")
            .Verify();
    }

    alphaTested = 0;
    faceSort = 0;
    shaderFlagsOr = 0;
    shaderFlagsAnd = 0xFFFFFFFFu;
    std::int32_t firstScript = 0;
    for (std::size_t i = 0; i < matgr.size(); ++i) {
        TMaterialGroup& group = matgr[i];
        // Group materials are stored as file indices and converted to material ids here.
        group.material = MaterialFromFileIndex(group.material);
        IMaterialManager::TMaterialInfo info;
        bool has = false;
        if (ei.mats) {
            // Every group material gains a reference, even when it has no info, so
            // ReleaseMaterials stays balanced.
            ei.mats->AddRef(group.material);
            has = ei.mats->GetMaterialInfo(group.material, info);
        }
        if (!has) continue;
        if (i == 0) firstScript = info.scriptIndex;
        if (info.alphaTested) alphaTested = 1;
        if (info.transparent) transparent = 1;
        if (info.needFaceSorting) faceSort = 1;
        if (info.shaderName.empty()) continue;
        // Vertex colour and light-map flags are dropped and the skinned flag added, since skin
        // vertices carry neither.
        std::uint32_t flags = (info.shaderFlags & ~(MD_VERTEXCOLOR | MD_MAP_LIGHTMAP)) | MD_SKINNED;
        if (transparent) flags |= MD_TRANSPARENT;
        group.shaderIndex = ei.mats->GetMaterialShader(group.material, flags);
        shaderFlagsOr |= flags;
        // Or and And collect the flags any group uses and the flags all groups share.
        shaderFlagsAnd &= flags;
    }
    if (matgr.empty())
        sortKey = 0;
    else if (matgr.size() == 1)
        sortKey = static_cast<std::uint32_t>(matgr[0].material) | (static_cast<std::uint32_t>(firstScript) << 16);
    else
        sortKey = 0x3FFF;
    if (faceSort) {
        // Work arrays for face sorting, one entry per vertex or per face.
        worldPositions.assign(vertexCount, D3DXVECTOR3(0, 0, 0));
        vertexDepths.assign(vertexCount, 0.0f);
        sortItems.assign(faceCount, TFaceSortItem{});
    }
    DebugPrintf(" ( %5i faces, %5i vertices", static_cast<int>(faceCount), static_cast<int>(vertexCount));
    if (transparent) {
        DebugPrintf(", transparent");
        if (faceSort) DebugPrintf(", faceSort");
    }
    DebugPrintf(")\n");
    return CreateInstance();
}

void CSkinNode::CopyFrom(const CSceneNode& source) {
    CSceneNode::CopyFrom(source);
    // Own buffers and material references are dropped first; buffers are not copied and are
    // rebuilt on demand by CreateBuffers.
    UnCreate();
    ReleaseMaterials();
    if (const auto* other = dynamic_cast<const CSkinNode*>(&source)) {
        vertexCount = other->vertexCount;
        faceCount = other->faceCount;
        vertexOffset = other->vertexOffset;
        vertexDecl = other->vertexDecl;
        vertices = other->vertices;
        faces = other->faces;
        matgr = other->matgr;
        matgrCount = other->matgrCount;
        if (ei.mats)
            for (const TMaterialGroup& g : matgr) ei.mats->AddRef(g.material);
        shaderFlagsOr = other->shaderFlagsOr;
        shaderFlagsAnd = other->shaderFlagsAnd;
        alphaTested = other->alphaTested;
        maxBlendIndex = other->maxBlendIndex;
        faceSort = other->faceSort;
        worldPositions.assign(faceSort ? vertexCount : 0, D3DXVECTOR3(0, 0, 0));
        vertexDepths.assign(faceSort ? vertexCount : 0, 0.0f);
        sortItems.assign(faceSort ? faceCount : 0, TFaceSortItem{});
    }
    BindRoot(gCurrentBoneRoot);
}

void CSkinNode::BindRoot(CBoneRootNode* root) {
    // Binding the same root again does nothing, so the root's list never holds this skin twice.
    if (root == broot) return;
    if (broot) std::erase(broot->skins, this);
    broot = root;
    if (broot) broot->skins.push_back(this);
}

std::int32_t CSkinNode::CreateBuffers() {
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, gRenderThreadID == 0 || gRenderThreadID == GetCurrentThreadId(),
                     "gRenderThreadID==0 || gRenderThreadID==GetCurrentThreadId()", ".\\nodes\\BoneNode", 752))
        .Verify();
    // Buffers already made are kept; a single one is rebuilt together with the other.
    if (vertexBuffer && indexBuffer) return 0;
    UnCreate();
    // The nearest bone root above in the scene replaces whatever root was bound at load or copy
    // time.
    for (CSceneNode* n = parent; n; n = n->parent)
        if (n->GetType() == NODE_BONE_ROOT) {
            BindRoot(static_cast<CBoneRootNode*>(n));
            break;
        }
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!dev || vertexCount == 0 || faceCount == 0) return 0;
    void* p = nullptr;
    const UINT vbSize = vertexOffset * vertexCount;
    if (SUCCEEDED(dev->CreateVertexBuffer(vbSize, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED,
                                          vertexBuffer.ReleaseAndGetAddressOf(), nullptr)) &&
        SUCCEEDED(vertexBuffer->Lock(0, 0, &p, 0))) {
        std::memcpy(p, vertices.data(), vbSize);
        vertexBuffer->Unlock();
    }
    const UINT ibSize = 6 * faceCount;
    // A face-sorted index buffer is rewritten every frame, so it is dynamic in the default pool
    // and locked with discard.
    const DWORD usage = faceSort ? (D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY) : D3DUSAGE_WRITEONLY;
    if (SUCCEEDED(dev->CreateIndexBuffer(ibSize, usage, D3DFMT_INDEX16, faceSort ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED,
                                         indexBuffer.ReleaseAndGetAddressOf(), nullptr)) &&
        SUCCEEDED(indexBuffer->Lock(0, 0, &p, faceSort ? D3DLOCK_DISCARD : 0))) {
        std::memcpy(p, faces.data(), ibSize);
        indexBuffer->Unlock();
    }
    // 0 even when creation fails; BindBuffers then refuses to draw.
    return 0;
}

std::int32_t CSkinNode::Preprocess() {
    if (!broot || !visible) return 0;
    const CBoundingBox* rootBox = broot->GetValidBoundingBox();
    // The root's box is used, not the skin's, because skinned vertices move with the bones;
    // without it the root's origin stands in.
    const D3DXVECTOR3 point =
        rootBox ? rootBox->worldCentre : D3DXVECTOR3(broot->world._41, broot->world._42, broot->world._43);
    for (CCamera* camera : ei.cams) {
        if (camera->evaluator && !camera->evaluator->Accepts(this)) continue;
        if (!CCamera::IsBoxVisible(const_cast<CBoundingBox*>(rootBox), camera)) continue;
        // The skin is queued once for every camera whose evaluator accepts it and that sees the
        // root's box.
        camera->QueueNodeByDepth(this, point);
    }
    return 0;
}

bool CSkinNode::BindBuffers() const {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!dev || !vertexBuffer || !indexBuffer || !vertexDecl) return false;
    dev->SetVertexDeclaration(vertexDecl);
    dev->SetStreamSource(0, vertexBuffer.Get(), 0, vertexOffset);
    dev->SetIndices(indexBuffer.Get());
    return true;
}

bool CSkinNode::PrepareDraw(const char* rootSite) {
    // The order matters: buffers, then the root and bone checks, then the palette upload, then
    // binding.
    if (!vertexBuffer || !indexBuffer) CreateBuffers();
    if (!CCheck<bool>(REPORT_TRIVIAL, broot != nullptr, rootSite).Ok()) return false;
    // Blend indices that name no bone of the root would read past the palette.
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, CanSkin(), "maxBlendIndex<bones.size()", ".\\nodes\\BoneNode")
          << "SkinNode " << name << " names bones its root does not have")
             .Ok())
        return false;
    broot->UploadPalette();
    return BindBuffers();
}

std::int32_t CSkinNode::Render(std::int32_t pass, const TRenderQueueEntry* entry) {
    if (!PrepareDraw(CHECK_SITE_TEXT("broot", ".\\nodes\\BoneNode", 795))) return static_cast<std::int32_t>(E_FAIL);
    IDirect3DDevice9* dev = ei.pd3dDevice;
    // Pass 1 is the shadow pass: the camera's view-projection goes to registers 0 to 3 and the
    // whole mesh draws with the shadow master's skinned technique.
    if (pass == 1) {
        if (!castsShadows) return 0;
        D3DXMATRIX t;
        D3DXMatrixIdentity(&t);
        if (ei.frameData && ei.frameData->camera) t = ei.frameData->camera->viewProjT;
        dev->SetVertexShaderConstantF(0, t, 4);
        const float zero[4] = {0, 0, 0, 0};
        dev->SetPixelShaderConstantF(4, zero, 1);
        if (ei.mats && ei.shadowMaster)
            ei.mats->ApplyMaterial(ei.shadowMaster->GetMaterial(),
                                   ei.shadowMaster->GetTechnique(IShadowMaster::TECHNIQUE_SKINNED));
        SOFT_CHECK_SITE(REPORT_TRIVIAL, dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertexCount, 0, faceCount),
                        "hr", ".\\nodes\\BoneNode", 931)
            .Verify();
        return 0;
    }
    if (faceSort) {
        // Skinned positions are recomputed on the CPU at most once per game time, however many
        // passes draw the skin.
        if (lastSkinTime != ei.gameTime)
            for (std::uint32_t i = 0; i < vertexCount; ++i) worldPositions[i] = SkinnedPosition(i);
        lastSkinTime = ei.gameTime;
        if (pass == 0 && !matgr.empty()) {
            const CCamera* camera = ei.frameData ? ei.frameData->camera : nullptr;
            for (std::uint32_t i = 0; i < vertexCount; ++i) {
                const D3DXVECTOR3& p = worldPositions[i];
                // The third column of the view matrix gives each vertex's view-space depth.
                vertexDepths[i] =
                    camera ? p.x * camera->view._13 + p.y * camera->view._23 + p.z * camera->view._33 : 0.0f;
            }
            void* data = nullptr;
            if (SUCCEEDED(indexBuffer->Lock(0, 6 * faceCount, &data, D3DLOCK_DISCARD))) {
                // The sorted indices are written straight into the discarded index buffer.
                SortFacesByDepth(faces.data(), faceCount, vertexDepths.data(), sortItems,
                                 static_cast<std::uint16_t*>(data));
                indexBuffer->Unlock();
            }
            // A face-sorted skin draws all its faces in one call with the first group's material.
            if (ei.mats) ei.mats->ApplyMaterial(matgr[0].material, matgr[0].shaderIndex);
        }
        if (ei.shaders) ei.shaders->SetupSkinnedDraw(entry);
        SetTintConstants(this);
        SOFT_CHECK_SITE(REPORT_TRIVIAL, dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertexCount, 0, faceCount),
                        "hr", ".\\nodes\\BoneNode", 868)
            .Verify();
        return 0;
    }
    if (ei.shaders) ei.shaders->SetupSkinnedDraw(entry);
    std::int32_t v = 0;
    // v selects the shader right after the group's own, used when the root's box meets the shadow
    // bounds.
    if (receivesShadows && ei.shadowMaster && ei.shadowMaster->IsEnabled()) {
        const CBoundingBox* rootBox = broot->GetValidBoundingBox();
        if (rootBox && ei.frameData && CBoundingBox::Intersects(*rootBox, ei.frameData->shadowBounds)) v = 1;
    }
    UINT startIndex = 0;
    for (const TMaterialGroup& g : matgr) {
        if (ei.mats) ei.mats->ApplyMaterial(g.material, g.shaderIndex + v);
        SetTintConstants(this);
        SOFT_CHECK_SITE(
            REPORT_TRIVIAL,
            dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(g.vertexStart),
                                      static_cast<UINT>(g.vertexCount), startIndex, static_cast<UINT>(g.tris)),
            "hr", ".\\nodes\\BoneNode", 908)
            .Verify();
        // Each group's indices follow the previous ones: a group of 10 triangles moves the next
        // start to 30.
        startIndex += 3 * static_cast<UINT>(g.tris);
    }
    // The mip bias is set back to 0 after the groups draw.
    dev->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, 0);
    return 0;
}

std::int32_t CSkinNode::DrawGeometry(const TRenderQueueEntry* /*entry*/) {
    if (!PrepareDraw(CHECK_SITE_TEXT("broot", ".\\nodes\\BoneNode", 877))) return static_cast<std::int32_t>(E_FAIL);
    // Depth-only drawing uses the engine's depth material instead of the groups' materials.
    if (ei.mats && ei.eng) ei.mats->ApplyMaterial(ei.eng->depthMaterial, ei.eng->depthShaders[0]);
    SOFT_CHECK_SITE(REPORT_TRIVIAL,
                    ei.pd3dDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertexCount, 0, faceCount), "hr",
                    ".\\nodes\\BoneNode", 884)
        .Verify();
    return 0;
}
