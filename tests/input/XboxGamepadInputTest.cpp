// The pad record as the application's controller poll fills it: sticks with their dead zones, stepped
// buttons and triggers, stick directions and the 12-entry array that the XInput device reads.

#include "input/XboxGamepadInput.h"

#include "core/LogFile.h"
#include "platform/input/XInput.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

namespace skerrow::test {
namespace {

// Expected angles follow atan2(y, x) in float: right is 0, up pi/2, left pi, down -pi/2.
constexpr float kPi = std::numbers::pi_v<float>;

// Turns a C array field into a std::array so that one EXPECT_EQ can compare and print the whole
// array.
template <std::size_t N>
std::array<std::int32_t, N> Copy(const std::int32_t (&states)[N]) {
    std::array<std::int32_t, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = states[i];
    return out;
}

// Sets only the four stick axes; buttons and triggers stay zero because the struct is
// value-initialised.
XINPUT_STATE Sticks(SHORT lx, SHORT ly, SHORT rx = 0, SHORT ry = 0) {
    XINPUT_STATE state{};
    state.Gamepad.sThumbLX = lx;
    state.Gamepad.sThumbLY = ly;
    state.Gamepad.sThumbRX = rx;
    state.Gamepad.sThumbRY = ry;
    return state;
}

// Sets only buttons and triggers; every stick axis stays zero, so no stick direction is pressed.
XINPUT_STATE Buttons(WORD bits, BYTE leftTrigger = 0, BYTE rightTrigger = 0) {
    XINPUT_STATE state{};
    state.Gamepad.wButtons = bits;
    state.Gamepad.bLeftTrigger = leftTrigger;
    state.Gamepad.bRightTrigger = rightTrigger;
    return state;
}

TEST(XboxGamepadRecord, LeftStickHalfwayRightPressesTheRightDirection) {
    CXboxGamepadInput record;
    // With the left dead zone of 7849, strength is (16384 - 7849 - 0.5) / (32767.5 - 7849) =
    // 8534.5 / 24918.5 ≈ 0.342497. That is past 0.2, so RIGHT turns JUST_PRESSED on this first
    // frame.
    const XINPUT_STATE half = Sticks(16384, 0);
    record.UpdateFromPad(&half);
    EXPECT_TRUE(record.isConnected);
    EXPECT_NEAR(record.xboxL_Strength, 0.342497f, 1e-6f);
    EXPECT_EQ(record.xboxL_Angle, 0.0f);
    EXPECT_EQ(record.leftStickDirections[STICK_RIGHT], PAD_JUST_PRESSED);
    EXPECT_EQ(record.leftStickDirections[STICK_UP], PAD_RELEASED);
    // Each stick has its own direction array, so moving the left stick leaves the right stick's
    // entries untouched.
    EXPECT_EQ(record.rightStickDirections[STICK_RIGHT], PAD_RELEASED);

    // The same position on a second frame steps JUST_PRESSED to PRESSED.
    record.UpdateFromPad(&half);
    EXPECT_EQ(record.leftStickDirections[STICK_RIGHT], PAD_PRESSED);

    // Back inside the dead zone: nothing pushed, and the direction lets go over two frames.
    const XINPUT_STATE resting = Sticks(5000, -5000);
    // The magnitude of (5000, -5000) is about 7071, below 7849, so strength and angle are zeroed
    // instead of reporting an angle of -pi/4.
    record.UpdateFromPad(&resting);
    EXPECT_EQ(record.xboxL_Strength, 0.0f);
    EXPECT_EQ(record.xboxL_Angle, 0.0f);
    EXPECT_EQ(record.leftStickDirections[STICK_RIGHT], PAD_JUST_RELEASED);
    record.UpdateFromPad(&resting);
    // The second resting frame finishes JUST_RELEASED to released, and every entry reads zero.
    EXPECT_EQ(Copy(record.leftStickDirections), (std::array<std::int32_t, 4>{}));
}

TEST(XboxGamepadRecord, SticksByPosition) {
    struct Case {
        SHORT x, y;
        bool right;  // which stick
        float strength, angle;
        int direction;  // the EStickDirection pressed, or -1
    };
    // Denominators are 32767.5 minus the dead zone: 24918.5 on the left stick (7849) and 24078.5
    // on the right (8689). For example, 12000 gives 4150.5 / 24918.5 ≈ 0.167, which is below 0.2.
    // The diagonal reaches about 0.82, but pi/4 lies between direction windows.
    const Case cases[] = {
        {0, 20000, false, (20000 - 7849 - 0.5f) / 24918.5f, kPi / 2, STICK_UP},
        {0, -20000, false, (20000 - 7849 - 0.5f) / 24918.5f, -kPi / 2, STICK_DOWN},
        {-20000, 0, false, (20000 - 7849 - 0.5f) / 24918.5f, kPi, STICK_LEFT},
        {20000, 0, true, (20000 - 8689 - 0.5f) / 24078.5f, 0.0f, STICK_RIGHT},
        // Diagonals lie between the direction windows.
        {20000, 20000, false, (28284 - 7849 - 0.5f) / 24918.5f, kPi / 4, -1},
        // Pushed, but not past 0.2: no direction.
        {12000, 0, false, (12000 - 7849 - 0.5f) / 24918.5f, 0.0f, -1},
        // Right at the edge of the dead zone the stick is not pushed: 0, never a negative strength.
        {7849, 0, false, 0.0f, 0.0f, -1},
        {0, 8689, true, 0.0f, 0.0f, -1},
        // The far corner: full strength (and no overflow squaring -32768).
        {-32768, -32768, false, 1.0f, -3 * kPi / 4, -1},
        {32767, 0, true, (32767 - 8689 - 0.5f) / 24078.5f, 0.0f, STICK_RIGHT},
    };
    // Each case uses a fresh record, so any direction it presses is in its first-frame
    // JUST_PRESSED state.
    for (const Case& c : cases) {
        CXboxGamepadInput record;
        const XINPUT_STATE state = c.right ? Sticks(0, 0, c.x, c.y) : Sticks(c.x, c.y);
        record.UpdateFromPad(&state);
        const float strength = c.right ? record.xboxR_Strength : record.xboxL_Strength;
        const float angle = c.right ? record.xboxR_Angle : record.xboxL_Angle;
        const std::int32_t* directions = c.right ? record.rightStickDirections : record.leftStickDirections;
        SCOPED_TRACE(testing::Message() << "stick " << (c.right ? "R" : "L") << " at " << c.x << "," << c.y);
        EXPECT_NEAR(strength, c.strength, 1e-6f);
        // At the dead-zone edge the formula would give -0.5 / 24918.5, so this checks that
        // strength is clamped at zero.
        EXPECT_GE(strength, 0.0f);
        EXPECT_NEAR(angle, c.angle, 1e-6f);
        // A direction of -1 matches no index from 0 to 3, so in that case all four entries must
        // stay released.
        for (int d = 0; d < 4; ++d) EXPECT_EQ(directions[d], d == c.direction ? PAD_JUST_PRESSED : PAD_RELEASED) << d;
    }
}

TEST(XboxGamepadRecord, ButtonsStepAndFillTheArrayInBindingOrder) {
    // Each wButtons bit, the named state it drives and its entry of the 12-entry array (-1: none).
    struct Case {
        WORD bit;
        // A pointer to member lets one loop check each named state field.
        std::int32_t CXboxGamepadInput::*field;
        int arrayIndex;
    };
    const Case cases[] = {
        {XINPUT_GAMEPAD_A, &CXboxGamepadInput::xboxA, XBOX_BUTTON_A},
        {XINPUT_GAMEPAD_B, &CXboxGamepadInput::xboxB, XBOX_BUTTON_B},
        {XINPUT_GAMEPAD_X, &CXboxGamepadInput::xboxX, XBOX_BUTTON_X},
        {XINPUT_GAMEPAD_Y, &CXboxGamepadInput::xboxY, XBOX_BUTTON_Y},
        {XINPUT_GAMEPAD_LEFT_SHOULDER, &CXboxGamepadInput::xboxLB, XBOX_BUTTON_LB},
        {XINPUT_GAMEPAD_RIGHT_SHOULDER, &CXboxGamepadInput::xboxRB, XBOX_BUTTON_RB},
        {XINPUT_GAMEPAD_LEFT_THUMB, &CXboxGamepadInput::xboxLJoy, XBOX_BUTTON_LSTICK},
        {XINPUT_GAMEPAD_RIGHT_THUMB, &CXboxGamepadInput::xboxRJoy, XBOX_BUTTON_RSTICK},
        {XINPUT_GAMEPAD_START, &CXboxGamepadInput::xboxStart, XBOX_BUTTON_START},
        {XINPUT_GAMEPAD_BACK, &CXboxGamepadInput::xboxBack, XBOX_BUTTON_BACK},
        {XINPUT_GAMEPAD_DPAD_UP, &CXboxGamepadInput::xboxUp, -1},
        {XINPUT_GAMEPAD_DPAD_DOWN, &CXboxGamepadInput::xboxDown, -1},
        {XINPUT_GAMEPAD_DPAD_LEFT, &CXboxGamepadInput::xboxLeft, -1},
        {XINPUT_GAMEPAD_DPAD_RIGHT, &CXboxGamepadInput::xboxRight, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bit " << std::hex << c.bit);
        CXboxGamepadInput record;
        const XINPUT_STATE down = Buttons(c.bit);
        const XINPUT_STATE up = Buttons(0);
        // Two down frames and then two up frames walk one full press-and-release cycle.
        const std::int32_t expected[] = {PAD_JUST_PRESSED, PAD_PRESSED, PAD_JUST_RELEASED, PAD_RELEASED};
        const XINPUT_STATE* frames[] = {&down, &down, &up, &up};
        for (int f = 0; f < 4; ++f) {
            record.UpdateFromPad(frames[f]);
            EXPECT_EQ(record.*c.field, expected[f]) << "frame " << f;
            // Every other array entry must stay released, which catches a bit routed to the wrong
            // index or to two entries.
            for (int i = 0; i < XBOX_BUTTON_COUNT; ++i)
                EXPECT_EQ(record.buttons[i], i == c.arrayIndex ? expected[f] : PAD_RELEASED) << "entry " << i;
        }
        // After the button-up frames, no raw bits remain.
        EXPECT_EQ(record.rawButtons, 0);
    }
}

TEST(XboxGamepadRecord, TriggersPressAbove128) {
    CXboxGamepadInput record;
    // The trigger threshold is strict: 128 leaves both triggers released, and 129 presses the left
    // one.
    const XINPUT_STATE at128 = Buttons(0, 128, 128);
    record.UpdateFromPad(&at128);
    EXPECT_EQ(record.xboxLT, PAD_RELEASED);
    EXPECT_EQ(record.xboxRT, PAD_RELEASED);
    const XINPUT_STATE at129 = Buttons(0, 129, 0);
    record.UpdateFromPad(&at129);
    EXPECT_EQ(record.xboxLT, PAD_JUST_PRESSED);
    // The left trigger also lands in the array at XBOX_BUTTON_LT.
    EXPECT_EQ(record.buttons[XBOX_BUTTON_LT], PAD_JUST_PRESSED);
    EXPECT_EQ(record.xboxRT, PAD_RELEASED);
}

TEST(XboxGamepadRecord, APadThatDoesNotAnswerRestsEverything) {
    CXboxGamepadInput record;
    // These frames press buttons and triggers and push both sticks before the pad stops answering.
    const XINPUT_STATE busy = Buttons(XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_DPAD_UP, 255, 255);
    record.UpdateFromPad(&busy);
    const XINPUT_STATE pushed = Sticks(30000, 0, 0, 30000);
    record.UpdateFromPad(&pushed);
    record.pretransformLAngle = 1.5f;
    // A nullptr state means the pad did not answer. Afterwards every state reads released and
    // every strength and angle reads zero.
    record.UpdateFromPad(nullptr);
    EXPECT_FALSE(record.isConnected);
    EXPECT_EQ(record.xboxL_Strength, 0.0f);
    EXPECT_EQ(record.xboxR_Angle, 0.0f);
    EXPECT_EQ(record.xboxR_Strength, 0.0f);
    EXPECT_EQ(record.xboxUp, PAD_RELEASED);
    EXPECT_EQ(record.xboxLT, PAD_RELEASED);
    EXPECT_EQ(Copy(record.leftStickDirections), (std::array<std::int32_t, 4>{}));
    EXPECT_EQ(Copy(record.rightStickDirections), (std::array<std::int32_t, 4>{}));
    EXPECT_EQ(Copy(record.buttons), (std::array<std::int32_t, XBOX_BUTTON_COUNT>{}));
    // The game tick's copy is not the poll's to clear.
    EXPECT_EQ(record.pretransformLAngle, 1.5f);
}

TEST(XboxGamepadRecord, ButtonReportsABadIndexAndAnswersReleased) {
    CXboxGamepadInput record;
    // Every entry is set to pressed, so a released answer for a bad index cannot come from the
    // array's contents.
    for (std::int32_t& state : record.buttons) state = PAD_PRESSED;
    // Index 11 is the last valid entry.
    EXPECT_EQ(record.Button(11), PAD_PRESSED);
    for (int bad : {12, -1}) {
        // A fresh capture for each bad index makes each check see only that call's log output.
        CLogCapture log;
        EXPECT_EQ(record.Button(bad), PAD_RELEASED);
        EXPECT_NE(log.Joined().find("Expression 'index>=0 && index<12' failed in 'app', line: 405"), std::string::npos)
            << log.Joined();
    }
}

TEST(XboxGamepadRecord, FillsFromTheXInputStandIn) {
    // Clears the pads left by earlier tests, then plugs in pad 1 holding START. Pad 0 stays
    // unplugged.
    ResetFakeXInputPads();
    FakeXInputPad(1).PlugIn().wButtons = XINPUT_GAMEPAD_START;
    CXboxGamepadInput records[2];
    for (DWORD user = 0; user < 2; ++user) {
        XINPUT_STATE state{};
        const bool answered = XInputGetState(user, &state) == ERROR_SUCCESS;
        // A failed poll passes nullptr, which is the same path as the disconnected test.
        records[user].UpdateFromPad(answered ? &state : nullptr);
    }
    EXPECT_FALSE(records[0].isConnected);
    EXPECT_TRUE(records[1].isConnected);
    EXPECT_EQ(records[1].buttons[XBOX_BUTTON_START], PAD_JUST_PRESSED);
    // Clears the pads again so that later tests start with none plugged in.
    ResetFakeXInputPads();
}

}  // namespace
}  // namespace skerrow::test
