/*
 * Reads a DirectInput pad each frame and answers action queries from its bindings. InitDevice must
 * run first: it records the ids and name, rejects a second object for the same instance, sets the
 * joystick data format and exclusive foreground access, and enumerates objects so that
 * ReadAxisRange stores each axis's range. Update polls the device, keeps current and previous axis
 * and hat positions, and steps the four-state button and hat-direction states. A binding's code
 * selects a button, an axis direction or a hat direction, and its state or analog value feeds the
 * action queries, the steering vectors, the menu direction and CaptureBinding.
 */
#include "input/GameInputDiGamepad.h"

#include "input/InputHost.h"
#include "input/KeyboardMouseInput.h"
#include "input/LayoutFile.h"
#include "text/StringWrap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// An axis direction counts as on from a quarter of its half-range.
constexpr float kAxisThreshold = 0.25f;
// Steering shorter than this is no steering.
constexpr float kMinimumLength = 0.01f;
// A hat direction is on within this many hundredths of a degree of its centre angle (so a diagonal
// turns on two).
constexpr int kHatReach = 4600;
// Names longer than this are cut to kNameKept characters and "..".
constexpr std::size_t kNameLimit = 15;
// For example, a 20-character name becomes its first 13 characters plus "..", 15 in all.
constexpr std::size_t kNameKept = 13;

// A control still down after one Update reads just pressed for exactly that update, then pressed.
std::int8_t StepDown(std::int8_t state) {
    return state == PAD_PRESSED || state == PAD_JUST_PRESSED ? PAD_PRESSED : PAD_JUST_PRESSED;
}
// Likewise, a control let go reads just released for one update, then released.
std::int8_t StepUp(std::int8_t state) {
    return state == PAD_PRESSED || state == PAD_JUST_PRESSED ? PAD_JUST_RELEASED : PAD_RELEASED;
}
std::int8_t Step(std::int8_t state, bool down) { return down ? StepDown(state) : StepUp(state); }

// The direction byte of an axis binding's kind: the low byte, 1 positive, 255 negative.
int DirectionOf(const TBinding& binding) {
    // Capture stores the kind as 1 or -1, and -1 has the low byte 255.
    const std::uint8_t low = static_cast<std::uint8_t>(binding.kind);
    return low == 1 ? 1 : low == 255 ? -1 : 0;
}

// Where a raw position lies: 0 to 1 across the range, or with a direction -1 to 1 from the centre,
// positive toward that direction. An empty range has no position (the caller reads it as off).
bool AxisPosition(const CGameInput_diGamepad::TAxis& axis, std::int32_t raw, int direction, float& t) {
    // The false return makes both callers treat the axis as off instead of dividing by zero.
    if (axis.max == axis.min) return false;
    // 64-bit differences keep a full 32-bit range from overflowing. For example, with min 0 and
    // max 65535, raw 49151 gives t = 0.75; direction +1 turns that into 0.5 and direction -1 into
    // -0.5.
    t = static_cast<float>(std::int64_t{raw} - axis.min) / static_cast<float>(std::int64_t{axis.max} - axis.min);
    if (direction != 0) {
        t = 2.0f * t - 1.0f;
        if (direction < 0) t = -t;
    }
    return true;
}

// In 64 bits: a position is whatever 32 bits the controller reports.
bool HatDirectionOn(std::int32_t value, int direction) {
    // -1 is the centred hat, which turns no direction on.
    if (value == -1) return false;
    const std::int64_t position = value;
    // Direction d is centred at 9000·d hundredths of a degree: 0 up, 1 right, 2 down, 3 left. A
    // diagonal at 4500 lies 4500 from both up and right, within 4600, so both turn on.
    std::int64_t distance = std::llabs(std::int64_t{9000} * direction - position);
    // Up also wraps around: 35000 is 1000 from 36000, so it counts as up.
    if (direction == 0) distance = std::min(std::llabs(position), std::llabs(36000 - position));
    return distance <= kHatReach;
}

// The menu direction of a hat position: the nearest of up, right, down, left and up again, a tie going
// to the smaller angle.
int HatMenuDirection(std::int32_t value) {
    // The fifth entry stands for 36000, so positions near a full turn map to up.
    constexpr int kDirections[] = {MENU_UP, MENU_RIGHT, MENU_DOWN, MENU_LEFT, MENU_UP};
    int best = 0;
    std::int64_t bestDistance = -1;
    for (int i = 0; i < 5; ++i) {
        const std::int64_t distance = std::llabs(std::int64_t{9000} * i - value);
        // The strict comparison keeps the smaller index on a tie, e.g. 4500 is as near up as right
        // and gives up.
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return kDirections[best];
}

int AxisSlot(const GUID& type) {
    // Slot order matches the positions array that Update copies from the device state.
    const GUID* order[kDiAxisCount] = {&GUID_XAxis, &GUID_YAxis, &GUID_ZAxis, &GUID_RxAxis, &GUID_RyAxis, &GUID_RzAxis};
    for (int i = 0; i < kDiAxisCount; ++i)
        if (*order[i] == type) return i;
    return -1;
}

}  // namespace

CGameInput_diGamepad::CGameInput_diGamepad(IInputHost& host, ComPtr<IDirectInputDevice8A> device_)
    : CGameInput(host), device(std::move(device_)) {
    type = GAMEINPUT_DIGAMEPAD;
    connected = false;
    configLoaded = false;
    // Value and previous start equal, so no axis edge is reported before the first poll.
    for (TAxis& axis : axes) axis.value = axis.previous = axis.Centre();
}

bool CGameInput_diGamepad::InitDevice(const TGameInputList& deviceList) {
    if (!device) return false;
    DIDEVICEINSTANCEA info{};
    info.dwSize = sizeof(info);
    if (FAILED(device->GetDeviceInfo(&info))) return false;
    instanceGuid = info.guidInstance;
    instanceId = DeviceIdFromGuid(info.guidInstance);
    productId = DeviceIdFromGuid(info.guidProduct);
    // Another device object for the same instance makes this one fail, so a pad is listed once.
    for (const auto& other : deviceList)
        if (other && other.get() != this && other->instanceId == instanceId) return false;

    // The name field need not end within its buffer: take at most the buffer.
    const std::size_t length = strnlen(info.tszInstanceName, sizeof(info.tszInstanceName));
    name.assign(info.tszInstanceName, length);
    if (name.size() > kNameLimit) name = name.substr(0, kNameKept) + "..";

    if (FAILED(device->SetDataFormat(&c_dfDIJoystick2))) return false;
    if (FAILED(device->SetCooperativeLevel(Host().GetWindowHandle(), DISCL_EXCLUSIVE | DISCL_FOREGROUND))) return false;
    // Every object is enumerated and ReadAxisRange picks out the axes.
    return SUCCEEDED(device->EnumObjects(&ReadAxisRange, this, DIDFT_ALL));
}

BOOL CGameInput_diGamepad::ReadAxisRange(const DIDEVICEOBJECTINSTANCEA* object, void* context) {
    auto* pad = static_cast<CGameInput_diGamepad*>(context);
    // Non-axis objects are skipped without stopping the enumeration.
    if (object == nullptr || (object->dwType & DIDFT_AXIS) == 0) return DIENUM_CONTINUE;
    DIPROPRANGE range{};
    range.diph.dwSize = sizeof(range);
    range.diph.dwHeaderSize = sizeof(range.diph);
    range.diph.dwObj = object->dwType;
    range.diph.dwHow = DIPH_BYID;
    const HRESULT read = pad->device->GetProperty(DIPROP_RANGE, &range.diph);
    const int slot = AxisSlot(object->guidType);
    // Sliders are not used; an axis whose range cannot be read keeps the one it has.
    if (slot >= 0 && SUCCEEDED(read)) {
        TAxis& axis = pad->axes[slot];
        axis.min = range.lMin;
        axis.max = range.lMax;
        axis.value = axis.previous = axis.Centre();
    }
    return DIENUM_CONTINUE;
}

void CGameInput_diGamepad::ReleaseAll() {
    // Controls held when the device was lost read just released once, like a real release.
    for (std::int8_t& state : buttonStates) state = StepUp(state);
    for (std::int8_t& state : hatDirectionStates) state = StepUp(state);
    for (TAxis& axis : axes) {
        axis.previous = axis.value;
        // The axis is centred while previous keeps the last position, so axis directions also show
        // a release edge.
        axis.value = axis.Centre();
    }
    for (THat& hat : hats) {
        hat.previous = hat.value;
        hat.value = -1;
    }
}

void CGameInput_diGamepad::Update() {
    IDirectInput8A* directInput = gKeyboardMouseInput.GetDirectInput();
    // Checked every frame, so unplugging takes effect at the next Update.
    connected = directInput != nullptr && directInput->GetDeviceStatus(instanceGuid) == DI_OK;
    if (!connected || !device) return;
    if (FAILED(device->Poll())) {
        ReleaseAll();
        // One attempt per frame: a controller that stays lost is tried again next frame, and the frame
        // is never held up waiting for it.
        device->Acquire();
        return;
    }
    DIJOYSTATE2 state{};
    // On this failure nothing is stepped, so every state reads as it did last frame.
    if (FAILED(device->GetDeviceState(sizeof(state), &state))) return;

    const LONG positions[kDiAxisCount] = {state.lX, state.lY, state.lZ, state.lRx, state.lRy, state.lRz};
    for (int i = 0; i < kDiAxisCount; ++i) {
        axes[i].previous = axes[i].value;
        axes[i].value = positions[i];
    }
    for (int h = 0; h < kDiHatCount; ++h) {
        THat& hat = hats[h];
        hat.previous = hat.value;
        // The DWORD position is reinterpreted as 32-bit signed, so the all-ones centred value
        // becomes -1.
        hat.value = static_cast<std::int32_t>(state.rgdwPOV[h]);
        for (int d = 0; d < 4; ++d) {
            // Hat h direction d sits at 4·h + d, the same index CaptureBinding adds to kDiHatBase.
            std::int8_t& direction = hatDirectionStates[4 * h + d];
            direction = Step(direction, HatDirectionOn(hat.value, d));
        }
    }
    for (int b = 0; b < kDiButtonCount; ++b) buttonStates[b] = Step(buttonStates[b], state.rgbButtons[b] != 0);
}

// Unlike buttons and hats, axis states are derived on demand by comparing the current and previous
// positions to the threshold.
int CGameInput_diGamepad::AxisDirectionState(int axisIndex, int direction) const {
    if (axisIndex < 0 || axisIndex >= kDiAxisCount) return PAD_RELEASED;
    const TAxis& axis = axes[axisIndex];
    float now = 0.0f;
    float before = 0.0f;
    if (!AxisPosition(axis, axis.value, direction, now) || !AxisPosition(axis, axis.previous, direction, before))
        return PAD_RELEASED;
    // The threshold itself counts as on. With a direction, a stick at three quarters of its range
    // reads +0.5: on for +1, off for -1.
    const bool on = now >= kAxisThreshold;
    const bool wasOn = before >= kAxisThreshold;
    if (on) return wasOn ? PAD_PRESSED : PAD_JUST_PRESSED;
    return wasOn ? PAD_JUST_RELEASED : PAD_RELEASED;
}

int CGameInput_diGamepad::BindingState(const TBinding& binding) const {
    const int code = binding.code;
    // Any code ClassifyDiCode places in no group reads released.
    switch (ClassifyDiCode(code)) {
        case EDiControl::Button:
            return buttonStates[code];
        case EDiControl::Axis:
            return AxisDirectionState(code - kDiAxisBase, DirectionOf(binding));
        case EDiControl::Hat:
            return hatDirectionStates[code - kDiHatBase];
        case EDiControl::None:
            break;
    }
    return PAD_RELEASED;
}

float CGameInput_diGamepad::AnalogValue(const TBinding& binding) const {
    const int code = binding.code;
    switch (ClassifyDiCode(code)) {
        case EDiControl::Button:
        case EDiControl::Hat:
            // Buttons and hats are all or nothing.
            return BindingState(binding) >= PAD_PRESSED ? 1.0f : 0.0f;
        case EDiControl::Axis: {
            const TAxis& axis = axes[code - kDiAxisBase];
            float t = 0.0f;
            if (!AxisPosition(axis, axis.value, DirectionOf(binding), t) || t <= kAxisThreshold) return 0.0f;
            // Rescales from the threshold to the end, e.g. t = 0.625 gives 0.375 / 0.75 = 0.5, and
            // t = 1 gives 1.
            return (t - kAxisThreshold) / (1.0f - kAxisThreshold);
        }
        case EDiControl::None:
            break;
    }
    return 0.0f;
}

int CGameInput_diGamepad::ActionState(int action) const {
    // Actions outside 0 to 24 read released.
    return IsValidAction(action) ? BindingState(bindings[action]) : PAD_RELEASED;
}

bool CGameInput_diGamepad::IsActionPressed(int action) { return ActionState(action) >= PAD_PRESSED; }
bool CGameInput_diGamepad::IsActionReleased(int action) {
    // The extra check is needed because ActionState answers released for an invalid action, which
    // would otherwise count as released. The other queries already answer false for one.
    return IsValidAction(action) && ActionState(action) <= PAD_RELEASED;
}
bool CGameInput_diGamepad::IsActionJustPressed(int action) { return ActionState(action) == PAD_JUST_PRESSED; }
bool CGameInput_diGamepad::IsActionJustReleased(int action) { return ActionState(action) == PAD_JUST_RELEASED; }

void CGameInput_diGamepad::Vector(int plusX, int minusX, int plusY, int minusY, float& x, float& y) const {
    // Each axis is plus minus minus, e.g. right fully on, left off and up at 0.5 give x = 1, y =
    // 0.5.
    x = AnalogValue(bindings[plusX]) - AnalogValue(bindings[minusX]);
    y = AnalogValue(bindings[plusY]) - AnalogValue(bindings[minusY]);
}

// Two full axes give a length up to sqrt 2: the strength is not clamped, as the game expects.
float CGameInput_diGamepad::ComputeMovementStrength() {
    // Both movement and fire use the same vector, so a length of at most 0.01 counts as idle for
    // both.
    float x, y;
    Vector(ACTION_RIGHT, ACTION_LEFT, ACTION_UP, ACTION_DOWN, x, y);
    const float length = std::sqrt(x * x + y * y);
    return length > kMinimumLength ? length : 0.0f;
}

float CGameInput_diGamepad::ComputeMovementAngle() {
    float x, y;
    Vector(ACTION_RIGHT, ACTION_LEFT, ACTION_UP, ACTION_DOWN, x, y);
    // -1 is the answer while idle; otherwise atan2 puts 0 to the right and pi/2 up.
    return std::sqrt(x * x + y * y) > kMinimumLength ? std::atan2(y, x) : -1.0f;
}

float CGameInput_diGamepad::ComputeFireStrength(CWeapon* /*weapon*/) {
    float x, y;
    Vector(ACTION_FIRE_RIGHT, ACTION_FIRE_LEFT, ACTION_FIRE_UP, ACTION_FIRE_DOWN, x, y);
    const float length = std::sqrt(x * x + y * y);
    return length > kMinimumLength ? length : 0.0f;
}

float CGameInput_diGamepad::ComputeFireAngle(CWeapon* /*weapon*/) {
    float x, y;
    Vector(ACTION_FIRE_RIGHT, ACTION_FIRE_LEFT, ACTION_FIRE_UP, ACTION_FIRE_DOWN, x, y);
    return std::sqrt(x * x + y * y) > kMinimumLength ? std::atan2(y, x) : -1.0f;
}

int CGameInput_diGamepad::GetMenuDirectionInternal(bool secondStick) {
    float x, y;
    if (secondStick)
        Vector(ACTION_FIRE_RIGHT, ACTION_FIRE_LEFT, ACTION_FIRE_UP, ACTION_FIRE_DOWN, x, y);
    else
        Vector(ACTION_RIGHT, ACTION_LEFT, ACTION_UP, ACTION_DOWN, x, y);
    // The strict inequalities leave an exact diagonal (|x| equal to |y|) in no sector, so it falls
    // through to the hats.
    if (std::sqrt(x * x + y * y) > kMinimumLength) {
        if (y > 0 && std::fabs(x) < y) return MENU_UP;
        if (x > 0 && std::fabs(y) < x) return MENU_RIGHT;
        if (y < 0 && y < -std::fabs(x)) return MENU_DOWN;
        if (x < 0 && x < -std::fabs(y)) return MENU_LEFT;
    }
    int direction = MENU_NONE;
    // Hats are consulted only without a stick direction, and the last non-centred hat decides.
    for (const THat& hat : hats)
        if (hat.value != -1) direction = HatMenuDirection(hat.value);
    return direction;
}

bool CGameInput_diGamepad::CaptureBinding(int action) {
    // Escape on the keyboard ends capture as done without changing the binding.
    if (gKeyboardMouseInput.IsKeyJustPressed(DIK_ESCAPE)) return true;  // the player cancelled
    if (!IsValidAction(action)) return false;
    // Confirm and back may share a control with another action; the other actions may not.
    const bool shares = action == ACTION_OK || action == ACTION_CANCEL;
    const auto tryBind = [&](TBinding candidate) {
        if (!shares) {
            for (int other = 0; other < kActionCount; ++other) {
                if (other == ACTION_OK || other == ACTION_CANCEL) continue;
                // Bindings compare kind and code together, so the two directions of one axis are
                // distinct controls.
                if (bindings[other] == candidate) return false;
            }
        }
        bindings[action] = candidate;
        return true;
    };
    // Axes are searched first, then buttons, then hat directions, and the first acceptable control
    // wins. A control already taken by another action is passed over and the search goes on.
    for (int axis = 0; axis < kDiAxisCount; ++axis) {
        if (AxisDirectionState(axis, 1) == PAD_JUST_PRESSED && tryBind({1, kDiAxisBase + axis})) return true;
        if (AxisDirectionState(axis, -1) == PAD_JUST_PRESSED && tryBind({-1, kDiAxisBase + axis})) return true;
    }
    for (int button = 0; button < kDiButtonCount; ++button)
        if (buttonStates[button] == PAD_JUST_PRESSED && tryBind({0, button})) return true;
    for (int index = 0; index < 4 * kDiHatCount; ++index)
        if (hatDirectionStates[index] == PAD_JUST_PRESSED && tryBind({0, kDiHatBase + index})) return true;
    return false;
}

CStringWrap* CGameInput_diGamepad::GetLocalizedName() {
    std::u16string text;
    text.reserve(name.size());
    // Each byte becomes one UTF-16 unit, read as Latin-1 with no multi-byte decoding.
    for (char c : name) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return CStringWrap::Create(std::move(text));
}
