/*
 * Reads, checks, writes, draws and queries indexed triangle meshes. ReadMeshGeometry checks a
 * stored record into temporaries, and LoadFromChunk takes them over only when the whole record
 * holds together. It then maps file material indices to engine materials, and SetUpMaterials takes
 * the material references, derives the mesh flags, picks each group's technique and builds the
 * sort key. CreateBuffers copies the CPU arrays into device buffers, which the three draw paths
 * bind through BindBuffers. Each group holds one material reference through ei.mats, taken in
 * SetUpMaterials or CopyFrom and given back in ReleaseMaterials.
 */
#include "scene/TriangleMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ByteStream.h"
#include "core/Check.h"
#include "core/LogFile.h"
#include "scene/BoundingBox.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"
#include "scene/EngMath.h"
#include "scene/Engine3D.h"
#include "scene/NodeLoader.h"
#include "scene/RenderQueue.h"
#include "scene/RenderServices.h"

namespace {

// True only for the two engine declarations that carry a vertex colour; a null declaration or a
// missing engine gives false.
bool IsColourDeclaration(IDirect3DVertexDeclaration9* decl) {
    const CEngine3D* eng = ei.eng;
    return decl && eng && (decl == eng->vdPosNormTexTangentColor || decl == eng->vdPosNormTexColor);
}

// Strict in either order: Between(2, 1, 3) and Between(2, 3, 1) are true, while Between(1, 1, 3)
// is false, so a value equal to an end never counts as between.
bool Between(float x, float lo, float hi) { return (lo < x && x < hi) || (hi < x && x < lo); }

}  // namespace

// Any stride without an entry here, or a missing engine, gives null, and BindBuffers then refuses
// to draw the mesh.
IDirect3DVertexDeclaration9* MeshDeclarationForStride(std::uint32_t stride) {
    const CEngine3D* eng = ei.eng;
    if (!eng) return nullptr;
    switch (stride) {
        case 32:
            return eng->vdPosNormTex.Get();
        case 36:
            return eng->vdPosNormTexColor.Get();
        case 40:
            return eng->vdPosNormTexLightmap.Get();
        case 56:
            return eng->vdPosNormTexTangent.Get();
        case 60:
            return eng->vdPosNormTexTangentColor.Get();
        case 64:
            return eng->vdPosNormTexTangentLightmap.Get();
        default:
            return nullptr;
    }
}

// With a table of 4 entries, indices 0 to 3 map through it, while 4 or -1 are reported and give
// material 0.
std::int32_t MaterialFromFileIndex(std::int32_t fileIndex) {
    const std::vector<std::int32_t>& table = LoaderMaterialTable();
    const bool known = fileIndex >= 0 && static_cast<std::size_t>(fileIndex) < table.size();
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, known, "material<matTable.size()", ".\\nodes\\TriBaseNode")
          << "material index " << fileIndex << " outside the file's material table")
             .Ok())
        return 0;
    return table[static_cast<std::size_t>(fileIndex)];
}

// A node whose world translation z is at most 1 gets the variant without a box test; above that it
// needs both a box and frame data. For example, _43 = 0.5 returns 1 even with a null box.
std::int32_t ShadowReceiveVariant(const CSceneNode* node, const CBoundingBox* box) {
    if (!node || !node->receivesShadows || !ei.shadowMaster || !ei.shadowMaster->IsEnabled()) return 0;
    if (node->world._43 <= 1.0f) return 1;
    if (!box || !ei.frameData) return 0;
    return CBoundingBox::Intersects(*box, ei.frameData->shadowBounds) ? 1 : 0;
}

// The sum is taken in double, so adding two large floats cannot overflow. Depths 1, 5, 3 fail both
// tests and give a + b = 6, the two extremes. Depths 3, 1, 5 pass the first test and give 1 + 5 =
// 6. With a tie, 2, 2, 4 gives 4 rather than 6.
double FaceSortKey(float a, float b, float c) {
    if (Between(a, b, c)) return static_cast<double>(b) + c;
    if (Between(b, a, c)) return static_cast<double>(a) + c;
    return static_cast<double>(a) + b;
}

// The caller's items vector is reused as scratch, so a face-sorted mesh does not allocate per draw
// once it has grown. Depths must have an entry for every index in faces, and out must hold 3
// entries per face.
void SortFacesByDepth(const std::uint16_t* faces, std::uint32_t faceCount, const float* depths,
                      std::vector<TFaceSortItem>& items, std::uint16_t* out) {
    items.resize(faceCount);
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        const std::uint16_t* i = faces + 3 * static_cast<std::size_t>(f);
        items[f] = {FaceSortKey(depths[i[0]], depths[i[1]], depths[i[2]]), f};
    }
    // Keys are sorted in descending order, so a face with key 6 is written before one with key 4.
    // std::sort is not stable, so faces with equal keys come out in no fixed order.
    std::sort(items.begin(), items.end(), [](const TFaceSortItem& x, const TFaceSortItem& y) { return x.key > y.key; });
    for (std::uint32_t k = 0; k < faceCount; ++k)
        std::memcpy(out + 3 * static_cast<std::size_t>(k), faces + 3 * static_cast<std::size_t>(items[k].face), 6);
}

void SetTintConstants(const CSceneNode* node) {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!dev || !node) return;
    // One register of four floats is written to each stage.
    const float tint[4] = {node->tint.x, node->tint.y, node->tint.z, node->tint.w};
    dev->SetPixelShaderConstantF(6, tint, 1);
    dev->SetVertexShaderConstantF(28, tint, 1);
}

// On any failure the reader is failed and the outputs may be partly written; the counts are set
// only on success. Every count is checked through HasItems before its array is sized.
bool ReadMeshGeometry(CByteReader& in, std::int32_t& stride, std::vector<std::uint8_t>& vertices,
                      std::vector<std::uint16_t>& faces, std::vector<TMaterialGroup>& groups,
                      std::uint32_t& vertexCount, std::uint32_t& faceCount) {
    const std::int32_t vc = in.I32();
    const std::int32_t fc = in.I32();
    stride = in.I32();
    // Every vertex starts with its position, so a stride below 12 bytes cannot be a vertex.
    if (!in.Ok() || vc < 0 || fc < 0 || stride < 12 || !in.HasItems(static_cast<std::uint64_t>(vc), stride)) {
        in.Fail();
        return false;
    }
    vertices.resize(static_cast<std::size_t>(vc) * static_cast<std::size_t>(stride));
    in.Bytes(vertices.data(), vertices.size());
    // Each face is three uint16 indices, so 6 bytes.
    if (!in.HasItems(static_cast<std::uint64_t>(fc), 6)) {
        in.Fail();
        return false;
    }
    faces.resize(static_cast<std::size_t>(fc) * 3);
    // An out-of-range index only fails the reader, so the loop goes on. The failure is caught by
    // the in.Ok() test after the group count is read. With vc = 4, an index of 4 fails.
    for (std::uint16_t& index : faces) {
        index = in.U16();
        if (index >= static_cast<std::uint32_t>(vc)) in.Fail();
    }
    const std::int32_t gc = in.I32();
    // Each group is five int32, so 20 bytes.
    if (!in.Ok() || gc < 0 || !in.HasItems(static_cast<std::uint64_t>(gc), 20)) {
        in.Fail();
        return false;
    }
    groups.resize(static_cast<std::size_t>(gc));
    // Held in 64 bits so that the sum of group triangle counts cannot overflow while it is checked
    // against fc.
    std::int64_t firstFace = 0;
    for (TMaterialGroup& g : groups) {
        g.tris = in.I32();
        g.material = in.I32();
        g.vertexStart = in.I32();
        g.vertexCount = in.I32();
        g.shaderIndex = in.I32();
        // The group's faces follow the earlier groups' and use only its declared vertex range: the
        // draw call promises the device exactly that range.
        const std::int64_t end = static_cast<std::int64_t>(g.vertexStart) + g.vertexCount;
        // The groups may cover fewer faces than fc but never more. With fc = 10, groups of 6 and 5
        // triangles fail at the second group because 6 + 5 = 11.
        if (g.tris < 0 || firstFace + g.tris > fc || g.vertexStart < 0 || g.vertexCount < 0 || end > vc) {
            in.Fail();
            return false;
        }
        // Checks only this group's run of indices: after a first group of 6 triangles, a second
        // group of 4 checks entries 18 to 29.
        for (std::int64_t i = firstFace * 3; i < (firstFace + g.tris) * 3; ++i) {
            const std::uint16_t v = faces[static_cast<std::size_t>(i)];
            if (v < g.vertexStart || v >= end) {
                in.Fail();
                return false;
            }
        }
        firstFace += g.tris;
    }
    // Catches a reader failure during the group reads, which the range checks above do not see.
    if (!in.Ok()) return false;
    vertexCount = static_cast<std::uint32_t>(vc);
    faceCount = static_cast<std::uint32_t>(fc);
    return true;
}

// Writes fields in the same order ReadMeshGeometry reads them. The vectors must hold at least
// vertexCount × stride bytes and faceCount × 3 indices.
void WriteMeshGeometry(CByteWriter& out, std::uint32_t stride, const std::vector<std::uint8_t>& vertices,
                       const std::vector<std::uint16_t>& faces, const std::vector<TMaterialGroup>& groups,
                       std::uint32_t vertexCount, std::uint32_t faceCount, const TMaterialTable& matTable,
                       const char* site) {
    out.I32(static_cast<std::int32_t>(vertexCount));
    out.I32(static_cast<std::int32_t>(faceCount));
    out.I32(static_cast<std::int32_t>(stride));
    out.Bytes(vertices.data(), static_cast<std::size_t>(vertexCount) * stride);
    for (std::size_t i = 0; i < static_cast<std::size_t>(faceCount) * 3; ++i) out.U16(faces[i]);
    out.I32(static_cast<std::int32_t>(groups.size()));
    for (const TMaterialGroup& g : groups) {
        const auto it = matTable.find(g.material);
        // A material the writer did not gather is written as -1, which a reader takes as material 0.
        const bool found = it != matTable.end();
        // The missing material is reported at the caller's site text, but writing goes on, so the
        // record still has the size PayloadSize gives.
        CCheck<bool>(REPORT_CRITICAL, found, site).Verify();
        out.I32(g.tris);
        out.I32(found ? it->second : -1);
        out.I32(g.vertexStart);
        out.I32(g.vertexCount);
        out.I32(g.shaderIndex);
    }
}

// ---- CTriangleMesh ----

CTriangleMesh::CTriangleMesh() = default;

// Gives back the material references, then the device buffers.
CTriangleMesh::~CTriangleMesh() {
    ReleaseMaterials();
    ReleaseBuffers();
}

// Releases one reference per group, matching the one AddRef per group in SetUpMaterials and
// CopyFrom. Without ei.mats nothing is released, but the groups are still cleared.
void CTriangleMesh::ReleaseMaterials() {
    if (ei.mats)
        for (const TMaterialGroup& g : matgr) ei.mats->Release(g.material);
    matgr.clear();
    matgrCount = 0;
}

// Only the device buffers go. The CPU copies stay, so CreateBuffers can remake the buffers after a
// device reset.
std::int32_t CTriangleMesh::ReleaseBuffers() {
    ib.Reset();
    vertexBuffer.Reset();
    return 0;
}

// refCount starts at 0, so a mesh that was never AddRef'd goes to -1 on its first Release; that is
// reported and the mesh is deleted. After two AddRefs, the second Release deletes it.
void CTriangleMesh::Release() {
    --refCount;
    SOFT_CHECK_SITE(REPORT_TRIVIAL, refCount >= 0, "refCount>=0", ".\\nodes\\TriBaseNode", 130).Verify();
    if (refCount <= 0) delete this;
}

// Copies the first 12 bytes of the vertex, its position, with memcpy because vertex data has no
// float alignment. vertex is not checked against vertexCount.
D3DXVECTOR3 CTriangleMesh::Position(std::uint32_t vertex) const {
    float p[3];
    std::memcpy(p, vertices.data() + static_cast<std::size_t>(vertex) * vertexOffset, sizeof p);
    return {p[0], p[1], p[2]};
}

// Reads into locals, so a corrupt record leaves the mesh's geometry, materials and flags as they
// were.
bool CTriangleMesh::LoadFromChunk(CByteReader& in) {
    std::int32_t stride = 0;
    std::vector<std::uint8_t> v;
    std::vector<std::uint16_t> f;
    std::vector<TMaterialGroup> g;
    std::uint32_t vc = 0, fc = 0;
    if (!ReadMeshGeometry(in, stride, v, f, g, vc, fc)) return false;

    // A declaration already set by an earlier load or CopyFrom is kept whatever the new stride.
    // With an unknown stride the declaration stays null: the load still succeeds after the report,
    // and the next load tries again.
    if (!vertexDecl) {
        vertexDecl = MeshDeclarationForStride(static_cast<std::uint32_t>(stride));
        const bool known = stride == 32 || stride == 36 || stride == 40 || stride == 56 || stride == 60 || stride == 64;
        (SOFT_CHECK_SITE(REPORT_CRITICAL, known, "0", ".\\nodes\\TriBaseNode", 253)
         << "Mesh has invalid vertex format.")
            .Verify();
    }
    // The old groups' references must be given back before matgr is replaced, or they would never
    // be released.
    ReleaseMaterials();
    vertexOffset = static_cast<std::uint32_t>(stride);
    vertexCount = vc;
    faceCount = fc;
    vertices = std::move(v);
    faces = std::move(f);
    matgr = std::move(g);
    matgrCount = static_cast<std::uint32_t>(matgr.size());
    // Must run before SetUpMaterials, which takes references and asks for info by engine index
    // rather than file index.
    for (TMaterialGroup& group : matgr) group.material = MaterialFromFileIndex(group.material);
    SetUpMaterials();

    DebugPrintf(" ( %5i faces, %5i vertices", static_cast<int>(faceCount), static_cast<int>(vertexCount));
    // transparent and faceSort are set by SetUpMaterials just above.
    if (transparent) {
        DebugPrintf(", transparent");
        if (faceSort) DebugPrintf(", faceSort");
    }
    return true;
}

// The shadow flags start at 1 and are only cleared, and the OR and AND flags are reset here.
// transparent, alphaTested and faceSort are only ever set here, and allInReflections only ever
// cleared, so they keep values from an earlier load or CopyFrom.
void CTriangleMesh::SetUpMaterials() {
    allCastShadows = 1;
    allReceiveShadows = 1;
    shaderFlagsOr = 0;
    shaderFlagsAnd = 0xFFFFFFFFu;
    std::uint32_t s = 0, m = 0, t = 0;
    for (std::size_t i = 0; i < matgr.size(); ++i) {
        TMaterialGroup& group = matgr[i];
        IMaterialManager::TMaterialInfo info;
        bool has = false;
        if (ei.mats) {
            ei.mats->AddRef(group.material);
            has = ei.mats->GetMaterialInfo(group.material, info);
        }
        if (has) {
            // Bit 1 of info.shadows keeps allCastShadows and bit 2 keeps allReceiveShadows. One
            // group lacking a bit clears the flag for the whole mesh.
            if (!(info.shadows & 1)) allCastShadows = 0;
            if (!(info.shadows & 2)) allReceiveShadows = 0;
            if (info.alphaTested) alphaTested = 1;
            if (info.transparent) transparent = 1;
            if (!info.inReflections) allInReflections = 0;
            if (info.needFaceSorting) faceSort = 1;
            if (!info.shaderName.empty()) {
                // A nonzero forcedShaderFlags replaces the material's flags entirely, including
                // the transparent, group and vertex-colour bits added below.
                std::uint32_t flags = forcedShaderFlags;
                if (flags == 0) {
                    flags = info.shaderFlags;
                    // This tests the mesh-wide flag as accumulated so far. For groups [opaque,
                    // transparent], group 0 gets no MD_TRANSPARENT and group 1 does.
                    if (transparent) flags |= MD_TRANSPARENT;
                    if (grouped) flags |= MD_GROUP;
                    if (IsColourDeclaration(vertexDecl)) flags |= MD_VERTEXCOLOR;
                }
                // ei.mats is non-null here, because has is true only when it is.
                group.shaderIndex = ei.mats->GetMaterialShader(group.material, flags);
                // Only groups with a shader name take part; with none, shaderFlagsAnd stays
                // 0xFFFFFFFF.
                shaderFlagsOr |= flags;
                shaderFlagsAnd &= flags;
            }
        }
        const std::uint32_t gs = static_cast<std::uint32_t>(group.shaderIndex);
        const std::uint32_t gm = has ? static_cast<std::uint32_t>(info.scriptIndex) : 0u;
        const std::uint32_t gt = static_cast<std::uint32_t>(group.material);
        // Each field keeps the common value when all groups agree. Otherwise it becomes all ones
        // of its width: 10 bits for the shader, 8 for the script and 14 for the material. Two
        // groups with shaders 5 and 7 give s = 0x3FF.
        if (i == 0) {
            s = gs;
            m = gm;
            t = gt;
        } else {
            if (gs != s) s = 0x3FF;
            if (gm != m) m = 0xFF;
            if (gt != t) t = 0x3FFF;
        }
    }
    // Computed in 32 bits without masking: a field above its width spills into the next one.
    sortKey = matgr.empty() ? 0 : static_cast<std::uint64_t>(((s << 8 | m) << 14) | t);
    // The scratch arrays are sized here so DrawSorted normally does not grow them while drawing.
    if (faceSort) {
        vertexDepths.assign(vertexCount, 0.0f);
        sortItems.assign(faceCount, TFaceSortItem{});
    }
}

// Always true. The site text is what WriteMeshGeometry reports when a material is missing from
// matTable.
bool CTriangleMesh::SaveToFile(CByteWriter& out, const TMaterialTable& matTable) const {
    WriteMeshGeometry(out, vertexOffset, vertices, faces, matgr, vertexCount, faceCount, matTable,
                      CHECK_SITE_TEXT("it!=matTable.end()", ".\\nodes\\TriBaseNode", 217));
    return true;
}

std::int32_t CTriangleMesh::PayloadSize() const {
    // 16 bytes are the four int32 counts (vertices, faces, stride, groups). For example, 100
    // vertices of stride 32, 50 faces and 2 groups give 16 + 3200 + 300 + 40 = 3556.
    return static_cast<std::int32_t>(16 + vertexOffset * vertexCount + 6 * faceCount + 20 * matgr.size());
}

void CTriangleMesh::CollectMaterials(TMaterialTable& materials) const {
    // Each group's engine material becomes a key with value -1; groups sharing a material add one
    // key. SaveToFile looks materials up in such a table.
    for (const TMaterialGroup& g : matgr) materials[g.material] = -1;
}

void CTriangleMesh::CopyFrom(const CTriangleMesh& source) {
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "0", ".\\nodes\\TriBaseNode", 351) << "this function should not be called")
        .Verify();
    // The old references and buffers go first. The buffers are not copied, so CreateBuffers must
    // run again, and refCount is left as it was.
    ReleaseMaterials();
    ReleaseBuffers();
    isStatic = source.isStatic;
    vertexCount = source.vertexCount;
    faceCount = source.faceCount;
    vertexOffset = source.vertexOffset;
    vertexDecl = source.vertexDecl;
    vertices = source.vertices;
    faces = source.faces;
    faceSort = source.faceSort;
    vertexDepths.assign(faceSort ? vertexCount : 0, 0.0f);
    sortItems.assign(faceSort ? faceCount : 0, TFaceSortItem{});
    matgr = source.matgr;
    matgrCount = source.matgrCount;
    // Takes one reference per copied group, which this mesh's ReleaseMaterials later balances.
    if (ei.mats)
        for (const TMaterialGroup& g : matgr) ei.mats->AddRef(g.material);
    shaderFlagsOr = source.shaderFlagsOr;
    shaderFlagsAnd = source.shaderFlagsAnd;
    // What drawing depends on travels with the geometry, so a copy draws like its source.
    sortKey = source.sortKey;
    transparent = source.transparent;
    allInReflections = source.allInReflections;
    allCastShadows = source.allCastShadows;
    allReceiveShadows = source.allReceiveShadows;
    alphaTested = source.alphaTested;
    grouped = source.grouped;
    forcedShaderFlags = source.forcedShaderFlags;
}

std::int32_t CTriangleMesh::CreateBuffers() {
    // Returns early only when both buffers exist; if only one does, both are dropped and remade.
    // The result is 0 even when creation fails.
    if (vertexBuffer && ib) return 0;
    ReleaseBuffers();
    IDirect3DDevice9* dev = ei.pd3dDevice;
    // With no device or an empty mesh, the mesh is left without buffers and every draw path
    // returns early.
    if (!dev || vertexCount == 0 || faceCount == 0) return 0;
    // 100 vertices of stride 32 make a 3200-byte buffer.
    const UINT vbSize = vertexOffset * vertexCount;
    if (FAILED(dev->CreateVertexBuffer(vbSize, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED,
                                       vertexBuffer.ReleaseAndGetAddressOf(), nullptr)))
        vertexBuffer = nullptr;
    void* p = nullptr;
    if (vertexBuffer && SUCCEEDED(vertexBuffer->Lock(0, 0, &p, 0))) {
        std::memcpy(p, vertices.data(), vbSize);
        vertexBuffer->Unlock();
    }
    const UINT ibSize = 6 * faceCount;
    // A face-sorted mesh rewrites its indices each draw, so that buffer is dynamic in the default
    // pool. A default-pool buffer has to be released before a device reset, while a managed one
    // survives it.
    const DWORD usage = faceSort ? (D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY) : D3DUSAGE_WRITEONLY;
    const D3DPOOL pool = faceSort ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
    if (FAILED(dev->CreateIndexBuffer(ibSize, usage, D3DFMT_INDEX16, pool, ib.ReleaseAndGetAddressOf(), nullptr)))
        ib = nullptr;
    if (ib && SUCCEEDED(ib->Lock(0, 0, &p, faceSort ? D3DLOCK_DISCARD : 0))) {
        std::memcpy(p, faces.data(), ibSize);
        ib->Unlock();
    }
    return 0;
}

ComPtr<IDirect3DIndexBuffer9> CTriangleMesh::CreateInstanceBuffer() const {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    // The buffer is left unfilled: DrawSorted rewrites all of it with a discard lock on every
    // draw.
    if (!faceSort || !dev || faceCount == 0) return nullptr;
    ComPtr<IDirect3DIndexBuffer9> buffer;
    if (FAILED(dev->CreateIndexBuffer(6 * faceCount, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                      D3DPOOL_DEFAULT, buffer.ReleaseAndGetAddressOf(), nullptr)))
        return nullptr;
    return buffer;
}

void CTriangleMesh::FitBoundingBox(CBoundingBox& box) {
    box.FitToPoints(vertices.data(), vertexCount, vertexOffset, 0);
    // The halo case applies only to a single-group mesh that neither casts nor receives shadows.
    if (matgr.size() != 1 || allCastShadows || allReceiveShadows || !ei.mats) return;
    IMaterialManager::TMaterialInfo info;
    if (!ei.mats->GetMaterialInfo(matgr[0].material, info) || info.shaderName != "halo") return;
    // A halo is drawn around the origin whatever its vertices say: a box centred there.
    auto absv = [](const D3DXVECTOR3& v) { return D3DXVECTOR3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); };
    // m bounds every coordinate of the fitted box. For example, centre (1, 0, 0) with unit axes
    // and half extents (2, 1, 1) gives m = (3, 1, 1), then (4.5, 1.5, 1.5) after scaling.
    D3DXVECTOR3 m = absv(box.centre);
    for (int i = 0; i < 3; ++i) m += absv(box.axes[i]) * std::fabs(box.halfExtents[i]);
    m *= 1.5f;
    box.SetFromMinMax(m, -m);
}

bool CTriangleMesh::BindBuffers(IDirect3DIndexBuffer9* indices) const {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    // A stride without a declaration cannot be drawn: nothing is drawn.
    if (!dev || !vertexBuffer || !indices || !vertexDecl) return false;
    // Stream 0 advances by the stride that was read, so every one of the six layouts binds the
    // same way.
    dev->SetStreamSource(0, vertexBuffer.Get(), 0, vertexOffset);
    dev->SetVertexDeclaration(vertexDecl);
    dev->SetIndices(indices);
    return true;
}

// The colour pass makes one draw per group, with the group's technique offset by the
// shadow-receiving variant, which is computed once per draw.
std::int32_t CTriangleMesh::DrawMaterials(const TRenderQueueEntry* entry) {
    if (!BindBuffers(ib.Get())) return 0;
    if (ei.shaders) ei.shaders->SetupDraw(entry, shaderFlagsOr, shaderFlagsAnd);
    const CSceneNode* node = entry ? entry->node : nullptr;
    const std::int32_t v = ShadowReceiveVariant(node, node ? node->GetValidBoundingBox() : nullptr);
    UINT startIndex = 0;
    for (const TMaterialGroup& g : matgr) {
        if (ei.mats) ei.mats->ApplyMaterial(g.material, g.shaderIndex + v);
        SetTintConstants(node);
        ei.pd3dDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(g.vertexStart),
                                            static_cast<UINT>(g.vertexCount), startIndex, static_cast<UINT>(g.tris));
        // Groups lie in consecutive faces, as ReadMeshGeometry checks. After groups of 6 and 4
        // triangles, a third group starts at index 30.
        startIndex += 3 * static_cast<UINT>(g.tris);
    }
    return 0;
}

std::int32_t CTriangleMesh::Draw(const TRenderQueueEntry* entry) {
    if (!BindBuffers(ib.Get())) return 0;
    if (ei.shaders) ei.shaders->SetupDraw(entry, shaderFlagsOr, shaderFlagsAnd);
    const CEngine3D* eng = ei.eng;
    const std::int32_t depthMaterial = eng ? eng->depthMaterial : 0;
    // The engine's depth techniques by flags: [0] 128, [1] 0, [2] 1, [3] 1024, [4] 1025.
    const std::int32_t technique = eng ? eng->depthShaders[alphaTested ? (grouped ? 4 : 2) : (grouped ? 3 : 1)] : 0;
    IDirect3DDevice9* dev = ei.pd3dDevice;
    // Without alpha testing every group shares the depth material, so one draw covers the whole
    // mesh.
    if (!alphaTested) {
        if (ei.mats) ei.mats->ApplyMaterial(depthMaterial, technique);
        dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertexCount, 0, faceCount);
        return 0;
    }
    const CSceneNode* node = entry ? entry->node : nullptr;
    UINT startIndex = 0;
    // With alpha testing each group is drawn on its own, so that its texture is bound at stage 0
    // for the test.
    for (const TMaterialGroup& g : matgr) {
        if (ei.mats) ei.mats->ApplyMaterial(depthMaterial, technique);
        SetTintConstants(node);
        IMaterialManager::TMaterialInfo info;
        if (ei.mats && ei.mats->GetMaterialInfo(g.material, info) && info.texture) dev->SetTexture(0, info.texture);
        dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(g.vertexStart),
                                  static_cast<UINT>(g.vertexCount), startIndex, static_cast<UINT>(g.tris));
        startIndex += 3 * static_cast<UINT>(g.tris);
    }
    return 0;
}

std::int32_t CTriangleMesh::DrawSorted(const TRenderQueueEntry* entry, IDirect3DIndexBuffer9* instanceBuffer) {
    SOFT_CHECK_SITE(REPORT_TRIVIAL, instanceBuffer != nullptr, "instanceBuffer!=0", ".\\nodes\\TriBaseNode", 483)
        .Verify();
    // Without an instance buffer the shared index buffer is used, after the report above.
    IDirect3DIndexBuffer9* target = instanceBuffer ? instanceBuffer : ib.Get();
    const CSceneNode* node = entry ? entry->node : nullptr;
    if (!target || !node || matgr.empty() || faceCount == 0) return 0;

    // Without a camera the depth is the world z alone.
    D3DXMATRIX w = node->world;
    if (ei.frameData && ei.frameData->camera) D3DXMatrixMultiply(&w, &node->world, &ei.frameData->camera->viewProj);
    vertexDepths.resize(vertexCount);
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        const D3DXVECTOR3 p = Position(i);
        // This is the z of the vertex after transformation without the _43 term. That term adds
        // the same amount to every vertex, so leaving it out does not change the order.
        vertexDepths[i] = p.x * w._13 + p.y * w._23 + p.z * w._33;
    }
    void* data = nullptr;
    // The discard lock replaces the whole buffer, and every index is rewritten by the sort.
    if (FAILED(target->Lock(0, 6 * faceCount, &data, D3DLOCK_DISCARD))) return 0;
    SortFacesByDepth(faces.data(), faceCount, vertexDepths.data(), sortItems, static_cast<std::uint16_t*>(data));
    target->Unlock();

    if (!BindBuffers(target)) return 0;
    if (ei.shaders) ei.shaders->SetupDraw(entry, shaderFlagsOr, shaderFlagsAnd);
    // All faces are drawn with the first group's material and technique, without the
    // shadow-receiving variant.
    if (ei.mats) ei.mats->ApplyMaterial(matgr[0].material, matgr[0].shaderIndex);
    SetTintConstants(node);
    ei.pd3dDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertexCount, 0, faceCount);
    return 0;
}

bool CTriangleMesh::RayIntersect(TRayHit& hit, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction) const {
    // The caller's hit.distance is the cut-off. The comparison is strict, so an equal distance
    // keeps the earlier face, and hit is left untouched when nothing is nearer.
    float best = hit.distance;
    std::uint32_t bestFace = faceCount;
    float bestU = 0, bestV = 0;
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        const std::uint16_t* i = &faces[3 * static_cast<std::size_t>(f)];
        TRayHit h;
        if (!RayTriangleIntersect(origin, direction, Position(i[0]), Position(i[1]), Position(i[2]), h)) continue;
        if (h.distance >= best) continue;
        best = h.distance;
        bestFace = f;
        bestU = h.u;
        bestV = h.v;
    }
    if (bestFace == faceCount) return false;
    const std::uint16_t* i = &faces[3 * static_cast<std::size_t>(bestFace)];
    const D3DXVECTOR3 p0 = Position(i[0]), p1 = Position(i[1]), p2 = Position(i[2]);
    // Barycentric blend: u = v = 0.25 gives half weight to p0 and a quarter each to p1 and p2.
    hit.point = p0 * (1.0f - bestU - bestV) + p1 * bestU + p2 * bestV;
    D3DXVECTOR3 e1 = p1 - p0, e2 = p2 - p0;
    D3DXVec3Normalize(&e1, &e1);
    D3DXVec3Normalize(&e2, &e2);
    // The normal comes from the two edges leaving p0, each normalised first.
    hit.normal = Cross(e1, e2);
    hit.distance = best;
    hit.u = bestU;
    hit.v = bestV;
    return true;
}

bool CTriangleMesh::Collide(const CBoundingBox& box, std::vector<TTriangleRecord>& out) const {
    // The output vector is appended to, not cleared. The result is true only if this call appended
    // at least one face.
    bool any = false;
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        const std::uint16_t* i = &faces[3 * static_cast<std::size_t>(f)];
        TTriangleRecord r{};
        r.v[0] = Position(i[0]);
        r.v[1] = Position(i[1]);
        r.v[2] = Position(i[2]);
        if (!TriangleIntersectsBox(r.v[0], r.v[1], r.v[2], box)) continue;
        out.push_back(r);
        any = true;
    }
    return any;
}
