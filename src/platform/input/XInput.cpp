/*
 * Keeps the fake XInput pads behind one mutex shared by the XInput calls and the input replay.
 * XInputGetState counts every in-range poll, connected or not, and copies the whole state.
 * XInputSetState stores vibration only on a connected pad.
 */
#include "platform/input/XInput.h"

#include <mutex>

namespace {

std::mutex gPadLock;
TFakeXInputPad gPads[XUSER_MAX_COUNT];

}  // namespace

DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state) {
    if (userIndex >= XUSER_MAX_COUNT || state == nullptr) return ERROR_DEVICE_NOT_CONNECTED;
    std::lock_guard<std::mutex> lock(gPadLock);
    TFakeXInputPad& pad = gPads[userIndex];
    pad.polls++;
    if (!pad.connected) return ERROR_DEVICE_NOT_CONNECTED;
    *state = pad.state;
    return ERROR_SUCCESS;
}

DWORD XInputSetState(DWORD userIndex, XINPUT_VIBRATION* vibration) {
    if (userIndex >= XUSER_MAX_COUNT || vibration == nullptr) return ERROR_DEVICE_NOT_CONNECTED;
    std::lock_guard<std::mutex> lock(gPadLock);
    TFakeXInputPad& pad = gPads[userIndex];
    if (!pad.connected) return ERROR_DEVICE_NOT_CONNECTED;
    pad.vibration = *vibration;
    pad.vibrationSets++;
    return ERROR_SUCCESS;
}

// An out-of-range index wraps modulo XUSER_MAX_COUNT instead of failing; callers changing a pad
// hold FakeXInputPadLock.
TFakeXInputPad& FakeXInputPad(DWORD userIndex) { return gPads[userIndex % XUSER_MAX_COUNT]; }

std::mutex& FakeXInputPadLock() { return gPadLock; }

void ResetFakeXInputPads() {
    std::lock_guard<std::mutex> lock(gPadLock);
    for (TFakeXInputPad& pad : gPads) pad = TFakeXInputPad{};
}
