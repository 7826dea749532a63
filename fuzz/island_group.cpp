// Feeds arbitrary bytes to the island group reader as the text of a ".group" file: a text either throws
// the configuration reader's parse error or gives a group or none.

#include <cstdint>
#include <memory>
#include <string>

#include "app/ObjectMeshes.h"
#include "core/ConfigParser.h"
#include "core/ConfigTree.h"
#include "core/Exceptions.h"
#include "scene/GroupedMeshNode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<CConfigSection, void (*)(CConfigSection*)> root(nullptr, &DeleteConfigSection);
    try {
        root.reset(ParseConfig(text.c_str()));
    } catch (const CConfigParseError&) {
        return 0;
    }
    if (!root) return 0;
    TIslandGroup group;
    if (ReadIslandGroup(*root, "fuzz", group))
        for (const TIslandPlacement& p : group.placements) (void)p.ToGroupPlacement();
    return 0;
}
