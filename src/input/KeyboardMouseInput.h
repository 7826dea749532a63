#pragma once

// CKeyboardMouseInput: the one reader of the keyboard and the mouse. Once per frame it reads the
// keyboard's buffered events and the mouse's immediate state through DirectInput and keeps one key state
// per key code 0 to 255, in which the mouse buttons and the wheel are the pseudo-keys 240 to 244.
//
// A key state steps released -> just pressed -> pressed -> just released -> released; the "just" states
// last exactly one Update. Every query uses only the low 8 bits of a key code, so -1 and 255 both name
// key 255, which nothing ever presses: the game-input devices use either for "no key".
//
// Threads: the main thread creates, updates and queries it and its window procedure acquires and clears
// it; while the main thread loads, the loading screen's thread updates and queries it. One lock keeps any
// two of these from interleaving.

#include "platform/input/DirectInput.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

// Key states.
inline constexpr std::int8_t KEY_RELEASED = 0;
inline constexpr std::int8_t KEY_JUST_RELEASED = 1;
inline constexpr std::int8_t KEY_PRESSED = 2;
inline constexpr std::int8_t KEY_JUST_PRESSED = 3;

// The mouse's pseudo-keys: codes no keyboard scan code uses.
inline constexpr int KEY_MOUSE_LEFT = 240;
inline constexpr int KEY_MOUSE_RIGHT = 241;
inline constexpr int KEY_MOUSE_MIDDLE = 242;
inline constexpr int KEY_WHEEL_UP = 243;
inline constexpr int KEY_WHEEL_DOWN = 244;
// The key nothing presses.
inline constexpr int KEY_NONE = 255;

class CKeyboardMouseInput {
public:
    // The keyboard's event buffer: more events than this between two updates make the read fail.
    static constexpr DWORD kEventBufferSize = 20;

    CKeyboardMouseInput() = default;
    ~CKeyboardMouseInput();
    CKeyboardMouseInput(const CKeyboardMouseInput&) = delete;
    CKeyboardMouseInput& operator=(const CKeyboardMouseInput&) = delete;

    // Releases the devices of an earlier Create, then makes the DirectInput interface, the buffered
    // keyboard and the mouse on `window` and acquires both. Results of the device calls are not checked:
    // a missing device leaves the queries answering released.
    void Create(HWND window, bool keyboardExclusive, bool keyboardBackground, bool noWindowsKey, bool mouseExclusive,
                bool mouseBackground);
    void Release();
    // Acquires both devices (window activated).
    void Acquire();
    // Every key released and the touched keys forgotten (window deactivated). The mouse buttons keep
    // their own states and take the pseudo-keys over again at the next mouse read.
    void ClearKeyStates();
    // The per-frame read.
    void Update();

    // Shared with the DirectInput pads; null without devices. Not counted: the reader keeps it.
    IDirectInput8A* GetDirectInput() const;

    // Without devices every query answers false (and the getters 0).
    bool IsKeyPressed(int code) const { return IsPressed(State(code)); }
    bool IsKeyJustPressed(int code) const { return State(code) == KEY_JUST_PRESSED; }
    bool IsKeyReleased(int code) const { return IsReleased(State(code)); }
    bool IsKeyJustReleased(int code) const { return State(code) == KEY_JUST_RELEASED; }
    std::int8_t GetKeyState(int code) const;

    bool IsLeftButtonPressed() const { return IsPressed(Button(0)); }
    bool IsRightButtonPressed() const { return IsPressed(Button(1)); }
    bool IsMiddleButtonPressed() const { return IsPressed(Button(2)); }
    bool IsLeftButtonJustPressed() const { return Button(0) == KEY_JUST_PRESSED; }
    bool IsRightButtonJustPressed() const { return Button(1) == KEY_JUST_PRESSED; }
    bool IsMiddleButtonJustPressed() const { return Button(2) == KEY_JUST_PRESSED; }
    bool IsLeftButtonReleased() const { return IsReleased(Button(0)); }
    bool IsRightButtonReleased() const { return IsReleased(Button(1)); }
    bool IsMiddleButtonReleased() const { return IsReleased(Button(2)); }
    bool IsLeftButtonJustReleased() const { return Button(0) == KEY_JUST_RELEASED; }
    bool IsRightButtonJustReleased() const { return Button(1) == KEY_JUST_RELEASED; }
    bool IsMiddleButtonJustReleased() const { return Button(2) == KEY_JUST_RELEASED; }

    // The wheel motion of the last mouse read, in the device's units (one notch is 120).
    int GetWheelDelta() const;
    float GetWheelNotches() const { return static_cast<float>(GetWheelDelta()) / 120.0f; }
    // The cursor in client pixels at the last mouse read.
    int GetCursorX() const;
    int GetCursorY() const;
    POINT GetCursorPosition() const;
    void GetCursorPosition(int& x, int& y) const;
    int GetCursorDeltaX() const;
    int GetCursorDeltaY() const;
    // The relative motion the mouse reported at the last read.
    int GetMouseMoveX() const;
    int GetMouseMoveY() const;

    // "RELEASED", "JUST RELEASED", "PRESSED", "JUST PRESSED", or "UNKNOWN" for any other value.
    static const char* GetKeyStateName(int state);
    // "x=%i,y=%i,z=%i,button1=%s,button2=%s,button3=%s" with the cursor, the wheel and the three button
    // states, in a buffer of 100 characters that the next call overwrites.
    const char* GetMouseStateText() const;

    // One character typed in this update, for text entry: 1 while Ctrl or Alt is held, else the
    // character of the just-pressed key with the highest scan code (shifted while Shift is held), a
    // blank for a just-pressed space when allowSpace, else 0.
    char GetTypedCharacter(bool allowSpace) const;

private:
    struct TMouseRecord {
        HWND window = nullptr;
        int cursorX = 0, cursorY = 0;
        int moveX = 0, moveY = 0;
        int previousX = 0, previousY = 0;
        int wheel = 0;
        int previousWheel = 0;
        std::int8_t leftState = KEY_RELEASED, rightState = KEY_RELEASED, middleState = KEY_RELEASED;
    };

    struct TDeviceRecord;

    // A key's or a button's state, or kNoRecord without devices.
    static constexpr std::int8_t kNoRecord = -1;
    static bool IsPressed(std::int8_t state) { return state > KEY_JUST_RELEASED; }
    static bool IsReleased(std::int8_t state) { return state >= KEY_RELEASED && state < KEY_PRESSED; }
    std::int8_t State(int code) const;
    std::int8_t Button(int index) const;
    void ReleaseLocked();
    void ReadKeyboardLocked(TDeviceRecord& record);
    void ReleaseKeysUpNowLocked(TDeviceRecord& record);
    void ReadMouseLocked(TDeviceRecord& record);

    mutable std::mutex lock_;
    std::unique_ptr<TDeviceRecord> record_;
    mutable char stateText_[100] = {};
};

// The reader the whole program shares.
extern CKeyboardMouseInput gKeyboardMouseInput;
