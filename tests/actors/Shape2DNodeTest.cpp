/*
 * Tests the loading of shape records into CShape2DNode objects through LoadNodeRecord, using byte
 * records built by the writers helpers. Each node's outline is split into convex polygons, given a
 * layer name and mask, saved and loaded again, copied, placed in the world, and used to push
 * circles out of the outline. The fixture registers the shape node kinds and points the engine's
 * material manager at a fake for the length of each test. TearDown restores the manager and
 * empties the loader's material table, so every test sets up its own file-to-engine material
 * mapping. Load checks on each call that a refused record and a null node always go together.
 */
#include "actors/Shape2DNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/ByteStream.h"
#include "core/LogFile.h"
#include "scene/EngInterface.h"
#include "scene/MeshFakes.h"
#include "scene/NodeLoader.h"
#include "support/SeedCorpus.h"
#include "writers/ShapeNodeWriter.h"

namespace {

using skerrow::writers::NodeRecordBytes;
using skerrow::writers::ShapeMesh;
using skerrow::writers::ShapeNodeCompact;
using skerrow::writers::ShapeNodeRaw;
using skerrow::writers::ZlmPayloadNode;

// Lets NodePtr free a loaded node through DeleteSubtreeNow, so its children go with it when the
// pointer dies.
struct SubtreeDeleter {
    void operator()(CSceneNode* node) const { DeleteSubtreeNow(node); }
};
using NodePtr = std::unique_ptr<CSceneNode, SubtreeDeleter>;

// The unit square as two counter-clockwise triangles, (0,1,2) and (0,2,3), that share the diagonal
// from (0,0) to (1,1).
const ShapeMesh kSquare = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 1, 2}, {0, 2, 3}}};
// An L of six vertices, fanned from the origin.
const ShapeMesh kEll = {{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}};

class Shape2DNodes : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterShape2DNodes();
        // The old manager is saved before ei.mats is overwritten, so that TearDown can put the
        // engine-wide pointer back.
        previousMats = ei.mats;
        ei.mats = &mats;
    }
    void TearDown() override {
        ei.mats = previousMats;
        // Without this, one test's material table would still apply when the next test loads
        // records.
        SetLoaderMaterialTable({});
    }

    // The node LoadNodeRecord hands out for the record; null when it refused it (and then -1 was returned).
    static NodePtr Load(const std::vector<std::uint8_t>& bytes) {
        CByteReader reader(bytes.data(), bytes.size());
        CSceneNode* out = nullptr;
        const std::int32_t used = LoadNodeRecord(&out, reader);
        // A negative count must come with a null node, and a count of zero or more with a node.
        EXPECT_EQ(used < 0, out == nullptr);
        return NodePtr(out);
    }
    static NodePtr Load(const ZlmPayloadNode& node) { return Load(NodeRecordBytes(node)); }
    // Null both for a refused record and for a node of some other kind.
    static CShape2DNode* Shape(const NodePtr& node) { return dynamic_cast<CShape2DNode*>(node.get()); }

    MeshFakeMaterials mats;
    IMaterialManager* previousMats = nullptr;
};

// Signed area by the shoelace sum, done in doubles. It is positive when the vertices run
// counter-clockwise. For the unit square (0,0),(1,0),(1,1),(0,1) the terms are 0, 1, 1 and 0, so
// twice is 2 and the area is 1.
double Area(const CPolygon2D& p) {
    double twice = 0;
    for (std::size_t i = 0; i < p.localVertices.size(); ++i) {
        const D3DXVECTOR2& a = p.localVertices[i];
        const D3DXVECTOR2& b = p.localVertices[(i + 1) % p.localVertices.size()];
        twice += static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
    }
    return twice / 2;
}

// Checks each polygon's normals and extents, and each edge's direction x and normal y, for NaN or
// infinity, as a division by a zero-length edge would produce.
bool AllFinite(const CShape2DNode& shape) {
    for (const auto& p : shape.polygons) {
        for (const D3DXVECTOR2& n : p->localNormals)
            if (!std::isfinite(n.x) || !std::isfinite(n.y)) return false;
        for (float e : p->extents)
            if (!std::isfinite(e)) return false;
    }
    for (const TOutlineEdge& e : shape.edges)
        if (!std::isfinite(e.direction.x) || !std::isfinite(e.normal.y)) return false;
    return true;
}

}  // namespace

TEST_F(Shape2DNodes, OutlinesBecomeConvexPolygons) {
    ShapeMesh squareWithSliver = kSquare;
    // The repeated vertex 1 gives a face with no area. It must neither add a polygon nor add an
    // edge.
    squareWithSliver.faces.push_back({1, 1, 2});  // a repeated corner: no area, no zero-length edge
    ShapeMesh squareWithFlatFace = kSquare;
    squareWithFlatFace.vertices.push_back({1, 0});  // a second vertex on the corner (1, 0)
    squareWithFlatFace.faces.push_back({1, 4, 2});
    struct Case {
        const char* what;
        ShapeMesh mesh;
        std::vector<std::size_t> polygonSizes;
        std::size_t edgeCount;
        double area;
        // In every case this is the distance from the local origin to the farthest vertex: (1,1)
        // gives sqrt 2, and (2,1) or (1,2) gives sqrt 5.
        float radius;
    };
    const Case cases[] = {
        {"square of two triangles", kSquare, {4}, 4, 1.0, std::sqrt(2.0f)},
        {"square with a face of a repeated corner", squareWithSliver, {4}, 4, 1.0, std::sqrt(2.0f)},
        {"square with a face of two corners on one point", squareWithFlatFace, {4}, 4, 1.0, std::sqrt(2.0f)},
        {"L of six vertices", kEll, {4, 4}, 6, 3.0, std::sqrt(5.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NodePtr node = Load(ShapeNodeCompact("outline", c.mesh, "ship"));
        const CShape2DNode* shape = Shape(node);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->edges.size(), c.edgeCount);
        EXPECT_FLOAT_EQ(shape->radius, c.radius);
        EXPECT_EQ(shape->faces.size(), c.mesh.faces.size()) << "the faces are kept as loaded";
        ASSERT_EQ(shape->polygons.size(), c.polygonSizes.size());
        double area = 0;
        for (std::size_t i = 0; i < c.polygonSizes.size(); ++i) {
            EXPECT_EQ(shape->polygons[i]->VertexCount(), c.polygonSizes[i]);
            area += Area(*shape->polygons[i]);
        }
        // The area is summed with its sign, so a piece wound clockwise would pull the total below
        // the outline's area.
        EXPECT_NEAR(area, c.area, 1e-6) << "the pieces tile the outline counter-clockwise";
        EXPECT_TRUE(AllFinite(*shape));
    }

    const NodePtr square = Load(ShapeNodeCompact("outline", kSquare, "ship"));
    // A shape that needs no split has no cut edges, so every flag stays 0.
    for (std::int32_t flag : Shape(square)->polygons[0]->vertexFlags) EXPECT_EQ(flag, 0);

    // The L is cut along the diagonal (0,0)-(1,1): in each piece exactly the edge on it carries flag 1.
    const NodePtr ell = Load(ShapeNodeCompact("outline", kEll, "ship"));
    for (const auto& piece : Shape(ell)->polygons) {
        std::size_t cuts = 0;
        for (std::size_t i = 0; i < piece->VertexCount(); ++i) {
            if (piece->vertexFlags[i] != 1) continue;
            ++cuts;
            const D3DXVECTOR2& to = piece->localVertices[i];
            // Flag i is taken to belong to the edge that ends at vertex i, so the edge starts at
            // the previous vertex, wrapping round from 0 to the last vertex.
            const D3DXVECTOR2& from = piece->localVertices[(i + piece->VertexCount() - 1) % piece->VertexCount()];
            // The cut runs from (0,0) to (1,1), so both coordinates change by 1, and by the same
            // signed amount.
            EXPECT_EQ(std::fabs(from.x - to.x), 1.0f);
            EXPECT_EQ(from.x - to.x, from.y - to.y) << "the cut lies on the diagonal";
        }
        EXPECT_EQ(cuts, 1u);
        EXPECT_EQ(piece->hasCutEdge, 1);
        // A probe across the cut: the cut would be the shallowest axis of the piece, yet never serves.
        CPolygon2D probe;
        for (D3DXVECTOR2 p : {D3DXVECTOR2(0.45f, 0.45f), D3DXVECTOR2(0.55f, 0.45f), D3DXVECTOR2(0.55f, 0.55f),
                              D3DXVECTOR2(0.45f, 0.55f)})
            probe.AddVertex(p, 0);
        probe.Close();
        TPenetration best;
        ASSERT_TRUE(FindMinimumPenetration(*piece, probe, best));
        // The flag is checked only when this piece supplies the best axis; an axis from the probe
        // needs no check.
        if (best.polygon == piece.get()) {
            EXPECT_NE(piece->vertexFlags[static_cast<std::size_t>(best.edge)], 1);
        }
    }
}

TEST_F(Shape2DNodes, LayerComesFromTheStoredNameOrTheFileMaterial) {
    IMaterialManager::TMaterialInfo lowland;
    lowland.name = "LowLand";
    mats.infos[40] = lowland;
    // File material 0 is engine material 40; file material 1 maps to an engine index that holds none.
    SetLoaderMaterialTable({40, 41});
    struct Case {
        const char* what;
        ZlmPayloadNode record;
        std::string layerName;
        std::int32_t mask;
    };
    // From these cases, a name read from an engine material comes out lowercased ("lowland"),
    // while a name stored in a compact record keeps its case. Records without a resolvable
    // material get an empty name and mask 0.
    const Case cases[] = {
        {"raw, material LowLand", ShapeNodeRaw("outline", kSquare, 12, true, 0), "lowland", 3},
        {"compact, stored LowLand", ShapeNodeCompact("outline", kSquare, "LowLand"), "LowLand", 6},
        {"compact, building", ShapeNodeCompact("outline", kSquare, "building"), "building", 4},
        {"compact, empty name", ShapeNodeCompact("outline", kSquare, ""), "", 6},
        {"raw, index of no engine material", ShapeNodeRaw("outline", kSquare, 12, true, 1), "", 0},
        {"raw, no material", ShapeNodeRaw("outline", kSquare, 8, false), "", 0},
        {"raw, named shape2D under another kind", ShapeNodeRaw("Shape2D", kSquare, 12, true, 0, 0), "lowland", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NodePtr node = Load(c.record);
        const CShape2DNode* shape = Shape(node);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->layerName, c.layerName);
        EXPECT_EQ(shape->layerMask, c.mask);
        EXPECT_EQ(shape->polygons.size(), 1u);
    }
}

TEST_F(Shape2DNodes, RawNodeSavesCompactAndReadsBackEqual) {
    IMaterialManager::TMaterialInfo info;
    info.name = "HighLand";
    mats.infos[7] = info;
    SetLoaderMaterialTable({7});
    const NodePtr raw = Load(ShapeNodeRaw("outline", kEll, 20, true, 0));
    ASSERT_NE(Shape(raw), nullptr);
    ASSERT_EQ(raw->dataChunks.size(), 1u);
    EXPECT_EQ(raw->dataChunks[0].tag, 1);
    // After a raw load the node keeps a single chunk with tag 1 and no data.
    EXPECT_EQ(raw->dataChunks[0].dataLen, 0);

    CByteWriter out;
    ASSERT_TRUE(SaveNodeRecord(raw.get(), out, {}));
    // The saved record's size must agree with what the node reports as its chunk size.
    EXPECT_EQ(out.Size(), static_cast<std::size_t>(raw->GetChunkSize()));
    // With the table emptied, any layer name the reloaded node has must come from the name stored
    // in the record. It was lowercased at the first load.
    SetLoaderMaterialTable({});  // a compact record names no material
    const NodePtr again = Load(out.Take());
    const CShape2DNode* a = Shape(raw);
    const CShape2DNode* b = Shape(again);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->layerName, "highland");
    // Mask 7 comes from the name "highland", because no material is read this time.
    EXPECT_EQ(b->layerMask, 7);
    EXPECT_EQ(b->dataChunks.size(), 1u);
    ASSERT_EQ(b->polygons.size(), a->polygons.size());
    for (std::size_t i = 0; i < a->polygons.size(); ++i) {
        EXPECT_EQ(b->polygons[i]->localVertices, a->polygons[i]->localVertices);
        EXPECT_EQ(b->polygons[i]->vertexFlags, a->polygons[i]->vertexFlags);
    }
    EXPECT_EQ(b->faces, a->faces);

    // A copy takes the outline data and rebuilds its own polygons, but not the layer name.
    CShape2DNode copy;
    copy.CopyFrom(*b);
    EXPECT_EQ(copy.vertices, b->vertices);
    EXPECT_EQ(copy.faces, b->faces);
    EXPECT_EQ(copy.edges.size(), b->edges.size());
    EXPECT_EQ(copy.layerMask, 7);
    // The layer name is not copied, but the mask is.
    EXPECT_EQ(copy.layerName, "");
    ASSERT_EQ(copy.polygons.size(), b->polygons.size());
    EXPECT_NE(copy.polygons[0].get(), b->polygons[0].get());
    // The rebuilt polygons are new objects whose world vertices start out equal to the local ones.
    EXPECT_EQ(copy.polygons[0]->worldVertices, b->polygons[0]->localVertices);
}

TEST_F(Shape2DNodes, FlatCollisionKeepsTheOutlineLevelUnderATiltedModel) {
    const float pi = 3.14159265f;
    for (const bool flat : {true, false}) {
        SCOPED_TRACE(flat ? "flat" : "plain");
        const NodePtr model(new CSceneNode());
        NodePtr loaded = Load(ShapeNodeCompact("outline", kSquare, "ship"));
        CShape2DNode* shape = Shape(loaded);
        ASSERT_NE(shape, nullptr);
        model->AddChild(loaded.release());
        // Set after the node is parented but before UpdateTree, because the update is where world
        // vertices are computed.
        shape->flatCollision = flat;
        // Tilted 30 degrees about x, turned a quarter about z, placed at (10, 20, 5).
        D3DXQUATERNION tilt, turn, both;
        const D3DXVECTOR3 xAxis(1, 0, 0), zAxis(0, 0, 1);
        D3DXQuaternionRotationAxis(&tilt, &xAxis, pi / 6);
        D3DXQuaternionRotationAxis(&turn, &zAxis, pi / 2);
        // The tilt is applied first and the turn second, in the D3DX order of multiplication.
        D3DXQuaternionMultiply(&both, &tilt, &turn);
        model->Motion().SetRotation(both);
        model->Motion().SetPosition({10, 20, 5});
        // An identity parent makes the model's own rotation and position the whole world
        // transform.
        D3DXMatrixIdentity(&ei.parentMatrix);
        model->UpdateTree(true, false);

        // The heading turns local x onto world y and local y onto world -x; only the plain update lets
        // the tilt shorten local y.
        const CPolygon2D& square = *shape->polygons[0];
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const D3DXVECTOR2& v : square.worldVertices) {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y);
            maxY = std::max(maxY, v.y);
        }
        // Local y becomes world -x. In the plain update the 30 degree tilt shortens it to cos 30,
        // about 0.866, while the flat update keeps the full 1.
        EXPECT_NEAR(maxX - minX, flat ? 1.0f : std::cos(pi / 6), 1e-5f);
        EXPECT_NEAR(maxY - minY, 1.0f, 1e-5f);
        // With local y along -x and local x along +y, the square spans x from 9 to 10 and y from
        // 20 to 21.
        EXPECT_NEAR(maxX, 10.0f, 1e-4f);
        EXPECT_NEAR(minY, 20.0f, 1e-4f);
        for (std::size_t i = 0; i < square.VertexCount(); ++i) {
            const D3DXVECTOR2 side = square.worldVertices[(i + 1) % square.VertexCount()] - square.worldVertices[i];
            if (flat) {
                // Only a flat outline keeps every side at its full length of 1.
                EXPECT_NEAR(D3DXVec2Length(&side), 1.0f, 1e-5f);
            }
        }
    }
}

TEST_F(Shape2DNodes, BrokenOutlinesGiveNoHalfBuiltPolygons) {
    // Two triangles apart: the one holding the greatest start point closes and is kept.
    const ShapeMesh apart = {{{0, 0}, {1, 0}, {0, 1}, {5, 0}, {6, 0}, {5, 1}}, {{0, 1, 2}, {3, 4, 5}}};
    // A square with a square hole: the outer loop is kept.
    const ShapeMesh holed = {{{0, 0}, {3, 0}, {3, 3}, {0, 3}, {1, 1}, {2, 1}, {2, 2}, {1, 2}},
                             {{0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}}};
    // The second triangle of the square wound the other way: the loop never closes.
    const ShapeMesh mixed = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 1, 2}, {0, 3, 2}}};
    struct Case {
        const char* what;
        ShapeMesh mesh;
        std::size_t polygons;
        double area;
    };
    const Case cases[] = {
        {"two triangles apart", apart, 1, 0.5},
        {"square with a hole", holed, 1, 9.0},
        {"triangles wound both ways", mixed, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLogCapture log;
        const NodePtr node = Load(ShapeNodeCompact("outline", c.mesh, "ship"));
        const CShape2DNode* shape = Shape(node);
        ASSERT_NE(shape, nullptr) << "the record itself is sound";
        // All three meshes must log the warning, even the ones that still keep a polygon.
        EXPECT_NE(log.Joined().find("Shape with two components or hole"), std::string::npos);
        ASSERT_EQ(shape->polygons.size(), c.polygons);
        double area = 0;
        for (const auto& p : shape->polygons) area += Area(*p);
        EXPECT_NEAR(area, c.area, 1e-6);
        if (c.polygons == 0) {
            // With no polygon kept, no outline edges are left either.
            EXPECT_TRUE(shape->edges.empty());
        }
    }
    const NodePtr kept = Load(ShapeNodeCompact("outline", apart, "ship"));
    // Of the two triangles, the one at x 5 to 6 is kept.
    for (const D3DXVECTOR2& v : Shape(kept)->polygons[0]->localVertices) EXPECT_GE(v.x, 5.0f);
}

TEST_F(Shape2DNodes, PushCircleOutMovesThePointClearOfTheOutline) {
    const ShapeMesh square = {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{0, 1, 2}, {0, 2, 3}}};
    NodePtr node = Load(ShapeNodeCompact("outline", square, "ship"));
    CShape2DNode* shape = Shape(node);
    ASSERT_NE(shape, nullptr);
    // Moved to (10, 0), the square covers world x 10 to 12 and y 0 to 2.
    shape->Motion().SetPosition({10, 0, 0});
    D3DXMatrixIdentity(&ei.parentMatrix);
    shape->UpdateTree(true, false);

    D3DXVECTOR2 p(13, 1);  // 1 outside the right edge
    EXPECT_TRUE(shape->PushCircleOut(p, 3));
    // The point is 1 unit from the edge x = 12 and must end up a full radius of 3 away, at x 15.
    EXPECT_NEAR(p.x, 15.0f, 1e-5f);
    EXPECT_NEAR(p.y, 1.0f, 1e-5f);
    std::size_t green = 0;
    // The edge that did the push is coloured green, and only that edge.
    for (const TOutlineEdge& e : shape->edges) green += e.debugColour == 0xFF00FF00u ? 1 : 0;
    EXPECT_EQ(green, 1u);

    // Beyond a corner the point is pushed away from that corner.
    D3DXVECTOR2 corner(12.5f, 2.5f);
    EXPECT_TRUE(shape->PushCircleOut(corner, 1));
    // The corner (12, 2) is about 0.707 away along the diagonal. The point moves along that line
    // until it is the radius of 1 from the corner: 12 + 0.707 and 2 + 0.707.
    EXPECT_NEAR(corner.x, 12 + std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(corner.y, 2 + std::sqrt(0.5f), 1e-5f);

    D3DXVECTOR2 far(30, 0);
    // The point is 18 from the nearest edge, beyond the radius of 3, so nothing is pushed and the
    // point is left as it was.
    EXPECT_FALSE(shape->PushCircleOut(far, 3));
    EXPECT_EQ(far.x, 30.0f);
}

TEST_F(Shape2DNodes, CorruptRecordsAreRefusedWhole) {
    SetLoaderMaterialTable({40});
    const ShapeMesh badFace = {kSquare.vertices, {{0, 1, 2}, {0, 2, 4}}};
    ShapeMesh nanVertex = kSquare;
    nanVertex.vertices[2].first = std::nanf("");
    ShapeMesh hugeVertex = kSquare;
    // A finite coordinate close to the float maximum, which the loader refuses just like NaN.
    hugeVertex.vertices[1].first = 3e38f;
    ZlmPayloadNode unterminated = ShapeNodeCompact("outline", kSquare, "ship");
    unterminated.payload.pop_back();
    ZlmPayloadNode tooManyVertices = ShapeNodeCompact("outline", kSquare, "ship");
    // The first payload byte is set so that the record claims more vertices than its bytes can
    // hold.
    tooManyVertices.payload[0] = 200;
    ZlmPayloadNode tooManyFaces = ShapeNodeRaw("outline", kSquare, 8, false);
    tooManyFaces.payload[4] = 0xFF;
    ZlmPayloadNode cutShort = ShapeNodeRaw("outline", kSquare, 8, true, 0);
    // Dropping the last 4 bytes cuts the material index off the end of the record.
    cutShort.payload.resize(cutShort.payload.size() - 4);
    struct Case {
        const char* what;
        ZlmPayloadNode record;
    };
    const Case cases[] = {
        {"stride 4", ShapeNodeRaw("outline", kSquare, 4, false)},
        {"stride 0", ShapeNodeRaw("outline", kSquare, 0, false)},
        {"face index past the vertices", ShapeNodeCompact("outline", badFace, "ship")},
        {"raw face index past the vertices", ShapeNodeRaw("outline", badFace, 12, false)},
        {"NaN vertex", ShapeNodeCompact("outline", nanVertex, "ship")},
        {"vertex beyond any world", ShapeNodeRaw("outline", hugeVertex, 8, false)},
        {"layer name without its end", unterminated},
        {"more vertices than bytes", tooManyVertices},
        {"more faces than bytes", tooManyFaces},
        {"material index cut off", cutShort},
        {"material index outside the file's table", ShapeNodeRaw("outline", kSquare, 8, true, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Load(c.record), nullptr);
    }
    // The prototype refused the record whole and loads the next one as if nothing happened.
    const NodePtr next = Load(ShapeNodeCompact("outline", kSquare, "ship"));
    ASSERT_NE(Shape(next), nullptr);
    EXPECT_EQ(Shape(next)->polygons.size(), 1u);
    EXPECT_EQ(Shape(next)->dataChunks.size(), 1u);
}

TEST(DecomposeIntoConvex, EndsOnEveryOutline) {
    struct Case {
        const char* what;
        std::vector<D3DXVECTOR2> points;
        bool tiles;  // the pieces cover the outline's own signed area
    };
    const Case cases[] = {
        {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, true},
        {"all on one line", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, true},
        {"repeated points", {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 1}}, true},
        {"comb",
         {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}},
         true},
        {"star", {{0, -3}, {1, -1}, {3, 0}, {1, 1}, {0, 3}, {-1, 1}, {-3, 0}, {-1, -1}}, true},
        {"clockwise comb", {{0, 3}, {1, 3}, {1, 1}, {2, 1}, {2, 3}, {3, 3}, {3, 0}, {0, 0}}, false},
        {"two points", {{0, 0}, {1, 0}}, true},
        {"figure eight", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TOutline2D outline;
        outline.vertices = c.points;
        outline.flags.assign(c.points.size(), 0);
        // The outline counts its own vertices, so count must match the length of vertices and
        // flags.
        outline.count = static_cast<std::int32_t>(c.points.size());
        std::vector<std::unique_ptr<CPolygon2D>> out;
        DecomposeIntoConvex(outline, out);
        double area = 0;
        for (const auto& p : out) {
            area += Area(*p);
            // No piece may be a point or a segment. In the same way, the number of pieces may
            // never exceed the number of input points.
            EXPECT_GE(p->VertexCount(), 3u);
        }
        EXPECT_LE(out.size(), c.points.size());
        // For self-crossing or otherwise unusable outlines, the test only checks that
        // decomposition ends and stays within those limits.
        if (!c.tiles) continue;
        CPolygon2D whole;
        for (const D3DXVECTOR2& p : c.points) whole.localVertices.push_back(p);
        // The area is signed, so a clockwise outline's pieces must add up to its negative area.
        // With fewer than 3 points the expected area is 0.
        EXPECT_NEAR(area, c.points.size() >= 3 ? Area(whole) : 0.0, 1e-5);
    }
}

// The fuzz seeds load unless their name says they are meant to be refused.
TEST_F(Shape2DNodes, FuzzSeedsLoadAsNamed) {
    // Two table entries, so that seeds using material index 0 or 1 can resolve.
    SetLoaderMaterialTable({0, 1});
    for (const skerrow::test::Seed& seed : skerrow::test::ReadSeedCorpus("shape2d_record")) {
        const std::vector<std::uint8_t> bytes(seed.bytes.begin(), seed.bytes.end());
        const NodePtr node = Load(bytes);
        // Each seed is refused exactly when it is flagged as meant to be refused.
        EXPECT_EQ(node == nullptr, seed.meantToBeRefused) << seed.name;
    }
}
