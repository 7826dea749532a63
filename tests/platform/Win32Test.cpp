#include "platform/windows/Win32.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Win32, HResultTests) {
    EXPECT_TRUE(SUCCEEDED(S_OK));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_TRUE(FAILED(E_FAIL));
    // E_FAIL's bit pattern is read as a signed 32-bit value, so the code comes out negative.
    EXPECT_EQ(HResultCode(E_FAIL), static_cast<std::int32_t>(0x80004005u));
}

TEST(Win32, ThreadIdsAreStableNonZeroAndDistinct) {
    DWORD mine = GetCurrentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(mine, GetCurrentThreadId());
    DWORD other = 0;
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
}

TEST(Win32, PerformanceCounterAdvances) {
    std::int64_t freq = 0, a = 0, b = 0;
    ASSERT_TRUE(QueryPerformanceFrequency(&freq));
    // A frequency of 10^9 makes each count a nanosecond. A 2 ms sleep must therefore move the
    // counter by at least 1,000,000 counts, one millisecond, which leaves slack.
    EXPECT_EQ(freq, 1000000000);
    QueryPerformanceCounter(&a);
    Sleep(2);
    QueryPerformanceCounter(&b);
    EXPECT_GE(b - a, 1000000);
}

// The fake counter serves only the thread that switched it on: its sleeps move the counter instead of
// waiting, while another thread still reads the steady clock and really sleeps.
TEST(Win32, TestClockIsReadAndSleptOnItsOwnThreadOnly) {
    EnableTestClock(5000);
    std::int64_t count = 0;
    QueryPerformanceCounter(&count);
    EXPECT_EQ(count, 5000);
    AdvanceTestClock(0.005);
    Sleep(11);
    Sleep(0);
    QueryPerformanceCounter(&count);
    // The count starts at 5000. Advancing 0.005 s adds 5,000,000, Sleep(11) adds 11,000,000 and
    // Sleep(0) adds nothing.
    EXPECT_EQ(count, 5000 + 5000000 + 11000000);
    EXPECT_EQ(TestClockSleptMilliseconds(), 11u);

    std::int64_t before = 0, after = 0;
    std::thread([&] {
        QueryPerformanceCounter(&before);
        Sleep(2);
        QueryPerformanceCounter(&after);
    }).join();
    EXPECT_GE(after - before, 1000000);
    // The fake count stands near 16,005,000 here, so a reading above 10^9 must come from the
    // steady clock.
    EXPECT_GT(before, 1000000000) << "the other thread read the fake counter";
    EXPECT_EQ(TestClockSleptMilliseconds(), 11u);

    DisableTestClock();
    EXPECT_FALSE(TestClockEnabled());
    QueryPerformanceCounter(&count);
    EXPECT_GT(count, 1000000000);
}
