/*
 * Checks that a new CTimer reads near zero and that Reset sets its reading within one tick, plus
 * the time spent reading.
 */
#include "core/Timer.h"

#include "platform/windows/Win32.h"

#include <gtest/gtest.h>

namespace {

TEST(Timer, StartsAtZeroAndResetsToAGivenReading) {
    CTimer t;
    const double first = t.GetTime();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 1.0);

    CTimer before;
    t.Reset(2.5);
    const double reading = t.GetTime();
    const double elapsed = before.GetTime();  // bounds the time between Reset and GetTime
    EXPECT_GE(reading, 2.5 - t.secondsPerTick);
    EXPECT_LE(reading, 2.5 + t.secondsPerTick + elapsed);

    // The comma operator runs Sleep before the reading is taken.
    const double later = (Sleep(2), t.GetTime());
    EXPECT_GT(later, reading);
}

}  // namespace
