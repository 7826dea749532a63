/*
 * Loads the bundled start-up data from the repository's data directory on a device fixture, and
 * checks that the fonts, the mouse cursor and the cooked meshes load without errors in the log.
 * Set-up registers the data directory with the application's directory loader and points the
 * engine interface and texture loading at it. Tear-down releases what the loads created and
 * unhooks the same pointers before the device goes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/App.h"
#include "core/LogFile.h"
#include "render/DeviceBuffers.h"
#include "render/TextureManager.h"
#include "scene/EngInterface.h"
#include "scene/GroupedMeshNode.h"
#include "scene/SceneNode.h"
#include "support/DeviceFixture.h"

namespace skerrow::test {
namespace {

// SKERROW_TEST_DIR is a string literal, joined to the relative path at compile time.
const std::string kData = SKERROW_TEST_DIR "/../../data/skerrowData/data";

// The bundled start-up data as start-up loads it.
class SampleDataTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        app.dirLoader.AddDirectory(kData, true);
        ei.dirLoader = &app.dirLoader;
        // Textures are looked up through this loader, so it must be set before any load.
        SetTextureDirLoader(&app.dirLoader);
    }
    void TearDown() override {
        // Resources made on the device are released before DeviceTest tears the device down, and
        // the global pointers to app.dirLoader are cleared before app itself is destroyed.
        app.fonts.clear();
        app.preloadedTextures.clear();
        app.mouseCursor.reset();
        gDynamicVertexBuffer.Release();
        SetTextureDirLoader(nullptr);
        ei.dirLoader = nullptr;
        SetGroupObjectRoot(nullptr);
        DeviceTest::TearDown();
    }
    CApp app;
};

TEST_F(SampleDataTest, TheSixFontsAndTheCursorLoad) {
    CLogCapture log;
    app.LoadFonts();
    // Exactly six fonts, indexed 0 to 5.
    ASSERT_EQ(app.fonts.size(), 6u);
    int previous = 0;
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(app.fonts[static_cast<std::size_t>(i)]->glyphTable.Loaded()) << i;
        // Larger sizes measure wider.
        const int width = app.GetStringWidth("Skerrow", i);
        EXPECT_GT(width, previous) << i;
        previous = width;
    }
    app.LoadTextures();
    ASSERT_TRUE(app.mouseCursor);
    // The cursor texture is 16 wide.
    EXPECT_EQ(app.mouseCursor->width, 16.0f);
    // No file was reported missing during either load.
    EXPECT_EQ(log.Joined().find("not found"), std::string::npos) << log.Joined();
}

// The sample's objects are cooked: the boat is loaded at start-up, the islands stay in their package
// until a mission asks for them, and every model carries its "shape2D" outline.
TEST_F(SampleDataTest, TheCookedObjectsLoadAndTheIslandsComeFromTheirPackage) {
    CLogCapture log;
    // LoadMeshes answers 0 here; only the boat becomes a loaded mesh, while the islands are known
    // only through islandIndex.
    ASSERT_EQ(app.LoadMeshes(), 0);
    std::set<std::string> names;
    for (const auto& [name, node] : app.objectMeshes) names.insert(name);
    EXPECT_EQ(names, std::set<std::string>{"boat_root"});
    ASSERT_NE(app.islandIndex, nullptr);
    std::set<std::string> islands;
    for (const auto& [name, extent] : app.islandIndex->models) islands.insert(name);
    EXPECT_EQ(islands, (std::set<std::string>{"island_borderline_root", "island_north_root", "island_rock_root",
                                              "island_south_root"}));

    // The sample mission's two island models lie side by side: one read brings both.
    app.PrecacheIslands({"island_borderline_root", "island_rock_root"});
    // islandPackageReads counts reads of the island package, and one read covered both models.
    EXPECT_EQ(app.islandPackageReads, 1);
    for (const char* model : {"boat", "island_rock", "island_borderline", "island_north"}) {
        // Models are created by name without "_root"; island_north was not precached, so creating
        // it costs a second read.
        CSceneNode* instance = app.CreateObjectMesh(model);
        ASSERT_NE(instance, nullptr) << model;
        std::vector<CSceneNode*> outlines;
        instance->CollectNodesIf(&NameEqualsNoCase, outlines, "shape2D");
        EXPECT_EQ(outlines.size(), 1u) << model;
        // DeleteTree frees the created instance, so each pass leaves nothing behind.
        instance->DeleteTree();
    }
    EXPECT_EQ(app.islandPackageReads, 2) << "island_north, read on demand";
    app.EraseIslandObjects();
    // No critical message was logged.
    EXPECT_EQ(log.Joined().find("Critical"), std::string::npos) << log.Joined();
}

}  // namespace
}  // namespace skerrow::test
