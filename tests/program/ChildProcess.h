#pragma once

// Runs a piece of a test in a process of its own. The script machine's classes are registered once per
// process, so every start-up after the first needs a fresh one; so does a setting the platform layer
// reads once.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace skerrow::test {

// Forks, runs `body` in the child with a stream to `out`, and gives back what the child wrote. The child
// ends with the body's status; a status other than 0 fails the test with `what`.
inline std::string RunInChild(const std::filesystem::path& out, const std::string& what,
                              const std::function<int(std::ofstream&)>& body) {
    std::filesystem::remove(out);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        std::ofstream stream(out);
        const int status = body(stream);
        stream.close();
        _exit(status);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << ": status " << status;
    std::ifstream in(out);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace skerrow::test
