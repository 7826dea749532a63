#include "ossel/ScriptLoader.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "core/DirLoader.h"

namespace ossel {

bool LoadScriptSource(CDirLoader& loader, const char* fileName, std::string& source) {
    CFileHandle handle = loader.FindFile(fileName ? fileName : "");
    if (!handle.Valid()) return false;
    void* buffer = nullptr;
    std::int32_t length =
        LoadFileIntoMemory(&loader, &buffer, true, std::numeric_limits<std::int32_t>::max(), 0, handle);
    if (length < 0) return false;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    // The buffer ends in the zero byte the loader appended; a zero inside cuts the text there.
    source.assign(bytes ? reinterpret_cast<const char*>(bytes) : "");
    delete[] bytes;
    return true;
}

bool LoadScriptSource(CDirLoader& loader, const std::string& fileName, std::string& source) {
    return LoadScriptSource(loader, fileName.c_str(), source);
}

}  // namespace ossel
