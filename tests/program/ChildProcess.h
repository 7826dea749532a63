#pragma once

// Runs a piece of a test in a process of its own. The script machine's classes are registered once per
// process, so every start-up after the first needs a fresh one; so does a setting the platform layer
// reads once.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace skerrow::test {

// How long a test waits for a run of the program (in this process's child or as the executable) to end: a
// run takes a few seconds even under the sanitizers on a busy machine. A run that waits for ever (a thread
// that is never stopped, a stop that waits for a menu nobody closes) fails its test after this, not at
// CTest's time-out.
inline constexpr std::chrono::seconds kChildRunLimit{90};

// Waits for the child to end, at most `limit`, and gives back its wait status. A child still running then is
// killed, and the test fails with `what`.
inline int WaitForChild(pid_t child, const std::string& what, std::chrono::seconds limit = kChildRunLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = -1;
    for (;;) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) return status;
        if (ended < 0 && errno != EINTR) {
            ADD_FAILURE() << what << ": waitpid failed, errno " << errno;
            return -1;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    ADD_FAILURE() << what << " did not end within " << limit.count() << " s; it was killed";
    return status;
}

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
    const int status = WaitForChild(child, what);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << ": status " << status;
    std::ifstream in(out);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace skerrow::test
