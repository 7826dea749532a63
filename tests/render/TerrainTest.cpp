#include "render/Terrain.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "render/MaterialManager.h"
#include "scene/Camera.h"
#include "support/CallLog.h"
#include "support/MathExpect.h"
#include "support/SeedCorpus.h"
#include "writers/CookWriter.h"

namespace {

using skerrow::test::CallsOf;
using skerrow::test::ExpectNear;
using namespace skerrow::writers;

const std::filesystem::path kData = SKERROW_TEST_DIR "/../../data/skerrowData";

struct FakeMission : IGameTerrainValues {
    std::string CurrentMissionName() const override { return name; }
    std::string name = "missions\\level1.mis";
};

struct FakeApp : IAppTerrainValues {
    bool DisableTerrainNM() const override { return disable; }
    bool disable = false;
};

std::string Bytes(const std::vector<std::uint8_t>& image) { return {image.begin(), image.end()}; }

// The names of the textures a material holds, in slot order.
std::vector<std::string> TextureNames(const CMaterial& material) {
    std::vector<std::string> names;
    for (int t = 0; t < material.numTex; ++t) names.push_back(material.textures[t] ? material.textures[t]->name : "");
    return names;
}

CookOutline SquareOutline(float x0, float y0, float size) {
    return {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
}

// Two patches side by side, the left one weighing layer 0, the right one layer 5; the terrain's outlines
// hold the 0..1000 square; the second set one small square.
CookFile TwoPatches() {
    CookFile file;
    file.patches = {CookSquarePatch(-1000, -500, 1000, 0), CookSquarePatch(0, -500, 1000, 5)};
    file.outlines = {SquareOutline(0, 0, 1000), SquareOutline(100, 100, 100)};
    file.hasSecondSet = true;
    file.secondOutlines = {SquareOutline(-300, -300, 50)};
    return file;
}

// Six layers, each with textures of the bundled sample data.
constexpr const char* kSixLayers = R"(
l0 {
top = "terrainSand"
}
l1 {
top = "terrainSand"
}
l2 {
top = "terrainSand"
}
l3 {
top = "terrainSand"
}
l4 {
top = "terrainSand"
}
l5 {
top = "terrainGrass_dm"
side = "terrainRock"
}
)";

class TerrainTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (HasFatalFailure()) return;
        SetGameTerrainValues(&mission);
        SetAppTerrainValues(&app);
        loader->AddDirectory(kData.string(), true);
    }
    void TearDown() override {
        // The device lets go of the last patch drawn, so its buffers can be released with it.
        if (device) {
            device->SetStreamSource(0, nullptr, 0, 0);
            device->SetIndices(nullptr);
        }
        terrain.reset();
        second.reset();
        if (engine) engine->ProcessDeferredDeletes(0);
        SetGameTerrainValues(nullptr);
        SetAppTerrainValues(nullptr);
        ReleaseTerrainVertexDeclaration();
        EngineTest::TearDown();
    }

    // Writes the mission's files, starts the engine and loads the terrain.
    bool Load(const CookFile& file, const std::string& materials = kSixLayers) {
        Write("missions/level1.cook", Bytes(BuildCook(file)));
        if (!materials.empty()) Write("missions/level1.materials", materials);
        StartEngine();
        terrain = std::make_unique<CTerrain>();
        return terrain->LoadCooked("missions\\level1.mis", second);
    }

    std::vector<CTerrainNode*> Patches() const {
        std::vector<CTerrainNode*> out;
        std::vector<CSceneNode*> stack{terrain->root};
        while (!stack.empty()) {
            CSceneNode* node = stack.back();
            stack.pop_back();
            if (!node) continue;
            if (auto* patch = dynamic_cast<CTerrainNode*>(node)) out.push_back(patch);
            stack.insert(stack.end(), node->children.begin(), node->children.end());
        }
        std::sort(out.begin(), out.end(),
                  [](const CTerrainNode* a, const CTerrainNode* b) { return a->box.centre.x < b->box.centre.x; });
        return out;
    }

    // The register's value at the first draw of the log.
    std::vector<float> Constant(const std::vector<D3DCallRecord>& log, D3DCall call, DWORD reg) const {
        std::vector<float> value;
        for (const D3DCallRecord& r : log) {
            if (r.call == D3DCall::DrawIndexedPrimitive) break;
            if (r.call == call && r.index == reg) value = r.floats;
        }
        return value;
    }

    FakeMission mission;
    FakeApp app;
    std::unique_ptr<CTerrain> terrain;
    std::unique_ptr<CTerrainCollision> second;
};

TEST_F(TerrainTest, TwoPatchFileLoadsPatchesQuadtreeAndBothOutlineSets) {
    ASSERT_TRUE(Load(TwoPatches()));
    ASSERT_NE(terrain->root, nullptr);
    EXPECT_EQ(terrain->root->name, "terrainRoot");
    EXPECT_EQ(terrain->root->visible, 0);
    EXPECT_EQ(terrain->root->rayTestable, 0);
    // The root spans the patches, taken as centred on the origin.
    ExpectNear(terrain->root->box.centre, {0, 0, 0});
    EXPECT_FLOAT_EQ(terrain->root->box.halfExtents[0], 1000.0f);
    EXPECT_FLOAT_EQ(terrain->root->box.halfExtents[1], 500.0f);
    EXPECT_FLOAT_EQ(terrain->root->box.halfExtents[2], 500.0f);
    EXPECT_EQ(terrain->columns, 2);
    EXPECT_EQ(terrain->rows, 0);

    const std::vector<CTerrainNode*> patches = Patches();
    ASSERT_EQ(patches.size(), 2u);
    EXPECT_EQ(patches[0]->layerFlags, 1u);
    EXPECT_EQ(patches[1]->layerFlags, 1u << 5);
    EXPECT_EQ(patches[1]->terrain, terrain.get());
    EXPECT_EQ(patches[1]->GetTypeName(), "TERRAIN_NODE");
    EXPECT_EQ(patches[1]->name, "terrainNode");
    EXPECT_NE(patches[1]->LayerSlot(5)->indexBuffer, nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(patches[1]->LayerSlot(i)->indexBuffer, nullptr) << i;

    EXPECT_EQ(terrain->LayerCount(), 6);
    EXPECT_EQ(terrain->materialFileName, "level1.materials");

    ASSERT_EQ(terrain->shapes.size(), 2u);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->shapes.size(), 1u);
    terrain->BuildGrid();
    EXPECT_EQ(terrain->width, 5);
    std::vector<CPolygon2D*> found;
    terrain->GatherInCircle(found, 500, 500, 600, 0xFFFFFFFF);
    EXPECT_EQ(found.size(), 2u);
}

TEST_F(TerrainTest, ALayerFivePatchDrawsOnceWithItsSelectors) {
    ASSERT_TRUE(Load(TwoPatches()));
    CTerrainNode* patch = Patches()[1];
    TRenderQueueEntry entry;
    entry.node = patch;
    D3DXMatrixIdentity(&entry.world);
    D3DXMatrixIdentity(&entry.invWorld);
    control->ClearLog();
    patch->Render(0, &entry);
    const std::vector<D3DCallRecord> log = control->Log();
    const auto draws = CallsOf(*control, D3DCall::DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].draw.primitiveCount, 2u);
    EXPECT_EQ(draws[0].draw.stride, 32u);
    EXPECT_EQ(draws[0].draw.declaration, TerrainVertexDeclaration());
    EXPECT_EQ(draws[0].draw.indices, patch->LayerSlot(5)->indexBuffer->buffer.Get());
    EXPECT_EQ(Constant(log, D3DCall::SetVertexShaderConstantF, 25), (std::vector<float>{0, 1, 0, 0}));
    EXPECT_EQ(Constant(log, D3DCall::SetVertexShaderConstantF, 24), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(Constant(log, D3DCall::SetPixelShaderConstantF, 26), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(Constant(log, D3DCall::SetPixelShaderConstantF, 27), (std::vector<float>{1, 0, 0, 0}));
    // Blending is on for the layer and off again after it.
    std::vector<DWORD> blend;
    for (const D3DCallRecord& r : log)
        if (r.call == D3DCall::SetRenderState && r.index == D3DRS_ALPHABLENDENABLE) blend.push_back(r.value);
    ASSERT_GE(blend.size(), 2u);
    EXPECT_EQ(blend.back(), 0u);
    EXPECT_EQ(blend[blend.size() - 2], 1u);
}

// A triangle goes to every layer one of its vertices weighs, and to none when no vertex weighs any.
TEST_F(TerrainTest, LayerBuffersHoldTheTrianglesThatTouchTheirLayer) {
    CookFile file;
    CookPatch patch = CookSquarePatch(0, 0, 100, 1);
    patch.vertices[3].weights0 = 0;                         // triangle (0, 2, 3) keeps layer 1 through 0 and 2
    patch.vertices[1].weights1 = CookLayerWeight(6, 10);    // triangle (0, 1, 2) also weighs layer 6
    patch.vertices.push_back({50, 150, 0, 0, 0, 1, 0, 0});  // a triangle of weightless vertices
    patch.vertices.push_back({60, 150, 0, 0, 0, 1, 0, 0});
    patch.vertices.push_back({60, 160, 0, 0, 0, 1, 0, 0});
    patch.triangles.push_back({4, 5, 6});
    patch.layerFlags = 0xFF;  // stored flags are recomputed from the weights
    file.patches = {patch};
    ASSERT_TRUE(Load(file));
    CTerrainNode* node = Patches().at(0);
    EXPECT_EQ(node->layerFlags, (1u << 1) | (1u << 6));
    EXPECT_EQ(node->LayerSlot(1)->triangleCount, 2);
    EXPECT_EQ(node->LayerSlot(6)->triangleCount, 1);
    EXPECT_EQ(HeadlessReadBuffer(node->LayerSlot(6)->indexBuffer->buffer.Get()), (std::vector<BYTE>{0, 0, 1, 0, 2, 0}));
    EXPECT_EQ(node->triangleCount, 3);

    // The depth and shadow passes draw every triangle, the weightless one too.
    TRenderQueueEntry entry;
    D3DXMatrixIdentity(&entry.world);
    D3DXMatrixIdentity(&entry.invWorld);
    control->ClearLog();
    node->DrawGeometry(&entry);
    node->Render(1, &entry);
    const auto draws = CallsOf(*control, D3DCall::DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 2u);
    for (const auto& d : draws) EXPECT_EQ(d.draw.primitiveCount, 3u);
    // Without the casts-shadows flag the shadow pass draws nothing.
    entry.flags = 0;
    control->ClearLog();
    node->Render(1, &entry);
    EXPECT_TRUE(CallsOf(*control, D3DCall::DrawIndexedPrimitive).empty());
}

// The terrain keeps each patch's geometry, so recreating the device objects (a device reset) gives the
// same buffers back instead of a terrain that no longer draws.
TEST_F(TerrainTest, PatchesDrawAgainAfterTheirDeviceObjectsAreRecreated) {
    ASSERT_TRUE(Load(TwoPatches()));
    terrain->root->UnCreateTree();
    CTerrainNode* patch = Patches()[1];
    EXPECT_EQ(patch->VertexBuffer(), nullptr);
    terrain->root->CreateTree();
    TRenderQueueEntry entry;
    D3DXMatrixIdentity(&entry.world);
    D3DXMatrixIdentity(&entry.invWorld);
    control->ClearLog();
    patch->Render(0, &entry);
    EXPECT_EQ(CallsOf(*control, D3DCall::DrawIndexedPrimitive).size(), 1u);
    // A loaded patch no longer answers rays.
    TRayHit hit;
    CSceneNode::ResetHit(hit);
    EXPECT_FALSE(patch->RayIntersect(hit, {500, 0, 100}, {0, 0, -1}));
}

// A deleted terrain's patches live on for a few frames until their deferred deletion; drawn from an entry
// still queued, they draw nothing instead of reading the freed terrain.
TEST_F(TerrainTest, PatchesOfADeletedTerrainDrawNothing) {
    ASSERT_TRUE(Load(TwoPatches()));
    CTerrainNode* patch = Patches()[1];
    terrain.reset();
    ASSERT_EQ(patch->pendingDelete, 0);
    TRenderQueueEntry entry;
    D3DXMatrixIdentity(&entry.world);
    D3DXMatrixIdentity(&entry.invWorld);
    control->ClearLog();
    patch->Render(0, &entry);
    EXPECT_TRUE(CallsOf(*control, D3DCall::DrawIndexedPrimitive).empty());
}

TEST_F(TerrainTest, PatchGridAndQuadtreeFollowThePatches) {
    CookFile grid;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            grid.patches.push_back(CookSquarePatch(-3000.0f + 2000.0f * column, -3000.0f + 2000.0f * row, 1000, 0));
    ASSERT_TRUE(Load(grid));
    EXPECT_EQ(terrain->columns, 4);
    EXPECT_EQ(terrain->rows, 3);
    // x spans -3000..4000: the root takes the largest corner on both sides.
    EXPECT_FLOAT_EQ(terrain->root->box.halfExtents[0], 4000.0f);
    // Cells split while a quarter stays at least 1000 wide; each patch sits in the deepest cell that
    // holds it (patches beyond the mirrored maximum corner stay in the root).
    std::size_t filedBelowRoot = 0;
    for (CTerrainNode* patch : Patches()) {
        ASSERT_NE(patch->parent, nullptr);
        if (patch->parent != terrain->root) {
            ++filedBelowRoot;
            EXPECT_TRUE(patch->parent->box.ContainsBox(patch->box));
        }
        for (CSceneNode* cell : patch->parent->children)
            if (cell->GetType() == NODE_QUADTREE) {
                EXPECT_FALSE(cell->box.ContainsBox(patch->box));
            }
    }
    EXPECT_GE(filedBelowRoot, 6u);
    std::vector<CSceneNode*> cells{terrain->root};
    for (std::size_t i = 0; i < cells.size(); ++i)
        for (CSceneNode* child : cells[i]->children)
            if (child->GetType() == NODE_QUADTREE) {
                EXPECT_TRUE(cells[i]->box.ContainsBox(child->box));
                EXPECT_GE(2 * child->box.halfExtents[0], 1000.0f - 1e-3f);
                cells.push_back(child);
            }
    EXPECT_GT(cells.size(), 5u);

    // Patches not ordered by x give one column.
    CookFile shuffled;
    shuffled.patches = {CookSquarePatch(1000, 0, 500, 0), CookSquarePatch(0, 0, 500, 0),
                        CookSquarePatch(2000, 0, 500, 0)};
    Write("missions/level1.cook", Bytes(BuildCook(shuffled)));
    Register();
    ASSERT_TRUE(terrain->LoadCooked("level1", second));
    EXPECT_EQ(terrain->columns, 1);
    EXPECT_EQ(terrain->rows, 3);
    EXPECT_EQ(Patches().size(), 3u);
}

// The root cell reaches as far as the farthest patch on either side of the origin, axis by axis: a terrain
// wholly west of the origin still fits inside it, and a camera that looks at its middle finds the patches
// there by walking down the cells it sees.
TEST_F(TerrainTest, TheRootCellHoldsATerrainOnOneSideOfTheOrigin) {
    struct Case {
        float west, east;  // the patches' x extent, in 1000-wide patches
        float looked;      // the x the camera looks at
        float rootHalfX;
    };
    const std::array<Case, 3> cases = {{
        {-5000, -1000, -3000, 5000},
        {1000, 5000, 3000, 5000},
        {-3000, 5000, -2500, 5000},
    }};
    for (const Case& c : cases) {
        CookFile file;
        for (float x = c.west; x < c.east; x += 1000) file.patches.push_back(CookSquarePatch(x, 0, 1000, 0));
        if (!terrain) {
            ASSERT_TRUE(Load(file));
        } else {
            Write("missions/level1.cook", Bytes(BuildCook(file)));
            Register();
            ASSERT_TRUE(terrain->LoadCooked("level1", second));
        }
        EXPECT_FLOAT_EQ(terrain->root->box.halfExtents[0], c.rootHalfX) << c.west;
        EXPECT_FLOAT_EQ(terrain->root->box.halfExtents[1], 1000.0f) << c.west;

        // A view 200 wide around the looked-at x, over the whole height.
        CCamera camera;
        const D3DXVECTOR3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        // Inside where normal · p + distance >= 0.
        const float distances[6] = {-(c.looked - 100), c.looked + 100, 2000, 2000, 2000, 2000};
        for (int i = 0; i < 6; ++i) {
            camera.frustumNormals[i] = normals[i];
            camera.frustumDistances[i] = distances[i];
        }
        std::vector<CTerrainNode*> seen;
        std::vector<CSceneNode*> stack{terrain->root};
        while (!stack.empty()) {
            CSceneNode* node = stack.back();
            stack.pop_back();
            if (node->hasBox && node->box.TestFrustum(&camera) == 0) continue;
            if (auto* patch = dynamic_cast<CTerrainNode*>(node)) seen.push_back(patch);
            for (CSceneNode* child : node->children) stack.push_back(child);
        }
        ASSERT_FALSE(seen.empty()) << c.west;
        for (const CTerrainNode* patch : seen)
            EXPECT_LE(std::fabs(patch->box.worldCentre.x - c.looked), 600.0f) << c.west;
    }
}

// One far-off vertex makes a huge root, yet the cells stop splitting at the depth limit.
TEST_F(TerrainTest, FarOffPatchKeepsTheQuadtreeBounded) {
    CookFile file = TwoPatches();
    file.patches[1].vertices[2].x = 1e30f;
    file.patches[1].vertices[2].y = 1e30f;
    ASSERT_TRUE(Load(file));
    std::size_t cells = 0;
    std::int32_t deepest = 0;
    std::vector<std::pair<CSceneNode*, std::int32_t>> stack{{terrain->root, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        if (node->GetType() != NODE_QUADTREE) continue;
        ++cells;
        deepest = std::max(deepest, depth);
        for (CSceneNode* child : node->children) stack.push_back({child, depth + 1});
    }
    EXPECT_EQ(deepest, kTerrainQuadtreeDepthLimit - 1);
    EXPECT_LT(cells, 6000u);
}

TEST_F(TerrainTest, EmptyFileGivesAnEmptyRoot) {
    ASSERT_TRUE(Load(CookFile{}));
    ASSERT_NE(terrain->root, nullptr);
    EXPECT_TRUE(terrain->root->children.empty());
    EXPECT_EQ(terrain->columns, 0);
    EXPECT_EQ(terrain->rows, 0);
    EXPECT_EQ(second, nullptr);
}

TEST_F(TerrainTest, MissingCookedFileLoadsNothing) {
    StartEngine();
    terrain = std::make_unique<CTerrain>();
    second = std::make_unique<CTerrainCollision>();
    EXPECT_FALSE(terrain->LoadCooked("nowhere", second));
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(terrain->root, nullptr);
}

// Every count is checked against the bytes left and every index against the vertex count; a refused
// file leaves no patch, cell or outline, not even those of the terrain's earlier load.
TEST_F(TerrainTest, CorruptFilesAreRefusedWhole) {
    ASSERT_TRUE(Load(TwoPatches()));
    const std::vector<std::uint8_t> good = BuildCook(TwoPatches());
    const auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + n); };
    const auto patched = [&](std::size_t at, std::uint32_t value) {
        std::vector<std::uint8_t> bytes = good;
        for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
        return bytes;
    };
    CookFile badIndex = TwoPatches();
    badIndex.patches[0].triangles[1] = {0, 2, 4};
    const std::size_t patchBytes = 16 + 32 * 4 + 6 * 2;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    CookFile nowhere = TwoPatches();
    nowhere.patches[1].vertices[2].y = std::numeric_limits<float>::infinity();
    const std::array<Case, 9> cases = {{
        {"header only", cut(6), "shorter than its header"},
        {"patch count", patched(4, 0x10000000), "claims 268435456 patches"},
        {"vertex count", patched(8 + 8, 0x0FFFFFFF), "patch 0 claims 268435455 vertices"},
        {"triangle count", patched(8 + 12 + 32 * 4, 5000), "patch 0 claims 5000 triangles"},
        {"index", BuildCook(badIndex), "triangle 1 of patch 0 uses vertex 4 of 4"},
        {"position", BuildCook(nowhere), "vertex 2 of patch 1 lies nowhere"},
        {"vertices cut", cut(8 + 12 + 40), "patch 0 claims 4 vertices"},
        {"outlines cut", cut(8 + 2 * patchBytes + 10), "its outline block is cut short"},
        {"second set cut", cut(good.size() - 4), "its second outline block is cut short"},
    }};
    for (const Case& c : cases) {
        CLogCapture log;
        second = std::make_unique<CTerrainCollision>();
        EXPECT_FALSE(terrain->LoadCookedImage("level1.cook", c.bytes.data(), c.bytes.size(), second)) << c.name;
        EXPECT_EQ(terrain->root, nullptr) << c.name;
        EXPECT_TRUE(terrain->shapes.empty()) << c.name;
        EXPECT_EQ(terrain->CellCount(), 0) << c.name;
        EXPECT_EQ(second, nullptr) << c.name;
        EXPECT_NE(log.Joined().find(std::string("cooked terrain file level1.cook is corrupt: ") + c.reason),
                  std::string::npos)
            << c.name << ": " << log.Joined();
    }
    engine->ProcessDeferredDeletes(0);

    // Without the marker the file simply has no second set.
    const std::vector<std::uint8_t> noMarker = cut(good.size() - 4 - (4 + 4 + 4 * 8));
    EXPECT_TRUE(terrain->LoadCookedImage("level1.cook", noMarker.data(), noMarker.size(), second));
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(terrain->shapes.size(), 2u);
}

// A wrong version or a patch without vertices is reported, and the file reads on.
TEST_F(TerrainTest, OddPatchesAreReportedAndReadPast) {
    CookFile file = TwoPatches();
    file.patches[0].version = 3;
    file.patches.insert(file.patches.begin() + 1, CookPatch{});
    CLogCapture log;
    ASSERT_TRUE(Load(file));
    EXPECT_NE(log.Joined().find("version==0"), std::string::npos);
    EXPECT_NE(log.Joined().find("numVerts"), std::string::npos);
    const std::vector<CTerrainNode*> patches = Patches();
    ASSERT_EQ(patches.size(), 3u);
    EXPECT_EQ(terrain->columns, 2);  // the empty patch has no box and takes no part in the count
    TRayHit hit;
    CSceneNode::ResetHit(hit);
    for (CTerrainNode* patch : patches) {
        if (patch->vertexCount != 0) continue;
        EXPECT_EQ(patch->geometry, nullptr);  // an empty patch costs only its node
        EXPECT_EQ(patch->VertexBuffer(), nullptr);
        EXPECT_EQ(patch->Create(), 0);
        EXPECT_FALSE(patch->RayIntersect(hit, D3DXVECTOR3(0, 0, 100), D3DXVECTOR3(0, 0, -1)));
        control->ClearLog();
        patch->Render(0, nullptr);
        EXPECT_TRUE(control->Log().empty());
    }
}

// A load's patches come from the patch store side by side and go back to it when the terrain and the
// deferred deletions are done; a reload takes the same slots again.
TEST_F(TerrainTest, PatchesLiveSideBySideInTheirStore) {
    const std::size_t before = CTerrainNode::LivePatchSlots();
    CookFile file = TwoPatches();
    file.patches.insert(file.patches.begin() + 1, CookPatch{});
    ASSERT_TRUE(Load(file));
    EXPECT_EQ(CTerrainNode::LivePatchSlots(), before + 3);
    std::vector<std::uintptr_t> at;
    for (CSceneNode* node : terrain->root->children)
        if (dynamic_cast<CTerrainNode*>(node)) at.push_back(reinterpret_cast<std::uintptr_t>(node));
    for (CSceneNode* cell : terrain->root->children)
        for (CSceneNode* node : cell->children)
            if (dynamic_cast<CTerrainNode*>(node)) at.push_back(reinterpret_cast<std::uintptr_t>(node));
    ASSERT_EQ(at.size(), 3u);
    std::sort(at.begin(), at.end());
    EXPECT_LT(at.back() - at.front(), 3 * (sizeof(CTerrainNode) + alignof(std::max_align_t)));

    // A copy made through the prototype path is a patch of the store as well.
    CSceneNode* copy = Patches().at(0)->CreateInstance();
    EXPECT_EQ(CTerrainNode::LivePatchSlots(), before + 4);
    copy->DeleteNow();

    std::unique_ptr<CTerrainCollision> other;
    const std::vector<std::uint8_t> image = BuildCook(file);
    ASSERT_TRUE(terrain->LoadCookedImage("again.cook", image.data(), image.size(), other));
    engine->ProcessDeferredDeletes(0);
    EXPECT_EQ(CTerrainNode::LivePatchSlots(), before + 3);
    terrain.reset();
    EXPECT_EQ(CTerrainNode::LivePatchSlots(), before + 3);  // released, not yet deleted
    engine->ProcessDeferredDeletes(0);
    EXPECT_EQ(CTerrainNode::LivePatchSlots(), before);
}

TEST_F(TerrainTest, MaterialSectionsBecomeLayers) {
    const char* materials = R"(
Only_Side {
side = "terrainRock"
specularPower = "3"
specularColor = 255 0 51
}
grassy {
top = "terrainGrass_dm"
side = "terrainSand"
}
plain {
top = "terrainSand"
unknown = 1
}
)";
    ASSERT_TRUE(Load(TwoPatches(), materials));
    ASSERT_EQ(terrain->LayerCount(), 3);
    ASSERT_EQ(terrain->layers.size(), 3u);
    ASSERT_EQ(terrain->simpleShaders.size(), 3u);
    const auto material = [&](int layer) {
        return Mats().Get(static_cast<std::uint32_t>(terrain->layers[layer].material));
    };

    // A section with only a side texture uses it twice; its normal map exists, so both normal maps join.
    const CMaterial* side = material(0);
    EXPECT_EQ(side->name, "terrain_only_side");
    EXPECT_EQ(side->scriptName, "terrainnew.mtl");
    EXPECT_EQ(TextureNames(*side),
              (std::vector<std::string>{"terrainrock", "terrainrock", "terrainrock_nm", "terrainrock_nm"}));
    EXPECT_FLOAT_EQ(side->colours.Power, 3.0f);
    EXPECT_FLOAT_EQ(side->colours.Specular.g, 0.0f);
    EXPECT_FLOAT_EQ(side->colours.Specular.b, 0.2f);

    // "_dm" looks for "_nm"; the side's normal map is asked for unchecked, and being missing is left out
    // by the texture manager.
    const CMaterial* grassy = material(1);
    EXPECT_EQ(TextureNames(*grassy), (std::vector<std::string>{"terraingrass_dm", "terrainsand", "terraingrass_nm"}));
    EXPECT_NE(terrain->simpleShaders[1], terrain->layers[1].shader);

    // Without a normal map: two textures, defaults, one shader for both uses.
    const CMaterial* plain = material(2);
    EXPECT_EQ(plain->numTex, 2);
    EXPECT_FLOAT_EQ(plain->colours.Power, 10.0f);
    EXPECT_FLOAT_EQ(plain->colours.Specular.r, 1.0f);
    EXPECT_EQ(terrain->simpleShaders[2], terrain->layers[2].shader);
}

TEST_F(TerrainTest, MissionWithoutMaterialsFallsBackToTheBundledDefault) {
    mission.name = "islands";
    ASSERT_TRUE(Load(TwoPatches(), ""));
    EXPECT_EQ(terrain->materialFileName, "default.materials");
    EXPECT_EQ(terrain->LayerCount(), 3);
    for (const TTerrainLayer& layer : terrain->layers) {
        const CMaterial* m = Mats().Get(static_cast<std::uint32_t>(layer.material));
        ASSERT_NE(m, nullptr);
        EXPECT_GE(m->numTex, 2) << m->name;
        ASSERT_NE(Shader(layer.shader), nullptr);
        EXPECT_NE(Shader(layer.shader)->GetVertexShader(), nullptr) << m->name;
        EXPECT_NE(Shader(layer.shader)->GetPixelShader(), nullptr) << m->name;
    }
}

TEST_F(TerrainTest, MaterialFileErrors) {
    // A syntax error passes on, naming the file.
    Write("missions/level1.cook", Bytes(BuildCook(TwoPatches())));
    Write("missions/level1.materials", "broken { top = ");
    StartEngine();
    terrain = std::make_unique<CTerrain>();
    try {
        terrain->LoadCooked("level1", second);
        ADD_FAILURE() << "no parse error";
    } catch (const CConfigParseError& error) {
        EXPECT_EQ(error.fileName, "level1.materials");
    }

    // Nine sections make nine layers; the ninth has no flag bit and is never drawn.
    std::string nine;
    for (char c = '0'; c < '9'; ++c) {
        nine += 's';
        nine += c;
        nine += " {\ntop = \"terrainSand\"\n}\n";
    }
    Write("missions/level1.materials", nine);
    Register();
    ASSERT_TRUE(terrain->LoadCooked("level1", second));
    EXPECT_EQ(terrain->LayerCount(), 9);
}

// disableTerrainNM keeps the terrain drawn, every layer with its shader without normal maps.
TEST_F(TerrainTest, DisabledNormalMapsAndSecondaryPassesUseTheSimpleShaders) {
    CookFile file;
    file.patches = {CookSquarePatch(0, 0, 1000, 5)};
    ASSERT_TRUE(Load(file));
    CTerrainNode* patch = Patches().at(0);
    ASSERT_NE(terrain->simpleShaders[5], terrain->layers[5].shader);
    TRenderQueueEntry entry;
    entry.flags = 0;
    D3DXMatrixIdentity(&entry.world);
    D3DXMatrixIdentity(&entry.invWorld);
    const auto shaderOfDraw = [&](std::int32_t pass) {
        control->ClearLog();
        patch->Render(pass, &entry);
        const auto draws = CallsOf(*control, D3DCall::DrawIndexedPrimitive);
        return draws.size() == 1 ? draws[0].draw.vertexShader : nullptr;
    };
    IDirect3DVertexShader9* full = Shader(terrain->layers[5].shader)->GetVertexShader();
    IDirect3DVertexShader9* simple = Shader(terrain->simpleShaders[5])->GetVertexShader();
    ASSERT_NE(full, simple);
    EXPECT_EQ(shaderOfDraw(0), full);
    EXPECT_EQ(shaderOfDraw(2), simple);
    EXPECT_EQ(shaderOfDraw(3), simple);
    app.disable = true;
    EXPECT_EQ(shaderOfDraw(0), simple);
}

TEST(TerrainTools, FindKeyRangeWidensToEveryKeyWithinTheTolerance) {
    const std::vector<std::pair<float, std::int32_t>> pairs = {{1, 0}, {2, 1}, {2.05f, 2}, {2.1f, 3}, {5, 4}};
    struct Case {
        float key;
        std::pair<std::int32_t, std::int32_t> range;
    };
    const std::array<Case, 5> cases = {{
        {2.02f, {1, 3}},
        {5.05f, {4, 4}},
        {1.0f, {0, 0}},
        {10.0f, {1, 0}},
        {-3.0f, {1, 0}},
    }};
    for (const Case& c : cases) {
        std::pair<std::int32_t, std::int32_t> range{-7, -7};
        FindKeyRange(range, c.key, pairs, 0.1f);
        EXPECT_EQ(range, c.range) << c.key;
    }
    // Inside the list's span yet near no key: reported, and an empty range.
    CLogCapture log;
    std::pair<std::int32_t, std::int32_t> range{-7, -7};
    FindKeyRange(range, 3.5f, pairs, 0.1f);
    EXPECT_EQ(range, (std::pair<std::int32_t, std::int32_t>{1, 0}));
    EXPECT_NE(log.Joined().find("bug in search"), std::string::npos);
    FindKeyRange(range, 0.0f, {}, 1.0f);
    EXPECT_EQ(range, (std::pair<std::int32_t, std::int32_t>{1, 0}));
}

TEST(TerrainTools, LayerWeightBytesAddWithClampAndReadByLayer) {
    EXPECT_EQ(AccumulateLayerWeight(0x10FF8001u, 0x01020380u), 0x11FF8381u);
    // Layer 4k+0 is the red byte, then green, blue, alpha.
    const std::array<std::uint8_t, 4> channels = {0xBB, 0xCC, 0xDD, 0xAA};
    for (std::int32_t c = 0; c < 4; ++c) EXPECT_EQ(GetWeightChannel(0xAABBCCDDu, c), channels[c]) << c;
}

// A raw mesh is cut along the 1000-unit grid by triangle centroids; each patch numbers its own vertices.
TEST_F(TerrainTest, RawMeshIsCutIntoPatchesByTriangleCentroids) {
    StartEngine();
    terrain = std::make_unique<CTerrain>();
    terrain->shapes.push_back(std::make_unique<CPolygon2D>());
    const auto vertex = [](float x, float y, std::uint32_t w) { return TTerrainVertex{{x, y, 0}, {0, 0, 1}, w, 0}; };
    terrain->meshVertices = {vertex(100, 100, 0x00FF0000u),  vertex(900, 100, 0),  vertex(500, 900, 0),
                             vertex(1100, 100, 0x0000FF00u), vertex(1900, 100, 0), vertex(1500, 900, 0)};
    terrain->meshTriangles = {{3, 4, 5}, {0, 1, 2}, {0, 1, 6}, {5, 3, 4}};
    CLogCapture log;
    BuildTerrainNodesFromMesh(*terrain, 2000, 1000);
    EXPECT_NE(log.Joined().find("1 triangles of the terrain mesh were left out"), std::string::npos) << log.Joined();
    EXPECT_EQ(terrain->columns, 3);
    EXPECT_EQ(terrain->rows, 2);
    EXPECT_EQ(terrain->shapes.size(), 1u);  // the outlines stay

    std::vector<CTerrainNode*> all;
    std::vector<CSceneNode*> stack{terrain->root};
    while (!stack.empty()) {
        CSceneNode* node = stack.back();
        stack.pop_back();
        if (auto* patch = dynamic_cast<CTerrainNode*>(node)) all.push_back(patch);
        stack.insert(stack.end(), node->children.begin(), node->children.end());
    }
    ASSERT_EQ(all.size(), 6u);
    std::size_t hidden = 0;
    for (CTerrainNode* patch : all) hidden += patch->visible == 0 ? 1 : 0;
    EXPECT_EQ(hidden, 4u);
    const std::vector<CTerrainNode*> drawn = Patches();
    ASSERT_EQ(drawn.size(), 6u);
    CTerrainNode* right = drawn.back();
    ASSERT_EQ(right->vertexCount, 3);
    EXPECT_EQ(right->geometry->vertices[0].position[0], 1100.0f);  // source 3, 4, 5 become 0, 1, 2
    EXPECT_EQ(right->geometry->indices, (std::vector<std::uint16_t>{0, 1, 2, 2, 0, 1}));
    EXPECT_EQ(right->layerFlags, 1u << 1);
    EXPECT_NE(right->VertexBuffer(), nullptr);

    // A level too large to cut is refused and the terrain left as it was.
    CTerrainNode* before = right;
    BuildTerrainNodesFromMesh(*terrain, 5e6f, 1000);
    EXPECT_EQ(Patches().back(), before);
}

// The committed seeds are what the writer makes today (tools/cook_seeds writes them), and each loads or
// is refused as its name says.
TEST_F(TerrainTest, SeedCorpusIsTheWritersAndReadsAsNamed) {
    StartEngine();
    terrain = std::make_unique<CTerrain>();
    const auto seeds = skerrow::test::ReadSeedCorpus("cook_file");
    const auto written = CookSeeds();
    ASSERT_EQ(seeds.size(), written.size());
    for (const auto& entry : written) {
        const std::string& name = entry.first;
        const std::vector<std::uint8_t>& bytes = entry.second;
        const auto seed = std::find_if(seeds.begin(), seeds.end(), [&](const auto& s) { return s.name == name; });
        ASSERT_NE(seed, seeds.end()) << name;
        EXPECT_EQ(seed->bytes, Bytes(bytes)) << name << " is stale: run cook_seeds fuzz/corpus/cook_file";
        const bool loaded = terrain->LoadCookedImage(name, bytes.data(), bytes.size(), second);
        EXPECT_EQ(loaded, !seed->meantToBeRefused) << name;
    }
}

}  // namespace
