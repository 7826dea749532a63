// Dialogue files and legacy text files from untrusted bytes: both readers, then the writers and a second
// reading of what they wrote.

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/TextDB.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    const auto quiet = [](const char*, int, int) {};
    TextDB dialogues;
    dialogues.SetErrorReporter(quiet);
    dialogues.LoadDialogFile(static_cast<int>(size), data);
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
