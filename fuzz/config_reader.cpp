// Feeds arbitrary bytes to the configuration reader. A text that parses must write out as a text that
// parses again, and from the second writing on the output must be stable.

#include "core/ConfigParser.h"
#include "core/Exceptions.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

namespace {

struct SectionDeleter {
    void operator()(CConfigSection* section) const { DeleteConfigSection(section); }
};
using Tree = std::unique_ptr<CConfigSection, SectionDeleter>;

std::string Written(const CConfigSection& root) {
    std::ostringstream out;
    root.WriteRoot(out);
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Tree tree;
    try {
        tree.reset(ParseConfig(text));
    } catch (const CConfigParseError& error) {
        if (error.message.empty()) std::abort();
        return 0;
    }
    if (!tree) std::abort();

    // Floats that print as inf or nan come back as strings, so the first writing may differ from the
    // second; after that nothing may change.
    std::string first = Written(*tree);
    Tree second(ParseConfig(first));
    std::string again = Written(*second);
    Tree third(ParseConfig(again));
    if (Written(*third) != again) std::abort();
    return 0;
}
