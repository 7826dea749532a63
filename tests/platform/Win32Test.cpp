#include "platform/windows/Win32.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Win32, HResultTests) {
    EXPECT_TRUE(SUCCEEDED(S_OK));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_TRUE(FAILED(E_FAIL));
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
    EXPECT_EQ(freq, 1000000000);
    QueryPerformanceCounter(&a);
    Sleep(2);
    QueryPerformanceCounter(&b);
    EXPECT_GE(b - a, 1000000);
}
