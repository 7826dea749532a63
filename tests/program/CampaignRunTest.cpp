// The sample campaign played as a user plays it: the program executable, each run in a program folder and
// a player's folder of its own, on the fixed step with the demo's replayed input, from the main menu
// through both missions back to "Quit". One run draws on the render thread and one without it; both must
// end through the menu, log the same mission lines byte for byte, file no report but the first run's
// missing save file, draw the shells' splashes through the particle path and leave the campaign's figures
// in the profile.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "ProgramFolder.h"
#include "app/ProfileData.h"
#include "support/TempDir.h"

namespace skerrow::test {
namespace {

namespace fs = std::filesystem;

// The demo takes about 1,500 frames; a run that misses the menu's "Quit" is closed here and fails.
constexpr const char* kFrameGuard = "6000";

struct TCampaignRun {
    TCampaignRun(const char* what, const char* thread, const char* folderName)
        : name(what), renderThread(thread), folder(ProgramFolder() / folderName) {}
    const char* name;
    const char* renderThread;  // SKERROW_RENDER_THREAD
    fs::path folder;
    const char* mission = nullptr;  // the start option -m, or none for the main menu
    bool demoInput = true;          // the demo's replayed input, or none
    const char* frames = kFrameGuard;
    TempDir user;
    pid_t child = -1;
    int status = -1;
    std::string output;
};

void Start(TCampaignRun& run) {
    MakeExecutableFolder(run.folder);
    const fs::path input = fs::canonical(DataFolder() / "demo" / "campaign.input");
    const fs::path log = run.user.Path() / "output.txt";
    std::fflush(nullptr);
    run.child = fork();
    if (run.child == 0) {
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0) _exit(127);
        ::dup2(out, 1);
        ::dup2(out, 2);
        setenv("XDG_DATA_HOME", run.user.Str().c_str(), 1);
        setenv("SKERROW_FIXED_STEP", "1", 1);
        if (run.demoInput) setenv("SKERROW_INPUT_SCRIPT", input.c_str(), 1);
        setenv("SKERROW_CLOSE_AFTER_FRAMES", run.frames, 1);
        setenv("SKERROW_RENDER_THREAD", run.renderThread, 1);
        const std::string program = (run.folder / "skerrow").string();
        if (run.mission)
            ::execl(program.c_str(), program.c_str(), "-m", run.mission, static_cast<char*>(nullptr));
        else
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

void Finish(TCampaignRun& run) {
    run.status = WaitForChild(run.child, "the campaign's run");
    run.output = ReadFile(run.user.Path() / "output.txt");
    fs::remove_all(run.folder);
    // The process's program folder goes with its last run.
    std::error_code notEmpty;
    fs::remove(ProgramFolder(), notEmpty);
}

// The lines of the output that begin with the prefix, in order.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
    return lines;
}

// The profile's "key = value" lines, values as written (strings keep their quotes).
std::map<std::string, std::string> ProfileValues(const fs::path& file) {
    std::string text = ReadFile(file);
    ScrambleSaveBuffer(text.data(), text.size());
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::size_t equals = line.find(" = ");
        if (equals == std::string::npos) continue;
        const std::size_t key = line.find_first_not_of('\t');
        values[line.substr(key, equals - key)] = line.substr(equals + 3);
    }
    return values;
}

TEST(CampaignRunTest, TheDemoPlaysTheCampaignToItsEndTheSameWithAndWithoutTheRenderThread) {
    TCampaignRun runs[2] = {{"render thread on", "1", "campaign-run-threaded"},
                            {"render thread off", "0", "campaign-run-single"}};
    // The two runs share nothing, so they play side by side.
    for (TCampaignRun& run : runs) Start(run);
    for (TCampaignRun& run : runs) Finish(run);

    std::vector<std::string> missionLines[2];
    for (int i = 0; i < 2; ++i) {
        const TCampaignRun& run = runs[i];
        SCOPED_TRACE(run.name);
        ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status << "\n" << run.output;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
        // "Quit" ended the run, not the frame guard.
        EXPECT_NE(run.output.find("\nQuit from the main menu\n"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Critical error"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Trivial error"), std::string::npos) << run.output;
        // The counts shutdown prints as its last line agree: a first run files one report, that there is
        // no save file yet, and nothing else (a shell's splash is a particle file of the sample data).
        EXPECT_NE(run.output.find("\nREPORTS critical=0 trivial=0 info=1 other=0\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Save file not found"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("does not exist"), std::string::npos) << run.output;
        // The splashes went the whole particle path: placed by the game, made into instances by their
        // first drawing, their drops drawn.
        const std::vector<std::string> particles = LinesStartingWith(run.output, "Particles: ");
        ASSERT_EQ(particles.size(), 1u) << run.output;
        long long placed = 0, made = 0, drawn = 0;
        ASSERT_EQ(std::sscanf(particles[0].c_str(),
                              "Particles: %lld effects placed, %lld instances made, %lld particles drawn", &placed,
                              &made, &drawn),
                  3)
            << particles[0];
        EXPECT_GT(placed, 0) << particles[0];
        EXPECT_GT(made, 0) << particles[0];
        EXPECT_GT(drawn, 0) << particles[0];
        EXPECT_EQ(run.output.find("Catched exception"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("runtime error:"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;

        const std::vector<std::string> missions = LinesStartingWith(run.output, "MISSION ");
        ASSERT_EQ(missions.size(), 2u) << run.output;
        EXPECT_EQ(missions[0].rfind("MISSION mission01 success kills=2 deaths=0 score=700 time=", 0), 0u)
            << missions[0];
        EXPECT_EQ(missions[1].rfind("MISSION mission02 success collectibles=1 score=1250 time=", 0), 0u) << missions[1];
        for (const std::string& line : missions) EXPECT_NE(line.find(" at="), std::string::npos) << line;
        EXPECT_EQ(LinesStartingWith(run.output, "CAMPAIGN "), std::vector<std::string>{"CAMPAIGN done score=1250"});
        missionLines[i] = missions;

        const auto profile = ProfileValues(run.user.Path() / "Skerrow" / "profileSave.sav");
        const std::map<std::string, std::string> expected = {
            {"campaignScore", "1250"},
            {"episodeKills", "2"},
            {"episodeDeaths", "0"},
            {"episodeCollectibles", "1"},
            {"activeShip", "1"},
            {"weapon0_0", "\"WGatlingLight\""},
            {"weapon1_0", "\"WGatlingMedium\""},
            {"weapon2_0", "\"WGatlingHeavy\""},
            {"item0", "\"ModChart\""},
        };
        for (const auto& [key, value] : expected) {
            const auto found = profile.find(key);
            ASSERT_NE(found, profile.end()) << key;
            EXPECT_EQ(found->second, value) << key;
        }
    }
    // Game time and places included: nothing the game decides depends on the drawing thread.
    EXPECT_EQ(missionLines[0], missionLines[1]);
}

// Started in the first mission and left alone, the player's ship is sunk by the two enemy boats: the lost
// life is logged, the mission starts again, and the next player carries the death on.
TEST(CampaignRunTest, ALostShipRestartsTheMissionAndTheDeathIsCarriedOn) {
    TCampaignRun run("idle player", "0", "campaign-run-idle");
    run.mission = "mission01";
    run.demoInput = false;
    run.frames = "1500";
    Start(run);
    Finish(run);
    ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status << "\n" << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
    const std::vector<std::string> failed = LinesStartingWith(run.output, "MISSION mission01 failed deaths=");
    ASSERT_GE(failed.size(), 2u) << run.output;
    EXPECT_EQ(failed[0].rfind("MISSION mission01 failed deaths=1 time=", 0), 0u) << failed[0];
    EXPECT_EQ(failed[1].rfind("MISSION mission01 failed deaths=2 time=", 0), 0u) << failed[1];
    EXPECT_GE(LinesStartingWith(run.output, "LoadMission: mission01.sc").size(), 3u) << run.output;
    EXPECT_TRUE(LinesStartingWith(run.output, "MISSION mission01 success").empty()) << run.output;
    EXPECT_EQ(run.output.find("Critical error"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Trivial error"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("runtime error:"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace skerrow::test
