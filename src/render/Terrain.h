#pragma once

// A mission's island ground: pre-cut mesh patches read from the cooked file "<mission>.cook", one
// CTerrainNode each, filed into a quadtree of cells at least 1000 units wide under "terrainRoot". Every
// vertex carries eight 8-bit layer weights; each layer is a material made from one section of the
// terrain material file ("<mission>.materials", else "default.materials"). A patch is drawn once per layer
// that some of its vertices use, alpha-blended, each time with only the triangles that touch that layer.
//
// The terrain is also its own 2D collision grid (CTerrainCollision): the cooked file carries the terrain's
// outlines, and optionally a second, separate set that becomes a second grid.
//
// Loading and the quadtree run on the main thread during a mission load; drawing on the thread that
// draws. Patches never change after loading but by a new load.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d/D3D9.h"
#include "render/DeviceBuffers.h"
#include "render/TerrainCollision.h"
#include "scene/ObjectNode.h"
#include "scene/SceneNode.h"

class CByteReader;
class CTerrain;

// What the terrain reads of the game and of the application. The rendering declares them; the game and
// the application implement them and install themselves.
class IGameTerrainValues {
public:
    // The mission being loaded: the base name of the terrain material file.
    virtual std::string CurrentMissionName() const = 0;

protected:
    ~IGameTerrainValues() = default;
};

class IAppTerrainValues {
public:
    // The application's disableTerrainNM switch: while it is set the terrain draws every layer with its
    // shader without normal maps. Read on the thread that draws; the provider keeps it safe to read there.
    virtual bool DisableTerrainNM() const = 0;

protected:
    ~IAppTerrainValues() = default;
};

// Installs the providers (null: none); main thread, between frames. Without a game the material file is
// "default.materials"; without an application the normal maps stay on.
void SetGameTerrainValues(const IGameTerrainValues* game);
void SetAppTerrainValues(const IAppTerrainValues* app);
const IGameTerrainValues* GameTerrainValues();
const IAppTerrainValues* AppTerrainValues();

// One vertex of a patch, as the cooked file and the vertex buffer hold it (declaration vdTerrain). Within
// each weight word layer 4k+0 is the red byte (0x00FF0000), 4k+1 green, 4k+2 blue and 4k+3 alpha, so a
// shader reads layer j as component j mod 4 of its word.
struct TTerrainVertex {
    float position[3];
    float normal[3];
    std::uint32_t weights0;  // layers 0 to 3
    std::uint32_t weights1;  // layers 4 to 7
};
static_assert(sizeof(TTerrainVertex) == 32);

inline constexpr std::int32_t kTerrainLayerSlots = 8;
inline constexpr float kTerrainCellSize = 1000.0f;
// The depth at which quadtree cells stop splitting whatever their size. Six splits keep 1000-unit cells
// over terrains up to 128000 units wide (levels are some 10000); without a bound, one far-off vertex of a
// corrupt file would make cells by the billion.
inline constexpr std::int32_t kTerrainQuadtreeDepthLimit = 7;

// Whether the vertex has a non-zero weight for layer 0..7.
bool TerrainVertexUsesLayer(const TTerrainVertex& vertex, std::int32_t layer);

// The terrain vertex declaration, a module global: made at start-up and on first drawing, released by
// the application at shutdown.
HRESULT CreateTerrainVertexDeclaration();
void ReleaseTerrainVertexDeclaration();
IDirect3DVertexDeclaration9* TerrainVertexDeclaration();

struct TVertexBufferRelease {
    void operator()(CVertexBuffer* buffer) const { ReleaseVertexBuffer(buffer); }
};
struct TIndexBufferRelease {
    void operator()(CIndexBuffer* buffer) const { ReleaseIndexBuffer(buffer); }
};
using TVertexBufferPtr = std::unique_ptr<CVertexBuffer, TVertexBufferRelease>;
using TIndexBufferPtr = std::unique_ptr<CIndexBuffer, TIndexBufferRelease>;

// Patches come from slabs of their own (a load makes them by the ten thousand, and they go together):
// operator new and delete of the class take and give slots of the terrain's store.
class CTerrainNode final : public CSceneNode {
public:
    CTerrainNode();
    ~CTerrainNode() override;

    static void* operator new(std::size_t size);
    static void operator delete(void* node, std::size_t size) noexcept;
    // Patches alive, and slabs holding them (for the tests and the benchmark).
    static std::size_t LivePatchSlots();
    static std::size_t PatchSlabCount();

    CSceneNode* CreateInstance() const override { return new CTerrainNode(); }
    std::int32_t GetType() const override { return NODE_TERRAIN; }
    std::string GetTypeName() const override { return "TERRAIN_NODE"; }
    // Builds the vertex buffer, the buffer of all triangles, the per-layer buffers and the box from the
    // patch's geometry. The geometry stays with the node, so a Create after UnCreate (a device reset)
    // rebuilds the same buffers.
    std::int32_t Create() override;
    // Gives back the vertex buffer and the buffer of all triangles; the layer buffers stay until the next
    // Create or the node's end.
    std::int32_t UnCreate() override;
    // Only while the patch still holds the geometry it was read with, before its buffers were made: a
    // loaded patch answers false.
    bool RayIntersect(TRayHit& hit, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction) override;
    std::int32_t Render(std::int32_t pass, const TRenderQueueEntry* entry) override;
    std::int32_t DrawGeometry(const TRenderQueueEntry* entry) override;
    std::int32_t GetVertexCount() const override { return vertexCount; }
    std::int32_t GetFaceCount() const override { return triangleCount; }

    // Recomputes the layer flags from the vertex weights.
    void ComputeLayerFlags();

    struct TLayerSlot {
        TIndexBufferPtr indexBuffer;  // null when no triangle of the patch touches the layer
        std::int32_t triangleCount = 0;
    };
    // What a patch with vertices holds. A patch without vertices has none: a large terrain's many empty
    // patches then cost only their nodes.
    struct TGeometry {
        std::vector<TTerrainVertex> vertices;
        std::vector<std::uint16_t> indices;  // three per triangle, each below the vertex count
        TVertexBufferPtr vertexBuffer;
        TIndexBufferPtr indexBuffer;  // all triangles
        std::array<TLayerSlot, kTerrainLayerSlots> layerSlots;
    };
    // The geometry, made empty when the patch has none yet.
    TGeometry& Geometry();
    // The device buffers, null while there are none (no vertices, or between UnCreate and Create).
    CVertexBuffer* VertexBuffer() const { return geometry ? geometry->vertexBuffer.get() : nullptr; }
    CIndexBuffer* IndexBuffer() const { return geometry ? geometry->indexBuffer.get() : nullptr; }
    const TLayerSlot* LayerSlot(std::int32_t layer) const {
        return geometry && layer >= 0 && layer < kTerrainLayerSlots ? &geometry->layerSlots[layer] : nullptr;
    }

    // Bit i set when some vertex has a non-zero weight for layer i.
    std::uint32_t layerFlags = 0;
    std::int32_t vertexCount = 0;
    std::int32_t triangleCount = 0;
    // Set between reading and the first Create: what RayIntersect may test.
    bool holdsReadGeometry = false;
    std::unique_ptr<TGeometry> geometry;
    CTerrain* terrain = nullptr;
};

// Draws a patch into the shadow map (pass 1).
std::int32_t RenderTerrainShadow(CTerrainNode& node, const TRenderQueueEntry* entry);

struct TTerrainLayer {
    std::int32_t material = 0;
    std::int32_t shader = 0;  // with the normal maps when the layer has them
};

class CTerrain : public CTerrainCollision {
public:
    CTerrain();
    ~CTerrain() override;

    // Loads "<name>.cook" (folder and extension of `name` are dropped) and the terrain materials, after
    // dropping what an earlier load made. False when the file is missing or corrupt; the terrain then has
    // no patches and no outlines. `second` receives the second outline set when the file has one.
    bool LoadCooked(const std::string& name, std::unique_ptr<CTerrainCollision>& second);
    // The part of LoadCooked after the file is read: the image is checked whole before anything is made.
    bool LoadCookedImage(const std::string& fileName, const std::uint8_t* data, std::size_t size,
                         std::unique_ptr<CTerrainCollision>& second);
    // The terrain never draws its own outlines.
    void DebugDraw() override {}
    // Detaches and deletes the patches and cells, and drops the outlines.
    void Clear();
    // Detaches and deletes the patches and cells only.
    void DropPatches();

    // Each layer's material index, for tests and the debug views.
    std::int32_t LayerCount() const { return layerCount; }

    std::string materialFileName;
    std::int32_t layerCount = 0;
    std::vector<TTerrainLayer> layers;
    // Per layer, the shader without the normal maps (the reflection and sea-floor passes use it).
    std::vector<std::int32_t> simpleShaders;
    // The patch grid found while loading: the first run of patches with growing centre x, and the patch
    // count divided by it.
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    CQuadtreeNode* root = nullptr;

    // A raw terrain mesh that BuildTerrainNodesFromMesh cuts into patches; loading a cooked file empties
    // it. Triangles index meshVertices.
    std::vector<TTerrainVertex> meshVertices;
    std::vector<std::array<std::int32_t, 3>> meshTriangles;
    // The corner of the 1000-unit patch grid that BuildTerrainNodesFromMesh cuts along.
    float originX = 0.0f;
    float originY = 0.0f;
};

// Reloads the terrain's layers from the material file of the game's current mission (else
// "default.materials"). A syntax error passes the configuration reader's exception on, naming the file.
void LoadTerrainMaterials(CTerrain& terrain);
// Refiles the root's patches into a fresh quadtree over their extent.
void BuildTerrainQuadtree(CTerrain& terrain);
// The recursive step: four sub-cells per cell while a quarter stays at least `minSize` wide and the
// depth is below the limit. Returns the last leaf made.
CQuadtreeNode* SubdivideTerrainQuadtree(CQuadtreeNode* parent, float minSize, std::int32_t depth,
                                        std::int32_t depthLimit, float minX, float minY, float maxX, float maxY);
// Cuts the terrain's raw mesh into patches of a 1000-unit grid over the level (levelWidth by levelHeight,
// from the origin): each triangle goes to the cell holding its centroid, each patch gets its own
// vertices (in ascending source order) and 16-bit triangles, patches without triangles are hidden, and
// the quadtree is rebuilt. Triangles with an index outside the mesh, or that would take a patch past
// 65536 vertices, are left out and reported. A grid of more than 1024 cells a side is refused.
void BuildTerrainNodesFromMesh(CTerrain& terrain, float levelWidth, float levelHeight);

// In pairs sorted by key, the first and last index whose key lies within `tolerance` of `key`; (1, 0)
// when none does.
void FindKeyRange(std::pair<std::int32_t, std::int32_t>& range, float key,
                  const std::vector<std::pair<float, std::int32_t>>& pairs, float tolerance);
// Adds the layer bytes of `add` to those of `word`, each byte clamped to 255.
std::uint32_t AccumulateLayerWeight(std::uint32_t word, std::uint32_t add);
// The byte of layer 4k + channel (channel 0..3: red, green, blue, alpha) of a weight word.
std::uint8_t GetWeightChannel(std::uint32_t word, std::int32_t channel);

void SetQuadtreeCellBox(CSceneNode& node, float centreX, float centreY, float halfX, float halfY, float minZ,
                        float maxZ);
