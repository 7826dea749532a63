#include "actors/Shape2DNode.h"

void CShape2DNode::CopyFrom(const CSceneNode& source) {
    CSceneNode::CopyFrom(source);
    const auto* shape = dynamic_cast<const CShape2DNode*>(&source);
    if (!shape) return;
    polygons.clear();
    for (const auto& polygon : shape->polygons) polygons.push_back(std::make_unique<CPolygon2D>(*polygon));
    layerName = shape->layerName;
    flatCollision = shape->flatCollision;
    radius = shape->radius;
    layerMask = shape->layerMask;
}
