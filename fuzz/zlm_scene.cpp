// Scene export files: materials, cameras, lights and the node tree, loaded in both tree and index
// modes without an engine (cameras and lights are read, checked and dropped).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "scene/NodeLoader.h"
#include "scene/SceneFile.h"
#include "scene/SceneNode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so that a read past the end is caught.
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size]);
    std::copy_n(data, size, bytes.get());
    for (bool indexMode : {false, true}) {
        CSceneNode* root = nullptr;
        bool ok = false;
        std::unique_ptr<TSceneIndex> index =
            LoadNodeBuffer(&root, bytes.get(), size, "fuzz.zlm", indexMode, false, &ok);
        if (!ok && (root || index)) std::abort();
        if (index)
            for (const auto& [key, extent] : index->models)
                if (extent.offset < 0 || extent.size < 0 ||
                    static_cast<std::size_t>(extent.offset) + static_cast<std::size_t>(extent.size) > size)
                    std::abort();
        DeleteSubtreeNow(root);
    }
    return 0;
}
