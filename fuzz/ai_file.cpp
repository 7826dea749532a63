// Feeds arbitrary bytes to the path graph as the text of a ".ai" file, then asks the queries about
// whatever loaded: node lookups from several hints, a route between the nodes found and a segment test.
// Nothing may read outside the nodes, their links or their link indices.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "actors/PathGraph.h"
#include "core/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CPathGraph graph{CPathGraph::TEmpty{}};
    try {
        graph.LoadText(text.c_str(), "fuzz.ai");
    } catch (const CConfigParseError&) {
        return 0;
    }
    const auto n = static_cast<std::int32_t>(graph.NodeCount());
    if (n > kMaxPathGraphNodes) std::abort();

    const D3DXVECTOR2 points[] = {{0.0f, 0.0f}, {50.0f, 50.0f}, {150.0f, 50.0f}, {-1e6f, 1e6f}};
    std::int32_t found[4];
    for (int i = 0; i < 4; ++i) {
        found[i] = graph.FindNodeContaining(points[i], i == 3 ? -7 : i * 1000);
        if (found[i] < -1 || found[i] >= n || (found[i] == -1) != (n == 0)) std::abort();
    }
    CPathRoute route;
    graph.FindPath(found[1], route, found[2], points[1], points[2]);
    for (std::uint16_t node : route.nodeId)
        if (node >= n) std::abort();
    graph.FindPath(0, route, n - 1, points[0], points[3]);
    const bool clear = graph.IsSegmentClear(5.0f, 50.0f, 50.0f, 150.0f, 50.0f);
    if (n == 0 && clear) std::abort();
    (void)graph.IsSegmentClear(0.0f, -10.0f, -10.0f, 1e4f, 3.0f);
    return 0;
}
