#include "input/GameInputKeyboard.h"

#include "input/KeyboardMouseInput.h"
#include "input/MouseAim.h"

namespace {

// The movement angle of the (x, y) steering direction, each -1, 0 or 1, indexed [x + 1][y + 1]; -1 when
// the player does not steer. Always in [0, 2 pi).
constexpr float kMovementAngles[3][3] = {
    {3.926991f, 3.1415927f, 2.3561945f},
    {4.712389f, -1.0f, 1.5707964f},
    {5.4977875f, 0.0f, 0.7853982f},
};

}  // namespace

CGameInput_Keyboard::CGameInput_Keyboard(IInputHost& host) : CGameInput(host) {
    name = "KEYBOARD";
    type = GAMEINPUT_KEYBOARD;
    connected = true;
    configLoaded = true;
    layoutIndex = 0;
    for (int i = 0; i < kActionCount; ++i) bindings[i] = TBinding{0, kActions[i].keyboardDefault};
}

bool CGameInput_Keyboard::IsActionPressed(int action) {
    return IsValidAction(action) && gKeyboardMouseInput.IsKeyPressed(bindings[action].code);
}

bool CGameInput_Keyboard::IsActionReleased(int action) {
    return IsValidAction(action) && gKeyboardMouseInput.IsKeyReleased(bindings[action].code);
}

bool CGameInput_Keyboard::IsActionJustPressed(int action) {
    if (!IsValidAction(action)) return false;
    const std::int32_t code = bindings[action].code;
    // Alt+Tab switches away from the game; it must not also trigger the action bound to Tab.
    if (code == DIK_TAB && (gKeyboardMouseInput.IsKeyPressed(DIK_LMENU) || gKeyboardMouseInput.IsKeyPressed(DIK_RMENU)))
        return false;
    return gKeyboardMouseInput.IsKeyJustPressed(code);
}

bool CGameInput_Keyboard::IsActionJustReleased(int action) {
    return IsValidAction(action) && gKeyboardMouseInput.IsKeyJustReleased(bindings[action].code);
}

bool CGameInput_Keyboard::UsableActionPressed(int action) { return IsUsable() && IsActionPressed(action); }

float CGameInput_Keyboard::ComputeMovementAngle() {
    const int x = (UsableActionPressed(ACTION_RIGHT) ? 1 : 0) - (UsableActionPressed(ACTION_LEFT) ? 1 : 0);
    const int y = (UsableActionPressed(ACTION_UP) ? 1 : 0) - (UsableActionPressed(ACTION_DOWN) ? 1 : 0);
    return kMovementAngles[x + 1][y + 1];
}

float CGameInput_Keyboard::ComputeMovementStrength() {
    return IsUsable() && ComputeMovementAngle() == -1.0f ? 0.0f : 1.0f;
}

float CGameInput_Keyboard::ComputeFireAngle(CWeapon* weapon) { return GetMouseAimAngle(weapon); }

float CGameInput_Keyboard::ComputeFireStrength(CWeapon* /*weapon*/) {
    return UsableActionPressed(ACTION_WEAPON_FIRE) ? 1.0f : 0.0f;
}

int CGameInput_Keyboard::GetMenuDirectionInternal(bool /*secondStick*/) {
    // The arrow keys navigate menus whatever the bindings.
    if (UsableActionPressed(ACTION_UP) || gKeyboardMouseInput.IsKeyPressed(DIK_UP)) return MENU_UP;
    if (UsableActionPressed(ACTION_RIGHT) || gKeyboardMouseInput.IsKeyPressed(DIK_RIGHT)) return MENU_RIGHT;
    if (UsableActionPressed(ACTION_DOWN) || gKeyboardMouseInput.IsKeyPressed(DIK_DOWN)) return MENU_DOWN;
    if (UsableActionPressed(ACTION_LEFT) || gKeyboardMouseInput.IsKeyPressed(DIK_LEFT)) return MENU_LEFT;
    return MENU_NONE;
}

bool CGameInput_Keyboard::CaptureBinding(int action) {
    if (!IsValidAction(action)) return false;
    for (int key = 0; key < 256; ++key) {
        if (!gKeyboardMouseInput.IsKeyJustPressed(key)) continue;
        if (key == DIK_ESCAPE) return true;  // the player cancelled
        // Confirm and back may share their keys with other actions, so they never hold a key.
        int owner = -1;
        for (int other = 0; other < kActionCount && owner < 0; ++other) {
            if (other == ACTION_OK || other == ACTION_CANCEL) continue;
            if (bindings[other].code == key) owner = other;
        }
        if (owner >= 0 && owner != action) continue;  // the key serves another action
        // The left button is what the player clicks the controls menu with: it ends the capture unbound.
        if (key != KEY_MOUSE_LEFT) bindings[action].code = key;
        return true;
    }
    return false;
}
