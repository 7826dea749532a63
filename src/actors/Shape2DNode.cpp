#include "actors/Shape2DNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>

#include "core/ByteStream.h"
#include "core/Check.h"
#include "core/StringUtils.h"
#include "scene/EngInterface.h"
#include "scene/NodeLoader.h"
#include "scene/ShapeBuildTime.h"
#include "scene/RenderServices.h"

namespace {

constexpr std::uint32_t kColourWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kColourGreen = 0xFF00FF00u;
constexpr std::uint32_t kColourRed = 0xFFFF0000u;
constexpr std::uint32_t kColourBlue = 0xFF0000FFu;
// Coordinates beyond this are refused: differences and squared lengths of the outline must stay finite.
constexpr float kMaxCoordinate = 1e15f;
// Bytes of a raw vertex record that the node reads (x and y); a shorter stride is corrupt.
constexpr std::uint32_t kMinRawStride = 8;

struct TLayer {
    const char* name;
    std::int32_t mask;
};
constexpr TLayer kLayers[] = {
    {"ocean", 1},     {"lowland", 3},  {"highland", 7},      {"airplane", 8}, {"ship", 6},
    {"submarine", 3}, {"building", 4}, {"waterbuilding", 6}, {"pickup", 6},
};

float Dot(const D3DXVECTOR2& a, const D3DXVECTOR2& b) { return a.x * b.x + a.y * b.y; }

D3DXVECTOR2 Normalised(const D3DXVECTOR2& v) {
    D3DXVECTOR2 out;
    D3DXVec2Normalize(&out, &v);
    return out;
}

bool SamePoint(const D3DXVECTOR2& a, const D3DXVECTOR2& b) { return a.x == b.x && a.y == b.y; }

// A left turn or a straight corner at b.
bool Convex(const D3DXVECTOR2& a, const D3DXVECTOR2& b, const D3DXVECTOR2& c) {
    const D3DXVECTOR2 e1 = Normalised(b - a);
    const D3DXVECTOR2 e2 = Normalised(c - b);
    return e1.x * e2.y - e1.y * e2.x >= 0.0f;
}

// Some point of `points` lies inside every edge of q by at least 0.0001; points on an edge do not count.
bool AnyStrictlyInside(const std::vector<D3DXVECTOR2>& q, const std::vector<D3DXVECTOR2>& points) {
    for (const D3DXVECTOR2& p : points) {
        bool inside = true;
        for (std::size_t i = 0; i < q.size() && inside; ++i) {
            const D3DXVECTOR2& a = q[i];
            const D3DXVECTOR2 e = Normalised(q[(i + 1) % q.size()] - a);
            const D3DXVECTOR2 n(e.y, -e.x);
            inside = Dot(p, n) - Dot(a, n) <= -0.0001f;
        }
        if (inside) return true;
    }
    return false;
}

std::unique_ptr<CPolygon2D> MakePolygon(const std::vector<D3DXVECTOR2>& points,
                                        const std::vector<std::int32_t>& flags) {
    auto polygon = std::make_unique<CPolygon2D>();
    for (std::size_t i = 0; i < points.size(); ++i) polygon->AddVertex(points[i], flags[i]);
    polygon->Close();
    return polygon;
}

// A directed boundary edge keyed by its end points; the set runs from the greatest key down.
using TEdgeKey = std::array<float, 4>;
using TEdgeSet = std::set<TEdgeKey, std::greater<TEdgeKey>>;

bool FiniteCoordinate(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate; }

}  // namespace

bool LayerMaskOfName(const std::string& name, std::int32_t& mask) {
    for (const TLayer& layer : kLayers) {
        if (name == layer.name) {
            mask = layer.mask;
            return true;
        }
    }
    return false;
}

void DecomposeIntoConvex(const TOutline2D& outline, std::vector<std::unique_ptr<CPolygon2D>>& out) {
    const std::size_t given = std::min(outline.vertices.size(), outline.flags.size());
    std::vector<D3DXVECTOR2> P(outline.vertices.begin(), outline.vertices.begin() + static_cast<std::ptrdiff_t>(given));
    std::vector<std::int32_t> F(outline.flags.begin(), outline.flags.begin() + static_cast<std::ptrdiff_t>(given));

    // Each pass cuts one piece of at least three vertices off and keeps a remainder of at least three,
    // so the outline shrinks by one vertex or more per pass and the loop ends.
    while (P.size() >= 3) {
        const auto n = static_cast<std::int64_t>(P.size());
        auto at = [n](std::int64_t i) { return static_cast<std::size_t>(((i % n) + n) % n); };
        auto convexAt = [&](std::int64_t a, std::int64_t b, std::int64_t c) {
            return Convex(P[at(a)], P[at(b)], P[at(c)]);
        };
        auto earBlocked = [&](std::int64_t i) { return AnyStrictlyInside({P[at(i)], P[at(i + 1)], P[at(i + 2)]}, P); };

        std::int64_t start = -1;
        bool growBackward = false;
        bool convexOutline = true;
        for (std::int64_t i = 0; i < n; ++i) {
            if (!convexAt(i, i + 1, i + 2)) {
                convexOutline = false;
            } else if (!convexAt(i - 1, i, i + 1) && !earBlocked(i)) {
                start = i;
                break;
            }
        }
        if (start < 0 && !convexOutline) {
            for (std::int64_t i = 0; i < n; ++i) {
                if (convexAt(i, i + 1, i + 2) && !earBlocked(i)) {
                    start = i;
                    growBackward = true;
                    break;
                }
            }
        }
        // Convex, or no ear left (a clockwise or tangled outline): the rest goes out whole.
        if (start < 0) break;

        std::int64_t s = start;
        std::vector<D3DXVECTOR2> Q = {P[at(s)], P[at(s + 1)], P[at(s + 2)]};
        std::vector<std::int32_t> QF = {1, F[at(s + 1)], F[at(s + 2)]};
        std::int64_t o = s + 3;
        // A piece never takes more than n - 1 vertices: the remainder keeps at least a triangle.
        const auto maxPiece = static_cast<std::size_t>(n - 1);
        while (Q.size() < maxPiece && Convex(P[at(o)], Q[0], Q[1]) && Convex(Q[Q.size() - 2], Q.back(), P[at(o)])) {
            Q.push_back(P[at(o)]);
            QF.push_back(F[at(o)]);
            if (AnyStrictlyInside(Q, P)) {
                Q.pop_back();
                QF.pop_back();
                break;
            }
            ++o;
        }
        while (growBackward && Q.size() < maxPiece && Convex(P[at(s - 1)], Q[0], Q[1]) &&
               Convex(Q[Q.size() - 2], Q.back(), P[at(s - 1)])) {
            Q.insert(Q.begin(), P[at(s - 1)]);
            QF.insert(QF.begin(), 1);
            QF[1] = F[at(s)];
            if (AnyStrictlyInside(Q, P)) {
                Q.erase(Q.begin());
                QF.erase(QF.begin());
                QF[0] = 1;
                break;
            }
            --s;
        }
        const std::int64_t last = o - 1;
        out.push_back(MakePolygon(Q, QF));

        std::vector<D3DXVECTOR2> restP;
        std::vector<std::int32_t> restF;
        for (std::int64_t i = last; i <= s + n; ++i) {
            restP.push_back(P[at(i)]);
            restF.push_back(i == last ? 1 : F[at(i)]);
        }
        P = std::move(restP);
        F = std::move(restF);
    }
    if (P.size() >= 3) out.push_back(MakePolygon(P, F));
}

std::int32_t CShape2DNode::GetChunkSize() const {
    return CSceneNode::GetChunkSize() + 9 + static_cast<std::int32_t>(8 * vertices.size() + 6 * faces.size()) +
           static_cast<std::int32_t>(layerName.size());
}

bool CShape2DNode::SaveData(CByteWriter& out, const TMaterialTable& /*materials*/) const {
    out.U32(static_cast<std::uint32_t>(vertices.size()));
    out.U32(static_cast<std::uint32_t>(faces.size()));
    for (const D3DXVECTOR2& v : vertices) {
        out.F32(v.x);
        out.F32(v.y);
    }
    for (const TShapeFace& f : faces)
        for (std::uint16_t index : f) out.U16(index);
    out.CString(layerName);
    return true;
}

void CShape2DNode::CopyFrom(const CSceneNode& source) {
    CSceneNode::CopyFrom(source);
    const auto* shape = dynamic_cast<const CShape2DNode*>(&source);
    if (!shape) return;
    flatCollision = shape->flatCollision;
    edges = shape->edges;
    vertices = shape->vertices;
    faces = shape->faces;
    radius = shape->radius;
    layerMask = shape->layerMask;
    polygons.clear();
    for (const auto& polygon : shape->polygons) {
        auto copy = std::make_unique<CPolygon2D>();
        for (std::size_t i = 0; i < polygon->localVertices.size(); ++i)
            copy->AddVertex(polygon->localVertices[i], polygon->vertexFlags[i]);
        copy->Close();
        polygons.push_back(std::move(copy));
    }
}

CSceneNode* CShape2DNode::LoadFromChunk(CByteReader& record) {
    if (ReadNodeBaseRecord(*this, record) < 0) return nullptr;
    const bool compact = !dataChunks.empty();
    const std::uint32_t vertexCount = record.U32();
    const std::uint32_t faceCount = record.U32();
    const std::uint32_t stride = compact ? 8 : record.U32();
    if (!record.Ok() || stride < kMinRawStride) {
        record.Fail();
        return nullptr;
    }

    // Everything is checked in place before anything is kept: the counts against the bytes that remain,
    // each face index against the vertices, the coordinates, the layer name's end and the material index.
    const std::size_t vertexStart = record.Tell();
    if (!record.HasItems(vertexCount, stride)) {
        record.Fail();
        return nullptr;
    }
    const std::size_t faceStart = vertexStart + static_cast<std::size_t>(vertexCount) * stride;
    CByteReader check(record.Data(), record.Size());
    check.Seek(vertexStart);
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        check.Seek(vertexStart + static_cast<std::size_t>(i) * stride);
        const float x = check.F32();
        const float y = check.F32();
        if (!FiniteCoordinate(x) || !FiniteCoordinate(y)) {
            record.Fail();
            return nullptr;
        }
    }
    check.Seek(faceStart);
    if (!check.HasItems(faceCount, 6)) {
        record.Fail();
        return nullptr;
    }
    for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(faceCount) * 3; ++i) {
        if (check.U16() >= vertexCount) {
            record.Fail();
            return nullptr;
        }
    }
    std::string_view storedName;
    std::int32_t engineMaterial = -1;
    if (compact) {
        storedName = check.CString();  // must end inside the record
    } else {
        const std::uint32_t materialPresent = check.U32();
        check.U32();
        if (materialPresent != 0) {
            const std::uint32_t fileIndex = check.U32();
            const std::vector<std::int32_t>& table = LoaderMaterialTable();
            if (check.Ok() && fileIndex >= table.size()) {
                (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "material<matTable.size()", "island")
                 << "shape node " << name << ": material index " << fileIndex << " outside the file's table")
                    .Verify();
                check.Fail();
            } else if (check.Ok()) {
                engineMaterial = table[fileIndex];
            }
        }
    }
    if (!check.Ok()) {
        record.Fail();
        return nullptr;
    }

    vertices.clear();
    vertices.reserve(vertexCount);
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        record.Seek(vertexStart + static_cast<std::size_t>(i) * stride);
        const float x = record.F32();
        const float y = record.F32();
        vertices.emplace_back(x, y);
    }
    record.Seek(faceStart);
    faces.assign(faceCount, TShapeFace{});
    for (TShapeFace& f : faces)
        for (std::uint16_t& index : f) index = record.U16();
    record.Seek(check.Tell());

    if (compact) {
        layerName.assign(storedName.data(), storedName.size());
    } else {
        layerName.clear();
        layerMask = 0;
        IMaterialManager::TMaterialInfo info;
        if (engineMaterial >= 0 && ei.mats && ei.mats->GetMaterialInfo(engineMaterial, info))
            layerName = ToLowerCopy(info.name);
        // Saved again, the node is read in the compact form.
        TDataChunk marker;
        marker.tag = 1;
        dataChunks.push_back(marker);
    }
    LayerMaskOfName(layerName, layerMask);

    BuildOutline();
    return CreateInstance();
}

void CShape2DNode::BuildOutline() {
    const CShapeBuildTimer timed;
    edges.clear();
    polygons.clear();
    radius = 0.0f;

    TEdgeSet boundary;
    for (const TShapeFace& f : faces) {
        const D3DXVECTOR2 corner[3] = {vertices[f[0]], vertices[f[1]], vertices[f[2]]};
        // A face with two corners on one point has no area and would leave a zero-length edge.
        if (SamePoint(corner[0], corner[1]) || SamePoint(corner[1], corner[2]) || SamePoint(corner[2], corner[0]))
            continue;
        for (int k = 0; k < 3; ++k) {
            const D3DXVECTOR2& a = corner[k];
            const D3DXVECTOR2& b = corner[(k + 1) % 3];
            const auto reverse = boundary.find({b.x, b.y, a.x, a.y});
            if (reverse != boundary.end())
                boundary.erase(reverse);
            else
                boundary.insert({a.x, a.y, b.x, b.y});
        }
    }
    if (boundary.empty()) return;

    std::vector<TEdgeKey> chain = {*boundary.begin()};
    boundary.erase(boundary.begin());
    while (!boundary.empty()) {
        const float endX = chain.back()[2], endY = chain.back()[3];
        auto next = std::find_if(boundary.begin(), boundary.end(), [&](const TEdgeKey& e) {
            return (e[0] == endX && e[1] == endY) || (e[2] == endX && e[3] == endY);
        });
        if (next == boundary.end()) break;
        chain.push_back(*next);
        boundary.erase(next);
    }
    // Only one closed loop is an outline: each edge starts where the one before ended and the last ends
    // where the first started. With edges left over (a second piece, a hole) or a loop that does not
    // close (triangles wound both ways), the loop chained first is kept when it closed on itself -- it
    // holds the greatest start point, so of a shape with holes it is the outer boundary -- and anything
    // that did not close gives no outline at all.
    bool closed = SamePoint({chain.back()[2], chain.back()[3]}, {chain.front()[0], chain.front()[1]});
    for (std::size_t i = 1; i < chain.size() && closed; ++i)
        closed = chain[i][0] == chain[i - 1][2] && chain[i][1] == chain[i - 1][3];
    const bool whole = closed && boundary.empty();
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, whole, "0", "island", 679) << "Shape with two components or hole").Verify();
    if (!closed) return;

    for (const TEdgeKey& key : chain) {
        TOutlineEdge e;
        e.start = {key[0], key[1]};
        e.end = {key[2], key[3]};
        const D3DXVECTOR2 diff = e.end - e.start;
        e.length = std::sqrt(Dot(diff, diff));
        // Points so close that the length underflows give no direction: such an edge is left out.
        if (!(e.length > 0.0f)) continue;
        e.direction = diff / e.length;
        e.startAlong = -Dot(e.direction, e.start);
        e.normal = Normalised({e.direction.y, -e.direction.x});
        e.startAcross = -Dot(e.normal, e.start);
        edges.push_back(e);
        radius = std::max(radius, std::sqrt(Dot(e.start, e.start)));
    }

    TOutline2D outline;
    for (const TOutlineEdge& e : edges) {
        // A vertex whose distance to the one before underflows would give the polygon a zero-length edge.
        if (!outline.vertices.empty()) {
            const D3DXVECTOR2 step = e.start - outline.vertices.back();
            if (!(Dot(step, step) > 0.0f)) continue;
        }
        outline.vertices.push_back(e.start);
        outline.flags.push_back(0);
    }
    while (outline.vertices.size() > 1) {
        const D3DXVECTOR2 step = outline.vertices.front() - outline.vertices.back();
        if (Dot(step, step) > 0.0f) break;
        outline.vertices.pop_back();
        outline.flags.pop_back();
    }
    outline.count = static_cast<std::int32_t>(outline.vertices.size());
    DecomposeIntoConvex(outline, polygons);
}

void CShape2DNode::TransformPolygons() {
    for (auto& polygon : polygons) polygon->Transform(world);
}

bool CShape2DNode::UpdateWorldMatrix(bool force) {
    if (!flatCollision) {
        if (!CSceneNode::UpdateWorldMatrix(force)) return false;
        TransformPolygons();
        return true;
    }
    CPhysics& m = Motion();
    if (!m.changed && !force) {
        ei.parentMatrix = world;
        return false;
    }
    D3DXMATRIX full;
    D3DXMatrixMultiply(&full, &m.GetMatrixForUpdate(), &ei.parentMatrix);
    // Only the heading of the x axis is kept: the outline stays level and unscaled under a tilted or
    // scaled model.
    D3DXVECTOR3 xAxis(full._11, full._12, 0.0f);
    D3DXVec3Normalize(&xAxis, &xAxis);
    // A model pitched straight up has no heading left in its x axis: the outline then keeps heading 0
    // rather than collapsing onto its position.
    if (xAxis.x == 0.0f && xAxis.y == 0.0f) xAxis.x = 1.0f;
    D3DXMATRIX flat;
    D3DXMatrixIdentity(&flat);
    flat._11 = xAxis.x;
    flat._12 = xAxis.y;
    flat._21 = -xAxis.y;
    flat._22 = xAxis.x;
    flat._41 = full._41;
    flat._42 = full._42;
    flat._43 = full._43;
    ei.parentMatrix = flat;
    SetWorldMatrix(flat);
    TransformPolygons();
    return true;
}

bool CShape2DNode::PushCircleOut(D3DXVECTOR2& point, float pushRadius) {
    const D3DXVECTOR2 fromNode(point.x - world._41, point.y - world._42);
    if (std::sqrt(Dot(fromNode, fromNode)) > radius + pushRadius) return false;
    const D3DXVECTOR3 worldPoint(point.x, point.y, 0.0f);
    D3DXVECTOR3 local;
    D3DXVec3TransformCoord(&local, &worldPoint, &GetInverseWorldMatrix());
    D3DXVECTOR2 p(local.x, local.y);
    bool moved = false;
    for (TOutlineEdge& e : edges) {
        e.debugColour = kColourWhite;
        const float dist = Dot(e.normal, p) + e.startAcross;
        if (dist > pushRadius || dist < 0.0f) continue;
        const float along = Dot(e.direction, p) + e.startAlong;
        if (along < -pushRadius || along > e.length + pushRadius) continue;
        if (along >= 0.0f && along <= e.length) {
            p += e.normal * (pushRadius - dist);
            e.debugColour = kColourGreen;
            moved = true;
            continue;
        }
        const bool before = along < 0.0f;
        const D3DXVECTOR2& corner = before ? e.start : e.end;
        e.debugColour = before ? kColourRed : kColourBlue;
        const D3DXVECTOR2 v = p - corner;
        const float l = std::sqrt(Dot(v, v));
        if (l > pushRadius) {
            e.debugColour = kColourWhite;
            continue;
        }
        const D3DXVECTOR2 direction = l < 0.0001f ? e.normal : v / l;
        p += direction * (pushRadius - l);
        moved = true;
    }
    if (moved) {
        const D3DXVECTOR3 movedLocal(p.x, p.y, local.z);
        D3DXVECTOR3 back;
        D3DXVec3TransformCoord(&back, &movedLocal, &world);
        point = {back.x, back.y};
    }
    return moved;
}

void RegisterShape2DNodes() {
    SetNodePrototype(NODE_SHAPE2D, new CShape2DNode());
    RegisterNodeTemplate("shape2D", new CShape2DNode());
}
