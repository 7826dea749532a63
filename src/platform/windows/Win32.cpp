/*
 * Implements the thread id, the clocks, the program's file and the user name over POSIX and the
 * C++ clocks. Each counter read and each Sleep picks one time source in a fixed order: the test
 * clock when the calling thread switched it on, then with the fixed step the thread's own virtual
 * counter or the main thread's shared one, otherwise the steady clock. The fixed-step setting is
 * read lazily from the environment into gFixedStep. The main counter moves through
 * AdvanceFixedStepFrame and the main thread's Sleep calls.
 */
#include "platform/windows/Win32.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <chrono>
#include <thread>

DWORD GetCurrentThreadId() {
    // Ids start at 1 and each thread takes the next one on its first call, so 0 never names a
    // thread and can mean "off" in gTestClockThread.
    static std::atomic<DWORD> next{1};
    thread_local DWORD id = next.fetch_add(1);
    return id;
}

namespace {

// The fake counter and the thread it serves (0: switched off).
std::atomic<DWORD> gTestClockThread{0};
// The fake counter in nanoseconds, and the milliseconds Sleep added to it.
std::atomic<std::int64_t> gTestClockNanoseconds{0};
std::atomic<std::uint64_t> gTestClockSlept{0};

bool OnTestClock() {
    const DWORD owner = gTestClockThread.load();
    return owner != 0 && owner == GetCurrentThreadId();
}

std::int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The fixed step: -1 until the variable is read, then 0 (off) or 1 (on).
std::atomic<int> gFixedStep{-1};
std::atomic<std::int64_t> gMainVirtualNanoseconds{0};
// Only the thread that called UseOwnVirtualClock sees these set, so its Sleep calls move no other
// thread's time.
thread_local bool tOwnVirtualClock = false;
thread_local std::int64_t tOwnVirtualNanoseconds = 0;

int ReadFixedStepVariable() {
    const char* text = std::getenv("SKERROW_FIXED_STEP");
    // Any non-empty value other than "0" switches the step on, e.g. "1" or "yes".
    return text != nullptr && *text != '\0' && std::strcmp(text, "0") != 0 ? 1 : 0;
}

// On Linux the first thread's kernel id equals the process id; every other thread's differs.
bool IsMainThread() { return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid(); }

}  // namespace

bool FixedStepEnabled() {
    int state = gFixedStep.load();
    // Two threads meeting an unread state both read the same variable and store the same answer.
    if (state < 0) {
        state = ReadFixedStepVariable();
        gFixedStep.store(state);
    }
    return state == 1;
}

void ReadFixedStepSetting() {
    gFixedStep.store(ReadFixedStepVariable());
    // Puts the main counter back to 0 as well, so a fresh run starts at time zero.
    gMainVirtualNanoseconds.store(0);
}

void AdvanceFixedStepFrame() {
    if (FixedStepEnabled()) gMainVirtualNanoseconds.fetch_add(kFixedStepFrameNanoseconds);
}

std::int64_t MainThreadPerformanceCounter() {
    return FixedStepEnabled() ? gMainVirtualNanoseconds.load() : SteadyNanoseconds();
}

void UseOwnVirtualClock() {
    tOwnVirtualClock = true;
    tOwnVirtualNanoseconds = 0;
}

void Sleep(DWORD milliseconds) {
    if (OnTestClock()) {
        // Sleep(16) moves the fake counter by 16,000,000 ns and returns at once, without blocking.
        gTestClockNanoseconds.fetch_add(static_cast<std::int64_t>(milliseconds) * 1000000);
        gTestClockSlept.fetch_add(milliseconds);
        return;
    }
    if (FixedStepEnabled()) {
        const std::int64_t asked = static_cast<std::int64_t>(milliseconds) * 1000000;
        if (tOwnVirtualClock)
            tOwnVirtualNanoseconds += asked;
        else if (IsMainThread())
            gMainVirtualNanoseconds.fetch_add(asked);
    }
    // Reached with the fixed step too: the virtual counter moved above, and the thread still
    // blocks for real.
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

BOOL QueryPerformanceCounter(std::int64_t* count) {
    if (count == nullptr) return 0;
    if (OnTestClock()) {
        *count = gTestClockNanoseconds.load();
        return 1;
    }
    if (FixedStepEnabled()) {
        if (tOwnVirtualClock) {
            *count = tOwnVirtualNanoseconds;
            return 1;
        }
        if (IsMainThread()) {
            *count = gMainVirtualNanoseconds.load();
            return 1;
        }
    }
    *count = SteadyNanoseconds();
    return 1;
}

void EnableTestClock(std::int64_t startNanoseconds) {
    gTestClockNanoseconds.store(startNanoseconds);
    gTestClockSlept.store(0);
    // The owner is stored last, so the counter and slept total are already set when OnTestClock
    // first answers true.
    gTestClockThread.store(GetCurrentThreadId());
}

void DisableTestClock() { gTestClockThread.store(0); }

bool TestClockEnabled() { return gTestClockThread.load() != 0; }

void AdvanceTestClock(double seconds) {
    // Adding ±0.5 before the cast, which truncates toward zero, rounds to nearest: 1/60 s gives
    // 16666666.67 + 0.5, so 16666667 ns.
    gTestClockNanoseconds.fetch_add(static_cast<std::int64_t>(seconds * 1e9 + (seconds < 0 ? -0.5 : 0.5)));
}

std::uint64_t TestClockSleptMilliseconds() { return gTestClockSlept.load(); }

BOOL QueryPerformanceFrequency(std::int64_t* frequency) {
    if (frequency == nullptr) return 0;
    *frequency = 1000000000;
    return 1;
}

namespace {
std::string& ProgramFileForTests() {
    static std::string path;
    return path;
}
}  // namespace

void SetProgramFileForTests(const std::string& path) { ProgramFileForTests() = path; }

DWORD GetModuleFileNameA(void*, char* fileName, DWORD size) {
    if (fileName == nullptr || size == 0) return 0;
    // readlink writes no terminating zero, so the length it returns is what is copied.
    char path[4096];
    ssize_t length = 0;
    if (const std::string& named = ProgramFileForTests(); !named.empty()) {
        if (named.size() >= sizeof path) return 0;
        std::memcpy(path, named.data(), named.size());
        length = static_cast<ssize_t>(named.size());
    } else {
        length = ::readlink("/proc/self/exe", path, sizeof path);
    }
    // A result that fills the whole buffer may have been cut by readlink, so it is treated as
    // failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return 0;
    // Cutting to fit: a 13-character path with size 8 copies 7 characters, terminates them and
    // returns 8.
    if (static_cast<DWORD>(length) >= size) {
        std::memcpy(fileName, path, size - 1);
        fileName[size - 1] = '\0';
        return size;
    }
    std::memcpy(fileName, path, static_cast<std::size_t>(length));
    fileName[length] = '\0';
    return static_cast<DWORD>(length);
}

BOOL GetUserNameA(char* buffer, DWORD* size) {
    if (buffer == nullptr || size == nullptr) return FALSE;
    std::string name;
    // LOGNAME is tried before USER; the first non-empty value wins.
    for (const char* variable : {"LOGNAME", "USER"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    if (name.empty()) {
        if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_name != nullptr)
            name = entry->pw_name;
    }
    if (name.empty()) return FALSE;
    // The count includes the terminating zero: "abc" needs 4, and with *size 3 the call sets *size
    // to 4 and fails, so the caller can retry with a larger buffer.
    const DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (needed > *size) {
        *size = needed;
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), needed);
    *size = needed;
    return TRUE;
}
