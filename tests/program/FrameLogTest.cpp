// The sample data's frames drawn on the render thread and on the main thread: with the fake clock the
// frames are the same frames, so the device sees the same calls either way.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "ProgramFolder.h"
#include "app/App.h"
#include "app/Multithreading.h"
#include "core/RenderThread.h"
#include "platform/d3d/D3D9Headless.h"
#include "platform/windows/Win32.h"
#include "platform/windows/WinUser.h"
#include "program/Program.h"
#include "render/RenderCommand.h"
#include "scene/EngInterface.h"
#include "support/TempDir.h"

namespace skerrow::test {
namespace {

namespace fs = std::filesystem;

// One call as a line of text that holds every field of its record. Objects are told apart by the order
// they first appear in, not by their addresses, which differ from one start-up to the next.
class CallWriter {
public:
    std::string Line(const D3DCallRecord& r) {
        std::string line = DescribeCall(r);
        Add(line, "v", {r.index, r.state, r.value, r.value2});
        line += " o" + Number(r.object) + "," + Number(r.object2);
        for (float f : r.floats) line += " f" + Hex(&f, sizeof f);
        for (int i : r.ints) line += " i" + std::to_string(i);
        const D3DDrawState& d = r.draw;
        Add(line, "d",
            {static_cast<std::uint32_t>(d.type), d.primitiveCount, d.vertexCount, d.startVertex,
             static_cast<std::uint32_t>(d.baseVertexIndex), d.minVertexIndex, d.numVertices, d.startIndex, d.stride,
             d.fvf, d.stream0Offset, static_cast<std::uint32_t>(d.indexFormat)});
        line += " p" + Number(d.declaration) + "," + Number(d.vertexShader) + "," + Number(d.pixelShader) + "," +
                Number(d.stream0) + "," + Number(d.indices) + "," + Number(d.renderTarget);
        for (auto* texture : d.textures) line += " t" + Number(texture);
        line += " vd" + Hex(d.vertexData.data(), d.vertexData.size());
        line += " id" + Hex(d.indexData.data(), d.indexData.size());
        return line;
    }

private:
    static void Add(std::string& line, const char* tag, std::initializer_list<std::uint32_t> values) {
        line += ' ';
        line += tag;
        for (std::uint32_t v : values) line += std::to_string(v) + ",";
    }
    std::string Number(const void* pointer) {
        if (pointer == nullptr) return "0";
        auto [it, added] = numbers_.emplace(pointer, numbers_.size() + 1);
        return std::to_string(it->second);
    }
    static std::string Hex(const void* data, std::size_t size) {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            text += digits[bytes[i] >> 4];
            text += digits[bytes[i] & 15];
        }
        return text;
    }
    std::map<const void*, std::size_t> numbers_;
};

class FrameLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = fs::current_path();
        LinkSampleData();
        setenv("XDG_DATA_HOME", userData.Str().c_str(), 1);
        unsetenv("SKERROW_CLOSE_AFTER_FRAMES");
        ResetHeadlessWindows();
        HeadlessWindows().printMessageBoxes = false;
        ResetHeadlessSettings();
        ASSERT_TRUE(UseSampleGameScriptWithoutMission());
    }
    void TearDown() override {
        DisableTestClock();
        SetRenderThreadSwitch(true);
        UnlinkSampleData();
        fs::current_path(saved_);
        ResetHeadlessWindows();
        ResetHeadlessSettings();
    }

    // Starts the sample data up as the program does, draws `frames` frames of 5 ms on the fake clock and
    // shuts down; the device calls of the frames, one line each. Each run is a process of its own: the
    // script machine's classes are registered once per process.
    std::vector<std::string> RunFrames(bool renderThread, int frames) {
        const fs::path out = userData.Path() / (renderThread ? "threaded.log" : "unthreaded.log");
        const std::string text =
            RunInChild(out, renderThread ? "threaded frames" : "unthreaded frames",
                       [&](std::ofstream& file) { return RunFramesHere(renderThread, frames, file); });
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // In the child: 0 when the frames ran and their calls are written, else the step that failed.
    static int RunFramesHere(bool renderThread, int frames, std::ofstream& file) {
        SetRenderThreadSwitch(renderThread);
        if (!StartProgram(nullptr)) return 2;
        HeadlessDeviceControl* control = ei.pd3dDevice ? HeadlessControl(ei.pd3dDevice) : nullptr;
        if (control == nullptr) return 3;
        // The start-up loading screen ends, and what start-up queued is drawn, before the frames are
        // watched.
        StopLoadingScreen();
        WaitForQueue();
        StopRenderThread();
        control->ClearLog();

        EnableTestClock(0);
        gApp->ResetFrameClocks();
        for (int i = 0; i < frames; ++i) {
            AdvanceTestClock(0.005);
            gApp->RunFrame();
        }
        const bool threadRan = RenderThreadExists();
        WaitForQueue();
        StopRenderThread();
        DisableTestClock();
        const std::vector<D3DCallRecord> log = control->TakeLog();
        ShutdownApp();
        if (threadRan != renderThread) return 4;

        CallWriter writer;
        for (const D3DCallRecord& r : log) file << writer.Line(r) << '\n';
        return file ? 0 : 5;
    }

    // Real time passes for the render thread; the fake clock belongs to this thread only.
    static void WaitForQueue() {
        while (QueuedCommandCount() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    TempDir userData;

private:
    fs::path saved_;
};

TEST_F(FrameLogTest, TwentySampleFramesGiveOneCallLogWithTheRenderThreadOnAndOff) {
    const std::vector<std::string> threaded = RunFrames(true, 20);
    const std::vector<std::string> unthreaded = RunFrames(false, 20);
    ASSERT_FALSE(threaded.empty());
    EXPECT_EQ(std::count_if(threaded.begin(), threaded.end(),
                            [](const std::string& line) { return line.rfind("Present", 0) == 0; }),
              20);
    EXPECT_EQ(threaded.size(), unthreaded.size());
    for (std::size_t i = 0; i < threaded.size() && i < unthreaded.size(); ++i)
        ASSERT_EQ(threaded[i], unthreaded[i]) << "call " << i;
}

}  // namespace
}  // namespace skerrow::test
