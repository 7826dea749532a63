// The sample data played by replayed input on the fixed step: each event reaches the frame it names
// before the frame's input phase. A replay file that does not read stops start-up with its name and the
// line, before the first frame.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "ChildProcess.h"
#include "SampleRunTest.h"
#include "app/App.h"
#include "input/KeyboardMouseInput.h"
#include "platform/d3d/D3D9Headless.h"
#include "platform/windows/Win32.h"
#include "platform/windows/WinUser.h"
#include "program/Program.h"
#include "support/TempDir.h"

namespace skerrow::test {
namespace {

namespace fs = std::filesystem;

// Each test points SKERROW_INPUT_SCRIPT at its own file, and TearDown clears it so later tests in
// the process start without a replay.
class ReplayRunTest : public SampleRunTest {
protected:
    void TearDown() override {
        unsetenv("SKERROW_INPUT_SCRIPT");
        SampleRunTest::TearDown();
    }

    // Each call overwrites the same replay.txt in the user data folder and returns its path, which
    // the tests set as the variable and look for in the error box.
    std::string WriteReplay(const std::string& text) {
        const std::string path = (userData.Path() / "replay.txt").string();
        std::ofstream(path) << text;
        return path;
    }
};

// What the frame's input phase made of the devices.
struct FrameInput {
    // Filled in the order each frame's output line is written: the three states of key 28, then
    // the cursor, the left button and the first pad's A.
    bool justPressed = false, held = false, justReleased = false;
    int cursorX = 0, cursorY = 0, mouseLB = 0, padA = 0;
};

TEST_F(ReplayRunTest, EachEventReachesTheInputPhaseOfItsFrame) {
    const std::string replay = WriteReplay(
        "# the keys, the mouse and a pad of a short run\n"
        "2 mouse 10 20\n"
        "5 mouse 640 360\n"
        "\n"
        "10 key 28 down\n"
        "12 key 28 up\n"
        "15 button 0 down\n"
        "20 pad 0 0 down\n");
    setenv("SKERROW_INPUT_SCRIPT", replay.c_str(), 1);
    setenv("SKERROW_CLOSE_AFTER_FRAMES", "22", 1);
    // The lambda's writes to `out` become `text`, parsed below; any status other than 0 marks
    // where the run stopped.
    const std::string text = RunInChild(userData.Path() / "frames.txt", "replay run", [](std::ofstream& out) {
        // On the fixed step the mouse buttons' quiet time after the activation passes in frames.
        setenv("SKERROW_FIXED_STEP", "1", 1);
        ReadFixedStepSetting();
        if (!StartProgram("-m harbour")) return 2;
        gApp->ResetFrameClocks();
        int frame = 0;
        // Every pending message is handled before one frame runs, so a frame counts only when the
        // queue is empty; the quit after the 22 frames asked for ends the loop.
        for (;;) {
            MSG msg{};
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) break;
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
                continue;
            }
            ++frame;
            // A window that is no longer active full screen ends the run with status 3 instead of
            // running a frame.
            if (!gApp->fullScreenActive) return 3;
            gApp->RunFrame();
            out << frame << ' ' << gKeyboardMouseInput.IsKeyJustPressed(28) << ' '
                << gKeyboardMouseInput.IsKeyPressed(28) << ' ' << gKeyboardMouseInput.IsKeyJustReleased(28) << ' '
                << gApp->cursorX << ' ' << gApp->cursorY << ' ' << gApp->mouseLB << ' ' << gApp->padRecords[0].xboxA
                << '\n';
        }
        ShutdownApp();
        return 0;
    });
    std::map<int, FrameInput> frames;
    std::istringstream in(text);
    // Reading stops at the end of the text or at the first line that is not a frame number.
    for (int frame; in >> frame;) {
        FrameInput f;
        in >> f.justPressed >> f.held >> f.justReleased >> f.cursorX >> f.cursorY >> f.mouseLB >> f.padA;
        frames[frame] = f;
    }
    // One record per frame run, so 22 shows that the loop neither stopped early nor ran on.
    ASSERT_EQ(frames.size(), 22u) << text;

    struct Row {
        int frame;
        bool justPressed, held, justReleased;
        int cursorX, cursorY, mouseLB, padA;
    };
    // Traced from the replay: "10 key 28 down" is just pressed and held on frame 10, only held on
    // 11, and "12 key 28 up" is just released on 12; the mouse's left button reads -1 before its
    // press, 2 on frame 15 and 1 after; pad A reads 2 on frame 20, then 1.
    const Row rows[] = {
        {2, false, false, false, 10, 20, -1, 0},   {4, false, false, false, 10, 20, -1, 0},
        {5, false, false, false, 640, 360, -1, 0}, {9, false, false, false, 640, 360, -1, 0},
        {10, true, true, false, 640, 360, -1, 0},  {11, false, true, false, 640, 360, -1, 0},
        {12, false, false, true, 640, 360, -1, 0}, {13, false, false, false, 640, 360, -1, 0},
        {15, false, false, false, 640, 360, 2, 0}, {16, false, false, false, 640, 360, 1, 0},
        {19, false, false, false, 640, 360, 1, 0}, {20, false, false, false, 640, 360, 1, 2},
        {21, false, false, false, 640, 360, 1, 1},
    };
    for (const Row& r : rows) {
        const FrameInput& f = frames[r.frame];
        EXPECT_EQ(f.justPressed, r.justPressed) << "frame " << r.frame;
        EXPECT_EQ(f.held, r.held) << "frame " << r.frame;
        EXPECT_EQ(f.justReleased, r.justReleased) << "frame " << r.frame;
        EXPECT_EQ(f.cursorX, r.cursorX) << "frame " << r.frame;
        EXPECT_EQ(f.cursorY, r.cursorY) << "frame " << r.frame;
        EXPECT_EQ(f.mouseLB, r.mouseLB) << "frame " << r.frame;
        EXPECT_EQ(f.padA, r.padA) << "frame " << r.frame;
    }
}

TEST_F(ReplayRunTest, AFileThatDoesNotReadStopsStartUpNamingItsLine) {
    struct Case {
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"x key 1 down\n", 1}, {"# keys\n5 key 300 down\n", 2},   {"5 key 1 sideways\n", 1}, {"5 pad 4 0 down\n", 1},
        {"\n\n5 jump\n", 3},   {"9 key 1 down\n8 key 1 up\n", 2},
    };
    for (const Case& c : cases) {
        const std::string replay = WriteReplay(c.text);
        setenv("SKERROW_INPUT_SCRIPT", replay.c_str(), 1);
        // The headless windows are reset before each case, so its box count starts from zero.
        ResetHeadlessWindows();
        HeadlessWindows().printMessageBoxes = false;
        WinMain(nullptr, nullptr, nullptr, 0);
        // The program's exit status follows this: 1.
        EXPECT_FALSE(ReachedMainLoop()) << c.text;
        // No quit was posted, so start-up stopped before any window was made.
        EXPECT_FALSE(HeadlessQuitPosted(nullptr)) << "a window was made for " << c.text;
        const auto boxes = HeadlessMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << c.text;
        // The box names the file and the line on a line of its own, as "\n<path>:2: " for the
        // second case.
        EXPECT_NE(boxes[0].text.find("\n" + replay + ":" + std::to_string(c.line) + ": "), std::string::npos)
            << boxes[0].text;
    }
    // A file that is not there, and a folder, stop it the same way.
    for (const std::string& path : {(userData.Path() / "none.txt").string(), userData.Str()}) {
        setenv("SKERROW_INPUT_SCRIPT", path.c_str(), 1);
        ResetHeadlessWindows();
        HeadlessWindows().printMessageBoxes = false;
        WinMain(nullptr, nullptr, nullptr, 0);
        EXPECT_FALSE(ReachedMainLoop()) << path;
        const auto boxes = HeadlessMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << path;
        EXPECT_NE(boxes[0].text.find("\n" + path + ": "), std::string::npos) << boxes[0].text;
    }
}

}  // namespace
}  // namespace skerrow::test
