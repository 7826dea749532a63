#pragma once

// CGameInput_diGamepad: a game controller that DirectInput reports and that is no XInput pad. It has no
// fixed layout: the player binds each action by capture to a button, one direction of one of the six
// standard axes, or one direction of one of the four hats. The device polls the controller once per
// frame, steps a state for every button and hat direction, keeps the last two positions of every axis,
// and answers the action queries, the analog movement and aiming vectors and the menu direction.

#include "input/GameInput.h"
#include "input/XboxGamepadInput.h"
#include "platform/input/DirectInput.h"
#include "platform/windows/ComPtr.h"

#include <array>
#include <cstdint>

// Binding codes of this kind: -1 none, 0 to 127 a button, 1000 to 1005 an axis (kind +1 for its
// positive direction, -1 for its negative), 10000 to 10015 a hat direction (hat = index / 4; direction =
// index % 4: up, right, down, left). Any other code, which only a damaged layout file can hold, is
// treated as unbound.
inline constexpr int kDiButtonCount = 128;
inline constexpr int kDiAxisCount = 6;
inline constexpr int kDiHatCount = 4;
inline constexpr int kDiAxisBase = 1000;
inline constexpr int kDiHatBase = 10000;

enum class EDiControl { None, Button, Axis, Hat };
constexpr EDiControl ClassifyDiCode(int code) {
    if (code >= 0 && code < kDiButtonCount) return EDiControl::Button;
    if (code >= kDiAxisBase && code < kDiAxisBase + kDiAxisCount) return EDiControl::Axis;
    if (code >= kDiHatBase && code < kDiHatBase + 4 * kDiHatCount) return EDiControl::Hat;
    return EDiControl::None;
}

class CGameInput_diGamepad : public CGameInput {
public:
    // The last two raw positions of an axis and its range; -1 to 1 until the controller reports its own.
    struct TAxis {
        std::int32_t value = 0;
        std::int32_t previous = 0;
        std::int32_t min = -1;
        std::int32_t max = 1;
        std::int32_t Centre() const { return static_cast<std::int32_t>((std::int64_t{min} + max) >> 1); }
    };
    // The last two raw hat positions in hundredths of a degree clockwise from up; -1 centred.
    struct THat {
        std::int32_t value = -1;
        std::int32_t previous = -1;
    };

    // Around a device interface from CreateDevice; the pad starts unbound, disconnected and not
    // configured (a script marks it configured).
    CGameInput_diGamepad(IInputHost& host, ComPtr<IDirectInputDevice8A> device);

    // The set-up before the pad joins the device list: its ids and name, data format, cooperative level
    // and axis ranges. False rejects the pad (also when the list already has its instance).
    bool InitDevice(const TGameInputList& deviceList);

    void Update() override;
    void UpdateButtonLabels() override;
    bool CaptureBinding(int action) override;
    int GetMenuDirectionInternal(bool secondStick) override;
    bool IsActionPressed(int action) override;
    bool IsActionReleased(int action) override;
    bool IsActionJustPressed(int action) override;
    bool IsActionJustReleased(int action) override;
    float ComputeMovementAngle() override;
    float ComputeMovementStrength() override;
    float ComputeFireAngle(CWeapon* weapon) override;
    float ComputeFireStrength(CWeapon* weapon) override;
    CStringWrap* GetLocalizedName() override;

    // The pad state of a binding (2 just pressed, 1 pressed, 0 released, -1 just released).
    int BindingState(const TBinding& binding) const;
    // 0 to 1: a button or hat direction fully or not at all, an axis direction by how far it is past
    // the threshold.
    float AnalogValue(const TBinding& binding) const;
    // The state of one direction of an axis: +1 positive, -1 negative, 0 the raw position in its range.
    int AxisDirectionState(int axis, int direction) const;

    std::array<std::int8_t, kDiButtonCount> buttonStates{};
    std::array<TAxis, kDiAxisCount> axes{};
    std::array<THat, kDiHatCount> hats{};
    std::array<std::int8_t, 4 * kDiHatCount> hatDirectionStates{};
    ComPtr<IDirectInputDevice8A> device;
    GUID instanceGuid{};

private:
    static BOOL ReadAxisRange(const DIDEVICEOBJECTINSTANCEA* object, void* context);
    // The controller was lost: every control lets go and every axis centres in this frame.
    void ReleaseAll();
    int ActionState(int action) const;
    void Vector(int plusX, int minusX, int plusY, int minusY, float& x, float& y) const;
};
