#include "text/ConvertTextDb.h"

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/DirLoader.h"
#include "core/LogFile.h"
#include "core/ReplacementFile.h"
#include "text/TextDB.h"
#include "text/TextReader.h"
#include "text/TextStrings.h"
#include "text/TextWriter.h"

namespace fs = std::filesystem;

namespace {

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

// Why one file is not converted; each reason is logged before the file's "was not converted".
using Reasons = std::vector<std::string>;

// The comments of `db` in the order SaveXml writes them, each as a parser reads it back, section titles
// included.
std::vector<std::u16string> CommentsAsWritten(const TextDB& db) {
    std::vector<std::u16string> comments;
    if (!db.Texts().empty()) {
        comments.push_back(u"TEXTS");
        for (const auto* item : db.TextsInFileOrder())
            for (const std::u16string& c : item->second->comments) comments.push_back(XmlCommentText(c));
    }
    if (!db.Dialogues().empty()) {
        comments.push_back(u"DIALOGS");
        for (const auto* item : db.DialoguesInFileOrder())
            for (const std::u16string& c : item->second->comments) comments.push_back(XmlCommentText(c));
    }
    return comments;
}

// True when `xml`, read through LoadXml, gives every text and dialogue sentence of `db` under its id with the
// same stored text, no other text, and the same comments; otherwise each difference is added to `reasons`.
bool ReadsBackTheSame(const TextDB& db, const std::string& xml, Reasons& reasons) {
    const std::size_t before = reasons.size();

    std::map<std::string, const std::u16string*> expected;
    for (const auto& [id, entry] : db.Texts()) expected.emplace(id, &entry->rawText);
    for (const auto& [id, dialogue] : db.Dialogues()) {
        int position = 0;
        for (const auto& sentence : dialogue->sentences) {
            const std::string sentenceId = DialogueSentenceId(id, ++position);
            if (!expected.emplace(sentenceId, &sentence->text).second)
                reasons.push_back("the id " + sentenceId + " would be written twice");
        }
    }

    TextDB back;
    back.SetErrorReporter([&reasons](const char* message, int line, int position) {
        reasons.push_back("reading the XML back failed at line " + std::to_string(line) + ", position " +
                          std::to_string(position) + ": " + message);
    });
    std::vector<std::u16string> comments;
    back.LoadXml(xml.data(), static_cast<int>(xml.size()), &comments);

    for (const auto& [id, text] : expected) {
        const TextEntry* entry = back.FindText(id);
        if (entry == nullptr)
            reasons.push_back("text " + id + " is missing from the XML");
        else if (entry->rawText != *text)
            reasons.push_back("text " + id + " reads back differently from the XML");
    }
    for (const auto& [id, entry] : back.Texts())
        if (expected.count(id) == 0) reasons.push_back("the XML holds text " + id + ", which the source does not");

    // The writer puts one space on each side of a comment's text.
    for (std::u16string& c : comments) {
        if (!c.empty() && c.front() == u' ') c.erase(0, 1);
        if (!c.empty() && c.back() == u' ') c.pop_back();
    }
    if (comments != CommentsAsWritten(db)) reasons.push_back("the comments read back differently from the XML");

    return reasons.size() == before;
}

void LogNotConverted(const std::string& path, const Reasons& reasons) {
    for (const std::string& reason : reasons) LogPrintf("ConvertTextDb error: %s\n", reason.c_str());
    const std::string message = "File " + path + " was not converted";
    LogPrintf("ConvertTextDb error: %s\n", message.c_str());
}

// Writes `bytes` to a temporary file beside `target` and reads it back; false (with the reason, and no
// temporary file left) when that fails or the file does not hold the bytes.
bool WriteTemporary(CReplacementFile& file, const std::string& bytes, std::string& readBack, Reasons& reasons) {
    if (!file.Write(bytes)) {
        reasons.push_back(file.Error());
        return false;
    }
    readBack = ReadWhole(file.TemporaryPath());
    if (readBack != bytes) {
        reasons.push_back("the file written for " + file.Target().string() + " does not hold what was written");
        file.Discard();
        return false;
    }
    return true;
}

// One legacy file: true when its XML (and dialogue file) replaced it.
bool ConvertFile(CDirLoader& loader, const CFileHandle& handle) {
    const CFileEntry& entry = handle.GetEntry();
    void* buffer = nullptr;
    const std::int32_t size = LoadFileIntoMemory(&loader, &buffer, false, INT_MAX, 0, handle);
    std::unique_ptr<std::uint8_t[]> data(static_cast<std::uint8_t*>(buffer));
    if (size < 0) return false;
    const int length = static_cast<int>(TextReader::LengthWithoutPadding(data.get(), static_cast<std::size_t>(size)));

    Reasons reasons;
    TextDB db;
    if (db.LoadTextFile(length, data.get()) != 0) {
        LogNotConverted(entry.diskPath, reasons);
        return false;
    }
    // From here on the database's reports are about what the writer refuses.
    db.SetErrorReporter([&reasons](const char* message, int, int) { reasons.emplace_back(message); });

    const fs::path source(entry.diskPath);
    const fs::path directory = source.parent_path();
    const std::string stem = source.stem().string();

    std::u16string xml;
    if (db.SaveXml(xml) != 0) {
        LogNotConverted(entry.diskPath, reasons);
        return false;
    }
    CReplacementFile xmlFile(directory / (stem + ".xml"));
    std::string written;
    if (!WriteTemporary(xmlFile, Utf16LEBytes(xml), written, reasons) || !ReadsBackTheSame(db, written, reasons)) {
        LogNotConverted(entry.diskPath, reasons);
        return false;  // the temporary file goes with xmlFile
    }

    std::unique_ptr<CReplacementFile> dlgFile;
    if (entry.name.find("dialogues") != std::string::npos) {
        std::string dialogues;
        db.SaveDialogFile(dialogues);
        if (!dialogues.empty()) {
            dlgFile = std::make_unique<CReplacementFile>(directory / (stem + ".dlg"));
            std::string dlgWritten;
            if (!WriteTemporary(*dlgFile, dialogues, dlgWritten, reasons)) {
                LogNotConverted(entry.diskPath, reasons);
                return false;
            }
        }
    }

    if (!xmlFile.Commit()) {
        reasons.push_back(xmlFile.Error());
        LogNotConverted(entry.diskPath, reasons);
        return false;
    }
    if (dlgFile && !dlgFile->Commit()) {
        // The source stays, so the XML just put in place is taken out again rather than left half converted.
        reasons.push_back(dlgFile->Error());
        std::error_code ignored;
        fs::remove(xmlFile.Target(), ignored);
        LogNotConverted(entry.diskPath, reasons);
        return false;
    }
    std::error_code error;
    if (!fs::remove(source, error)) {
        reasons.push_back("cannot delete " + entry.diskPath + ": " + error.message());
        for (const std::string& reason : reasons) LogPrintf("ConvertTextDb error: %s\n", reason.c_str());
    }
    return true;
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
        if (ConvertFile(loader, handle)) ++converted;
    }
    return converted;
}
