#pragma once

// The engine's indexed triangle mesh: one vertex array in one of six layouts, 16-bit index triples
// and material groups that each draw a run of consecutive faces with one material and technique. A
// mesh is shared by reference count between the nodes that show it.
//
// Stored form (a node record's payload), little-endian:
//   int32 vertexCount, int32 faceCount, int32 stride, vertices (stride x count), faces (3 x uint16
//   each), int32 groupCount, groups of 5 int32 {tris, material (file index), vertexStart,
//   vertexCount, shaderIndex}
//
// Records are untrusted: counts, the stride, face indices and group ranges are checked before use, and
// a record that does not hold together is refused whole. The CPU copies of vertices and faces are kept
// after the device buffers are made, so queries, saving, copying, merging and re-creating the buffers
// after a device reset always have them.

#include <cstdint>
#include <vector>

#include "platform/d3d/D3D9.h"
#include "platform/d3d/D3DX9Math.h"
#include "platform/windows/ComPtr.h"
#include "scene/Geometry.h"
#include "scene/RayHit.h"
#include "scene/SceneNode.h"

class CBoundingBox;
class CByteReader;
class CByteWriter;
struct TRenderQueueEntry;

inline constexpr std::uint32_t MD_MAP_DIFFUSE = 0x1;
inline constexpr std::uint32_t MD_MAP_LIGHTMAP = 0x10;
inline constexpr std::uint32_t MD_SKINNED = 0x80;
inline constexpr std::uint32_t MD_GROUP = 0x400;
inline constexpr std::uint32_t MD_VERTEXCOLOR = 0x1000;
inline constexpr std::uint32_t MD_TRANSPARENT = 0x2000;

struct TMaterialGroup {
    std::int32_t tris = 0;
    std::int32_t material = 0;
    std::int32_t vertexStart = 0;
    std::int32_t vertexCount = 0;
    std::int32_t shaderIndex = 0;
};

struct TFaceSortItem {
    double key = 0.0;
    std::uint32_t face = 0;
};

// The engine declaration for a mesh stride (32, 36, 40, 56, 60, 64), or null.
IDirect3DVertexDeclaration9* MeshDeclarationForStride(std::uint32_t stride);

// Engine material index of a material named by its index in the file being loaded; an index outside
// the file's table is reported and falls back to material 0.
std::int32_t MaterialFromFileIndex(std::int32_t fileIndex);

// 1 when the node receives shadows, the shadow master is on and the node is low enough or its box
// meets the frame's shadow bounds; technique index + 1 is the shadow-receiving variant.
std::int32_t ShadowReceiveVariant(const CSceneNode* node, const CBoundingBox* box);

// Sorts faces back to front by the sum of the two extreme depths of their vertices; writes the sorted
// index triples into out (3 per face).
void SortFacesByDepth(const std::uint16_t* faces, std::uint32_t faceCount, const float* depths,
                      std::vector<TFaceSortItem>& items, std::uint16_t* out);
// Key of one face with vertex depths a, b, c: the sum of the two extremes (a + b when no value lies
// strictly between the others).
double FaceSortKey(float a, float b, float c);

// Reads and checks the geometry part of the stored form (counts, stride, vertices, faces, groups).
// False (reader failed) when the record does not hold together.
bool ReadMeshGeometry(CByteReader& in, std::int32_t& stride, std::vector<std::uint8_t>& vertices,
                      std::vector<std::uint16_t>& faces, std::vector<TMaterialGroup>& groups,
                      std::uint32_t& vertexCount, std::uint32_t& faceCount);
void WriteMeshGeometry(CByteWriter& out, std::uint32_t stride, const std::vector<std::uint8_t>& vertices,
                       const std::vector<std::uint16_t>& faces, const std::vector<TMaterialGroup>& groups,
                       std::uint32_t vertexCount, std::uint32_t faceCount, const TMaterialTable& matTable,
                       const char* site);

class CTriangleMesh {
public:
    CTriangleMesh();
    virtual ~CTriangleMesh();
    CTriangleMesh(const CTriangleMesh&) = delete;
    CTriangleMesh& operator=(const CTriangleMesh&) = delete;

    virtual std::int32_t ReleaseBuffers();
    // A private copy of the source (reported every time: copies should share through references).
    virtual void CopyFrom(const CTriangleMesh& source);
    virtual std::uint32_t GetFaceCount() const { return faceCount; }
    virtual std::uint32_t GetVertexCount() const { return vertexCount; }

    void AddRef() { ++refCount; }
    // The last reference deletes the mesh.
    void Release();

    // Reads the stored form at the reader's position; false when it is corrupt (the reader is failed
    // and the mesh keeps nothing of it).
    bool LoadFromChunk(CByteReader& in);
    // Writes the stored form; materials are named through matTable.
    bool SaveToFile(CByteWriter& out, const TMaterialTable& matTable) const;
    void CollectMaterials(TMaterialTable& materials) const;
    // Bytes of the stored form.
    std::int32_t PayloadSize() const;

    std::int32_t CreateBuffers();
    // A per-node index buffer for face-sorted drawing; null unless the mesh sorts faces.
    ComPtr<IDirect3DIndexBuffer9> CreateInstanceBuffer() const;
    void FitBoundingBox(CBoundingBox& box);

    std::int32_t Draw(const TRenderQueueEntry* entry);
    std::int32_t DrawMaterials(const TRenderQueueEntry* entry);
    std::int32_t DrawSorted(const TRenderQueueEntry* entry, IDirect3DIndexBuffer9* instanceBuffer);

    // Nearest hit nearer than hit.distance, in mesh space.
    bool RayIntersect(TRayHit& hit, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction) const;
    // Appends every face that meets the box (mesh space).
    bool Collide(const CBoundingBox& box, std::vector<TTriangleRecord>& out) const;

    D3DXVECTOR3 Position(std::uint32_t vertex) const;
    // Binds stream 0, the declaration and the indices; false when the mesh cannot be drawn.
    bool BindBuffers(IDirect3DIndexBuffer9* indices) const;

    std::uint8_t transparent = 0;
    std::uint64_t sortKey = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t vertexOffset = 32;
    std::vector<std::uint8_t> vertices;
    ComPtr<IDirect3DVertexBuffer9> vertexBuffer;
    IDirect3DVertexDeclaration9* vertexDecl = nullptr;
    std::uint32_t faceCount = 0;
    std::vector<std::uint16_t> faces;
    ComPtr<IDirect3DIndexBuffer9> ib;
    std::uint32_t matgrCount = 0;
    std::vector<TMaterialGroup> matgr;
    std::uint32_t shaderFlagsOr = 0;
    std::uint32_t shaderFlagsAnd = 0;
    std::int32_t allInReflections = 1;
    std::int32_t allCastShadows = 1;
    std::int32_t allReceiveShadows = 1;
    std::int32_t faceSort = 0;
    std::vector<float> vertexDepths;
    std::vector<TFaceSortItem> sortItems;
    std::int32_t alphaTested = 0;
    std::int32_t isStatic = 0;
    std::int32_t grouped = 0;
    std::uint32_t forcedShaderFlags = 0;
    std::int32_t refCount = 0;

private:
    void ReleaseMaterials();
    // Steps of the load after the geometry: material references, flags, techniques, sort key.
    void SetUpMaterials();
};

// Writes the node's tint to pixel constant 6 and vertex constant 28.
void SetTintConstants(const CSceneNode* node);
