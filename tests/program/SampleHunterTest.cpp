// The harbour's AI boat, run as ./run runs it: it starts east of the rock with ship1 west of it, sails
// round the rock over the mission's path graph (east node, a side node, west node) and its gun's shells
// hit ship1 once the rock no longer stands between them.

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

// The node of harbour.ai whose hull holds the point: 0 west of the rock, 1 north of it, 2 east, 3 south;
// -1 in the square round the rock (no node) or outside the level.
int HarbourNode(float x, float y) {
    if (std::fabs(y) > 1000.0f || std::fabs(x) > 3000.0f) return -1;
    if (x <= -300.0f) return 0;
    if (x >= 300.0f) return 2;
    if (y >= 300.0f) return 1;
    if (y <= -300.0f) return 3;
    return -1;
}

TEST_F(SampleHunterTest, TheAIBoatSailsRoundTheRockAndHitsShip1) {
    // Game time enough to round the rock (about 23 s to the first hit), on the fixed step so that the game
    // time does not depend on how fast the sanitized build runs.
    setenv("SKERROW_CLOSE_AFTER_FRAMES", "1800", 1);
    setenv("SKERROW_FIXED_STEP", "1", 1);
    ReadFixedStepSetting();
    CLogCapture log;
    EXPECT_EQ(WinMain(nullptr, nullptr, "-m harbour", 0), 0);
    const std::string text = log.Joined();
    EXPECT_EQ(text.find("Critical error"), std::string::npos);
    EXPECT_EQ(text.find("Catched exception"), std::string::npos);

    // The mission logs the hunter's place every 0.1 s; the hits come in between.
    struct Place {
        float x, y;
    };
    std::vector<Place> places;
    std::vector<int> nodes;      // each node the hunter entered, in order
    std::vector<Place> offPath;  // in the square round the rock, which no node holds
    std::size_t placesBeforeFirstHit = 0;
    bool hit = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line == "shot by hunter hit ship1") {
            if (!hit) placesBeforeFirstHit = places.size();
            hit = true;
            continue;
        }
        std::istringstream fields(line);
        std::string who, at;
        Place p{};
        if (!(fields >> who >> at >> p.x >> p.y) || who != "hunter" || at != "at") continue;
        places.push_back(p);
        const int node = HarbourNode(p.x, p.y);
        if (node == -1) offPath.push_back(p);
        if (node != -1 && (nodes.empty() || nodes.back() != node)) nodes.push_back(node);
    }
    ASSERT_TRUE(hit) << text;
    EXPECT_TRUE(offPath.empty()) << offPath.size() << " places off the paths, the first at " << offPath[0].x << " "
                                 << offPath[0].y;
    EXPECT_NE(text.find("HIT ship1\n"), std::string::npos);
    ASSERT_FALSE(places.empty());
    // Where ship1 was when the hunter's n-th place was logged: it creeps east from x -2000, y 0 at 40 units
    // a second.
    const auto toShip1 = [](Place p, std::size_t n) { return std::hypot(p.x + 2000.0f - 4.0f * n, p.y); };
    // East of the rock, round one side of it (north or south), then west where ship1 is.
    ASSERT_EQ(nodes.size(), 3u) << testing::PrintToString(nodes);
    EXPECT_EQ(nodes[0], 2);
    EXPECT_TRUE(nodes[1] == 1 || nodes[1] == 3) << nodes[1];
    EXPECT_EQ(nodes[2], 0);
    // The rock shielded ship1 while the hunter was east of it.
    ASSERT_GT(placesBeforeFirstHit, 0u);
    const Place firstHit = places[placesBeforeFirstHit - 1];
    EXPECT_NE(HarbourNode(firstHit.x, firstHit.y), 2);
    // The attack module takes over only within 900 of ship1's hull: before that the hunter is on its go-to
    // leg, and the shell came from the controller's fire-only step at its side target, ship1 seen in range.
    EXPECT_GT(toShip1(firstHit, placesBeforeFirstHit), 1000.0f);
    // It closed on ship1.
    EXPECT_LT(toShip1(places.back(), places.size()), 0.5f * toShip1(places.front(), 1));
}

}  // namespace
}  // namespace skerrow::test
