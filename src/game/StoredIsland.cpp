/*
 * Builds a stored island from a model name and a placement: the mesh is made, tinted, oriented,
 * positioned and scaled, then updated in the engine. Its "shape2d" nodes hand their polygons to
 * the returned record, which also keeps the largest vertex distance as a radius, and childless
 * shape nodes are cut from the model. Its "particle_" nodes get particle effects, and an ambient
 * animation plays when one exists. The record owns the model, and its destructor detaches and
 * deletes the whole tree.
 */
#include "game/StoredIsland.h"

#include <algorithm>
#include <cmath>

#include "actors/Shape2DNode.h"
#include "app/App.h"
#include "core/Check.h"
#include "core/Random.h"
#include "core/StringUtils.h"
#include "game/LocatedNamedObject.h"
#include "particles/ZelmParticleManager.h"
#include "particles/ZelmParticleNode.h"
#include "scene/AnimNode.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/SceneNode.h"

namespace {

// Subtracted from the placement's rotation for the heading, so a rotation of pi/2 gives a roll of
// 0 and no heading turn.
constexpr float kHalfPi = 1.57079632679f;

// Pre-order, the root included.
template <class Test>
void CollectNodes(CSceneNode* node, Test test, std::vector<CSceneNode*>& out) {
    if (!node) return;
    if (test(node)) out.push_back(node);
    for (CSceneNode* child : node->children) CollectNodes(child, test, out);
}

// Writes the same tint into every node of the subtree, recursing once per level of depth.
void TintTree(CSceneNode* node, const D3DXVECTOR4& tint) {
    if (!node) return;
    node->tint = tint;
    for (CSceneNode* child : node->children) TintTree(child, tint);
}

}  // namespace

TStoredIsland::~TStoredIsland() {
    if (!node) return;
    CSceneNode* model = node;
    // The member is cleared before the tree goes, so the record no longer refers to the model
    // while it is deleted.
    node = nullptr;
    model->Detach();
    model->DeleteTree();
}

std::unique_ptr<TStoredIsland> BuildStoredIsland(const std::string& modelName, const TStoredIslandPlacement& placement,
                                                 bool particlesEnabled, float gameTime) {
    CSceneNode* model = gApp ? gApp->CreateObjectMesh(modelName) : nullptr;
    if (!model) return nullptr;
    auto record = std::make_unique<TStoredIsland>();
    record->node = model;
    TintTree(model, placement.tint);
    model->CreateTree();

    D3DXQUATERNION heading, tilt, orientation;
    // Only the roll argument is used, so the heading is one turn about the axis the header calls
    // vertical.
    D3DXQuaternionRotationYawPitchRoll(&heading, 0.0f, 0.0f, placement.rotation - kHalfPi);
    D3DXQuaternionRotationYawPitchRoll(&tilt, placement.angle1, placement.angle2, 0.0f);
    // With D3DX order, the product applies the tilt first and then the heading.
    D3DXQuaternionMultiply(&orientation, &tilt, &heading);
    TMotionState state;
    state.rotation = orientation;
    state.position = placement.position;
    state.scaleBlock[0] = placement.scale.x;
    state.scaleBlock[1] = placement.scale.y;
    state.scaleBlock[2] = placement.scale.z;
    model->Motion().SetState(state);
    // Runs before the shape nodes are read below, so the new state is pushed to the engine first.
    if (ei.eng) ei.eng->UpdateNode(model, false, false);

    std::vector<CSceneNode*> shapes;
    // Only nodes whose whole name is "shape2d" match, in any letter case.
    CollectNodes(
        model, [](CSceneNode* n) { return EqualsNoCase(n->name, "shape2d"); }, shapes);
    for (CSceneNode* node : shapes) {
        // A "shape2d" node that is not a CShape2DNode, or any shape when noCollision is set, keeps
        // its polygons but is still cut away below when it has no children.
        if (auto* shape = dynamic_cast<CShape2DNode*>(node); shape && !placement.noCollision) {
            for (auto& polygon : shape->polygons) {
                polygon->layerMask = static_cast<std::uint32_t>(shape->layerMask);
                for (const D3DXVECTOR2& v : polygon->worldVertices) {
                    const float dx = v.x - placement.position.x;
                    const float dy = v.y - placement.position.y;
                    // Distance in the x/y plane only, z ignored: a vertex at (13, 4) with the
                    // island at (10, 0) gives 5.
                    record->radius = std::max(record->radius, std::sqrt(dx * dx + dy * dy));
                }
                record->outlines.push_back(std::move(polygon));
            }
            // The moves left only empty pointers behind, so the list is cleared.
            shape->polygons.clear();
        }
        // A shape node with children is kept (continue) so that what hangs under it is not deleted
        // with it; the soft check reports the model.
        if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, node->children.empty(), "shape->NumChildren()==0", "game", 7054)
              << "nieco je nalinkovane na shape2d: " << modelName)
                 .Ok())
            continue;
        node->Detach();
        node->DeleteTree();
    }

    if (particlesEnabled)
        if (CZelmParticleManager* manager = GetZelmParticleManager()) {
            std::vector<CSceneNode*> emitters;
            CollectNodes(
                model, [](CSceneNode* n) { return StartsWithNoCase(n->name, "particle_"); }, emitters);
            for (CSceneNode* emitter : emitters) {
                // The 9 characters removed are the "particle_" prefix the nodes were matched on.
                const TEmitterName parsed = ParseEmitterName(emitter->name.substr(9));
                CZelmParticleNode* effect = nullptr;
                manager->SpawnParticleSystem(&effect, parsed.particleFileName, D3DXVECTOR3(0, 0, 0), 0.0f,
                                             parsed.scale);
                if (!effect) continue;
                // The effect begins at the given game time plus the delay parsed from the node
                // name.
                effect->startTime = gameTime + parsed.delaySeconds;
                emitter->AddChild(effect);
                effect->SetOwner(model);
                if (ei.eng) ei.eng->UpdateNode(effect, true, false);
            }
        }

    // The animation goes on the model's first child only, looping, with a random start value from
    // gRandom.
    if (CAnimNode* ambient = gApp->FindAnimation(modelName + "_Ambient.ani"))
        if (!model->children.empty() && model->children.front())
            PlayAnimationTree(model->children.front(), ambient, true, gRandom.NextUnitFloat(), 0.0, 1.0);
    return record;
}
