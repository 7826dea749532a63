#pragma once

// CGameInput_Xbox: one XInput pad (user 0 to 3), named "XBOX" and the user's digit 1 to 4. It reads the
// pad record of its user, which the application fills each frame, and has two fixed layouts instead of
// free bindings; its stored layout is the layout number alone.

#include "input/GameInput.h"

class CXboxGamepadInput;

class CGameInput_Xbox : public CGameInput {
public:
    // Named and identified by its user, connected and configured, with layout 1.
    CGameInput_Xbox(IInputHost& host, int userIndex);

    void ApplyLayout(int layoutIndex) override;
    void Update() override;
    void UpdateButtonLabels() override;
    void ReadLayout(CByteReader& file) override;
    void WriteLayout(CByteWriter& file) const override;
    int GetMenuDirectionInternal(bool secondStick) override;
    bool IsActionPressed(int action) override;
    bool IsActionReleased(int action) override;
    bool IsActionJustPressed(int action) override;
    bool IsActionJustReleased(int action) override;
    float ComputeMovementAngle() override;
    float ComputeMovementStrength() override;
    float ComputeFireAngle(CWeapon* weapon) override;
    float ComputeFireStrength(CWeapon* weapon) override;

    // The XInput user 0 to 3.
    std::int32_t userIndex;

    // The product id every XInput pad shares and the instance id of user `userIndex`.
    static TDeviceId ProductIdOfPads();
    static TDeviceId InstanceIdOfUser(int userIndex);

private:
    const CXboxGamepadInput& Record() const;
    // The pad state of an action's button; released for an action or a code out of range.
    std::int32_t ActionState(int action) const;
};
