// The program executable run as a user runs it, with the render thread on: an application script that
// fails in its tick (division by zero at the first and at the tenth frame, a call on null, endless
// recursion) ends the run through the message box and the shutdown with a failing status and without a
// sanitizer report, and so does one that fails in the game's teardown, in a menu's end at exit, while a
// shell's splash lives or in a mission load; the sample script's run ends with 0.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ProgramRunFixture.h"

namespace skerrow::test {
namespace {

namespace fs = std::filesystem;

class ProgramExitTest : public ProgramRunFixture {
protected:
    ProgramExitTest() : ProgramRunFixture("exit-run", "30") {}

    // The sample application script with `tick` run at the start of every AppTick.
    void WriteAppScript(const std::string& functions, const std::string& tick) {
        WriteUpdate("app.sc", PatchedSample(DataFolder() / "skerrowData" / "scripts" / "app.sc", "void AppTick() {",
                                            "\n  " + tick, functions + "\n"));
    }

    // Where a run that a division by zero failed shows its marks, once it is known to have exited with 1
    // (no abort, no hang), to have shown the error and run its shutdown to the REPORTS line, with no
    // sanitizer report; npos for a mark it lacks, which fails the test already.
    struct TMarks {
        std::size_t error, shutdown, reports;
    };
    static TMarks ExpectFailedByDivision(const TRun& run) {
        EXPECT_TRUE(WIFEXITED(run.status)) << "status " << run.status << "\n" << run.output;
        EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.output;
        const TMarks marks{run.output.find("[Catched exception!] Ossel runtime error"),
                           run.output.find("\nGAME SHUT-DOWN\n"), run.output.find("REPORTS critical=")};
        EXPECT_NE(marks.error, std::string::npos) << run.output;
        EXPECT_NE(marks.shutdown, std::string::npos) << run.output;
        EXPECT_NE(marks.reports, std::string::npos) << run.output;
        EXPECT_LT(marks.error, marks.reports) << run.output;
        EXPECT_NE(run.output.find("Integer division by zero"), std::string::npos) << run.output;
        ExpectNoSanitizerReport(run.output);
        return marks;
    }
};

TEST_F(ProgramExitTest, AScriptErrorInTheTickEndsTheRunCleanlyWithAFailingStatus) {
    struct Case {
        const char* name;
        const char* functions;
        const char* tick;
        const char* message;
    };
    const Case cases[] = {
        {"division by zero at frame 1", "", "if (ticks == 0) { int z = 0; ticks = 1 / z; }",
         "Integer division by zero"},
        {"division by zero at frame 10", "", "if (ticks == 9) { int z = 0; ticks = 1 / z; }",
         "Integer division by zero"},
        {"call on null", "", "if (ticks == 3) { CApp none; none.Pause(); }", "of NULL object"},
        {"endless recursion", "int Down(int n) { return Down(n + 1) + 1; }", "if (ticks == 2) Down(0);",
         "stack overflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAppScript(c.functions, c.tick);
        const TRun run = Run();
        ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status << "\n" << run.output;
        EXPECT_NE(WEXITSTATUS(run.status), 0);
        EXPECT_NE(run.output.find("[Catched exception!] Ossel runtime error"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("\nGAME SHUT-DOWN\n"), std::string::npos) << run.output;
        ExpectNoSanitizerReport(run.output);
    }
}

// A script that the game's teardown runs fails, after a run that went well: the error is shown, the rest
// of the shutdown still runs to its REPORTS line, and the exit status is 1.
TEST_F(ProgramExitTest, AScriptErrorInTheGamesTeardownFailsTheRunAfterTheWholeShutdown) {
    const std::string failing = "{ int z = 0; z = 1 / z; }\n";
    const fs::path scripts = DataFolder() / "skerrowData" / "scripts";
    const std::string game = ReadFile(scripts / "game.sc");
    std::string mission = ReadFile(DataFolder() / "skerrowData" / "data" / "missions" / "harbour.sc");
    const std::size_t onDestroy = mission.find("void OnDestroy() {");
    ASSERT_NE(onDestroy, std::string::npos);
    mission.insert(onDestroy + 18, " int z = 0; z = 1 / z;");
    struct Case {
        const char* name;
        const char* file;
        std::string text;
    };
    const Case cases[] = {
        {"the game's DestroyGame", "game.sc", game + "void DestroyGame() " + failing},
        // Every mission load runs it too: only the second call, the teardown's, fails.
        {"the game's OnMissionDestroy", "game.sc",
         game + "int missionEnds = 0;\nvoid OnMissionDestroy() { missionEnds = missionEnds + 1; if (missionEnds > 1) " +
             failing + "}\n"},
        {"the mission's OnDestroy", "harbour.sc", mission},
        {"a boat's OnDestroy", "_boat.sc", ReadFile(scripts / "_boat.sc") + "void OnDestroy() " + failing},
        // The mission's HUD is still open at the end: its destructor runs the script.
        {"the HUD menu's OnDestroy", "menuHUD.sc", ReadFile(scripts / "menuHUD.sc") + "void OnDestroy() " + failing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearUpdates();
        WriteUpdate(c.file, c.text);
        const TRun run = Run();
        const TMarks marks = ExpectFailedByDivision(run);
        EXPECT_LT(marks.shutdown, marks.error) << "the error came before the shutdown\n" << run.output;
    }
}

// A script error that ends the main loop while a shell's splash lives (the sample data's water impact: the
// teardown releases its particle node, which pushes a render command) ends the run like any other error,
// on the full-screen path the program takes: the error shown, the whole shutdown to its REPORTS line and
// exit status 1, with no render thread started again by the teardown and left joinable at the exit. The
// mission makes the splash itself, so that every run meets it: the error in the same call, and frames
// later, once the splash has been drawn on the render thread.
TEST_F(ProgramExitTest, AScriptErrorWhileASplashLivesExitsWithOneAfterTheWholeShutdown) {
    struct Case {
        const char* name;
        const char* then;
    };
    const Case cases[] = {
        {"the error in the call that makes the splash", "Fail();"},
        {"the error frames after the splash", "game.CreateTimer(0.1, \"Fail\");"},
    };
    const fs::path harbour = DataFolder() / "skerrowData" / "data" / "missions" / "harbour.sc";
    // The frames' game time is fixed, so that both timers fire before the close.
    setenv("SKERROW_FIXED_STEP", "1", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteUpdate("harbour.sc",
                    PatchedSample(harbour, "void InitMission() {", "\n  game.CreateTimer(0.2, \"Splash\");",
                                  std::string("void Fail() { int z = 0; z = 1 / z; }\n"
                                              "void Splash() {\n"
                                              "  game.CreateParticlesNew(ship1.position, 0.0, 50.0, "
                                              "\"exp_WaterImpact\");\n  ") +
                                      c.then + "\n}\n"));
        const TRun run = Run();
        const TMarks marks = ExpectFailedByDivision(run);
        EXPECT_EQ(run.output.find("terminate called"), std::string::npos) << run.output;
        EXPECT_LT(marks.error, marks.shutdown) << run.output;
        // The splash was placed before the error.
        long long placed = 0;
        const std::size_t particles = run.output.find("Particles: ");
        ASSERT_NE(particles, std::string::npos) << run.output;
        ASSERT_EQ(std::sscanf(run.output.c_str() + particles, "Particles: %lld effects placed", &placed), 1);
        EXPECT_GE(placed, 1) << run.output;
    }
    unsetenv("SKERROW_FIXED_STEP");
}

// A script error in a mission load, while the load's screen draws on its thread: the screen of a mission with
// a loading tip waits for the player's press once loading has finished, and nobody presses at shutdown. The
// shutdown ends it all the same, and the run ends with 1 after its REPORTS line instead of waiting for ever.
// The harbour plays once and then loads itself again; the second InitMission fails.
TEST_F(ProgramExitTest, AScriptErrorInAMissionLoadEndsTheRunWithoutWaitingForItsLoadingScreen) {
    const fs::path scripts = DataFolder() / "skerrowData" / "scripts";
    const fs::path harbour = DataFolder() / "skerrowData" / "data" / "missions" / "harbour.sc";
    WriteUpdate("game.sc",
                PatchedSample(scripts / "game.sc", "void InitGame() {",
                              "\n  game.AddMissionLoadingTip(\"harbour\", \"A tip\");", "int harbourLoads = 0;\n"));
    WriteUpdate("harbour.sc", PatchedSample(harbour, "void InitMission() {",
                                            "\n  harbourLoads = harbourLoads + 1;\n"
                                            "  if (harbourLoads > 1) { int z = 0; z = 1 / z; }\n"
                                            "  game.CreateTimer(0.3, \"Again\");",
                                            "void Again() { PlayMission(\"harbour\"); }\n"));
    setenv("SKERROW_FIXED_STEP", "1", 1);
    const TRun run = Run();
    unsetenv("SKERROW_FIXED_STEP");
    const TMarks marks = ExpectFailedByDivision(run);
    const std::size_t second = run.output.find("creating load screen", run.output.find("InitMission finished"));
    ASSERT_NE(second, std::string::npos) << "no second load\n" << run.output;
    EXPECT_LT(second, marks.error) << run.output;
}

TEST_F(ProgramExitTest, TheSampleScriptsRunEndsWithZero) {
    WriteAppScript("", "");
    const TRun run = Run();
    ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status << "\n" << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
    EXPECT_NE(run.output.find("\nGAME SHUT-DOWN\n"), std::string::npos);
    EXPECT_EQ(run.output.find("Catched exception!"), std::string::npos) << run.output;
    ExpectNoSanitizerReport(run.output);
}

}  // namespace
}  // namespace skerrow::test
