/*
 * Loads a settings text, parses it into a section tree and applies each recognised section and key
 * to the application object or to globals through a fixed table of handlers. ParseAppConfig finds
 * and loads the file through the application's directory loader and passes the buffer to
 * ApplyAppConfigText. ApplyAppConfigText parses it, labels any parse error with the file name and
 * hands the tree to ApplyTree. ApplyTree visits only the root's direct child sections, then resets
 * numQuerries and may clear the render-thread state.
 */
#include "app/AppConfig.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

#include "app/App.h"
#include "core/ConfigParser.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "core/StringUtils.h"
#include "sound/ZelmSoundEngine.h"

namespace {

// Lets unique_ptr free the parsed tree through DeleteConfigSection rather than delete, so the tree
// is released even when ApplyTree throws.
struct SectionDeleter {
    void operator()(CConfigSection* section) const { DeleteConfigSection(section); }
};

// Any non-zero integer switches a setting on, so "2" and "-1" both read as true.
bool NotZero(const CConfigValue& value) { return value.ToInt() != 0; }

// Adds a data folder unless a file cache stands in for the folder scans.
void AddFolder(CApp& app, const CConfigValue& value, bool recursive) {
    const std::string path = value.ToString();
    // The outcome ("skipped" or "done") is printed after this, so each folder gets one log line.
    DebugPrintf(recursive ? "recDir: %s .. " : "dir: %s .. ", path.c_str());
    // While the file cache is in use, the folder is only logged and never registered with the
    // directory loader.
    if (gFileCacheInUse) {
        DebugPrintf("skipped\n");
        return;
    }
    app.dirLoader.AddDirectory(path, recursive);
    DebugPrintf("done\n");
}

// Rows are compared against lower-cased names, so section and key must be written in lower case
// here or they never match.
struct TSettingKey {
    std::string_view section;
    std::string_view key;
    void (*apply)(CApp& app, const CConfigValue& value);
};

// clang-format off
constexpr TSettingKey kSettingKeys[] = {
    {"dirloader", "recdirectory", [](CApp& app, const CConfigValue& v) { AddFolder(app, v, true); }},
    {"dirloader", "directory",    [](CApp& app, const CConfigValue& v) { AddFolder(app, v, false); }},
    {"dirloader", "scriptdir",    [](CApp& app, const CConfigValue& v) { app.scriptFolder = v.ToString(); }},
    {"dirloader", "langdir",      [](CApp& app, const CConfigValue& v) { app.languagesFolder = v.ToString(); }},
    {"window", "resolutionx",           [](CApp&, const CConfigValue& v) { gChosenResolution.width = v.ToInt(); }},
    {"window", "resolutiony",           [](CApp&, const CConfigValue& v) { gChosenResolution.height = v.ToInt(); }},
    {"window", "fullscreenresolutionx", [](CApp&, const CConfigValue& v) { gFullScreenResolution.width = v.ToInt(); }},
    {"window", "fullscreenresolutiony", [](CApp&, const CConfigValue& v) { gFullScreenResolution.height = v.ToInt(); }},
    {"window", "fullscreen",            [](CApp& app, const CConfigValue& v) { app.fullScreen = NotZero(v); }},
    {"window", "monitor",               [](CApp& app, const CConfigValue& v) { app.monitor = v.ToInt(); }},
    {"window", "numquerries",           [](CApp&, const CConfigValue&) {}},  // accepted, no effect
    {"window", "refreshsync",           [](CApp& app, const CConfigValue& v) { app.refreshSync = NotZero(v); }},
    {"window", "title",                 [](CApp&, const CConfigValue& v) { gWindowTitle = v.ToString(); }},
    {"sound", "enabled", [](CApp&, const CConfigValue& v) { TheSoundEngine().soundDisabled = v.ToInt() == 0; }},
    {"controls", "controllerrumbling", [](CApp& app, const CConfigValue& v) {
         // Only the low 8 bits are kept, read as a signed byte: 1 gives 1, 255 gives -1, 300 gives
         // 44, and 256 gives 0, which turns vibration off.
         app.CurrentProfile().vibrations = static_cast<std::int8_t>(static_cast<std::uint8_t>(v.ToInt() & 0xFF));
     }},
    {"system", "checktexturesformodification",
     [](CApp& app, const CConfigValue& v) { app.checkTexturesForModification = NotZero(v); }},
    {"system", "multithreadedrendering", [](CApp& app, const CConfigValue& v) { app.multithreadedRendering = NotZero(v); }},
};
// clang-format on

void ApplyTree(CApp& app, const CConfigSection& root, bool readFolders) {
    // Only the root's direct children are visited; sections nested deeper are never looked at.
    for (const CConfigSection* section : root.children) {
        const std::string sectionName = ToLowerCopy(section->name);
        // Without readFolders the whole section is skipped, so the extra data folders and the
        // script and language folders stay as they were.
        if (sectionName == "dirloader" && !readFolders) continue;
        for (const CConfigProperty* property : section->properties) {
            const std::string key = ToLowerCopy(property->name);
            // A linear search where the first matching row wins. A key repeated in the file is
            // applied once per occurrence, in file order, so for plain assignments the last one
            // wins.
            for (const TSettingKey& setting : kSettingKeys) {
                if (setting.section == sectionName && setting.key == key) {
                    // Only the property's first value is passed; any further values are ignored.
                    setting.apply(app, property->GetValue(0));
                    break;
                }
            }
        }
    }
    // Runs whether or not the file mentioned it; the "numquerries" key itself is accepted but does
    // nothing.
    app.numQuerries = 0;
    // Runs after every key, so the final value of multithreadedRendering decides, wherever it
    // appeared in the file.
    if (!app.multithreadedRendering) app.renderThreadState = false;
}

}  // namespace

void ApplyAppConfigText(CApp& app, const char* text, bool readFolders) {
    // Declared outside the try so the tree outlives the parse and is freed by SectionDeleter.
    std::unique_ptr<CConfigSection, SectionDeleter> root;
    try {
        // A null result leaves every setting unchanged.
        root.reset(ParseConfig(text));
    } catch (CConfigParseError& error) {
        // The error always names "config.cfg", not the fileName given to ParseAppConfig. The bare
        // throw rethrows the same object with the name filled in, before any setting has been
        // applied.
        error.fileName = "config.cfg";
        throw;
    }
    if (root) ApplyTree(app, *root, readFolders);
}

bool ParseAppConfig(CApp& app, const std::string& fileName, bool readFolders) {
    const CFileHandle file = app.dirLoader.FindFile(fileName);
    // An unknown file returns false with nothing changed.
    if (!file.Valid()) return false;
    void* data = nullptr;
    const std::int32_t size =
        LoadFileIntoMemory(&app.dirLoader, &data, true, std::numeric_limits<std::int32_t>::max() - 1, 0, file);
    // The buffer is owned from here on, before the size is checked, so it is released on the
    // failure return and when ApplyAppConfigText throws.
    const std::unique_ptr<std::uint8_t[]> text(static_cast<std::uint8_t*>(data));
    // A negative size means the load failed; nothing is applied.
    if (size < 0) return false;
    ApplyAppConfigText(app, reinterpret_cast<const char*>(text.get()), readFolders);
    return true;
}
