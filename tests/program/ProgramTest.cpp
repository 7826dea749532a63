// The program run, in-process: start-up on the bundled sample data through the seven timed steps to the
// main loop, the close of the headless window and the shutdown; a window that cannot be made and an
// application script that lacks a global end start-up before the main loop.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ProgramFolder.h"
#include "app/App.h"
#include "app/Multithreading.h"
#include "app/ProfileData.h"
#include "app/LoadingTimes.h"
#include "app/StartupSteps.h"
#include "scene/EngInterface.h"
#include "core/LogFile.h"
#include "game/Game.h"
#include "platform/d3d/D3D9Headless.h"
#include "platform/windows/WinUser.h"
#include "program/Program.h"
#include "support/TempDir.h"

namespace skerrow::test {
namespace {

namespace fs = std::filesystem;

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = fs::current_path();
        LinkSampleData();
        setenv("XDG_DATA_HOME", userData.Str().c_str(), 1);
        setenv("SKERROW_CLOSE_AFTER_FRAMES", "3", 1);
        ResetHeadlessWindows();
        HeadlessWindows().printMessageBoxes = false;
        ResetHeadlessSettings();
        ClearLoadingTimes();
    }
    void TearDown() override {
        UnlinkSampleData();
        fs::current_path(saved_);
        unsetenv("SKERROW_CLOSE_AFTER_FRAMES");
        ResetHeadlessWindows();
        ResetHeadlessSettings();
    }

    // A file of the update folder, which wins over the data folders' copy.
    void WriteUpdate(const std::string& name, const std::string& text) {
        fs::create_directories(ProgramFolder() / "update");
        std::FILE* file = std::fopen((ProgramFolder() / "update" / name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

    static std::vector<std::string> LoadingNames() {
        std::vector<std::string> names;
        for (const TLoadingTime& t : GetLoadingTimes()) names.push_back(t.name);
        return names;
    }

    TempDir userData;

private:
    fs::path saved_;
};

// True when `wanted` appears in `texts` in this order (other texts may come between).
bool InOrder(const std::string& text, const std::vector<std::string>& wanted) {
    std::size_t at = 0;
    for (const std::string& w : wanted) {
        at = text.find(w, at);
        if (at == std::string::npos) return false;
        at += w.size();
    }
    return true;
}

TEST_F(ProgramTest, TheSampleDataStartsRunsToTheCloseAndShutsDown) {
    CLogCapture log;
    EXPECT_EQ(WinMain(nullptr, nullptr, "-x 1", 0), 0);
    EXPECT_TRUE(ReachedMainLoop());
    EXPECT_STREQ(StoredCommandLine(), "-x 1");

    const std::string text = log.Joined();
    EXPECT_TRUE(InOrder(text, {"*   - LoadConfig", "*   - texts loading", "* - InitApp", "* - InitWnd", "* - ShowLogo",
                               "* - InitRenderer", "* - LoadFonts", "* - LoadTextures", "* - Init ", "* - new CGame",
                               "* - game.Init", "* - Create game", "\nGAME RUN\n", "\nGAME SHUT-DOWN\n"}))
        << text;
    EXPECT_EQ(text.find("Critical error"), std::string::npos);
    EXPECT_TRUE(HeadlessMessageBoxes().empty());

    // Shut down whole: the quit posted, no window, no device object, no application.
    EXPECT_TRUE(HeadlessQuitPosted(nullptr));
    EXPECT_EQ(HeadlessWindowCount(), 0);
    EXPECT_EQ(HeadlessLastLeakReport(), std::vector<std::string>{});
    EXPECT_EQ(gApp, nullptr);
    EXPECT_TRUE(fs::is_directory(userData.Path() / "Skerrow"));
}

// The profile save file as the game writes it: the text scrambled.
void WriteProfileSave(const fs::path& save, std::string text) {
    ScrambleSaveBuffer(text.data(), text.size());
    fs::create_directories(save.parent_path());
    std::FILE* file = std::fopen(save.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

std::string ReadProfileSave(const fs::path& save) {
    std::string text;
    if (std::FILE* file = std::fopen(save.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
        std::fclose(file);
    }
    ScrambleSaveBuffer(text.data(), text.size());
    return text;
}

TEST_F(ProgramTest, TheProfilesResolutionIsTheFirstTheWindowTries) {
    const fs::path save = userData.Path() / "Skerrow" / "profileSave.sav";
    WriteProfileSave(save, "profileData {\n\tresolutionWidth = 1600\n\tresolutionHeight = 900\n}\n");
    CLogCapture log;
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(ReachedMainLoop());
    const std::string text = log.Joined();
    EXPECT_NE(text.find("Setting resolution in step 1: 1600 x 900"), std::string::npos) << text;
    EXPECT_EQ(text.find("Setting resolution in step 2"), std::string::npos) << text;
    // The size worked: the file was not saved again.
    EXPECT_EQ(ReadProfileSave(save), "profileData {\n\tresolutionWidth = 1600\n\tresolutionHeight = 900\n}\n");
}

TEST_F(ProgramTest, AProfileThatDoesNotParseCountsAsNoneAndStartUpGoesOn) {
    const fs::path save = userData.Path() / "Skerrow" / "profileSave.sav";
    WriteProfileSave(save, "profileData {\n\tresolutionWidth = 1600\n");
    CLogCapture log;
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(ReachedMainLoop());
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
    const std::string text = log.Joined();
    EXPECT_NE(text.find("profileSave.sav cannot be read"), std::string::npos) << text;
    // With no profile the window set-up chose the size itself and saved it in a profile that reads.
    EXPECT_NE(text.find("Setting resolution in step 1: 0 x 0"), std::string::npos) << text;
    EXPECT_EQ(ReadProfileSave(save).rfind("profileData {\n\tmusicVolume = 1\n", 0), 0u);
}

TEST_F(ProgramTest, AWindowThatCannotBeMadeEndsStartUpAfterItsStep) {
    HeadlessSettings().createDeviceFailures = 100;
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_FALSE(ReachedMainLoop());
    EXPECT_EQ(LoadingNames(),
              (std::vector<std::string>{"  - LoadConfig", "  - texts loading", "- InitApp", "- InitWnd"}));
    auto boxes = HeadlessMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Could not create window");
    EXPECT_EQ(HeadlessWindowCount(), 0);
    EXPECT_EQ(gApp, nullptr);
}

TEST_F(ProgramTest, AnApplicationScriptLackingAGlobalEndsStartUpInTheExceptionBox) {
    WriteUpdate("app.sc", "CApp app;\nvoid AppInit() {}\nvoid AppTick() {}\n");
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_FALSE(ReachedMainLoop());
    auto boxes = HeadlessMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Catched exception!");
    EXPECT_EQ(boxes[0].type, MB_ICONWARNING);
    EXPECT_NE(boxes[0].text.find("Application tried to write to variable "), std::string::npos) << boxes[0].text;
    EXPECT_EQ(HeadlessWindowCount(), 0);
    EXPECT_EQ(HeadlessLastLeakReport(), std::vector<std::string>{});
}

TEST_F(ProgramTest, TheMissionOptionReachesTheSampleGameScript) {
    struct Case {
        const char* commandLine;
        const char* mission;  // what the game script asked to load
        const char* configuration;
    };
    const Case cases[] = {
        {"-m mission01", "mission01.sc", "mission01.msn"},
        {"stray -x 1 -m m2 -window", "m2.sc", "m2.msn"},
        // Without the option the script is not called; a lone option hands over the empty name.
        {"", "", ""},
        {"-x mission01", "", ""},
        {"-m", ".sc", ".msn"},
    };
    for (const Case& c : cases) {
        const std::string seen = RunInChild(userData.Path() / "mission.txt", c.commandLine, [&c](std::ofstream& out) {
            if (!StartProgram(c.commandLine)) return 2;
            StopLoadingScreen();
            if (gGame == nullptr) return 3;
            out << gGame->pendingMission << '|' << gGame->navPointFileName;
            ShutdownApp();
            return HeadlessMessageBoxes().empty() ? 0 : 4;
        });
        EXPECT_EQ(seen, std::string(c.mission) + "|" + c.configuration) << c.commandLine;
    }
}

TEST_F(ProgramTest, TheSampleScriptsCompileTogetherAndABrokenOneIsShown) {
    const fs::path scripts = ProgramFolder() / "skerrowData" / "scripts";
    // As a start-up would, before anything registers the classes.
    ProvideScriptClasses();
    CheckAllScripts(scripts.string());
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
    EXPECT_EQ(ei.dirLoader, nullptr);

    // The same three scripts beside one that does not compile.
    WriteUpdate("broken.sc", "int x = ;\n");
    for (const char* name : {"app.sc", "game.sc", "cheats.sc"})
        fs::copy_file(scripts / name, ProgramFolder() / "update" / name, fs::copy_options::overwrite_existing);
    CheckAllScripts((ProgramFolder() / "update").string());
    auto boxes = HeadlessMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Catched exception!");
    EXPECT_NE(boxes[0].text.find("Ossel"), std::string::npos) << boxes[0].text;
    // The registries the classes made go as at the end of a run.
    ShutdownApp();
}

}  // namespace
}  // namespace skerrow::test
