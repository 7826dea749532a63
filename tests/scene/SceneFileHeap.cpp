// What a scene file may make of its bytes, measured by the benchmarks' counting allocator. That allocator
// replaces operator new for the whole program, so this file is a suite of its own.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CountingAllocator.h"
#include "core/LogFile.h"
#include "scene/Controller.h"
#include "scene/NodeLoader.h"
#include "scene/SceneFile.h"
#include "scene/SceneNode.h"
#include "writers/ZlmWriter.h"

namespace {

using skerrow::writers::ZlmCamera;
using skerrow::writers::ZlmNode;

TEST(SceneFileHeap, AFileOfMinimalCamerasCostsAFixedMultipleOfItsBytes) {
    // 3000 camera records of some 33 bytes each, as a crafted file would hold them, and one plain node.
    std::vector<ZlmCamera> cameras(3000);
    const std::vector<std::uint8_t> file =
        skerrow::writers::WriteZlm(ZlmNode{0, "Scene", {0, 0, 0}, {}, {}}, {}, cameras);
    for (bool indexMode : {false, true}) {
        SCOPED_TRACE(indexMode ? "index mode" : "tree mode");
        CLogCapture quiet;
        const std::uint64_t before = bench::LiveHeapBytes();
        bench::ResetPeakHeap();
        CSceneNode* root = nullptr;
        bool ok = false;
        const std::unique_ptr<TSceneIndex> index =
            LoadNodeBuffer(&root, file.data(), file.size(), "cams.zlm", indexMode, false, &ok);
        const std::uint64_t held = bench::PeakHeapBytes() - before;
        EXPECT_TRUE(ok);
        DeleteSubtreeNow(root);
        // A camera is its own fields and its controller; render queues made up front would be 185 KB each.
        EXPECT_LT(held, 64u * file.size()) << held << " bytes for a file of " << file.size();
    }
    FreeNodePrototypes();
    FreeControllerPrototypes();
}

}  // namespace
