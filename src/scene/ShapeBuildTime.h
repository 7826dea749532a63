#pragma once

// The seconds spent building 2D collision shapes, added up across the process: the mesh loading clears
// the sum before it loads the object files and reports what they took. Main thread only, as shape
// building and mesh loading are.

#include "core/Timer.h"

void ClearShapeBuildTime();
double GetShapeBuildTime();

// Adds the time from its construction to its end to the sum.
class CShapeBuildTimer {
public:
    CShapeBuildTimer() = default;
    ~CShapeBuildTimer();
    CShapeBuildTimer(const CShapeBuildTimer&) = delete;
    CShapeBuildTimer& operator=(const CShapeBuildTimer&) = delete;

private:
    // The performance counter, so that a fixed-step run reads no real clock here either.
    CTimer timer_;
};
