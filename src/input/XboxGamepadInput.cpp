#include "input/XboxGamepadInput.h"

#include "core/Check.h"

#include <algorithm>
#include <cmath>

namespace {

// Raw stick positions closer to the centre than this read as no push.
constexpr int kLeftDeadZone = 7849;
constexpr int kRightDeadZone = 8689;
// A trigger counts as a button pressed above this value.
constexpr BYTE kTriggerThreshold = 128;
// The stick must be pushed further than this before it counts as a direction.
constexpr float kDirectionStrength = 0.2f;

// Each direction is a window of +-0.5 rad about its axis; left straddles +-pi.
constexpr float kUpLow = 1.0707964f;      // pi/2 - 0.5
constexpr float kUpHigh = 2.0707963f;     // pi/2 + 0.5
constexpr float kLeftBound = 2.6415927f;  // pi - 0.5
constexpr float kRightBound = 0.5f;

struct TStick {
    float angle;
    float strength;
};

TStick ReadStick(SHORT rawX, SHORT rawY, int deadZone) {
    // In 64 bits: both axes at -32768 square to one past the int range.
    const std::int64_t x = rawX;
    const std::int64_t y = rawY;
    const int length = static_cast<int>(std::sqrt(static_cast<double>(x * x + y * y)));
    const int beyond = length - deadZone;
    if (beyond < 0) return {0.0f, 0.0f};
    // Right at the edge of the dead zone the formula dips half a unit below zero: a stick there is not
    // pushed, so it reads 0 rather than a negative strength.
    const float strength =
        std::clamp((static_cast<float>(beyond) - 0.5f) / (32767.5f - static_cast<float>(deadZone)), 0.0f, 1.0f);
    const float angle = strength > 0.0f ? std::atan2(static_cast<float>(y), static_cast<float>(x)) : 0.0f;
    return {angle, strength};
}

void StepStickDirections(std::int32_t (&states)[4], const TStick& stick) {
    const bool pushed = stick.strength > kDirectionStrength;
    const float a = stick.angle;
    states[STICK_UP] = StepPadState(states[STICK_UP], pushed && a > kUpLow && a < kUpHigh);
    states[STICK_DOWN] = StepPadState(states[STICK_DOWN], pushed && a > -kUpHigh && a < -kUpLow);
    states[STICK_LEFT] = StepPadState(states[STICK_LEFT], pushed && (a > kLeftBound || a < -kLeftBound));
    states[STICK_RIGHT] = StepPadState(states[STICK_RIGHT], pushed && a > -kRightBound && a < kRightBound);
}

// The named button states and the wButtons bit of each; the triggers are stepped apart.
struct TButtonBit {
    std::int32_t CXboxGamepadInput::*state;
    WORD mask;
};
// clang-format off
constexpr TButtonBit kButtonBits[] = {
    {&CXboxGamepadInput::xboxA, XINPUT_GAMEPAD_A},
    {&CXboxGamepadInput::xboxB, XINPUT_GAMEPAD_B},
    {&CXboxGamepadInput::xboxX, XINPUT_GAMEPAD_X},
    {&CXboxGamepadInput::xboxY, XINPUT_GAMEPAD_Y},
    {&CXboxGamepadInput::xboxRB, XINPUT_GAMEPAD_RIGHT_SHOULDER},
    {&CXboxGamepadInput::xboxLB, XINPUT_GAMEPAD_LEFT_SHOULDER},
    {&CXboxGamepadInput::xboxRJoy, XINPUT_GAMEPAD_RIGHT_THUMB},
    {&CXboxGamepadInput::xboxLJoy, XINPUT_GAMEPAD_LEFT_THUMB},
    {&CXboxGamepadInput::xboxStart, XINPUT_GAMEPAD_START},
    {&CXboxGamepadInput::xboxBack, XINPUT_GAMEPAD_BACK},
    {&CXboxGamepadInput::xboxUp, XINPUT_GAMEPAD_DPAD_UP},
    {&CXboxGamepadInput::xboxDown, XINPUT_GAMEPAD_DPAD_DOWN},
    {&CXboxGamepadInput::xboxLeft, XINPUT_GAMEPAD_DPAD_LEFT},
    {&CXboxGamepadInput::xboxRight, XINPUT_GAMEPAD_DPAD_RIGHT},
};
// The sources of the 12-entry array, in EXboxButton order.
constexpr std::int32_t CXboxGamepadInput::*kButtonArray[XBOX_BUTTON_COUNT] = {
    &CXboxGamepadInput::xboxA,  &CXboxGamepadInput::xboxB,    &CXboxGamepadInput::xboxX,
    &CXboxGamepadInput::xboxY,  &CXboxGamepadInput::xboxLB,   &CXboxGamepadInput::xboxRB,
    &CXboxGamepadInput::xboxLT, &CXboxGamepadInput::xboxRT,   &CXboxGamepadInput::xboxLJoy,
    &CXboxGamepadInput::xboxRJoy, &CXboxGamepadInput::xboxStart, &CXboxGamepadInput::xboxBack,
};
// clang-format on

}  // namespace

std::int32_t CXboxGamepadInput::Button(int index) {
    if (!SOFT_CHECK_SITE(REPORT_TRIVIAL, index >= 0 && index < XBOX_BUTTON_COUNT, "index>=0 && index<12", "app", 405)
             .Ok())
        return PAD_RELEASED;
    return buttons[index];
}

void CXboxGamepadInput::UpdateFromPad(const XINPUT_STATE* state) {
    if (state == nullptr) {
        isConnected = false;
        xboxL_Angle = xboxL_Strength = 0.0f;
        xboxR_Angle = xboxR_Strength = 0.0f;
        std::fill(std::begin(leftStickDirections), std::end(leftStickDirections), PAD_RELEASED);
        std::fill(std::begin(rightStickDirections), std::end(rightStickDirections), PAD_RELEASED);
        for (const TButtonBit& button : kButtonBits) this->*button.state = PAD_RELEASED;
        xboxLT = xboxRT = PAD_RELEASED;
    } else {
        const XINPUT_GAMEPAD& pad = state->Gamepad;
        isConnected = true;
        const TStick left = ReadStick(pad.sThumbLX, pad.sThumbLY, kLeftDeadZone);
        const TStick right = ReadStick(pad.sThumbRX, pad.sThumbRY, kRightDeadZone);
        xboxL_Angle = left.angle;
        xboxL_Strength = left.strength;
        xboxR_Angle = right.angle;
        xboxR_Strength = right.strength;
        rawButtons = pad.wButtons;
        for (const TButtonBit& button : kButtonBits)
            this->*button.state = StepPadState(this->*button.state, (pad.wButtons & button.mask) != 0);
        xboxRT = StepPadState(xboxRT, pad.bRightTrigger > kTriggerThreshold);
        xboxLT = StepPadState(xboxLT, pad.bLeftTrigger > kTriggerThreshold);
        StepStickDirections(leftStickDirections, left);
        StepStickDirections(rightStickDirections, right);
    }
    for (int i = 0; i < XBOX_BUTTON_COUNT; ++i) buttons[i] = this->*kButtonArray[i];
}
