// Controls schemes from untrusted text: any command, key or button name, any value type, any syntax.
// A scheme either applies or is refused; a syntax error is the reader's exception and names the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Exceptions.h"
#include "input/ControlScheme.h"
#include "input_fuzz_host.h"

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
