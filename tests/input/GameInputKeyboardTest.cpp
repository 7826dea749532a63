/*
 * Tests the keyboard game input with the fixture's fake keyboard and mouse. It checks the default
 * bindings, movement from the direction keys, how Alt+Tab is treated, capture of new key bindings,
 * the guards for unusable devices and out-of-range actions, the menu direction, and fire through
 * the mouse-aim hook. Each test presses or releases keys, steps a frame with Frame, and then asks
 * the device for its answers.
 */
#include "input/GameInputKeyboard.h"

#include "InputTestSupport.h"
#include "input/MouseAim.h"

#include <climits>

namespace skerrow::test {
namespace {

class GameInputKeyboardTest : public KeyboardMouseFixture {
protected:
    // Each test gets a fresh keyboard built on the fixture's host, so it starts from the default
    // bindings.
    CGameInput_Keyboard device{host};
};

TEST_F(GameInputKeyboardTest, StartsAsTheConfiguredKeyboardWithItsDefaults) {
    EXPECT_EQ(device.name, "KEYBOARD");
    EXPECT_EQ(device.type, GAMEINPUT_KEYBOARD);
    EXPECT_TRUE(device.connected);
    EXPECT_TRUE(device.configLoaded);
    EXPECT_EQ(device.GetLayoutIndex(), 0);
    // Key codes per action index, in action order; -1 marks an action with no default key, and the
    // loop checks that every default is of kind 0.
    const int expected[kActionCount] = {57, 241, 16, 18, 255, 59, 2, 15, 240, -1, -1, 243, 244,
                                        17, 31,  30, 32, 28,  1,  1, 28, -1,  -1, -1, -1};
    for (int i = 0; i < kActionCount; ++i) {
        EXPECT_EQ(device.bindings[i].code, expected[i]) << "action " << i;
        EXPECT_EQ(device.bindings[i].kind, 0) << "action " << i;
    }
}

TEST_F(GameInputKeyboardTest, MovementFollowsTheHeldDirectionKeys) {
    struct TCase {
        std::vector<int> keys;
        float angle;
    };
    // Angles are in radians, counterclockwise from right: D gives 0, W gives about 1.5708 and A
    // about 3.1416. Opposite keys cancel, so A+D gives -1 (no movement), and W+S+D leaves only D,
    // giving 0.
    const std::vector<TCase> cases = {
        {{DIK_D}, 0.0f},         {{DIK_W, DIK_D}, 0.7853982f},  {{DIK_W}, 1.5707964f}, {{DIK_W, DIK_A}, 2.3561945f},
        {{DIK_A}, 3.1415927f},   {{DIK_S, DIK_A}, 3.926991f},   {{DIK_S}, 4.712389f},  {{DIK_S, DIK_D}, 5.4977875f},
        {{DIK_A, DIK_D}, -1.0f}, {{DIK_W, DIK_S, DIK_D}, 0.0f}, {{}, -1.0f},
    };
    for (const TCase& c : cases) {
        for (int key : c.keys) Keyboard().Press(static_cast<BYTE>(key));
        Frame();
        EXPECT_EQ(device.GetMovementAngle(), c.angle) << c.keys.size() << " keys";
        // Strength is 1 whenever there is an angle and 0 when the angle is -1.
        EXPECT_EQ(device.GetMovementStrength(), c.angle == -1.0f ? 0.0f : 1.0f);
        // The keys are released and a frame is stepped so the next case starts with nothing held.
        for (int key : c.keys) Keyboard().Up(static_cast<BYTE>(key));
        Frame();
    }
}

TEST_F(GameInputKeyboardTest, AltTabNeverReportsTheTabAction) {
    Frame({{DIK_LMENU, true}});
    // Tab pressed while left Alt is held counts as held but never as just pressed.
    Frame({{DIK_TAB, true}});
    EXPECT_FALSE(device.ButtonJustPressed(ACTION_SQUADRON_COMMANDS));
    EXPECT_TRUE(device.ButtonPressed(ACTION_SQUADRON_COMMANDS));
    Frame({{DIK_TAB, false}, {DIK_LMENU, false}});
    // Right Alt pressed in the same frame as Tab suppresses the edge as well.
    Frame({{DIK_RMENU, true}, {DIK_TAB, true}});
    EXPECT_FALSE(device.ButtonJustPressed(ACTION_SQUADRON_COMMANDS));
    Frame({{DIK_TAB, false}, {DIK_RMENU, false}});
    // Without Alt, the same key gives the normal just-pressed and just-released edges.
    Frame({{DIK_TAB, true}});
    EXPECT_TRUE(device.ButtonJustPressed(ACTION_SQUADRON_COMMANDS));
    Frame({{DIK_TAB, false}});
    EXPECT_TRUE(device.ButtonJustReleased(ACTION_SQUADRON_COMMANDS));
    EXPECT_TRUE(device.ButtonReleased(ACTION_SQUADRON_COMMANDS));
}

TEST_F(GameInputKeyboardTest, CaptureTakesTheFirstFreeJustPressedKey) {
    // Q and E serve actions 2 and 3.
    Frame({{DIK_Q, true}, {DIK_E, true}});
    // Q and E both belong to other actions, so no free key was just pressed; capture reports false
    // and action 0 keeps code 57.
    EXPECT_FALSE(device.CaptureBinding(0));
    EXPECT_EQ(device.bindings[0].code, 57);
    Frame({{DIK_Q, false}, {DIK_E, false}});

    Frame({{DIK_Q, true}, {DIK_E, true}, {DIK_X, true}});
    // With X also just pressed, X is free and is bound.
    EXPECT_TRUE(device.CaptureBinding(0));
    EXPECT_EQ(device.bindings[0].code, DIK_X);
    Frame({{DIK_Q, false}, {DIK_E, false}, {DIK_X, false}});

    // The key the action already has is acceptable.
    Frame({{DIK_Q, true}});
    EXPECT_TRUE(device.CaptureBinding(ACTION_TORPEDO_CHANGE));
    EXPECT_EQ(device.bindings[ACTION_TORPEDO_CHANGE].code, DIK_Q);
    // A key of another action is not, even for confirm.
    EXPECT_FALSE(device.CaptureBinding(ACTION_OK));
    Frame({{DIK_Q, false}});
    // Confirm's and back's keys block nothing: with skip moved off Return, Return is free.
    device.bindings[ACTION_SKIP].code = DIK_F1 + 1;
    Frame({{DIK_RETURN, true}});
    // Action 9 starts unbound (-1) and takes Return once skip no longer holds it.
    EXPECT_TRUE(device.CaptureBinding(9));
    EXPECT_EQ(device.bindings[9].code, DIK_RETURN);
    Frame({{DIK_RETURN, false}});

    // Escape cancels.
    Frame({{DIK_ESCAPE, true}, {DIK_X + 1, true}});
    // Escape ends the capture with true, and the boost binding stays 255 even though another free
    // key was just pressed.
    EXPECT_TRUE(device.CaptureBinding(ACTION_BOOST));
    EXPECT_EQ(device.bindings[ACTION_BOOST].code, 255);
    Frame({{DIK_ESCAPE, false}, {DIK_X + 1, false}});
    // A free left button ends the capture without binding it; while fire holds it, it is skipped.
    Mouse().Button(0, true);
    Frame();
    EXPECT_FALSE(device.CaptureBinding(ACTION_BOOST));
    device.bindings[ACTION_WEAPON_FIRE].code = DIK_X + 2;
    EXPECT_TRUE(device.CaptureBinding(ACTION_BOOST));
    EXPECT_EQ(device.bindings[ACTION_BOOST].code, 255);

    // Nothing just pressed: ask again later.
    Frame();
    // The empty frame clears the just-pressed edges, so capture reports false.
    EXPECT_FALSE(device.CaptureBinding(ACTION_BOOST));
}

TEST_F(GameInputKeyboardTest, ADisconnectedOrUnconfiguredDeviceAnswersNothing) {
    Frame({{DIK_W, true}, {DIK_SPACE, true}});
    ASSERT_TRUE(device.ButtonPressed(ACTION_UP));
    for (bool connected : {false, true}) {
        device.connected = connected;
        // Both unusable cases are checked: disconnected but configured, then connected but not
        // configured.
        device.configLoaded = !connected;
        for (int action = 0; action < kActionCount; ++action) {
            EXPECT_FALSE(device.ButtonPressed(action)) << action;
            EXPECT_FALSE(device.ButtonReleased(action)) << action;
            EXPECT_FALSE(device.ButtonJustPressed(action)) << action;
            EXPECT_FALSE(device.ButtonJustReleased(action)) << action;
        }
        // The guarded getters return 0, not -1, for an unusable device.
        EXPECT_EQ(device.GetMovementAngle(), 0.0f);
        EXPECT_EQ(device.GetMovementStrength(), 0.0f);
        EXPECT_EQ(device.GetFireStrength(nullptr), 0.0f);
        // The unguarded movement rules skip the actions of an unusable device; the arrows still work.
        EXPECT_EQ(device.ComputeMovementAngle(), -1.0f);
        // W goes through the skipped movement actions and no arrow key is held, so there is no
        // menu direction.
        EXPECT_EQ(device.GetMenuDirection(false), MENU_NONE);
    }
}

TEST_F(GameInputKeyboardTest, MenuDirectionFromActionsOrArrowKeys) {
    // Each movement key and its arrow key give the same menu direction.
    const std::pair<int, int> cases[] = {
        {DIK_W, MENU_UP},   {DIK_UP, MENU_UP},     {DIK_D, MENU_RIGHT}, {DIK_RIGHT, MENU_RIGHT},
        {DIK_S, MENU_DOWN}, {DIK_DOWN, MENU_DOWN}, {DIK_A, MENU_LEFT},  {DIK_LEFT, MENU_LEFT},
    };
    for (const auto& [key, direction] : cases) {
        Frame({{key, true}});
        EXPECT_EQ(device.GetMenuDirection(true), direction) << key;
        Frame({{key, false}});
    }
    EXPECT_EQ(device.GetMenuDirection(false), MENU_NONE);
}

TEST_F(GameInputKeyboardTest, FireUsesTheMouseAimHookAndTheFireAction) {
    // Without a hook the fire angle is 0; with one, the hook's value is returned unchanged.
    EXPECT_EQ(device.GetFireAngle(nullptr), 0.0f);
    SetMouseAimHook([](CWeapon*) { return 1.25f; });
    EXPECT_EQ(device.GetFireAngle(nullptr), 1.25f);
    SetMouseAimHook(nullptr);
    // The left mouse button is fire's default, so holding it gives full fire strength.
    Mouse().Button(0, true);
    Frame();
    EXPECT_EQ(device.GetFireStrength(nullptr), 1.0f);
    Mouse().Button(0, false);
    Frame();
    EXPECT_EQ(device.GetFireStrength(nullptr), 0.0f);
}

TEST_F(GameInputKeyboardTest, ActionsOutOfRangeAnswerFalseAndTouchNothing) {
    Frame({{DIK_X, true}});
    // A copy of the bindings lets the test confirm that no capture on a bad action index changed
    // them, even with X just pressed.
    const TBindings before = device.bindings;
    for (int action : {-1, 25, 26, 1000, INT_MIN, INT_MAX}) {
        EXPECT_FALSE(device.ButtonPressed(action)) << action;
        EXPECT_FALSE(device.ButtonReleased(action)) << action;
        EXPECT_FALSE(device.ButtonJustPressed(action)) << action;
        EXPECT_FALSE(device.ButtonJustReleased(action)) << action;
        EXPECT_FALSE(device.CaptureBinding(action)) << action;
    }
    EXPECT_EQ(device.bindings, before);
}

}  // namespace
}  // namespace skerrow::test
