// The game-controller side of the input stand-ins: DirectInput controllers with their injected failures,
// the WMI device list, and the XInput motors.

#include "platform/input/DirectInput.h"
#include "platform/input/FakeInput.h"
#include "platform/input/Wmi.h"
#include "platform/input/XInput.h"
#include "platform/windows/ComPtr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Creates the DirectInput object through the exported factory and adopts the one reference it
// hands out, so the returned pointer releases it. A failed create is only marked by EXPECT_EQ, so
// the test keeps running with whatever pointer was written.
ComPtr<IDirectInput8A> MakeDirectInput() {
    void* created = nullptr;
    EXPECT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &created, nullptr), DI_OK);
    return ComPtr<IDirectInput8A>::Adopt(static_cast<IDirectInput8A*>(created));
}

// Enumeration callback: copies each reported device instance into the vector passed as context and
// returns DIENUM_CONTINUE, so the walk goes on to every device.
BOOL CollectInstance(const DIDEVICEINSTANCEA* instance, void* context) {
    static_cast<std::vector<DIDEVICEINSTANCEA>*>(context)->push_back(*instance);
    return DIENUM_CONTINUE;
}

// Same pattern for device objects: each object instance is copied into the context vector, and the
// walk is never stopped early.
BOOL CollectObject(const DIDEVICEOBJECTINSTANCEA* object, void* context) {
    static_cast<std::vector<DIDEVICEOBJECTINSTANCEA>*>(context)->push_back(*object);
    return DIENUM_CONTINUE;
}

class FakeControllers : public ::testing::Test {
protected:
    // The fake joysticks live in shared hardware state, so it is reset before and after each test;
    // a stick added by one test never shows up in the next.
    void SetUp() override { ResetFakeInputHardware(); }
    void TearDown() override { ResetFakeInputHardware(); }
};

TEST_F(FakeControllers, EnumerationListsAttachedControllersAndCreatesThem) {
    // The third argument becomes the product GUID's Data1, as the listing check below shows.
    TFakeJoystick& pad = AddFakeJoystick("Stick with a long name", 1, 0x028E045E);
    TFakeJoystick& unplugged = AddFakeJoystick("Gone", 2, 0x12345678);
    // Detaching the second stick keeps it out of a DIEDFL_ATTACHEDONLY listing, and
    // GetDeviceStatus reports DI_NOTATTACHED for it while the attached pad reports DI_OK.
    unplugged.attached = false;
    ComPtr<IDirectInput8A> input = MakeDirectInput();

    std::vector<DIDEVICEINSTANCEA> listed;
    EXPECT_EQ(input->EnumDevices(DI8DEVCLASS_GAMECTRL, CollectInstance, &listed, DIEDFL_ATTACHEDONLY), DI_OK);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].guidInstance, pad.instance);
    EXPECT_EQ(listed[0].guidProduct.Data1, 0x028E045Eu);
    EXPECT_STREQ(listed[0].tszInstanceName, "Stick with a long name");
    EXPECT_EQ(input->GetDeviceStatus(pad.instance), DI_OK);
    EXPECT_EQ(input->GetDeviceStatus(unplugged.instance), DI_NOTATTACHED);

    ComPtr<IDirectInputDevice8A> device;
    // With failCreate set, CreateDevice returns DIERR_DEVICENOTREG and leaves the out pointer
    // empty. Clearing the flag lets the next create succeed, and ReleaseAndGetAddressOf drops any
    // earlier device before the pointer is reused.
    pad.failCreate = true;
    EXPECT_EQ(input->CreateDevice(pad.instance, device.ReleaseAndGetAddressOf(), nullptr), DIERR_DEVICENOTREG);
    EXPECT_FALSE(device);
    pad.failCreate = false;
    ASSERT_EQ(input->CreateDevice(pad.instance, device.ReleaseAndGetAddressOf(), nullptr), DI_OK);
    // live counts the device objects alive for this stick: 1 after the create, back to 0 once the
    // ComPtr is reset.
    EXPECT_EQ(pad.live, 1);

    DIDEVICEINSTANCEA info{};
    info.dwSize = sizeof(info);
    EXPECT_EQ(device->GetDeviceInfo(&info), DI_OK);
    EXPECT_EQ(info.guidInstance, pad.instance);

    // Two axes with their ranges by id, then the buttons and the hat.
    std::vector<DIDEVICEOBJECTINSTANCEA> objects;
    EXPECT_EQ(device->EnumObjects(CollectObject, &objects, DIDFT_ALL), DI_OK);
    // DIDFT_ALL yields 2 axes, 12 buttons and 1 hat, 15 objects, with the Y axis second.
    ASSERT_EQ(objects.size(), 2u + 12u + 1u);
    EXPECT_EQ(objects[1].guidType, GUID_YAxis);
    // The range is changed on the fake after enumeration, and GetProperty still returns -100..300,
    // so it reads the stick's range at query time.
    pad.axes[1].min = -100;
    pad.axes[1].max = 300;
    // DIPH_BYID with the object's dwType picks the Y axis; the header carries the full and header
    // sizes; the range fields start at 0 and are filled by the call.
    DIPROPRANGE range{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), objects[1].dwType, DIPH_BYID}, 0, 0};
    EXPECT_EQ(device->GetProperty(DIPROP_RANGE, &range.diph), DI_OK);
    EXPECT_EQ(range.lMin, -100);
    EXPECT_EQ(range.lMax, 300);
    objects.clear();
    // A DIDFT_POV filter keeps only the single hat.
    EXPECT_EQ(device->EnumObjects(CollectObject, &objects, DIDFT_POV), DI_OK);
    EXPECT_EQ(objects.size(), 1u);

    device.Reset();
    EXPECT_EQ(pad.live, 0);
}

TEST_F(FakeControllers, PollNeedsAnAcquiredDeviceAndLosesItOnInjectedFailure) {
    TFakeJoystick& pad = AddFakeJoystick("Pad", 1, 1);
    ComPtr<IDirectInput8A> input = MakeDirectInput();
    ComPtr<IDirectInputDevice8A> device;
    ASSERT_EQ(input->CreateDevice(pad.instance, device.ReleaseAndGetAddressOf(), nullptr), DI_OK);
    ASSERT_EQ(device->SetDataFormat(&c_dfDIJoystick2), DI_OK);
    // Poll fails before Acquire; HResultCode exposes the result's sign so any failure code passes
    // the check.
    EXPECT_LT(HResultCode(device->Poll()), 0);  // not acquired yet
    ASSERT_EQ(device->Acquire(), DI_OK);
    EXPECT_EQ(device->Poll(), DI_OK);

    // The button, hat and axis are set after the last Poll, and GetDeviceState still returns them.
    pad.SetButton(5, true);
    pad.SetHat(0, 4500);
    pad.SetAxis(0, 65535);
    DIJOYSTATE2 state{};
    ASSERT_EQ(device->GetDeviceState(sizeof(state), &state), DI_OK);
    // A pressed button reads 0x80. The set hat reads 4500, the unset second hat reads 0xFFFFFFFF,
    // axis 0 reads 65535 as set, and the untouched Y axis reads 32767.
    EXPECT_EQ(state.rgbButtons[5], 0x80);
    EXPECT_EQ(state.rgdwPOV[0], 4500u);
    EXPECT_EQ(state.rgdwPOV[1], 0xFFFFFFFFu);
    EXPECT_EQ(state.lX, 65535);
    EXPECT_EQ(state.lY, 32767);

    // One injected poll failure makes Poll return DIERR_INPUTLOST and leaves the device
    // unacquired, so the next GetDeviceState answers DIERR_NOTACQUIRED.
    pad.failPolls = 1;
    EXPECT_EQ(device->Poll(), DIERR_INPUTLOST);
    EXPECT_EQ(device->GetDeviceState(sizeof(state), &state), DIERR_NOTACQUIRED);
    // Each injected acquire failure is used up by one call: with 2 queued, two Acquire calls
    // return DIERR_INPUTLOST and the third succeeds.
    pad.failAcquires = 2;
    EXPECT_EQ(device->Acquire(), DIERR_INPUTLOST);
    EXPECT_EQ(device->Acquire(), DIERR_INPUTLOST);
    EXPECT_EQ(device->Acquire(), DI_OK);

    // Detaching an acquired pad changes its status to DI_NOTATTACHED, and Poll on the device
    // already created for it then fails.
    pad.attached = false;
    EXPECT_EQ(input->GetDeviceStatus(pad.instance), DI_NOTATTACHED);
    EXPECT_LT(HResultCode(device->Poll()), 0);
}

// unique_ptr deleter that frees a BSTR with SysFreeString when the holder goes out of scope.
struct FreeString {
    void operator()(BSTR text) const { SysFreeString(text); }
};
using Bstr = std::unique_ptr<OLECHAR, FreeString>;

TEST(FakeWmiTest, WalksThePnpEntitiesAndEveryStepCanFail) {
    ResetFakeWmi();
    FakeWmi().AddDevice("USB\\VID_045E&PID_028E&IG_00\\6&1");
    FakeWmi().AddDevice("HID\\VID_046D&PID_C21D");
    // An entity pushed directly with an empty string and false; below, its DeviceID reads back as
    // VT_I4 instead of a string.
    FakeWmi().entities.push_back({u"", false});

    ComPtr<IWbemLocator> locator;
    ASSERT_EQ(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                               reinterpret_cast<void**>(locator.ReleaseAndGetAddressOf())),
              S_OK);
    const Bstr nameSpace(SysAllocString(u"\\\\.\\root\\cimv2"));
    const Bstr className(SysAllocString(u"Win32_PNPEntity"));
    ComPtr<IWbemServices> services;
    ASSERT_EQ(locator->ConnectServer(nameSpace.get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                     services.ReleaseAndGetAddressOf()),
              S_OK);
    ComPtr<IEnumWbemClassObject> walk;
    ASSERT_EQ(services->CreateInstanceEnum(className.get(), 0, nullptr, walk.ReleaseAndGetAddressOf()), S_OK);

    IWbemClassObject* batch[2] = {};
    ULONG got = 0;
    // Next with a count of 2: the first batch fills both slots with WBEM_S_NO_ERROR; the second
    // finds one entity left and returns WBEM_S_FALSE; the third returns none and WBEM_S_FALSE. The
    // caller releases every object it receives.
    EXPECT_EQ(walk->Next(10000, 2, batch, &got), WBEM_S_NO_ERROR);
    ASSERT_EQ(got, 2u);
    VARIANT value;
    EXPECT_EQ(batch[0]->Get(u"DeviceID", 0, &value, nullptr, nullptr), S_OK);
    EXPECT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(value.bstrVal), u"USB\\VID_045E&PID_028E&IG_00\\6&1");
    // VariantClear frees the BSTR that Get placed in the variant.
    VariantClear(&value);
    for (IWbemClassObject* object : batch) object->Release();
    EXPECT_EQ(walk->Next(10000, 2, batch, &got), WBEM_S_FALSE);
    ASSERT_EQ(got, 1u);
    EXPECT_EQ(batch[0]->Get(u"DeviceID", 0, &value, nullptr, nullptr), S_OK);
    EXPECT_EQ(value.vt, VT_I4);
    batch[0]->Release();
    EXPECT_EQ(walk->Next(10000, 2, batch, &got), WBEM_S_FALSE);
    EXPECT_EQ(got, 0u);

    // With failConnect set, ConnectServer returns a failure and leaves the out pointer empty.
    FakeWmi().failConnect = true;
    ComPtr<IWbemServices> refused;
    EXPECT_LT(HResultCode(locator->ConnectServer(nameSpace.get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                                 refused.ReleaseAndGetAddressOf())),
              0);
    EXPECT_FALSE(refused);

    // The enumerator, services and locator are released in that order, and the live count must
    // then be 0; every object handed out was counted and has been released.
    walk.Reset();
    services.Reset();
    locator.Reset();
    EXPECT_EQ(FakeWmi().liveObjects, 0);
    ResetFakeWmi();
}

TEST(FakeXInputMotors, VibrationIsRecordedForConnectedPadsOnly) {
    ResetFakeXInputPads();
    XINPUT_VIBRATION speeds{1000, 60000};
    // Pad 2 is not plugged in, so the call is refused. The later count of 1 shows the refused call
    // recorded no vibration.
    EXPECT_EQ(XInputSetState(2, &speeds), ERROR_DEVICE_NOT_CONNECTED);
    FakeXInputPad(2).PlugIn();
    EXPECT_EQ(XInputSetState(2, &speeds), ERROR_SUCCESS);
    EXPECT_EQ(FakeXInputPad(2).vibration.wLeftMotorSpeed, 1000);
    EXPECT_EQ(FakeXInputPad(2).vibration.wRightMotorSpeed, 60000);
    EXPECT_EQ(FakeXInputPad(2).vibrationSets, 1);
    // Index 4 is refused with ERROR_DEVICE_NOT_CONNECTED.
    EXPECT_EQ(XInputSetState(4, &speeds), ERROR_DEVICE_NOT_CONNECTED);
    ResetFakeXInputPads();
}

}  // namespace
