#include "scene/GroupedMeshNode.h"

#include <cstring>

#include "core/ByteStream.h"
#include "core/Check.h"
#include "core/LogFile.h"
#include "scene/EngInterface.h"
#include "scene/EngMath.h"
#include "scene/Engine3D.h"
#include "scene/ObjectNode.h"
#include "scene/RenderQueue.h"
#include "scene/RenderServices.h"

namespace {

CSceneNode* gGroupObjectRoot = nullptr;
bool (*gWorldSettled)() = nullptr;

D3DXVECTOR3 ReadVec(const std::uint8_t* p) {
    float f[3];
    std::memcpy(f, p, sizeof f);
    return {f[0], f[1], f[2]};
}

void WriteVec(std::uint8_t* p, const D3DXVECTOR3& v) {
    const float f[3] = {v.x, v.y, v.z};
    std::memcpy(p, f, sizeof f);
}

}  // namespace

void SetGroupObjectRoot(CSceneNode* root) { gGroupObjectRoot = root; }
CSceneNode* GetGroupObjectRoot() { return gGroupObjectRoot; }
void SetWorldSettledQuery(bool (*query)()) { gWorldSettled = query; }

void CGroupedMeshNode::UploadGroupData() const {
    if (!ei.pd3dDevice || groupCount <= 0) return;
    const std::int32_t n = std::min<std::int32_t>(groupCount, kMaxGroupRecords);
    ei.pd3dDevice->SetVertexShaderConstantF(kGroupFirstRegister, &groupData[0].x, static_cast<UINT>(n));
}

void CGroupedMeshNode::MergeGroupObjects(const std::vector<TGroupPlacement>& placements, bool groupedFlag) {
    grouped = groupedFlag ? 1 : 0;
    auto* m = new CTriangleMesh();
    m->grouped = grouped;
    m->isStatic = 0;
    m->vertexCount = 0;
    m->faceCount = 0;
    SetMesh(m);
    groupData.clear();
    groupCount = 0;

    if (grouped && !(SOFT_CHECK_SITE(REPORT_CRITICAL, static_cast<std::int64_t>(placements.size()) <= kMaxGroupRecords,
                                     "placements.size()<=226", ".\\island")
                     << "a grouped island group holds at most " << kMaxGroupRecords << " placements")
                        .Ok())
        return;

    std::int32_t oldShaderIndex = -1, oldMaterial = -1, oldVertexOffset = -1;
    struct TSource {
        const CTriangleMesh* mesh;
        std::size_t index;
    };
    std::vector<TSource> sources;
    std::vector<D3DXMATRIX> matrices(placements.size());
    std::uint64_t totalVertices = 0, totalFaces = 0;
    if (grouped) {
        groupCount = static_cast<std::int32_t>(placements.size());
        groupData.assign(placements.size(), D3DXVECTOR4(0, 0, 0, 0));
    }
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const TGroupPlacement& p = placements[i];
        if (grouped) groupData[i] = D3DXVECTOR4(p.position.x, p.position.y, p.position.z, 0);
        std::vector<CSceneNode*> nodes;
        if (gGroupObjectRoot) gGroupObjectRoot->CollectNodesIf(NameEquals, nodes, p.modelName.c_str());
        if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, !nodes.empty(), "!nodes.empty()", ".\\island", 917)
              << "Missing group object with name " << p.modelName)
                 .Ok())
            continue;  // nothing to place
        (SOFT_CHECK_SITE(REPORT_TRIVIAL, nodes.size() == 1, "nodes.size()==1", ".\\island", 918)
         << "There are more objects with name " << p.modelName)
            .Verify();
        const auto* source = dynamic_cast<const CMeshNode*>(nodes[0]);
        if (!SOFT_CHECK_SITE(REPORT_CRITICAL, nodes[0]->GetType() == NODE_MESH && source != nullptr,
                             "nodes[0]->GetType()==1", ".\\island", 919)
                 .Ok())
            continue;
        const CTriangleMesh* sm = source->mesh;
        if (!sm || sm->matgr.empty()) continue;  // a mesh without a material group has nothing to merge
        SOFT_CHECK_SITE(REPORT_CRITICAL, oldShaderIndex == -1 || oldShaderIndex == sm->matgr[0].shaderIndex,
                        "oldShaderIndex==-1 || oldShaderIndex==meshNode->mesh->matgr[0].shaderIndex", ".\\island", 926)
            .Verify();
        oldShaderIndex = sm->matgr[0].shaderIndex;
        SOFT_CHECK_SITE(REPORT_CRITICAL, oldMaterial == -1 || oldMaterial == sm->matgr[0].material,
                        "oldMaterial==-1 || oldMaterial == meshNode->mesh->matgr[0].material", ".\\island", 929)
            .Verify();
        oldMaterial = sm->matgr[0].material;
        // A source of another layout would be copied with the wrong stride: it stays out of the merge.
        if (!SOFT_CHECK_SITE(REPORT_CRITICAL,
                             oldVertexOffset == -1 || oldVertexOffset == static_cast<std::int32_t>(sm->vertexOffset),
                             "oldVertexOffset==-1 || oldVertexOffset==meshNode->mesh->vertexOffset", ".\\island", 932)
                 .Ok())
            continue;
        oldVertexOffset = static_cast<std::int32_t>(sm->vertexOffset);
        totalVertices += sm->vertexCount;
        totalFaces += sm->faceCount;
        TRotPosScaleData pose;
        D3DXQuaternionRotationYawPitchRoll(&pose.rotation, 0.0f, 0.0f, p.rotation - 1.5707964f);
        pose.position = p.position;
        pose.scale = p.scale;
        MatrixFromRotPosScale(pose, matrices[i]);
        sources.push_back({sm, i});
    }
    if (sources.empty()) return;
    // 16-bit indices reach 65536 vertices; a larger merge would wrap them onto the wrong vertices.
    if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, totalVertices <= kMaxMergedVertices, "vertexCount<=65536", ".\\island")
          << "merged island group has " << static_cast<int>(totalVertices) << " vertices")
             .Ok())
        return;
    m->vertexCount = static_cast<std::uint32_t>(totalVertices);
    m->faceCount = static_cast<std::uint32_t>(totalFaces);

    TMaterialGroup group;
    group.tris = static_cast<std::int32_t>(m->faceCount);
    group.material = oldMaterial;
    group.vertexStart = 0;
    group.vertexCount = static_cast<std::int32_t>(m->vertexCount);
    if (ei.mats) ei.mats->AddRef(oldMaterial);

    const CEngine3D* eng = ei.eng;
    const std::uint32_t srcStride = static_cast<std::uint32_t>(oldVertexOffset);
    bool tangents = false;
    if (!grouped) {
        m->vertexOffset = srcStride;
        switch (srcStride) {
            case 32:
                m->vertexDecl = eng ? eng->vdPosNormTex : nullptr;
                break;
            case 36:
                m->vertexDecl = eng ? eng->vdPosNormTexColor : nullptr;
                break;
            case 56:
                m->vertexDecl = eng ? eng->vdPosNormTexTangent : nullptr;
                tangents = true;
                break;
            case 60:
                m->vertexDecl = eng ? eng->vdPosNormTexTangentColor : nullptr;
                tangents = true;
                break;
            default:
                (SOFT_CHECK_SITE(REPORT_CRITICAL, false, "0", ".\\island", 988) << "unknown vertex format.").Verify();
        }
    } else {
        m->vertexOffset = srcStride + 4;
        switch (m->vertexOffset) {
            case 36:
                m->vertexDecl = eng ? eng->vdPosNormTexGroup : nullptr;
                break;
            case 40:
                m->vertexDecl = eng ? eng->vdPosNormTexColorGroup : nullptr;
                break;
            case 60:
                m->vertexDecl = eng ? eng->vdPosNormTexTangentGroup : nullptr;
                tangents = true;
                break;
            case 64:
                m->vertexDecl = eng ? eng->vdPosNormTexTangentColorGroup : nullptr;
                tangents = true;
                break;
            default:
                (SOFT_CHECK_SITE(REPORT_CRITICAL, false, "0", ".\\island", 973) << "unknown vertex format").Verify();
        }
    }

    IMaterialManager::TMaterialInfo info;
    const bool hasInfo = ei.mats && ei.mats->GetMaterialInfo(oldMaterial, info);
    std::uint32_t flags = hasInfo ? info.shaderFlags : 0;
    if (eng && m->vertexDecl &&
        (m->vertexDecl == eng->vdPosNormTexColor || m->vertexDecl == eng->vdPosNormTexTangentColor ||
         m->vertexDecl == eng->vdPosNormTexColorGroup || m->vertexDecl == eng->vdPosNormTexTangentColorGroup))
        flags |= MD_VERTEXCOLOR;
    if (grouped) flags |= MD_GROUP;
    group.shaderIndex = ei.mats ? ei.mats->GetMaterialShader(oldMaterial, flags) : 0;
    const std::uint32_t script = hasInfo ? static_cast<std::uint32_t>(info.scriptIndex) : 0u;
    m->sortKey =
        ((static_cast<std::uint32_t>(group.shaderIndex) << 8 | script) << 14) | static_cast<std::uint32_t>(oldMaterial);
    m->matgr = {group};
    m->matgrCount = 1;
    m->shaderFlagsOr = 0;
    m->shaderFlagsAnd = 0;
    transparent = 0;
    if (hasInfo && info.alphaTested) m->alphaTested = 1;

    const std::uint32_t dstStride = m->vertexOffset;
    m->vertices.assign(static_cast<std::size_t>(dstStride) * m->vertexCount, 0);
    m->faces.reserve(static_cast<std::size_t>(m->faceCount) * 3);
    std::uint32_t base = 0;
    for (const TSource& s : sources) {
        const D3DXMATRIX& t = matrices[s.index];
        for (std::uint32_t v = 0; v < s.mesh->vertexCount; ++v) {
            std::uint8_t* d = m->vertices.data() + static_cast<std::size_t>(base + v) * dstStride;
            const std::uint8_t* src = s.mesh->vertices.data() + static_cast<std::size_t>(v) * srcStride;
            std::memcpy(d, src, srcStride);
            WriteVec(d, TransformCoord(ReadVec(d), t));
            WriteVec(d + 12, TransformNormal(ReadVec(d + 12), t));
            if (tangents) {
                WriteVec(d + 32, TransformNormal(ReadVec(d + 32), t));
                WriteVec(d + 44, TransformNormal(ReadVec(d + 44), t));
            }
            if (grouped) {
                const float index = static_cast<float>(s.index);
                std::memcpy(d + srcStride, &index, 4);
            }
        }
        for (std::uint16_t f : s.mesh->faces) m->faces.push_back(static_cast<std::uint16_t>(f + base));
        base += s.mesh->vertexCount;
    }
    m->FitBoundingBox(box);
    hasBox = 1;
}

std::int32_t CGroupedMeshNode::GetChunkSize() const {
    std::int32_t size = CSceneNode::GetChunkSize() + (mesh ? mesh->PayloadSize() : 0) + 16 * groupCount + 10;
    if (mesh && ei.eng) {
        const auto it = ei.eng->vertexFormatDeclarationToName.find(mesh->vertexDecl);
        const bool found = it != ei.eng->vertexFormatDeclarationToName.end();
        SOFT_CHECK_SITE(REPORT_CRITICAL, found, "it!=ei.eng->vertexFormatDeclarationToName.end()", ".\\island", 1243)
            .Verify();
        if (found) size += static_cast<std::int32_t>(it->second.size());
    }
    return size;
}

bool CGroupedMeshNode::SaveData(CByteWriter& out, const TMaterialTable& materials) const {
    out.U8(grouped);
    out.I32(groupCount);
    for (std::int32_t i = 0; i < groupCount; ++i) {
        const D3DXVECTOR4& r = groupData[static_cast<std::size_t>(i)];
        out.F32(r.x);
        out.F32(r.y);
        out.F32(r.z);
        out.F32(r.w);
    }
    std::string declName;
    if (mesh && ei.eng) {
        const auto it = ei.eng->vertexFormatDeclarationToName.find(mesh->vertexDecl);
        const bool found = it != ei.eng->vertexFormatDeclarationToName.end();
        SOFT_CHECK_SITE(REPORT_CRITICAL, found, "it!=ei.eng->vertexFormatDeclarationToName.end()", ".\\island", 1261)
            .Verify();
        if (found) declName = it->second;
    }
    out.Bytes(declName.data(), declName.size());
    out.U8(0);
    const std::int32_t shader = mesh && !mesh->matgr.empty() ? mesh->matgr[0].shaderIndex : 0;
    out.U32(ei.shaders ? ei.shaders->GetShaderFlags(shader) : 0);
    if (mesh) mesh->SaveToFile(out, materials);
    return true;
}

CSceneNode* CGroupedMeshNode::LoadFromChunk(CByteReader& record) {
    if (ReadNodeBaseRecord(*this, record) < 0) return nullptr;
    const std::uint8_t g = record.U8();
    const std::int32_t count = record.I32();
    // The records go to constant registers 30 to 255; a count beyond them is not a grouped node.
    if (!record.Ok() || count < 0 || count > kMaxGroupRecords ||
        !record.HasItems(static_cast<std::uint64_t>(count), 16)) {
        record.Fail();
        return nullptr;
    }
    std::vector<D3DXVECTOR4> data(static_cast<std::size_t>(count));
    for (D3DXVECTOR4& r : data) {
        r.x = record.F32();
        r.y = record.F32();
        r.z = record.F32();
        r.w = record.F32();
    }
    const std::string_view declName = record.CString();
    const std::uint32_t flags = record.U32();
    if (!record.Ok()) return nullptr;
    IDirect3DVertexDeclaration9* decl = nullptr;
    if (ei.eng) {
        const auto it = ei.eng->vertexFormatNameToDeclaration.find(std::string(declName));
        if (it != ei.eng->vertexFormatNameToDeclaration.end()) decl = it->second;
    }
    DebugPrintf("island %s has vertexDeclaration %s\n", name.c_str(), std::string(declName).c_str());
    // A layout the engine does not know cannot be drawn or checked: the record is refused.
    if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, decl != nullptr, "decl", ".\\island")
          << "island " << name << " has unknown vertexDeclaration " << std::string(declName))
             .Ok()) {
        record.Fail();
        return nullptr;
    }
    grouped = g ? 1 : 0;
    groupCount = count;
    groupData = std::move(data);
    auto* m = new CTriangleMesh();
    m->grouped = grouped;
    m->vertexDecl = decl;
    m->forcedShaderFlags = flags;
    m->isStatic = 0;
    SetMesh(m);
    if (!mesh->LoadFromChunk(record)) {
        SetMesh(nullptr);
        return nullptr;
    }
    if (!mesh->allCastShadows) castsShadows = 0;
    if (!mesh->allReceiveShadows) receivesShadows = 0;
    mesh->FitBoundingBox(box);
    hasBox = 1;
    inReflections = mesh->allInReflections;
    transparent = mesh->transparent;
    DebugPrintf(")\n");
    return CreateInstance();
}

void CGroupedMeshNode::CopyFrom(const CSceneNode& source) {
    CMeshNode::CopyFrom(source);
    if (const auto* other = dynamic_cast<const CGroupedMeshNode*>(&source)) {
        grouped = other->grouped;
        groupCount = other->groupCount;
        groupData = other->groupData;
    }
}

void CGroupedMeshNode::InstanceFrom(const CSceneNode& source) {
    CMeshNode::InstanceFrom(source);
    if (const auto* other = dynamic_cast<const CGroupedMeshNode*>(&source)) {
        grouped = other->grouped;
        groupCount = other->groupCount;
        groupData = other->groupData;
    }
}

std::int32_t CGroupedMeshNode::Render(std::int32_t pass, const TRenderQueueEntry* entry) {
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, mesh && mesh->ib, "mesh->ib", ".\\island", 1134)
          << "mesh not Create-d: " << name)
             .Ok())
        return static_cast<std::int32_t>(E_FAIL);
    if (grouped) UploadGroupData();
    if (pass == 1) return RenderGroupedShadow(entry);
    if (!mesh->BindBuffers(mesh->ib) || mesh->matgr.empty()) return 0;
    if (ei.shaders) ei.shaders->SetupDraw(entry, mesh->shaderFlagsOr, mesh->shaderFlagsAnd);
    const std::int32_t v = ShadowReceiveVariant(this, GetValidBoundingBox());
    if (ei.mats) ei.mats->ApplyMaterial(mesh->matgr[0].material, mesh->matgr[0].shaderIndex + v);
    SetTintConstants(this);
    ei.pd3dDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mesh->vertexCount, 0, mesh->faceCount);
    return 0;
}

std::int32_t CGroupedMeshNode::RenderGroupedShadow(const TRenderQueueEntry* entry) {
    if (grouped) UploadGroupData();
    return grouped ? DrawShadow(entry, IShadowMaster::TECHNIQUE_GROUPED, IShadowMaster::TECHNIQUE_GROUPED_ALPHA_TESTED)
                   : DrawShadow(entry, IShadowMaster::TECHNIQUE_PLAIN, IShadowMaster::TECHNIQUE_ALPHA_TESTED);
}

std::int32_t CGroupedMeshNode::DrawGeometry(const TRenderQueueEntry* entry) {
    if (grouped) UploadGroupData();
    return mesh ? mesh->Draw(entry) : 0;
}

bool CGroupedMeshNode::UpdateWorldMatrix(bool force) {
    if (grouped && !settled) force = true;
    CPhysics& m = Motion();
    if (!m.changed && !force) {
        ei.parentMatrix = world;
        return false;
    }
    D3DXMATRIX combined;
    D3DXMatrixMultiply(&combined, &m.GetMatrixForUpdate(), &ei.parentMatrix);
    ei.parentMatrix = combined;
    SetWorldMatrix(combined);
    if (grouped) {
        if (!gWorldSettled || gWorldSettled()) {
            settled = 1;
        } else if (owner && owner->GetType() == NODE_OBJECT && ei.eng) {
            ei.eng->movedObjects.push_back(static_cast<CObjectNode*>(owner));
        }
    }
    return true;
}
