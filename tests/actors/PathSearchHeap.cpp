// The route search's heap use over a 16,000-node path file, measured by the benchmarks' counting
// allocator. That allocator replaces operator new for the whole program, so this file is a suite of its own.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CountingAllocator.h"
#include "actors/PathGraph.h"
#include "core/LogFile.h"

namespace {

// A comb: a spine of `teeth` nodes 100 apart, each linked to the next and to a tooth far off the way.
// Searching along the spine leaves every tooth behind as a candidate that is never taken, so the search
// holds one candidate per spine node it passed, each with a route as long as the spine so far.
std::string CombPathFile(std::int32_t teeth) {
    std::string text = "graphNodesSize = " + std::to_string(2 * teeth) + "\n";
    auto node = [&](std::int32_t index, float x, float y, const std::vector<std::int32_t>& targets) {
        text += "node {\n\tcounter = " + std::to_string(index) + "\n\tareaId = 1\n\tposition = " + std::to_string(x) +
                " " + std::to_string(y) + "\n\thullSize = 0\n\tlinksSize = " + std::to_string(targets.size()) + "\n";
        for (std::int32_t target : targets)
            text += "\tlinkTarget = " + std::to_string(target) +
                    "\n\tlinkLen = 100\n\tlinkWidth = 10\n\tlinkMid = " + std::to_string(x) + " " + std::to_string(y) +
                    "\n";
        text += "\tradius = 1\n}\n";
    };
    for (std::int32_t i = 0; i < teeth; ++i) {
        std::vector<std::int32_t> targets = {teeth + i};
        if (i + 1 < teeth) targets.push_back(i + 1);
        node(i, 100.0f * static_cast<float>(i), 0.0f, targets);
    }
    for (std::int32_t i = 0; i < teeth; ++i) node(teeth + i, 100.0f * static_cast<float>(i), 1e5f, {});
    return text;
}

TEST(PathSearchHeap, ASixteenThousandNodeSearchHoldsMemoryInProportionToTheGraph) {
    constexpr std::int32_t kTeeth = 8000;
    CPathGraph graph{CPathGraph::TEmpty{}};
    {
        CLogCapture quiet;
        graph.LoadText(CombPathFile(kTeeth).c_str(), "comb.ai");
    }
    ASSERT_EQ(graph.NodeCount(), 2u * kTeeth);

    CPathRoute route;
    route.nodeId.reserve(kTeeth);  // the result's own room does not count
    const std::uint64_t before = bench::LiveHeapBytes();
    bench::ResetPeakHeap();
    graph.FindPath(0, route, kTeeth - 1, D3DXVECTOR2(0.0f, 0.0f), D3DXVECTOR2(100.0f * (kTeeth - 1), 0.0f));
    const std::uint64_t held = bench::PeakHeapBytes() - before;

    ASSERT_EQ(route.nodeId.size(), static_cast<std::size_t>(kTeeth));
    for (std::int32_t i = 0; i < kTeeth; ++i) ASSERT_EQ(route.nodeId[static_cast<std::size_t>(i)], i);
    EXPECT_FLOAT_EQ(route.length, 100.0f * (kTeeth - 1));
    // A candidate and a closed node are a few words each: 64 bytes per node leaves room for the vectors'
    // growth. A route copied into every candidate needs some 64 MB here.
    EXPECT_LT(held, 64u * 2 * kTeeth) << held << " bytes";
}

}  // namespace
