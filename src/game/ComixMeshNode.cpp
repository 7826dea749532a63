#include "game/ComixMeshNode.h"

#include <cmath>

#include "scene/Camera.h"
#include "scene/EngInterface.h"

std::int32_t CComixMeshNode::Preprocess() {
    if (!visible) return 0;
    // The thinnest axis of the box is the panel's normal; ties go to the first axis.
    std::int32_t thin = 0;
    for (std::int32_t i = 1; i < 3; ++i)
        if (box.halfExtents[i] < box.halfExtents[thin]) thin = i;
    D3DXVECTOR3 normal = box.worldAxes[thin];
    const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    // A box that was never set has no axes; such a node sorts at depth 0.
    if (length > 0.0f) normal /= length;
    for (CCamera* camera : ei.cams) {
        if (!CCamera::IsBoxVisible(hasBox ? &box : nullptr, camera)) continue;
        const D3DXVECTOR3 toCentre = box.worldCentre - camera->GetPosition();
        const float depth = std::fabs(normal.x * toCentre.x + normal.y * toCentre.y + normal.z * toCentre.z);
        camera->QueueNode(this, depth);
    }
    return 0;
}
