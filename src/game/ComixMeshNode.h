#pragma once

// The mesh node kind of the comic-style story pages: every panel is a flat mesh, and panels overlap, so
// they are sorted for drawing by the plane each one lies in rather than by their centres. Made by the
// scene-file loader while LoadComix has put it in place of the plain mesh prototype.

#include <cstdint>

#include "scene/MeshNode.h"

class CComixMeshNode : public CMeshNode {
public:
    CSceneNode* CreateInstance() const override { return new CComixMeshNode(); }
    // Queues the node into every active camera that takes it, at the distance of the eye from the plane
    // through the box's centre across its thinnest axis. Unlike the base, no camera's node filter is
    // asked.
    std::int32_t Preprocess() override;
};
