// Stored control layouts from untrusted bytes: the binding file as the keyboard and a DirectInput pad
// read it and the layout-number file as an XInput pad reads it. What a device then writes must read back
// to the same bindings.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/ByteStream.h"
#include "input/GameInputDiGamepad.h"
#include "input/GameInputKeyboard.h"
#include "input/GameInputXbox.h"
#include "input/LayoutFile.h"
#include "input_fuzz_host.h"

namespace {

template <class Device, class... Args>
void ReadAndRoundTrip(CFuzzHost& host, const std::uint8_t* data, std::size_t size, Args... args) {
    Device device(host, args...);
    device.AdoptDefaults();
    CByteReader reader(data, size);
    device.ReadLayout(reader);
    for (int action = -1; action <= kActionCount; ++action) {
        device.IsActionPressed(action);
        device.IsActionJustPressed(action);
    }
    device.GetMenuDirection(false);
    device.ComputeMovementStrength();
    device.UpdateButtonLabels();

    CByteWriter writer;
    device.WriteLayout(writer);
    Device again(host, args...);
    again.AdoptDefaults();
    CByteReader back(writer.Buffer().data(), writer.Size());
    again.ReadLayout(back);
    if (again.bindings != device.bindings || again.layoutIndex != device.layoutIndex) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kLayoutFileMaxSize) size = kLayoutFileMaxSize;  // the loader reads no more
    CFuzzHost host;
    ReadAndRoundTrip<CGameInput_Keyboard>(host, data, size);
    ReadAndRoundTrip<CGameInput_Xbox>(host, data, size, 1);
    // A pad with no controller behind it: its codes from the file meet the button, axis and hat tables.
    ReadAndRoundTrip<CGameInput_diGamepad>(host, data, size, ComPtr<IDirectInputDevice8A>());
    return 0;
}
