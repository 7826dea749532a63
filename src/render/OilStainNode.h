#pragma once

// Oil and acid stains floating on the water: meshes that do not write depth and that sort by their
// height through the render layer (higher stains get lower layers).

#include <cstdint>
#include <string>

#include "scene/MeshNode.h"

class COilStainNode : public CMeshNode {
public:
    COilStainNode();
    CSceneNode* CreateInstance() const override { return new COilStainNode(); }
    std::string GetTypeName() const override { return "OILSTAIN_NODE"; }
    // Main thread: the layer from the height before the update, -(trunc((z - 2) * 4)) - 1, then the
    // base update.
    bool UpdateWorldMatrix(bool force) override;
    // Main thread: stains are never queued by depth, so they draw in layer order.
    std::int32_t Preprocess() override;
    // Render thread: only the main pass.
    std::int32_t Render(std::int32_t pass, const TRenderQueueEntry* entry) override;
    std::int32_t RenderShadow(const TRenderQueueEntry* /*entry*/) override { return 0; }
};

// The layer of a stain at height z: z = 2.0 gives -1, 2.3 gives -2, 3.0 gives -5, 1.8 gives -1.
std::int32_t OilStainLayer(float z);
