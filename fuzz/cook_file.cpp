// Cooked terrain files on a headless device. A file is either refused whole (no patch, cell or outline
// left) or loaded: then its grid is built and queried and every patch is drawn in each pass.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "render/Terrain.h"
#include "headless/HeadlessDevice.h"
#include "scene/Engine3D.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::unique_ptr<CEngine3D> engine = std::make_unique<CEngine3D>(skerrow::headless::SharedDevice());
    auto terrain = std::make_unique<CTerrain>();
    std::unique_ptr<CTerrainCollision> second;
    if (!terrain->LoadCookedImage("fuzz.cook", data, size, second)) {
        if (terrain->root || !terrain->shapes.empty() || second) std::abort();
        return 0;
    }
    terrain->presetMinX = -10000;
    terrain->presetMinY = -10000;
    terrain->presetMaxX = 10000;
    terrain->presetMaxY = 10000;
    terrain->BuildGrid();
    std::vector<CPolygon2D*> found;
    terrain->GatherInCircle(found, 0, 0, 2000, 0xFFFFFFFF);
    terrain->CircleHitsShapes(0, 0, 100, false);
    if (second) {
        second->BuildGrid();
        second->AddShapes(found, 0xFFFFFFFF);
        second->GatherInCircle(found, 100, 100, 500, 4);
    }
    std::vector<CSceneNode*> stack{terrain->root};
    while (!stack.empty()) {
        CSceneNode* node = stack.back();
        stack.pop_back();
        for (CSceneNode* child : node->children) stack.push_back(child);
        if (node->GetType() != NODE_TERRAIN) continue;
        for (std::int32_t pass = 0; pass < 4; ++pass) node->Render(pass, nullptr);
        node->DrawGeometry(nullptr);
        // A buffer the device still holds is not released with its node.
        skerrow::headless::SharedDevice()->SetStreamSource(0, nullptr, 0, 0);
        skerrow::headless::SharedDevice()->SetIndices(nullptr);
        node->UnCreate();
        node->Create();
    }
    terrain.reset();
    engine->ProcessDeferredDeletes(0);
    return 0;
}
