/*
 * Waypoint first drops a route built on another generation of the graph, then looks up the node
 * holding the ship and the node holding the target, each lookup given the cached route's start or
 * end node, or 0 without a route. When both lie in nodes and differ, Reuse trims or re-enters the
 * cached node list, and only when it fails does Search ask the graph for a new route and rebuild
 * the points from link mid points. The last point is then set to the target's current position.
 * pointIndex moves forward one point per call, and only when the segment to the next point is
 * clear for the ship's radius.
 */
#include "actors/AIPath.h"

#include <algorithm>

#include "actors/PathGraph.h"
#include "core/Check.h"

namespace {

// The bits above the low 16 are ignored in every comparison, so 0x00030005 and 0x00000005 both
// name node 5.
std::int32_t NodeOf(std::int32_t id) { return id & 0xFFFF; }

// Drops z, because the graph lookups and route searches work on the x-y plane alone.
D3DXVECTOR2 Flat(const D3DXVECTOR3& v) { return D3DXVECTOR2(v.x, v.y); }

}  // namespace

void CAIPath::Release() {
    if (--refCount_ <= 0) delete this;
}

void CAIPath::FollowGraph(const CPathGraph& graph) {
    // On a new generation the cleared nodeId makes the next Reuse return false, so Search builds
    // the route again.
    if (graph.Generation() == graphGeneration_) return;
    graphGeneration_ = graph.Generation();
    nodeId.clear();
    points.clear();
    pointIndex = 0;
}

bool CAIPath::Reuse(std::int32_t a, std::int32_t d, const D3DXVECTOR3& target) {
    if (nodeId.empty()) return false;
    // The route already starts at the ship's node and ends at the target's, so it and pointIndex
    // stay as they are.
    if (NodeOf(nodeId.front()) == a && NodeOf(nodeId.back()) == d) return true;
    const auto isNode = [](std::int32_t n) { return [n](std::int32_t id) { return NodeOf(id) == n; }; };
    const auto i = std::find_if(nodeId.begin(), nodeId.end(), isNode(a));
    if (i == nodeId.end()) return false;
    // d is looked for only after a. Example: nodeId 3,7,9,4 with a=7 and d=9 gives first 1 and
    // last 2; nodeId becomes 3,7,9, points keeps at most 2 entries plus the target, and pointIndex
    // is raised to at least 1.
    const auto j = std::find_if(i + 1, nodeId.end(), isNode(d));
    if (j == nodeId.end()) return false;
    const auto first = static_cast<std::int32_t>(i - nodeId.begin());
    const auto last = static_cast<std::size_t>(j - nodeId.begin());
    if (last + 1 != nodeId.size()) {
        // The target came nearer along the route: the route ends in its node, the points with it.
        nodeId.resize(last + 1);
        // The min keeps a points list that is already shorter than nodeId from growing.
        points.resize(std::min(points.size(), last));
        points.emplace_back(target.x, target.y);
        if (static_cast<std::size_t>(pointIndex) >= points.size())
            pointIndex = static_cast<std::int32_t>(points.size()) - 1;
    }
    // The ship may have sailed past points it never steered at; it goes on from its own node.
    if (pointIndex < first) pointIndex = first;
    return true;
}

bool CAIPath::Search(CPathGraph& graph, std::int32_t a, std::int32_t d, const D3DXVECTOR3& from,
                     const D3DXVECTOR3& target) {
    CPathRoute route;
    route.length = -1.0f;
    graph.FindPath(a, route, d, Flat(from), Flat(target));
    // length starts at -1, so a search that writes no length, a zero length or NaN counts as no
    // route.
    if (!(route.length > 0.0f)) return false;
    (SOFT_CHECK_SITE(REPORT_CRITICAL, route.nodeId.size() > 1, "path0.nodeId.size()>1", "controller", 324)
     << "a route between two nodes holds " << route.nodeId.size() << " node(s)")
        .Verify();
    nodeId.assign(route.nodeId.begin(), route.nodeId.end());
    points.clear();
    // Each consecutive node pair adds the mid point of the link from the earlier node to the later
    // one; a node index outside the graph or a pair without that link adds nothing.
    for (std::size_t k = 0; k + 1 < nodeId.size(); ++k) {
        const std::size_t earlier = static_cast<std::size_t>(NodeOf(nodeId[k]));
        const std::int32_t to = NodeOf(nodeId[k + 1]);
        if (earlier >= graph.NodeCount()) continue;
        const auto& links = graph.Node(earlier).links;
        const auto link =
            std::find_if(links.begin(), links.end(), [to](const CPathGraphLink& l) { return l.target == to; });
        if (link != links.end()) points.push_back(link->mid);
    }
    points.emplace_back(target.x, target.y);
    pointIndex = 0;
    return true;
}

bool CAIPath::Waypoint(CPathGraph* graph, float radius, D3DXVECTOR3& out, const D3DXVECTOR3& from,
                       const D3DXVECTOR3& target) {
    const D3DXVECTOR3 goal = target;
    if (!graph) {
        out = goal;
        return true;
    }
    FollowGraph(*graph);
    const std::int32_t a = graph->FindNodeContaining(Flat(from), nodeId.empty() ? 0 : NodeOf(nodeId.front()));
    if (a == -1) {
        out = goal;
        return true;
    }
    const std::int32_t d = graph->FindNodeContaining(Flat(goal), nodeId.empty() ? 0 : NodeOf(nodeId.back()));
    // The ship and the target share one node, so it can steer straight at the target.
    if (d == -1 || d == a) {
        out = goal;
        return true;
    }
    // Search runs only when Reuse fails. When it finds nothing, the cached route is left as it
    // was, out gets the ship's own position and the next call tries again.
    if (!Reuse(a, d, goal) && !Search(*graph, a, d, from, goal)) {
        out = from;
        return false;
    }
    // The target may have moved since the route was built.
    if (points.empty()) points.emplace_back();
    points.back() = D3DXVECTOR2(goal.x, goal.y);
    // Reuse or an empty cache can leave pointIndex outside the list, so it is brought back to a
    // valid point.
    pointIndex = std::clamp(pointIndex, 0, static_cast<std::int32_t>(points.size()) - 1);
    const auto next = static_cast<std::size_t>(pointIndex) + 1;
    // It advances by at most one point per call, and only when the straight segment from the ship
    // to the next point is clear for its radius; otherwise it keeps steering at the current point.
    if (next < points.size() && graph->IsSegmentClear(radius, from.x, from.y, points[next].x, points[next].y))
        ++pointIndex;
    const D3DXVECTOR2& point = points[static_cast<std::size_t>(pointIndex)];
    out = D3DXVECTOR3(point.x, point.y, goal.z);
    // z always comes from the goal, so the answer is true once the chosen point's x and y are the
    // target's, as on the last point.
    return out.x == goal.x && out.y == goal.y && out.z == goal.z;
}
