// The settings a test run gives through the environment, read at start-up: SKERROW_RENDER_THREAD chooses
// whether frames draw on a thread of their own, and a setting with a value it does not take, or a start
// option naming a mission that does not exist, stops start-up before a window is made with a message
// naming it, so that the program exits with a failing status.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "SampleRunTest.h"
#include "app/App.h"
#include "app/Multithreading.h"
#include "platform/windows/Win32.h"
#include "platform/windows/WinUser.h"
#include "program/Program.h"

namespace skerrow::test {
namespace {

constexpr const char* kVariables[] = {"SKERROW_FIXED_STEP", "SKERROW_RENDER_THREAD", "SKERROW_CLOSE_AFTER_FRAMES"};

class StartupSettingsTest : public SampleRunTest {
protected:
    void SetUp() override {
        SampleRunTest::SetUp();
        for (const char* name : kVariables) unsetenv(name);
        setenv("SKERROW_CLOSE_AFTER_FRAMES", "3", 1);
    }
    void TearDown() override {
        for (const char* name : kVariables) unsetenv(name);
        ReadFixedStepSetting();
        SampleRunTest::TearDown();
    }

    // The message boxes of a whole run that must stop in start-up.
    static std::vector<HeadlessMessageBox> RefusedRun(const char* commandLine) {
        ResetHeadlessWindows();
        HeadlessWindows().printMessageBoxes = false;
        WinMain(nullptr, nullptr, commandLine, 0);
        EXPECT_FALSE(ReachedMainLoop());
        EXPECT_EQ(HeadlessWindowCount(), 0) << "a window was made";
        return HeadlessMessageBoxes();
    }
};

TEST_F(StartupSettingsTest, AValueASettingDoesNotTakeStopsStartUpNamingIt) {
    struct Case {
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"SKERROW_FIXED_STEP", "2"},          {"SKERROW_FIXED_STEP", "yes"},
        {"SKERROW_FIXED_STEP", " 1"},         {"SKERROW_RENDER_THREAD", "true"},
        {"SKERROW_RENDER_THREAD", "01"},      {"SKERROW_RENDER_THREAD", "-1"},
        {"SKERROW_CLOSE_AFTER_FRAMES", "-5"}, {"SKERROW_CLOSE_AFTER_FRAMES", "ten"},
        {"SKERROW_CLOSE_AFTER_FRAMES", "9x"}, {"SKERROW_CLOSE_AFTER_FRAMES", "99999999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        setenv(c.name, c.value, 1);
        const auto boxes = RefusedRun(nullptr);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(std::string(c.name) + "=\"" + c.value + "\""), std::string::npos) << boxes[0].text;
        // Back to a value it takes, so the next case shows only its own.
        if (std::string(c.name) == "SKERROW_CLOSE_AFTER_FRAMES")
            setenv(c.name, "3", 1);
        else
            unsetenv(c.name);
    }
}

TEST_F(StartupSettingsTest, TheRenderThreadSettingDecidesWhetherFramesDrawOnAThread) {
    struct Case {
        const char* value;  // null: unset
        bool thread;
    };
    for (const Case& c : {Case{"1", true}, Case{"0", false}}) {
        SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
        if (c.value != nullptr)
            setenv("SKERROW_RENDER_THREAD", c.value, 1);
        else
            unsetenv("SKERROW_RENDER_THREAD");
        const std::string seen =
            RunInChild(userData.Path() / "thread.txt", "render thread run", [](std::ofstream& out) {
                if (!StartProgram(nullptr)) return 2;
                out << gApp->multithreadedRendering << gApp->renderThreadState;
                gApp->ResetFrameClocks();
                for (int frame = 0; frame < 3; ++frame) gApp->RunFrame();
                out << RenderThreadExists();
                ShutdownApp();
                return 0;
            });
        EXPECT_EQ(seen, c.thread ? "111" : "000");
    }
}

TEST_F(StartupSettingsTest, AStartMissionThatDoesNotExistStopsStartUpNamingIt) {
    struct Case {
        const char* commandLine;
        const char* name;
    };
    for (const Case& c :
         {Case{"-m nosuch", "nosuch"}, Case{"-x 1 -m", ""}, Case{"-m harbour.msn", "harbour.msn"}}) {
        SCOPED_TRACE(c.commandLine);
        const auto boxes = RefusedRun(c.commandLine);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(std::string("there is no mission \"") + c.name + "\""), std::string::npos)
            << boxes[0].text;
    }
    // A mission that is there starts.
    RunInChild(userData.Path() / "start.txt", "run of harbour", [](std::ofstream&) {
        ResetHeadlessWindows();
        HeadlessWindows().printMessageBoxes = false;
        WinMain(nullptr, nullptr, "-m harbour", 0);
        return ReachedMainLoop() && HeadlessMessageBoxes().empty() ? 0 : 1;
    });
}

}  // namespace
}  // namespace skerrow::test
