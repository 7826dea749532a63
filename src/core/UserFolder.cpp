#include "core/UserFolder.h"

#include <cstdlib>

std::filesystem::path UserDataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data) return std::filesystem::path(data) / "Skerrow";
    const char* home = std::getenv("HOME");
    // Without a home folder the working folder is the only place left.
    const std::filesystem::path base = home && *home ? std::filesystem::path(home) : std::filesystem::path(".");
    return base / ".local" / "share" / "Skerrow";
}
