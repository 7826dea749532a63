#include "app/TestSettings.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/App.h"

namespace {

// The variable's text, or empty when it is unset.
std::string_view Variable(const char* name) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::string_view(text) : std::string_view();
}

bool IsSwitch(std::string_view text) { return text == "0" || text == "1"; }

// Decimal digits only (no sign, no blanks) and within a 32-bit count.
bool IsCount(std::string_view text) {
    if (text.empty() || text.size() > 10) return false;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= INT32_MAX;
}

struct TSetting {
    const char* name;
    bool (*takes)(std::string_view text);
    const char* wanted;
};

constexpr TSetting kSettings[] = {
    {"SKERROW_FIXED_STEP", &IsSwitch, "0 or 1"},
    {"SKERROW_RENDER_THREAD", &IsSwitch, "0 or 1"},
    {"SKERROW_CLOSE_AFTER_FRAMES", &IsCount, "a count of frames"},
};

}  // namespace

std::string TestSettingsError() {
    for (const TSetting& setting : kSettings) {
        const std::string_view text = Variable(setting.name);
        if (text.empty() || setting.takes(text)) continue;
        return std::string(setting.name) + "=\"" + std::string(text) + "\" is not " + setting.wanted;
    }
    return {};
}

void ApplyTestSettings(CApp& app) {
    const std::string_view renderThread = Variable("SKERROW_RENDER_THREAD");
    if (!IsSwitch(renderThread)) return;
    app.multithreadedRendering = renderThread == "1";
    // As the settings file's value: without the thread the editor's switch starts off as well.
    if (!app.multithreadedRendering) app.renderThreadState = false;
}
