// The level model, comics pages, level animations and the path graph's life in the game, on an engine with
// recording render services and scene files written for each test.

#include <cmath>
#include <fstream>
#include <typeinfo>
#include <utility>

#include "actors/PathGraph.h"
#include "app/App.h"
#include "core/Exceptions.h"
#include "game/ComixMeshNode.h"
#include "game/GameWorldFixture.h"
#include "ossel/HostCalls.h"
#include "ossel/Script.h"
#include "scene/AnimNode.h"
#include "scene/Camera.h"
#include "scene/Engine3D.h"
#include "scene/FakeRenderServices.h"
#include "scene/MeshFakes.h"
#include "scene/MeshNode.h"
#include "scene/NodeLoader.h"
#include "writers/ZlmWriter.h"

using skerrow::writers::WriteZlm;
using skerrow::writers::ZlmNode;

namespace {

bool Logged(const CLogCapture& log, const std::string& text) { return log.Joined().find(text) != std::string::npos; }

// A flat square panel in the plane z = `z`, from (x, y) with side `side`, as a mesh payload.
std::vector<std::uint8_t> PanelPayload(float x, float y, float z, float side) {
    MeshPayload m;
    m.positions = {{x, y, z}, {x + side, y, z}, {x + side, y + side, z}, {x, y + side, z}};
    m.faces = {0, 1, 2, 0, 2, 3};
    m.groups = {{2, 0, 0, 4, 0}};
    return m.Bytes();
}

std::int32_t CountKind(const CSceneNode* node, bool (*match)(const CSceneNode*)) {
    std::int32_t n = match(node) ? 1 : 0;
    for (const CSceneNode* child : node->children) n += CountKind(child, match);
    return n;
}
bool IsComix(const CSceneNode* node) { return dynamic_cast<const CComixMeshNode*>(node) != nullptr; }
bool IsPlainMesh(const CSceneNode* node) { return typeid(*node) == typeid(CMeshNode); }

class GameLevels : public gametest::GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        shadeCreator = new FakeShadeCreator(serviceLog);
        engine = std::make_unique<CEngine3D>(&loader, nullptr, nullptr);
        engine->root = new CSceneNode();
        engine->root->name = "world";
        loader.AddDirectory(levelDir.Str(), false);
        // One mesh per file; "page" holds two panels at the same depth with far apart centres.
        const std::vector<std::uint8_t> panel = PanelPayload(0, 0, 0, 10);
        Put("lvl.zlm", WriteZlm(ZlmNode{1, "Lvl", {0, 0, 0}, {}, {}}, {"hull"}, {}, {}, &panel));
        Put("ab.zlm", WriteZlm(ZlmNode{1, "Ab", {0, 0, 0}, {}, {}}, {"hull"}, {}, {}, &panel));
        ZlmNode page{0, "Page", {0, 0, 0}, {}, {}};
        page.children = {{1, "Near", {0, 0, 0}, {}, {}}, {1, "Far", {0, 0, 0}, {}, {}}};
        const std::vector<std::vector<std::uint8_t>> panels = {PanelPayload(0, 0, 0, 10), PanelPayload(200, 50, 0, 40)};
        Put("page.zlm", WriteZlm(page, {"paper"}, {}, {}, nullptr, &panels));
        previousApp = gApp;
        gApp = &app;
    }
    void TearDown() override {
        game.reset();
        engine.reset();
        FreeNodePrototypes();
        gApp = previousApp;
        GameWorld::TearDown();
    }

    void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream f(levelDir.Path() / name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        f.close();
        loader.RescanDirectory(levelDir.Str(), false);
    }
    void PutText(const std::string& name, const std::string& text) {
        std::ofstream(levelDir.Path() / name) << text;
        loader.RescanDirectory(levelDir.Str(), false);
    }

    FakeServiceLog serviceLog;
    std::unique_ptr<CEngine3D> engine;
    skerrow::test::TempDir levelDir;
    CApp app;
    CApp* previousApp = nullptr;
};

TEST_F(GameLevels, LoadLevelCompletesTheNameAndKeepsOneLevelUnderTheWorldRoot) {
    const struct {
        const char* given;
        const char* root;
    } cases[] = {{"lvl", "Lvl"}, {"LVL.ZLM", "Lvl"}, {"ab", "Ab"}, {"lvl.ZlM", "Lvl"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        CLogCapture log;
        game->LoadLevel(c.given);
        ASSERT_NE(game->level, nullptr) << log.Joined();
        EXPECT_EQ(game->level->name, c.root);
        EXPECT_EQ(game->level->parent, engine->root);
        // The level before it is gone: one level node under the root, whatever was loaded before.
        EXPECT_EQ(engine->root->children, std::vector<CSceneNode*>{game->level});
    }
    CLogCapture log;
    game->LoadLevel("missing");
    EXPECT_EQ(game->level, nullptr);
    EXPECT_TRUE(engine->root->children.empty());
    EXPECT_TRUE(Logged(log, "File not found: missing.zlm")) << log.Joined();
}

TEST_F(GameLevels, LoadComixMakesComicsMeshesAndLeavesThePlainPrototypeBehind) {
    game->LoadComix("page");
    ASSERT_NE(game->level, nullptr);
    EXPECT_EQ(CountKind(game->level, &IsComix), 2);
    EXPECT_TRUE(IsPlainMesh(GetNodePrototype(NODE_MESH)));

    game->LoadLevel("page");
    ASSERT_NE(game->level, nullptr);
    EXPECT_EQ(CountKind(game->level, &IsComix), 0);
    EXPECT_EQ(CountKind(game->level, &IsPlainMesh), 2);

    // A missing comics file restores the plain prototype as well.
    game->LoadComix("nothing");
    EXPECT_EQ(game->level, nullptr);
    EXPECT_TRUE(IsPlainMesh(GetNodePrototype(NODE_MESH)));
    game->LoadLevel("lvl");
    ASSERT_NE(game->level, nullptr);
    EXPECT_TRUE(IsPlainMesh(game->level));
}

// Two panels in the plane z = 0, one small near the origin, one large far off to the side: their
// centres lie at very different distances from an eye above them, their planes at the same one.
TEST_F(GameLevels, ComicsPanelsSortByTheirPlaneNotByTheirCentre) {
    game->LoadComix("page");
    ASSERT_NE(game->level, nullptr);
    ASSERT_EQ(game->level->children.size(), 2u);
    CCamera camera;
    camera.forcedBBoxVisibility = 1;
    D3DXMatrixIdentity(&camera.invView);
    camera.invView._41 = 5.0f;
    camera.invView._42 = 5.0f;
    camera.invView._43 = 100.0f;
    ei.cams = {&camera};
    for (CSceneNode* panel : game->level->children) {
        panel->transparent = 1;  // only the transparent queue keeps the depth
        panel->Preprocess();
    }
    ei.cams.clear();
    ASSERT_EQ(camera.renderTQueueNum, 2);
    EXPECT_FLOAT_EQ(camera.renderTQueue[0].depth, 100.0f);
    EXPECT_FLOAT_EQ(camera.renderTQueue[1].depth, 100.0f);

    // An invisible panel is not queued, nor is one that a camera refuses.
    camera.ClearQueues();
    camera.forcedBBoxVisibility = -1;
    ei.cams = {&camera};
    game->level->children[0]->Preprocess();
    camera.forcedBBoxVisibility = 1;
    game->level->children[1]->visible = 0;
    game->level->children[1]->Preprocess();
    ei.cams.clear();
    EXPECT_EQ(camera.renderTQueueNum, 0);
}

TEST_F(GameLevels, AddLevelModelNeedsALevelAndHangsTheModelUnderIt) {
    {
        CLogCapture log;
        game->AddLevelModel("ab");
        EXPECT_TRUE(Logged(log, "Expression 'level' failed in 'game', line: 2868")) << log.Joined();
        EXPECT_TRUE(engine->root->children.empty());
    }
    game->LoadLevel("lvl");
    ASSERT_NE(game->level, nullptr);
    game->AddLevelModel("AB");
    game->AddLevelModel("missing");
    ASSERT_EQ(game->level->children.size(), 1u);
    EXPECT_EQ(game->level->children[0]->name, "Ab");
    EXPECT_EQ(engine->root->children.size(), 1u);
}

TEST_F(GameLevels, LevelAnimationsPlayOnceOnTheLevelWhenBothExist) {
    auto* sway = new CAnimNode("Lvl");
    sway->frames = 60;
    app.animations["sway.ani"].reset(sway);
    game->LoadLevelAnimation("sway", 4.0f);  // no level yet
    game->LoadLevel("lvl");
    ASSERT_NE(game->level, nullptr);
    game->LoadLevelAnimation("unknown", 4.0f);
    EXPECT_EQ(game->level->animMotion, nullptr);

    game->LoadLevelAnimationWithOffset("SWAY", 4.0f, 0.25f);
    auto* playing = dynamic_cast<CAnimContainer*>(game->level->animMotion);
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(playing->playing, sway);
    EXPECT_EQ(playing->loop, 0);
    EXPECT_DOUBLE_EQ(playing->startPosition, 0.25);
    EXPECT_DOUBLE_EQ(playing->blendLength, 0.0);
}

TEST_F(GameLevels, TheMissionTeardownAndTheGamesEndTakeTheLevelAway) {
    game->LoadLevel("lvl");
    ASSERT_NE(game->level, nullptr);
    game->TearDownMission();
    EXPECT_EQ(game->level, nullptr);
    EXPECT_TRUE(engine->root->children.empty());

    // The game's destruction deletes the level it holds (the leak check sees one left behind).
    game->LoadComix("page");
    ASSERT_NE(game->level, nullptr);
    game.reset();
    EXPECT_TRUE(engine->root->children.empty());
}

TEST_F(GameLevels, CalculatePathsReplacesTheGraphFromTheMissionsPathFile) {
    const std::string twoNodes =
        "graphNodesSize = 2\nnode {\n counter = 0\n radius = 1\n}\n"
        "node {\n counter = 1\n radius = 1\n}\n";
    PutText("m01.ai", twoNodes);
    game->missionLoaded = "missions\\m01.sc";
    game->CalculatePaths();
    ASSERT_NE(game->pathGraph, nullptr);
    EXPECT_EQ(game->pathGraph->NodeCount(), 2u);
    // A second build deletes the first (the leak check sees it otherwise).
    game->CalculatePaths();
    ASSERT_NE(game->pathGraph, nullptr);
    EXPECT_EQ(game->pathGraph->NodeCount(), 2u);
    game->TearDownMission();
    EXPECT_EQ(game->pathGraph, nullptr);

    // No path file: an empty graph that answers no.
    {
        CLogCapture log;
        game->missionLoaded = "m02.sc";
        game->CalculatePaths();
        ASSERT_NE(game->pathGraph, nullptr);
        EXPECT_EQ(game->pathGraph->NodeCount(), 0u);
        EXPECT_EQ(game->pathGraph->FindNodeContaining(D3DXVECTOR2(0, 0), 0), -1);
        EXPECT_TRUE(Logged(log, "'fh.Valid()' failed in 'ai', line: 1596")) << log.Joined();
    }

    // A path file that does not parse: the error names the path file, and the game keeps no graph.
    PutText("m03.ai", "graphNodesSize = 2\nnode {\n");
    game->missionLoaded = "missions\\m03.sc";
    try {
        game->CalculatePaths();
        FAIL() << "no parse error";
    } catch (const CConfigParseError& error) {
        EXPECT_EQ(error.fileName, "m03.ai");
        EXPECT_EQ(error.line, 3);
    }
    EXPECT_EQ(game->pathGraph, nullptr);

    // The game's destruction frees the graph it holds.
    game->missionLoaded = "missions\\m01.sc";
    game->CalculatePaths();
    ASSERT_NE(game->pathGraph, nullptr);
}

TEST_F(GameLevels, ScriptsLoadLevelsAndPathsThroughTheGame) {
    PutText("m01.ai", "graphNodesSize = 1\nnode {\n counter = 0\n radius = 1\n}\n");
    game->missionLoaded = "m01.sc";
    skerrow::test::ScriptPtr script(ossel::CompileScript("level.sc",
                                                         "CGame game;\n"
                                                         "void Run() {\n"
                                                         "  game.LoadComix(\"page\");\n"
                                                         "  game.AddLevelModel(\"ab\");\n"
                                                         "  game.LoadLevelAnimationWithOffset(\"none\", 1.0, 0.5);\n"
                                                         "  game.CalculatePaths();\n"
                                                         "}\n",
                                                         gameScript, skerrow::test::SharedScriptMachine()));
    ASSERT_TRUE(script);
    script->SetGlobalObject("game", game.get());
    ASSERT_TRUE(ossel::CallScriptFunction(script.get(), "Run", ossel::NoArgs, true));
    ASSERT_NE(game->level, nullptr);
    EXPECT_EQ(CountKind(game->level, &IsComix), 2);
    ASSERT_EQ(game->level->children.size(), 3u);
    EXPECT_TRUE(IsPlainMesh(game->level->children[2]));
    ASSERT_NE(game->pathGraph, nullptr);
    EXPECT_EQ(game->pathGraph->NodeCount(), 1u);

    // The three loaders document their one parameter as the file name of a model, each with its own text.
    const std::string& doc = ossel::CClassStatics<CGame>::documentation;
    const std::pair<const char*, const char*> loaders[] = {
        {"LoadLevel", "Subor modelu levelu (.zlm sa doplni)."},
        {"LoadComix", "Subor komiksu (.zlm sa doplni)."},
        {"AddLevelModel", "Subor modelu (.zlm sa doplni)."},
    };
    for (const auto& [method, text] : loaders) {
        const std::size_t at = doc.find(std::string("<method name=\"") + method + "\"");
        ASSERT_NE(at, std::string::npos) << method;
        const std::size_t end = doc.find("</method>", at);
        EXPECT_NE(
            doc.substr(at, end - at).find(std::string("<param type=\"string\" name=\"filename\">") + text + "</param>"),
            std::string::npos)
            << doc.substr(at, end - at);
    }
}

}  // namespace
