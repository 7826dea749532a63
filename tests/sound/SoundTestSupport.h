#pragma once

// The sound tests' world: bank files written to a temporary folder, an engine whose waits run on a
// clock the test owns (sleeping moves it and the stand-in's cue clock together), and an actor double
// that counts its references.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/sound/XACT3StandIn.h"
#include "platform/windows/Com.h"
#include "sound/ISoundActor.h"
#include "sound/ZelmSoundEngine.h"
#include "support/TempDir.h"

namespace soundtest {

inline constexpr std::string_view kSettings =
    "xgs 1\n"
    "channels 2\n"
    "variable SpeedOfSound 343.5\n"
    "category Sounds\n"
    "category UISounds\n"
    "category Voices\n"
    "category Music\n"
    "category ComicsMusic\n";

inline constexpr std::string_view kUiBank =
    "xsb 1\n"
    "# menu cues\n"
    "cue MenuMove UISounds 0.5\n"
    "cue MenuSelect UISounds 0.3\n"
    "cue a:b UISounds 1\n"
    "cue Theme Music loop release 2\n";

inline constexpr std::string_view kPlayerBank =
    "xsb 1\n"
    "cue Fire Sounds 0.5 var RPM 0\n"
    "cue Engine Sounds loop release 0.5 var RPM 0\n"
    "cue Speech Voices 3\n";

inline constexpr std::string_view kWaveBank = "xwb 1\nprepare ok\n";
inline constexpr std::string_view kFailingWaveBank = "xwb 1\nprepare fail\n";

// An actor that counts references and the handles it was told to drop.
class CountingActor : public ISoundActor {
public:
    void AddRef() override { ++refs; }
    void Release() override { --refs; }
    void RemoveAttachedSound(int cueHandle) override { removed.push_back(cueHandle); }
    D3DXVECTOR3 GetSoundPosition() const override { return position; }

    int refs = 1;
    std::vector<int> removed;
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
};

class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override {
        xact_standin::Reset();
        com_standin::SetInitializeFails(false);
        engine.SetWaitServices({[this] { return waitClock; },
                                [this](DWORD ms) {
                                    waitClock += ms / 1000.0;
                                    xact_standin::AdvanceClock(ms / 1000.0);
                                    ++sleeps;
                                }});
        dir.Write("xactp1.xgs", kSettings);
        dir.Write("ui.xsb", kUiBank);
        dir.Write("player.xsb", kPlayerBank);
        dir.Write("ui.xwb", kWaveBank);
    }
    void TearDown() override {
        engine.Destroy();
        xact_standin::Reset();
        com_standin::SetInitializeFails(false);
    }

    // The folder in the engine's own spelling: Windows separators.
    std::string Dir() const {
        std::string d = dir.Str();
        for (char& c : d)
            if (c == '/') c = '\\';
        return d;
    }

    std::int32_t Init() { return engine.Init(Dir(), "xactp1", nullptr, 0); }
    std::int32_t InitWith(std::string_view settings) {
        auto buffer = std::make_unique<std::uint8_t[]>(settings.size());
        std::copy(settings.begin(), settings.end(), buffer.get());
        return engine.Init(Dir(), "xactp1", std::move(buffer), static_cast<DWORD>(settings.size()));
    }
    std::int32_t Load(const char* name) { return engine.LoadSoundBank(Dir(), name, nullptr, 0); }
    // Init and the two sound banks; fails the test on any error.
    void Start() {
        ASSERT_EQ(Init(), 0);
        ASSERT_EQ(Load("ui"), 0);
        ASSERT_EQ(Load("player"), 1);
    }
    // Moves the cue clock and runs one frame's update and name clearing.
    void Frame(double seconds = 0.0) {
        xact_standin::AdvanceClock(seconds);
        engine.Update();
        engine.ClearStartedCueNames();
    }
    float Variable(std::int32_t handle, const char* name) { return engine.GetCueVariableByName(handle, name); }

    skerrow::test::TempDir dir;
    ZelmSoundEngine engine;
    double waitClock = 100.0;
    int sleeps = 0;
};

}  // namespace soundtest
