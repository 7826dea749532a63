/*
 * Tests the XInput pad wrapper against a test host that keeps a record of button states, d-pad and
 * stick directions and stick vectors for each user. The pad is built for user 2, and the fixture
 * holds a reference to that user's record. Queries read the record directly, so tests set fields
 * and ask at once, without Update. Update is only used to take the connected flag from the host's
 * poll.
 */
#include "input/GameInputXbox.h"

#include "InputTestSupport.h"

#include <climits>

namespace skerrow::test {
namespace {

class GameInputXboxTest : public ::testing::Test {
protected:
    CTestInputHost host;
    CGameInput_Xbox pad{host, 2};
    // Writes through this reference are what the pad's queries see.
    CXboxGamepadInput& record = host.records[2];
};

TEST_F(GameInputXboxTest, IsNamedAndIdentifiedByItsUser) {
    // The name shows the user index plus one.
    EXPECT_EQ(pad.name, "XBOX3");
    EXPECT_EQ(pad.type, GAMEINPUT_XBOX);
    EXPECT_EQ(pad.userIndex, 2);
    EXPECT_EQ(pad.GetProductGuidString(), "64000000000000000000000000000000");
    EXPECT_EQ(pad.GetInstanceGuidString(), "03000000000000000000000000000000");
    EXPECT_TRUE(pad.connected);
    EXPECT_TRUE(pad.configLoaded);
    // A new pad starts on layout 1.
    EXPECT_EQ(pad.GetLayoutIndex(), 1);
}

TEST_F(GameInputXboxTest, FixedLayouts) {
    // Codes per action of layouts 0, 1 and any other index.
    const int layout0[kActionCount] = {5, 7, 1, 0, 6, 11, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 10, 0, 0, 0, 0, 0};
    const int layout1[kActionCount] = {6, 7, 5, 0, 1, 11, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 10, 0, 0, 0, 0, 0};
    const int other[kActionCount] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 10, 0, 0, 0, 0, 0};
    // Indices 7 and -3 are unknown and leave every code 0 except actions 18 and 19, which keep 1
    // and 10 in all layouts. Ending on layout 1 checks that every code is restored after an
    // unknown layout.
    const std::pair<int, const int*> layouts[] = {{1, layout1}, {0, layout0}, {7, other}, {-3, other}, {1, layout1}};
    for (const auto& [index, codes] : layouts) {
        // GetLayoutIndex reports the index as given, even an unknown one.
        pad.ApplyLayout(index);
        EXPECT_EQ(pad.GetLayoutIndex(), index);
        for (int i = 0; i < kActionCount; ++i) {
            EXPECT_EQ(pad.bindings[i].code, codes[i]) << "layout " << index << " action " << i;
            EXPECT_EQ(pad.bindings[i].kind, 0);
        }
    }
}

TEST_F(GameInputXboxTest, ActionsReadTheButtonsOfTheirLayout) {
    record.buttons[XBOX_BUTTON_LT] = PAD_PRESSED;
    // Under layout 1, LT serves mine fire and not boost.
    EXPECT_TRUE(pad.ButtonPressed(ACTION_MINE_FIRE));
    EXPECT_FALSE(pad.ButtonPressed(ACTION_BOOST));
    record.buttons[XBOX_BUTTON_B] = PAD_JUST_PRESSED;
    EXPECT_TRUE(pad.ButtonJustPressed(ACTION_BOOST));

    pad.ApplyLayout(0);
    EXPECT_FALSE(pad.ButtonPressed(ACTION_MINE_FIRE));
    // After switching to layout 0, the B button set earlier serves boost, and a just-pressed state
    // also counts as pressed.
    EXPECT_TRUE(pad.ButtonPressed(ACTION_BOOST));
    record.buttons[XBOX_BUTTON_RB] = PAD_JUST_RELEASED;
    EXPECT_TRUE(pad.ButtonJustReleased(ACTION_MINE_FIRE));
    // A just-released state counts both as just released and as released.
    EXPECT_TRUE(pad.ButtonReleased(ACTION_MINE_FIRE));
    EXPECT_FALSE(pad.ButtonReleased(ACTION_BOOST));
}

TEST_F(GameInputXboxTest, StartConfirmsAndBackGoesBack) {
    record.xboxStart = PAD_JUST_PRESSED;
    record.buttons[XBOX_BUTTON_START] = PAD_JUST_PRESSED;
    EXPECT_TRUE(pad.ButtonJustPressed(ACTION_OK));
    EXPECT_TRUE(pad.ButtonJustPressed(ACTION_START));
    EXPECT_FALSE(pad.ButtonJustPressed(ACTION_CANCEL));
    record.xboxBack = PAD_JUST_PRESSED;
    EXPECT_TRUE(pad.ButtonJustPressed(ACTION_CANCEL));
}

TEST_F(GameInputXboxTest, SticksGiveMovementAndAim) {
    record.xboxL_Angle = 1.0f;
    record.xboxL_Strength = 0.5f;
    record.xboxR_Angle = -2.0f;
    record.xboxR_Strength = 0.25f;
    EXPECT_EQ(pad.GetMovementAngle(), 1.0f);
    EXPECT_EQ(pad.GetMovementStrength(), 0.5f);
    EXPECT_EQ(pad.GetFireAngle(nullptr), -2.0f);
    EXPECT_EQ(pad.GetFireStrength(nullptr), 0.25f);
}

// Only a held state counts; just-pressed gives no direction.
TEST_F(GameInputXboxTest, MenuDirectionCountsOnlyHeldDirections) {
    EXPECT_EQ(pad.GetMenuDirection(false), MENU_NONE);
    record.xboxRight = PAD_JUST_PRESSED;
    EXPECT_EQ(pad.GetMenuDirection(false), MENU_NONE);
    record.xboxRight = PAD_PRESSED;
    EXPECT_EQ(pad.GetMenuDirection(false), MENU_RIGHT);
    record.leftStickDirections[STICK_LEFT] = PAD_PRESSED;
    // With steering false the left stick wins over the held d-pad right; with true the left stick
    // is ignored.
    EXPECT_EQ(pad.GetMenuDirection(false), MENU_LEFT);
    EXPECT_EQ(pad.GetMenuDirection(true), MENU_RIGHT);
    record.rightStickDirections[STICK_DOWN] = PAD_PRESSED;
    EXPECT_EQ(pad.GetMenuDirection(true), MENU_DOWN);
    record.xboxUp = PAD_PRESSED;
    // With d-pad up and right and the right stick down all held, the test expects up.
    EXPECT_EQ(pad.GetMenuDirection(true), MENU_UP);
}

TEST_F(GameInputXboxTest, ConnectedFollowsThePollAndGuardsTheQueries) {
    record.buttons[XBOX_BUTTON_A] = PAD_PRESSED;
    record.xboxL_Strength = 1.0f;
    // The host's poll for user 2 starts disconnected, so Update clears connected and every query
    // answers false or 0 despite the held A button and full stick.
    pad.Update();
    EXPECT_FALSE(pad.connected);
    for (int action = 0; action < kActionCount; ++action) {
        EXPECT_FALSE(pad.ButtonPressed(action));
        EXPECT_FALSE(pad.ButtonReleased(action));
    }
    EXPECT_EQ(pad.GetMovementStrength(), 0.0f);
    host.poll[2].connected = true;
    pad.Update();
    EXPECT_TRUE(pad.connected);
    EXPECT_TRUE(pad.ButtonPressed(ACTION_WEAPON_FIRE));
}

TEST_F(GameInputXboxTest, OutOfRangeActionsAndCodesReadReleasedWithoutTouchingArrays) {
    // Every button reads pressed, so any true answer below would have to come from reading outside
    // the button states.
    for (int& state : record.buttons) state = PAD_PRESSED;
    for (int action : {-1, 25, 1000, INT_MIN, INT_MAX}) {
        EXPECT_FALSE(pad.ButtonPressed(action)) << action;
        EXPECT_FALSE(pad.ButtonReleased(action)) << action;
        EXPECT_FALSE(pad.ButtonJustPressed(action)) << action;
        EXPECT_FALSE(pad.ButtonJustReleased(action)) << action;
    }
    // A code no fixed layout makes (only a damaged file could) reads as released.
    pad.bindings[0].code = 12;
    EXPECT_FALSE(pad.ButtonPressed(0));
    pad.bindings[0].code = -1;
    EXPECT_TRUE(pad.ButtonReleased(0));
    // The pad cannot be rebound: capture ends at once.
    EXPECT_TRUE(pad.CaptureBinding(0));
}

}  // namespace
}  // namespace skerrow::test
