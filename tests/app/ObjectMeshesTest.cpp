/*
 * Drives CApp's object-mesh loading end to end against files written into a temporary directory:
 * loose and cooked .zlm bundles, .group files and an island index are written, then Scan registers
 * the directory. LoadMeshes then fills app.objectMeshes under app.objectsRoot. CreateObjectMesh or
 * PrecacheIslands then make instances or read islands from the cooked package. Each test writes
 * its files and calls Scan before LoadMeshes. The islandPackageReads counter shows whether islands
 * came in one read or one read per record.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/LoadingTimes.h"
#include "app/ObjectMeshes.h"
#include "core/ByteStream.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "platform/windows/Win32.h"
#include "scene/EngInterface.h"
#include "scene/GroupedMeshNode.h"
#include "scene/NodeLoader.h"
#include "scene/SceneFile.h"
#include "scene/SceneNode.h"
#include "scene/ShapeBuildTime.h"
#include "support/TempDir.h"
#include "writers/AppFileWriters.h"
#include "writers/ZlmWriter.h"

namespace skerrow::test {
namespace {

using writers::WriteZlm;
using writers::ZlmNode;

// Top-level models of a scene file, each with one child so that an instance has a subtree.
ZlmNode Bundle(const std::vector<std::string>& models) {
    ZlmNode root{0, "Scene", {}, {}, {}};
    // Model names keep the case given here, but the tests find them lowercased with a _root
    // suffix, so Crate becomes crate_root. The {1, 2, 3} values are non-zero, which lets the
    // on-demand island test tell a dropped placement from a kept one.
    for (const std::string& m : models) root.children.push_back({0, m, {1, 2, 3}, {}, {{0, m + "_part", {}, {}, {}}}});
    return root;
}

// Copies the bytes one for one, so binary package data can go through the string-based dir.Write.
std::string AsText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class ObjectMeshesTest : public ::testing::Test {
protected:
    // Points the global ei at this app's directory loader, so code going through ei uses the files
    // this test wrote.
    void SetUp() override { ei.dirLoader = &app.dirLoader; }
    // gtest runs TearDown before the fixture's members are destroyed, so both globals are cleared
    // while app still exists and no later test sees a pointer into it.
    void TearDown() override {
        ei.dirLoader = nullptr;
        SetGroupObjectRoot(nullptr);
    }

    void Scan() { app.dirLoader.AddDirectory(dir.Str(), true); }

    // Keeps only the keys, such as crate_root, so tests compare loaded names without looking at
    // node pointers.
    std::set<std::string> MeshNames() const {
        std::set<std::string> names;
        for (const auto& [name, node] : app.objectMeshes) names.insert(name);
        return names;
    }

    // Writes a cooked island package of the islands in this order and returns its index.
    TSceneIndex WriteIslandPackage(const std::vector<std::string>& islands) {
        const std::vector<std::uint8_t> package = WriteZlm(Bundle(islands));
        dir.Write("cooked/objects_islandsCooked.zlm", AsText(package));
        // Parses the same bytes again to learn each model's extent. EXPECT rather than ASSERT lets
        // the function still return a value, an empty index on failure.
        auto index = LoadNodeBuffer(nullptr, package.data(), package.size(), "package", true, false);
        EXPECT_TRUE(index);
        return index ? *index : TSceneIndex{};
    }

    TempDir dir;
    CApp app;
};

// A node kind whose loading counts as shape building and takes a quarter of a second on the test clock.
class CTimedShapeNode : public CSceneNode {
public:
    CSceneNode* CreateInstance() const override { return new CTimedShapeNode(); }
    CSceneNode* LoadFromChunk(CByteReader& record) override {
        {
            // The timer covers only this inner scope, so each loaded node adds exactly 0.25 s to
            // shape time and the base loading after it adds none.
            const CShapeBuildTimer timed;
            AdvanceTestClock(0.25);
        }
        return CSceneNode::LoadFromChunk(record);
    }
};

TEST_F(ObjectMeshesTest, TheObjectLoadingLabelGivesTheShapeTimeOfThisLoadOnly) {
    // Nodes named timedShape now load through CTimedShapeNode, so the two below add 2 × 0.25 = 0.5
    // s.
    RegisterNodeTemplate("timedShape", new CTimedShapeNode());
    ZlmNode root{0, "Scene", {}, {}, {}};
    root.children.push_back({0, "Hull", {}, {}, {{0, "timedShape", {}, {}, {}}, {0, "timedShape", {}, {}, {}}}});
    dir.Write("meshes/objects_hull.zlm", AsText(WriteZlm(root)));
    Scan();
    EnableTestClock();
    {
        const CShapeBuildTimer earlier;  // shapes built before the load do not count
        AdvanceTestClock(3.0);
    }
    EXPECT_DOUBLE_EQ(GetShapeBuildTime(), 3.0);
    ClearLoadingTimes();
    const int result = app.LoadMeshes();
    // Turned off before any ASSERT can end the test early and leave the test clock in use.
    DisableTestClock();
    ASSERT_EQ(result, 0);
    std::vector<std::string> names;
    for (const TLoadingTime& step : GetLoadingTimes()) names.push_back(step.name);
    ASSERT_FALSE(names.empty());
    // 0.50s covers the two nodes alone. The 3.0 s timed earlier appears neither in the label nor
    // in the final total.
    EXPECT_EQ(names.front(), "  - object_*.zlm file loading, shape pp took 0.50s");
    EXPECT_DOUBLE_EQ(GetShapeBuildTime(), 0.5);
}

TEST_F(ObjectMeshesTest, LooseObjectFilesLoadByTheirPrefixAndGroupsReplaceLooseIslands) {
    // The objects_ and _ prefixes load and props.zlm has neither, so Nope never appears among the
    // meshes.
    dir.Write("meshes/objects_props.zlm", AsText(WriteZlm(Bundle({"Crate"}))));
    dir.Write("meshes/_props.zlm", AsText(WriteZlm(Bundle({"Barrel"}))));
    dir.Write("meshes/props.zlm", AsText(WriteZlm(Bundle({"Nope"}))));
    dir.Write("meshes/objects_islands.zlm", AsText(WriteZlm(Bundle({"island_harbour", "island_broken"}))));
    // Harbour maps to island_harbour, and snap = 1 lets its group replace the loose island.
    // broken.group has no snap, which is what gets logged under snapVal.
    dir.Write("groups/Harbour.group",
              "snap = 1\nisland {\n modelname = \"crate\"\n position = 10 20 0\n rotation = 45\n}\n");
    dir.Write("groups/broken.group", "island {\n modelname = \"crate\"\n position = 1 2 3\n rotation = 0\n}\n");
    Scan();
    CLogCapture log;
    EXPECT_EQ(app.LoadMeshes(), 0);

    EXPECT_EQ(MeshNames(),
              (std::set<std::string>{"barrel_root", "crate_root", "island_broken_root", "island_harbour_root"}));
    EXPECT_EQ(GetGroupObjectRoot(), app.objectsRoot.get());
    EXPECT_EQ(app.objectsRoot->name, "objects");
    EXPECT_EQ(app.objectsRoot->parent, nullptr);
    // The group's object node took the loose island's place; the group without snap left it alone.
    CSceneNode* harbour = app.objectMeshes["island_harbour_root"];
    ASSERT_EQ(harbour->NumChildren(), 1);
    EXPECT_EQ(harbour->children.front()->GetType(), NODE_GROUPED_MESH);
    EXPECT_EQ(harbour->children.front()->name, "island_harbour");
    EXPECT_NE(app.objectMeshes["island_broken_root"]->children.front()->GetType(), NODE_GROUPED_MESH);
    EXPECT_EQ(app.objectsRoot->NumChildren(), 4);
    EXPECT_NE(log.Joined().find("snapVal"), std::string::npos);
    // Templates for the special node names are in place.
    EXPECT_NE(FindNodeTemplate("voda"), nullptr);
    EXPECT_NE(FindNodeTemplate("island_acidstain"), nullptr);

    // Lookup ignores case and returns a new instance, not the stored root, which the caller frees
    // with DeleteTree.
    CSceneNode* crate = app.CreateObjectMesh("CRATE");
    ASSERT_NE(crate, nullptr);
    EXPECT_NE(crate, app.objectMeshes["crate_root"]);
    EXPECT_EQ(crate->GetType(), NODE_OBJECT);
    EXPECT_EQ(crate->NumChildren(), 1);
    crate->DeleteTree();
    // Without a cooked package nothing else is found, islands included.
    EXPECT_EQ(app.CreateObjectMesh("props"), nullptr);
    EXPECT_EQ(app.CreateObjectMesh("island_nowhere"), nullptr);
    // Islands loaded from the loose objects_islands.zlm are not erased, so all four names remain.
    app.EraseIslandObjects();
    EXPECT_EQ(MeshNames().size(), 4u);
}

TEST_F(ObjectMeshesTest, AGroupFileThatDoesNotParseThrowsWithItsPath) {
    // The doubled = makes the file fail to parse, and the exception must carry the group's path.
    dir.Write("groups/bad.group", "snap = = 1\n");
    Scan();
    CLogCapture log;
    try {
        app.LoadMeshes();
        // Reached only if LoadMeshes returned without throwing.
        FAIL() << "no exception";
    } catch (const CConfigParseError& e) {
        EXPECT_NE(e.fileName.find("bad.group"), std::string::npos);
    }
}

class CookedIslandsTest : public ObjectMeshesTest {
protected:
    void WriteCooked(const std::vector<std::string>& islands) {
        // Together with the package and index below this makes the full set of three cooked files.
        dir.Write("cooked/objects_meshesCooked.zlm", AsText(WriteZlm(Bundle({"Crate"}))));
        const TSceneIndex index = WriteIslandPackage(islands);
        std::vector<writers::IslandIndexEntry> entries;
        // Builds the index from the parsed package's own offsets, sizes and cameras offset, so
        // every entry matches the package exactly.
        for (const auto& [name, extent] : index.models) entries.push_back({name, extent.offset, extent.size});
        dir.Write("cooked/objects_islandscooked.imp", AsText(writers::WriteIslandIndex(index.camerasOffset, entries)));
    }
};

TEST_F(CookedIslandsTest, ContiguousIslandsPrecacheInOneReadAndAGapRecordByRecord) {
    WriteCooked({"island_a", "island_b", "island_c"});
    Scan();
    CLogCapture log;
    ASSERT_EQ(app.LoadMeshes(), 0);
    ASSERT_TRUE(app.islandIndex);
    // Loading only indexes the islands; none is read until it is precached or asked for.
    EXPECT_EQ(MeshNames(), (std::set<std::string>{"crate_root"}));
    EXPECT_EQ(app.islandIndex->models.size(), 3u);

    app.PrecacheIslands({"island_a_root", "island_b_root"});
    // island_a and island_b are neighbours in the package, so one read covers both.
    EXPECT_EQ(app.islandPackageReads, 1);
    EXPECT_NE(log.Joined().find("Great, we can use optimized loading of the islands"), std::string::npos);
    EXPECT_EQ(MeshNames(), (std::set<std::string>{"crate_root", "island_a_root", "island_b_root"}));
    EXPECT_EQ(app.objectMeshes["island_b_root"]->children.front()->name, "island_b");
    // Read islands join the objects root, outside the scene, which frees what is left at the end.
    EXPECT_EQ(app.objectMeshes["island_a_root"]->parent, app.objectsRoot.get());
    EXPECT_EQ(app.objectsRoot->NumChildren(), 3);

    // Unloaded with the mission, and read again record by record across the gap.
    app.EraseIslandObjects();
    EXPECT_EQ(MeshNames(), (std::set<std::string>{"crate_root"}));
    EXPECT_EQ(app.objectsRoot->NumChildren(), 1);
    log.Clear();
    app.PrecacheIslands({"island_a_root", "island_c_root"});
    // island_b lies between a and c, so each is read as its own record: 1 + 2 = 3 reads in all.
    EXPECT_EQ(app.islandPackageReads, 3);
    EXPECT_EQ(log.Joined().find("Great"), std::string::npos);
    EXPECT_EQ(MeshNames(), (std::set<std::string>{"crate_root", "island_a_root", "island_c_root"}));

    // Unknown names are passed over; an unknown name breaks contiguity.
    app.EraseIslandObjects();
    app.PrecacheIslands({"island_b_root", "island_zzz_root"});
    // island_b costs one read, and island_zzz_root has no index entry and causes none: 3 + 1 = 4.
    EXPECT_EQ(app.islandPackageReads, 4);
    EXPECT_EQ(MeshNames(), (std::set<std::string>{"crate_root", "island_b_root"}));
}

TEST_F(CookedIslandsTest, IslandsAreReadOnDemandAndAgainAfterTheyWereErased) {
    WriteCooked({"island_rock", "island_reef"});
    Scan();
    CLogCapture log;
    ASSERT_EQ(app.LoadMeshes(), 0);

    // The name is matched ignoring case. The first request reads the island from the package and
    // stores it as island_rock_root.
    CSceneNode* first = app.CreateObjectMesh("Island_Rock");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(app.islandPackageReads, 1);
    // The stored placement of the island is dropped.
    const CSceneNode* stored = app.objectMeshes["island_rock_root"];
    ASSERT_NE(stored, nullptr);
    const D3DXVECTOR3 placed = stored->children.front()->Motion().GetPosition();
    EXPECT_EQ(placed.x + placed.y + placed.z, 0.0f);
    // The stored root's own name also resolves and reuses the stored node, so the read count stays
    // at 1.
    CSceneNode* second = app.CreateObjectMesh("island_rock_root");
    EXPECT_EQ(app.islandPackageReads, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);

    app.EraseIslandObjects();
    EXPECT_EQ(app.objectMeshes.count("island_rock_root"), 0u);
    // Erasing dropped the stored island, so this request reads the package a second time.
    CSceneNode* third = app.CreateObjectMesh("island_rock");
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(app.islandPackageReads, 2);
    // Only names beginning with island_ are looked for in the package.
    EXPECT_EQ(app.CreateObjectMesh("rock"), nullptr);
    for (CSceneNode* n : {first, second, third}) n->DeleteTree();
}

TEST_F(CookedIslandsTest, ACorruptIndexFallsBackToScanningThePackage) {
    WriteCooked({"island_a", "island_b"});
    // Replaces the index with one that has no entries; LoadMeshes must still find island_b by
    // scanning the package itself.
    dir.Write("cooked/objects_islandscooked.imp", AsText(writers::WriteIslandIndex(100, {}, 100000)));
    Scan();
    CLogCapture log;
    ASSERT_EQ(app.LoadMeshes(), 0);
    ASSERT_TRUE(app.islandIndex);
    EXPECT_EQ(app.islandIndex->models.count("island_b_root"), 1u);
    CSceneNode* b = app.CreateObjectMesh("island_b");
    ASSERT_NE(b, nullptr);
    b->DeleteTree();
}

TEST_F(CookedIslandsTest, ACookedSetWithFilesMissingIsReportedAndFollowsTheMeshesFile) {
    dir.Write("cooked/objects_meshesCooked.zlm", AsText(WriteZlm(Bundle({"Crate"}))));
    dir.Write("meshes/objects_props.zlm", AsText(WriteZlm(Bundle({"Barrel"}))));
    Scan();
    CLogCapture log;
    ASSERT_EQ(app.LoadMeshes(), 0);
    // Only the cooked meshes file exists, so the three-or-none check is logged. Loading still
    // follows that file: the loose objects_props.zlm is ignored and no island index is built.
    EXPECT_NE(log.Joined().find("(cm+ci+cim)==3 || (cm+ci+cim)==0"), std::string::npos);
    EXPECT_EQ(MeshNames(), (std::set<std::string>{"crate_root"}));
    EXPECT_FALSE(app.islandIndex);
}

}  // namespace
}  // namespace skerrow::test
