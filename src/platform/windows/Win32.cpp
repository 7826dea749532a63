#include "platform/windows/Win32.h"

#include <atomic>
#include <chrono>
#include <thread>

DWORD GetCurrentThreadId() {
    static std::atomic<DWORD> next{1};
    thread_local DWORD id = next.fetch_add(1);
    return id;
}

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

BOOL QueryPerformanceCounter(std::int64_t* count) {
    if (count == nullptr) return 0;
    *count = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                 .count();
    return 1;
}

BOOL QueryPerformanceFrequency(std::int64_t* frequency) {
    if (frequency == nullptr) return 0;
    *frequency = 1000000000;
    return 1;
}
