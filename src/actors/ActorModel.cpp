// The actor's model: the nodes it looks for, the body and its mass, the extents and height layers, and the
// tests of points and other actors against its collision shapes.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string_view>

#include <ode/ode.h>

#include "actors/Actor.h"
#include "actors/KeepAlive.h"
#include "actors/GameObjects.h"
#include "actors/Shape2DNode.h"
#include "core/Check.h"
#include "game/Game.h"
#include "game/ObjectTransform.h"
#include "scene/EngInterface.h"
#include "scene/Geometry2D.h"
#include "scene/SceneNode.h"

namespace {

constexpr std::string_view kModelRootSuffix = "_root";
// Weapons aim at this height above the water when the actor is hit where the camera sees it.
constexpr float kAimPlaneHeight = 20.0f;

std::vector<CSceneNode*> NodesNamed(CSceneNode* root, const char* name) {
    std::vector<CSceneNode*> found;
    if (root) root->CollectNodesIf(NameEqualsNoCase, found, name);
    return found;
}

CShape2DNode* AsShape(CSceneNode* node) { return dynamic_cast<CShape2DNode*>(node); }

// Keeps changed-only tree updates reaching the shape: the node and its ancestors up to the first one
// already marked.
void MarkForUpdate(CSceneNode* node) {
    for (; node && !node->needsUpdate; node = node->parent) node->needsUpdate = 1;
}

// A side of the mass box that ODE can take: a flat or broken side becomes a thin one, so that the inertia
// stays positive.
dReal MassBoxSide(float halfExtent) {
    const float side = 2.0f * halfExtent;
    if (!std::isfinite(side)) return 1.0;
    return std::max(side, 0.01f);
}

}  // namespace

void CActor::LoadModel(const std::string& requestedName) {
    CKeepAlive hold(this);
    std::string newModelName = requestedName;
    if (newModelName.size() > kModelRootSuffix.size() && newModelName.ends_with(kModelRootSuffix))
        newModelName.resize(newModelName.size() - kModelRootSuffix.size());
    if (weapon && weapon->model) weapon->LoadModel("");
    if (weaponSecondary && weaponSecondary->model) weaponSecondary->LoadModel("");
    // Nothing may keep pointing into the model that is about to go, not even while "PostLoadModel" runs.
    effectNodes.clear();
    shapeNodes.clear();
    healthSocket = nullptr;
    if (odeBody && staticActor) {
        dBodyDestroy(odeBody);
        odeBody = nullptr;
    }
    CLocatedNamedObject::LoadModel(newModelName);
    healthSocket = nullptr;
    effectNodes.clear();
    shapeNodes.clear();

    // Without shapes to measure, the extents are the circle's.
    width = length = radius;
    centerOffsetX = centerOffsetY = 0.0f;
    bool bodyWanted = false;
    if (model) {
        const std::vector<CSceneNode*> healths = NodesNamed(model, "health");
        if (!healths.empty()) healthSocket = healths.front();
        (SOFT_CHECK_SITE(REPORT_TRIVIAL, healths.size() <= 1, "healths.size()==1", "actor")
         << modelName << " ma privela health socketov")
            .Verify();
        for (const char* effect : {"wavesource", "particle_exp_trail"})
            for (CSceneNode* node : NodesNamed(model, effect)) effectNodes.push_back(node);
        for (CSceneNode* node : NodesNamed(model, "shape2d")) {
            shapeNodes.push_back(node);
            MarkForUpdate(node);
        }

        std::uint32_t layers = 0;
        bool anyShape = false;
        bool anyVertex = false;
        for (CSceneNode* node : shapeNodes) {
            const CShape2DNode* shape = AsShape(node);
            if (!shape) continue;
            anyShape = true;
            layers |= static_cast<std::uint32_t>(shape->layerMask);
            for (const auto& polygon : shape->polygons) anyVertex = anyVertex || !polygon->localVertices.empty();
        }
        if (anyShape) heightLayer = layers;
        // Shapes without an outline give nothing to collide with and no extents.
        bodyWanted = anyVertex;
    }

    if (!bodyWanted) {
        if (odeBody) {
            dBodyDestroy(odeBody);
            odeBody = nullptr;
        }
    } else {
        // An actor that has left the game, or whose end has begun, gets no new body: the game's world would
        // move it, and might go before the actor does.
        if (!odeBody && staticActor == 0 && gGame && gGame->odeWorld && !Gone()) {
            odeBody = dBodyCreate(gGame->odeWorld);
            dMatrix3 turn;
            dRFromAxisAndAngle(turn, 0, 0, 1, rotation);
            dBodySetRotation(odeBody, turn);
            dBodySetPosition(odeBody, position.x, position.y, 0);
        }
        if (odeBody) {
            const CBoundingBox* box = model->GetValidBoundingBox();
            const dReal lx = box ? MassBoxSide(box->halfExtents[0]) : 2.0;
            const dReal ly = box ? MassBoxSide(box->halfExtents[1]) : 2.0;
            // A weightless or broken weight would hand ODE a mass it refuses.
            const dReal total = std::isfinite(weight) && weight > 0.0f ? static_cast<dReal>(weight) : 1.0;
            dMass mass;
            dMassSetZero(&mass);
            dMassSetParameters(&mass, total, 0, 0, 0, total / 12.0 * (ly * ly + 1.0), total / 12.0 * (lx * lx + 1.0),
                               total / 12.0 * (lx * lx + ly * ly), 0, 0, 0);
            dBodySetMass(odeBody, &mass);
        }
        SyncObjectTransform(this, false);

        float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
        float reach = 0.0f;
        for (CSceneNode* node : shapeNodes) {
            const CShape2DNode* shape = AsShape(node);
            if (!shape) continue;
            for (const auto& polygon : shape->polygons) {
                for (const D3DXVECTOR2& v : polygon->localVertices) {
                    minX = std::min(minX, v.x);
                    maxX = std::max(maxX, v.x);
                    minY = std::min(minY, v.y);
                    maxY = std::max(maxY, v.y);
                }
                for (const D3DXVECTOR2& v : polygon->worldVertices)
                    reach = std::max(reach, std::hypot(v.x - position.x, v.y - position.y));
            }
        }
        radius = reach;
        width = maxX - minX;
        length = maxY - minY;
        centerOffsetX = (minX + maxX) * 0.5f;
        centerOffsetY = (minY + maxY) * 0.5f;
    }
    // The weapons re-mount on the new model.
    CallWeaponEvent(weapon, "OnSet");
    CallWeaponEvent(weaponSecondary, "OnSet");
}

bool HitTestBox(const CBoundingBox& box, float x, float y, float z, float margin) {
    const D3DXVECTOR3 offset = D3DXVECTOR3(x, y, z) - box.worldCentre;
    for (int i = 0; i < 3; ++i) {
        // The world axes carry the node's scale: measure along the unit axis against the scaled extent.
        const float scale = D3DXVec3Length(&box.worldAxes[i]);
        const float along = scale > 0.0f ? std::fabs(D3DXVec3Dot(&offset, &box.worldAxes[i])) / scale : 0.0f;
        if (along > box.halfExtents[i] * scale + margin) return false;
    }
    return true;
}

bool CActor::HitTestPoint(float x, float y, std::uint32_t layerMask, float margin) {
    if ((layerMask & heightLayer) == 0) return false;
    const float distance = std::hypot(x - position.x, y - position.y);
    if (shapeNodes.empty()) {
        if (model) {
            if (const CBoundingBox* box = model->GetValidBoundingBox())
                return HitTestBox(*box, x, y, box->worldCentre.z, margin);
        }
        return distance <= radius + margin;
    }
    if (distance > radius + margin) return false;
    const D3DXVECTOR2 point(x, y);
    for (CSceneNode* node : shapeNodes) {
        CShape2DNode* shape = AsShape(node);
        if (!shape || (static_cast<std::uint32_t>(shape->layerMask) & layerMask) == 0) continue;
        D3DXVECTOR2 local;
        D3DXVec2TransformCoord(&local, &point, &shape->GetInverseWorldMatrix());
        for (const TShapeFace& face : shape->faces) {
            // Faces come from the model file: an index past the vertices names no triangle.
            if (face[0] >= shape->vertices.size() || face[1] >= shape->vertices.size() ||
                face[2] >= shape->vertices.size())
                continue;
            if (IsPointInTriangle2D(shape->vertices[face[0]], shape->vertices[face[1]], shape->vertices[face[2]], local,
                                    margin))
                return true;
        }
    }
    return false;
}

std::int32_t CActor::IsPointInside(float x, float y, std::int32_t layerMask) {
    return HitTestPoint(x, y, static_cast<std::uint32_t>(layerMask), 0.0f) ? 1 : 0;
}

CVector* CActor::GetAttackedPoint() {
    if (!check3DPosition) return &position;
    if (attackedPointTime == ei.gameTime) return attackedPoint;
    D3DXVECTOR3 point;
    if (!CameraPointAtHeight(kAimPlaneHeight, point)) return &position;
    attackedPoint->x = point.x;
    attackedPoint->y = point.y;
    attackedPoint->z = point.z;
    attackedPointTime = ei.gameTime;
    return attackedPoint;
}

void CActor::SetHeightLayerByIndex(const std::string& nodeName, std::int32_t index, std::int32_t layer) {
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, model != nullptr, "model", "actor")
          << "SetHeightLayerByIndex - actor nema model")
             .Ok())
        return;
    const std::vector<CSceneNode*> holders = NodesNamed(model, nodeName.c_str());
    if (holders.empty()) return;
    CShape2DNode* chosen = nullptr;
    std::int32_t seen = 0;
    for (CSceneNode* child : holders.front()->children) {
        if (!child || child->name != "shape2D") continue;
        if (seen++ == index) {
            chosen = AsShape(child);
            break;
        }
    }
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, chosen != nullptr, "0", "actor")
          << "SetHeightLayerByIndex - neexistuje shape2D s danym indexom")
             .Ok())
        return;
    chosen->layerMask = layer;
    std::uint32_t layers = 0;
    for (CSceneNode* node : NodesNamed(model, "shape2d"))
        if (const CShape2DNode* shape = AsShape(node)) layers |= static_cast<std::uint32_t>(shape->layerMask);
    heightLayer = layers;
}

bool CActor::CheckCollisionWithActor(CActor* other, std::int32_t layerMask) {
    if (!other || other == this) return false;
    if (std::hypot(other->position.x - position.x, other->position.y - position.y) > 2.0f * other->radius) return false;
    const auto mask = static_cast<std::uint32_t>(layerMask);
    for (CSceneNode* mineNode : shapeNodes) {
        const CShape2DNode* mine = AsShape(mineNode);
        if (!mine) continue;
        for (CSceneNode* theirsNode : other->shapeNodes) {
            const CShape2DNode* theirs = AsShape(theirsNode);
            if (!theirs) continue;
            const std::uint32_t layers = other->collisionHeightLayer == 0xFFFFFFFFu
                                             ? static_cast<std::uint32_t>(theirs->layerMask)
                                             : other->collisionHeightLayer;
            if ((layers & mask) == 0) continue;
            for (const auto& a : mine->polygons)
                for (const auto& b : theirs->polygons)
                    if (CPolygon2D::Overlaps(*a, *b)) return true;
        }
    }
    return false;
}

float CActor::GetModelHeight() {
    if (!model) return 0.0f;
    const CBoundingBox* box = model->GetValidBoundingBox();
    return box ? box->halfExtents[2] : 0.0f;
}

void CActor::FlatCollision(bool) {
    for (CSceneNode* node : shapeNodes)
        if (CShape2DNode* shape = AsShape(node)) shape->flatCollision = true;
}

void CActor::UpdateModel() { SyncObjectTransform(this, false); }
