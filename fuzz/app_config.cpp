// Feeds arbitrary bytes to the settings reader as the text of config.cfg. A text either throws the
// reader's parse error or is applied; the folder keys are read but, with a file cache standing in for
// the folder scans, never walk the disk.

#include "app/App.h"
#include "app/AppConfig.h"
#include "core/Exceptions.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    gFileCacheInUse = true;
    CApp app;
    app.numQuerries = 3;
    try {
        ApplyAppConfigText(app, text.c_str(), true);
    } catch (const CConfigParseError& error) {
        if (error.fileName != "config.cfg") std::abort();
        return 0;
    }
    if (app.numQuerries != 0) std::abort();
    return 0;
}
