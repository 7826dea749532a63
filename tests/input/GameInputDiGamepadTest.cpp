// The DirectInput pad: set-up from the controller, per-frame stepping of buttons, axis directions and
// hats, the analog vectors, the menu direction, capture, and what a lost or unplugged controller does.

#include "input/GameInputDiGamepad.h"

#include "InputTestSupport.h"
#include "core/ByteStream.h"
#include "input/LayoutFile.h"

#include <cmath>

namespace skerrow::test {
namespace {

class DiGamepadTest : public KeyboardMouseFixture {
protected:
    void SetUp() override {
        KeyboardMouseFixture::SetUp();
        fake = &AddFakeJoystick("Arcade Stick Pro", 7, 0x00510A12);
    }

    // A pad over the fake controller, set up against `list`; null when the set-up rejects it.
    std::unique_ptr<CGameInput_diGamepad> Make(const TGameInputList& list = {}) {
        ComPtr<IDirectInputDevice8A> device;
        if (FAILED(gKeyboardMouseInput.GetDirectInput()->CreateDevice(fake->instance, device.ReleaseAndGetAddressOf(),
                                                                      nullptr)))
            return nullptr;
        auto made = std::make_unique<CGameInput_diGamepad>(host, std::move(device));
        if (!made->InitDevice(list)) return nullptr;
        made->configLoaded = true;
        return made;
    }
    // A set-up pad that has had its first frame (which acquires the controller).
    void Ready() {
        pad = Make();
        ASSERT_NE(pad, nullptr);
        pad->Update();
        ASSERT_TRUE(fake->acquired);
    }

    TFakeJoystick* fake = nullptr;
    std::unique_ptr<CGameInput_diGamepad> pad;
};

TEST_F(DiGamepadTest, SetUpTakesIdsNameFormatLevelAndAxisRanges) {
    fake->instanceName = "Twenty Characters!!!";
    fake->axes.push_back({GUID_Slider, 0, 255});
    fake->axes.push_back({GUID_RzAxis, -512, 511});
    fake->axes[1].rangeReadable = false;
    pad = Make();
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->name, "Twenty Charac..");
    EXPECT_EQ(pad->instanceId, DeviceIdFromGuid(fake->instance));
    EXPECT_EQ(pad->productId, DeviceIdFromGuid(fake->product));
    EXPECT_EQ(pad->type, GAMEINPUT_DIGAMEPAD);
    EXPECT_EQ(fake->format, &c_dfDIJoystick2);
    EXPECT_EQ(fake->cooperativeLevel, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    EXPECT_EQ(fake->window, host.window);
    // X has its range; Y's could not be read; Rz is found by its type, the slider is not used.
    EXPECT_EQ(pad->axes[0].min, 0);
    EXPECT_EQ(pad->axes[0].max, 65535);
    EXPECT_EQ(pad->axes[1].min, -1);
    EXPECT_EQ(pad->axes[1].max, 1);
    EXPECT_EQ(pad->axes[5].min, -512);
    EXPECT_EQ(pad->axes[5].max, 511);
    EXPECT_EQ(pad->axes[5].value, -1);
    for (const TBinding& binding : pad->bindings) EXPECT_EQ(binding, (TBinding{0, -1}));

    fake->instanceName = "Exactly fifteen";
    EXPECT_EQ(Make()->name, "Exactly fifteen");
}

TEST_F(DiGamepadTest, ANewPadIsNeitherConnectedNorConfigured) {
    ComPtr<IDirectInputDevice8A> device;
    ASSERT_EQ(
        gKeyboardMouseInput.GetDirectInput()->CreateDevice(fake->instance, device.ReleaseAndGetAddressOf(), nullptr),
        DI_OK);
    CGameInput_diGamepad fresh(host, std::move(device));
    EXPECT_FALSE(fresh.connected);
    EXPECT_FALSE(fresh.configLoaded);
}

TEST_F(DiGamepadTest, SetUpFailuresRejectThePad) {
    const auto rejects = [&](bool TFakeJoystick::*flag) {
        fake->*flag = true;
        const bool rejected = Make() == nullptr;
        fake->*flag = false;
        return rejected;
    };
    EXPECT_TRUE(rejects(&TFakeJoystick::failDeviceInfo));
    EXPECT_TRUE(rejects(&TFakeJoystick::failSetDataFormat));
    EXPECT_TRUE(rejects(&TFakeJoystick::failCooperativeLevel));
    EXPECT_TRUE(rejects(&TFakeJoystick::failEnumObjects));

    TGameInputList list;
    list.push_back(Make());
    EXPECT_EQ(Make(list), nullptr);  // already listed
    list.clear();
    EXPECT_EQ(fake->live, 0);  // every rejected pad released its device
}

TEST_F(DiGamepadTest, HatsTurnOnTheDirectionsTheyPointTo) {
    Ready();
    struct Case {
        DWORD position;
        bool up, right, down, left;
        int menu;
    };
    const Case cases[] = {
        {4500, true, true, false, false, MENU_UP},  // a tie goes to the smaller angle
        {0, true, false, false, false, MENU_UP},
        {9000, false, true, false, false, MENU_RIGHT},
        {4601, false, true, false, false, MENU_RIGHT},
        {22500, false, false, true, true, MENU_DOWN},
        {31500, true, false, false, true, MENU_LEFT},
        {35000, true, false, false, false, MENU_UP},
        {0xFFFFFFFFu, false, false, false, false, MENU_NONE},
        // Positions no hat reports: far from every direction (and no overflow on the way).
        {0x80000000u, false, false, false, false, MENU_UP},
        {0x7FFFFFFFu, false, false, false, false, MENU_UP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hat at " << c.position);
        fake->SetHat(0, 0xFFFFFFFFu);
        pad->Update();
        pad->Update();
        fake->SetHat(0, c.position);
        pad->Update();
        const bool on[4] = {c.up, c.right, c.down, c.left};
        for (int d = 0; d < 4; ++d) EXPECT_EQ(pad->hatDirectionStates[d], on[d] ? PAD_JUST_PRESSED : PAD_RELEASED) << d;
        pad->Update();
        for (int d = 0; d < 4; ++d) EXPECT_EQ(pad->hatDirectionStates[d], on[d] ? PAD_PRESSED : PAD_RELEASED) << d;
        EXPECT_EQ(pad->GetMenuDirection(false), c.menu);
    }

    pad->bindings[ACTION_UP] = {0, kDiHatBase + 0};
    pad->bindings[ACTION_RIGHT] = {0, kDiHatBase + 1};
    fake->SetHat(0, 4500);
    pad->Update();
    EXPECT_TRUE(pad->ButtonPressed(ACTION_UP));
    EXPECT_TRUE(pad->ButtonPressed(ACTION_RIGHT));
}

TEST_F(DiGamepadTest, AnAxisDirectionCrossesAtAQuarterOfItsHalfRange) {
    Ready();
    pad->bindings[ACTION_BOOST] = {1, kDiAxisBase + 0};
    const TBinding& boost = pad->bindings[ACTION_BOOST];
    // Position of the X axis per frame, the state of the positive binding, and its analog value.
    struct Frame {
        LONG position;
        int state;
        float analog;
    };
    const Frame frames[] = {
        {32767, PAD_RELEASED, 0.0f}, {40960, PAD_JUST_PRESSED, 0.0000254f},
        {65535, PAD_PRESSED, 1.0f},  {40959, PAD_JUST_RELEASED, 0.0f},
        {0, PAD_RELEASED, 0.0f},     {49151, PAD_JUST_PRESSED, 1.0f / 3.0f},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(testing::Message() << "at " << f.position);
        fake->SetAxis(0, f.position);
        pad->Update();
        EXPECT_EQ(pad->BindingState(boost), f.state);
        EXPECT_NEAR(pad->AnalogValue(boost), f.analog, 1e-4f);
    }
    // The negative direction of the same axis is on at the other end.
    fake->SetAxis(0, 0);
    pad->Update();
    EXPECT_EQ(pad->AxisDirectionState(0, -1), PAD_JUST_PRESSED);
    EXPECT_TRUE(pad->ButtonJustReleased(ACTION_BOOST));
}

TEST_F(DiGamepadTest, AnAxisWithAnEmptyRangeIsNeverOn) {
    fake->axes[0].min = fake->axes[0].max = 500;
    Ready();
    pad->bindings[ACTION_UP] = {1, kDiAxisBase + 0};
    pad->bindings[ACTION_DOWN] = {-1, kDiAxisBase + 0};
    for (LONG position : {500, 0, 70000}) {
        fake->SetAxis(0, position);
        pad->Update();
        EXPECT_EQ(pad->AxisDirectionState(0, 1), PAD_RELEASED);
        EXPECT_EQ(pad->AxisDirectionState(0, -1), PAD_RELEASED);
        EXPECT_EQ(pad->AnalogValue(pad->bindings[ACTION_UP]), 0.0f);
        EXPECT_EQ(pad->ComputeMovementStrength(), 0.0f);
        EXPECT_EQ(pad->GetMenuDirection(false), MENU_NONE);
        EXPECT_FALSE(pad->CaptureBinding(ACTION_BOOST));
    }
}

TEST_F(DiGamepadTest, MovementIsTheUnclampedVectorOfItsFourActions) {
    Ready();
    pad->bindings[ACTION_RIGHT] = {1, kDiAxisBase + 0};
    pad->bindings[ACTION_UP] = {1, kDiAxisBase + 1};
    EXPECT_EQ(pad->ComputeMovementStrength(), 0.0f);
    EXPECT_EQ(pad->ComputeMovementAngle(), -1.0f);
    fake->SetAxis(0, 65535);
    fake->SetAxis(1, 65535);
    pad->Update();
    EXPECT_NEAR(pad->ComputeMovementStrength(), 1.4142135f, 1e-6f);
    EXPECT_NEAR(pad->ComputeMovementAngle(), 0.7853982f, 1e-6f);
    EXPECT_EQ(pad->GetMenuDirection(false), MENU_NONE);  // an exact diagonal is no direction, and no hat is on
    EXPECT_EQ(pad->ComputeFireStrength(nullptr), 0.0f);

    // Aiming uses actions 21 to 24; a button counts fully.
    pad->bindings[ACTION_FIRE_LEFT] = {0, 3};
    fake->SetButton(3, true);
    pad->Update();
    EXPECT_EQ(pad->ComputeFireStrength(nullptr), 1.0f);
    EXPECT_NEAR(pad->ComputeFireAngle(nullptr), 3.1415927f, 1e-6f);
    EXPECT_EQ(pad->GetMenuDirection(true), MENU_LEFT);

    // The stick wins over a hat; without steering the hat decides.
    fake->SetAxis(1, 32767);
    fake->SetHat(0, 18000);
    pad->Update();
    EXPECT_EQ(pad->GetMenuDirection(false), MENU_RIGHT);
    fake->SetAxis(0, 32767);
    pad->Update();
    EXPECT_EQ(pad->GetMenuDirection(false), MENU_DOWN);
}

TEST_F(DiGamepadTest, CaptureBindsTheFirstFreeControlJustPressed) {
    Ready();
    pad->bindings[6] = {0, 5};
    fake->SetButton(5, true);
    fake->SetButton(7, true);
    pad->Update();
    EXPECT_TRUE(pad->CaptureBinding(3));
    EXPECT_EQ(pad->bindings[3], (TBinding{0, 7}));
    // Confirm may share: the first candidate is taken even though action 6 holds it.
    EXPECT_TRUE(pad->CaptureBinding(ACTION_OK));
    EXPECT_EQ(pad->bindings[ACTION_OK], (TBinding{0, 5}));

    // Held buttons are no candidates any more; an axis crossing is, and before any button.
    pad->Update();
    EXPECT_FALSE(pad->CaptureBinding(4));
    fake->SetAxis(1, 0);
    fake->SetButton(9, true);
    pad->Update();
    EXPECT_TRUE(pad->CaptureBinding(4));
    EXPECT_EQ(pad->bindings[4], (TBinding{-1, kDiAxisBase + 1}));

    // Escape cancels and keeps the binding.
    Frame({{DIK_ESCAPE, true}});
    EXPECT_TRUE(pad->CaptureBinding(4));
    EXPECT_EQ(pad->bindings[4], (TBinding{-1, kDiAxisBase + 1}));
    Frame();
    EXPECT_FALSE(pad->CaptureBinding(kActionCount));
}

TEST_F(DiGamepadTest, AnUnpluggedPadKeepsItsStatesAndAnswersNothing) {
    Ready();
    pad->bindings[ACTION_OK] = {0, 1};
    fake->SetButton(1, true);
    pad->Update();
    pad->Update();
    EXPECT_TRUE(pad->ButtonPressed(ACTION_OK));
    fake->attached = false;
    pad->Update();
    EXPECT_FALSE(pad->connected);
    EXPECT_EQ(pad->buttonStates[1], PAD_PRESSED);
    EXPECT_FALSE(pad->ButtonPressed(ACTION_OK));
    EXPECT_FALSE(pad->ButtonReleased(ACTION_OK));
    EXPECT_EQ(pad->GetMovementStrength(), 0.0f);
    fake->attached = true;
    pad->Update();
    EXPECT_TRUE(pad->connected);
    EXPECT_TRUE(pad->ButtonPressed(ACTION_OK));
}

TEST_F(DiGamepadTest, ALostPadLetsGoAtOnceAndIsReacquiredOncePerFrame) {
    Ready();
    fake->SetButton(2, true);
    fake->SetHat(0, 9000);
    fake->SetAxis(0, 65535);
    pad->Update();
    pad->Update();
    ASSERT_EQ(pad->buttonStates[2], PAD_PRESSED);

    fake->failPolls = 3;
    fake->failAcquires = 10;
    const int acquires = fake->acquireCalls;
    pad->Update();
    EXPECT_EQ(pad->buttonStates[2], PAD_JUST_RELEASED);
    EXPECT_EQ(pad->hatDirectionStates[1], PAD_JUST_RELEASED);
    EXPECT_EQ(pad->hats[0].value, -1);
    EXPECT_EQ(pad->hats[0].previous, 9000);
    EXPECT_EQ(pad->axes[0].value, 32767);
    EXPECT_EQ(pad->axes[0].previous, 65535);
    EXPECT_EQ(fake->acquireCalls, acquires + 1);
    pad->Update();
    EXPECT_EQ(pad->buttonStates[2], PAD_RELEASED);
    EXPECT_EQ(fake->acquireCalls, acquires + 2);

    // Back: the next good poll reads the controller again.
    fake->failPolls = 0;
    fake->failAcquires = 0;
    pad->Update();  // acquires
    pad->Update();
    EXPECT_EQ(pad->buttonStates[2], PAD_JUST_PRESSED);

    // A failed state read keeps the last states.
    fake->failStates = 1;
    fake->SetButton(2, false);
    pad->Update();
    EXPECT_EQ(pad->buttonStates[2], PAD_JUST_PRESSED);
}

TEST_F(DiGamepadTest, CodesOutsideTheRangesReadAsUnbound) {
    Ready();
    // A damaged layout file: codes no control has.
    CByteWriter file;
    file.U8(9);
    const std::int32_t codes[] = {128, 999, 1006, 9999, 10016, -7, 5000};
    for (int i = 0; i < kActionCount; ++i) {
        file.I32(i);
        file.I32(codes[i % std::size(codes)]);
        file.I32(i % 2 == 0 ? 1 : 0);
    }
    CByteReader reader(file.Buffer().data(), file.Size());
    pad->ReadLayout(reader);
    ASSERT_EQ(pad->bindings[2].code, 1006);
    for (int b = 0; b < kDiButtonCount; ++b) fake->SetButton(b, true);
    for (int h = 0; h < kDiHatCount; ++h) fake->SetHat(h, 0);
    fake->SetAxis(0, 65535);
    pad->Update();
    for (int action = 0; action < kActionCount; ++action) {
        EXPECT_FALSE(pad->ButtonPressed(action)) << action;
        EXPECT_TRUE(pad->ButtonReleased(action)) << action;
        EXPECT_EQ(pad->AnalogValue(pad->bindings[action]), 0.0f) << action;
    }
}

TEST_F(DiGamepadTest, ItsLocalizedNameIsItsOwnName) {
    Ready();
    CStringWrap* text = pad->GetLocalizedName();
    EXPECT_EQ(pad->name, "Arcade Stick ..");
    EXPECT_EQ(text->text, u"Arcade Stick ..");
    CStringWrap::Destroy(text);
    EXPECT_TRUE(host.localizedKeys.empty());
}

}  // namespace
}  // namespace skerrow::test
