// The fixed step's virtual clocks: the main thread's counter moves by one frame at each empty poll of the
// message queue and by its own sleeps, never by real time; a thread may keep a virtual counter of its own;
// every other thread, and every thread without the variable, reads the steady clock.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "platform/windows/Win32.h"
#include "platform/windows/WinUser.h"

namespace {

class FixedStepTest : public ::testing::Test {
protected:
    void SetUp() override { ResetHeadlessWindows(); }
    void TearDown() override {
        Use(nullptr);
        ResetHeadlessWindows();
    }

    static void Use(const char* value) {
        if (value != nullptr)
            setenv("SKERROW_FIXED_STEP", value, 1);
        else
            unsetenv("SKERROW_FIXED_STEP");
        ReadFixedStepSetting();
    }
    static std::int64_t Counter() {
        std::int64_t count = -1;
        EXPECT_TRUE(QueryPerformanceCounter(&count));
        return count;
    }
    // Polls once; true when the queue was empty.
    static bool EmptyPoll() {
        MSG msg{};
        return !PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    }
    template <class Body>
    static auto OnOtherThread(Body body) {
        decltype(body()) result{};
        std::thread([&] { result = body(); }).join();
        return result;
    }
};

constexpr std::int64_t kMillisecond = 1000000;

TEST_F(FixedStepTest, TheVariableSwitchesItOnUnlessEmptyOrZero) {
    struct Case {
        const char* value;
        bool on;
    };
    for (const Case& c :
         {Case{nullptr, false}, Case{"", false}, Case{"0", false}, Case{"1", true}, Case{"yes", true}}) {
        Use(c.value);
        EXPECT_EQ(FixedStepEnabled(), c.on) << (c.value ? c.value : "(unset)");
    }
}

TEST_F(FixedStepTest, TheMainCounterMovesByEmptyPollsAndSleepsAlone) {
    Use("1");
    EXPECT_EQ(Counter(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    EXPECT_EQ(Counter(), 0) << "real time moved the main counter";

    // A poll that takes a message is no frame.
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER, 0, 0));
    EXPECT_FALSE(EmptyPoll());
    EXPECT_EQ(Counter(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(EmptyPoll());
    EXPECT_EQ(Counter(), 3 * kFixedStepFrameNanoseconds);
    Sleep(7);
    const std::int64_t main = 3 * kFixedStepFrameNanoseconds + 7 * kMillisecond;
    EXPECT_EQ(Counter(), main);

    // Other threads: the main counter as it stands, the steady clock for their own reads, and a virtual
    // counter of their own once they ask for one, which their sleeps move and the main one's do not.
    EXPECT_EQ(OnOtherThread([] { return MainThreadPerformanceCounter(); }), main);
    const std::int64_t steady =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    EXPECT_GE(OnOtherThread([] { return Counter(); }), steady);
    EXPECT_EQ(OnOtherThread([] {
                  UseOwnVirtualClock();
                  Sleep(3);
                  return Counter();
              }),
              3 * kMillisecond);
    EXPECT_EQ(Counter(), main);
}

TEST_F(FixedStepTest, WithoutItEveryThreadReadsTheSteadyClock) {
    Use(nullptr);
    const std::int64_t before = Counter();
    EXPECT_TRUE(EmptyPoll());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(Counter() - before, 5 * kMillisecond);
    EXPECT_GE(MainThreadPerformanceCounter() - before, 5 * kMillisecond);
    // Asking for a virtual counter changes nothing.
    EXPECT_GE(OnOtherThread([] {
                  UseOwnVirtualClock();
                  return Counter();
              }),
              before + 5 * kMillisecond);
}

}  // namespace
