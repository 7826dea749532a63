#include "ossel/ScriptLoader.h"

#include <cstdint>
#include <limits>

#include "core/DirLoader.h"

namespace ossel {

bool LoadScriptSource(CDirLoader& loader, const char* fileName, std::string& source) {
    CFileHandle handle = loader.FindFile(fileName ? fileName : "");
    if (!handle.Valid()) return false;
    if (LoadFileIntoString(&loader, source, std::numeric_limits<std::int32_t>::max(), 0, handle) < 0) return false;
    // The compiler reads up to a zero byte; a zero inside cuts the text there.
    if (const std::size_t zero = source.find('\0'); zero != std::string::npos) source.resize(zero);
    return true;
}

bool LoadScriptSource(CDirLoader& loader, const std::string& fileName, std::string& source) {
    return LoadScriptSource(loader, fileName.c_str(), source);
}

}  // namespace ossel
