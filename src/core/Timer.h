#pragma once

// A clock in seconds over the performance counter: frame timing, loading times and profiling.

#include <cstdint>

class CTimer {
public:
    // The clock reads 0 now.
    CTimer();

    // The clock reads `seconds` now.
    void Reset(double seconds);

    // Seconds since the clock read 0; also remembers the ticks in lastDelta.
    double GetTime();

    std::int64_t frequency = 1;
    double secondsPerTick = 1.0;
    std::int64_t start = 0;
    std::int64_t lastDelta = 0;

private:
    void ReadFrequency();
};
