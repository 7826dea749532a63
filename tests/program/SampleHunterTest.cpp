// The sample mission's AI boat: run as ./run runs it, its fixed AI controller takes ship1 as a side
// target in sight and its gun's shells hit it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "SampleRunTest.h"
#include "core/LogFile.h"
#include "platform/windows/Win32.h"
#include "program/Program.h"

namespace skerrow::test {
namespace {

class SampleHunterTest : public SampleRunTest {
protected:
    void TearDown() override {
        unsetenv("SKERROW_FIXED_STEP");
        ReadFixedStepSetting();
        SampleRunTest::TearDown();
    }
};

TEST_F(SampleHunterTest, TheAIBoatHitsShip1WithinTheFramesOfRun) {
    // The frames ./run gives the window, on the fixed step so that the game time does not depend on how
    // fast the sanitized build runs.
    setenv("SKERROW_CLOSE_AFTER_FRAMES", "180", 1);
    setenv("SKERROW_FIXED_STEP", "1", 1);
    ReadFixedStepSetting();
    CLogCapture log;
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    const std::string text = log.Joined();
    EXPECT_NE(text.find("HIT ship1\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Critical error"), std::string::npos);
    EXPECT_EQ(text.find("Catched exception"), std::string::npos);
}

}  // namespace
}  // namespace skerrow::test
