#include "platform/input/DirectInput.h"
#include "platform/input/FakeInput.h"
#include "platform/input/XInput.h"

#include <gtest/gtest.h>

namespace {

struct Released {
    // Deleter for COM pointers held in unique_ptr; a null pointer is skipped, so an empty holder
    // is never released.
    void operator()(IUnknown* object) const {
        if (object) object->Release();
    }
};

TEST(FakeDirectInput, KeyboardBuffersWhileAcquiredAndOverflowsPastItsSize) {
    ResetFakeInputHardware();
    void* created = nullptr;
    ASSERT_EQ(DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A, &created, nullptr),
              DI_OK);
    std::unique_ptr<IDirectInput8A, Released> input(static_cast<IDirectInput8A*>(created));
    IDirectInputDevice8A* raw = nullptr;
    ASSERT_EQ(input->CreateDevice(GUID_SysKeyboard, &raw, nullptr), DI_OK);
    std::unique_ptr<IDirectInputDevice8A, Released> keyboard(raw);
    // An empty GUID names no device: the call returns DIERR_DEVICENOTREG and writes null to the
    // out pointer.
    EXPECT_EQ(input->CreateDevice(GUID{}, &raw, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(raw, nullptr);

    keyboard->SetDataFormat(&c_dfDIKeyboard);
    // DIPH_DEVICE with object 0 addresses the whole device; the value 4 sets a buffer of four
    // events.
    DIPROPDWORD size{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 4};
    ASSERT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DI_OK);

    TFakeKeyboard& fake = FakeInputHardware().keyboard;
    fake.Press(DIK_W);  // not acquired: only the immediate state changes
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    DIDEVICEOBJECTDATA events[8] = {};
    DWORD count = 8;
    EXPECT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), events, &count, 0), DI_OK);
    EXPECT_EQ(count, 0u);
    BYTE state[256] = {};
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(state), state), DI_OK);
    EXPECT_EQ(state[DIK_W], 0x80);

    // Five key changes to A, down and up alternately starting with down, go into a four-event
    // buffer. The read reports DI_BUFFEROVERFLOW with 4 events, the first a press (bit 0x80 set),
    // and the next read is empty.
    for (int i = 0; i < 5; ++i) fake.Key(DIK_A, i % 2 == 0);
    count = 8;
    EXPECT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), events, &count, 0), DI_BUFFEROVERFLOW);
    EXPECT_EQ(count, 4u);  // the oldest the buffer held; the rest were lost
    EXPECT_EQ(events[0].dwOfs, DIK_A);
    EXPECT_EQ(events[0].dwData & 0x80, 0x80u);
    count = 8;
    EXPECT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), events, &count, 0), DI_OK);
    EXPECT_EQ(count, 0u);
}

TEST(FakeXInput, PadsAnswerOnlyWhenConnected) {
    ResetFakeXInputPads();
    XINPUT_STATE state{};
    EXPECT_EQ(XInputGetState(0, &state), ERROR_DEVICE_NOT_CONNECTED);
    FakeXInputPad(0).connected = true;
    FakeXInputPad(0).state.Gamepad.sThumbLX = 1234;
    EXPECT_EQ(XInputGetState(0, &state), ERROR_SUCCESS);
    EXPECT_EQ(state.Gamepad.sThumbLX, 1234);
    EXPECT_EQ(XInputGetState(4, &state), ERROR_DEVICE_NOT_CONNECTED);
    // Both calls on pad 0 are counted, the refused one from before it was connected included.
    EXPECT_EQ(FakeXInputPad(0).polls, 2);
    ResetFakeXInputPads();
}

}  // namespace
