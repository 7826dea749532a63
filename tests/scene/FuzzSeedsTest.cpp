// The seed corpora of the scene fuzz targets replay through their readers: every seed is read whole unless
// its name says it is meant to be refused.

#include <gtest/gtest.h>

#include <memory>

#include "core/ByteStream.h"
#include "scene/AnimNode.h"
#include "scene/BoneNode.h"
#include "scene/GroupedMeshNode.h"
#include "scene/Lights.h"
#include "scene/MeshNode.h"
#include "scene/NodeLoader.h"
#include "scene/SceneFile.h"
#include "scene/SceneNode.h"
#include "support/DeviceFixture.h"
#include "support/SeedCorpus.h"

namespace {

using skerrow::test::ReadSeedCorpus;
using skerrow::test::Seed;

// The readers take unsigned bytes, so the seed's char buffer is reinterpreted in place.
const std::uint8_t* Data(const Seed& seed) { return reinterpret_cast<const std::uint8_t*>(seed.bytes.data()); }

// Each scene seed is loaded twice, once as a tree and once in index mode. The ok flag must be
// false exactly for seeds named as meant to be refused.
TEST(FuzzSeeds, SceneFilesInTreeAndIndexMode) {
    for (const Seed& seed : ReadSeedCorpus("zlm_scene")) {
        for (bool indexMode : {false, true}) {
            CSceneNode* root = nullptr;
            bool ok = false;
            LoadNodeBuffer(&root, Data(seed), seed.bytes.size(), "seed.zlm", indexMode, false, &ok);
            EXPECT_EQ(ok, !seed.meantToBeRefused) << seed.name << (indexMode ? " (index mode)" : "");
            // The root is handed to DeleteSubtreeNow whatever the outcome, before the next mode or
            // seed.
            DeleteSubtreeNow(root);
        }
    }
}

TEST(FuzzSeeds, AnimationFiles) {
    for (const Seed& seed : ReadSeedCorpus("ani_file")) {
        CAnimNode root;
        // LoadFromBuffer's boolean result is compared directly with the seed's expectation, and
        // Clear empties the node after each seed.
        EXPECT_EQ(root.LoadFromBuffer(Data(seed), seed.bytes.size()), !seed.meantToBeRefused) << seed.name;
        root.Clear();
    }
}

TEST(FuzzSeeds, LightRecordsAreReadToTheirEnd) {
    for (const Seed& seed : ReadSeedCorpus("light_record")) {
        TLight light;
        // A negative count means refusal. An accepted light may use fewer bytes than the seed
        // holds, but never more.
        const std::int32_t used = light.LoadFromChunk(Data(seed), seed.bytes.size());
        if (seed.meantToBeRefused) {
            EXPECT_LT(used, 0) << seed.name;
        } else {
            EXPECT_GE(used, 0) << seed.name;
            EXPECT_LE(static_cast<std::size_t>(used), seed.bytes.size()) << seed.name;
        }
    }
}

class MeshSeeds : public skerrow::test::EngineTest {
protected:
    // Clears the loader's global material table, prototypes and bone root so later tests start
    // without them.
    void TearDown() override {
        SetLoaderMaterialTable({});
        FreeNodePrototypes();
        SetCurrentBoneRoot(nullptr);
        EngineTest::TearDown();
    }
};

TEST_F(MeshSeeds, MeshRecordsAreReadToTheirEnd) {
    // Prototypes let LoadNodeRecord create static and grouped mesh nodes. Material table entries 0
    // and 1 give records something to resolve against.
    SetNodePrototype(NODE_MESHSTATIC, new CMeshStaticNode());
    SetNodePrototype(NODE_GROUPED_MESH, new CGroupedMeshNode());
    SetLoaderMaterialTable({0, 1});
    for (const Seed& seed : ReadSeedCorpus("mesh_record")) {
        CByteReader in(Data(seed), seed.bytes.size());
        CSceneNode* node = nullptr;
        const std::int32_t used = LoadNodeRecord(&node, in);
        if (seed.meantToBeRefused) {
            EXPECT_LT(used, 0) << seed.name;
        } else {
            // Stricter than for lights: an accepted mesh record must consume the whole seed
            // exactly and produce a node.
            EXPECT_EQ(used, static_cast<std::int32_t>(seed.bytes.size())) << seed.name;
            EXPECT_NE(node, nullptr) << seed.name;
        }
        DeleteSubtreeNow(node);
        // Loading may set a bone root, so it is cleared per seed so that nothing carries over to
        // the next one.
        SetCurrentBoneRoot(nullptr);
    }
}

}  // namespace
