#include "text/ConvertTextDb.h"

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/DirLoader.h"
#include "core/LogFile.h"
#include "text/TextDB.h"
#include "text/TextReader.h"

namespace fs = std::filesystem;

namespace {

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes through a temporary file renamed over the target, then reads the target back; false (and no target
// change, or a target that must not be trusted) when any step fails.
bool WriteVerified(const fs::path& target, const std::string& bytes) {
    fs::path temporary = target;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return ReadWhole(target) == bytes;
}

std::string Utf16LEBytes(const std::u16string& text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

void NotConverted(const std::string& path) {
    const std::string message = "File " + path + " was not converted";
    LogPrintf("ConvertTextDb error: %s\n", message.c_str());
}

}  // namespace

int ConvertTextDb(CDirLoader& loader) {
    std::vector<CFileHandle> files;
    loader.FindAllWithExtension(&files, "txt", true);
    int converted = 0;
    for (const CFileHandle& handle : files) {
        const CFileEntry& entry = handle.GetEntry();
        if (entry.directory.find("languages") == std::string::npos) continue;
        // A file inside a package has no place on disk to convert it to.
        if (entry.diskPath.empty()) continue;

        void* buffer = nullptr;
        const std::int32_t size = LoadFileIntoMemory(&loader, &buffer, false, INT_MAX, 0, handle);
        std::unique_ptr<std::uint8_t[]> data(static_cast<std::uint8_t*>(buffer));
        if (size < 0) continue;
        const int length =
            static_cast<int>(TextReader::LengthWithoutPadding(data.get(), static_cast<std::size_t>(size)));

        TextDB db;
        if (db.LoadTextFile(length, data.get()) != 0) {
            NotConverted(entry.diskPath);
            continue;
        }

        const fs::path source(entry.diskPath);
        const fs::path directory = source.parent_path();
        const std::string stem = source.stem().string();

        std::u16string xml;
        db.SaveXml(xml);
        if (!WriteVerified(directory / (stem + ".xml"), Utf16LEBytes(xml))) {
            NotConverted(entry.diskPath);
            continue;
        }
        if (entry.name.find("dialogues") != std::string::npos) {
            std::string dialogues;
            db.SaveDialogFile(dialogues);
            if (!dialogues.empty() && !WriteVerified(directory / (stem + ".dlg"), dialogues)) {
                NotConverted(entry.diskPath);
                continue;
            }
        }
        std::error_code error;
        fs::remove(source, error);
        ++converted;
    }
    return converted;
}
