#pragma once

// Runs of the program executable on the harbour mission from a folder like the one ./run makes (the program
// beside links to the data) with an update folder that start-up reads before the data folders, so that a
// test can put a changed file in the place of a data file. Each run is a child process whose standard output
// and error the test reads afterwards.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "ProgramFolder.h"
#include "support/TempDir.h"

namespace skerrow::test {

// The sample file with `after` inserted right after `anchor` and `before` in front of it; the anchor must be
// there.
inline std::string PatchedSample(const std::filesystem::path& file, const std::string& anchor, const std::string& after,
                                 const std::string& before = "") {
    std::string source = ReadFile(file);
    const std::size_t at = source.find(anchor);
    EXPECT_NE(at, std::string::npos) << file << ": " << anchor;
    if (at == std::string::npos) return source;
    source.insert(at + anchor.size(), after);
    source.insert(at, before);
    return source;
}

struct TRun {
    int status = -1;
    std::string output;
};

class ProgramRunFixture : public ::testing::Test {
protected:
    // `name`: the folder inside the test's program folder; `closeAfterFrames`: SKERROW_CLOSE_AFTER_FRAMES.
    ProgramRunFixture(const char* name, const char* closeAfterFrames)
        : folder_(ProgramFolder() / name), closeAfterFrames_(closeAfterFrames) {}

    void SetUp() override {
        MakeExecutableFolder(folder_);
        std::filesystem::create_directories(folder_ / "update");
    }
    void TearDown() override { std::filesystem::remove_all(ProgramFolder()); }

    // `text` as the file `name` of the update folder.
    void WriteUpdate(const std::string& name, const std::string& text) {
        std::FILE* file = std::fopen((folder_ / "update" / name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    void ClearUpdates() {
        std::filesystem::remove_all(folder_ / "update");
        std::filesystem::create_directories(folder_ / "update");
    }

    TRun Run() {
        const std::filesystem::path log = user_.Path() / "output.txt";
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0) _exit(127);
            ::dup2(out, 1);
            ::dup2(out, 2);
            setenv("XDG_DATA_HOME", user_.Str().c_str(), 1);
            setenv("SKERROW_CLOSE_AFTER_FRAMES", closeAfterFrames_, 1);
            const std::string program = (folder_ / "skerrow").string();
            // The harbour by name, whatever mission the game script starts on its own.
            ::execl(program.c_str(), program.c_str(), "-m", "harbour", static_cast<char*>(nullptr));
            _exit(127);
        }
        TRun run;
        run.status = WaitForChild(child, "the program's run");
        run.output = ReadFile(log);
        return run;
    }

private:
    std::filesystem::path folder_;
    const char* closeAfterFrames_;
    TempDir user_;
};

inline void ExpectNoSanitizerReport(const std::string& output) {
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error:"), std::string::npos) << output;
}

}  // namespace skerrow::test
