/*
 * Drives the global keyboard and mouse reader through the fake DirectInput hardware. Each test
 * queues key events, wheel motion or failures on the fakes, calls Update (usually through Frame),
 * then reads the per-key state. The states are 0 released, 1 just released, 2 pressed and 3 just
 * pressed, and IsKeyPressed holds for 2 and 3. The tests also cover buffer overflow, lost devices,
 * cooperative flags on Create, Release, failed creation and updates from another thread.
 */
#include "input/KeyboardMouseInput.h"

#include "InputTestSupport.h"

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace skerrow::test {
namespace {

constexpr int W = DIK_W;

// One step of a scripted run: what happens before the reader's update, and the state of the watched
// key after it.
struct TStep {
    // These events are queued on the fake keyboard before the step's update or clear.
    std::vector<std::pair<int, bool>> events;  // key events (code, down)
    int wheel = 0;                             // wheel motion of the mouse
    // When set, ClearKeyStates runs in place of Update, so the queued events stay unread until a
    // later update.
    bool clearInstead = false;                 // the window loses the focus instead of an update
    // This is the watched key's state after the step: 0, 1, 2 or 3 as above.
    int expected = 0;
};

struct TScriptCase {
    const char* name;
    int key;
    std::vector<TStep> steps;
};

class KeyboardMouseInputTest : public KeyboardMouseFixture {};

TEST_F(KeyboardMouseInputTest, KeyStatesStepThroughScriptedFrames) {
    // Two events in one frame settle on just released, and a second down without an up stays at 2.
    // A release read after a clear still gives 1. A wheel value of 120 or −240 presses the
    // matching wheel pseudo-key for the frames it is set. Keyboard events for 255 or for a mouse
    // pseudo-key never press it.
    const std::vector<TScriptCase> cases = {
        {"held then released",
         W,
         {{{{W, true}}, 0, false, 3}, {{}, 0, false, 2}, {{{W, false}}, 0, false, 1}, {{}, 0, false, 0}}},
        {"pressed and released in one frame", W, {{{{W, true}, {W, false}}, 0, false, 1}, {{}, 0, false, 0}}},
        {"cleared while held, then its up event",
         W,
         {{{{W, true}}, 0, false, 3},
          {{}, 0, false, 2},
          {{}, 0, true, 0},
          {{{W, false}}, 0, false, 1},
          {{}, 0, false, 0}}},
        {"pressed twice without release stays pressed",
         W,
         {{{{W, true}}, 0, false, 3}, {{{W, true}}, 0, false, 2}, {{}, 0, false, 2}}},
        {"wheel up two frames",
         KEY_WHEEL_UP,
         {{{}, 120, false, 3}, {{}, 120, false, 2}, {{}, 0, false, 1}, {{}, 0, false, 0}}},
        {"wheel down leaves wheel up alone", KEY_WHEEL_UP, {{{}, -120, false, 0}, {{}, 0, false, 0}}},
        {"wheel down", KEY_WHEEL_DOWN, {{{}, -240, false, 3}, {{}, 0, false, 1}, {{}, 0, false, 0}}},
        {"a keyboard event never presses key 255", 255, {{{{255, true}}, 0, false, 0}, {{}, 0, false, 0}}},
        {"nor a mouse pseudo-key", KEY_MOUSE_LEFT, {{{{KEY_MOUSE_LEFT, true}}, 0, false, 0}}},
    };
    for (const TScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from cleared states, and the extra update moves any leftover 1 or 3 on
        // to 0 or 2.
        gKeyboardMouseInput.ClearKeyStates();
        gKeyboardMouseInput.Update();  // settles anything an earlier case left "just" changed
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const TStep& step = c.steps[i];
            for (const auto& [code, down] : step.events) Keyboard().Key(static_cast<BYTE>(code), down);
            // The wheel is set on every step, so a step with 0 stops it.
            Mouse().wheel = step.wheel;
            if (step.clearInstead) {
                gKeyboardMouseInput.ClearKeyStates();
            } else {
                gKeyboardMouseInput.Update();
            }
            EXPECT_EQ(gKeyboardMouseInput.GetKeyState(c.key), step.expected) << "step " << i;
            EXPECT_EQ(gKeyboardMouseInput.IsKeyPressed(c.key), step.expected >= 2) << "step " << i;
        }
    }
}

// Every code here keeps 255 in its low 8 bits: −1, 511 and −257 (two's complement …FEFF) all
// select key 255. Key 255 stays unpressed even though an event for it was queued, and it stays so
// over three frames.
TEST_F(KeyboardMouseInputTest, TheNoKeyCodesAreNeverPressed) {
    Frame({{255, true}, {W, true}});
    Mouse().wheel = 120;
    for (int i = 0; i < 3; ++i) {
        for (int code : {-1, 255, 511, -257}) {
            EXPECT_FALSE(gKeyboardMouseInput.IsKeyPressed(code)) << code;
            EXPECT_FALSE(gKeyboardMouseInput.IsKeyJustPressed(code)) << code;
            EXPECT_TRUE(gKeyboardMouseInput.IsKeyReleased(code)) << code;
        }
        Frame();
    }
    // Only the low 8 bits select the key.
    Frame({{DIK_D, true}});
    EXPECT_TRUE(gKeyboardMouseInput.IsKeyJustPressed(DIK_D + 256));
    EXPECT_TRUE(gKeyboardMouseInput.IsKeyJustPressed(DIK_D - 256));
}

// The keyboard buffer holds 20 events (see the Create test). One more makes the whole batch
// unusable for that update.
TEST_F(KeyboardMouseInputTest, OverflowAppliesNoEventReadsNoMouseAndLeavesNoKeyDown) {
    Frame({{W, true}, {DIK_A, true}});
    Frame();
    ASSERT_EQ(gKeyboardMouseInput.GetKeyState(W), KEY_PRESSED);
    const int mouseReads = Mouse().stateReads;

    // 21 events: W goes up among them, E goes down and stays down, the wheel turns.
    Keyboard().Up(W);
    Keyboard().Press(DIK_E);
    for (int i = 0; i < 19; ++i) Keyboard().Key(DIK_Q, i % 2 == 0);
    Mouse().wheel = 120;
    gKeyboardMouseInput.Update();

    // Nothing in the batch is applied as such. E and Q read released though their last events were
    // downs, W reads just released, and the untouched A stays pressed. The mouse is not read at
    // all in this update, so the wheel turn shows only on the next frame.
    EXPECT_EQ(gKeyboardMouseInput.GetKeyState(DIK_E), KEY_RELEASED);
    EXPECT_EQ(gKeyboardMouseInput.GetKeyState(DIK_Q), KEY_RELEASED);
    EXPECT_EQ(gKeyboardMouseInput.GetKeyState(W), KEY_JUST_RELEASED);
    EXPECT_EQ(gKeyboardMouseInput.GetKeyState(DIK_A), KEY_PRESSED);
    EXPECT_EQ(Mouse().stateReads, mouseReads);
    EXPECT_EQ(gKeyboardMouseInput.GetKeyState(KEY_WHEEL_UP), KEY_RELEASED);

    // The next frame reads normally: the release settles and the mouse is read.
    Frame();
    EXPECT_EQ(gKeyboardMouseInput.GetKeyState(W), KEY_RELEASED);
    EXPECT_EQ(gKeyboardMouseInput.GetKeyState(KEY_WHEEL_UP), KEY_JUST_PRESSED);
    EXPECT_EQ(gKeyboardMouseInput.GetWheelDelta(), 120);

    // Exactly 20 events fit.
    for (int i = 0; i < 20; ++i) Keyboard().Key(DIK_Q, i % 2 == 0);
    Frame();
    EXPECT_EQ(gKeyboardMouseInput.GetKeyState(DIK_Q), KEY_JUST_RELEASED);
}

TEST_F(KeyboardMouseInputTest, LostKeyboardIsAskedBackOncePerUpdateAndItsKeysStillSettle) {
    Frame({{W, true}, {DIK_S, true}});
    ASSERT_EQ(gKeyboardMouseInput.GetKeyState(W), KEY_JUST_PRESSED);
    // One failed read, then acquires that keep failing, stand for a keyboard the window has lost.
    Keyboard().failReads = 1;
    Keyboard().failAcquires = 100;
    Keyboard().Up(DIK_S);  // lost with the device
    const int acquires = Keyboard().acquireCalls;

    Frame();
    // Each update makes exactly one acquire attempt while the device stays lost.
    EXPECT_EQ(Keyboard().acquireCalls, acquires + 1);
    // The "just" state of the last read lasts one update, failed or not.
    EXPECT_EQ(gKeyboardMouseInput.GetKeyState(W), KEY_PRESSED);
    Frame();
    EXPECT_EQ(Keyboard().acquireCalls, acquires + 2);

    // Once the device comes back, a key that went up while it was lost does not stay down.
    Keyboard().failAcquires = 0;
    // The first frame after a successful acquire reports S's missed release as just released,
    // while W, still held, reads pressed.
    Frame();
    EXPECT_EQ(gKeyboardMouseInput.GetKeyState(W), KEY_PRESSED);
    EXPECT_EQ(gKeyboardMouseInput.GetKeyState(DIK_S), KEY_JUST_RELEASED);
    Frame();
    EXPECT_EQ(gKeyboardMouseInput.GetKeyState(DIK_S), KEY_RELEASED);
}

// A single failed mouse state read with failing acquires leaves the last mouse record in place.
// The left button still reads just pressed and the cursor stays at 5 rather than moving to 50.
TEST_F(KeyboardMouseInputTest, LostMouseIsAskedBackOnceAndKeepsItsLastRecord) {
    Mouse().Button(0, true);
    SetCursorPos(5, 6);
    Frame();
    ASSERT_TRUE(gKeyboardMouseInput.IsLeftButtonJustPressed());
    Mouse().failStates = 1;
    Mouse().failAcquires = 100;
    const int acquires = Mouse().acquireCalls;
    SetCursorPos(50, 60);
    Frame();
    EXPECT_EQ(Mouse().acquireCalls, acquires + 1);
    EXPECT_TRUE(gKeyboardMouseInput.IsLeftButtonJustPressed());
    EXPECT_EQ(gKeyboardMouseInput.GetCursorX(), 5);
    Mouse().failAcquires = 0;
    // Once acquiring succeeds again, two frames later the cursor reads 50 and the held left button
    // has settled to pressed.
    Frame();  // reacquires
    Frame();
    EXPECT_EQ(gKeyboardMouseInput.GetCursorX(), 50);
    EXPECT_EQ(gKeyboardMouseInput.GetKeyState(KEY_MOUSE_LEFT), KEY_PRESSED);
}

TEST_F(KeyboardMouseInputTest, MouseButtonsStepAndGiveJustReleasedOnlyAfterDown) {
    // Each pair is the right button's position, then its expected state. Just released (1) follows
    // only a frame in which the button was down; an up frame from released stays 0.
    const std::vector<std::pair<bool, int>> steps = {{false, 0}, {true, 3}, {true, 2}, {false, 1},
                                                     {false, 0}, {true, 3}, {false, 1}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Mouse().Button(1, steps[i].first);
        Frame();
        EXPECT_EQ(gKeyboardMouseInput.GetKeyState(KEY_MOUSE_RIGHT), steps[i].second) << "step " << i;
    }
    EXPECT_TRUE(gKeyboardMouseInput.IsRightButtonJustReleased());
    EXPECT_TRUE(gKeyboardMouseInput.IsRightButtonReleased());
    EXPECT_TRUE(gKeyboardMouseInput.IsLeftButtonReleased());
}

TEST_F(KeyboardMouseInputTest, MouseRecordAndStateText) {
    SetCursorPos(10, 20);
    Mouse().wheel = 120;
    Mouse().moveX = -3;
    Mouse().moveY = 4;
    Mouse().Button(0, true);
    Frame();
    // The state text lists the cursor, the wheel as z and three buttons by state name, with fields
    // separated by commas.
    EXPECT_STREQ(gKeyboardMouseInput.GetMouseStateText(),
                 "x=10,y=20,z=120,button1=JUST PRESSED,button2=RELEASED,button3=RELEASED");
    EXPECT_EQ(gKeyboardMouseInput.GetMouseMoveX(), -3);
    EXPECT_EQ(gKeyboardMouseInput.GetMouseMoveY(), 4);
    // One wheel step of 120 reads as 1.0 notch.
    EXPECT_FLOAT_EQ(gKeyboardMouseInput.GetWheelNotches(), 1.0f);

    SetCursorPos(13, 16);
    Frame();
    // The cursor delta is measured against the previous frame: 13 − 10 = 3 and 16 − 20 = −4.
    EXPECT_EQ(gKeyboardMouseInput.GetCursorDeltaX(), 3);
    EXPECT_EQ(gKeyboardMouseInput.GetCursorDeltaY(), -4);
    EXPECT_EQ(gKeyboardMouseInput.GetWheelDelta(), 0);
    EXPECT_EQ(gKeyboardMouseInput.GetMouseMoveX(), 0);

    EXPECT_STREQ(CKeyboardMouseInput::GetKeyStateName(1), "JUST RELEASED");
    // Only states 0 to 3 have names; −1 and 4 fall outside and give "UNKNOWN".
    EXPECT_STREQ(CKeyboardMouseInput::GetKeyStateName(-1), "UNKNOWN");
    EXPECT_STREQ(CKeyboardMouseInput::GetKeyStateName(4), "UNKNOWN");
}

TEST_F(KeyboardMouseInputTest, TypedCharacter) {
    struct TCase {
        const char* name;
        std::vector<int> held;  // pressed a frame earlier
        std::vector<int> pressed;
        bool allowSpace;
        char expected;
    };
    // Only keys pressed in this frame can type, so a letter held since the last frame gives 0.
    // Space gives ' ' only when allowed and alone; beside A it yields 'a'. Between Q and X the
    // higher scan code, X, wins. Held Shift gives upper case and the shifted symbol for scan code
    // 40. Ctrl or right Alt makes the result 1.
    const std::vector<TCase> cases = {
        {"space and A", {}, {DIK_SPACE, DIK_A}, true, 'a'},
        {"with left Shift", {DIK_LSHIFT}, {DIK_SPACE, DIK_A}, true, 'A'},
        {"with Ctrl", {DIK_LCONTROL}, {DIK_SPACE, DIK_A}, true, 1},
        {"with right Alt", {DIK_RMENU}, {DIK_A}, true, 1},
        {"space alone", {}, {DIK_SPACE}, true, ' '},
        {"space not allowed", {}, {DIK_SPACE}, false, 0},
        {"highest scan code wins", {}, {DIK_Q, DIK_X}, false, 'x'},
        {"shifted row ends", {DIK_RSHIFT}, {40}, false, '"'},
        {"backslash", {}, {43}, false, '\\'},
        {"Return types nothing", {}, {DIK_RETURN}, false, 0},
        {"held letter types nothing", {DIK_A}, {}, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Held keys go down one frame earlier, so they read pressed rather than just pressed when
        // the character is read.
        for (int code : c.held) Keyboard().Press(static_cast<BYTE>(code));
        Frame();
        for (int code : c.pressed) Keyboard().Press(static_cast<BYTE>(code));
        Frame();
        EXPECT_EQ(gKeyboardMouseInput.GetTypedCharacter(c.allowSpace), c.expected);
        for (int code : c.held) Keyboard().Up(static_cast<BYTE>(code));
        for (int code : c.pressed) Keyboard().Up(static_cast<BYTE>(code));
        // Two frames after the ups bring every key back to released (0) before the next case.
        Frame();
        Frame();
    }
}

TEST_F(KeyboardMouseInputTest, CreateSetsUpBothDevicesWithTheFlagsAsked) {
    TFakeInputHardware& hardware = FakeInputHardware();
    // Create asks for DirectInput version 0x0800 with this module's instance handle. With all
    // flags false both devices get cooperative level 6, which is nonexclusive (2) plus foreground
    // (4).
    EXPECT_EQ(hardware.version, 0x0800u);
    EXPECT_EQ(hardware.instance, GetModuleHandleA(nullptr));
    EXPECT_EQ(hardware.keyboard.cooperativeLevel, 6u);
    EXPECT_EQ(hardware.mouse.cooperativeLevel, 6u);
    EXPECT_EQ(hardware.keyboard.window, host.window);
    EXPECT_EQ(hardware.mouse.window, host.window);
    EXPECT_EQ(hardware.keyboard.format, &c_dfDIKeyboard);
    EXPECT_EQ(hardware.mouse.format, &c_dfDIMouse2);
    // The keyboard is buffered: a 20-event buffer set on the device as a whole (object 0).
    EXPECT_EQ(hardware.keyboard.bufferSize, 20u);
    EXPECT_EQ(hardware.keyboard.bufferSizeHow, DIPH_DEVICE);
    EXPECT_EQ(hardware.keyboard.bufferSizeObj, 0u);
    EXPECT_TRUE(hardware.keyboard.acquired);
    EXPECT_TRUE(hardware.mouse.acquired);
    EXPECT_NE(gKeyboardMouseInput.GetDirectInput(), nullptr);

    struct TFlags {
        bool keyboardExclusive, keyboardBackground, noWindowsKey, mouseExclusive, mouseBackground;
        DWORD keyboard, mouse;
    };
    // The bits are the DirectInput cooperative flags: 1 exclusive, 2 nonexclusive, 4 foreground, 8
    // background, 16 no Windows key. The no-Windows-key bit appears only with exclusive foreground
    // (1|4|16). Background (1|8) or nonexclusive (2|4) drop it even when asked.
    const TFlags rows[] = {
        {true, false, true, false, false, 1 | 4 | 16, 6}, {true, true, true, false, false, 1 | 8, 6},
        {false, false, true, false, false, 2 | 4, 6},     {false, true, false, true, true, 2 | 8, 1 | 8},
        {false, false, false, true, false, 6, 1 | 4},
    };
    for (const TFlags& row : rows) {
        gKeyboardMouseInput.Create(host.window, row.keyboardExclusive, row.keyboardBackground, row.noWindowsKey,
                                   row.mouseExclusive, row.mouseBackground);
        EXPECT_EQ(hardware.keyboard.cooperativeLevel, row.keyboard);
        EXPECT_EQ(hardware.mouse.cooperativeLevel, row.mouse);
        // The devices of the earlier Create are gone.
        EXPECT_EQ(hardware.keyboard.live, 1);
        EXPECT_EQ(hardware.mouse.live, 1);
        EXPECT_EQ(hardware.directInputLive, 1);
    }
}

TEST_F(KeyboardMouseInputTest, ReleaseLetsGoOfEverythingAndQueriesAnswerFalse) {
    Frame({{W, true}});
    const int keyboardUnacquires = Keyboard().unacquireCalls;
    gKeyboardMouseInput.Release();
    // Release unacquires the keyboard once and frees both devices and the DirectInput object.
    EXPECT_EQ(Keyboard().unacquireCalls, keyboardUnacquires + 1);
    EXPECT_EQ(Keyboard().live, 0);
    EXPECT_EQ(Mouse().live, 0);
    EXPECT_EQ(FakeInputHardware().directInputLive, 0);
    EXPECT_EQ(gKeyboardMouseInput.GetDirectInput(), nullptr);

    // Update, Acquire and ClearKeyStates still return after Release. Every query then answers
    // false, even IsKeyReleased, and the cursor reads 0.
    gKeyboardMouseInput.Update();
    gKeyboardMouseInput.Acquire();
    gKeyboardMouseInput.ClearKeyStates();
    EXPECT_FALSE(gKeyboardMouseInput.IsKeyPressed(W));
    EXPECT_FALSE(gKeyboardMouseInput.IsKeyJustPressed(W));
    EXPECT_FALSE(gKeyboardMouseInput.IsKeyReleased(W));
    EXPECT_FALSE(gKeyboardMouseInput.IsKeyJustReleased(W));
    EXPECT_FALSE(gKeyboardMouseInput.IsLeftButtonReleased());
    EXPECT_EQ(gKeyboardMouseInput.GetTypedCharacter(true), 0);
    EXPECT_EQ(gKeyboardMouseInput.GetCursorX(), 0);
}

TEST_F(KeyboardMouseInputTest, AcquireAsksBothDevicesAgain) {
    const int keyboardAcquires = Keyboard().acquireCalls;
    const int mouseAcquires = Mouse().acquireCalls;
    gKeyboardMouseInput.Acquire();
    EXPECT_EQ(Keyboard().acquireCalls, keyboardAcquires + 1);
    EXPECT_EQ(Mouse().acquireCalls, mouseAcquires + 1);
}

TEST_F(KeyboardMouseInputTest, FailedDirectInputLeavesAReaderThatAnswersReleased) {
    // When DirectInput cannot be created, updates read nothing and every key reads released.
    // Unlike after Release, IsKeyReleased answers true here.
    FakeInputHardware().failDirectInputCreate = true;
    gKeyboardMouseInput.Create(host.window, false, false, false, false, false);
    Frame({{W, true}});
    EXPECT_FALSE(gKeyboardMouseInput.IsKeyPressed(W));
    EXPECT_TRUE(gKeyboardMouseInput.IsKeyReleased(W));
    EXPECT_EQ(gKeyboardMouseInput.GetDirectInput(), nullptr);
}

// The loading screen's thread updates the reader while the window procedure clears and acquires it.
TEST_F(KeyboardMouseInputTest, UpdatesOnAnotherThreadInterleaveWithNothing) {
    std::atomic<bool> stop{false};
    std::thread loadingScreen([&] {
        while (!stop.load()) {
            gKeyboardMouseInput.Update();
            gKeyboardMouseInput.IsKeyJustPressed(DIK_SPACE);
        }
    });
    // The main thread flips space and, while the other thread keeps updating, clears states every
    // third pass and acquires every fifth. The last pass, 299, is odd and queues an up, so three
    // frames after the join settle space to released.
    for (int i = 0; i < 300; ++i) {
        Keyboard().Key(DIK_SPACE, i % 2 == 0);
        if (i % 3 == 0) gKeyboardMouseInput.ClearKeyStates();
        if (i % 5 == 0) gKeyboardMouseInput.Acquire();
    }
    stop = true;
    loadingScreen.join();
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(gKeyboardMouseInput.GetKeyState(DIK_SPACE), KEY_RELEASED);
}

}  // namespace
}  // namespace skerrow::test
