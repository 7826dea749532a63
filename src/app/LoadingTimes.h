#pragma once

// The loading timer and the list of timed start-up and loading steps. The timer starts with the
// program and is never reset on any start-up path, so it reads the seconds since the program started.

#include <string>
#include <vector>

struct TLoadingTime {
    std::string name;
    double milliseconds = 0;
};

// Seconds on the loading timer.
double GetLoadingTime();
void ResetLoadingTimer();
// Appends {name, (now - start) x 1000}; `start` is a reading of GetLoadingTime.
void LogLoadingTime(double start, const char* name);
// The entries logged since the list was last emptied, in order.
std::vector<TLoadingTime> GetLoadingTimes();
void ClearLoadingTimes();
