#include "actors/PathGraph.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>

#include "actors/PathFiles.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"

namespace {

using actortest::ReadPathFile;

bool Logged(const CLogCapture& log, const std::string& text) { return log.Joined().find(text) != std::string::npos; }

// A graph read from one of the fixtures beside this test.
struct LoadedGraph {
    explicit LoadedGraph(const char* file) { graph.LoadText(ReadPathFile(file).c_str(), file); }
    CPathGraph graph{CPathGraph::TEmpty{}};
};

// A route the caller prepared with a marker, so a search that must leave it alone can be seen to.
CPathRoute MarkedRoute() {
    CPathRoute route;
    route.nodeId = {7};
    route.length = 42.0f;
    return route;
}

// Nodes with positions and links only (no hulls), for the route search.
struct TLink {
    std::int32_t from, to;
    float length;
};
void BuildGraph(CPathGraph& graph, std::initializer_list<std::array<float, 3>> nodes,
                std::initializer_list<TLink> links) {
    for (const auto& n : nodes) {
        CPathGraphNode node(static_cast<std::int32_t>(graph.graphNodes.size()));
        node.areaId = static_cast<std::int32_t>(n[0]);
        node.position = D3DXVECTOR2(n[1], n[2]);
        graph.graphNodes.push_back(node);
    }
    for (const TLink& l : links) {
        CPathGraphLink link;
        link.target = l.to;
        link.length = l.length;
        graph.graphNodes[static_cast<std::size_t>(l.from)].links.push_back(link);
    }
}

}  // namespace

TEST(PathGraphFile, SquaresLoadWithTheirHullsPolygonsAndLinkIndices) {
    CLogCapture log;
    LoadedGraph g("squares.ai");
    ASSERT_EQ(g.graph.NodeCount(), 3u);
    const CPathGraphNode& first = g.graph.Node(0);
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(first.areaId, 1);
    EXPECT_EQ(first.convexHull.size(), 4u);
    EXPECT_EQ(first.hullVerts.size(), 4u);
    ASSERT_EQ(first.links.size(), 1u);
    EXPECT_EQ(first.links[0].target, 1);
    EXPECT_FLOAT_EQ(first.links[0].width, 100.0f);
    // Only the right edge (from corner 1 to corner 2) is a portal.
    EXPECT_EQ(first.linkIndex, (std::vector<std::int32_t>{-1, 0, -1, -1}));
    EXPECT_EQ(g.graph.Node(1).linkIndex, (std::vector<std::int32_t>{-1, -1, -1, 0}));
    EXPECT_EQ(g.graph.Node(2).areaId, 2);
    EXPECT_EQ(g.graph.Node(2).visitStamp, -1);
    EXPECT_FALSE(Logged(log, "failed")) << log.Joined();
}

TEST(PathGraphFile, EdgesTakeTheFirstOfEquallyNearLinkMidsAndNoneAtTenOrMore) {
    LoadedGraph g("mids.ai");
    ASSERT_EQ(g.graph.NodeCount(), 3u);
    const CPathGraphNode& node = g.graph.Node(0);
    ASSERT_EQ(node.links.size(), 4u);
    // Bottom: nothing near; right: links 0 and 1 both 3 away, the first wins; top: link 2 exactly 10
    // away does not count; left: link 3 at 9.5 does.
    EXPECT_EQ(node.linkIndex, (std::vector<std::int32_t>{-1, 0, -1, 3}));
    // A link that leaves out a key inherits it from the link before it in the section.
    EXPECT_EQ(node.links[2].target, 2);
    EXPECT_FLOAT_EQ(node.links[3].length, 10.0f);
}

TEST(PathGraphFile, ANodeWithoutRadiusIsFilledAgainByTheNextSectionAndReported) {
    CLogCapture log;
    LoadedGraph g("noradius.ai");
    ASSERT_EQ(g.graph.NodeCount(), 2u);
    // The second section landed on node 0; node 1 was never filled.
    EXPECT_EQ(g.graph.Node(0).areaId, 7);
    EXPECT_FLOAT_EQ(g.graph.Node(0).position.x, 150.0f);
    EXPECT_EQ(g.graph.Node(1).areaId, 0);
    EXPECT_TRUE(g.graph.Node(1).links.empty());
    for (const char* site : {"'oldNodeIndex+1==nodeIndex' failed in 'ai', line: 1753",
                             "'graphNodes[nodeIndex]->links.size()==linksMax' failed in 'ai', line: 1692",
                             "'nodeIndex==int(prop->GetValue(0))' failed in 'ai', line: 1694",
                             "'graphNodes[oldNodeIndex]->links.size()==linksMax' failed in 'ai', line: 1754",
                             "'nodeIndex==numNodes' failed in 'ai', line: 1760"})
        EXPECT_TRUE(Logged(log, site)) << site << "\n" << log.Joined();
    EXPECT_TRUE(Logged(log, "paths consistency check failed"));
}

TEST(PathGraphFile, ASyntaxErrorThrowsWithTheGivenFileNameAndKeepsTheGraph) {
    LoadedGraph g("squares.ai");
    try {
        g.graph.LoadText("graphNodesSize = 1\nnode {\n", "missions\\m01.sc");
        FAIL() << "no parse error";
    } catch (const CConfigParseError& error) {
        EXPECT_EQ(error.fileName, "missions\\m01.sc");
    }
    EXPECT_EQ(g.graph.NodeCount(), 3u);
}

// Untrusted counts and indices: each is refused with a report, the rest of the file is kept, and the
// queries answer for what was kept without reading outside it.
TEST(PathGraphFile, RefusesCountsAndIndicesOutsideTheGraph) {
    const std::string twoNodes =
        "graphNodesSize = 2\n"
        "node {\n counter = 0\n areaId = 1\n position = 50 50\n hull = 1 0 100\n"
        " vertex = 0 0\n vertex = 100 0\n vertex = 100 100\n vertex = 0 100\n"
        " linksSize = 2\n linkTarget = 5\n linkMid = 100 50\n linkTarget = 1\n"
        " linkLen = 3\n linkMid = 100 50\n radius = 1\n}\n"
        "node {\n counter = 1\n areaId = 1\n position = 150 50\n hull = -1 0 -100\n"
        " radius = 1\n}\n";
    // The two nodes with one number (the only one that is not finite) written in.
    const auto withNumber = [&](const std::string& from, const std::string& to) {
        return std::string(twoNodes).replace(twoNodes.find(from), from.size(), to);
    };
    const auto notFinite = [](const char* key) {
        return std::string("path file m.ai: ") + key + " of node 0 is not a finite number; the path graph is not used";
    };
    const struct {
        const char* name;
        std::string text;
        std::size_t nodes;
        std::string report;
    } cases[] = {
        {"negative count", "graphNodesSize = -1\nnode {\n counter = 0\n radius = 1\n}\n", 0,
         "'numNodes>=0 && numNodes<=65535' failed in 'ai'"},
        {"count above 65535", "graphNodesSize = 70000\n", 0, "'numNodes>=0 && numNodes<=65535' failed in 'ai'"},
        {"missing count", "node {\n radius = 1\n}\n", 0, "'nodeSize' failed in 'ai', line: 1625"},
        {"link to node 5 of two", twoNodes, 2, "'linkTarget>=0 && linkTarget<numNodes' failed in 'ai'"},
        {"third node section of two",
         twoNodes + "node {\n counter = 2\n areaId = 9\n position = 5000 5000\n hull = 1 0 -9999\n radius = 1\n}\n", 2,
         "'nodeIndex<numNodes' failed in 'ai'"},
        // A number that is not finite leaves no graph at all: the ships then steer straight.
        {"a link length of inf", withNumber("linkLen = 3", "linkLen = inf"), 0, notFinite("linkLen")},
        {"a link width of nan", withNumber(" linkLen = 3\n", " linkLen = 3\n linkWidth = nan\n"), 0,
         notFinite("linkWidth")},
        {"a link middle of inf", withNumber("linkMid = 100 50\n radius", "linkMid = inf 50\n radius"), 0,
         notFinite("linkMid")},
        {"a position of nan", withNumber("position = 50 50", "position = 50 nan"), 0, notFinite("position")},
        {"a hull distance of inf", withNumber("hull = 1 0 100", "hull = 1 0 inf"), 0, notFinite("hull")},
        {"a hull vertex of nan", withNumber(" vertex = 0 0\n", " hullVertex = 0 nan\n vertex = 0 0\n"), 0,
         notFinite("hullVertex")},
        {"a vertex of inf", withNumber("vertex = 100 0", "vertex = 100 inf"), 0, notFinite("vertex")},
        {"all numbers nan",
         "graphNodesSize = 1\nnode {\n counter = 0\n areaId = 1\n position = nan nan\n hullSize = 1\n"
         " hull = nan nan nan\n vertex = nan nan\n linksSize = 1\n linkTarget = 0\n linkLen = nan\n"
         " linkMid = nan nan\n radius = nan\n}\n",
         0, "path file m.ai: position of node 0 is not a finite number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLogCapture log;
        CPathGraph graph{CPathGraph::TEmpty{}};
        graph.LoadText(c.text.c_str(), "m.ai");
        ASSERT_EQ(graph.NodeCount(), c.nodes);
        EXPECT_TRUE(Logged(log, c.report)) << log.Joined();
        const std::int32_t found = graph.FindNodeContaining(D3DXVECTOR2(5000.0f, 5000.0f), 1);
        EXPECT_EQ(found, c.nodes == 0 ? -1 : 1);
        CPathRoute route = MarkedRoute();
        graph.FindPath(0, route, 1, D3DXVECTOR2(50, 50), D3DXVECTOR2(150, 50));
        if (c.nodes == 0) {
            EXPECT_EQ(route.nodeId, (std::vector<std::uint16_t>{7}));
            EXPECT_FALSE(graph.IsSegmentClear(0.0f, 10.0f, 10.0f, 20.0f, 20.0f));
            continue;
        }
        // Node 0 kept its good link and lost the one into nowhere; the third section left nothing behind.
        ASSERT_EQ(graph.Node(0).links.size(), 1u);
        EXPECT_EQ(graph.Node(0).links[0].target, 1);
        EXPECT_EQ(graph.Node(0).linkIndex, (std::vector<std::int32_t>{-1, 0, -1, -1}));
        EXPECT_EQ(route.nodeId, (std::vector<std::uint16_t>{0, 1}));
        EXPECT_TRUE(graph.IsSegmentClear(1.0f, 50.0f, 50.0f, 150.0f, 50.0f));
    }
}

TEST(PathGraphFile, WithoutAMissionFileTheGraphIsEmptyAndAnswersNo) {
    CLogCapture log;
    CPathGraph graph;
    EXPECT_EQ(graph.NodeCount(), 0u);
    EXPECT_TRUE(Logged(log, "'fh.Valid()' failed in 'ai', line: 1596")) << log.Joined();
    EXPECT_EQ(graph.FindNodeContaining(D3DXVECTOR2(0, 0), 0), -1);
    EXPECT_FALSE(graph.IsSegmentClear(5.0f, 0.0f, 0.0f, 1.0f, 1.0f));
    CPathRoute route = MarkedRoute();
    graph.FindPath(-1, route, -1, D3DXVECTOR2(0, 0), D3DXVECTOR2(0, 0));
    EXPECT_EQ(route.nodeId, (std::vector<std::uint16_t>{7}));
    EXPECT_FLOAT_EQ(route.length, 42.0f);
}

TEST(PathGraphQueries, FindNodeContainingPrefersContainmentThenLeastViolationFromTheHint) {
    LoadedGraph g("squares.ai");
    const struct {
        float x, y;
        std::int32_t hint, expected;
    } cases[] = {
        {50, 50, 0, 0},   {150, 50, 0, 1}, {350, 50, 1, 2},
        {100, 50, 0, 0},  {100, 50, 1, 1},  // on the shared edge both contain it: the hint decides
        {250, 50, 0, 1},  {250, 50, 2, 2},  // 50 outside nodes 1 and 2 alike: the first from the hint
        {250, 50, -3, 1}, {250, 50, 5, 2},  // a negative hint counts as 0; a large one wraps
        {120, -30, 2, 0},  // 30 outside nodes 0 and 1, 180 outside node 2: only a strictly smaller one replaces
    };
    for (const auto& c : cases)
        EXPECT_EQ(g.graph.FindNodeContaining(D3DXVECTOR2(c.x, c.y), c.hint), c.expected)
            << "(" << c.x << ", " << c.y << ") hint " << c.hint;
}

TEST(PathGraphQueries, FindPathRoutesWithinAnAreaAndLeavesTheRouteAloneWithoutOne) {
    LoadedGraph g("squares.ai");
    CPathRoute route = MarkedRoute();
    // Start and goal in one node: a one-node route before any other test.
    g.graph.FindPath(2, route, 2, D3DXVECTOR2(350, 50), D3DXVECTOR2(360, 60));
    EXPECT_EQ(route.nodeId, (std::vector<std::uint16_t>{2}));
    EXPECT_FLOAT_EQ(route.length, 0.0f);

    route = MarkedRoute();
    g.graph.FindPath(0, route, 2, D3DXVECTOR2(50, 50), D3DXVECTOR2(350, 50));
    EXPECT_TRUE(route.nodeId.empty());
    EXPECT_FLOAT_EQ(route.length, -1.0f);

    // The first step costs the straight way from the start point to the neighbour's position, not the
    // link's length (100).
    route = MarkedRoute();
    g.graph.FindPath(0, route, 1, D3DXVECTOR2(10, 50), D3DXVECTOR2(190, 50));
    EXPECT_EQ(route.nodeId, (std::vector<std::uint16_t>{0, 1}));
    EXPECT_FLOAT_EQ(route.length, 140.0f);

    for (std::int32_t bad : {-1, 3, 65535}) {
        route = MarkedRoute();
        g.graph.FindPath(bad, route, 1, D3DXVECTOR2(10, 50), D3DXVECTOR2(190, 50));
        g.graph.FindPath(0, route, bad, D3DXVECTOR2(10, 50), D3DXVECTOR2(190, 50));
        EXPECT_EQ(route.nodeId, (std::vector<std::uint16_t>{7})) << bad;
        EXPECT_FLOAT_EQ(route.length, 42.0f);
    }
}

TEST(PathGraphQueries, FindPathCostsLaterStepsByLinkLengthAndKeepsSearchingForTheCheaperRoute) {
    // A chain 0 - 1 - 2: the first step is measured (140), the second costs its link (33).
    CPathGraph chain{CPathGraph::TEmpty{}};
    BuildGraph(chain, {{{1, 50, 50}}, {{1, 150, 50}}, {{1, 250, 50}}},
               {{0, 1, 999}, {1, 0, 999}, {1, 2, 33}, {2, 1, 33}});
    CPathRoute route = MarkedRoute();
    chain.FindPath(0, route, 2, D3DXVECTOR2(10, 50), D3DXVECTOR2(260, 50));
    EXPECT_EQ(route.nodeId, (std::vector<std::uint16_t>{0, 1, 2}));
    EXPECT_FLOAT_EQ(route.length, 173.0f);

    // A diamond: the way through node 2 looks best first, but its last link is long; the search goes on
    // through node 1 and closes the goal from there.
    CPathGraph diamond{CPathGraph::TEmpty{}};
    BuildGraph(diamond, {{{1, 0, 0}}, {{1, 100, 100}}, {{1, 100, -10}}, {{1, 200, 0}}},
               {{0, 1, 1}, {0, 2, 1}, {1, 3, 100}, {2, 3, 500}});
    route = MarkedRoute();
    diamond.FindPath(0, route, 3, D3DXVECTOR2(0, 0), D3DXVECTOR2(200, 0));
    EXPECT_EQ(route.nodeId, (std::vector<std::uint16_t>{0, 1, 3}));
    EXPECT_NEAR(route.length, std::sqrt(20000.0f) + 100.0f, 1e-3f);

    // Node 2 is first met straight from node 0, then more cheaply through node 1, which closes it: the
    // older candidate for node 2, still ahead in the list, is dropped on the next scan.
    CPathGraph reopened{CPathGraph::TEmpty{}};
    BuildGraph(reopened, {{{1, 0, 0}}, {{1, 50, 0}}, {{1, 100, 50}}, {{1, 300, 0}}},
               {{0, 2, 1}, {0, 1, 1}, {1, 2, 10}, {2, 3, 100}});
    route = MarkedRoute();
    reopened.FindPath(0, route, 3, D3DXVECTOR2(0, 0), D3DXVECTOR2(300, 0));
    EXPECT_EQ(route.nodeId, (std::vector<std::uint16_t>{0, 1, 2, 3}));
    EXPECT_FLOAT_EQ(route.length, 160.0f);

    // Same area, no way there: the caller's route stays as it was.
    CPathGraph apart{CPathGraph::TEmpty{}};
    BuildGraph(apart, {{{1, 0, 0}}, {{1, 100, 0}}, {{1, 200, 0}}}, {{0, 1, 5}, {1, 0, 5}});
    route = MarkedRoute();
    apart.FindPath(0, route, 2, D3DXVECTOR2(0, 0), D3DXVECTOR2(200, 0));
    EXPECT_EQ(route.nodeId, (std::vector<std::uint16_t>{7}));
    EXPECT_FLOAT_EQ(route.length, 42.0f);
}

// The route search as first written, each candidate carrying a copy of its route: the routes and lengths
// the search must keep, ties included.
CPathRoute CopyingSearch(const CPathGraph& graph, std::int32_t start, std::int32_t goal, D3DXVECTOR2 from,
                         D3DXVECTOR2 to) {
    struct Candidate {
        std::vector<std::uint16_t> path;
        std::int32_t frontier;
        float g, f;
    };
    auto distance = [](D3DXVECTOR2 a, D3DXVECTOR2 b) { return std::hypot(b.x - a.x, b.y - a.y); };
    auto estimate = [&](std::int32_t n) { return distance(graph.Node(static_cast<std::size_t>(n)).position, to); };
    CPathRoute route;
    if (start == goal) return {{static_cast<std::uint16_t>(start)}, 0.0f};
    std::vector<std::uint8_t> closed(graph.NodeCount(), 0);
    closed[static_cast<std::size_t>(start)] = 1;
    std::vector<Candidate> open;
    for (const CPathGraphLink& link : graph.Node(static_cast<std::size_t>(start)).links) {
        const float g = distance(from, graph.Node(static_cast<std::size_t>(link.target)).position);
        open.push_back({{static_cast<std::uint16_t>(start)}, link.target, g, g + estimate(link.target)});
    }
    for (;;) {
        constexpr std::size_t kNone = static_cast<std::size_t>(-1);
        std::size_t picked = kNone;
        for (std::size_t i = 0; i < open.size();) {
            if (closed[static_cast<std::size_t>(open[i].frontier)]) {
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            if (picked == kNone || open[i].f < open[picked].f) picked = i;
            ++i;
        }
        if (picked == kNone) return route;
        Candidate current = open[picked];
        closed[static_cast<std::size_t>(current.frontier)] = 1;
        current.path.push_back(static_cast<std::uint16_t>(current.frontier));
        if (current.frontier == goal) return {current.path, current.g};
        bool replaced = false;
        for (const CPathGraphLink& link : graph.Node(static_cast<std::size_t>(current.frontier)).links) {
            if (closed[static_cast<std::size_t>(link.target)]) continue;
            const float g = current.g + link.length;
            Candidate next{current.path, link.target, g, g + estimate(link.target)};
            if (!replaced) {
                open[picked] = next;
                replaced = true;
            } else {
                open.push_back(next);
            }
        }
        if (!replaced) open.erase(open.begin() + static_cast<std::ptrdiff_t>(picked));
    }
}

TEST(PathGraphQueries, FindPathFindsTheRoutesOfTheCopyingSearchTiesIncluded) {
    // Small graphs on a coarse grid with whole link lengths, so equal costs are common and the order in
    // which candidates are kept decides between routes of one length.
    std::mt19937 random(69);
    for (int graphIndex = 0; graphIndex < 300; ++graphIndex) {
        const int nodes = 2 + static_cast<int>(random() % 11);
        CPathGraph graph{CPathGraph::TEmpty{}};
        for (int i = 0; i < nodes; ++i) {
            CPathGraphNode node(i);
            node.areaId = 1;
            node.position =
                D3DXVECTOR2(static_cast<float>(random() % 4) * 100.0f, static_cast<float>(random() % 4) * 100.0f);
            graph.graphNodes.push_back(node);
        }
        const int links = static_cast<int>(random() % static_cast<unsigned>(nodes * 3));
        for (int l = 0; l < links; ++l) {
            CPathGraphLink link;
            link.target = static_cast<std::int32_t>(random() % static_cast<unsigned>(nodes));
            link.length = static_cast<float>(random() % 3) * 100.0f;
            graph.graphNodes[random() % static_cast<unsigned>(nodes)].links.push_back(link);
        }
        for (int start = 0; start < nodes; ++start) {
            const std::int32_t goal = static_cast<std::int32_t>(random() % static_cast<unsigned>(nodes));
            const D3DXVECTOR2 from(static_cast<float>(random() % 400), 0.0f);
            const D3DXVECTOR2 to(300.0f, static_cast<float>(random() % 400));
            CPathRoute route;
            graph.FindPath(start, route, goal, from, to);
            const CPathRoute expected = CopyingSearch(graph, start, goal, from, to);
            ASSERT_EQ(route.nodeId, expected.nodeId) << "graph " << graphIndex << " from " << start << " to " << goal;
            ASSERT_EQ(route.length, expected.length) << "graph " << graphIndex;
        }
    }
}

TEST(PathGraphQueries, IsSegmentClearFloodsThroughTouchedPortalsAndFailsOnTouchedWalls) {
    LoadedGraph g("squares.ai");
    const struct {
        const char* what;
        float r, x0, y0, x1, y1;
        bool clear;
    } cases[] = {
        {"inside node 0, farther than r from every edge", 5, 20, 20, 80, 80, true},
        {"within r of the top wall without crossing it", 10, 50, 50, 50, 95, false},
        {"touching the top wall with r = 0", 0, 50, 50, 50, 100, false},
        {"within r of the portal only: the flood takes node 1, whose walls are far", 10, 50, 50, 95, 50, true},
        {"across the portal into node 1", 0, 50, 50, 150, 50, true},
        {"through node 1 to within r of its far wall", 10, 50, 50, 195, 50, false},
        {"from node 1 into node 0's left wall", 0, 150, 50, -10, 50, false},
    };
    for (const auto& c : cases) EXPECT_EQ(g.graph.IsSegmentClear(c.r, c.x0, c.y0, c.x1, c.y1), c.clear) << c.what;
}
