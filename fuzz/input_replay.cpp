// Feeds arbitrary bytes to the input replay reader, then hands the events of the first frames to the fake
// keyboard, mouse, cursor and pads. A text is either refused with a line number or read into events whose
// numbers all lie within their bounds and whose frames never fall.

#include "platform/input/FakeInput.h"
#include "platform/input/InputReplay.h"
#include "platform/input/XInput.h"
#include "platform/windows/WinUser.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Frames delivered per input; enough to reach the events a short text names.
constexpr std::int32_t kFrames = 64;

bool InBounds(const TReplayEvent& e) {
    switch (e.kind) {
        case TReplayEvent::EKind::Key:
            return e.index >= 0 && e.index <= 255;
        case TReplayEvent::EKind::Button:
            return e.index >= 0 && e.index <= 2;
        case TReplayEvent::EKind::Mouse:
            return true;
        case TReplayEvent::EKind::Pad:
            return e.index >= 0 && e.index <= 3 && e.padButton >= 0 && e.padButton < kReplayPadButtons;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<TReplayEvent> events;
    std::string error;
    if (!ParseInputReplay(text, "fuzz.txt", events, error)) {
        if (error.rfind("fuzz.txt:", 0) != 0) std::abort();
        return 0;
    }
    std::int32_t last = 0;
    for (const TReplayEvent& e : events) {
        if (e.frame < last || !InBounds(e)) std::abort();
        last = e.frame;
    }
    ResetFakeInputHardware();
    ResetFakeXInputPads();
    CInputReplay replay(std::move(events));
    replay.PlugInPads();
    for (std::int32_t frame = 0; frame <= kFrames; ++frame) replay.DeliverThrough(frame);
    XINPUT_STATE state{};
    for (DWORD pad = 0; pad < XUSER_MAX_COUNT; ++pad) XInputGetState(pad, &state);
    return 0;
}
