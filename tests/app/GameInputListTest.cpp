#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "app/App.h"
#include "input/InputHost.h"
#include "input/XboxGamepadInput.h"
#include "platform/input/XInput.h"
#include "support/TempDir.h"
#include "text/StringWrap.h"

namespace skerrow::test {
namespace {

class ListInputHost final : public IInputHost {
public:
    HWND GetWindowHandle() override { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x5150)); }
    std::filesystem::path GetUserFolder() override { return folder.Path(); }
    CXboxGamepadInput& GetGamepadRecord(int userIndex) override { return records[userIndex & 3]; }
    TXInputPollEntry& GetXInputPollEntry(int userIndex) override { return poll[userIndex & 3]; }
    CStringWrap* CreateLocalizedString(const char*) override { return CStringWrap::Create(u"key"); }

    TempDir folder;
    CXboxGamepadInput records[4];
    TXInputPollEntry poll[4];
};

TEST(GameInputList, TheLoadingScreenSeesNoDevicesOrAllOfThem) {
    ResetFakeXInputPads();
    for (DWORD pad : {0u, 1u, 2u}) FakeXInputPad(pad).PlugIn();
    ListInputHost host;
    CApp app;
    app.inputHost = &host;

    // The loading screen reads the list on its own thread while start-up makes the devices.
    std::atomic<bool> stop{false};
    std::set<std::size_t> seen;
    bool nullSeen = false;
    std::thread reader([&] {
        while (!stop) {
            const std::size_t n = app.GameInputCount();
            seen.insert(n);
            for (std::size_t i = 0; i < n; ++i) nullSeen = nullSeen || app.GameInputAt(i) == nullptr;
        }
    });
    app.CreateGameInputDevices();
    stop = true;
    reader.join();

    const std::size_t made = app.GameInputCount();
    EXPECT_EQ(made, 4u);  // the keyboard and mouse, then the three pads
    for (std::size_t n : seen) EXPECT_TRUE(n == 0 || n == made) << n;
    EXPECT_FALSE(nullSeen);
    EXPECT_EQ(app.GameInputAt(made), nullptr);
    ResetFakeXInputPads();
}

// A menu script asks whether a pad is connected while the loading screen's thread polls the pads and
// refills the records.
TEST(GameInputList, PadRecordsReadWhileAnotherThreadPolls) {
    ResetFakeXInputPads();
    CApp app;
    std::atomic<bool> stop{false};
    std::thread poller([&] {
        for (int i = 0; !stop; ++i) {
            {
                std::lock_guard<std::mutex> hold(FakeXInputPadLock());
                if (i % 2 == 0)
                    FakeXInputPad(0).PlugIn();
                else
                    FakeXInputPad(0).Unplug();
            }
            app.UpdateControllers();
        }
    });
    // The thread checker reports the race these reads had with the poll.
    for (int i = 0; i < 2000; ++i) static_cast<void>(app.IsControllerConnected(0));
    stop = true;
    poller.join();

    {
        std::lock_guard<std::mutex> hold(FakeXInputPadLock());
        FakeXInputPad(0).PlugIn();
    }
    app.UpdateControllers();
    EXPECT_TRUE(app.IsControllerConnected(0));
    EXPECT_FALSE(app.IsControllerConnected(1));
    ResetFakeXInputPads();
}

}  // namespace
}  // namespace skerrow::test
