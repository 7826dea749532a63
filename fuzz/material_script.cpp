// Material scripts from untrusted text: parsed into a pass, applied and ended on the device.

#include <cstdint>
#include <string>

#include "core/Exceptions.h"
#include "render/MaterialManager.h"
#include "headless/HeadlessDevice.h"

// Only a CConfigParseError ends the input early; any other exception escapes to the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    // Called only for its effect, so the shared headless device exists before a pass is applied;
    // the result is discarded.
    skerrow::headless::SharedDevice();
    CMaterialManager manager;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::uint32_t index = 0;
    try {
        index = manager.LoadScriptFromText("fuzz.mtl", text);
    } catch (const CConfigParseError&) {
        return 0;
    }
    CMaterial material;
    material.scriptIndex = static_cast<std::int32_t>(index);
    // The pass is applied before the same script is ended, both on the loaded index.
    manager.ApplyPass(manager.scripts[index], material);
    manager.EndScript(manager.scripts[index]);
    return 0;
}
