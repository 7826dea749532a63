// The input replay: its lines read into events or are refused with their line number; a file that is not
// there or not a file is refused; the message queue's empty polls hand each frame's events to the fake
// keyboard, mouse, cursor and pads.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/input/FakeInput.h"
#include "platform/input/InputReplay.h"
#include "platform/input/XInput.h"
#include "platform/windows/WinUser.h"
#include "support/TempDir.h"

namespace {

using skerrow::test::TempDir;

using EKind = TReplayEvent::EKind;

// Builds an expected event in the aggregate's field order: frame, kind, key code or pad, pad
// button, down flag, then x and y. Fields a kind does not use are 0, so whole vectors compare with
// ==.
TReplayEvent Key(std::int32_t frame, std::int32_t code, bool down) { return {frame, EKind::Key, code, 0, down, 0, 0}; }
TReplayEvent Mouse(std::int32_t frame, std::int32_t x, std::int32_t y) {
    return {frame, EKind::Mouse, 0, 0, false, x, y};
}
TReplayEvent Pad(std::int32_t frame, std::int32_t pad, std::int32_t button, bool down) {
    return {frame, EKind::Pad, pad, button, down, 0, 0};
}

TEST(InputReplay, LinesReadIntoEventsInFileOrder) {
    // The text mixes in a comment line, a blank line, a CRLF ending, leading spaces and a tab,
    // trailing blanks, an indented comment and a comment after the words. It also uses both ends
    // of the frame range and ends on a line with no line feed.
    const std::string text =
        "# a comment\n"
        "\n"
        "0 mouse -5 2147483647\r\n"
        "  10\tkey 28 down   \n"
        "10 button 2 down\n"
        "   # an indented comment\n"
        "12 key 28 up # let go\n"
        "12 pad 3 11 up\n"
        "2147483647 pad 0 0 down";
    std::vector<TReplayEvent> events;
    std::string error;
    ASSERT_TRUE(ParseInputReplay(text, "r.txt", events, error)) << error;
    // Comment and blank lines give no events. Frames may repeat (10 and 10, 12 and 12); they only
    // must not go down. The button event has no helper, so it is spelled out in full.
    const std::vector<TReplayEvent> expected = {
        Mouse(0, -5, 2147483647), Key(10, 28, true),     {10, EKind::Button, 2, 0, true, 0, 0},
        Key(12, 28, false),       Pad(12, 3, 11, false), Pad(2147483647, 0, 0, true),
    };
    EXPECT_EQ(events, expected);
}

TEST(InputReplay, ABadLineIsRefusedWithItsLineNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"x key 1 down", "r.txt:1: the frame must be a number from 0 to 2147483647, not \"x\""},
        {"5 key 300 down", "r.txt:1: a key code must be a number from 0 to 255, not \"300\""},
        {"5 key 1 sideways", "r.txt:1: expected \"down\" or \"up\", not \"sideways\""},
        {"5 pad 4 0 down", "r.txt:1: a pad must be a number from 0 to 3, not \"4\""},
        {"5 jump", "r.txt:1: unknown event \"jump\""},
        {"# first\n9 key 1 down\n\n8 key 1 up", "r.txt:4: frame 8 comes after frame 9 of an earlier line"},
        {"-1 key 1 down", "r.txt:1: the frame must be"},
        {"2147483648 key 1 down", "r.txt:1: the frame must be"},
        {"99999999999999999999 key 1 down", "r.txt:1: the frame must be"},
        {"5 key +1 down", "r.txt:1: a key code must be"},
        {"5 key 0x1c down", "r.txt:1: a key code must be"},
        {"5 key 1", "r.txt:1: expected \"<frame> key <0-255> down|up\""},
        {"5 key 1 down now", "r.txt:1: expected \"<frame> key <0-255> down|up\""},
        {"5 button 3 down", "r.txt:1: a mouse button must be a number from 0 to 2"},
        {"5 pad 0 12 down", "r.txt:1: a pad button must be a number from 0 to 11"},
        {"5 mouse 1", "r.txt:1: expected \"<frame> mouse <x> <y>\""},
        {"5 mouse 2147483648 0", "r.txt:1: x must be"},
        {"5 mouse 0 -2147483649", "r.txt:1: y must be"},
        {"5", "r.txt:1: expected an event after the frame"},
        {"5 KEY 1 down", "r.txt:1: unknown event \"KEY\""},
        {"1 key 1 down\n2 key 1 up\n3 key 1 down#", "r.txt:3: expected \"down\" or \"up\", not \"down#\""},
    };
    for (const Case& c : cases) {
        std::vector<TReplayEvent> events;
        std::string error;
        EXPECT_FALSE(ParseInputReplay(c.text, "r.txt", events, error)) << c.text;
        // rfind(c.error, 0) == 0 holds only when the message starts with the expected text, so the
        // shorter entries check just the line and the start of the message.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << "\n" << error;
    }
}

TEST(InputReplay, OnlyARegularFileThatReadsIsTaken) {
    TempDir dir;
    const std::string good = (dir.Path() / "good.txt").string();
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(good) << "3 key 1 down\n";
    std::vector<TReplayEvent> events;
    std::string error;
    EXPECT_TRUE(ReadInputReplayFile(good, events, error)) << error;
    EXPECT_EQ(events, std::vector<TReplayEvent>{Key(3, 1, true)});

    const std::string bad = (dir.Path() / "bad.txt").string();
    std::ofstream(bad) << "3 key 1 down\n4 key 1 sideways\n";
    EXPECT_FALSE(ReadInputReplayFile(bad, events, error));
    // The message begins with the path that was passed in, and the line number is that of the
    // first bad line.
    EXPECT_EQ(error, bad + ":2: expected \"down\" or \"up\", not \"sideways\"");

    const std::string missing = (dir.Path() / "missing.txt").string();
    EXPECT_FALSE(ReadInputReplayFile(missing, events, error));
    EXPECT_EQ(error, missing + ": cannot be found");
    // A directory exists but is refused with its own message, which keeps it apart from a path
    // that is not there.
    EXPECT_FALSE(ReadInputReplayFile(dir.Str(), events, error));
    EXPECT_EQ(error, dir.Str() + ": is not a regular file");
}

// Each test starts from reset fake windows, keyboard, mouse and pads, a cursor at 0,0 and one
// window, whose empty polls the replay counts as frames.
class InputReplayDelivery : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessWindows();
        ResetFakeInputHardware();
        ResetFakeXInputPads();
        SetCursorPos(0, 0);
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "replay";
        RegisterClassExA(&wc);
        window = CreateWindowExA(0, "replay", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        // Removing the replay and the variable keeps a script installed or named by one test from
        // feeding events into the next.
        InstallInputReplay(nullptr);
        unsetenv("SKERROW_INPUT_SCRIPT");
        ResetHeadlessWindows();
        ResetFakeInputHardware();
        ResetFakeXInputPads();
    }
    static void Install(const char* text) {
        std::vector<TReplayEvent> events;
        std::string error;
        ASSERT_TRUE(ParseInputReplay(text, "r.txt", events, error)) << error;
        auto replay = std::make_unique<CInputReplay>(std::move(events));
        // Pads are plugged in before the replay is installed, so pads named in the script already
        // read as connected before the first frame.
        replay->PlugInPads();
        InstallInputReplay(std::move(replay));
    }
    // Polls until the queue was found empty once: one frame.
    static void Frame() {
        // Each taken message is dispatched. The loop stops at the first empty poll, and that poll
        // is the one that hands over the next frame's events.
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    static bool KeyDown(int code) {
        // The fake hardware is read under its own lock. code indexes keyboard.down directly, so it
        // must be a key code in the parser's 0-255 range.
        std::lock_guard lock(FakeInputHardware().lock);
        return FakeInputHardware().keyboard.down[code] != 0;
    }

    HWND window = nullptr;
};

TEST_F(InputReplayDelivery, EachFramesEventsArriveAtItsEmptyPoll) {
    // The Nth empty poll delivers every event whose frame is at most N, so frame 0 comes with the
    // first poll. The key pressed at frame 2 shows only after the second.
    Install(
        "0 mouse 7 8\n2 key 28 down\n2 button 1 down\n3 key 28 up\n3 mouse 10 4\n4 pad 2 0 down\n4 pad 2 7 down\n"
        "5 pad 2 0 up\n");
    // Pads the replay names are there from the start; others are not.
    EXPECT_TRUE(FakeXInputPad(2).connected);
    EXPECT_FALSE(FakeXInputPad(0).connected);
    POINT cursor{};

    Frame();  // 1: frame 0's events come with it
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 7);
    EXPECT_EQ(cursor.y, 8);
    EXPECT_FALSE(KeyDown(28));

    Frame();  // 2
    EXPECT_TRUE(KeyDown(28));
    EXPECT_NE(FakeInputHardware().mouse.buttons[1], 0);

    Frame();  // 3
    EXPECT_FALSE(KeyDown(28));
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 10);
    EXPECT_EQ(cursor.y, 4);
    // The mouse reports the way the cursor went, from the start.
    EXPECT_EQ(FakeInputHardware().mouse.moveX, 10);
    EXPECT_EQ(FakeInputHardware().mouse.moveY, 4);

    Frame();  // 4
    // Pad button 0 reads back as the A button, and pad button 7 reads back as a fully pressed
    // right trigger.
    XINPUT_STATE state{};
    ASSERT_EQ(XInputGetState(2, &state), ERROR_SUCCESS);
    EXPECT_EQ(state.Gamepad.wButtons, XINPUT_GAMEPAD_A);
    EXPECT_EQ(state.Gamepad.bRightTrigger, 255);
    Frame();  // 5
    ASSERT_EQ(XInputGetState(2, &state), ERROR_SUCCESS);
    // Releasing button 0 at frame 5 clears A. The trigger stays at 255 because button 7 was never
    // let go.
    EXPECT_EQ(state.Gamepad.wButtons, 0);
    EXPECT_EQ(state.Gamepad.bRightTrigger, 255);
}

TEST_F(InputReplayDelivery, PollsThatTakeAMessageAreNoFramesAndANewWindowCountsAfresh) {
    Install("2 key 5 down\n");
    // The posted message makes the first poll non-empty, so that poll counts as no frame.
    ASSERT_TRUE(PostMessageA(window, WM_USER, 0, 0));
    Frame();  // the message, then the first empty poll
    // Only one empty poll has happened so far, frame 1, and the key belongs to frame 2.
    EXPECT_FALSE(KeyDown(5));
    // A window made now starts the count again: its first empty poll is frame 1.
    DestroyWindow(window);
    window = CreateWindowExA(0, "replay", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    Frame();
    EXPECT_FALSE(KeyDown(5));
    Frame();
    // The new window's second empty poll is frame 2, which carries the key.
    EXPECT_TRUE(KeyDown(5));
}

TEST_F(InputReplayDelivery, TheVariableNamesTheFileAndWithoutItNothingIsInstalled) {
    unsetenv("SKERROW_INPUT_SCRIPT");
    std::string error;
    // With the variable unset, starting succeeds and installs nothing.
    EXPECT_TRUE(StartInputReplayFromEnvironment(error));
    EXPECT_FALSE(InputReplayInstalled());

    TempDir dir;
    const std::string bad = (dir.Path() / "bad.txt").string();
    // The frame goes down from 1 to 0, so the file is refused on its second line.
    std::ofstream(bad) << "1 pad 0 0 down\n0 key 1 down\n";
    setenv("SKERROW_INPUT_SCRIPT", bad.c_str(), 1);
    EXPECT_FALSE(StartInputReplayFromEnvironment(error));
    EXPECT_EQ(error, bad + ":2: frame 0 comes after frame 1 of an earlier line");
    EXPECT_FALSE(InputReplayInstalled());
    // A refused file leaves pad 0 disconnected, even though the file names it.
    EXPECT_FALSE(FakeXInputPad(0).connected) << "a refused file plugged a pad in";

    // Opening the same path again truncates it, so the variable now names a one-line file that
    // reads.
    std::ofstream(bad) << "1 pad 0 0 down\n";
    EXPECT_TRUE(StartInputReplayFromEnvironment(error)) << error;
    EXPECT_TRUE(InputReplayInstalled());
    EXPECT_TRUE(FakeXInputPad(0).connected);
}

}  // namespace
