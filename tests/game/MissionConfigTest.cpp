/*
 * Tests reading and writing mission configuration files. Section and Expand turn compact one-line
 * sections into the file's block form. The fixture's Load writes that text into the game folder,
 * registers it with the loader and calls LoadMissionConfig. SetUp gives the app two island models
 * and two class scripts whose globals record which hooks ran, so tests can check what the reader
 * set and called. Several tests write files back with SaveMissionConfig and read them again.
 */
#include <array>
#include <cmath>
#include <regex>
#include <sstream>
#include <tuple>

#include "actors/Island.h"
#include "actors/Shape2DNode.h"
#include "actors/Volumes.h"
#include "app/App.h"
#include "app/LoadingTimes.h"
#include "core/Exceptions.h"
#include "game/GameWorldFixture.h"
#include "render/Tide.h"
#include "scene/GroupedMeshNode.h"
#include "scene/ObjectNode.h"

namespace {

// A section in the file's form from "key = value" items written on one line: an item begins at each word
// followed by "=".
std::string Section(const std::string& name, const std::string& items) {
    std::string out = name + " {\n";
    std::string current;
    std::istringstream words(items);
    std::vector<std::string> tokens;
    for (std::string w; words >> w;) tokens.push_back(w);
    // Example: "x = 1 point = 0 0 10" gives the tokens x, =, 1, point, =, 0, 0, 10. At "point" the
    // next token is "=", so "x = 1" is flushed and the rest becomes the item "point = 0 0 10".
    // Spaces inside a quoted value are cut and rejoined as single spaces.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const bool startsItem = i + 1 < tokens.size() && tokens[i + 1] == "=";
        if (startsItem && !current.empty()) {
            out += "\t" + current + "\n";
            current.clear();
        }
        current += (current.empty() ? "" : " ") + tokens[i];
    }
    // The last item has no following word with "=", so it is flushed after the loop. An empty
    // items string yields "name {\n}\n".
    if (!current.empty()) out += "\t" + current + "\n";
    return out + "}\n";
}

// Every line "name { items }" of the text as a section of the file's form; other lines stay.
std::string Expand(const std::string& text) {
    std::istringstream lines(text);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        // For "tide { }", open is 4 and the text between " {" and the final "}" is a single space,
        // so Section gets no tokens. A line that does not end in "}", such as an unfinished
        // section, is copied unchanged; this is how the syntax-error test writes broken text.
        const std::size_t open = line.find(" {");
        if (open != std::string::npos && !line.empty() && line.back() == '}')
            out += Section(line.substr(0, open), line.substr(open + 2, line.size() - open - 3));
        else
            out += line + "\n";
    }
    return out;
}

// A game whose application has the island models "rock" (with a grouped mesh of two groups) and
// "island_borderline", an island class with editor variables and a boat class with typed globals.
class MissionConfig : public gametest::GameWorldWithApp {
protected:
    void SetUp() override {
        GameWorldWithApp::SetUp();
        // This grouped mesh with two groups is the only child of the "rock" model's root, which
        // the island test reaches through GetChild(0) and a static_cast.
        auto* group = new CGroupedMeshNode();
        group->name = "rock_group";
        group->groupData.assign(2, D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f));
        group->groupCount = 2;
        AddObjectMesh("rock_root", {group});
        AddObjectMesh("island_borderline_root", {new CSceneNode()});
        // The island script counts calls of OnEditorVariablesUpdate in "updates".
        AddClassScript("_island.sc",
                       "int edDepth = 0;\n"
                       "int updates = 0;\n"
                       "string GetCPPClassName() { return \"CIsland\"; }\n"
                       "string GetGameClassName() { return \"island\"; }\n"
                       "void OnEditorVariablesUpdate() { updates = updates + 1; }\n");
        // The boat script appends "L" on OnMissionActorLoaded and "U" on OnEditorVariablesUpdate,
        // so "events" records the order of the two hooks. Its "ed" globals of four types check
        // typed assignment.
        AddClassScript("_boat.sc",
                       "CActor this;\n"
                       "int edCount = 0;\n"
                       "bool edFlag = false;\n"
                       "float edSpeed = 0.0;\n"
                       "string edLabel = \"none\";\n"
                       "string events = \"\";\n"
                       "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                       "string GetGameClassName() { return \"boat\"; }\n"
                       "void OnMissionActorLoaded() { events = events + \"L\"; }\n"
                       "void OnEditorVariablesUpdate() { events = events + \"U\"; }\n");
    }

    // Writes the configuration beside the game script and reads it.
    std::int32_t Load(const std::string& name, const std::string& oneLineSections) {
        const std::string text = Expand(oneLineSections);
        const auto path = gameDir.Write("game/" + name, text);
        loader.AddFile(path.string(), -1);
        // Returns what LoadMissionConfig returns: in these tests, 1 after a read and 0 when the
        // file is missing. A parse error throws out of Load.
        return game->LoadMissionConfig(name);
    }

    static std::int32_t ScriptInt(CGameClass* object, const char* global) {
        // Reads a global of the object's script. ScriptString assumes the global holds a string
        // object.
        return ossel::SlotToInt(object->GetScript()->GetGlobal(global));
    }
    static std::string ScriptString(CGameClass* object, const char* global) {
        return ossel::ToStdString(ossel::SlotToPtr<ossel::CStringObject>(object->GetScript()->GetGlobal(global)));
    }
};

TEST_F(MissionConfig, PointSectionsTakeKeysInAnyCaseAndReportUnknownOnes) {
    CLogCapture log;
    // The load is expected to succeed although the file has an unknown key and an unknown section;
    // both are only logged.
    EXPECT_EQ(Load("m.msn",
                   "navpoint { name = \"Border1\" X = 12.5 y = -4 Rotation = 1 colour = 3 }\n"
                   "navpoint { name = \"BORDER1\" x = 7 }\n"
                   "navpoint { name = \"gate\" }\n"
                   "streampoint { x = 1 y = 2 z = 3 rotation = 0.5 strength = 40 }\n"
                   "streamdisabler { x = 9 y = 8 z = 7 rotation = 1 }\n"
                   "harbour { x = 1 }\n"),
              1);
    // The second section of the name moved the first point; keys missing from a section read 0.
    ASSERT_EQ(game->markers.navPoints.size(), 2u);
    // Names match in any case: "BORDER1" updated the point named "Border1", which keeps its first
    // spelling and is found as "border1".
    CNavPoint* border = game->GetNavigationPoint("border1");
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->name, "Border1");
    EXPECT_FLOAT_EQ(border->position.x, 7.0f);
    EXPECT_FLOAT_EQ(border->position.y, 0.0f);
    ASSERT_EQ(game->markers.streamPoints.size(), 1u);
    EXPECT_FLOAT_EQ(game->markers.streamPoints[0]->strength, 40.0f);
    EXPECT_FLOAT_EQ(game->markers.streamPoints[0]->rotation, 0.5f);
    ASSERT_EQ(game->markers.streamDisablers.size(), 1u);
    EXPECT_FLOAT_EQ(game->markers.streamDisablers[0]->position.z, 7.0f);
    const std::string text = log.Joined();
    EXPECT_NE(text.find("unknown key name: colour"), std::string::npos);
    EXPECT_NE(text.find("unknown key name: rotation"), std::string::npos);  // a disabler has no heading
    EXPECT_NE(text.find("unknown section name: harbour"), std::string::npos);
}

TEST_F(MissionConfig, MissingFileAndSyntaxErrors) {
    CLogCapture log;
    // A missing file returns 0 and logs its name, whereas a parse error throws CConfigParseError
    // carrying the file name.
    EXPECT_EQ(game->LoadMissionConfig("absent.msn"), 0);
    EXPECT_NE(log.Joined().find("Mission config file not found: absent.msn"), std::string::npos);
    try {
        Load("broken.msn", "navpoint { x = 1 \n");
        FAIL() << "a syntax error must leave the reader";
    } catch (const CConfigParseError& error) {
        EXPECT_EQ(error.fileName, "broken.msn");
        // What the exception box shows: the file and the line where the text ran out.
        EXPECT_EQ(
            ExceptionReportText(error),
            "Config parse error (broken.msn):\n(line: 2) syntax error, unexpected $end, expecting T_IDENT or T_ENDL "
            "or '}'");
    }
    // Clearing the loading times first leaves the empty file's one timing as the only entry.
    ClearLoadingTimes();
    EXPECT_EQ(Load("empty.msn", ""), 1);
    EXPECT_TRUE(game->islands.empty());
    // The label is text, never a format.
    const std::vector<TLoadingTime> times = GetLoadingTimes();
    ASSERT_EQ(times.size(), 1u);
    EXPECT_EQ(times[0].name, "   - mission config load%parse");
}

TEST_F(MissionConfig, NumbersThatAreNotFiniteAreRefusedNamingTheFileAndTheKey) {
    // nan and inf are names to the reader, read through atof; 1e39 is beyond the float range. (A script
    // variable refuses a name as text already.)
    struct Row {
        const char* section;
        const char* key;
    };
    // Each row's section is loaded into a fresh mission. The three actor rows share one text and
    // differ only in which refused key they look for in the log.
    const std::array<Row, 6> rows{{
        {"navpoint { name = \"gate\" x = nan y = 5 }", "x"},
        {"streampoint { x = 1 strength = inf }", "strength"},
        {"tide { opacity = nan point = 0 0 10 point = 100 nan 10 }", "opacity"},
        {"actor { class = \"boat\" name = \"Ship\" x = 10 y = \"-inf\" rotation = 1e39 edSpeed = -1e39 }", "y"},
        {"actor { class = \"boat\" name = \"Ship\" x = 10 y = \"-inf\" rotation = 1e39 edSpeed = -1e39 }", "rotation"},
        {"actor { class = \"boat\" name = \"Ship\" x = 10 y = \"-inf\" rotation = 1e39 edSpeed = -1e39 }", "edSpeed"},
    }};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.section);
        game->TearDownMission();
        CLogCapture log;
        // A refused number does not stop the read: Load still returns 1.
        ASSERT_EQ(Load("numbers.msn", std::string(row.section) + "\n"), 1);
        EXPECT_NE(log.Joined().find(std::string("Mission config parse error: numbers.msn: ") + row.key +
                                    " is not a finite number"),
                  std::string::npos)
            << log.Joined();
    }

    // The refused keys keep their defaults; the rest of each section is taken.
    CActor* ship = game->GetActor("ship");
    ASSERT_NE(ship, nullptr);
    EXPECT_FLOAT_EQ(ship->position.x, 10.0f);
    EXPECT_FLOAT_EQ(ship->position.y, 0.0f);
    EXPECT_FLOAT_EQ(ship->rotationDesired, 0.0f);
    EXPECT_FLOAT_EQ(ossel::SlotToFloat(ship->GetScript()->GetGlobal("edSpeed")), 0.0f);
    game->TearDownMission();
    // The navpoint and tide rows are loaded again together, since the loop's teardown removed
    // them.
    Load("numbers.msn",
         "navpoint { name = \"gate\" x = nan y = 5 }\ntide { opacity = nan point = 0 0 10 point = 100 nan 10 }\n");
    CNavPoint* gate = game->GetNavigationPoint("gate");
    ASSERT_NE(gate, nullptr);
    EXPECT_FLOAT_EQ(gate->position.x, 0.0f);
    EXPECT_FLOAT_EQ(gate->position.y, 5.0f);
    ASSERT_EQ(game->tides.size(), 1u);
    EXPECT_TRUE(std::isfinite(game->tides[0]->opacity));
    ASSERT_EQ(game->tides[0]->points.size(), 2u);
    // The second tide point's nan y reads as 0, while its other two values are taken.
    EXPECT_FLOAT_EQ(game->tides[0]->points[1].y, 0.0f);
}

TEST_F(MissionConfig, IslandSectionsBecomeIslandObjectsStoredIslandsOrEmitters) {
    CLogCapture log;
    Load("m.msn",
         "island { model = \"Island_Borderline\" name = \"edge\" requiredinscript = 0 scale = 0 scaley = 2"
         "         edDepth = 7 edUnknown = 1 }\n"
         "island { model = \"rock\" name = \"big\" scale = 0 scalex = 2 x = 5 }\n"
         "island { model = \"rock\" name = \"needed\" requiredinscript = 1 groupsize = 2 groupz = 1 groupz = 2"
         "         groupz = 3 }\n"
         "island { model = \"rock\" name = \"grouped\" requiredinscript = 1 groupsize = 2 groupz = 4 groupz = 5 }\n"
         "island { model = \"island_particleemitter\" name = \"smoke\" edparticlename = \"fire\""
         "         edparticlescale = 2 scalex = 3 x = 1 }\n"
         "island { model = \"island_particleemitter\" name = \"blank\" }\n"
         "island { model = \"reef\" name = \"x\" edcolorred = 128 edwhatever = 1 }\n"
         "island { }\n");

    // A border piece is an island object whatever requiredinscript says; scale 0 counts as 1 there.
    CIsland* edge = game->GetIsland("edge");
    ASSERT_NE(edge, nullptr);
    EXPECT_FALSE(edge->requiredInScript);
    EXPECT_FLOAT_EQ(edge->scale[1], 2.0f);
    EXPECT_EQ(ScriptInt(edge, "edDepth"), 7);
    EXPECT_EQ(ScriptInt(edge, "updates"), 1);

    // Another model without requiredinscript is a stored island, and its scale 0 stays 0.
    EXPECT_EQ(game->GetIsland("big"), nullptr);
    ASSERT_EQ(game->storedIslands.size(), 1u);
    // With scale 0 and scalex 2, the expected x scale is 0.
    EXPECT_FLOAT_EQ(game->storedIslands[0]->node->Motion().GetScale()[0], 0.0f);
    EXPECT_FLOAT_EQ(game->storedIslands[0]->node->Motion().GetState().position.x, 5.0f);

    // Two groups given three values: only the count of values is reported, no offset set.
    CIsland* needed = game->GetIsland("needed");
    ASSERT_NE(needed, nullptr);
    // "grouped" gives exactly two values, which land in order as z 4 and 5 on the root's only
    // child.
    auto* neededGroup = static_cast<CGroupedMeshNode*>(needed->model->GetChild(0));
    EXPECT_FLOAT_EQ(neededGroup->groupData[0].z, 0.0f);
    CIsland* grouped = game->GetIsland("grouped");
    ASSERT_NE(grouped, nullptr);
    auto* group = static_cast<CGroupedMeshNode*>(grouped->model->GetChild(0));
    EXPECT_FLOAT_EQ(group->groupData[0].z, 4.0f);
    EXPECT_FLOAT_EQ(group->groupData[1].z, 5.0f);

    // Only "smoke" becomes an emitter, since "blank" has no particle name and is only reported.
    // Its expected scaleX of 6 comes with scalex 3 and edparticlescale 2.
    ASSERT_EQ(game->islandEmitters.size(), 1u);
    EXPECT_EQ(game->islandEmitters[0].particleName, "fire");
    EXPECT_FLOAT_EQ(game->islandEmitters[0].scaleX, 6.0f);
    EXPECT_FLOAT_EQ(game->islandEmitters[0].x, 1.0f);

    const std::string text = log.Joined();
    // Of the two checks on the count of offsets, only the one comparing the given values with
    // groupsize is expected to fail.
    EXPECT_EQ(text.find("group->numZOffsets==numZOffsets"), std::string::npos);
    EXPECT_NE(text.find("numZOffsets==zOffsets.size()"), std::string::npos);
    EXPECT_NE(text.find("island with wrong model: reef"), std::string::npos);
    EXPECT_NE(text.find("Missing particle name for island_particleemitter blank"), std::string::npos);
    // An unknown "ed" key is reported for the unknown model "reef" but not for the border island,
    // in either spelling.
    EXPECT_NE(text.find("Unknown property in island: edwhatever"), std::string::npos);
    EXPECT_EQ(text.find("edunknown"), std::string::npos);  // silent on an island object
    EXPECT_EQ(text.find("edUnknown"), std::string::npos);
}

TEST_F(MissionConfig, ActorSectionsSetTypedVariablesAndReportTheRest) {
    struct Row {
        const char* keys;
        const char* global;
        std::int32_t wantInt;  // -1: compare the string instead
        const char* wantString;
        const char* report;
    };
    // Each row loads the same boat with one extra key. A value of the wrong type is reported and
    // leaves the global at its script default. Script variable names match only in their exact
    // case, so "EDCOUNT" is an unknown key.
    const std::array<Row, 7> rows{{
        {"edCount = 5", "edCount", 5, "", nullptr},
        {"edCount = \"5\"", "edCount", 0, "", ". Expected integer, you supplied string"},
        {"edFlag = TRUE", "edFlag", 1, "", nullptr},
        {"edFlag = \"yes\"", "edFlag", 0, "", ". Expected boolean, you supplied string"},
        {"edLabel = \"north\"", "edLabel", -1, "north", nullptr},
        {"edLabel = 5", "edLabel", -1, "none", ". Expected string, you supplied integer"},
        {"EDCOUNT = 5", "edCount", 0, "", "unknown key name: EDCOUNT"},
    }};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keys);
        game->TearDownMission();
        CLogCapture log;
        Load("a.msn", std::string("actor { class = \"boat\" name = \"Ship\" x = 10 y = 20 z = 99 rotation = 1.5 ") +
                          row.keys + " }\n");
        CActor* ship = game->GetActor("ship");
        ASSERT_NE(ship, nullptr);
        if (row.wantInt >= 0)
            EXPECT_EQ(ScriptInt(ship, row.global), row.wantInt);
        else
            EXPECT_EQ(ScriptString(ship, row.global), row.wantString);
        if (row.report)
            EXPECT_NE(log.Joined().find(row.report), std::string::npos) << log.Joined();
        else
            EXPECT_EQ(log.Joined().find("Mission config"), std::string::npos) << log.Joined();
        // "LU" means the loaded hook runs before the editor-variable hook, once each, even when a
        // key was refused.
        EXPECT_EQ(ScriptString(ship, "events"), "LU");
    }

    // Actor lookup ignores case, since "ship" above and "Ship" here find the same actor. The given
    // z of 99 is not taken, while rotation 1.5 goes both to the desired rotation and to the
    // mission record.
    CActor* ship = game->GetActor("Ship");
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->name, "Ship");
    EXPECT_FLOAT_EQ(ship->position.x, 10.0f);
    EXPECT_NE(ship->position.z, 99.0f);  // the class's height stays
    EXPECT_FLOAT_EQ(ship->rotationDesired, 1.5f);
    ASSERT_EQ(game->markers.missionActors.size(), 1u);
    EXPECT_EQ(game->markers.missionActors[0].actor, ship);
    EXPECT_FLOAT_EQ(game->markers.missionActors[0].rotation, 1.5f);

    // Without a class nothing of the section happens.
    game->TearDownMission();
    Load("b.msn", "actor { name = \"ghost\" edCount = 1 }\n");
    EXPECT_TRUE(game->allActors.empty());
    EXPECT_TRUE(game->markers.missionActors.empty());
}

TEST_F(MissionConfig, VolumesTakeTheirSizesByKind) {
    // The volume kinds become game classes here; the registries keep the prototypes until the end.
    static const bool registered = [] {
        RegisterPrototype(EPrototypeKind::Actor, "CVolume", new CVolume(""));
        RegisterPrototype(EPrototypeKind::Actor, "CTriggerRect", new CTriggerRect(""));
        RegisterPrototype(EPrototypeKind::Actor, "CBlockVolume", new CBlockVolume(""));
        return true;
    }();
    (void)registered;
    RegisterShape2DNodes();  // the outline of a block volume is one
    // Three scripts map the game classes "pool", "gate" and "wall" to the three volume classes.
    for (const auto& [file, native, game] :
         {std::tuple{"_pool.sc", "CVolume", "pool"}, std::tuple{"_gate.sc", "CTriggerRect", "gate"},
          std::tuple{"_wall.sc", "CBlockVolume", "wall"}})
        AddClassScript(file, std::string("string GetCPPClassName() { return \"") + native +
                                 "\"; }\nstring GetGameClassName() { return \"" + game + "\"; }\n");
    Load("v.msn",
         "actor { class = \"pool\" name = \"pool\" radius = 7 width = 6 length = 8 }\n"
         "actor { class = \"gate\" name = \"gate\" radius = 7 width = 6 length = 8 }\n"
         "actor { class = \"wall\" name = \"wall\" x = 100 width = 10 length = 20 }\n");
    CActor* pool = game->GetActor("pool");
    CActor* gate = game->GetActor("gate");
    CActor* wall = game->GetActor("wall");
    ASSERT_TRUE(pool && gate && wall);
    EXPECT_FLOAT_EQ(pool->radius, 7.0f);
    EXPECT_FLOAT_EQ(gate->width, 6.0f);
    // The gate keeps width 6 but not the radius 7 it was given; its expected radius is 5.
    EXPECT_FLOAT_EQ(gate->radius, 5.0f);
    ASSERT_NE(wall->model, nullptr);  // its outline
    EXPECT_EQ(wall->model->GetType(), NODE_SHAPE2D);
    EXPECT_FLOAT_EQ(wall->width, 10.0f);
    EXPECT_FLOAT_EQ(wall->length, 20.0f);
    // Written back by the same rule.
    gameDir.Write("game/v.sc", "");
    loader.AddFile((gameDir.Path() / "game/v.sc").string(), -1);
    D3DXVECTOR2 offset(0.0f, 0.0f);
    ASSERT_EQ(game->SaveMissionConfig(offset, "v.msn"), 1);
    const std::string written = skerrow::test::ReadFile(gameDir.Path() / "game/v.msn");
    // Expected written order: the pool writes radius after rotation, the gate writes width and
    // length after rotation, and the wall writes width and length.
    EXPECT_NE(written.find("\trotation = 0\n\tradius = 7\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\trotation = 0\n\twidth = 6\n\tlength = 8\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\twidth = 10\n\tlength = 20\n"), std::string::npos) << written;
}

TEST_F(MissionConfig, TidesAreBuiltWithTheirPointsAndDefaults) {
    Load("t.msn",
         "tide { opacity = 0.5 point = 0 0 10 point = 100 0 10 point = 200 50 10 mystery = 1 }\n"
         "tide { }\n");
    // The unknown "mystery" key stops nothing: both tides are built, the first with its three
    // points in order.
    ASSERT_EQ(game->tides.size(), 2u);
    EXPECT_FLOAT_EQ(game->tides[0]->opacity, 0.5f);
    ASSERT_EQ(game->tides[0]->points.size(), 3u);
    EXPECT_FLOAT_EQ(game->tides[0]->points[2].y, 50.0f);
    // The empty tide gets the default texture name and v speed.
    EXPECT_EQ(game->tides[1]->textureName, "priliv.tga");
    EXPECT_FLOAT_EQ(game->tides[1]->vSpeed, 0.05f);
}

TEST_F(MissionConfig, WrittenFilesReadBackMovedByTheLevelOffset) {
    // m1.sc must exist so the save can find where to write m1.msn.
    gameDir.Write("game/m1.sc", "void InitMission() {}\n");
    loader.AddFile((gameDir.Path() / "game/m1.sc").string(), -1);
    Load("m1.msn",
         "navpoint { name = \"border1\" x = 100 y = 0 }\n"
         "navpoint { name = \"Border2\" x = 300 y = 0 }\n"
         "navpoint { name = \"gate\" x = 250.5 y = 7 z = 3 rotation = 0.25 }\n"
         "streampoint { x = 10 y = 20 z = 0 rotation = 1 strength = 5 }\n"
         "island { model = \"rock\" name = \"needed\" requiredinscript = 1 x = 400 y = 3 edDepth = 9 "
         "         groupsize = 2 groupz = 1 groupz = 2 }\n"
         "tide { point = 150 0 10 point = 250 0 10 }\n");

    // The save overwrites the offset passed in. With border points at x 100 and 300 and both at y
    // 0, it comes back as (-200, 0). Every x read back below is the loaded x moved by -200, for
    // example the gate from 250.5 to 50.5 and the tide point from 150 to -50.
    D3DXVECTOR2 offset(1.0f, 1.0f);
    ASSERT_EQ(game->SaveMissionConfig(offset, "m1.msn"), 1);
    EXPECT_FLOAT_EQ(offset.x, -200.0f);
    EXPECT_FLOAT_EQ(offset.y, 0.0f);
    const std::string written = skerrow::test::ReadFile(gameDir.Path() / "game/m1.msn");
    // The island section's expected key order is name, model, requiredInScript, x already moved to
    // 200, then group size, each group z and the script's edDepth.
    EXPECT_NE(written.find("island {\n\tname = \"needed\"\n\tmodel = \"rock\"\n\trequiredInScript = 1\n\tx = 200\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("\tgroupSize = 2\n\tgroupZ = 1\n\tgroupZ = 2\n\tedDepth = 9\n"), std::string::npos);

    game->TearDownMission();
    ASSERT_EQ(game->LoadMissionConfig("m1.msn"), 1);
    EXPECT_FLOAT_EQ(game->GetNavigationPoint("border1")->position.x, -100.0f);
    EXPECT_FLOAT_EQ(game->GetNavigationPoint("gate")->position.x, 50.5f);
    EXPECT_FLOAT_EQ(game->GetNavigationPoint("gate")->rotation, 0.25f);
    EXPECT_FLOAT_EQ(game->markers.streamPoints[0]->position.x, -190.0f);
    ASSERT_NE(game->GetIsland("needed"), nullptr);
    EXPECT_FLOAT_EQ(game->GetIsland("needed")->position.x, 200.0f);
    EXPECT_EQ(ScriptInt(game->GetIsland("needed"), "edDepth"), 9);
    EXPECT_FLOAT_EQ(game->tides[0]->points[0].x, -50.0f);

    // Centred already: written as held, so the second write equals the first read back.
    ASSERT_EQ(game->SaveMissionConfig(offset, "m1.msn"), 1);
    // With the border points now at -100 and 100, the offset returned is 0.
    EXPECT_FLOAT_EQ(offset.x, 0.0f);
    const std::string again = skerrow::test::ReadFile(gameDir.Path() / "game/m1.msn");
    game->TearDownMission();
    ASSERT_EQ(game->LoadMissionConfig("m1.msn"), 1);
    EXPECT_FLOAT_EQ(game->GetNavigationPoint("border2")->position.x, 100.0f);
    D3DXVECTOR2 third(0.0f, 0.0f);
    ASSERT_EQ(game->SaveMissionConfig(third, "m1.msn"), 1);
    EXPECT_EQ(skerrow::test::ReadFile(gameDir.Path() / "game/m1.msn"), again);

    // A new file goes beside the mission script of its base name, and the loader finds it from then on.
    gameDir.Write("game/sub/m2.sc", "void InitMission() {}\n");
    loader.AddFile((gameDir.Path() / "game/sub/m2.sc").string(), -1);
    // m2.sc lies in game/sub, so m2.msn is written there; it holds the same mission as before and
    // therefore the same text.
    ASSERT_EQ(game->SaveMissionConfig(offset, "m2.msn"), 1);
    EXPECT_EQ(skerrow::test::ReadFile(gameDir.Path() / "game/sub/m2.msn"), again);
    EXPECT_TRUE(loader.FindFile("m2.msn").Valid());

    CLogCapture log;
    // Names that climb out of the folder or hold a backslash are refused with 0 and write nothing
    // outside it. A name without a mission script of its base name is refused with a logged
    // message.
    EXPECT_EQ(game->SaveMissionConfig(offset, "../escape.msn"), 0);
    EXPECT_EQ(game->SaveMissionConfig(offset, "sub\\escape.msn"), 0);
    EXPECT_FALSE(std::filesystem::exists(gameDir.Path() / "escape.msn"));
    EXPECT_EQ(game->SaveMissionConfig(offset, "nomission.msn"), 0);
    EXPECT_NE(log.Joined().find("Mission config file can not be created (script file not found): nomission.msn"),
              std::string::npos);
}

// A mission saved while a script adds actors to it. The records grow only as a configuration is read; here
// the first actor's script grows them from inside its "GetGameClassName", which the save asks each actor,
// through its own move (a native actor whose move lists two more boats). Every record's section names its own
// actor and class and has its own place, those added during the walk included, in the order of the records.
TEST_F(MissionConfig, ASaveWhileAScriptAddsActorsNamesEachWithItsOwnClass) {
    // CGrower adds two boats and their records on its first SetPosition3 only; "grown" keeps a
    // later call from adding more.
    class CGrower : public CActorSimple {
    public:
        using CActorSimple::CActorSimple;
        void SetPosition3(float x, float y, float z) override {
            CActorSimple::SetPosition3(x, y, z);
            if (grown) return;
            grown = true;
            for (int i = 1; i <= 2; ++i) {
                CActor* late = gGame->CreateActor("boat");
                late->name = "late" + std::to_string(i);
                gGame->AddMissionActorRecord(late, 100.0f * static_cast<float>(i), 7.0f, 0.0f, 0.0f);
            }
        }
        bool grown = false;
    };
    // The script's GetGameClassName calls SetPosition on "this", so asking the grower for its
    // class during the save moves it and makes it grow.
    game->GetScript("_grower.sc",
                    "CActor this;\n"
                    "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                    "string GetGameClassName() { this.SetPosition(1.0, 2.0); return \"grower\"; }\n");
    auto* grower = new CGrower("_grower.sc");
    // Binding "this" to the grower lets that script call reach the C++ override.
    grower->GetScript()->SetGlobalObject("this", grower);
    grower->name = "first";
    // The grower's record sits at x 10, y 20, and the added boats at x 100 and 200.
    game->AddMissionActorRecord(grower, 10.0f, 20.0f, 0.0f, 0.0f);
    gameDir.Write("game/g.sc", "");
    loader.AddFile((gameDir.Path() / "game/g.sc").string(), -1);

    D3DXVECTOR2 offset(0.0f, 0.0f);
    ASSERT_EQ(game->SaveMissionConfig(offset, "g.msn"), 1);
    EXPECT_TRUE(grower->grown);
    const std::string written = skerrow::test::ReadFile(gameDir.Path() / "game/g.msn");
    std::vector<std::string> sections;
    // Each match captures an actor section's name, class and x, in file order.
    const std::regex actor("actor \\{\n\tname = \"([^\"]*)\"\n\tclass = \"([^\"]*)\"\n\tx = ([^\n]*)\n");
    for (auto it = std::sregex_iterator(written.begin(), written.end(), actor); it != std::sregex_iterator(); ++it)
        sections.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str());
    // The grower is written at its record's x of 10, even though its script moved it to x 1.
    EXPECT_EQ(sections, (std::vector<std::string>{"first grower 10", "late1 boat 100", "late2 boat 200"})) << written;
}

}  // namespace
