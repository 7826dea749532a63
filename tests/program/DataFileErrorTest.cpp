// The program executable run on the harbour mission with one of its data files broken, as a player who
// edited one would: a syntax error ends the run in the exception box naming the file and the line, with
// the full shutdown and a failing status.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

class DataFileErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = ProgramFolder() / "data-file-run";
        MakeExecutableFolder(folder_);
        fs::create_directories(folder_ / "update");
    }
    void TearDown() override { fs::remove_all(ProgramFolder()); }

    // A file of the update folder, which takes the place of the data file of that name.
    void WriteUpdate(const std::string& name, const std::string& text) {
        std::FILE* file = std::fopen((folder_ / "update" / name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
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
            setenv("SKERROW_CLOSE_AFTER_FRAMES", "10", 1);
            const std::string program = (folder_ / "skerrow").string();
            ::execl(program.c_str(), program.c_str(), "-m", "harbour", static_cast<char*>(nullptr));
            _exit(127);
        }
        TRun run;
        waitpid(child, &run.status, 0);
        run.output = ReadFile(log);
        return run;
    }

    fs::path folder_;
    TempDir user_;
};

void ExpectNoSanitizerReport(const std::string& output) {
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error:"), std::string::npos) << output;
}

TEST_F(DataFileErrorTest, ASyntaxErrorNamesTheFileAndTheLineAndTheRunEndsThroughTheShutdown) {
    struct Case {
        const char* file;
        const char* text;
        const char* named;  // the file as the message names it
        const char* line;
    };
    const Case cases[] = {
        {"harbour.msn", "navpoint {\n\tname = \"a\"\n\tx = 1\n", "harbour.msn)",
         "(line: 4) syntax error, unexpected $end"},
        {"harbour.lvl", "mission {\n\tlightColor = 1 1 1\n}\n}\n", "harbour.lvl)",
         "(line: 4) syntax error, unexpected '}'"},
        {"harbour.ai", "graphNodesSize = 1\nnode {\n\tcounter = = 0\n}\n", "harbour.ai)",
         "(line: 3) syntax error, unexpected '='"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(folder_ / "update");
        fs::create_directories(folder_ / "update");
        WriteUpdate(c.file, c.text);
        const TRun run = Run();
        ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status << "\n" << run.output;
        EXPECT_NE(WEXITSTATUS(run.status), 0);
        const std::size_t box = run.output.find("[Catched exception!] Config parse error (");
        ASSERT_NE(box, std::string::npos) << run.output;
        const std::string shown = run.output.substr(box, 200);
        EXPECT_NE(shown.find(c.named), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.line), std::string::npos) << shown;
        EXPECT_NE(run.output.find("\nGAME SHUT-DOWN\n"), std::string::npos) << run.output;
        ExpectNoSanitizerReport(run.output);
    }
}

}  // namespace
}  // namespace skerrow::test
