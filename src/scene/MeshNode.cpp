/*
 * Implements the mesh-drawing scene nodes. CMeshNode keeps its mesh in its own space and moves it
 * by the world matrix. CMeshStaticNode tests rays and collisions without the world matrix and
 * saves its bounding box. CSkyboxNode follows the camera, and CMeshVodorovnyNode keeps only a
 * horizontal heading. The mesh is a reference-counted CTriangleMesh set through SetMesh; CopyFrom
 * gives a node its own copy, while InstanceFrom shares it. Loading reads the base record and the
 * mesh, then derives the shadow, reflection and transparency flags and the box, and Render,
 * DrawGeometry and DrawShadow issue the draws.
 */
#include "scene/MeshNode.h"

#include "core/ByteStream.h"
#include "core/LogFile.h"
#include "scene/BoneNode.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"
#include "scene/EngMath.h"
#include "scene/NodeLoader.h"
#include "scene/RenderQueue.h"
#include "scene/RenderServices.h"

namespace {

// Fifteen floats: centre, three axes and three half extents, in the order WriteStoredBox writes
// them. A short record leaves the box untouched.
void ReadStoredBox(CByteReader& in, CBoundingBox& box) {
    float f[15];
    for (float& v : f) v = in.F32();
    if (!in.Ok()) return;
    const D3DXVECTOR3 centre(f[0], f[1], f[2]);
    const D3DXVECTOR3 a0(f[3], f[4], f[5]), a1(f[6], f[7], f[8]), a2(f[9], f[10], f[11]);
    box.SetFromCentreAxes(D3DXVECTOR3(f[12], f[13], f[14]), a0, a1, a2, centre);
}

void WriteStoredBox(CByteWriter& out, const CBoundingBox& box) {
    const D3DXVECTOR3* v[4] = {&box.centre, &box.axes[0], &box.axes[1], &box.axes[2]};
    for (const D3DXVECTOR3* p : v) {
        out.F32(p->x);
        out.F32(p->y);
        out.F32(p->z);
    }
    for (float h : box.halfExtents) out.F32(h);
}

}  // namespace

// ---- CMeshNode ----

CMeshNode::~CMeshNode() {
    // The instance buffer is released before the mesh is dropped.
    instanceBuffer.Reset();
    SetMesh(nullptr);
}

void CMeshNode::SetMesh(CTriangleMesh* newMesh) { mesh = ComPtr<CTriangleMesh>::Retain(newMesh); }

// Without a mesh nothing is created; otherwise the instance buffer is built before the mesh's own
// buffers.
std::int32_t CMeshNode::Create() {
    if (!mesh) return 0;
    instanceBuffer = mesh->CreateInstanceBuffer();
    mesh->CreateBuffers();
    return 0;
}

std::int32_t CMeshNode::UnCreate() {
    instanceBuffer.Reset();
    return 0;
}

std::int32_t CMeshNode::GetChunkSize() const { return CSceneNode::GetChunkSize() + (mesh ? mesh->PayloadSize() : 0); }

bool CMeshNode::SaveData(CByteWriter& out, const TMaterialTable& materials) const {
    return mesh ? mesh->SaveToFile(out, materials) : true;
}

void CMeshNode::CollectMaterials(TMaterialTable& materials) const {
    if (mesh) mesh->CollectMaterials(materials);
    CSceneNode::CollectMaterials(materials);
}

// The old mesh is released first, so a source without a mesh leaves this node with none; otherwise
// the node gets its own copy.
void CMeshNode::CopyFrom(const CSceneNode& source) {
    CSceneNode::CopyFrom(source);
    SetMesh(nullptr);
    const auto* other = dynamic_cast<const CMeshNode*>(&source);
    if (!other || !other->mesh) return;
    auto* copy = new CTriangleMesh();
    copy->CopyFrom(*other->mesh);
    SetMesh(copy);
}

void CMeshNode::InstanceFrom(const CSceneNode& source) {
    // The base's InstanceFrom copies through the virtual CopyFrom, which would make a private mesh
    // only to drop it again: the node's own fields are copied here, the mesh is shared below.
    CSceneNode::CopyFrom(source);
    const auto* other = dynamic_cast<const CMeshNode*>(&source);
    SetMesh(other ? other->mesh.Get() : nullptr);
}

// The box test runs on the world-space ray. The hit is then sought in mesh space through the
// inverse world matrix, and its point and normal are moved back to world space.
bool CMeshNode::RayIntersect(TRayHit& hit, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction) {
    if (!rayTestable || !mesh) return false;
    if (hasBox && !box.IntersectsSegment(nullptr, origin, direction)) return false;
    const D3DXMATRIX& inv = GetInverseWorldMatrix();
    const D3DXVECTOR3 o = TransformCoord(origin, inv);
    const D3DXVECTOR3 d = TransformNormal(direction, inv);
    if (!mesh->RayIntersect(hit, o, d)) return false;
    hit.node = this;
    hit.point = TransformCoord(hit.point, world);
    hit.normal = TransformNormal(hit.normal, world);
    return true;
}

// The query box's corners, centre and axes are moved into mesh space; the half extents are copied
// as they are.
bool CMeshNode::Collide(const CBoundingBox& query, std::vector<TTriangleRecord>& out) {
    if (!mesh) return false;
    const D3DXMATRIX& inv = GetInverseWorldMatrix();
    CBoundingBox local;
    for (int i = 0; i < 8; ++i) local.corners[i] = local.worldCorners[i] = TransformCoord(query.worldCorners[i], inv);
    local.centre = local.worldCentre = TransformCoord(query.worldCentre, inv);
    for (int i = 0; i < 3; ++i) {
        local.axes[i] = local.worldAxes[i] = TransformNormal(query.worldAxes[i], inv);
        local.halfExtents[i] = query.halfExtents[i];
    }
    local.init = query.init;
    return mesh->Collide(local, out);
}

// The new mesh is installed before it loads; on failure it is dropped, so no half-loaded mesh
// stays on the node.
bool CMeshNode::LoadBaseAndMesh(CByteReader& record, std::int32_t isStatic) {
    if (ReadNodeBaseRecord(*this, record) < 0) return false;
    SetMesh(nullptr);
    auto* loaded = new CTriangleMesh();
    loaded->isStatic = isStatic;
    SetMesh(loaded);
    if (!mesh->LoadFromChunk(record)) {
        SetMesh(nullptr);
        return false;
    }
    return true;
}

// Needs a loaded mesh. A box thinner than 0.1 along any axis, such as half extents 10, 10 and
// 0.05, turns face sorting off and frees its depth and sort data.
void CMeshNode::ApplyFlatRule() {
    if (!mesh->faceSort) return;
    if (box.halfExtents[0] < 0.1f || box.halfExtents[1] < 0.1f || box.halfExtents[2] < 0.1f) {
        mesh->faceSort = 0;
        mesh->vertexDepths.clear();
        mesh->sortItems.clear();
        DebugPrintf(", flat");
    }
}

// Shadow flags are only cleared. The flat rule runs after the box is fitted, because it reads the
// box.
CSceneNode* CMeshNode::LoadFromChunk(CByteReader& record) {
    if (!LoadBaseAndMesh(record, 0)) return nullptr;
    if (!mesh->allCastShadows) castsShadows = 0;
    if (!mesh->allReceiveShadows) receivesShadows = 0;
    mesh->FitBoundingBox(box);
    hasBox = 1;
    inReflections = mesh->allInReflections;
    ApplyFlatRule();
    transparent = mesh->transparent;
    DebugPrintf(")\n");
    return CreateInstance();
}

std::int32_t CMeshNode::Render(std::int32_t pass, const TRenderQueueEntry* entry) {
    if (!mesh) return 0;
    // Pass 1 is the shadow pass. Other passes draw sorted faces through the instance buffer when
    // faceSort is set, and draw by material otherwise.
    if (pass == 1) return RenderShadow(entry);
    return mesh->faceSort ? mesh->DrawSorted(entry, instanceBuffer.Get()) : mesh->DrawMaterials(entry);
}

std::int32_t CMeshNode::DrawGeometry(const TRenderQueueEntry* entry) { return mesh ? mesh->Draw(entry) : 0; }

std::int32_t CMeshNode::RenderShadow(const TRenderQueueEntry* entry) {
    return DrawShadow(entry, IShadowMaster::TECHNIQUE_PLAIN, IShadowMaster::TECHNIQUE_ALPHA_TESTED);
}

std::int32_t CMeshNode::DrawShadow(const TRenderQueueEntry* entry, std::int32_t plainTechnique,
                                   std::int32_t alphaTechnique) {
    // Draws nothing unless the entry casts shadows and the mesh has a material group. A
    // transparent entry also needs a textured first material.
    if (!entry || !entry->Has(ENTRY_CASTS_SHADOWS) || !mesh || mesh->matgr.empty()) return 0;
    const bool isTransparent = entry->Has(ENTRY_TRANSPARENT);
    IMaterialManager::TMaterialInfo first;
    const bool hasFirst = ei.mats && ei.mats->GetMaterialInfo(mesh->matgr[0].material, first);
    if (isTransparent && !(hasFirst && first.texture)) return 0;
    if (!mesh->BindBuffers(mesh->ib.Get())) return 0;
    IDirect3DDevice9* dev = ei.pd3dDevice;
    // Without a camera, the world matrix alone goes to registers 0 to 3, transposed.
    D3DXMATRIX wvp = entry->world, t;
    if (ei.frameData && ei.frameData->camera) D3DXMatrixMultiply(&wvp, &entry->world, &ei.frameData->camera->viewProj);
    D3DXMatrixTranspose(&t, &wvp);
    dev->SetVertexShaderConstantF(0, t, 4);
    const std::int32_t shadowMaterial = ei.shadowMaster ? ei.shadowMaster->GetMaterial() : 0;
    // Alpha-tested or transparent meshes use the alpha technique when the first material's info
    // was found. Alpha testing is switched on for this draw only and off after it.
    const bool alpha = (mesh->alphaTested || isTransparent) && hasFirst;
    if (alpha) {
        // An alpha-tested material without a texture draws without one.
        if (first.texture) dev->SetTexture(0, first.texture);
        if (ei.mats && ei.shadowMaster)
            ei.mats->ApplyMaterial(shadowMaterial, ei.shadowMaster->GetTechnique(alphaTechnique));
        dev->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    } else if (ei.mats && ei.shadowMaster) {
        ei.mats->ApplyMaterial(shadowMaterial, ei.shadowMaster->GetTechnique(plainTechnique));
    }
    dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mesh->vertexCount, 0, mesh->faceCount);
    if (alpha) dev->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    return 0;
}

// ---- CMeshStaticNode ----

std::int32_t CMeshStaticNode::GetChunkSize() const {
    // The 60 bytes are the stored box: 15 floats of 4 bytes each.
    return CSceneNode::GetChunkSize() + (mesh ? mesh->PayloadSize() + 60 : 0);
}

bool CMeshStaticNode::SaveData(CByteWriter& out, const TMaterialTable& materials) const {
    if (!mesh) return true;
    mesh->SaveToFile(out, materials);
    WriteStoredBox(out, box);
    return true;
}

// The mesh is tested with the ray as given, without the inverse world matrix, and the hit is
// returned unchanged.
bool CMeshStaticNode::RayIntersect(TRayHit& hit, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction) {
    if (!rayTestable || !mesh) return false;
    if (hasBox && !box.IntersectsSegment(nullptr, origin, direction)) return false;
    if (!mesh->RayIntersect(hit, origin, direction)) return false;
    hit.node = this;
    return true;
}

bool CMeshStaticNode::Collide(const CBoundingBox& query, std::vector<TTriangleRecord>& out) {
    return mesh ? mesh->Collide(query, out) : false;
}

// The static mesh loads with isStatic 1 and reads its box from the record instead of fitting one;
// a short box drops the mesh.
CSceneNode* CMeshStaticNode::LoadFromChunk(CByteReader& record) {
    if (!LoadBaseAndMesh(record, 1)) return nullptr;
    ReadStoredBox(record, box);
    if (!record.Ok()) {
        SetMesh(nullptr);
        return nullptr;
    }
    hasBox = 1;
    ApplyFlatRule();
    transparent = mesh->transparent;
    DebugPrintf(")\n");
    return CreateInstance();
}

// The pass is ignored: the static node draws its materials in every pass, the shadow pass
// included.
std::int32_t CMeshStaticNode::Render(std::int32_t /*pass*/, const TRenderQueueEntry* entry) {
    if (!mesh) return 0;
    return mesh->faceSort ? mesh->DrawSorted(entry, instanceBuffer.Get()) : mesh->DrawMaterials(entry);
}

// ---- CSkyboxNode ----

CSkyboxNode::CSkyboxNode() {
    name = "SkyboxNode";
    SetSkyDefaults();
}

void CSkyboxNode::SetSkyDefaults() {
    sortKey = kSkySortKey;
    receivesShadows = 0;
    castsShadows = 0;
    layer = -1;
}

CSceneNode* CSkyboxNode::LoadFromChunk(CByteReader& record) {
    CSceneNode* fresh = CMeshNode::LoadFromChunk(record);
    // Dropping the fitted box makes RayIntersect skip its box test.
    hasBox = 0;
    // The mesh's materials set shadow flags and a key of their own: the sky keeps its own.
    SetSkyDefaults();
    return fresh;
}

// Motion sets only the rotation part. The sky sits under the main camera's x and y at skyHeight;
// force is ignored, and a change is always reported.
bool CSkyboxNode::UpdateWorldMatrix(bool /*force*/) {
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &Motion().GetMatrixForUpdate(), &ei.parentMatrix);
    if (ei.mainCamera) {
        m._41 = ei.mainCamera->invView._41;
        m._42 = ei.mainCamera->invView._42;
        m._43 = skyHeight;
    }
    ei.parentMatrix = m;
    SetWorldMatrix(m);
    return true;
}

std::int32_t CSkyboxNode::Render(std::int32_t pass, const TRenderQueueEntry* entry) {
    // Skipped in passes 1 and 3. In the others the eye goes to register 10, and the sky draws only
    // while the eye is below 5000; depth test and writes are on after each such call.
    if (pass == 1 || pass == 3) return 0;
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!dev) return 0;
    D3DXVECTOR3 eye(0, 0, 0);
    if (ei.frameData && ei.frameData->camera) {
        const CCamera* c = ei.frameData->camera;
        eye = D3DXVECTOR3(c->invView._41, c->invView._42, c->invView._43);
    }
    const float c10[4] = {eye.x, eye.y, eye.z, 1.0f};
    dev->SetVertexShaderConstantF(10, c10, 1);
    if (eye.z < 5000.0f) CMeshNode::Render(pass, entry);
    dev->SetRenderState(D3DRS_ZENABLE, 1);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    return 0;
}

void RegisterMeshNodePrototypes() {
    SetNodePrototype(NODE_MESH, new CMeshNode());
    SetNodePrototype(NODE_SKYBOX, new CSkyboxNode());
    SetNodePrototype(NODE_BONE_ROOT, new CBoneRootNode());
    // The bone prototype starts invisible; the other prototypes keep their defaults.
    auto* bone = new CBoneNode();
    bone->visible = 0;
    SetNodePrototype(NODE_BONE, bone);
    SetNodePrototype(NODE_SKIN, new CSkinNode());
}

// Keeps only the heading in the horizontal plane. The first row becomes the horizontal part of the
// x axis, the second its perpendicular, the third (0, 0, sz); each row's length and the
// translation are kept. For example, row0 (0, 2, 0) gives level (0, 1, 0) and y (-1, 0, 0).
bool CMeshVodorovnyNode::UpdateWorldMatrix(bool force) {
    CPhysics& m = Motion();
    if (!m.changed && !force) {
        ei.parentMatrix = world;
        return false;
    }
    D3DXMATRIX w;
    D3DXMatrixMultiply(&w, &m.GetMatrixForUpdate(), &ei.parentMatrix);
    const D3DXVECTOR3 row0(w._11, w._12, w._13), row1(w._21, w._22, w._23), row2(w._31, w._32, w._33);
    const float sx = D3DXVec3Length(&row0), sy = D3DXVec3Length(&row1), sz = D3DXVec3Length(&row2);
    // The heading comes from the x axis; a node looking straight up or down has none and keeps heading 0.
    D3DXVECTOR3 x(1, 0, 0);
    if (sx > 0.0f) x = row0 / sx;
    D3DXVECTOR3 y(-x.y, x.x, 0.0f);
    const float yLength = D3DXVec3Length(&y);
    // A vertical x axis gives y a length of 0; y then falls back to (0, 1, 0) and level to (1, 0,
    // 0).
    y = yLength > 0.0f ? y / yLength : D3DXVECTOR3(0, 1, 0);
    const D3DXVECTOR3 level(y.y, -y.x, 0.0f);
    const D3DXMATRIX flat(level.x * sx, level.y * sx, 0.0f, 0.0f,  //
                          y.x * sy, y.y * sy, 0.0f, 0.0f,          //
                          0.0f, 0.0f, sz, 0.0f,                    //
                          w._41, w._42, w._43, 1.0f);
    ei.parentMatrix = flat;
    SetWorldMatrix(flat);
    return true;
}
