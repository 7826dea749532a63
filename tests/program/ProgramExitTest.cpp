// The program executable run as a user runs it, with the render thread on: an application script that
// fails in its tick (division by zero at the first and at the tenth frame, a call on null, endless
// recursion) ends the run through the message box and the shutdown with a failing status and without a
// sanitizer report; the sample script's run ends with 0.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ProgramFolder.h"
#include "support/TempDir.h"

namespace skerrow::test {
namespace {

namespace fs = std::filesystem;

struct TRun {
    int status = -1;
    std::string output;
};

// A folder like the one ./run makes: the program beside links to the data, plus an update folder.
class ProgramExitTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = ProgramFolder() / "exit-run";
        MakeExecutableFolder(folder_);
        fs::create_directories(folder_ / "update");
    }
    void TearDown() override { fs::remove_all(ProgramFolder()); }

    // The sample application script with `tick` run at the start of every AppTick.
    void WriteAppScript(const std::string& functions, const std::string& tick) {
        std::string app = ReadFile(DataFolder() / "skerrowData" / "scripts" / "app.sc");
        const std::size_t at = app.find("void AppTick() {");
        ASSERT_NE(at, std::string::npos);
        app.insert(at + 16, "\n  " + tick);
        app.insert(at, functions + "\n");
        std::FILE* file = std::fopen((folder_ / "update" / "app.sc").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(app.data(), 1, app.size(), file);
        std::fclose(file);
    }

    TRun Run() {
        const fs::path log = user_.Path() / "output.txt";
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0) _exit(127);
            ::dup2(out, 1);
            ::dup2(out, 2);
            setenv("XDG_DATA_HOME", user_.Str().c_str(), 1);
            setenv("SKERROW_CLOSE_AFTER_FRAMES", "30", 1);
            const std::string program = (folder_ / "skerrow").string();
            // The harbour by name, whatever mission the game script starts on its own.
            ::execl(program.c_str(), program.c_str(), "-m", "harbour", static_cast<char*>(nullptr));
            _exit(127);
        }
        TRun run;
        waitpid(child, &run.status, 0);
        run.output = ReadFile(log);
        return run;
    }

private:
    fs::path folder_;
    TempDir user_;
};

void ExpectNoSanitizerReport(const std::string& output) {
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error:"), std::string::npos) << output;
}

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
