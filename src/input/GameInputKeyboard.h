#pragma once

// CGameInput_Keyboard: the keyboard and mouse as a game-input device, read through gKeyboardMouseInput.
// Exactly one exists, named "KEYBOARD". Its bindings are key codes; the player rebinds them by capture.

#include "input/GameInput.h"

class CGameInput_Keyboard : public CGameInput {
    OSSEL_SCRIPT_CLASS(CGameInput_Keyboard)

public:
    // Named "KEYBOARD", both ids zero, connected and configured, with the keyboard defaults bound.
    explicit CGameInput_Keyboard(IInputHost& host);

    bool CaptureBinding(int action) override;
    void UpdateButtonLabels() override;
    int GetMenuDirectionInternal(bool secondStick) override;
    bool IsActionPressed(int action) override;
    bool IsActionReleased(int action) override;
    bool IsActionJustPressed(int action) override;
    bool IsActionJustReleased(int action) override;
    float ComputeMovementAngle() override;
    float ComputeMovementStrength() override;
    float ComputeFireAngle(CWeapon* weapon) override;
    float ComputeFireStrength(CWeapon* weapon) override;

private:
    // An action's pressed test as the movement and menu rules make it: only while the device is usable.
    bool UsableActionPressed(int action);
};
