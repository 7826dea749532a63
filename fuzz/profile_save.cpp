// Feeds arbitrary bytes to a fresh application's profile load as the contents of "profileSave.sav": the
// bytes are unscrambled, refused when they hold a zero byte, and parsed into the current record. A text
// either throws the reader's parse error (with no file name) or loads, and every name entry stays
// terminated.

#include "app/App.h"
#include "core/Exceptions.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void CheckTerminated(const char (&entry)[CProfileData::kNameBytes]) {
    if (strnlen(entry, CProfileData::kNameBytes) >= CProfileData::kNameBytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CApp app;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!app.StoreProfileFileBytes(0, bytes)) {
        // Only a text with a zero byte is refused, and it is not kept.
        ScrambleSaveBuffer(bytes.data(), bytes.size());
        if (bytes.find('\0') == std::string::npos || app.LoadFinished(0) != 0) std::abort();
        return 0;
    }
    try {
        if (app.LoadProfileDataFromMemory(0) != 0) std::abort();
    } catch (const CConfigParseError& error) {
        if (!error.fileName.empty()) std::abort();
        return 0;
    }
    const CProfileData& record = app.CurrentProfile();
    for (const auto& entry : record.unlockedItems) CheckTerminated(entry);
    for (const auto& ship : record.equippedWeapons)
        for (const auto& entry : ship) CheckTerminated(entry);
    for (const auto& ship : record.equippedUpgrades)
        for (const auto& entry : ship) CheckTerminated(entry);
    return 0;
}
