#include "app/LoadingTimes.h"

#include <mutex>

#include "core/Timer.h"

namespace {

// Made before main runs, like every static object, so it reads the time since the start of the program.
CTimer gLoadingTimer;
std::mutex gLoadingTimesLock;
std::vector<TLoadingTime> gLoadingTimes;

}  // namespace

double GetLoadingTime() {
    std::lock_guard<std::mutex> hold(gLoadingTimesLock);
    return gLoadingTimer.GetTime();
}

void ResetLoadingTimer() {
    std::lock_guard<std::mutex> hold(gLoadingTimesLock);
    gLoadingTimer.Reset(0.0);
}

void LogLoadingTime(double start, const char* name) {
    std::lock_guard<std::mutex> hold(gLoadingTimesLock);
    gLoadingTimes.push_back({name ? name : "", (gLoadingTimer.GetTime() - start) * 1000.0});
}

std::vector<TLoadingTime> GetLoadingTimes() {
    std::lock_guard<std::mutex> hold(gLoadingTimesLock);
    return gLoadingTimes;
}

void ClearLoadingTimes() {
    std::lock_guard<std::mutex> hold(gLoadingTimesLock);
    gLoadingTimes.clear();
}
