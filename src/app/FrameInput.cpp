// The frame's input step: the pads, the keyboard and mouse, the game inputs, the cursor and the pad
// vibration; and the switch of threaded rendering with the editor's memory of it.

#include <algorithm>

#include "app/App.h"
#include "app/Multithreading.h"
#include "core/Check.h"
#include "input/KeyboardMouseInput.h"
#include "platform/input/XInput.h"
#include "platform/windows/WinUser.h"
#include "scene/EngInterface.h"

namespace {

// Mouse button states of the script properties mouseLB, mouseRB and mouseMB.
std::int32_t MouseButtonState(bool justPressed, bool held, bool justReleased) {
    if (justPressed) return 2;
    if (held) return 1;
    if (justReleased) return -2;
    return -1;
}

// The mouse answers nothing for this long after the window was activated: the click that activated it
// is not the game's.
constexpr double kActivationQuiet = 0.1;

// The speed a motor runs at: the largest of the requests still running at `now`; ended ones are dropped.
// A request ending exactly now still runs.
WORD MotorSpeed(std::vector<TRumbleRequest>& requests, float now) {
    std::erase_if(requests, [now](const TRumbleRequest& r) { return r.endTime < now; });
    WORD speed = 0;
    for (const TRumbleRequest& r : requests) speed = std::max(speed, r.speed);
    return speed;
}

}  // namespace

std::int32_t CApp::UpdateControllers() {
    // The in-game loading screen polls from its own thread.
    std::lock_guard<std::mutex> hold(gameInputsLock);
    for (DWORD pad = 0; pad < kPlayerSlots; ++pad) {
        TXInputPollEntry& entry = xinputPoll[pad];
        entry.state = XINPUT_STATE{};
        entry.connected = XInputGetState(pad, &entry.state) == ERROR_SUCCESS;
    }
    for (std::size_t slot = 0; slot < kPlayerSlots; ++slot) {
        // A map entry outside the four pads names no pad: the slot reads as disconnected.
        const int pad = controllerMap[slot];
        const bool answered = pad >= 0 && pad < kPlayerSlots && xinputPoll[static_cast<std::size_t>(pad)].connected;
        padRecords[slot].UpdateFromPad(answered ? &xinputPoll[static_cast<std::size_t>(pad)].state : nullptr);
    }
    return 0;
}

std::int32_t CApp::UpdateKeyboardMouse() {
    gKeyboardMouseInput.Update();
    return 0;
}

bool CApp::IsPadConfirmJustPressed() {
    std::lock_guard<std::mutex> hold(gameInputsLock);
    for (const CXboxGamepadInput& pad : padRecords)
        if (pad.xboxA == PAD_JUST_PRESSED || pad.xboxStart == PAD_JUST_PRESSED) return true;
    return false;
}

std::int32_t CApp::UpdateGameInputs() {
    const std::size_t count = GameInputCount();
    for (std::size_t i = 0; i < count; ++i)
        if (CGameInput* input = GameInputAt(i)) input->Update();
    return 0;
}

std::int32_t CApp::UpdateFrameInput() {
    SOFT_CHECK_SITE(REPORT_TRIVIAL, ei.eng != nullptr, "ei.eng", "app").Verify();
    UpdateKeyboardMouse();
    UpdateGameInputs();

    // The cursor in client pixels.
    previousCursorX = cursorX;
    previousCursorY = cursorY;
    POINT screen{0, 0};
    GetCursorPos(&screen);
    POINT origin{0, 0};
    ClientToScreen(GetWindowHandle(), &origin);
    cursorX = screen.x - origin.x;
    cursorY = screen.y - origin.y;
    cursorMoved = cursorX != previousCursorX || cursorY != previousCursorY;

    const int wheel = gKeyboardMouseInput.GetWheelDelta();
    mouseWheel = std::clamp(wheel, -1, 1);

    const CKeyboardMouseInput& mouse = gKeyboardMouseInput;
    mouseMB = MouseButtonState(mouse.IsMiddleButtonJustPressed(), mouse.IsMiddleButtonPressed(),
                               mouse.IsMiddleButtonJustReleased());
    mouseLB = MouseButtonState(mouse.IsLeftButtonJustPressed(), mouse.IsLeftButtonPressed(),
                               mouse.IsLeftButtonJustReleased());
    mouseRB = MouseButtonState(mouse.IsRightButtonJustPressed(), mouse.IsRightButtonPressed(),
                               mouse.IsRightButtonJustReleased());
    if (windowInactive || ei.realTimer.GetTime() - activationTime < kActivationQuiet) {
        mouseMB = -1;
        mouseLB = -1;
        mouseRB = -1;
    }

    // Vibration follows the requests that scripts made, on the game's clock; the pause stills it.
    IGameWorld* game = GameWorld();
    const float now = game ? game->GetTime() : static_cast<float>(ei.gameTime);
    for (DWORD pad = 0; pad < kPlayerSlots; ++pad) {
        XINPUT_VIBRATION vibration{};
        vibration.wLeftMotorSpeed = MotorSpeed(leftMotorRequests[pad], now);
        vibration.wRightMotorSpeed = MotorSpeed(rightMotorRequests[pad], now);
        if (paused != 0) vibration = XINPUT_VIBRATION{};
        XInputSetState(pad, &vibration);
    }
    return 0;
}

bool CApp::ToggleRenderingThread() {
    if (!multithreadedRendering) return false;
    // The editor draws on the main thread; only switching the thread off is allowed while it runs.
    if (editorEnabled != 0 && !renderThreadState) return false;
    renderThreadState = !renderThreadState;
    if (renderThreadState) {
        // The thread starts with the next queued command.
        EnableRenderThread();
        return true;
    }
    DisableRenderThread();
    return false;
}

void CApp::FollowEditorWithRenderThread() {
    if (editorEnabled == 0) {
        if (editorRenderThreadMemory == 1) ToggleRenderingThread();
        editorRenderThreadMemory = -1;
        return;
    }
    if (editorRenderThreadMemory != -1) return;
    editorRenderThreadMemory = renderThreadState ? 1 : 0;
    if (editorRenderThreadMemory == 1) ToggleRenderingThread();
}
