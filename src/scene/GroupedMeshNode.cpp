/*
 * Builds and drives a node that merges placed copies of named object meshes into one drawable
 * mesh. MergeGroupObjects gathers the sources under the group object root and checks that they
 * share one stride, material and shader. It then copies their vertices, moved by each placement's
 * matrix, into a fresh mesh, and in grouped mode keeps one position record per placement.
 * FillRenderEntry copies those records into each render entry, and UploadGroupData sends an
 * entry's records to the vertex shader before every kind of draw. SaveData, GetChunkSize and
 * LoadFromChunk share one payload layout, and UpdateWorldMatrix keeps re-filing a grouped node as
 * moved until the world has settled.
 */
#include "scene/GroupedMeshNode.h"

#include <algorithm>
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
#include "scene/VertexLayout.h"

namespace {

// Shared by every grouped node. GatherSources searches under it by name, and while no root is set
// no placement finds a mesh.
CSceneNode* gGroupObjectRoot = nullptr;
// Read by UpdateWorldMatrix; while it is null, a grouped node counts as settled on its first
// update.
bool (*gWorldSettled)() = nullptr;

// Vertex bytes are read at arbitrary offsets inside a byte buffer, so the three floats go through
// memcpy rather than a float pointer.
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
WorldSettledQueryFn WorldSettledQuery() { return gWorldSettled; }

// Each record fills one four-float constant register, so ten records occupy registers 30 to 39.
// Without a device, an entry or any records, nothing is set.
void CGroupedMeshNode::UploadGroupData(const TRenderQueueEntry* entry) {
    if (!ei.pd3dDevice || !entry) return;
    const auto records = entry->Payload<D3DXVECTOR4>();
    if (records.empty()) return;
    ei.pd3dDevice->SetVertexShaderConstantF(kGroupFirstRegister, &records[0].x, static_cast<UINT>(records.size()));
}

void CGroupedMeshNode::FillRenderEntry(TRenderQueueEntry& entry, CRenderArena& arena) {
    CSceneNode::FillRenderEntry(entry, arena);
    // Ungrouped nodes, and grouped ones whose merge was refused (groupCount 0), add no records to
    // the entry.
    if (!grouped || groupCount <= 0) return;
    // The registers hold at most kMaxGroupRecords, and no more records than the node has.
    const std::size_t n =
        std::min({static_cast<std::size_t>(groupCount), static_cast<std::size_t>(kMaxGroupRecords), groupData.size()});
    entry.SetPayload(arena, groupData.data(), n);
}

namespace {

// One merged source: its mesh, and the index of its placement, which picks its matrix and becomes
// its group index.
struct TMergeSource {
    const CTriangleMesh* mesh;
    std::size_t index;  // of the placement
};

// The placed meshes that take part in a merge, their placements' matrices, and what they share.
struct TMergePlan {
    std::vector<TMergeSource> sources;
    std::vector<D3DXMATRIX> matrices;
    std::uint64_t vertices = 0;
    std::uint64_t faces = 0;
    std::int32_t shaderIndex = -1;
    std::int32_t material = -1;
    std::int32_t vertexOffset = -1;
};

// Finds each placement's mesh by name under the group object root; a mesh of another layout than the
// first stays out of the merge, since it would be copied with the wrong stride.
TMergePlan GatherSources(const std::vector<TGroupPlacement>& placements) {
    TMergePlan plan;
    // There is one matrix slot per placement, not per source, so a source finds its matrix by
    // placement index even when earlier placements were skipped.
    plan.matrices.resize(placements.size());
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const TGroupPlacement& p = placements[i];
        std::vector<CSceneNode*> nodes;
        // Every node under the root whose name equals the model name is collected. Only the first
        // is used; more than one is reported but still accepted.
        if (gGroupObjectRoot) gGroupObjectRoot->CollectNodesIf(NameEquals, nodes, p.modelName.c_str());
        if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, !nodes.empty(), "!nodes.empty()", ".\\island", 917)
              << "Missing group object with name " << p.modelName)
                 .Ok())
            continue;  // nothing to place
        (SOFT_CHECK_SITE(REPORT_TRIVIAL, nodes.size() == 1, "nodes.size()==1", ".\\island", 918)
         << "There are more objects with name " << p.modelName)
            .Verify();
        const auto* source = dynamic_cast<const CMeshNode*>(nodes[0]);
        // The node must both report the mesh type and be a CMeshNode; otherwise the placement
        // contributes nothing.
        if (!SOFT_CHECK_SITE(REPORT_CRITICAL, nodes[0]->GetType() == NODE_MESH && source != nullptr,
                             "nodes[0]->GetType()==1", ".\\island", 919)
                 .Ok())
            continue;
        const CTriangleMesh* sm = source->mesh.Get();
        if (!sm || sm->matgr.empty()) continue;  // a mesh without a material group has nothing to merge
        // A different shader or material is only reported, not skipped. The plan keeps the value
        // of the last source that reaches this point, and the merged group uses that material.
        SOFT_CHECK_SITE(REPORT_CRITICAL, plan.shaderIndex == -1 || plan.shaderIndex == sm->matgr[0].shaderIndex,
                        "oldShaderIndex==-1 || oldShaderIndex==meshNode->mesh->matgr[0].shaderIndex", ".\\island", 926)
            .Verify();
        plan.shaderIndex = sm->matgr[0].shaderIndex;
        SOFT_CHECK_SITE(REPORT_CRITICAL, plan.material == -1 || plan.material == sm->matgr[0].material,
                        "oldMaterial==-1 || oldMaterial == meshNode->mesh->matgr[0].material", ".\\island", 929)
            .Verify();
        plan.material = sm->matgr[0].material;
        // The stride is the one mismatch that skips a source. The first accepted source fixes
        // plan.vertexOffset, and CopyTransformedVertices copies every source with that stride.
        if (!SOFT_CHECK_SITE(
                 REPORT_CRITICAL,
                 plan.vertexOffset == -1 || plan.vertexOffset == static_cast<std::int32_t>(sm->vertexOffset),
                 "oldVertexOffset==-1 || oldVertexOffset==meshNode->mesh->vertexOffset", ".\\island", 932)
                 .Ok())
            continue;
        plan.vertexOffset = static_cast<std::int32_t>(sm->vertexOffset);
        // Totals are summed in 64 bits, so the 65536-vertex check in MergeGroupObjects sees the
        // true sum before it is narrowed.
        plan.vertices += sm->vertexCount;
        plan.faces += sm->faceCount;
        TRotPosScaleData pose;
        // The pose turns only about the third axis, by the placement's rotation less 1.5707964
        // radians. Position and scale are taken as given.
        D3DXQuaternionRotationYawPitchRoll(&pose.rotation, 0.0f, 0.0f, p.rotation - 1.5707964f);
        pose.position = p.position;
        pose.scale = p.scale;
        MatrixFromRotPosScale(pose, plan.matrices[i]);
        plan.sources.push_back({sm, i});
    }
    return plan;
}

// The engine's declaration of a mergeable layout, with or without the group index.
ComPtr<IDirect3DVertexDeclaration9> CEngine3D::*DeclarationOf(const TMeshVertexLayout& layout, bool grouped) {
    // Picks one of eight engine members from the layout's tangent and colour flags. The caller
    // applies the member pointer to its engine.
    if (layout.tangents) {
        if (layout.colour)
            return grouped ? &CEngine3D::vdPosNormTexTangentColorGroup : &CEngine3D::vdPosNormTexTangentColor;
        return grouped ? &CEngine3D::vdPosNormTexTangentGroup : &CEngine3D::vdPosNormTexTangent;
    }
    if (layout.colour) return grouped ? &CEngine3D::vdPosNormTexColorGroup : &CEngine3D::vdPosNormTexColor;
    return grouped ? &CEngine3D::vdPosNormTexGroup : &CEngine3D::vdPosNormTex;
}

// Copies every source's vertices, moved by its placement, and its faces, shifted past the vertices
// before it. A grouped merge appends the placement index to each vertex.
void CopyTransformedVertices(const TMergePlan& plan, CTriangleMesh& m, std::uint32_t srcStride, bool tangents,
                             bool grouped) {
    // The merged stride is set beforehand by MergeGroupObjects: the source stride, plus 4 bytes
    // for the group index when grouped. Zero-filling first leaves no byte unwritten.
    const std::uint32_t dstStride = m.vertexOffset;
    m.vertices.assign(static_cast<std::size_t>(dstStride) * m.vertexCount, 0);
    m.faces.reserve(static_cast<std::size_t>(m.faceCount) * 3);
    std::uint32_t base = 0;
    for (const TMergeSource& s : plan.sources) {
        const D3DXMATRIX& t = plan.matrices[s.index];
        for (std::uint32_t v = 0; v < s.mesh->vertexCount; ++v) {
            // Vertex v of a source lands at merged vertex base + v. For example, after a
            // 100-vertex first source, vertex 5 of the second becomes vertex 105.
            std::uint8_t* d = m.vertices.data() + static_cast<std::size_t>(base + v) * dstStride;
            const std::uint8_t* src = s.mesh->vertices.data() + static_cast<std::size_t>(v) * srcStride;
            // Copying srcStride bytes takes every attribute as it is; the steps below rewrite only
            // those a placement changes.
            std::memcpy(d, src, srcStride);
            using namespace VertexOffset;
            // Positions take the whole matrix, translation included. Normals, tangents and
            // binormals go through TransformNormal, which applies no translation.
            WriteVec(d + kPosition, TransformCoord(ReadVec(d + kPosition), t));
            WriteVec(d + kNormal, TransformNormal(ReadVec(d + kNormal), t));
            if (tangents) {
                WriteVec(d + kTangent, TransformNormal(ReadVec(d + kTangent), t));
                WriteVec(d + kBinormal, TransformNormal(ReadVec(d + kBinormal), t));
            }
            if (grouped) {
                const float index = static_cast<float>(s.index);
                // The placement index is stored as a float in the 4 bytes after the source
                // attributes; index i names the record UploadGroupData puts in register 30 + i.
                std::memcpy(d + srcStride, &index, 4);
            }
        }
        // Face indices shift by the vertices placed before this source. The 65536-vertex limit
        // keeps every shifted index within 16 bits.
        for (std::uint16_t f : s.mesh->faces) m.faces.push_back(static_cast<std::uint16_t>(f + base));
        base += s.mesh->vertexCount;
    }
}

}  // namespace

// A fresh empty mesh replaces the old one, and the records are cleared, before any check. Each
// refusal below therefore leaves the node with no geometry.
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

    // The 226-record limit is checked before any record is made, so a larger grouped request keeps
    // groupCount 0 and no records.
    if (grouped && !(SOFT_CHECK_SITE(REPORT_CRITICAL, static_cast<std::int64_t>(placements.size()) <= kMaxGroupRecords,
                                     "placements.size()<=226", ".\\island")
                     << "a grouped island group holds at most " << kMaxGroupRecords << " placements")
                        .Ok())
        return;
    // A record is made for every placement, found or not, holding its position with w 0; the
    // vertices' group index points into this array.
    if (grouped) {
        groupCount = static_cast<std::int32_t>(placements.size());
        groupData.assign(placements.size(), D3DXVECTOR4(0, 0, 0, 0));
        for (std::size_t i = 0; i < placements.size(); ++i) {
            const D3DXVECTOR3& at = placements[i].position;
            groupData[i] = D3DXVECTOR4(at.x, at.y, at.z, 0);
        }
    }

    const TMergePlan plan = GatherSources(placements);
    // With no usable source the empty mesh stays, with the records already set.
    if (plan.sources.empty()) return;
    // 16-bit indices reach 65536 vertices; a larger merge would wrap them onto the wrong vertices.
    if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, plan.vertices <= kMaxMergedVertices, "vertexCount<=65536", ".\\island")
          << "merged island group has " << static_cast<int>(plan.vertices) << " vertices")
             .Ok())
        return;
    // Counts are set only after the check, so a refused merge keeps vertexCount and faceCount at
    // 0.
    m->vertexCount = static_cast<std::uint32_t>(plan.vertices);
    m->faceCount = static_cast<std::uint32_t>(plan.faces);

    TMaterialGroup group;
    group.tris = static_cast<std::int32_t>(m->faceCount);
    group.material = plan.material;
    group.vertexStart = 0;
    group.vertexCount = static_cast<std::int32_t>(m->vertexCount);
    // One material group covers the whole merge. Its material is the plan's, which takes a
    // reference from the material manager.
    if (ei.mats) ei.mats->AddRef(plan.material);

    // The merged layout is the sources', with the group index appended when grouped.
    const CEngine3D* eng = ei.eng;
    const std::uint32_t srcStride = static_cast<std::uint32_t>(plan.vertexOffset);
    // vertexOffset serves as the stride. For example, a 32-byte source layout becomes 36 bytes
    // when grouped.
    m->vertexOffset = grouped ? srcStride + 4 : srcStride;
    // An unknown stride is reported and assigns no declaration. Tangents then stay off, so only
    // positions and normals are transformed.
    const TMeshVertexLayout* layout = FindMergeableVertexLayout(srcStride);
    if (layout) {
        m->vertexDecl = eng ? (eng->*DeclarationOf(*layout, grouped)).Get() : nullptr;
    } else if (!grouped) {
        (SOFT_CHECK_SITE(REPORT_CRITICAL, false, "0", ".\\island", 988) << "unknown vertex format.").Verify();
    } else {
        (SOFT_CHECK_SITE(REPORT_CRITICAL, false, "0", ".\\island", 973) << "unknown vertex format").Verify();
    }
    const bool tangents = layout && layout->tangents;

    IMaterialManager::TMaterialInfo info;
    const bool hasInfo = ei.mats && ei.mats->GetMaterialInfo(plan.material, info);
    std::uint32_t flags = hasInfo ? info.shaderFlags : 0;
    // The vertex-colour flag is added only when a declaration was found for a colour layout;
    // grouped merges add MD_GROUP to the flags that pick the shader.
    if (eng && m->vertexDecl && layout && layout->colour) flags |= MD_VERTEXCOLOR;
    if (grouped) flags |= MD_GROUP;
    group.shaderIndex = ei.mats ? ei.mats->GetMaterialShader(plan.material, flags) : 0;
    const std::uint32_t script = hasInfo ? static_cast<std::uint32_t>(info.scriptIndex) : 0u;
    // Packs shader, script and material. For example, shader 3, script 2 and material 5 give ((3
    // << 8 | 2) << 14) | 5 = 12615685. The fields stay apart while script is below 256 and
    // material below 16384.
    m->sortKey = ((static_cast<std::uint32_t>(group.shaderIndex) << 8 | script) << 14) |
                 static_cast<std::uint32_t>(plan.material);
    m->matgr = {group};
    m->matgrCount = 1;
    m->shaderFlagsOr = 0;
    m->shaderFlagsAnd = 0;
    transparent = 0;
    // Alpha testing is set only from the material info.
    if (hasInfo && info.alphaTested) m->alphaTested = 1;

    CopyTransformedVertices(plan, *m, srcStride, tangents, grouped);
    // The box is fitted after the copy, so it encloses the placed copies rather than the sources.
    m->FitBoundingBox(box);
    hasBox = 1;
}

std::int32_t CGroupedMeshNode::GetChunkSize() const {
    // Matches SaveData. The 10 bytes are the grouped byte (1), the count (4), the name's
    // terminating zero (1) and the flags (4); on top come 16 bytes per record and the name's
    // length.
    std::int32_t size = CSceneNode::GetChunkSize() + (mesh ? mesh->PayloadSize() : 0) + 16 * groupCount + 10;
    if (mesh && ei.eng) {
        // A declaration the engine cannot name is reported and counts as an empty name, as in
        // SaveData.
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
    // An empty name is still written with its zero terminator, so the payload keeps its layout.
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
    // The stored flags are those of the first material group's shader, or 0 without a mesh, a
    // group or a shader service.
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
    // Group state is assigned only after the record and its declaration are accepted, so a refused
    // record leaves grouped, groupCount and groupData untouched.
    grouped = g ? 1 : 0;
    groupCount = count;
    groupData = std::move(data);
    // The loaded mesh takes the stored declaration and shader flags instead of deriving them as
    // MergeGroupObjects does.
    auto* m = new CTriangleMesh();
    m->grouped = grouped;
    m->vertexDecl = decl;
    m->forcedShaderFlags = flags;
    m->isStatic = 0;
    SetMesh(m);
    // A mesh that fails to load is dropped, leaving the node without one.
    if (!mesh->LoadFromChunk(record)) {
        SetMesh(nullptr);
        return nullptr;
    }
    // Shadow flags are only ever cleared here, never set.
    if (!mesh->allCastShadows) castsShadows = 0;
    if (!mesh->allReceiveShadows) receivesShadows = 0;
    mesh->FitBoundingBox(box);
    hasBox = 1;
    inReflections = mesh->allInReflections;
    transparent = mesh->transparent;
    DebugPrintf(")\n");
    // The result is a new node of the same type from CreateInstance, not this one.
    return CreateInstance();
}

void CGroupedMeshNode::CopyFrom(const CSceneNode& source) {
    // The base gives this node its own copy of the mesh. Group fields follow only from another
    // grouped node; otherwise this node keeps its own.
    CMeshNode::CopyFrom(source);
    if (const auto* other = dynamic_cast<const CGroupedMeshNode*>(&source)) {
        grouped = other->grouped;
        groupCount = other->groupCount;
        groupData = other->groupData;
    }
}

void CGroupedMeshNode::InstanceFrom(const CSceneNode& source) {
    // The base shares the source's mesh; the group fields are copied as in CopyFrom.
    CMeshNode::InstanceFrom(source);
    if (const auto* other = dynamic_cast<const CGroupedMeshNode*>(&source)) {
        grouped = other->grouped;
        groupCount = other->groupCount;
        groupData = other->groupData;
    }
}

std::int32_t CGroupedMeshNode::Render(std::int32_t pass, const TRenderQueueEntry* entry) {
    // A mesh without an index buffer fails the draw with E_FAIL. The records are uploaded before
    // the pass is chosen, so the shadow pass sees them too.
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, mesh && mesh->ib, "mesh->ib", ".\\island", 1134)
          << "mesh not Create-d: " << name)
             .Ok())
        return static_cast<std::int32_t>(E_FAIL);
    if (grouped) UploadGroupData(entry);
    if (pass == 1) return RenderGroupedShadow(entry);
    // The ordinary pass draws the single material group in one call, with the shader index offset
    // by ShadowReceiveVariant.
    if (!mesh->BindBuffers(mesh->ib.Get()) || mesh->matgr.empty()) return 0;
    if (ei.shaders) ei.shaders->SetupDraw(entry, mesh->shaderFlagsOr, mesh->shaderFlagsAnd);
    const std::int32_t v = ShadowReceiveVariant(entry);
    if (ei.mats) ei.mats->ApplyMaterial(mesh->matgr[0].material, mesh->matgr[0].shaderIndex + v);
    SetTintConstants(entry);
    ei.pd3dDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mesh->vertexCount, 0, mesh->faceCount);
    return 0;
}

std::int32_t CGroupedMeshNode::RenderGroupedShadow(const TRenderQueueEntry* entry) {
    if (grouped) UploadGroupData(entry);
    // Grouped nodes use the grouped shadow techniques; the others use the plain pair.
    return grouped ? DrawShadow(entry, IShadowMaster::TECHNIQUE_GROUPED, IShadowMaster::TECHNIQUE_GROUPED_ALPHA_TESTED)
                   : DrawShadow(entry, IShadowMaster::TECHNIQUE_PLAIN, IShadowMaster::TECHNIQUE_ALPHA_TESTED);
}

std::int32_t CGroupedMeshNode::DrawGeometry(const TRenderQueueEntry* entry) {
    if (grouped) UploadGroupData(entry);
    return mesh ? mesh->Draw(entry) : 0;
}

bool CGroupedMeshNode::UpdateWorldMatrix(bool force) {
    // Until it is settled, a grouped node recomputes its matrix on every update, even when its
    // motion has not changed.
    if (grouped && !settled) force = true;
    CPhysics& m = Motion();
    // An unchanged node still hands its world matrix to its children as their parent matrix.
    if (!m.changed && !force) {
        ei.parentMatrix = world;
        return false;
    }
    D3DXMATRIX combined;
    D3DXMatrixMultiply(&combined, &m.GetMatrixForUpdate(), &ei.parentMatrix);
    ei.parentMatrix = combined;
    SetWorldMatrix(combined);
    if (grouped) {
        // The node settles at the first update where the query says so, or when no query is set.
        // Before that, an owning object node is queued in movedObjects on every such update.
        if (!gWorldSettled || gWorldSettled()) {
            settled = 1;
        } else if (owner && owner->GetType() == NODE_OBJECT && ei.eng) {
            ei.eng->movedObjects.push_back(static_cast<CObjectNode*>(owner));
        }
    }
    return true;
}
