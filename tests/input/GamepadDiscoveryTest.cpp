// Pad discovery over the fake XInput pads, DirectInput controllers and WMI device list: the order of the
// device list, passes that find nothing new, XInput pads told apart through WMI, and WMI failures.

#include "input/GamepadDiscovery.h"

#include "InputTestSupport.h"
#include "input/GameInputDiGamepad.h"
#include "input/LayoutFile.h"
#include "platform/input/Wmi.h"
#include "platform/input/XInput.h"

#include <functional>
#include <optional>

namespace skerrow::test {
namespace {

constexpr std::uint32_t kPadProductVendor = 0x028E045E;

class DiscoveryTest : public KeyboardMouseFixture {
protected:
    void SetUp() override {
        KeyboardMouseFixture::SetUp();
        ResetFakeXInputPads();
        ResetFakeWmi();
        com_standin::SetInitializeFails(false);
        comBefore = com_standin::OpenInitializations();
    }
    void TearDown() override {
        devices.clear();
        EXPECT_EQ(FakeWmi().liveObjects, 0);
        EXPECT_EQ(com_standin::OpenInitializations(), comBefore);
        com_standin::SetInitializeFails(false);
        ResetFakeWmi();
        ResetFakeXInputPads();
        KeyboardMouseFixture::TearDown();
    }

    // An XInput pad on user 0 that DirectInput enumerates too and WMI lists as an XInput device, and a
    // controller named with 20 characters.
    void PlugInPadAndController() {
        FakeXInputPad(0).PlugIn();
        AddFakeJoystick("XInput pad as seen by DirectInput", 1, kPadProductVendor);
        FakeWmi().AddDevice("USB\\VID_045E&PID_028E&IG_00\\6&2A9C&0&00");
        FakeWmi().AddDevice("ACPI\\PNP0303\\4&1D401FB5&0");
        AddFakeJoystick("Flight Yoke Deluxe 2", 2, 0x0B4C06A3);
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& device : devices) names.push_back(device->name);
        return names;
    }

    TGameInputList devices;
    int comBefore = 0;
};

TEST_F(DiscoveryTest, KeyboardThenXInputPadsThenOtherControllers) {
    PlugInPadAndController();
    CreateGameInputs(host, devices);
    ASSERT_EQ(Names(), (std::vector<std::string>{"KEYBOARD", "XBOX1", "Flight Yoke D.."}));
    EXPECT_EQ(devices[0]->type, GAMEINPUT_KEYBOARD);
    EXPECT_EQ(devices[1]->type, GAMEINPUT_XBOX);
    EXPECT_EQ(devices[2]->type, GAMEINPUT_DIGAMEPAD);
    EXPECT_TRUE(devices[1]->connected && devices[1]->configLoaded);
    EXPECT_FALSE(devices[2]->connected || devices[2]->configLoaded);
    EXPECT_TRUE(host.GetXInputPollEntry(0).connected);
    EXPECT_FALSE(host.GetXInputPollEntry(1).connected);
    // The keyboard took its defaults as backup and defaults.
    EXPECT_EQ(devices[0]->defaultBindings, devices[0]->bindings);
    EXPECT_EQ(devices[0]->backupBindings, devices[0]->bindings);
    EXPECT_EQ(FakeWmi().lastNamespace, u"\\\\.\\root\\cimv2");
    EXPECT_EQ(FakeWmi().lastClass, u"Win32_PNPEntity");
    EXPECT_EQ(FakeWmi().lastImpersonation, RPC_C_IMP_LEVEL_IMPERSONATE);
    EXPECT_EQ(FakeWmi().largestBatch, 20u);

    // Nothing new: nothing changes, and the known users are not polled again.
    const int polls = FakeXInputPad(0).polls;
    const CGameInput* first = devices[2].get();
    AddNewGamepadInputs(host, devices);
    EXPECT_EQ(Names(), (std::vector<std::string>{"KEYBOARD", "XBOX1", "Flight Yoke D.."}));
    EXPECT_EQ(devices[2].get(), first);
    EXPECT_EQ(FakeXInputPad(0).polls, polls);

    // A pad on user 2 joins at the end.
    FakeXInputPad(2).PlugIn();
    AddNewGamepadInputs(host, devices);
    EXPECT_EQ(Names(), (std::vector<std::string>{"KEYBOARD", "XBOX1", "Flight Yoke D..", "XBOX3"}));
    EXPECT_EQ(devices[3]->GetInstanceGuidString(), "03000000000000000000000000000000");
}

TEST_F(DiscoveryTest, WithoutWmiTheXInputPadAlsoJoinsAsAController) {
    // Each step of the WMI walk that can fail, one at a time.
    const std::vector<std::function<void(bool)>> failures = {
        [](bool on) { com_standin::SetInitializeFails(on); },
        [](bool on) { FakeWmi().failCreateLocator = on; },
        [](bool on) { FakeWmi().failConnect = on; },
        [](bool on) { FakeWmi().failProxyBlanket = on; },
        [](bool on) { FakeWmi().failCreateEnum = on; },
        [](bool on) { FakeWmi().failNextAfter = on ? 0 : -1; },
        [](bool on) { FakeWmi().failGet = on; },
    };
    PlugInPadAndController();
    for (std::size_t i = 0; i < failures.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "failure " << i);
        devices.clear();
        failures[i](true);
        CreateGameInputs(host, devices);
        failures[i](false);
        EXPECT_EQ(Names(), (std::vector<std::string>{"KEYBOARD", "XBOX1", "XInput pad as..", "Flight Yoke D.."}));
        EXPECT_EQ(FakeWmi().liveObjects, 0);
    }
}

TEST_F(DiscoveryTest, ControllersThatCannotBeSetUpAreSkipped) {
    TFakeJoystick& refused = AddFakeJoystick("Refused", 1, 0x11111111);
    refused.failCreate = true;
    AddFakeJoystick("Broken", 2, 0x22222222).failSetDataFormat = true;
    AddFakeJoystick("Unplugged", 3, 0x33333333).attached = false;
    AddFakeJoystick("Good", 4, 0x44444444);
    CreateGameInputs(host, devices);
    EXPECT_EQ(Names(), (std::vector<std::string>{"KEYBOARD", "Good"}));
    EXPECT_EQ(FakeInputHardware().joysticks[1].live, 0);
}

TEST_F(DiscoveryTest, ANewControllerTakesTheLayoutSavedForItsModel) {
    TFakeJoystick& first = AddFakeJoystick("Pad", 1, 0x55555555);
    CreateGameInputs(host, devices);
    ASSERT_EQ(devices.size(), 2u);
    devices[1]->bindings[ACTION_OK] = {0, 9};
    devices[1]->SaveLayout();

    // Another controller of the same model, plugged in later.
    first.attached = false;
    AddFakeJoystick("Pad", 2, 0x55555555);
    AddNewGamepadInputs(host, devices);
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_NE(devices[2]->instanceId, devices[1]->instanceId);
    EXPECT_EQ(devices[2]->bindings[ACTION_OK], (TBinding{0, 9}));
    EXPECT_EQ(devices[2]->defaultBindings[ACTION_OK], (TBinding{0, -1}));
}

TEST(XInputDeviceIds, ReadVendorAndProductOfXInputDevicesOnly) {
    struct Case {
        const char16_t* id;
        std::optional<std::uint32_t> expected;
    };
    const Case cases[] = {
        {u"USB\\VID_045E&PID_028E&IG_00\\6&2A9C", 0x028E045Eu},
        {u"HID\\VID_045E&PID_028E\\7&1", std::nullopt},  // not an XInput device
        {u"USB\\IG_00&PID_0B12", 0x0B120000u},           // no vendor number: 0
        {u"USB\\VID_ZZ&PID_12345&IG_01", 0x12340000u},   // at most four digits; no digit is 0
        {u"USB\\VID_0x7F&PID_ 1a&IG_", 0x001A007Fu},     // a "0x" and leading blanks are read as scanf does
        {u"IG_VID_45e", 0x0000045Eu},
    };
    for (const Case& c : cases) EXPECT_EQ(XInputIdOfDevice(c.id), c.expected) << std::u16string(c.id).size();
}

TEST(XInputDeviceIds, TheWmiWalkListsThemMostRecentFirst) {
    ResetFakeWmi();
    FakeWmi().AddDevice("USB\\VID_045E&PID_028E&IG_00");
    FakeWmi().AddDevice("USB\\VID_046D&PID_C21D");
    FakeWmi().entities.push_back({u"IG_", false});  // not a string
    for (int i = 0; i < 25; ++i) FakeWmi().AddDevice("USB\\VID_0001&PID_" + std::to_string(1000 + i) + "&IG_00");
    std::vector<std::uint32_t> ids;
    EXPECT_TRUE(SUCCEEDED(IsXInputDevice(ids)));
    ASSERT_EQ(ids.size(), 26u);
    EXPECT_EQ(ids.front(), 0x10240001u);
    EXPECT_EQ(ids.back(), 0x028E045Eu);
    EXPECT_EQ(FakeWmi().liveObjects, 0);
    ResetFakeWmi();
}

}  // namespace
}  // namespace skerrow::test
