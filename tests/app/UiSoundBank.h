#pragma once

// The application's sound engine started on settings and a sound bank "ui" that a test writes, in a folder of
// its own, and shut down as the object goes, also after a failed check: its cues may point at callbacks of the
// test, which must outlive it.

#include <string>

#include "platform/sound/XACT3StandIn.h"
#include "sound/ZelmSoundEngine.h"
#include "support/TempDir.h"

namespace skerrow::test {

class UiSoundBank {
public:
    UiSoundBank(const std::string& settings, const std::string& bank) {
        folder_.Write("xactp1.xgs", settings);
        folder_.Write("ui.xsb", bank);
        folder_.Write("ui.xwb", "xwb 1\nprepare ok\n");
        xact_standin::Reset();
        ZelmSoundEngine& sound = TheSoundEngine();
        started_ = sound.Init(folder_.Str(), "xactp1", nullptr, 0) == 0 &&
                   sound.LoadSoundBank(folder_.Str(), "ui", nullptr, 0) == 0;
    }
    ~UiSoundBank() {
        TheSoundEngine().Destroy();
        xact_standin::Reset();
    }
    UiSoundBank(const UiSoundBank&) = delete;
    UiSoundBank& operator=(const UiSoundBank&) = delete;

    // Whether the engine and the bank loaded.
    bool Started() const { return started_; }

private:
    TempDir folder_;
    bool started_ = false;
};

}  // namespace skerrow::test
