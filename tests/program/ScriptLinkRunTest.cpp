// The program executable run on the harbour mission with sample scripts changed the way a level designer
// would: scripts linked to scripts that go before them (a menu open at the end that uses the game script,
// a menu that names the mission script's variables over a mission reload), and scripts that recurse
// through the engine. Nothing reaches a script that is gone, and deep nesting is the "stack overflow"
// script error, never a crash.

#include <filesystem>
#include <string>

#include "ProgramRunFixture.h"

namespace skerrow::test {
namespace {

namespace fs = std::filesystem;

class ScriptLinkRunTest : public ProgramRunFixture {
protected:
    ScriptLinkRunTest() : ProgramRunFixture("script-link-run", "40") {}

    static fs::path Scripts() { return DataFolder() / "skerrowData" / "scripts"; }
    static fs::path Missions() { return DataFolder() / "skerrowData" / "data" / "missions"; }

    // The sample harbour mission with `text` run first in its InitMission and `functions` added.
    void WriteMission(const std::string& functions, const std::string& init) {
        WriteUpdate("harbour.sc",
                    PatchedSample(Missions() / "harbour.sc", "void InitMission() {", "\n  " + init, functions + "\n"));
    }
};

// The HUD is open when the player quits. The game, and with it the game script, is deleted before the
// menus; the HUD's end still reads and writes the game script's globals and calls its functions, and the
// run ends with 0.
TEST_F(ScriptLinkRunTest, AMenuOpenAtTheEndUsesTheGameScriptAfterTheGameIsGone) {
    WriteUpdate("menuHUD.sc", ReadFile(Scripts() / "menuHUD.sc") +
                                  "void OnDestroy() {\n"
                                  "  missionOver = true;\n"
                                  "  currentMission = currentMission + \"-over\";\n"
                                  "  app.Log(\"HUD ends \" + currentMission + \" \" + TwoDecimals(2.5) + \"\\n\");\n"
                                  "}\n");
    const TRun run = Run();
    ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status << "\n" << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
    const std::size_t shutdown = run.output.find("\nGAME SHUT-DOWN\n");
    const std::size_t ends = run.output.find("HUD ends harbour-over 2.50\n");
    ASSERT_NE(shutdown, std::string::npos) << run.output;
    ASSERT_NE(ends, std::string::npos) << run.output;
    EXPECT_LT(shutdown, ends);
    EXPECT_EQ(run.output.find("Catched exception!"), std::string::npos) << run.output;
    ExpectNoSanitizerReport(run.output);
}

// A menu opened during a mission is compiled against the mission script and kept for the whole run. When
// that mission ends (here the harbour reloads itself), the menu's links into it go: the mission variable it
// names is an unresolved reference, a script error that ends the run, and not the old mission's storage.
TEST_F(ScriptLinkRunTest, AMenuLinkedToAMissionScriptIsUnresolvedWhenTheMissionEnds) {
    WriteUpdate("menuPeek.sc",
                "CGuiMenu this;\n"
                "int ticks = 0;\n"
                "void Init() { this.modal = false; }\n"
                "void Tick() {\n"
                "  ticks = ticks + 1;\n"
                "  app.Log(\"peek \" + string(ticks) + \" \" + string(ship1Speed) + \"\\n\");\n"
                "  ship1Speed = ship1Speed + 1.0;\n"
                "  if (ticks == 3) PlayMission(\"harbour\");\n"
                "}\n");
    // Only the first load (the start option's) opens the menu.
    WriteMission("", "if (missionRequested) { missionRequested = false; OpenMenu(\"menuPeek.sc\"); }");
    const TRun run = Run();
    ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status << "\n" << run.output;
    EXPECT_NE(WEXITSTATUS(run.status), 0) << run.output;
    EXPECT_NE(run.output.find("peek 3 "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("LoadMission: harbour.sc"), run.output.rfind("LoadMission: harbour.sc"))
        << "the mission loaded twice\n"
        << run.output;
    EXPECT_NE(run.output.find("Unresolved reference to variable \"ship1Speed\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[Catched exception!] Ossel runtime error"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\nGAME SHUT-DOWN\n"), std::string::npos) << run.output;
    ExpectNoSanitizerReport(run.output);
}

// Endless recursion through the engine, as a mission function that calls itself by name through the game,
// or a menu whose Init opens and inits the same menu, is refused with the "stack overflow" script error
// before the native stack runs out, in whatever build the program is (here the one the tests run).
TEST_F(ScriptLinkRunTest, RecursionThroughTheEngineIsAStackOverflowScriptError) {
    struct Case {
        const char* name;
        const char* functions;
        const char* init;
    };
    const Case cases[] = {
        {"a mission function through the game", "int Again(int n) { return game.MissionFunc(\"Again\", n + 1); }",
         "Again(0);"},
        {"a menu's Init", "", "CGuiMenu first = gui.CreateMenu(\"menuAgain.sc\"); app.AddMenu(first); first.Init();"},
    };
    // Each level is put in the menu list before its Init, so that the menus the error leaves go with the
    // list (a menu whose Init fails before it joins the list belongs to nothing).
    WriteUpdate(
        "menuAgain.sc",
        "CGuiMenu this;\n"
        "void Init() { CGuiMenu again = gui.CreateMenu(\"menuAgain.sc\"); app.AddMenu(again); again.Init(); }\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteMission(c.functions, c.init);
        const TRun run = Run();
        ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status << "\n" << run.output;
        EXPECT_NE(WEXITSTATUS(run.status), 0);
        EXPECT_NE(run.output.find("[Catched exception!] Ossel runtime error"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("stack overflow"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("\nGAME SHUT-DOWN\n"), std::string::npos) << run.output;
        ExpectNoSanitizerReport(run.output);
    }
}

}  // namespace
}  // namespace skerrow::test
