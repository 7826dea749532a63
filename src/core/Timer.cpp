#include "core/Timer.h"

#include "platform/windows/Win32.h"

void CTimer::ReadFrequency() {
    std::int64_t f = 0;
    // A zero frequency would make every reading infinite; the counter always has one on this platform.
    if (!QueryPerformanceFrequency(&f) || f <= 0) f = 1;
    frequency = f;
    secondsPerTick = 1.0 / static_cast<double>(f);
}

CTimer::CTimer() {
    ReadFrequency();
    QueryPerformanceCounter(&start);
}

void CTimer::Reset(double seconds) {
    ReadFrequency();
    std::int64_t now = 0;
    QueryPerformanceCounter(&now);
    start = now - static_cast<std::int64_t>(static_cast<double>(frequency) * seconds);
}

double CTimer::GetTime() {
    std::int64_t now = 0;
    QueryPerformanceCounter(&now);
    lastDelta = now - start;
    return static_cast<double>(lastDelta) * secondsPerTick;
}
