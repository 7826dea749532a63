#include "input/KeyboardMouseInput.h"

#include <cstdio>
#include <cstring>

#include "platform/windows/ComPtr.h"

CKeyboardMouseInput gKeyboardMouseInput;

namespace {

using Lock = std::lock_guard<std::mutex>;

constexpr bool IsDown(DWORD data) { return (data & 0x80) != 0; }

// The state a mouse button takes at a read: the "just" states settle first, then the button's position
// moves it. Unlike a key-up event, a button that is up gives "just released" only if it was down.
std::int8_t StepButton(std::int8_t state, bool down) {
    if (state == KEY_JUST_RELEASED) state = KEY_RELEASED;
    if (state == KEY_JUST_PRESSED) state = KEY_PRESSED;
    if (down) return state == KEY_PRESSED ? KEY_PRESSED : KEY_JUST_PRESSED;
    return state == KEY_RELEASED ? KEY_RELEASED : KEY_JUST_RELEASED;
}

// The state of a wheel pseudo-key at a read, from whether the wheel turned its way.
std::int8_t StepWheel(std::int8_t state, bool turned) {
    const bool wasDown = state > KEY_JUST_RELEASED;
    if (turned) return wasDown ? KEY_PRESSED : KEY_JUST_PRESSED;
    return wasDown ? KEY_JUST_RELEASED : KEY_RELEASED;
}

// Characters of the scan codes 0 to 53 for text entry, unshifted and shifted; a blank types nothing.
constexpr char kTypedRow[] = "  1234567890-=  qwertyuiop[]  asdfghjkl;'  \\zxcvbnm,./";
constexpr char kTypedRowShifted[] = "  !@#$%^&*()_+  QWERTYUIOP{}  ASDFGHJKL:\"  |ZXCVBNM<>?";
static_assert(sizeof(kTypedRow) == 55 && sizeof(kTypedRowShifted) == 55);

}  // namespace

struct CKeyboardMouseInput::TDeviceRecord {
    // Declared before the devices, so it goes after them.
    ComPtr<IDirectInput8A> directInput;
    ComPtr<IDirectInputDevice8A> keyboard;
    ComPtr<IDirectInputDevice8A> mouse;
    DIDEVICEOBJECTDATA events[kEventBufferSize] = {};
    // Keys whose "just" states must settle at the next update: the keys of the last read's events, and
    // keys a failed read released. At most one entry per key code.
    std::array<std::uint8_t, 256> touchedKeys = {};
    std::uint32_t touchedCount = 0;
    std::array<std::int8_t, 256> keyStates = {};
    TMouseRecord mouseRecord;

    void Touch(std::uint8_t code) {
        for (std::uint32_t i = 0; i < touchedCount; ++i)
            if (touchedKeys[i] == code) return;
        touchedKeys[touchedCount++] = code;
    }
};

CKeyboardMouseInput::~CKeyboardMouseInput() {
    Lock lock(lock_);
    ReleaseLocked();
}

void CKeyboardMouseInput::Create(HWND window, bool keyboardExclusive, bool keyboardBackground, bool noWindowsKey,
                                 bool mouseExclusive, bool mouseBackground) {
    Lock lock(lock_);
    ReleaseLocked();
    auto record = std::make_unique<TDeviceRecord>();

    void* directInput = nullptr;
    DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A, &directInput, nullptr);
    record->directInput = ComPtr<IDirectInput8A>::Adopt(static_cast<IDirectInput8A*>(directInput));

    DWORD keyboardFlags = (keyboardExclusive ? DISCL_EXCLUSIVE : DISCL_NONEXCLUSIVE) |
                          (keyboardBackground ? DISCL_BACKGROUND : DISCL_FOREGROUND);
    // Windows can only keep its key to itself from a window that holds the keyboard in the foreground.
    if (noWindowsKey && keyboardExclusive && !keyboardBackground) keyboardFlags |= DISCL_NOWINKEY;
    const DWORD mouseFlags = (mouseExclusive ? DISCL_EXCLUSIVE : DISCL_NONEXCLUSIVE) |
                             (mouseBackground ? DISCL_BACKGROUND : DISCL_FOREGROUND);

    if (record->directInput) {
        if (SUCCEEDED(record->directInput->CreateDevice(GUID_SysKeyboard, record->keyboard.ReleaseAndGetAddressOf(),
                                                        nullptr)) &&
            record->keyboard) {
            record->keyboard->SetDataFormat(&c_dfDIKeyboard);
            DIPROPDWORD bufferSize{};
            bufferSize.diph.dwSize = sizeof(DIPROPDWORD);
            bufferSize.diph.dwHeaderSize = sizeof(DIPROPHEADER);
            bufferSize.diph.dwObj = 0;
            bufferSize.diph.dwHow = DIPH_DEVICE;
            bufferSize.dwData = kEventBufferSize;
            record->keyboard->SetProperty(DIPROP_BUFFERSIZE, &bufferSize.diph);
            record->keyboard->SetCooperativeLevel(window, keyboardFlags);
        }
        if (SUCCEEDED(
                record->directInput->CreateDevice(GUID_SysMouse, record->mouse.ReleaseAndGetAddressOf(), nullptr)) &&
            record->mouse) {
            record->mouse->SetDataFormat(&c_dfDIMouse2);
            record->mouse->SetCooperativeLevel(window, mouseFlags);
        }
    }

    record->mouseRecord.window = window;
    // Screen coordinates until the first mouse read converts them.
    POINT cursor{};
    GetCursorPos(&cursor);
    record->mouseRecord.cursorX = cursor.x;
    record->mouseRecord.cursorY = cursor.y;

    if (record->keyboard) record->keyboard->Acquire();
    if (record->mouse) record->mouse->Acquire();
    record_ = std::move(record);
}

void CKeyboardMouseInput::Release() {
    Lock lock(lock_);
    ReleaseLocked();
}

void CKeyboardMouseInput::ReleaseLocked() {
    if (!record_) return;
    if (record_->keyboard) record_->keyboard->Unacquire();
    if (record_->mouse) record_->mouse->Unacquire();
    record_.reset();
}

void CKeyboardMouseInput::Acquire() {
    Lock lock(lock_);
    if (!record_) return;
    if (record_->keyboard) record_->keyboard->Acquire();
    if (record_->mouse) record_->mouse->Acquire();
}

void CKeyboardMouseInput::ClearKeyStates() {
    Lock lock(lock_);
    if (!record_) return;
    record_->keyStates.fill(KEY_RELEASED);
    record_->touchedCount = 0;
}

IDirectInput8A* CKeyboardMouseInput::GetDirectInput() const {
    Lock lock(lock_);
    return record_ ? record_->directInput.Get() : nullptr;
}

void CKeyboardMouseInput::Update() {
    Lock lock(lock_);
    if (!record_ || !record_->directInput || !record_->keyboard) return;
    ReadKeyboardLocked(*record_);
}

void CKeyboardMouseInput::ReadKeyboardLocked(TDeviceRecord& record) {
    DWORD count = kEventBufferSize;
    const HRESULT result = record.keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), record.events, &count, 0);

    // The keys of the previous read settle whether or not this read worked: a "just" state lasts one
    // update, never longer.
    for (std::uint32_t i = 0; i < record.touchedCount; ++i) {
        std::int8_t& state = record.keyStates[record.touchedKeys[i]];
        if (state == KEY_JUST_PRESSED) state = KEY_PRESSED;
        if (state == KEY_JUST_RELEASED) state = KEY_RELEASED;
    }
    record.touchedCount = 0;

    if (result != DI_OK) {
        // A lost device is asked back once per update; a device that stays lost is asked again next
        // frame rather than in a loop that would hang the frame. The mouse is not read this update.
        record.keyboard->Acquire();
        // The events of an overflowed or lost buffer are gone, releases among them too: keys that are up
        // now must not stay down.
        ReleaseKeysUpNowLocked(record);
        return;
    }

    if (count > kEventBufferSize) count = kEventBufferSize;
    for (DWORD i = 0; i < count; ++i) {
        const DIDEVICEOBJECTDATA& event = record.events[i];
        const std::uint8_t code = static_cast<std::uint8_t>(event.dwOfs & 0xFF);
        // Codes 240 and up are the mouse's and 255 is the key that is never pressed; no keyboard sends them.
        if (code >= KEY_MOUSE_LEFT) continue;
        record.Touch(code);
        std::int8_t& state = record.keyStates[code];
        if (IsDown(event.dwData)) {
            if (state != KEY_PRESSED) state = KEY_JUST_PRESSED;
        } else {
            state = KEY_JUST_RELEASED;
        }
    }

    if (record.mouse) ReadMouseLocked(record);
}

void CKeyboardMouseInput::ReleaseKeysUpNowLocked(TDeviceRecord& record) {
    BYTE now[256] = {};
    if (FAILED(record.keyboard->GetDeviceState(sizeof(now), now))) return;
    for (int code = 0; code < KEY_MOUSE_LEFT; ++code) {
        std::int8_t& state = record.keyStates[code];
        if (state > KEY_JUST_RELEASED && !IsDown(now[code])) {
            state = KEY_JUST_RELEASED;
            record.Touch(static_cast<std::uint8_t>(code));
        }
    }
}

void CKeyboardMouseInput::ReadMouseLocked(TDeviceRecord& record) {
    DIMOUSESTATE2 state{};
    if (FAILED(record.mouse->GetDeviceState(sizeof(state), &state))) {
        record.mouse->Acquire();
        return;
    }
    TMouseRecord& mouse = record.mouseRecord;
    mouse.previousX = mouse.cursorX;
    mouse.previousY = mouse.cursorY;
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(mouse.window, &cursor);
    mouse.cursorX = cursor.x;
    mouse.cursorY = cursor.y;
    mouse.previousWheel = mouse.wheel;
    mouse.wheel = state.lZ;
    mouse.moveX = state.lX;
    mouse.moveY = state.lY;

    mouse.leftState = StepButton(mouse.leftState, IsDown(state.rgbButtons[0]));
    mouse.rightState = StepButton(mouse.rightState, IsDown(state.rgbButtons[1]));
    mouse.middleState = StepButton(mouse.middleState, IsDown(state.rgbButtons[2]));
    record.keyStates[KEY_MOUSE_LEFT] = mouse.leftState;
    record.keyStates[KEY_MOUSE_RIGHT] = mouse.rightState;
    record.keyStates[KEY_MOUSE_MIDDLE] = mouse.middleState;

    record.keyStates[KEY_WHEEL_UP] = StepWheel(record.keyStates[KEY_WHEEL_UP], state.lZ > 0);
    record.keyStates[KEY_WHEEL_DOWN] = StepWheel(record.keyStates[KEY_WHEEL_DOWN], state.lZ < 0);
}

std::int8_t CKeyboardMouseInput::State(int code) const {
    Lock lock(lock_);
    if (!record_) return kNoRecord;
    return record_->keyStates[static_cast<std::uint8_t>(code)];
}

std::int8_t CKeyboardMouseInput::GetKeyState(int code) const {
    const std::int8_t state = State(code);
    return state == kNoRecord ? KEY_RELEASED : state;
}

std::int8_t CKeyboardMouseInput::Button(int index) const {
    Lock lock(lock_);
    if (!record_) return kNoRecord;
    const TMouseRecord& mouse = record_->mouseRecord;
    return index == 0 ? mouse.leftState : index == 1 ? mouse.rightState : mouse.middleState;
}

int CKeyboardMouseInput::GetWheelDelta() const {
    Lock lock(lock_);
    return record_ ? record_->mouseRecord.wheel : 0;
}

int CKeyboardMouseInput::GetCursorX() const {
    Lock lock(lock_);
    return record_ ? record_->mouseRecord.cursorX : 0;
}

int CKeyboardMouseInput::GetCursorY() const {
    Lock lock(lock_);
    return record_ ? record_->mouseRecord.cursorY : 0;
}

POINT CKeyboardMouseInput::GetCursorPosition() const {
    Lock lock(lock_);
    if (!record_) return POINT{0, 0};
    return POINT{record_->mouseRecord.cursorX, record_->mouseRecord.cursorY};
}

void CKeyboardMouseInput::GetCursorPosition(int& x, int& y) const {
    const POINT point = GetCursorPosition();
    x = point.x;
    y = point.y;
}

int CKeyboardMouseInput::GetCursorDeltaX() const {
    Lock lock(lock_);
    return record_ ? record_->mouseRecord.cursorX - record_->mouseRecord.previousX : 0;
}

int CKeyboardMouseInput::GetCursorDeltaY() const {
    Lock lock(lock_);
    return record_ ? record_->mouseRecord.cursorY - record_->mouseRecord.previousY : 0;
}

int CKeyboardMouseInput::GetMouseMoveX() const {
    Lock lock(lock_);
    return record_ ? record_->mouseRecord.moveX : 0;
}

int CKeyboardMouseInput::GetMouseMoveY() const {
    Lock lock(lock_);
    return record_ ? record_->mouseRecord.moveY : 0;
}

const char* CKeyboardMouseInput::GetKeyStateName(int state) {
    switch (state) {
        case KEY_RELEASED:
            return "RELEASED";
        case KEY_JUST_RELEASED:
            return "JUST RELEASED";
        case KEY_PRESSED:
            return "PRESSED";
        case KEY_JUST_PRESSED:
            return "JUST PRESSED";
        default:
            return "UNKNOWN";
    }
}

const char* CKeyboardMouseInput::GetMouseStateText() const {
    Lock lock(lock_);
    if (!record_) {
        stateText_[0] = '\0';
        return stateText_;
    }
    const TMouseRecord& mouse = record_->mouseRecord;
    std::snprintf(stateText_, sizeof(stateText_), "x=%i,y=%i,z=%i,button1=%s,button2=%s,button3=%s", mouse.cursorX,
                  mouse.cursorY, mouse.wheel, GetKeyStateName(mouse.leftState), GetKeyStateName(mouse.rightState),
                  GetKeyStateName(mouse.middleState));
    return stateText_;
}

char CKeyboardMouseInput::GetTypedCharacter(bool allowSpace) const {
    Lock lock(lock_);
    if (!record_) return 0;
    const auto& keys = record_->keyStates;
    const auto held = [&keys](int code) { return keys[code] > KEY_JUST_RELEASED; };
    if (held(DIK_LCONTROL) || held(DIK_RCONTROL) || held(DIK_LMENU) || held(DIK_RMENU)) return 1;
    char typed = (allowSpace && keys[DIK_SPACE] == KEY_JUST_PRESSED) ? ' ' : 0;
    const bool shift = held(DIK_LSHIFT) || held(DIK_RSHIFT);
    for (int code = 1; code <= 53; ++code) {
        if (keys[code] != KEY_JUST_PRESSED || kTypedRow[code] == ' ') continue;
        typed = shift ? kTypedRowShifted[code] : kTypedRow[code];
    }
    return typed;
}
