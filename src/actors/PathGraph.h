#pragma once

// The AI's navigation graph of a mission: convex sea areas (nodes) joined by portals (links), read from
// the mission's path file "<mission>.ai" in the configuration syntax. It answers which node holds a point,
// which chain of nodes leads from one node to another, and whether a ship of some radius can sail straight
// between two points without touching a wall.
//
// All geometry is on the sea plane (x, y). Path files are untrusted: a node count outside 0..65535, a link
// to a node that does not exist and node sections beyond the count are refused with a report, and a file
// with a number that is not finite (nan, inf) leaves the graph empty with a report naming the file and the
// key; every query stays inside the nodes, the links and the link indices that were read. A route search
// holds one entry per node it closed and one per link it saw, whatever the lengths of the routes.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d/D3DX9Math.h"

// Indices in a route are 16 bits wide; 0xFFFF stands for no node, so a graph has at most 65535 nodes.
inline constexpr std::int32_t kMaxPathGraphNodes = 65535;
// A link's mid point names the edge it crosses when it lies nearer than this to the edge's midpoint.
inline constexpr float kLinkMidReach = 10.0f;

class CPathGraphLink {
public:
    std::int32_t target = 0;  // always a node of the graph once the link is stored
    float length = 0.0f;      // the cost of moving along the link
    float width = 0.0f;       // read and kept; no query uses it
    D3DXVECTOR2 mid{0.0f, 0.0f};
};

// One convex sea area. Its hull lines (nx, ny, d) have outward normals: a point is inside when
// nx*x + ny*y - d <= 0 for every line, and a node without lines holds every point.
class CPathGraphNode {
public:
    explicit CPathGraphNode(std::int32_t index_) : index(index_) {}

    bool Contains(float x, float y) const;
    // The largest nx*x + ny*y - d over the lines, 0 when that is negative or there are no lines.
    float Violation(float x, float y) const;
    // The link that crosses edge e of vertsNew, or -1 for a wall (also for an edge the loader never
    // gave an index).
    std::int32_t EdgeLink(std::size_t edge) const;

    std::int32_t index;
    std::int32_t areaId = 0;
    D3DXVECTOR2 position{0.0f, 0.0f};
    std::vector<D3DXVECTOR3> convexHull;  // (nx, ny, d)
    std::vector<D3DXVECTOR2> hullVerts;
    // The polygon's corners; edge e runs from corner e to corner (e + 1) mod n.
    std::vector<D3DXVECTOR2> vertsNew;
    // Per edge of vertsNew: the index into links of the link through it, or -1 for a wall.
    std::vector<std::int32_t> linkIndex;
    std::vector<CPathGraphLink> links;
    // The stamp of the last segment test that reached this node.
    std::int32_t visitStamp = -1;
};

// A route search's result: the node chain from the start node to the goal node, and its length (0 for a
// one-node route, -1 when there is none).
struct CPathRoute {
    std::vector<std::uint16_t> nodeId;
    float length = -1.0f;
};

class CPathGraph {
public:
    // An empty graph filled from the path file of the game's loaded mission. A path file that does not
    // parse throws CConfigParseError carrying the path file's name.
    CPathGraph();
    // An empty graph that loads nothing.
    struct TEmpty {};
    explicit CPathGraph(TEmpty) : generation_(NextGeneration()) {}
    ~CPathGraph() = default;
    CPathGraph(const CPathGraph&) = delete;
    CPathGraph& operator=(const CPathGraph&) = delete;

    // Finds "<base name of missionLoaded>.ai" through the engine's directory loader and reads it; a
    // missing file is reported and leaves the graph empty.
    void Load();
    // Reads a path file's text (zero-terminated); fileName is what a parse error names. The graph is
    // replaced only once the text has parsed: a parse error throws and leaves the graph as it was.
    void LoadText(const char* text, const std::string& fileName);

    // A node for the point, searched from the hint (negative counts as 0): the first that contains it,
    // else the one it lies least outside of (ties to the first visited). -1 only for an empty graph.
    std::int32_t FindNodeContaining(const D3DXVECTOR2& point, std::int32_t hint) const;
    // Fills the route from start to goal by a best-first search. The caller empties the route and sets
    // its length to -1 first: a search that finds nothing, or a node index outside the graph, leaves it
    // untouched.
    void FindPath(std::int32_t start, CPathRoute& route, std::int32_t goal, const D3DXVECTOR2& startPoint,
                  const D3DXVECTOR2& goalPoint);
    // Whether the segment (x0, y0)-(x1, y1), thickened by radius, stays clear of every wall reachable
    // through the portals it touches from the node that holds its start. False for an empty graph.
    bool IsSegmentClear(float radius, float x0, float y0, float x1, float y1);

    std::size_t NodeCount() const { return graphNodes.size(); }
    // Program-wide unique per graph and per content: a new graph, and every LoadText (which replaces the
    // nodes), take a new value. What was computed over a graph (a ship's cached route) notes it and is
    // dropped when it no longer matches, since a later graph may sit at the same address.
    std::uint64_t Generation() const { return generation_; }

    const CPathGraphNode& Node(std::size_t i) const { return graphNodes[i]; }

    std::vector<CPathGraphNode> graphNodes;

private:
    static std::uint64_t NextGeneration();
    std::uint64_t generation_ = 0;
    // The nodes IsSegmentClear still has to visit; kept from call to call so a steady tick allocates nothing.
    std::vector<std::int32_t> segmentStack_;
};
