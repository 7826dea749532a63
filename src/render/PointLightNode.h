#pragma once

// A light pool on the water: a mesh shaded with the light's colour and radius, the wave height field
// and the sea-floor picture. The node colour holds the light: red, green, blue and radius.

#include <cstdint>
#include <string>

#include "scene/MeshNode.h"

class CPointLightNode : public CMeshNode {
public:
    CPointLightNode();
    CSceneNode* CreateInstance() const override { return new CPointLightNode(); }
    std::string GetTypeName() const override { return "POINTLIGHT_NODE"; }
    // Main thread: after the base update the box spans the radius around the light, but never below
    // the water plane; an owning object node refreshes its boundary.
    bool UpdateWorldMatrix(bool force) override;
    // Render thread: only the main pass, and only a light with some colour.
    std::int32_t Render(std::int32_t pass, const TRenderQueueEntry* entry) override;
    // The light: red, green, blue and radius.
    virtual void SetColour(float r, float g, float b, float radius) { tint = D3DXVECTOR4(r, g, b, radius); }
};
