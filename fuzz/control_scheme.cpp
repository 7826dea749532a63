// Controls schemes from untrusted text: any command, key or button name, any value type, any syntax.
// A scheme either applies or is refused; a syntax error is the reader's exception and names the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Exceptions.h"
#include "input/ControlScheme.h"
#include "input/InputHost.h"
#include "input/XboxGamepadInput.h"

namespace {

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the player (4 and up are refused); the rest is the scheme's text.
    if (size == 0) return 0;
    const int player = static_cast<signed char>(data[0]) % 6;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    CFuzzHost host;
    try {
        ApplyControlScheme(host, text.c_str(), "fuzz.cntrl", player);
    } catch (const CConfigParseError& error) {
        if (error.fileName != "fuzz.cntrl") std::abort();
    }
    return 0;
}
