#pragma once

// The application side that the input readers ask for, with nothing behind it: no window, no user folder,
// four pad records and poll entries, no localized strings.

#include <filesystem>

#include "input/InputHost.h"
#include "input/XboxGamepadInput.h"

class CFuzzHost final : public IInputHost {
public:
    HWND GetWindowHandle() override { return nullptr; }
    std::filesystem::path GetUserFolder() override { return {}; }
    CXboxGamepadInput& GetGamepadRecord(int userIndex) override { return records[userIndex & 3]; }
    TXInputPollEntry& GetXInputPollEntry(int userIndex) override { return poll[userIndex & 3]; }
    CStringWrap* CreateLocalizedString(const char*) override { return nullptr; }

    CXboxGamepadInput records[4];
    TXInputPollEntry poll[4];
};
