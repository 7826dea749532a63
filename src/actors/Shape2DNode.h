#pragma once

// The invisible scene node that carries a model's flat collision outline: its convex polygons, the height
// layers they block and the outline's reach from the node's origin. Islands, buildings, ships and volumes
// carry such nodes in their models.
//
// The outline is the boundary of a flat triangle mesh (vertices and faces, kept for the point hit test);
// the node chains it into one closed loop of edges and cuts that loop into convex polygons.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene/Polygon2D.h"
#include "scene/SceneNode.h"

// One edge of the outline loop, in the node's local space.
struct TOutlineEdge {
    D3DXVECTOR2 start{0, 0};
    D3DXVECTOR2 end{0, 0};
    D3DXVECTOR2 direction{0, 0};  // unit
    float startAlong = 0.0f;      // -dot(direction, start)
    float length = 0.0f;
    D3DXVECTOR2 normal{0, 0};  // unit, (direction.y, -direction.x): out of a counter-clockwise outline
    float startAcross = 0.0f;  // -dot(normal, start)
    std::uint32_t debugColour = 0;
};

// The working outline of the decomposition: counter-clockwise vertices and one flag per vertex (1 when
// the edge ending there is a cut, as CPolygon2D::vertexFlags).
struct TOutline2D {
    std::int32_t count = 0;
    std::vector<D3DXVECTOR2> vertices;
    std::vector<std::int32_t> flags;
};

using TShapeFace = std::array<std::uint16_t, 3>;

// Appends convex polygons that tile the outline, in the order they are cut; the last is the final
// remainder. Ends on every input: an outline that is not counter-clockwise or has no ear left is
// appended whole, as it is.
void DecomposeIntoConvex(const TOutline2D& outline, std::vector<std::unique_ptr<CPolygon2D>>& out);

// The height-layer mask of a layer name (compared exactly); false for a name outside the table.
bool LayerMaskOfName(const std::string& name, std::int32_t& mask);

class CShape2DNode : public CSceneNode {
public:
    CShape2DNode() = default;

    CSceneNode* CreateInstance() const override { return new CShape2DNode(); }
    std::int32_t GetType() const override { return NODE_SHAPE2D; }
    std::string GetTypeName() const override { return "SHAPE2D_NODE"; }
    std::int32_t GetChunkSize() const override;
    // The compact payload: counts, vertices, faces, the layer name.
    bool SaveData(CByteWriter& out, const TMaterialTable& materials) const override;
    // The base node's copy, then the outline data; the polygons are rebuilt from the source's local
    // lists (their world lists follow at the next UpdateWorldMatrix). The layer name is not copied.
    void CopyFrom(const CSceneNode& source) override;
    // Reads the compact payload when the base record has data chunks, else the raw one (exporter form),
    // after which an empty chunk 1 marks the node compact for its next save. Null for a corrupt record.
    CSceneNode* LoadFromChunk(CByteReader& record) override;
    // Never drawn.
    std::int32_t Preprocess() override { return 0; }
    // The base update, or with flatCollision one that keeps only position and heading; then the
    // polygons follow.
    bool UpdateWorldMatrix(bool force) override;

    // Moves the world point out of the outline by `radius`; true when it moved. Colours the edges it
    // looked at for the debug view.
    bool PushCircleOut(D3DXVECTOR2& point, float radius);

    std::vector<std::unique_ptr<CPolygon2D>> polygons;
    std::string layerName;
    std::vector<TOutlineEdge> edges;
    std::vector<D3DXVECTOR2> vertices;
    std::vector<TShapeFace> faces;
    bool flatCollision = false;
    // Largest distance of an outline vertex from the node's origin.
    float radius = 0.0f;
    std::int32_t layerMask = 6;

private:
    // Boundary, chaining, edge records, radius and polygons from vertices and faces.
    void BuildOutline();
    void TransformPolygons();
};

// Registers a shape node as the prototype of node kind 26 and another as the template "shape2D". Every
// start-up runs it before models load.
void RegisterShape2DNodes();
