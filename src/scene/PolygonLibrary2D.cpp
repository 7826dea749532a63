#include "scene/PolygonLibrary2D.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <utility>

#include "core/LogFile.h"

namespace {

constexpr float kPi = 3.14159265358979f;

float Dot2(const D3DXVECTOR2& a, const D3DXVECTOR2& b) { return a.x * b.x + a.y * b.y; }
float Cross2(const D3DXVECTOR2& a, const D3DXVECTOR2& b) { return a.x * b.y - a.y * b.x; }
float Length2(const D3DXVECTOR2& v) { return std::sqrt(Dot2(v, v)); }

D3DXVECTOR2 Unit(const D3DXVECTOR2& v) {
    D3DXVECTOR2 out;
    D3DXVec2Normalize(&out, &v);
    return out;
}

D3DXVECTOR2 Position(const TTriangulationVertex2D* v) { return {v->x, v->y}; }

// Within the coordinate bound, differences and squared lengths stay finite; NaN and infinities would leave
// only zero-area slivers to cut, one float step at a time.
bool UsableCoordinate(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate2D; }

std::size_t Next(std::size_t i, std::size_t n) { return i + 1 == n ? 0 : i + 1; }
std::size_t Previous(std::size_t i, std::size_t n) { return i == 0 ? n - 1 : i - 1; }

// The point of `points` that lies beyond the edge from i to j (to its left, looking from i to j) by more
// than the hull margin, the farthest one (the first on ties); -1 when none does. Points already on the
// hull are passed over: exactly they never lie beyond a hull edge, but rounding on huge coordinates can
// put them there, and the hull would take them again and again.
std::int32_t FarthestBeyond(const std::vector<D3DXVECTOR2>& points, const std::vector<bool>& onHull, std::int32_t i,
                            std::int32_t j) {
    const D3DXVECTOR2 direction = Unit(points[j] - points[i]);
    const D3DXVECTOR2 normal(-direction.y, direction.x);
    const float level = std::max(Dot2(points[i], normal), Dot2(points[j], normal)) + kHullMargin2D;
    std::int32_t farthest = -1;
    float most = 0.0f;
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (onHull[k]) continue;
        const float beyond = Dot2(points[k], normal) - level;
        if (beyond > most) {
            most = beyond;
            farthest = static_cast<std::int32_t>(k);
        }
    }
    return farthest;
}

// The angle at `corner` between the directions to a and to b, in 0..pi.
float AngleAt(const D3DXVECTOR2& corner, const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    float cosine = Dot2(Unit(a - corner), Unit(b - corner));
    if (cosine > 1.0f) DebugPrintf("dot > 1: %1.10f\n", cosine);
    cosine = std::clamp(cosine, -1.0f, 1.0f);
    return std::acos(cosine);
}

// Flips the shared edge of two triangles when the angles facing it add up to more than the flip angle.
// Triangles that repeat a vertex, or that share other than exactly two vertices, are left alone.
bool FlipPair(TTriangle2D& first, TTriangle2D& second) {
    TTriangulationVertex2D* const a[3] = {first.A, first.B, first.C};
    TTriangulationVertex2D* const b[3] = {second.A, second.B, second.C};
    for (TTriangulationVertex2D* const* t : {a, b})
        if (!t[0] || !t[1] || !t[2] || t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) return false;
    const auto inSecond = [&](TTriangulationVertex2D* v) { return v == b[0] || v == b[1] || v == b[2]; };
    const auto inFirst = [&](TTriangulationVertex2D* v) { return v == a[0] || v == a[1] || v == a[2]; };
    TTriangulationVertex2D* shared[2] = {nullptr, nullptr};
    TTriangulationVertex2D* left = nullptr;
    TTriangulationVertex2D* right = nullptr;
    int count = 0;
    for (TTriangulationVertex2D* v : a) {
        if (!inSecond(v))
            left = v;
        else if (count < 2)
            shared[count++] = v;
        else
            return false;
    }
    for (TTriangulationVertex2D* v : b)
        if (!inFirst(v)) right = v;
    if (count != 2 || !left || !right) return false;
    const D3DXVECTOR2 s = Position(shared[0]), q = Position(shared[1]);
    const D3DXVECTOR2 l = Position(left), r = Position(right);
    if (!SegmentsIntersect2D(s, q, l, r)) return false;
    if (!(AngleAt(l, s, q) + AngleAt(r, s, q) > kDelaunayFlipAngle2D)) return false;
    first = TTriangle2D{left, right, shared[0], {}};
    second = TTriangle2D{left, right, shared[1], {}};
    return true;
}

void ComputeInverse(TTriangle2D& triangle) {
    const D3DXVECTOR2 a = Position(triangle.A);
    const D3DXVECTOR2 e1 = Position(triangle.B) - a;
    const D3DXVECTOR2 e2 = Position(triangle.C) - a;
    const float determinant = e1.x * e2.y - e1.y * e2.x;
    if (determinant == 0.0f) {
        // No area: no weights, so that no point is ever inside it.
        triangle.inverse.fill(std::numeric_limits<float>::quiet_NaN());
        return;
    }
    const float factor = 1.0f / determinant;
    triangle.inverse = {e2.y * factor, -e2.x * factor, -e1.y * factor, e1.x * factor};
}

// One cut of SplitPolygonConvex2D: when the polygon's deepest concave vertex is deeper than the threshold
// and its bisector meets the polygon, moves the part from that vertex forward to the cut into `piece`.
bool CutAtDeepestConcavity(TPolygon2D& polygon, float threshold, TPolygon2D& piece) {
    std::size_t n = polygon.size();
    if (n < 3) return false;
    std::int32_t deepest = -1;
    const float depth = FindDeepestConcavity2D(polygon, deepest);
    if (threshold >= depth || deepest < 0) return false;
    std::size_t v = static_cast<std::size_t>(deepest);

    // The ray halves the angle inside the polygon, from the direction to the next point counter-clockwise
    // round to the direction to the previous one.
    const D3DXVECTOR2 corner = polygon[v];
    const D3DXVECTOR2 toNext = Unit(polygon[Next(v, n)] - corner);
    const D3DXVECTOR2 toPrevious = Unit(polygon[Previous(v, n)] - corner);
    const float a1 = std::atan2(toNext.y, toNext.x);
    float a2 = std::atan2(toPrevious.y, toPrevious.x);
    if (a1 > a2) a2 += 2.0f * kPi;
    const float rayAngle = (a1 + a2) * 0.5f;
    const D3DXVECTOR2 ray(std::cos(rayAngle), std::sin(rayAngle));

    bool found = false;
    float nearest = 0.0f;
    D3DXVECTOR2 cut(0.0f, 0.0f);
    std::size_t cutEdge = 0;
    const auto offer = [&](const D3DXVECTOR2& point, float distance, std::size_t edge) {
        if (std::isnan(distance) || (found && !(distance < nearest))) return;
        found = true;
        nearest = distance;
        cut = point;
        cutEdge = edge;
    };
    for (std::size_t e = 0; e < n; ++e) {
        const std::size_t e1 = Next(e, n);
        if (e == v || e1 == v) continue;
        const D3DXVECTOR2 c = polygon[e], d = polygon[e1];
        const float cosC = Dot2(Unit(c - corner), ray);
        const float cosD = Dot2(Unit(d - corner), ray);
        if (cosC >= kSplitVertexCosine2D || cosD >= kSplitVertexCosine2D) {
            const float distC = Length2(c - corner), distD = Length2(d - corner);
            if (cosC >= kSplitVertexCosine2D && !(cosD >= kSplitVertexCosine2D && distD < distC))
                offer(c, distC, e);
            else
                offer(d, distD, e);
            continue;
        }
        const float sideC = Cross2(ray, c - corner), sideD = Cross2(ray, d - corner);
        if (!(sideC * sideD < 0.0f) || !(cosC > 0.0f || cosD > 0.0f)) continue;
        const D3DXVECTOR2 edge = d - c;
        const float denominator = Cross2(ray, edge);
        if (!(std::fabs(denominator) >= kSplitParallel2D)) continue;
        const D3DXVECTOR2 fromCorner = c - corner;
        const float along = Cross2(fromCorner, edge) / denominator;
        const float t = Cross2(fromCorner, ray) / denominator;
        if (t >= 0.0f && t <= 1.0f && along >= 0.0f) offer(corner + ray * along, along, e);
    }
    if (!found) return false;

    std::size_t c;
    if (cut == polygon[cutEdge]) {
        c = cutEdge;
    } else if (cut == polygon[Next(cutEdge, n)]) {
        c = Next(cutEdge, n);
    } else {
        polygon.insert(polygon.begin() + static_cast<std::ptrdiff_t>(cutEdge + 1), cut);
        c = cutEdge + 1;
        if (v > cutEdge) ++v;
        ++n;
    }
    // A cut to the vertex itself or to a neighbour cuts nothing off, and would be found again for ever.
    // (Only a vertex of the polygon can be one: an inserted point lies on an edge away from v.)
    if (c == v || c == Next(v, n) || c == Previous(v, n)) return false;

    piece.clear();
    TPolygon2D rest;
    for (std::size_t i = v;; i = Next(i, n)) {
        piece.push_back(polygon[i]);
        if (i == c) break;
    }
    for (std::size_t i = c;; i = Next(i, n)) {
        rest.push_back(polygon[i]);
        if (i == v) break;
    }
    polygon = std::move(rest);
    return true;
}

}  // namespace

std::vector<std::int32_t> BuildConvexHull2D(const std::vector<D3DXVECTOR2>& points) {
    std::vector<std::int32_t> hull;
    if (points.empty()) return hull;
    std::int32_t top = 0, bottom = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (points[i].y > points[top].y) top = static_cast<std::int32_t>(i);
        if (points[i].y < points[bottom].y) bottom = static_cast<std::int32_t>(i);
    }
    hull.push_back(top);
    // The recursive step on a directed edge, kept on a stack of its own (a hull may have as many points as
    // the input): the edges wait in the order the recursion would take them. Each split puts a point on
    // the hull for good, so there are fewer splits than points.
    std::vector<bool> onHull(points.size(), false);
    onHull[static_cast<std::size_t>(top)] = onHull[static_cast<std::size_t>(bottom)] = true;
    std::vector<std::pair<std::int32_t, std::int32_t>> edges{{bottom, top}, {top, bottom}};
    while (!edges.empty()) {
        const auto [i, j] = edges.back();
        edges.pop_back();
        const std::int32_t k = FarthestBeyond(points, onHull, i, j);
        if (k < 0) {
            hull.push_back(j);
            continue;
        }
        onHull[static_cast<std::size_t>(k)] = true;
        edges.emplace_back(k, j);
        edges.emplace_back(i, k);
    }
    return hull;
}

float FindDeepestConcavity2D(const TPolygon2D& polygon, std::int32_t& vertex) {
    vertex = -1;
    float deepest = kNoConcavity2D;
    const std::size_t n = polygon.size();
    const std::vector<std::int32_t> hull = BuildConvexHull2D(polygon);
    for (std::size_t h = 0; h + 1 < hull.size(); ++h) {
        const std::int32_t k = hull[h], l = hull[h + 1];
        // The hull runs clockwise, so the pocket under the hull edge k-l is the counter-clockwise run of
        // the polygon from l to k. Neighbours span no pocket.
        if (k == l || static_cast<std::size_t>(std::abs(k - l)) % n == 1) continue;
        const D3DXVECTOR2 normal = Unit(D3DXVECTOR2(polygon[l].y - polygon[k].y, -(polygon[l].x - polygon[k].x)));
        for (std::size_t i = Next(static_cast<std::size_t>(l), n); i != static_cast<std::size_t>(k); i = Next(i, n)) {
            const float depth = Dot2(polygon[i] - polygon[l], normal);
            if (depth > deepest) {
                deepest = depth;
                vertex = static_cast<std::int32_t>(i);
            }
        }
    }
    return deepest;
}

bool TryMergePolygon2D(TPolygon2D& polygon, const TPolygon2D& other, float threshold) {
    const std::size_t n = polygon.size(), m = other.size();
    if (n < 2 || m < 2) return false;
    for (std::size_t i = 0; i < m; ++i) {
        const D3DXVECTOR2& from = other[i];
        const D3DXVECTOR2& to = other[Next(i, m)];
        for (std::size_t k = 0; k < n; ++k) {
            if (!(polygon[k] == to && polygon[Next(k, n)] == from)) continue;
            // The first shared edge decides: this polygon from the edge's far end all the way round, then the
            // other polygon's points that are not on the edge.
            TPolygon2D merged;
            merged.reserve(n + m - 2);
            for (std::size_t j = 0; j < n; ++j) merged.push_back(polygon[(k + 1 + j) % n]);
            for (std::size_t j = 0; j + 2 < m; ++j) merged.push_back(other[(i + 2 + j) % m]);
            std::int32_t deepest = -1;
            if (FindDeepestConcavity2D(merged, deepest) > threshold) return false;
            polygon = std::move(merged);
            return true;
        }
    }
    return false;
}

void MergePolygons2D(TPolygonList2D& list, float threshold) {
    if (list.empty()) return;
    TPolygonList2D result;
    result.push_back(list.front());
    for (std::size_t i = 1; i < list.size(); ++i) {
        bool merged = false;
        for (TPolygon2D& into : result) {
            if (TryMergePolygon2D(into, list[i], threshold)) {
                merged = true;
                break;
            }
        }
        if (!merged) result.push_back(list[i]);
    }
    list = std::move(result);
}

float ClosestPointOnSegment2D(D3DXVECTOR2& out, const D3DXVECTOR2& a, const D3DXVECTOR2& p, const D3DXVECTOR2& b,
                              float snapCosine) {
    const D3DXVECTOR2 ab = b - a;
    const float lengthSq = Dot2(ab, ab);
    if (lengthSq == 0.0f) {
        out = a;  // no direction to project on (0 / 0 would give a NaN point)
        return Length2(p - out);
    }
    const float t = Dot2(p - a, ab) / lengthSq;
    if (t < 0.0f) {
        out = a;
    } else if (t > 1.0f) {
        out = b;
    } else {
        out = a + ab * t;
        const D3DXVECTOR2 toFoot = Unit(p - out);
        const float towardA = Dot2(toFoot, Unit(p - a));
        const float towardB = Dot2(toFoot, Unit(p - b));
        if (towardA > snapCosine || towardB > snapCosine) out = towardA > towardB ? a : b;
    }
    return Length2(p - out);
}

void BridgePolygonHoles2D(TDecomposition2D& context) {
    TPolygonList2D& pieces = context.pieces;
    if (pieces.empty()) return;
    // A hole without points has no vertex to bridge from: no candidate, and the loop would never end.
    for (std::size_t i = pieces.size() - 1; i >= 1; --i)
        if (pieces[i].empty()) pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));

    while (pieces.size() > 1) {
        TPolygon2D& outline = pieces.front();
        const std::size_t n = outline.size();
        bool found = false;
        float best = 0.0f;
        std::size_t bestHole = 0, bestVertex = 0, bestEdge = 0;
        D3DXVECTOR2 bestPoint(0.0f, 0.0f);
        for (std::size_t h = 1; h < pieces.size(); ++h) {
            const TPolygon2D& hole = pieces[h];
            for (std::size_t v = 0; v < hole.size(); ++v) {
                for (std::size_t e = 0; e < n; ++e) {
                    D3DXVECTOR2 point;
                    const float distance = ClosestPointOnSegment2D(point, outline[e], hole[v], outline[Next(e, n)]);
                    if (std::isnan(distance) || (found && !(distance < best))) continue;
                    found = true;
                    best = distance;
                    bestHole = h;
                    bestVertex = v;
                    bestEdge = e;
                    bestPoint = point;
                }
            }
        }
        if (!found) {
            // An outline without points, or NaN everywhere: the remaining holes cannot be joined.
            pieces.resize(1);
            break;
        }
        const TPolygon2D& hole = pieces[bestHole];
        TPolygon2D bridge;
        bridge.reserve(hole.size() + 3);
        bridge.push_back(bestPoint);
        for (std::size_t i = bestVertex; i < hole.size(); ++i) bridge.push_back(hole[i]);
        for (std::size_t i = 0; i <= bestVertex; ++i) bridge.push_back(hole[i]);
        bridge.push_back(bestPoint);
        outline.insert(outline.begin() + static_cast<std::ptrdiff_t>(bestEdge + 1), bridge.begin(), bridge.end());
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(bestHole));
    }
    SplitPolygonConvex2D(pieces.front(), context, 0);
}

void SplitPolygonConvex2D(TPolygon2D& polygon, TDecomposition2D& context, std::int32_t depth) {
    // The recursion (the cut-off piece first, then the rest, each one level deeper) on a stack of its own,
    // so that a long outline cannot exhaust the thread's stack.
    struct Job {
        TPolygon2D* polygon;
        std::int32_t depth;
    };
    std::vector<Job> jobs{{&polygon, depth}};
    std::size_t cutsLeft = 2 * polygon.size() + 8;
    while (!jobs.empty()) {
        const Job job = jobs.back();
        jobs.pop_back();
        DebugPrintf("SplitDepth: %i\n", job.depth);
        if (cutsLeft == 0) break;
        TPolygon2D piece;
        if (!CutAtDeepestConcavity(*job.polygon, context.threshold, piece)) continue;
        --cutsLeft;
        context.pieces.push_back(std::move(piece));
        jobs.push_back({job.polygon, job.depth + 1});
        jobs.push_back({&context.pieces.back(), job.depth + 1});
    }
}

void DecomposePolygons2D(const std::vector<TPolygon2D>& polygons, TPolygonList2D& out, float threshold) {
    if (polygons.empty()) return;
    for (const TPolygon2D& polygon : polygons)
        for (const D3DXVECTOR2& point : polygon)
            if (!UsableCoordinate(point.x) || !UsableCoordinate(point.y)) {
                LogPrintf("DecomposePolygons2D: a coordinate is not a finite number within %g; nothing decomposed\n",
                          static_cast<double>(kMaxCoordinate2D));
                return;
            }
    TDecomposition2D context;
    context.threshold = threshold;
    context.pieces.assign(polygons.begin(), polygons.end());
    BridgePolygonHoles2D(context);
    for (const TPolygon2D& piece : context.pieces) out.push_back(piece);
    MergePolygons2D(out, threshold);
}

void DecomposePolygon2D(const TPolygon2D& polygon, TPolygonList2D& out, float threshold) {
    DecomposePolygons2D({polygon}, out, threshold);
}

TTriangulationVertex2D* GiftWrapNext2D(const std::vector<TTriangulationVertex2D*>& list,
                                       const TTriangulationVertex2D* q, bool side) {
    TTriangulationVertex2D* best = nullptr;
    float bestAngle = 0.0f;
    for (TTriangulationVertex2D* r : list) {
        if (r == q || !r) continue;
        const float angle = std::atan2(q->y - r->y, q->x - r->x);
        if (!best) {
            best = r;
            bestAngle = angle;
            continue;
        }
        // Both angles lie in -pi..pi: one whole turn brings the difference back into that range.
        float difference = bestAngle - angle;
        if (difference > kPi)
            difference -= 2.0f * kPi;
        else if (difference < -kPi)
            difference += 2.0f * kPi;
        if (side ? difference >= 0.0f : difference < 0.0f) {
            best = r;
            bestAngle = angle;
        }
    }
    return best;
}

std::vector<TTriangulationVertex2D*> GiftWrapChain2D(const std::vector<TTriangulationVertex2D*>& list,
                                                     TTriangulationVertex2D* start, TTriangulationVertex2D* end) {
    std::vector<TTriangulationVertex2D*> chain;
    // Collinear or repeated points can send the steps round a loop that meets neither start nor end; a
    // chain longer than the list repeats itself.
    TTriangulationVertex2D* current = start;
    for (std::size_t step = 0; step < list.size(); ++step) {
        TTriangulationVertex2D* next = GiftWrapNext2D(list, current, false);
        if (!next || next == start || next == end) break;
        chain.push_back(next);
        current = next;
    }
    return chain;
}

void FanTriangulate2D(std::vector<TTriangulationVertex2D*> list, std::vector<TTriangle2D>& triangles) {
    std::erase(list, nullptr);
    while (list.size() >= 3) {
        std::size_t topIndex = list.size();
        float highest = -1e8f;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i]->y > highest) {
                highest = list[i]->y;
                topIndex = i;
            }
        }
        if (topIndex == list.size()) return;
        TTriangulationVertex2D* top = list[topIndex];
        TTriangulationVertex2D* d = GiftWrapNext2D(list, top, true);
        TTriangulationVertex2D* e = GiftWrapNext2D(list, top, false);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(topIndex));
        TTriangulationVertex2D* previous = d;
        for (TTriangulationVertex2D* vertex : GiftWrapChain2D(list, d, e)) {
            triangles.push_back(TTriangle2D{top, previous, vertex, {}});
            previous = vertex;
        }
        triangles.push_back(TTriangle2D{top, previous, e, {}});
    }
}

std::int32_t DelaunayFlipEdges2D(std::vector<TTriangle2D>& triangles) {
    // A planar triangulation settles in a few passes; triangles that overlap (from degenerate input) or
    // rounding could keep undoing each other's flips, so the passes are bounded.
    std::size_t passesLeft = triangles.size() + 16;
    bool flipped = true;
    while (flipped && passesLeft > 0) {
        --passesLeft;
        flipped = false;
        for (std::size_t i = 0; i < triangles.size(); ++i)
            for (std::size_t j = i + 1; j < triangles.size(); ++j)
                if (FlipPair(triangles[i], triangles[j])) flipped = true;
    }
    for (TTriangle2D& triangle : triangles) {
        if (triangle.A && triangle.B && triangle.C)
            ComputeInverse(triangle);
        else
            triangle.inverse.fill(std::numeric_limits<float>::quiet_NaN());
    }
    return static_cast<std::int32_t>(triangles.size());
}

bool SegmentsIntersect2D(const D3DXVECTOR2& p, const D3DXVECTOR2& q, const D3DXVECTOR2& r, const D3DXVECTOR2& s) {
    const float rSide = Cross2(q - p, r - p), sSide = Cross2(q - p, s - p);
    const float pSide = Cross2(s - r, p - r), qSide = Cross2(s - r, q - r);
    if (rSide * sSide > 0.0f || pSide * qSide > 0.0f) return false;
    if (rSide != 0.0f || sSide != 0.0f || pSide != 0.0f || qSide != 0.0f) return true;
    // All four on one line (or a segment of no length on the other's line): the side tests cannot tell
    // overlapping segments from ones far apart, so compare their extents along the line.
    D3DXVECTOR2 axis = q - p;
    if (Dot2(axis, axis) == 0.0f) axis = s - r;
    if (Dot2(axis, axis) == 0.0f) return p == r;
    const float p0 = 0.0f, p1 = Dot2(q - p, axis);
    const float r0 = Dot2(r - p, axis), r1 = Dot2(s - p, axis);
    return std::max(std::min(p0, p1), std::min(r0, r1)) <= std::min(std::max(p0, p1), std::max(r0, r1));
}

void TriangulateSelfTest2D() {
    TTriangulationVertex2D vertices[3] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {1, 0, 0, 0}};
    std::vector<TTriangle2D> triangles;
    FanTriangulate2D({&vertices[0], &vertices[1], &vertices[2]}, triangles);
    DelaunayFlipEdges2D(triangles);
}
