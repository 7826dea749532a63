// The harbour's AI boat: run as ./run runs it, its fixed AI controller takes ship1 as a side
// target in sight and its gun's shells hit it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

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
    EXPECT_EQ(WinMain(nullptr, nullptr, "-m harbour", 0), 0);
    const std::string text = log.Joined();
    EXPECT_NE(text.find("HIT ship1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("shot by hunter hit ship1\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Critical error"), std::string::npos);
    EXPECT_EQ(text.find("Catched exception"), std::string::npos);

    // The mission logs the hunter's place with ship1's: with its model it sails under its own drive,
    // so it must leave where it was placed and close on ship1 (which creeps east from x -2000, y 0).
    struct Place {
        float x, y;
    };
    std::vector<Place> places;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string who, at;
        Place p{};
        if (fields >> who >> at >> p.x >> p.y && who == "hunter" && at == "at") places.push_back(p);
    }
    ASSERT_GE(places.size(), 2u) << text;
    const Place first = places.front();
    const Place last = places.back();
    EXPECT_GT(std::hypot(last.x - first.x, last.y - first.y), 50.0f);
    const auto toShip1 = [](Place p) { return std::hypot(p.x + 2000.0f, p.y); };
    EXPECT_LT(toShip1(last), toShip1(first));
}

}  // namespace
}  // namespace skerrow::test
