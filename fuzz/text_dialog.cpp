// Dialogue files and legacy text files from untrusted bytes: both readers, then the writers and a second
// reading of what they wrote; a dialogue file written from what the dialogue reader produced must read back to
// the same dialogues.

#include <cstddef>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "text/TextDB.h"

namespace {

// The pause a dialogue file gives back: written with six decimals when above 0, left out (-1) otherwise.
float PauseAsWritten(float pause) {
    if (!(pause > 0.0f)) return -1.0f;
    char text[512];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(pause));
    float value = 0.0f;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

// What the dialogue reader produced, written as a dialogue file, reads back cleanly to the same dialogues.
void CheckDialogueFileRoundTrip(const TextDB& db) {
    std::string file;
    db.SaveDialogFile(file);
    TextDB back;
    int errors = 0;
    back.SetErrorReporter([&errors](const char*, int, int) { ++errors; });
    if (back.LoadDialogFile(static_cast<int>(file.size()), file.data()) != 0 || errors != 0) std::abort();
    if (back.Dialogues().size() != db.Dialogues().size()) std::abort();
    for (const auto& [id, dialogue] : db.Dialogues()) {
        const DialogueEntry* again = back.GetDialogue(id.c_str());
        if (again == nullptr || again->sentences.size() != dialogue->sentences.size()) std::abort();
        for (std::size_t i = 0; i < dialogue->sentences.size(); ++i) {
            const SentenceEntry& a = *dialogue->sentences[i];
            const SentenceEntry& b = *again->sentences[i];
            if (a.who != b.who || a.sound != b.sound || PauseAsWritten(a.pause) != b.pause) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    const auto quiet = [](const char*, int, int) {};
    TextDB dialogues;
    dialogues.SetErrorReporter(quiet);
    dialogues.LoadDialogFile(static_cast<int>(size), data);
    CheckDialogueFileRoundTrip(dialogues);
    dialogues.ResolveDialogueTexts();

    TextDB legacy;
    legacy.SetErrorReporter(quiet);
    legacy.LoadTextFile(static_cast<int>(size), data);

    std::string dlg;
    legacy.SaveDialogFile(dlg);
    TextDB again;
    again.SetErrorReporter(quiet);
    again.LoadDialogFile(static_cast<int>(dlg.size()), dlg.data());

    std::u16string xml;
    legacy.SaveXml(xml);
    std::string bytes;
    for (char16_t c : xml) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    again.LoadXml(bytes.data(), static_cast<int>(bytes.size()));
    return 0;
}
