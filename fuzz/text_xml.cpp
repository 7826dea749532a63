// Localisation XML from untrusted bytes: read into a database, which is then written back, read again, and
// looked up with parameters.

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/TextDB.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    TextDB db;
    db.SetErrorReporter([](const char*, int, int) {});
    db.LoadXml(data, static_cast<int>(size));

    const char* names[] = {"a", "count", "X"};
    const char16_t* values[] = {u"1", u"22", nullptr};
    for (const auto& [id, entry] : db.Texts()) {
        (void)entry;
        db.GetText(id.c_str(), 3, names, values);
        db.GetTextNarrow(id.c_str());
    }

    std::u16string xml;
    db.SaveXml(xml);
    std::string bytes;
    for (char16_t c : xml) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    TextDB again;
    again.SetErrorReporter([](const char*, int, int) {});
    again.LoadXml(bytes.data(), static_cast<int>(bytes.size()));
    return 0;
}
