/*
 * Builds and draws the terrain's patches. The patches come from a cooked file or from a raw mesh
 * cut along a grid. LoadCookedImage checks a whole image before it makes anything, and
 * BuildTerrainNodesFromMesh files each triangle under the cell of its centroid. Each route gives a
 * CTerrainNode per patch, whose Create uploads the vertices and builds one index buffer per blend
 * layer the vertices use. BuildTerrainQuadtree then files the patches into a quadtree under
 * CTerrain::root. LoadTerrainMaterials turns each section of a .materials file into a layer's
 * material and shaders, and Render draws a patch layer by layer with alpha blending. The patch
 * nodes live in slots of a CSlabStore.
 */
#include "render/Terrain.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <climits>
#include <cstring>
#include <set>

#include "core/ByteStream.h"
#include "core/Check.h"
#include "core/ConfigParser.h"
#include "core/ConfigTree.h"
#include "core/DirLoader.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "core/StringUtils.h"
#include "platform/windows/ComPtr.h"
#include "render/Material.h"
#include "render/MaterialManager.h"
#include "render/Shaders.h"
#include "render/SlabStore.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/Geometry.h"
#include "scene/RenderQueue.h"
#include "scene/RenderServices.h"

namespace {

// Interfaces handed in through SetGameTerrainValues and SetAppTerrainValues; each is null until
// set, and this file checks for null before each use.
const IGameTerrainValues* gGameTerrain = nullptr;
const IAppTerrainValues* gAppTerrain = nullptr;

// Made on the first Render or DrawGeometry that finds it empty; ReleaseTerrainVertexDeclaration
// drops it, and the next draw makes it again.
ComPtr<IDirect3DVertexDeclaration9> vdTerrain;

// One 32-byte vertex: position at 0, normal at 12, then the two weight words at 24 and 28. The
// first weight word goes through the colour input and the second through texture coordinate 0.
// ReadCookedPatch checks the file against the same 32 bytes per vertex.
const D3DVERTEXELEMENT9 dwDeclTerrain[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 28, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};

// Byte masks of layers 4k+0 .. 4k+3 within a weight word (red, green, blue, alpha).
constexpr std::uint32_t kLayerByteMasks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};

// One patch record of a cooked file, checked whole before any node is made. A patch without vertices has
// no geometry: a file of many empty patches stages a few bytes for each.
struct TCookedPatch {
    // Must be 0; LoadCookedImage reports any other value but keeps the patch.
    std::uint32_t version = 0;
    // Copied into the node's layerFlags.
    std::uint32_t flags = 0;
    // Null when the record has no vertices.
    std::unique_ptr<CTerrainNode::TGeometry> geometry;
};

// Reads 32 bytes in order: three position floats, three normal floats, then the two weight words.
// The caller has already checked that 32 bytes per vertex remain.
TTerrainVertex ReadTerrainVertex(CByteReader& in) {
    TTerrainVertex v{};
    for (float& f : v.position) f = in.F32();
    for (float& f : v.normal) f = in.F32();
    v.weights0 = in.U32();
    v.weights1 = in.U32();
    return v;
}

// Reads one patch record; an empty result means it fits, else the reason it does not.
std::string ReadCookedPatch(CByteReader& in, std::uint32_t patch, TCookedPatch& out) {
    out.version = in.U32();
    out.flags = in.U32();
    const std::uint32_t vertexCount = in.U32();
    if (!in.Ok()) return "patch " + std::to_string(patch) + " is cut short";
    // The cap of 65536 keeps every vertex reachable by a 16-bit index.
    if (!in.HasItems(vertexCount, 32) || vertexCount > 65536u)
        return "patch " + std::to_string(patch) + " claims " + std::to_string(vertexCount) + " vertices";
    // With a vertex count of 0, every index fails the check below, so out.geometry is only used
    // when it exists.
    if (vertexCount > 0) out.geometry = std::make_unique<CTerrainNode::TGeometry>();
    std::vector<TTerrainVertex>* vertices = out.geometry ? &out.geometry->vertices : nullptr;
    if (vertices) vertices->reserve(vertexCount);
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        vertices->push_back(ReadTerrainVertex(in));
        const float* p = vertices->back().position;
        // Create takes the patch's box from these positions, and the quadtree takes its extent
        // from the boxes. A non-finite value would spoil both.
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
            return "vertex " + std::to_string(i) + " of patch " + std::to_string(patch) + " lies nowhere";
    }
    const std::uint32_t triangleCount = in.U32();
    if (!in.Ok() || !in.HasItems(triangleCount, 6))
        return "patch " + std::to_string(patch) + " claims " + std::to_string(triangleCount) + " triangles";
    // Example: 2 triangles read 6 indices; with 4 vertices, an index of 4 ends the read with
    // "triangle 1 ... uses vertex 4 of 4" when it is the fourth index.
    for (std::uint32_t i = 0; i < triangleCount * 3u; ++i) {
        const std::uint16_t index = in.U16();
        if (index >= vertexCount)
            return "triangle " + std::to_string(i / 3) + " of patch " + std::to_string(patch) + " uses vertex " +
                   std::to_string(index) + " of " + std::to_string(vertexCount);
        // A first index below the vertex count means there are vertices, hence geometry.
        if (i == 0) out.geometry->indices.reserve(static_cast<std::size_t>(triangleCount) * 3);
        out.geometry->indices.push_back(index);
    }
    return {};
}

// Locks the whole buffer (offset and size 0) and copies `bytes` into it. Returns false when there
// is no buffer, the lock fails or no pointer comes back.
template <class Buffer>
bool FillBuffer(Buffer& buffer, const void* data, std::size_t bytes) {
    void* p = nullptr;
    if (!buffer.buffer || FAILED(buffer.buffer->Lock(0, 0, &p, 0)) || !p) return false;
    std::memcpy(p, data, bytes);
    buffer.buffer->Unlock();
    return true;
}

// The buffer's size is in bytes: two per 16-bit index.
TIndexBufferPtr MakeIndexBuffer(const std::vector<std::uint16_t>& indices) {
    TIndexBufferPtr buffer(new CIndexBuffer(static_cast<std::uint32_t>(indices.size() * 2), false));
    FillBuffer(*buffer, indices.data(), indices.size() * 2);
    return buffer;
}

// The four components of a selector register: 1 in component `one`, or in every component below `below`.
void SetUnit(float out[4], std::int32_t one) {
    for (std::int32_t k = 0; k < 4; ++k) out[k] = k == one ? 1.0f : 0.0f;
}
// SetBelow(out, 2) gives (1, 1, 0, 0), SetBelow(out, 4) all ones and SetBelow(out, 0) all zeros.
void SetBelow(float out[4], std::int32_t below) {
    for (std::int32_t k = 0; k < 4; ++k) out[k] = k < below ? 1.0f : 0.0f;
}

// Value i of a property, read as a float.
float ConfigNumber(const CConfigProperty& property, unsigned i) { return property.GetValue(i).ToFloat(); }

// A normal-map name: "_dm" at the end of a name longer than 3 becomes "_nm"; any other name gets "_nm".
std::string NormalMapName(const std::string& name) {
    if (name.size() > 3 && ToLowerCopy(name.substr(name.size() - 3)) == "_dm") {
        std::string n = name;
        n[n.size() - 2] = 'n';
        return n;
    }
    return name + "_nm";
}

// Hands each layer's material and shader back by index, then empties the three parallel members.
// Loading materials calls it first, so a reload does not pile up layers. The destructor calls it
// too.
void ReleaseLayers(CTerrain& terrain) {
    CShaders* shaders = gMaterialManager ? gMaterialManager->shaders : nullptr;
    for (TTerrainLayer& layer : terrain.layers) {
        std::uint32_t material = static_cast<std::uint32_t>(layer.material);
        std::uint32_t shader = static_cast<std::uint32_t>(layer.shader);
        if (gMaterialManager) gMaterialManager->Release(material);
        if (shaders) shaders->Release(shader);
    }
    terrain.layers.clear();
    terrain.simpleShaders.clear();
    terrain.layerCount = 0;
}

}  // namespace

// These store the pointers only; nothing here deletes them, so each object must outlive its use
// here.
void SetGameTerrainValues(const IGameTerrainValues* game) { gGameTerrain = game; }
void SetAppTerrainValues(const IAppTerrainValues* app) { gAppTerrain = app; }
const IGameTerrainValues* GameTerrainValues() { return gGameTerrain; }
const IAppTerrainValues* AppTerrainValues() { return gAppTerrain; }

// Layers 0 to 3 read weights0 and 4 to 7 read weights1; `layer & 3` picks the byte. Example: layer
// 6 tests weights1 & 0x000000FF.
bool TerrainVertexUsesLayer(const TTerrainVertex& vertex, std::int32_t layer) {
    const std::uint32_t word = layer < 4 ? vertex.weights0 : vertex.weights1;
    return (word & kLayerByteMasks[layer & 3]) != 0;
}

// Without a device it fails at once. Otherwise ReleaseAndGetAddressOf releases any earlier
// declaration before the new one is written. A failure is reported as trivial and also returned.
HRESULT CreateTerrainVertexDeclaration() {
    if (!ei.pd3dDevice) return E_FAIL;
    const HRESULT hr = ei.pd3dDevice->CreateVertexDeclaration(dwDeclTerrain, vdTerrain.ReleaseAndGetAddressOf());
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, hr, "ei.pd3dDevice->CreateVertexDeclaration( dwDeclTerrain, &vdTerrain)",
                     "terrain", 3492))
        .Verify();
    return hr;
}

// Releases the declaration; the next Render or DrawGeometry makes it again.
void ReleaseTerrainVertexDeclaration() { vdTerrain = nullptr; }

IDirect3DVertexDeclaration9* TerrainVertexDeclaration() { return vdTerrain.Get(); }

// ---- CTerrainNode ----

namespace {
// Slabs of 2 MB, a large page each: some 2,400 patches. Never destroyed: a patch may be deleted during the
// program's exit, after the statics of this file are gone.
CSlabStore& PatchStore() {
    // Slots are sizeof(CTerrainNode) bytes and slabs are 1 << 21 bytes. The store is reached
    // through a pointer that is never deleted.
    static CSlabStore* store = new CSlabStore(sizeof(CTerrainNode), std::size_t{1} << 21);
    return *store;
}
}  // namespace

// A derived class inherits this operator with a larger size, and such requests go to the global
// heap. The static_assert holds the node to the alignment the store rounds its slots to.
void* CTerrainNode::operator new(std::size_t size) {
    static_assert(alignof(CTerrainNode) <= alignof(std::max_align_t));
    return size == sizeof(CTerrainNode) ? PatchStore().Take() : ::operator new(size);
}

// The sized delete gets the same size new got, so each pointer goes back to the allocator that
// handed it out.
void CTerrainNode::operator delete(void* node, std::size_t size) noexcept {
    if (size == sizeof(CTerrainNode))
        PatchStore().Give(node);
    else
        ::operator delete(node);
}

// Counters for diagnostics, read under the store's lock.
std::size_t CTerrainNode::LivePatchSlots() { return PatchStore().LiveSlots(); }
std::size_t CTerrainNode::PatchSlabCount() { return PatchStore().SlabCount(); }

CTerrainNode::CTerrainNode() { name = "terrainNode"; }

CTerrainNode::~CTerrainNode() = default;

// Allocates the geometry block on first use. BuildTerrainNodesFromMesh fills it through this call.
CTerrainNode::TGeometry& CTerrainNode::Geometry() {
    if (!geometry) geometry = std::make_unique<TGeometry>();
    return *geometry;
}

// Releases only the GPU buffers. The vertices and indices stay, so that Create can upload them
// again. Create clears the per-layer buffers itself.
std::int32_t CTerrainNode::UnCreate() {
    if (geometry) {
        geometry->vertexBuffer.reset();
        geometry->indexBuffer.reset();
    }
    return 0;
}

// Sets bit i when any vertex has a nonzero weight for layer i. Example: a vertex with weights0 =
// 0x00000100 (the green byte) sets bit 1, value 2.
void CTerrainNode::ComputeLayerFlags() {
    layerFlags = 0;
    if (!geometry) return;
    for (const TTerrainVertex& v : geometry->vertices)
        for (std::int32_t i = 0; i < kTerrainLayerSlots; ++i)
            if (TerrainVertexUsesLayer(v, i)) layerFlags |= 1u << i;
}

// Both loaders set vertexCount and triangleCount before calling this. It returns early, with no
// buffers, when there is no geometry or no vertex.
std::int32_t CTerrainNode::Create() {
    UnCreate();
    holdsReadGeometry = false;
    if (!geometry) return 0;
    // Reset on every Create, so that no layer buffer from an earlier upload is left over.
    for (TLayerSlot& slot : geometry->layerSlots) slot = TLayerSlot{};
    if (vertexCount == 0 || geometry->vertices.empty()) return 0;
    const std::vector<TTerrainVertex>& vertices = geometry->vertices;
    const std::vector<std::uint16_t>& indices = geometry->indices;
    TVertexBufferPtr& vertexBuffer = geometry->vertexBuffer;
    std::array<TLayerSlot, kTerrainLayerSlots>& layerSlots = geometry->layerSlots;

    vertexBuffer.reset(new CVertexBuffer(static_cast<std::uint32_t>(vertices.size() * sizeof(TTerrainVertex)), false));
    FillBuffer(*vertexBuffer, vertices.data(), vertices.size() * sizeof(TTerrainVertex));
    // The whole-patch index buffer, used by DrawGeometry and the shadow pass; the layer draws use
    // their own.
    if (!indices.empty()) geometry->indexBuffer = MakeIndexBuffer(indices);

    // Replaces any layerFlags set before Create with flags taken from the vertex weights.
    ComputeLayerFlags();
    std::vector<std::uint16_t> layerIndices;
    // A triangle goes into layer i's buffer when any of its three vertices weighs in that layer. A
    // triangle blended from layers 0 and 2 is therefore in both buffers and drawn twice, the
    // second draw blended over the first.
    for (std::int32_t i = 0; i < kTerrainLayerSlots; ++i) {
        if ((layerFlags & (1u << i)) == 0) continue;
        layerIndices.clear();
        for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
            const std::uint16_t* tri = &indices[t];
            if (TerrainVertexUsesLayer(vertices[tri[0]], i) || TerrainVertexUsesLayer(vertices[tri[1]], i) ||
                TerrainVertexUsesLayer(vertices[tri[2]], i))
                layerIndices.insert(layerIndices.end(), tri, tri + 3);
        }
        if (layerIndices.empty()) continue;
        layerSlots[i].indexBuffer = MakeIndexBuffer(layerIndices);
        layerSlots[i].triangleCount = static_cast<std::int32_t>(layerIndices.size() / 3);
    }

    // The box spans the minimum and maximum of the positions. SetFromMinMax takes the maximum
    // first, as it does for the quadtree cells.
    D3DXVECTOR3 lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const TTerrainVertex& v : vertices) {
        const D3DXVECTOR3 p(v.position[0], v.position[1], v.position[2]);
        D3DXVec3Minimize(&lo, &lo, &p);
        D3DXVec3Maximize(&hi, &hi, &p);
    }
    box.SetFromMinMax(hi, lo);
    hasBox = 1;
    return 0;
}

// Tests every triangle; hit.distance on entry is the distance to beat. Each closer hit overwrites
// the record, so the nearest one is left. It returns true if any triangle beat the distance it was
// given.
bool CTerrainNode::RayIntersect(TRayHit& hit, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction) {
    if (!holdsReadGeometry || !geometry || geometry->vertices.empty()) return false;
    if (hasBox && !box.IntersectsSegment(nullptr, origin, direction)) return false;
    const std::vector<TTerrainVertex>& vertices = geometry->vertices;
    const std::vector<std::uint16_t>& indices = geometry->indices;
    const auto position = [&vertices](std::uint16_t i) {
        const TTerrainVertex& v = vertices[i];
        return D3DXVECTOR3(v.position[0], v.position[1], v.position[2]);
    };
    bool found = false;
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const D3DXVECTOR3 p0 = position(indices[t]), p1 = position(indices[t + 1]), p2 = position(indices[t + 2]);
        TRayHit h;
        if (!RayTriangleIntersect(origin, direction, p0, p1, p2, h) || h.distance >= hit.distance) continue;
        hit.distance = h.distance;
        hit.u = h.u;
        hit.v = h.v;
        // The hit point is rebuilt from the barycentric u and v: weight 1 - u - v on p0, u on p1
        // and v on p2.
        hit.point = p0 * (1.0f - h.u - h.v) + p1 * h.u + p2 * h.v;
        D3DXVECTOR3 e1 = p1 - p0, e2 = p2 - p0;
        D3DXVec3Normalize(&e1, &e1);
        D3DXVec3Normalize(&e2, &e2);
        // The cross product of two unit edges: its length is the sine of the angle at p0, not 1.
        D3DXVec3Cross(&hit.normal, &e1, &e2);
        hit.node = this;
        found = true;
    }
    return found;
}

// Pass 1 is the shadow pass. Other passes draw each layer the patch uses, with alpha blending on,
// so that each layer blends over those drawn before it. The whole-patch buffers are checked even
// though only the per-layer buffers are drawn here.
std::int32_t CTerrainNode::Render(std::int32_t pass, const TRenderQueueEntry* entry) {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    const CVertexBuffer* vertexBuffer = VertexBuffer();
    const CIndexBuffer* indexBuffer = IndexBuffer();
    if (!dev || !vertexBuffer || !vertexBuffer->buffer || !indexBuffer || !indexBuffer->buffer) return 0;
    if (!vdTerrain) CreateTerrainVertexDeclaration();
    if (pass == 1) return RenderTerrainShadow(*this, entry);
    // A patch cut off by DropPatches draws nothing but its shadow.
    if (!terrain) return 0;

    // 1 picks the shader after the layer's, used when the entry receives shadows and the shadow
    // master reports a valid map.
    const std::int32_t shadowVariant =
        entry && entry->Has(ENTRY_RECEIVES_SHADOWS) && ei.shadowMaster && ei.shadowMaster->IsEnabled() ? 1 : 0;
    dev->SetStreamSource(0, vertexBuffer->buffer.Get(), 0, sizeof(TTerrainVertex));
    dev->SetVertexDeclaration(vdTerrain.Get());
    if (ei.shaders) ei.shaders->SetupDraw(entry, 0, 0xFFFFFFFFu);

    // The reflection and sea-floor passes draw without normal maps; so does every pass while the
    // application has them switched off.
    const bool simple = pass != 0 || (gAppTerrain && gAppTerrain->DisableTerrainNM());
    // layers and simpleShaders are pushed together with each layerCount step, so index i is valid
    // for both.
    const std::int32_t layers = std::min<std::int32_t>(terrain->layerCount, kTerrainLayerSlots);
    for (std::int32_t i = 0; i < layers; ++i) {
        const TLayerSlot& slot = geometry->layerSlots[i];
        if ((layerFlags & (1u << i)) == 0 || !slot.indexBuffer || !slot.indexBuffer->buffer) continue;
        // c24/c25 pick the layer's own weight, c26/c27 mark the layers drawn before it.
        float c24[4], c25[4], c26[4], c27[4];
        // Example for layer 5: c24 is all zeros, c25 (0, 1, 0, 0), c26 all ones and c27 (1, 0, 0,
        // 0). For layer 2: c24 (0, 0, 1, 0), c25 zeros, c26 (1, 1, 0, 0) and c27 zeros.
        if (i < 4) {
            SetUnit(c24, i);
            SetUnit(c25, -1);
            SetBelow(c26, i);
            SetBelow(c27, 0);
        } else {
            SetUnit(c24, -1);
            SetUnit(c25, i - 4);
            SetBelow(c26, 4);
            SetBelow(c27, i - 4);
        }
        dev->SetVertexShaderConstantF(24, c24, 1);
        dev->SetPixelShaderConstantF(24, c24, 1);
        dev->SetVertexShaderConstantF(25, c25, 1);
        dev->SetPixelShaderConstantF(25, c25, 1);
        dev->SetPixelShaderConstantF(26, c26, 1);
        dev->SetPixelShaderConstantF(27, c27, 1);

        const TTerrainLayer& layer = terrain->layers[static_cast<std::size_t>(i)];
        const std::int32_t shader = simple ? terrain->simpleShaders[static_cast<std::size_t>(i)] : layer.shader;
        if (ei.mats) ei.mats->ApplyMaterial(layer.material, shader + shadowVariant);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetIndices(slot.indexBuffer->buffer.Get());
        // The layer's indices still point into the whole vertex buffer, so the vertex range is the
        // whole patch.
        dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, static_cast<UINT>(vertexCount), 0,
                                  static_cast<UINT>(slot.triangleCount));
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
    return 0;
}

// Draws the whole patch with the engine's depth material and its depthShaders[1], for passes that
// need only depth.
std::int32_t CTerrainNode::DrawGeometry(const TRenderQueueEntry* entry) {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    const CVertexBuffer* vertexBuffer = VertexBuffer();
    const CIndexBuffer* indexBuffer = IndexBuffer();
    if (!dev || !vertexBuffer || !vertexBuffer->buffer || !indexBuffer || !indexBuffer->buffer) return 0;
    if (!vdTerrain) CreateTerrainVertexDeclaration();
    dev->SetStreamSource(0, vertexBuffer->buffer.Get(), 0, sizeof(TTerrainVertex));
    dev->SetVertexDeclaration(vdTerrain.Get());
    dev->SetIndices(indexBuffer->buffer.Get());
    if (ei.shaders) ei.shaders->SetupDraw(entry, 0, 0xFFFFFFFFu);
    if (ei.mats && ei.eng) ei.mats->ApplyMaterial(ei.eng->depthMaterial, ei.eng->depthShaders[1]);
    dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, static_cast<UINT>(vertexCount), 0,
                              static_cast<UINT>(triangleCount));
    return 0;
}

// Draws a patch that casts shadows with the shadow master's plain technique. The world matrix
// times the frame camera's viewProj (the world alone when there is no camera) is transposed into
// vertex constants c0 to c3.
std::int32_t RenderTerrainShadow(CTerrainNode& node, const TRenderQueueEntry* entry) {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!entry || !entry->Has(ENTRY_CASTS_SHADOWS)) return 0;
    const CVertexBuffer* vertexBuffer = node.VertexBuffer();
    const CIndexBuffer* indexBuffer = node.IndexBuffer();
    if (!dev || !vertexBuffer || !vertexBuffer->buffer || !indexBuffer || !indexBuffer->buffer) return 0;
    dev->SetVertexDeclaration(vdTerrain.Get());
    dev->SetStreamSource(0, vertexBuffer->buffer.Get(), 0, sizeof(TTerrainVertex));
    dev->SetIndices(indexBuffer->buffer.Get());
    D3DXMATRIX wvp = entry->world, t;
    if (ei.frameData && ei.frameData->camera) D3DXMatrixMultiply(&wvp, &entry->world, &ei.frameData->camera->viewProj);
    D3DXMatrixTranspose(&t, &wvp);
    dev->SetVertexShaderConstantF(0, t, 4);
    if (ei.mats && ei.shadowMaster)
        ei.mats->ApplyMaterial(ei.shadowMaster->GetMaterial(),
                               ei.shadowMaster->GetTechnique(IShadowMaster::TECHNIQUE_PLAIN));
    dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, static_cast<UINT>(node.vertexCount), 0,
                              static_cast<UINT>(node.triangleCount));
    return 0;
}

// ---- the quadtree ----

void SetQuadtreeCellBox(CSceneNode& node, float centreX, float centreY, float halfX, float halfY, float minZ,
                        float maxZ) {
    // The cell's box from its centre and half sizes, with z from minZ to maxZ; the maximum corner
    // comes first.
    node.box.SetFromMinMax(D3DXVECTOR3(centreX + halfX, centreY + halfY, maxZ),
                           D3DXVECTOR3(centreX - halfX, centreY - halfY, minZ));
    node.hasBox = 1;
}

// Splits a cell into four children, depth first, until the depth limit or a child too small.
// Example: a span of 400 with minSize 100 splits, since half is 200. Its children of 200 split
// again, and the cells of 100 stop, since half is 50. Child k takes the upper x half when bit 0 is
// set and the upper y half when bit 1 is set.
CQuadtreeNode* SubdivideTerrainQuadtree(CQuadtreeNode* parent, float minSize, std::int32_t depth,
                                        std::int32_t depthLimit, float minX, float minY, float maxX, float maxY) {
    // A quarter narrower than the minimum in either axis (or not a number) stops the split.
    if (depth >= depthLimit || !(minSize <= (maxX - minX) / 2) || !(minSize <= (maxY - minY) / 2)) {
        parent->leaf = 1;
        return parent;
    }
    const float cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    const float qx = (maxX - minX) / 4, qy = (maxY - minY) / 4;
    CQuadtreeNode* last = parent;
    for (std::int32_t k = 0; k < 4; ++k) {
        const float x0 = (k & 1) ? cx : minX, x1 = (k & 1) ? maxX : cx;
        const float y0 = (k & 2) ? cy : minY, y1 = (k & 2) ? maxY : cy;
        // Cells are neither drawn nor ray-tested themselves, and span z from -500 to 500.
        auto* cell = new CQuadtreeNode(depth, 0);
        cell->visible = 0;
        cell->rayTestable = 0;
        SetQuadtreeCellBox(*cell, x0 + qx, y0 + qy, qx, qy, -500.0f, 500.0f);
        parent->AddChild(cell);
        last = SubdivideTerrainQuadtree(cell, minSize, depth + 1, depthLimit, x0, y0, x1, y1);
    }
    // The last leaf made: the one in the maximum-x, maximum-y corner.
    return last;
}

// Gathers every patch from the root and from the cells of any earlier build (with a stack, not
// recursion), deletes those cells and sizes the root. It then subdivides the root again and files
// each patch back in.
void BuildTerrainQuadtree(CTerrain& terrain) {
    CQuadtreeNode* root = terrain.root;
    if (!root) return;
    root->visible = 0;
    root->rayTestable = 0;

    // Every child leaves the root at once (linear in the number of patches); cells of an earlier build give
    // up their patches, which are filed again, and go.
    std::vector<CSceneNode*> patches;
    // Both start at 0, so a terrain whose patches have no boxes gets a root of zero width that
    // does not split.
    float maxX = 0.0f, maxY = 0.0f;
    std::vector<CSceneNode*> cells;
    for (CSceneNode* child : root->TakeChildren()) {
        if (!child) continue;
        if (child->GetType() == NODE_QUADTREE) {
            cells.push_back(child);
            while (!cells.empty()) {
                CSceneNode* cell = cells.back();
                cells.pop_back();
                for (CSceneNode* inner : cell->TakeChildren()) {
                    if (!inner) continue;
                    if (inner->GetType() == NODE_QUADTREE)
                        cells.push_back(inner);
                    else
                        patches.push_back(inner);
                }
                // Its children were taken first, so only the cell itself goes.
                cell->DeleteNow();
            }
            continue;
        }
        patches.push_back(child);
    }
    // The level is centred on the origin: each axis reaches as far as the farthest patch corner on either side,
    // so a terrain lying wholly west or south of the origin still fits inside the root cell.
    for (const CSceneNode* patch : patches) {
        if (!patch->hasBox) continue;
        for (const D3DXVECTOR3& corner : patch->box.worldCorners) {
            maxX = std::max(maxX, std::fabs(corner.x));
            maxY = std::max(maxY, std::fabs(corner.y));
        }
    }
    root->box.SetFromMinMax(D3DXVECTOR3(maxX, maxY, 500.0f), D3DXVECTOR3(-maxX, -maxY, -500.0f));
    root->hasBox = 1;
    // Depth starts at 1, the root's children.
    SubdivideTerrainQuadtree(root, kTerrainCellSize, 1, kTerrainQuadtreeDepthLimit, -maxX, -maxY, maxX, maxY);
    for (CSceneNode* patch : patches) {
        // Without an engine, the patches hang straight under the root.
        if (ei.eng) {
            ei.eng->InsertIntoQuadtree(patch, root);
        } else {
            root->AddChild(patch);
        }
    }
}

// ---- materials ----

void LoadTerrainMaterials(CTerrain& terrain) {
    // The file is the mission's base name with ".materials", or "default.materials" when that is
    // not found.
    std::string directory, base, extension;
    SplitPath(gGameTerrain ? gGameTerrain->CurrentMissionName() : std::string(), directory, base, extension);
    CDirLoader* loader = ei.dirLoader;
    CFileHandle file;
    if (loader) {
        if (!base.empty()) file = loader->FindFile(base + ".materials");
        if (!file.Valid()) file = loader->FindFile("default.materials");
    }
    // Released before the file check, so a missing file leaves the terrain with no layers.
    ReleaseLayers(terrain);
    if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, file.Valid(), "fh.Valid()", "terrain", 4141)
          << "file default.materials not found")
             .Ok())
        return;
    // A valid file can only have come from the loader, so loader is not null from here on.
    terrain.materialFileName = file->name + ".materials";

    void* text = nullptr;
    // Read as text; the buffer is freed with delete[] when `owned` goes, on every path out.
    const std::int32_t length = LoadFileIntoMemory(loader, &text, true, INT_MAX, 0, file);
    std::unique_ptr<std::uint8_t[]> owned(static_cast<std::uint8_t*>(text));
    if (length < 0 || !text) return;
    CConfigSection* parsed = nullptr;
    try {
        parsed = ParseConfig(static_cast<const char*>(text));
    } catch (CConfigParseError& error) {
        LogPrintf("parsing failed\n");
        error.fileName = terrain.materialFileName;
        throw;
    }
    // The parsed tree is freed with DeleteConfigSection on every return.
    std::unique_ptr<CConfigSection, void (*)(CConfigSection*)> config(parsed, DeleteConfigSection);
    if (!config || !gMaterialManager) return;
    CShaders* shaders = gMaterialManager->shaders;

    CConfigSectionRange sections = config->GetChildRange();
    // Each section becomes one layer, in file order. Section i therefore pairs with weight slot i
    // of the vertices.
    while (CConfigSection* section = NextConfigSection(sections)) {
        const std::string sectionName = ToLowerCopy(section->name);
        std::string top, side;
        float specularPower = 10.0f;
        D3DCOLORVALUE specular{1, 1, 1, 1};
        for (const CConfigProperty* property : section->properties) {
            if (property->name == "top") {
                top = property->GetValue(0).ToString();
            } else if (property->name == "side") {
                side = property->GetValue(0).ToString();
            } else if (property->name == "specularPower") {
                specularPower = ConfigNumber(*property, 0);
            } else if (property->name == "specularColor") {
                // Given as 0 to 255 and stored as 0 to 1: 255, 128, 0 becomes about (1, 0.502, 0,
                // 1).
                specular = {ConfigNumber(*property, 0) / 255.0f, ConfigNumber(*property, 1) / 255.0f,
                            ConfigNumber(*property, 2) / 255.0f, 1.0f};
            }
        }
        // Each of top and side falls back on the other. When both are empty, a trivial report is
        // made and the material still gets a texture named ".tga".
        if (top.empty()) top = side;
        (SOFT_CHECK_SITE(REPORT_TRIVIAL, !top.empty(), "!top.empty()", "terrain", 4194) << sectionName).Verify();
        if (side.empty()) side = top;

        auto* material = new CMaterial();
        material->SetScript("terrainNew.mtl");
        material->name = "terrain_" + sectionName;
        material->AddTexture(top + ".tga");
        material->AddTexture(side + ".tga");
        const std::string topNormal = NormalMapName(top);
        // Only the top normal map is looked for; when it exists, the side's normal map is added
        // without a check.
        const bool normalMaps = loader->FindImage(topNormal).Valid();
        if (normalMaps) {
            material->AddTexture(topNormal + ".tga");
            material->AddTexture(NormalMapName(side) + ".tga");
        }
        material->colours.Power = specularPower;
        material->colours.Specular = specular;
        const std::uint32_t index = gMaterialManager->AddMaterial(material);

        TTerrainLayer layer;
        layer.material = static_cast<std::int32_t>(index);
        std::int32_t simple = 0;
        const CMaterial* managed = gMaterialManager->Get(index);
        if (shaders && managed) {
            std::string shaderName;
            managed->GetShaderName(shaderName);
            const TShaderDefines* defines = managed->GetShaderDefines();
            // Asks for shader flags 8 when the layer has normal maps and 0 otherwise. The simple
            // shader is the one without flag 8, or the same shader when there are no normal maps.
            // Without a shader manager or a managed material, simple stays 0.
            layer.shader = shaders->GetShader(shaderName, normalMaps ? 8u : 0u, defines);
            simple = normalMaps ? shaders->GetShader(shaderName, 0, defines) : layer.shader;
        }
        terrain.layers.push_back(layer);
        terrain.simpleShaders.push_back(simple);
        ++terrain.layerCount;
    }
}

// ---- CTerrain ----

CTerrain::CTerrain() = default;

// Clear cuts the patches loose from this terrain before the layers they draw with are released.
CTerrain::~CTerrain() {
    Clear();
    ReleaseLayers(*this);
}

// ---- tools for cutting a raw mesh into patches ----

void FindKeyRange(std::pair<std::int32_t, std::int32_t>& range, float key,
                  const std::vector<std::pair<float, std::int32_t>>& pairs, float tolerance) {
    // pairs must be sorted by key. {1, 0} is the empty range and means no match. Example: keys
    // 1.0, 2.0, 2.05, 3.0 with key 2.02 and tolerance 0.1. The search hits index 1, widening adds
    // index 2 but not 3.0, and the range is {1, 2}.
    range = {1, 0};
    if (pairs.empty() || key < pairs.front().first - tolerance || key > pairs.back().first + tolerance) return;
    std::int32_t low = 0, high = static_cast<std::int32_t>(pairs.size()) - 1, found = -1;
    while (low <= high) {
        const std::int32_t middle = low + (high - low) / 2;
        const float k = pairs[static_cast<std::size_t>(middle)].first;
        if (std::fabs(k - key) <= tolerance) {
            found = middle;
            break;
        }
        if (k < key) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, found != -1, "foundPos!=-1", "terrain") << "bug in search").Ok()) return;
    const auto near = [&](std::int32_t i) {
        return std::fabs(pairs[static_cast<std::size_t>(i)].first - key) <= tolerance;
    };
    std::int32_t first = found, last = found;
    while (first > 0 && near(first - 1)) --first;
    while (last + 1 < static_cast<std::int32_t>(pairs.size()) && near(last + 1)) ++last;
    range = {first, last};
}

// Adds byte by byte, holding each sum at 255. Example: 0x00F00010 plus 0x00200005 gives
// 0x00FF0015.
std::uint32_t AccumulateLayerWeight(std::uint32_t word, std::uint32_t add) {
    std::uint32_t out = 0;
    for (std::int32_t shift = 0; shift < 32; shift += 8) {
        const std::uint32_t sum = ((word >> shift) & 0xFFu) + ((add >> shift) & 0xFFu);
        out |= std::min(sum, 255u) << shift;
    }
    return out;
}

// Channel 0 is the red byte, shifted down by the mask's 16 trailing zeros. Example: channel 3 of
// 0x80FF4020 is 0x80.
std::uint8_t GetWeightChannel(std::uint32_t word, std::int32_t channel) {
    const std::uint32_t mask = kLayerByteMasks[channel & 3];
    return static_cast<std::uint8_t>((word & mask) >> std::countr_zero(mask));
}

void BuildTerrainNodesFromMesh(CTerrain& terrain, float levelWidth, float levelHeight) {
    // Whole cells plus one: a span of 2.5 cells gives 3. NaN or negative gives 1, and very large
    // spans are held at 1000001 before the cast, so that the check below refuses them.
    const auto cellsFor = [](float extent) -> std::int64_t {
        const float q = extent / kTerrainCellSize;
        return std::isnan(q) || q < 0.0f ? 1 : q >= 1.0e6f ? 1000001 : static_cast<std::int64_t>(q) + 1;
    };
    const std::int64_t columns = cellsFor(levelWidth), rows = cellsFor(levelHeight);
    // A refused level returns before DropPatches, so the patches already loaded stay.
    if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, columns <= 1024 && rows <= 1024, "columns<=1024 && rows<=1024", "terrain")
          << "a level of " << levelWidth << " by " << levelHeight << " units is too large to cut into patches")
             .Ok())
        return;
    terrain.DropPatches();
    terrain.columns = static_cast<std::int32_t>(columns);
    terrain.rows = static_cast<std::int32_t>(rows);
    terrain.root = new CQuadtreeNode(0, 0);
    terrain.root->name = "terrainRoot";
    terrain.root->visible = 0;
    terrain.root->rayTestable = 0;

    // Each triangle goes to the cell of its centroid, clamped to the grid.
    const std::size_t vertexCount = terrain.meshVertices.size();
    // One list per cell, row major: cell (column, row) sits at column + row * columns.
    std::vector<std::vector<std::size_t>> cellTriangles(static_cast<std::size_t>(columns * rows));
    std::int32_t badTriangles = 0;
    for (std::size_t t = 0; t < terrain.meshTriangles.size(); ++t) {
        const auto& tri = terrain.meshTriangles[t];
        // A triangle with an index outside the mesh is counted and skipped.
        if (std::any_of(tri.begin(), tri.end(),
                        [&](std::int32_t i) { return i < 0 || static_cast<std::size_t>(i) >= vertexCount; })) {
            ++badTriangles;
            continue;
        }
        float cx = 0.0f, cy = 0.0f;
        for (std::int32_t i : tri) {
            cx += terrain.meshVertices[static_cast<std::size_t>(i)].position[0] / 3.0f;
            cy += terrain.meshVertices[static_cast<std::size_t>(i)].position[1] / 3.0f;
        }
        // A zero, negative or NaN offset goes to cell 0, and an offset past the grid goes to the
        // last cell.
        const auto cellOf = [](float offset, std::int64_t count) {
            const float q = offset / kTerrainCellSize;
            if (!(q > 0.0f)) return std::int64_t{0};
            return std::min(count - 1, q >= 1.0e6f ? count - 1 : static_cast<std::int64_t>(q));
        };
        const std::int64_t column = cellOf(cx - terrain.originX, columns), row = cellOf(cy - terrain.originY, rows);
        cellTriangles[static_cast<std::size_t>(column + row * columns)].push_back(t);
    }

    // Every cell gets a node, even one with no triangles, so the terrain has columns * rows
    // patches.
    for (const std::vector<std::size_t>& triangles : cellTriangles) {
        auto* node = new CTerrainNode();
        node->terrain = &terrain;
        // The patch's vertices in ascending source order; a triangle that would take the patch past what
        // 16-bit indices reach is left out.
        std::set<std::int32_t> vertexSet;
        std::vector<std::size_t> kept;
        for (std::size_t t : triangles) {
            const auto& tri = terrain.meshTriangles[t];
            std::size_t added = 0;
            // Counts the corners new to the patch, skipping a corner that repeats an earlier one
            // of the same triangle. That way a degenerate triangle is not counted twice.
            for (std::size_t k = 0; k < 3; ++k)
                if (!vertexSet.contains(tri[k]) && std::find(tri.begin(), tri.begin() + k, tri[k]) == tri.begin() + k)
                    ++added;
            // 65536 vertices is the most that 16-bit indices 0 to 65535 can reach.
            if (vertexSet.size() + added > 65536u) {
                ++badTriangles;
                continue;
            }
            vertexSet.insert(tri.begin(), tri.end());
            kept.push_back(t);
        }
        // `used` is sorted, so lower_bound finds each source vertex's local index. Example: with
        // used {4, 9, 17}, source vertex 17 becomes index 2.
        const std::vector<std::int32_t> used(vertexSet.begin(), vertexSet.end());
        if (!used.empty()) {
            CTerrainNode::TGeometry& geometry = node->Geometry();
            for (std::int32_t i : used) geometry.vertices.push_back(terrain.meshVertices[static_cast<std::size_t>(i)]);
            for (std::size_t t : kept)
                for (std::int32_t i : terrain.meshTriangles[t])
                    geometry.indices.push_back(
                        static_cast<std::uint16_t>(std::lower_bound(used.begin(), used.end(), i) - used.begin()));
        }
        node->vertexCount = static_cast<std::int32_t>(used.size());
        node->triangleCount = static_cast<std::int32_t>(kept.size());
        // An empty patch has no buffers and stays hidden.
        if (node->vertexCount > 0) {
            node->Create();
        } else {
            node->visible = 0;
        }
        terrain.root->AddChild(node);
    }
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, badTriangles == 0, "badTriangles==0", "terrain")
     << badTriangles << " triangles of the terrain mesh were left out")
        .Verify();
    BuildTerrainQuadtree(terrain);
}

// Drops the patches and outlines and zeroes the grid size; the layers and the raw mesh stay.
void CTerrain::Clear() {
    DropPatches();
    ClearShapes();
    columns = 0;
    rows = 0;
}

// Walks the whole tree and cuts every patch off from this terrain before the tree is detached and
// deleted. After this, Render draws such a patch only in the shadow pass.
void CTerrain::DropPatches() {
    if (!root) return;
    // The patches outlive this call by a few frames (deferred deletion) and may still be drawn from
    // queued entries: they must not reach back into a terrain that is gone or reloading.
    std::vector<CSceneNode*> stack{root};
    while (!stack.empty()) {
        CSceneNode* node = stack.back();
        stack.pop_back();
        if (auto* patch = dynamic_cast<CTerrainNode*>(node)) patch->terrain = nullptr;
        for (CSceneNode* child : node->children)
            if (child) stack.push_back(child);
    }
    root->Detach();
    root->DeleteTree();
    root = nullptr;
}

// Materials are loaded first, and the file's name is the base of `name` plus ".cook", found
// through the loader. When the file is missing or unreadable, second is cleared and false comes
// back.
bool CTerrain::LoadCooked(const std::string& name, std::unique_ptr<CTerrainCollision>& second) {
    std::string directory, base, extension;
    SplitPath(name, directory, base, extension);
    LoadTerrainMaterials(*this);
    Clear();

    CDirLoader* loader = ei.dirLoader;
    const CFileHandle file = loader ? loader->FindFile(base + ".cook") : CFileHandle{};
    if (!file.Valid()) {
        second.reset();
        return false;
    }
    DebugPrintf("loading cooked terrain from file %s .. ", (base + ".cook").c_str());
    void* image = nullptr;
    // Read as binary. An empty file reaches LoadCookedImage, which refuses it because it is
    // shorter than its header.
    const std::int32_t size = LoadFileIntoMemory(loader, &image, false, INT_MAX, 0, file);
    std::unique_ptr<std::uint8_t[]> owned(static_cast<std::uint8_t*>(image));
    if (size < 0 || (size > 0 && !image)) {
        (SOFT_CHECK_SITE(REPORT_CRITICAL, false, "size>=0", "terrain") << "cannot read " << base << ".cook").Verify();
        second.reset();
        return false;
    }
    const bool loaded = LoadCookedImage(base + ".cook", owned.get(), static_cast<std::size_t>(size), second);
    if (loaded) DebugPrintf("ok\n");
    return loaded;
}

// The image is 4 bytes that are skipped and the patch count. Then come the patch records and the
// outline block, then optionally a 32-bit 1 and a second outline block. On any fault, the terrain
// stays empty, second stays null and false comes back.
bool CTerrain::LoadCookedImage(const std::string& fileName, const std::uint8_t* data, std::size_t size,
                               std::unique_ptr<CTerrainCollision>& second) {
    Clear();
    meshVertices.clear();
    meshTriangles.clear();
    second.reset();

    // The whole image is checked before anything is made, so that a corrupt file leaves no patch, cell
    // or outline behind.
    CByteReader in(data, size);
    in.Skip(4);  // not interpreted
    const std::uint32_t patchCount = in.U32();
    std::string error;
    std::vector<TCookedPatch> patches;
    if (!in.Ok()) {
        error = "shorter than its header";
    } else if (!in.HasItems(patchCount, 16)) {
        error = "claims " + std::to_string(patchCount) + " patches";
    } else {
        patches.resize(patchCount);
        for (std::uint32_t n = 0; n < patchCount && error.empty(); ++n) error = ReadCookedPatch(in, n, patches[n]);
    }
    CTerrainCollision own;
    std::unique_ptr<CTerrainCollision> other;
    if (error.empty() && !own.ReadShapes(in)) error = "its outline block is cut short or corrupt";
    // A file that ends after the first outline block has no second set.
    if (error.empty() && in.Remaining() >= 4 && in.U32() == 1) {
        other = std::make_unique<CTerrainCollision>();
        if (!other->ReadShapes(in)) error = "its second outline block is cut short or corrupt";
    }
    if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, error.empty(), "cookedFileValid", "terrain")
          << "cooked terrain file " << fileName << " is corrupt: " << error)
             .Ok())
        return false;

    root = new CQuadtreeNode(0, 0);
    root->name = "terrainRoot";
    root->visible = 0;
    root->rayTestable = 0;
    // Columns are counted while the box centres' x rises through the first row. The first patch
    // whose x does not rise sets rows = patchCount / columns. Example: 12 patches, 4 to a row,
    // give columns 4 and rows 3.
    float previousX = -FLT_MAX;
    for (TCookedPatch& patch : patches) {
        auto* node = new CTerrainNode();
        (SOFT_CHECK_SITE(REPORT_CRITICAL, patch.version == 0, "version==0", "terrain", 3330)).Verify();
        // Kept only by patches without geometry; Create recomputes it for the others.
        node->layerFlags = patch.flags;
        node->vertexCount = patch.geometry ? static_cast<std::int32_t>(patch.geometry->vertices.size()) : 0;
        (SOFT_CHECK_SITE(REPORT_CRITICAL, node->vertexCount, "numVerts", "terrain", 3337)).Verify();
        node->triangleCount = patch.geometry ? static_cast<std::int32_t>(patch.geometry->indices.size() / 3) : 0;
        node->geometry = std::move(patch.geometry);
        node->holdsReadGeometry = true;
        node->Create();
        node->terrain = this;
        if (node->hasBox) {
            const float x = node->box.worldCentre.x;
            if (x > previousX && rows == 0) {
                ++columns;
                previousX = x;
            } else if (columns > 0) {
                rows = static_cast<std::int32_t>(patchCount / static_cast<std::uint32_t>(columns));
            }
        }
        root->AddChild(node);
    }
    BuildTerrainQuadtree(*this);
    // The outlines move into this terrain only now that the whole image has passed.
    for (auto& shape : own.shapes) shapes.push_back(std::move(shape));
    second = std::move(other);
    return true;
}
