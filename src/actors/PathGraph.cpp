#include "actors/PathGraph.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <memory>

#include "core/Check.h"
#include "core/ConfigParser.h"
#include "core/DirLoader.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "core/StringUtils.h"
#include "game/Game.h"
#include "scene/EngInterface.h"
#include "scene/Geometry2D.h"

namespace {

// One counter for every segment test of the process: a node reached by the current test carries its
// stamp, so no test has to clear the marks of the one before.
std::int32_t gSegmentTestStamp = 0;

std::int32_t NextSegmentTestStamp() {
    // Wraps as a 32-bit counter would, but never to -1, the mark of a node no test has reached.
    std::uint32_t next = static_cast<std::uint32_t>(gSegmentTestStamp) + 1u;
    if (static_cast<std::int32_t>(next) == -1) next = 0;
    gSegmentTestStamp = static_cast<std::int32_t>(next);
    return gSegmentTestStamp;
}

float PathDistance(const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    const D3DXVECTOR2 d(b.x - a.x, b.y - a.y);
    return D3DXVec2Length(&d);
}

constexpr const char* kPathConsistency = "paths consistency check failed";

// The state of one pass over the root's node sections.
class CPathFileReader {
public:
    explicit CPathFileReader(std::vector<CPathGraphNode>& nodes)
        : nodes_(nodes), numNodes_(static_cast<std::int32_t>(nodes.size())) {}

    void ReadNodeSection(const CConfigSection& section);
    std::int32_t NodeIndex() const { return nodeIndex_; }
    // The key, and its node, of the first number that was not finite; an empty key when all were.
    const std::string& NonFiniteKey() const { return nonFiniteKey_; }
    std::int32_t NonFiniteNode() const { return nonFiniteNode_; }

private:
    // The node the properties fill now; null (reported once per section) when the counter has run past
    // the node count.
    CPathGraphNode* CurrentNode();
    void BuildLinkIndex(CPathGraphNode& node) const;
    // The property's first `count` values as numbers; a value that is not finite is noted.
    template <std::size_t count>
    std::array<float, count> Numbers(const CConfigProperty& prop);

    std::vector<CPathGraphNode>& nodes_;
    const std::int32_t numNodes_;
    std::int32_t nodeIndex_ = 0;
    bool refusedInSection_ = false;
    std::string nonFiniteKey_;
    std::int32_t nonFiniteNode_ = -1;
};

template <std::size_t count>
std::array<float, count> CPathFileReader::Numbers(const CConfigProperty& prop) {
    std::array<float, count> numbers{};
    for (std::size_t i = 0; i < count; ++i) {
        numbers[i] = prop.GetValue(static_cast<std::int32_t>(i)).ToFloat();
        if (!std::isfinite(numbers[i]) && nonFiniteKey_.empty()) {
            nonFiniteKey_ = prop.name;
            nonFiniteNode_ = nodeIndex_;
        }
    }
    return numbers;
}

CPathGraphNode* CPathFileReader::CurrentNode() {
    if (nodeIndex_ < numNodes_) return &nodes_[static_cast<std::size_t>(nodeIndex_)];
    if (!refusedInSection_) {
        (SOFT_CHECK_SITE(REPORT_CRITICAL, false, "nodeIndex<numNodes", "ai")
         << "path file has more node sections than graphNodesSize (" << numNodes_ << "); the rest is ignored")
            .Verify();
        refusedInSection_ = true;
    }
    return nullptr;
}

void CPathFileReader::ReadNodeSection(const CConfigSection& section) {
    refusedInSection_ = false;
    const std::int32_t oldNodeIndex = nodeIndex_;
    // A section that starts beyond the count is refused whole.
    if (!CurrentNode()) return;

    CPathGraphLink pending;
    bool pendingTargetValid = true;  // target 0 exists: the count is at least 1 here
    std::int32_t hullsMax = 0;
    std::int32_t linksMax = 0;

    CConfigPropertyRange range = section.GetPropertyRange();
    while (CConfigProperty* prop = NextConfigProperty(range)) {
        const std::string& key = prop->name;
        if (key == "radius") {
            ++nodeIndex_;
            continue;
        }
        const bool known = key == "counter" || key == "areaId" || key == "position" || key == "hullSize" ||
                           key == "hull" || key == "hullVertex" || key == "vertex" || key == "linksSize" ||
                           key == "linkTarget" || key == "linkLen" || key == "linkWidth" || key == "linkMid";
        if (!known) continue;
        CPathGraphNode* node = CurrentNode();
        if (!node) break;
        if (key == "counter") {
            (SOFT_CHECK_SITE(REPORT_CRITICAL, node->links.size() == static_cast<std::size_t>(linksMax),
                             "graphNodes[nodeIndex]->links.size()==linksMax", "ai", 1692)
             << kPathConsistency)
                .Verify();
            (SOFT_CHECK_SITE(REPORT_CRITICAL, node->convexHull.size() == static_cast<std::size_t>(hullsMax),
                             "graphNodes[nodeIndex]->convexHull.size()==hullsMax", "ai", 1693)
             << kPathConsistency)
                .Verify();
            (SOFT_CHECK_SITE(REPORT_CRITICAL, nodeIndex_ == prop->GetValue(0).ToInt(),
                             "nodeIndex==int(prop->GetValue(0))", "ai", 1694)
             << kPathConsistency)
                .Verify();
        } else if (key == "areaId") {
            node->areaId = prop->GetValue(0).ToInt();
        } else if (key == "position") {
            const auto [x, y] = Numbers<2>(*prop);
            node->position = D3DXVECTOR2(x, y);
        } else if (key == "hullSize") {
            hullsMax = prop->GetValue(0).ToInt();
        } else if (key == "hull") {
            const auto [nx, ny, d] = Numbers<3>(*prop);
            node->convexHull.emplace_back(nx, ny, d);
        } else if (key == "hullVertex") {
            const auto [x, y] = Numbers<2>(*prop);
            node->hullVerts.emplace_back(x, y);
        } else if (key == "vertex") {
            const auto [x, y] = Numbers<2>(*prop);
            node->vertsNew.emplace_back(x, y);
        } else if (key == "linksSize") {
            linksMax = prop->GetValue(0).ToInt();
        } else if (key == "linkTarget") {
            pending.target = prop->GetValue(0).ToInt();
            pendingTargetValid = pending.target >= 0 && pending.target < numNodes_;
            // A link into nowhere would send every query off the node list; it is not stored.
            (SOFT_CHECK_SITE(REPORT_CRITICAL, pendingTargetValid, "linkTarget>=0 && linkTarget<numNodes", "ai")
             << "path file links node " << nodeIndex_ << " to node " << pending.target << ", which does not exist")
                .Verify();
        } else if (key == "linkLen") {
            pending.length = Numbers<1>(*prop)[0];
        } else if (key == "linkWidth") {
            pending.width = Numbers<1>(*prop)[0];
        } else if (key == "linkMid") {
            const auto [x, y] = Numbers<2>(*prop);
            pending.mid = D3DXVECTOR2(x, y);
            if (pendingTargetValid) node->links.push_back(pending);
        }
    }

    CPathGraphNode& node = nodes_[static_cast<std::size_t>(oldNodeIndex)];
    BuildLinkIndex(node);
    (SOFT_CHECK_SITE(REPORT_CRITICAL, node.hullVerts.empty() || node.hullVerts.size() == node.convexHull.size(),
                     "graphNodes[oldNodeIndex]->hullVerts.empty() || "
                     "graphNodes[oldNodeIndex]->hullVerts.size()==graphNodes[oldNodeIndex]->convexHull.size()",
                     "ai", 1751)
     << kPathConsistency)
        .Verify();
    (SOFT_CHECK_SITE(REPORT_CRITICAL, node.vertsNew.size() == node.linkIndex.size(),
                     "graphNodes[oldNodeIndex]->vertsNew.size()==graphNodes[oldNodeIndex]->linkIndex.size()", "ai",
                     1752)
     << kPathConsistency)
        .Verify();
    (SOFT_CHECK_SITE(REPORT_CRITICAL, oldNodeIndex + 1 == nodeIndex_, "oldNodeIndex+1==nodeIndex", "ai", 1753)
     << kPathConsistency)
        .Verify();
    (SOFT_CHECK_SITE(REPORT_CRITICAL, node.links.size() == static_cast<std::size_t>(linksMax),
                     "graphNodes[oldNodeIndex]->links.size()==linksMax", "ai", 1754)
     << kPathConsistency)
        .Verify();
    (SOFT_CHECK_SITE(REPORT_CRITICAL, node.convexHull.size() == static_cast<std::size_t>(hullsMax),
                     "graphNodes[oldNodeIndex]->convexHull.size()==hullsMax", "ai", 1755)
     << kPathConsistency)
        .Verify();
}

// Appends, per edge of the polygon, the link whose mid point lies nearest the edge's midpoint and nearer
// than kLinkMidReach; the first of equally near links wins. A node read twice (a section without
// "radius") appends again, which the length check after the section reports.
void CPathFileReader::BuildLinkIndex(CPathGraphNode& node) const {
    const std::size_t n = node.vertsNew.size();
    for (std::size_t e = 0; e < n; ++e) {
        const D3DXVECTOR2& a = node.vertsNew[e];
        const D3DXVECTOR2& b = node.vertsNew[(e + 1) % n];
        const D3DXVECTOR2 middle((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
        float best = 10000.0f;
        std::int32_t chosen = -1;
        for (std::size_t l = 0; l < node.links.size(); ++l) {
            const float d = PathDistance(node.links[l].mid, middle);
            if (d < kLinkMidReach && d < best) {
                best = d;
                chosen = static_cast<std::int32_t>(l);
            }
        }
        node.linkIndex.push_back(chosen);
    }
}

}  // namespace

bool CPathGraphNode::Contains(float x, float y) const {
    for (const D3DXVECTOR3& line : convexHull)
        if (!(line.x * x + line.y * y - line.z <= 0.0f)) return false;
    return true;
}

float CPathGraphNode::Violation(float x, float y) const {
    float worst = 0.0f;
    for (const D3DXVECTOR3& line : convexHull) {
        const float v = line.x * x + line.y * y - line.z;
        if (v > worst) worst = v;
    }
    return worst;
}

std::int32_t CPathGraphNode::EdgeLink(std::size_t edge) const {
    if (edge >= linkIndex.size()) return -1;
    const std::int32_t link = linkIndex[edge];
    return link >= 0 && static_cast<std::size_t>(link) < links.size() ? link : -1;
}

std::uint64_t CPathGraph::NextGeneration() {
    static std::uint64_t counter = 0;
    return ++counter;
}

CPathGraph::CPathGraph() : generation_(NextGeneration()) { Load(); }

void CPathGraph::Load() {
    const std::string mission = gGame ? gGame->missionLoaded : std::string();
    std::string directory, base, extension;
    SplitPath(mission, directory, base, extension);
    DebugPrintf("Loading paths: %s.ai\n", base.c_str());
    CDirLoader* loader = ei.dirLoader;
    CFileHandle fh;
    if (loader && !base.empty()) fh = loader->FindFile(base + ".ai");
    if (!SOFT_CHECK_SITE(REPORT_TRIVIAL, fh.Valid(), "fh.Valid()", "ai", 1596).Ok()) return;
    void* raw = nullptr;
    const std::int32_t length = LoadFileIntoMemory(loader, &raw, true, INT_MAX, 0, fh);
    std::unique_ptr<std::uint8_t[]> owned(static_cast<std::uint8_t*>(raw));
    if (length < 0 || !owned) return;
    // A parse error names the path file itself: the mission's script is not where the error is.
    LoadText(reinterpret_cast<const char*>(owned.get()), base + ".ai");
}

void CPathGraph::LoadText(const char* text, const std::string& fileName) {
    std::unique_ptr<CConfigSection, void (*)(CConfigSection*)> root(nullptr, &DeleteConfigSection);
    try {
        root.reset(ParseConfig(text));
    } catch (CConfigParseError& error) {
        DebugPrintf("parsing failed");
        error.fileName = fileName;
        throw;
    }
    graphNodes.clear();
    generation_ = NextGeneration();
    if (!root) return;
    const CConfigProperty* sizeProperty = root->FindProperty("graphNodesSize");
    if (!SOFT_CHECK_SITE(REPORT_CRITICAL, sizeProperty != nullptr, "nodeSize", "ai", 1625).Ok()) return;
    const std::int32_t numNodes = sizeProperty->GetValue(0).ToInt();
    DebugPrintf("numNodes: %i\n", numNodes);
    if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, numNodes >= 0 && numNodes <= kMaxPathGraphNodes,
                          "numNodes>=0 && numNodes<=65535", "ai")
          << "path file's graphNodesSize " << numNodes << " is out of range")
             .Ok())
        return;
    graphNodes.reserve(static_cast<std::size_t>(numNodes));
    for (std::int32_t i = 0; i < numNodes; ++i) graphNodes.emplace_back(i);

    CPathFileReader reader(graphNodes);
    CConfigSectionRange sections = root->GetChildRange();
    while (const CConfigSection* section = NextConfigSection(sections)) {
        // "debugPoints" sections are accepted and ignored, as is anything else but a node.
        if (section->name == "node") reader.ReadNodeSection(*section);
    }
    (SOFT_CHECK_SITE(REPORT_CRITICAL, reader.NodeIndex() == numNodes, "nodeIndex==numNodes", "ai", 1760)
     << kPathConsistency)
        .Verify();
    // A wall or a portal somewhere at nan would make every query over it answer at random: such a graph
    // is not used at all, and the ships steer straight at their targets as without a path file.
    if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, reader.NonFiniteKey().empty(), "std::isfinite(value)", "ai")
          << "path file " << fileName << ": " << reader.NonFiniteKey() << " of node " << reader.NonFiniteNode()
          << " is not a finite number; the path graph is not used")
             .Ok()) {
        graphNodes.clear();
        return;
    }
    DebugPrintf("ok\n");
}

std::int32_t CPathGraph::FindNodeContaining(const D3DXVECTOR2& point, std::int32_t hint) const {
    const std::size_t n = graphNodes.size();
    if (n == 0) return -1;
    const std::size_t first = hint < 0 ? 0 : static_cast<std::size_t>(hint) % n;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t index = (first + i) % n;
        if (graphNodes[index].Contains(point.x, point.y)) return static_cast<std::int32_t>(index);
    }
    std::size_t best = first;
    float bestViolation = graphNodes[first].Violation(point.x, point.y);
    for (std::size_t i = 1; i < n; ++i) {
        const std::size_t index = (first + i) % n;
        const float v = graphNodes[index].Violation(point.x, point.y);
        if (v < bestViolation) {
            bestViolation = v;
            best = index;
        }
    }
    return static_cast<std::int32_t>(best);
}

void CPathGraph::FindPath(std::int32_t start, CPathRoute& route, std::int32_t goal, const D3DXVECTOR2& startPoint,
                          const D3DXVECTOR2& goalPoint) {
    const auto n = static_cast<std::int32_t>(graphNodes.size());
    if (start < 0 || start >= n || goal < 0 || goal >= n) return;
    if (start == goal) {
        route.nodeId.assign(1, static_cast<std::uint16_t>(start));
        route.length = 0.0f;
        return;
    }
    if (graphNodes[static_cast<std::size_t>(start)].areaId != graphNodes[static_cast<std::size_t>(goal)].areaId) {
        route.nodeId.clear();
        route.length = -1.0f;
        return;
    }

    // A candidate is a step from a closed node to an open one. It names the closed node by its entry in
    // `reached`, which links each closed node to the one it was reached from, so a candidate costs the
    // same whatever the length of its route: the search holds at most one candidate per link and one
    // entry per node.
    struct TReached {
        std::uint16_t node;
        std::int32_t parent;  // entry in `reached`; -1 for the start
    };
    struct TCandidate {
        std::int32_t parent;  // entry in `reached` of the node the step leaves
        std::int32_t frontier;
        float g;
        float f;
    };
    auto estimate = [&](std::int32_t node) {
        return PathDistance(graphNodes[static_cast<std::size_t>(node)].position, goalPoint);
    };
    std::vector<std::uint8_t> closed(graphNodes.size(), 0);
    closed[static_cast<std::size_t>(start)] = 1;
    std::vector<TReached> reached;
    reached.push_back({static_cast<std::uint16_t>(start), -1});
    std::vector<TCandidate> candidates;
    for (const CPathGraphLink& link : graphNodes[static_cast<std::size_t>(start)].links) {
        if (link.target < 0 || link.target >= n) continue;
        // The first step is measured from where the ship is, not along the link.
        const float g = PathDistance(startPoint, graphNodes[static_cast<std::size_t>(link.target)].position);
        candidates.push_back({0, link.target, g, g + estimate(link.target)});
    }

    for (;;) {
        // Candidates into closed nodes go, the rest keep their order (ties go to the earlier one), and the
        // cheapest is picked, in one pass. "None picked yet" is a value no index can take.
        constexpr std::size_t kNone = static_cast<std::size_t>(-1);
        std::size_t picked = kNone;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (closed[static_cast<std::size_t>(candidates[i].frontier)]) continue;
            if (kept != i) candidates[kept] = candidates[i];
            if (picked == kNone || candidates[kept].f < candidates[picked].f) picked = kept;
            ++kept;
        }
        candidates.resize(kept);
        if (picked == kNone) return;  // nothing reachable: the route stays as the caller left it

        const TCandidate current = candidates[picked];
        const std::int32_t node = current.frontier;
        closed[static_cast<std::size_t>(node)] = 1;
        const auto here = static_cast<std::int32_t>(reached.size());
        reached.push_back({static_cast<std::uint16_t>(node), current.parent});
        if (node == goal) {
            route.nodeId.clear();
            for (std::int32_t at = here; at >= 0; at = reached[static_cast<std::size_t>(at)].parent)
                route.nodeId.push_back(reached[static_cast<std::size_t>(at)].node);
            std::reverse(route.nodeId.begin(), route.nodeId.end());
            route.length = current.g;
            return;
        }

        // The picked candidate's slot takes the first new step, the others join at the end.
        bool replaced = false;
        for (const CPathGraphLink& link : graphNodes[static_cast<std::size_t>(node)].links) {
            if (link.target < 0 || link.target >= n || closed[static_cast<std::size_t>(link.target)]) continue;
            const float g = current.g + link.length;
            const TCandidate next{here, link.target, g, g + estimate(link.target)};
            if (!replaced) {
                candidates[picked] = next;
                replaced = true;
            } else {
                candidates.push_back(next);
            }
        }
        if (!replaced) candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(picked));
    }
}

bool CPathGraph::IsSegmentClear(float radius, float x0, float y0, float x1, float y1) {
    const D3DXVECTOR2 a(x0, y0);
    const D3DXVECTOR2 b(x1, y1);
    const std::int32_t startNode = FindNodeContaining(a, 0);
    if (startNode < 0) return false;

    const D3DXVECTOR2 dirAB = b - a;
    const float lenSqAB = D3DXVec2LengthSq(&dirAB);
    D3DXVECTOR2 nAB(-dirAB.y, dirAB.x);
    if (lenSqAB > 0.0f) nAB /= std::sqrt(lenSqAB);

    const std::int32_t stamp = NextSegmentTestStamp();
    graphNodes[static_cast<std::size_t>(startNode)].visitStamp = stamp;
    std::vector<std::int32_t>& stack = segmentStack_;
    stack.assign(1, startNode);
    // The flood passes exactly the portals that the thickened segment touches; the first wall it
    // touches on the way ends the test.
    while (!stack.empty()) {
        const CPathGraphNode& node = graphNodes[static_cast<std::size_t>(stack.back())];
        stack.pop_back();
        const std::size_t corners = node.vertsNew.size();
        for (std::size_t e = 0; e < corners; ++e) {
            const std::int32_t link = node.EdgeLink(e);
            const std::int32_t target = link >= 0 ? node.links[static_cast<std::size_t>(link)].target : -1;
            if (target >= 0 && graphNodes[static_cast<std::size_t>(target)].visitStamp == stamp) continue;
            const D3DXVECTOR2& e0 = node.vertsNew[e];
            const D3DXVECTOR2& e1 = node.vertsNew[(e + 1) % corners];
            const D3DXVECTOR2 dirE = e1 - e0;
            const float lenSqE = D3DXVec2LengthSq(&dirE);
            D3DXVECTOR2 nE(-dirE.y, dirE.x);
            if (lenSqE > 0.0f) nE /= std::sqrt(lenSqE);
            if (!SegmentsWithinDistance(dirAB, a, b, e0, e1, nAB, lenSqAB, dirE, nE, lenSqE, radius)) continue;
            if (target < 0) return false;
            graphNodes[static_cast<std::size_t>(target)].visitStamp = stamp;
            stack.push_back(target);
        }
    }
    return true;
}
