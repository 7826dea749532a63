#include "core/UserFolder.h"

#include "platform/windows/Shell.h"

std::filesystem::path UserDataFolder() {
    for (int folder : {CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_COMMON_APPDATA}) {
        WCHAR base[MAX_PATH] = {};
        if (SUCCEEDED(SHGetFolderPathW(nullptr, folder | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, base)) &&
            base[0] != u'\0') {
            std::u16string text(base);
            for (char16_t& c : text)
                if (c == u'\\') c = u'/';
            return std::filesystem::path(text) / "Skerrow";
        }
    }
    // Relative on purpose: a leading separator would put the folder at the root of the file system.
    return std::filesystem::path("Skerrow");
}
