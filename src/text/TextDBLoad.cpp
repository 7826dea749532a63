// Start-up loading of the texts and dialogues of the current language.

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/DirLoader.h"
#include "core/LogFile.h"
#include "core/Package.h"
#include "text/TextDB.h"
#include "text/TextReader.h"

namespace {

struct FileBytes {
    std::unique_ptr<std::uint8_t[]> data;
    int size = -1;
};

// The whole file; size -1 when it cannot be read. Dialogue files have trailing zero padding cut from their
// length by whole code units; XML keeps it all.
FileBytes LoadTextData(CDirLoader& loader, CFileHandle handle, bool cutZeros) {
    FileBytes file;
    void* buffer = nullptr;
    const std::int32_t size = LoadFileIntoMemory(&loader, &buffer, false, INT_MAX, 0, handle);
    file.data.reset(static_cast<std::uint8_t*>(buffer));
    if (size < 0) return file;
    file.size = cutZeros ? static_cast<int>(TextReader::LengthWithoutPadding(file.data.get(), size)) : size;
    return file;
}

int LogResult(int result) {
    if (result != 0) LogPrintf("%i errors found\n", -result);
    return result;
}

// Every entry of the package to LoadXml; false when the package does not exist.
bool LoadXmlPackage(TextDB& db, CDirLoader& loader, const std::string& name, int& total) {
    std::unique_ptr<CPackage, void (*)(CPackage*)> package(loader.LoadPackage(name), &ClosePackageStream);
    if (!package) return false;
    for (const CPackageEntry& entry : package->entries) {
        LogPrintf("loading XML localization file: %s ... ", entry.name ? entry.name : "");
        total += LogResult(db.LoadXml(entry.data, entry.size));
    }
    return true;
}

}  // namespace

int TextDB::LoadLanguage(CDirLoader& loader, const std::string& language) {
    int total = 0;

    std::vector<CFileHandle> files;
    loader.FindAllWithExtension(&files, "dlg", true);
    for (const CFileHandle& handle : files) {
        LogPrintf("loading dialog file: %s ... ", handle->filePath.c_str());
        const FileBytes file = LoadTextData(loader, handle, true);
        if (file.size < 0) continue;
        total += LogResult(LoadDialogFile(file.size, file.data.get()));
    }

    if (LoadXmlPackage(*this, loader, language + ".all", total)) {
        LoadXmlPackage(*this, loader, "newlang.all", total);
    } else {
        loader.FindAllWithExtension(&files, "xml", true);
        for (const CFileHandle& handle : files) {
            if (handle->directory.find("languages") == std::string::npos) continue;
            LogPrintf("loading XML localization file: %s ... ", handle->filePath.c_str());
            const FileBytes file = LoadTextData(loader, handle, false);
            if (file.size < 0) continue;
            total += LogResult(LoadXml(file.data.get(), file.size));
        }
    }

    ResolveDialogueTexts();
    return total;
}
