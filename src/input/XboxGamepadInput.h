#pragma once

// CXboxGamepadInput: the raw record of one XInput pad, one per player slot. The application holds four
// and its controller poll fills them once per frame; the XInput game-input device answers its queries
// from its user's record. Scripts know the class, but nothing hands them a record.

#include "ossel/ScriptableClass.h"
#include "platform/input/XInput.h"
#include "platform/windows/Win32.h"

#include <cstdint>

// Pad states, as pads and DirectInput controllers step them.
inline constexpr std::int32_t PAD_JUST_RELEASED = -1;
inline constexpr std::int32_t PAD_RELEASED = 0;
inline constexpr std::int32_t PAD_PRESSED = 1;
inline constexpr std::int32_t PAD_JUST_PRESSED = 2;

// A pad state after a poll that found its control down or up.
constexpr std::int32_t StepPadState(std::int32_t state, bool down) {
    const bool wasDown = state == PAD_PRESSED || state == PAD_JUST_PRESSED;
    if (down) return wasDown ? PAD_PRESSED : PAD_JUST_PRESSED;
    return wasDown ? PAD_JUST_RELEASED : PAD_RELEASED;
}

// The entries of the 12-button array, which are also the binding codes of the XInput device.
enum EXboxButton : int {
    XBOX_BUTTON_A = 0,
    XBOX_BUTTON_B = 1,
    XBOX_BUTTON_X = 2,
    XBOX_BUTTON_Y = 3,
    XBOX_BUTTON_LB = 4,
    XBOX_BUTTON_RB = 5,
    XBOX_BUTTON_LT = 6,
    XBOX_BUTTON_RT = 7,
    XBOX_BUTTON_LSTICK = 8,
    XBOX_BUTTON_RSTICK = 9,
    XBOX_BUTTON_START = 10,
    XBOX_BUTTON_BACK = 11,
    XBOX_BUTTON_COUNT = 12,
};

// The entries of a stick's four direction states.
enum EStickDirection : int {
    STICK_UP = 0,
    STICK_DOWN = 1,
    STICK_LEFT = 2,
    STICK_RIGHT = 3,
};

class CXboxGamepadInput : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CXboxGamepadInput)

public:
    CXboxGamepadInput() = default;

    // The button array entry `index`; 0 (released) outside 0 to 11.
    std::int32_t ButtonState(int index) const {
        return index >= 0 && index < XBOX_BUTTON_COUNT ? buttons[index] : PAD_RELEASED;
    }
    // The script member: as ButtonState, but an index outside 0 to 11 is reported first.
    std::int32_t Button(int index);

    // One frame of the pad: `state` is what this frame's poll read, or null when the pad did not answer
    // (the record is then disconnected, with sticks, directions and buttons at rest).
    void UpdateFromPad(const XINPUT_STATE* state);

    bool isConnected = false;
    // The stick angles as polled, kept by the game tick before it turns the angles into world directions.
    float pretransformLAngle = 0.0f;
    float pretransformRAngle = 0.0f;
    // Stick angles in radians (0 right, pi/2 up; 0 inside the dead zone) and strengths 0 to 1.
    float xboxL_Angle = 0.0f;
    float xboxL_Strength = 0.0f;
    float xboxR_Angle = 0.0f;
    float xboxR_Strength = 0.0f;
    // Indexed by EStickDirection.
    std::int32_t leftStickDirections[4] = {};
    std::int32_t rightStickDirections[4] = {};
    std::int32_t xboxUp = 0, xboxDown = 0, xboxLeft = 0, xboxRight = 0;
    std::int32_t xboxX = 0, xboxY = 0, xboxA = 0, xboxB = 0;
    std::int32_t xboxRB = 0, xboxLB = 0;
    // Triggers count as pressed above 128.
    std::int32_t xboxRT = 0, xboxLT = 0;
    std::int32_t xboxLJoy = 0, xboxRJoy = 0;
    std::int32_t xboxStart = 0, xboxBack = 0;
    // Copies of the named states in EXboxButton order, made at the end of each poll.
    std::int32_t buttons[XBOX_BUTTON_COUNT] = {};
    // Command states of the controls configuration reader.
    std::int32_t CMD_MINE_FIRE = 0, CMD_TORPEDO_FIRE = 0, CMD_TORPEDO_CHANGE = 0, CMD_WEAPON_CHANGE = 0;
    std::int32_t CMD_BOOST = 0, CMD_CARDS = 0, CMD_SPECIAL_ATTACK = 0, CMD_SQUADRON_COMMANDS = 0;
    bool useKeyboard = true;
    std::int32_t CMD_LEFT = 0, CMD_RIGHT = 0, CMD_UP = 0, CMD_DOWN = 0;
    std::int32_t CMD_PRIMARYFIRE = 0, CMD_SQUADRON_UP = 0, CMD_SQUADRON_DOWN = 0;
    // The wButtons bits of the last poll.
    WORD rawButtons = 0;
};
