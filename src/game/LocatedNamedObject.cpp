/*
 * Gives a named, positioned game object its scene-node model and everything that hangs on it:
 * loading and deleting the model, socket nodes cached by index, particle effects keyed by the
 * particle manager's key, fire sockets, animations, tint, visibility and camera projections of its
 * position. The model tree is the shared hub. Sockets, fire records, the models of guest objects
 * hung under its nodes and attached effects all point into it, so the model is only deleted after
 * effects are detached, the caches are dropped and guest models are handed back. Changes of
 * position, rotation or scale put the object once on the game's movedObjects list, which holds a
 * reference to it. When a model loads, each emitter node named with a particle prefix gets an
 * effect whose file, scale and delay come from the node's name.
 */
#include "game/LocatedNamedObject.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "core/Check.h"
#include "core/StringUtils.h"
#include "game/Game.h"
#include "game/HeightPointReach.h"
#include "game/ObjectLink.h"
#include "app/App.h"
#include "core/LogFile.h"
#include "ossel/HostCalls.h"
#include "ossel/ScriptMath.h"
#include "particles/ZelmParticleManager.h"
#include "particles/ZelmParticleNode.h"
#include "scene/AnimNode.h"
#include "scene/BoundingBox.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/SceneNode.h"

namespace {

// Shared by all objects: each constructor takes the current value and then increments it, so
// serials run 0, 1, 2 and so on in order of construction.
std::int64_t gNextSerial = 0;

// Pre-order walk for a node of that name (ignoring case). With skipObjects, the subtrees of object nodes
// below the root are not entered.
CSceneNode* FindNodeNoCase(CSceneNode* node, const std::string& wanted, bool skipObjects, bool isRoot) {
    if (!node) return nullptr;
    // The root is tested even when it is an object node. Below the root, an object node ends the
    // search for its whole subtree.
    if (!isRoot && skipObjects && node->GetType() == NODE_OBJECT) return nullptr;
    if (EqualsNoCase(node->name, wanted)) return node;
    for (CSceneNode* child : node->children)
        if (CSceneNode* found = FindNodeNoCase(child, wanted, skipObjects, false)) return found;
    return nullptr;
}

// Same pruning as FindNodeNoCase, but the callback runs on every node visited. It takes a plain
// function pointer plus a data pointer, so captureless lambdas fit (see SetModelColor).
void ForEachBelow(CSceneNode* node, bool isRoot, bool skipObjects, void (*apply)(CSceneNode*, const void*),
                  const void* data) {
    if (!node) return;
    if (!isRoot && skipObjects && node->GetType() == NODE_OBJECT) return;
    apply(node, data);
    for (CSceneNode* child : node->children) ForEachBelow(child, false, skipObjects, apply, data);
}

}  // namespace

// Takes "_digits" off the end of the text and returns their value. "fire_25" becomes "fire" and
// gives 25, and "x_" becomes "x" and gives 0. With no underscore, or a non-digit before one, the
// text is left as it was and the result is -1.
std::int32_t TakeTrailingNumber(std::string& text) {
    std::int32_t value = 0;
    std::int32_t digitWeight = 1;
    std::size_t i = text.size();
    while (i > 0) {
        const char c = text[i - 1];
        if (c == '_') {
            text.erase(i - 1);
            return value;
        }
        if (c < '0' || c > '9') return -1;
        // Longer runs than an int holds are no number either.
        if (text.size() - i >= 9) return -1;
        value += (c - '0') * digitWeight;
        digitWeight *= 10;
        --i;
    }
    return -1;  // reached the start without an underscore
}

// Reads up to two trailing numbers. "smoke_50_15" gives scale 50 and a delay of 15/30 = 0.5 s.
// "smoke_50" gives scale 50 and no delay. "smoke" gives the default scale 100. In each case
// particleFileName is "smoke".
TEmitterName ParseEmitterName(std::string text) {
    const std::int32_t a = TakeTrailingNumber(text);
    const std::int32_t b = TakeTrailingNumber(text);
    TEmitterName result;
    if (b == -1) {
        result.scale = a == -1 ? 100.0f : static_cast<float>(a);
        result.delaySeconds = 0.0f;
    } else {
        result.scale = static_cast<float>(b);
        result.delaySeconds = a == -1 ? 0.0f : static_cast<float>(a) / 30.0f;
    }
    result.particleFileName = std::move(text);
    return result;
}

// Reports the serial the next object will get without using it up.
std::int64_t CLocatedNamedObject::NextSerial() { return gNextSerial; }

CLocatedNamedObject::CLocatedNamedObject(const std::string& scriptName)
    : CGameClass(scriptName), serial(gNextSerial++), position(positionStorage_), center(centerStorage_) {
    // FLT_MAX in both coordinates is a point that no real position will match.
    lastFiledPoint[0] = FLT_MAX;
    lastFiledPoint[1] = FLT_MAX;
    // The centre starts at the position, as it would be with zero centre offsets, until
    // SetPosition3 computes it again.
    center = position;
}

CLocatedNamedObject::~CLocatedNamedObject() {
    // Particles are detached while the model still exists, because DetachParticles walks the model
    // and does nothing without it. Reversing the order would delete the effects along with the
    // tree instead of leaving them to die out in the level.
    CObjectLink::ObjectGone(this);
    DetachAllParticles();
    DeleteModel();
}

void CLocatedNamedObject::DeleteModel() {
    NoteModelChange();
    ++modelNodeChangeCount;
    // Both caches hold raw pointers into the tree that is about to be deleted.
    sockets.clear();
    fireSockets.clear();
    LeaveModelHost();
    CSceneNode* old = model;
    // Runs even when there is no model, so the guest list is always emptied. It must come before
    // DeleteTree so that guest models still inside this tree are detached and not deleted with it.
    TakeBackGuestModels(old);
    if (!old) return;
    model = nullptr;
    // Detached first so that the parent (a host's node when the model is hung) no longer lists it.
    old->Detach();
    old->DeleteTree();
}

// Moves the model under a node of another object's tree and records the link in both directions.
// Leaving the old host first keeps the object on at most one guest list.
void CLocatedNamedObject::HangModelOn(CLocatedNamedObject& host, CSceneNode& node) {
    if (!model) return;
    LeaveModelHost();
    model->Detach();
    node.AddChild(model);
    modelHost_ = &host;
    host.modelGuests_.push_back(this);
}

// Only unlinks the two objects; the model stays where it hangs.
void CLocatedNamedObject::LeaveModelHost() {
    if (!modelHost_) return;
    std::erase(modelHost_->modelGuests_, this);
    modelHost_ = nullptr;
}

void CLocatedNamedObject::TakeBackGuestModels(const CSceneNode* tree) {
    std::vector<CLocatedNamedObject*> guests;
    // Swapped out first, so the member list is empty whatever happens during the loop.
    guests.swap(modelGuests_);
    for (CLocatedNamedObject* guest : guests) {
        guest->modelHost_ = nullptr;
        if (!tree || !guest->model) continue;
        // Only a model still inside the tree: one taken off meanwhile (an unmounted weapon) is left where it is.
        bool inside = false;
        // Walks up from the guest model's parent and stops at the first ancestor that is the given
        // tree.
        for (const CSceneNode* node = guest->model->parent; node && !inside; node = node->parent) inside = node == tree;
        if (inside) guest->model->Detach();
    }
}

// Projects the position to the screen, casts the pick ray through that screen point and meets it
// with the horizontal plane at the given height. Fails without a camera, with a ray parallel to
// the plane, or when the hit lies farther than kHeightPointLimit from the position.
bool CLocatedNamedObject::CameraPointAtHeight(float height, D3DXVECTOR3& point) {
    const CCamera* camera = ei.mainCamera;
    if (!camera) return false;
    D3DXVECTOR3 screen;
    D3DXVec3TransformCoord(&screen, &position, &camera->viewProj);
    const D3DXVECTOR3 ray = camera->GetPickRay(screen.x, -screen.y);
    // A ray that runs parallel to the plane never meets it.
    if (ray.z == 0.0f) return false;
    const D3DXVECTOR3 eye = camera->GetPosition();
    const float t = (eye.z - height) / ray.z;
    // point.z comes out at the height. With eye.z 100, height 0 and ray.z -0.5, t is -200 and
    // point.z is 100 + 200·(-0.5) = 0.
    point = eye - t * ray;
    const D3DXVECTOR3 offset = point - static_cast<const D3DXVECTOR3&>(position);
    const float distance = D3DXVec3Length(&offset);
    // Written as !(<=) so that a NaN distance fails too. A success raises this frame's reach,
    // which sets how far the next frame's projectiles search the grid.
    if (!(distance <= kHeightPointLimit)) return false;
    RaiseHeightPointReach(distance);
    return true;
}

// Returns a pointer to a member, so the next call overwrites the point. Falls back to the position
// when no plane point is found.
CVector* CLocatedNamedObject::GetAttackedPointAtHeight(float height) {
    D3DXVECTOR3 point;
    if (!CameraPointAtHeight(height, point)) return &position;
    heightPoint.x = point.x;
    heightPoint.y = point.y;
    heightPoint.z = point.z;
    return &heightPoint;
}

bool CLocatedNamedObject::IsModelVisible() {
    if (!model || !ei.mainCamera) return false;
    if (model->GetValidBoundingBox()) {
        // The node is updated before the box is used, and its validity is asked again afterwards.
        if (ei.eng) ei.eng->UpdateNode(model, true, false);
        if (model->GetValidBoundingBox()) return model->box.TestFrustum(ei.mainCamera) != 0;
    }
    const D3DXVECTOR4 point(position.x, position.y, position.z, 1.0f);
    D3DXVECTOR4 clip;
    D3DXVec4Transform(&clip, &point, &ei.mainCamera->viewProj);
    // Clip w at or near zero means the point is at or behind the camera plane.
    if (clip.w <= 0.0001f) return false;
    const float x = clip.x / clip.w;
    const float y = clip.y / clip.w;
    const float z = clip.z / clip.w;
    // Without a valid box, the position itself must lie inside the clip cube: x and y in [-1, 1],
    // and z in [0, 1].
    return x >= -1.0f && x <= 1.0f && y >= -1.0f && y <= 1.0f && z >= 0.0f && z <= 1.0f;
}

void CLocatedNamedObject::GetScreenPosition(CVector* out) {
    if (!out) return;
    if (!ei.mainCamera) {
        out->x = out->y = out->z = 0.0f;
        return;
    }
    D3DXVECTOR3 projected;
    D3DXVec3TransformCoord(&projected, &position, &ei.mainCamera->viewProj);
    // Maps clip coordinates to pixels, with y flipped so that it grows downwards. Clip (0, 0)
    // lands at the screen centre and clip x = 1 at the right edge; z keeps the projected depth.
    out->x = (projected.x * 0.5f + 0.5f) * static_cast<float>(ei.screenWidth);
    out->y = (0.5f - projected.y * 0.5f) * static_cast<float>(ei.screenHeight);
    out->z = projected.z;
}

// Uses the world centre of the model's bounding box when there is a valid box, otherwise the
// position. The returned pointer is to a member that the next call overwrites.
CVector* CLocatedNamedObject::GetAttackedPoint() {
    if (model) {
        if (const CBoundingBox* box = model->GetValidBoundingBox()) {
            const D3DXVECTOR3& c = box->worldCentre;
            attackPoint.x = c.x;
            attackPoint.y = c.y;
            attackPoint.z = c.z;
            return &attackPoint;
        }
    }
    return &position;
}

namespace {

// Without a game, time reads 0 and particles count as disabled.
double CurrentGameTime() { return gGame ? gGame->GetGameTime() : 0.0; }
bool ParticlesEnabled() { return gGame && gGame->particlesEnabled; }

// Every particle node of the subtree (the root included), in pre-order.
void CollectParticleNodes(CSceneNode* node, std::vector<CZelmParticleNode*>& out) {
    if (!node) return;
    if (node->GetType() == NODE_PARTICLE_ZELM) out.push_back(static_cast<CZelmParticleNode*>(node));
    for (CSceneNode* child : node->children) CollectParticleNodes(child, out);
}

// The emitter nodes whose names begin with the prefix (any case), in pre-order.
void CollectEmitters(CSceneNode* node, const std::string& prefix, std::vector<CSceneNode*>& out) {
    // A match does not end the descent; nodes below a matched emitter are checked too.
    if (!node) return;
    if (node->name.size() >= prefix.size() &&
        EqualsNoCase(std::string_view(node->name).substr(0, prefix.size()), prefix))
        out.push_back(node);
    for (CSceneNode* child : node->children) CollectEmitters(child, prefix, out);
}

}  // namespace

// Spawns at the origin and hangs the effect under the node so that it moves with it. Returns the
// manager's key, or 0 when particles are off or there is no manager. With a null node the effect
// is spawned but left unparented.
std::int32_t AttachParticlesToNode(const std::string& particleFileName, CLocatedNamedObject* object, CSceneNode* node,
                                   float scale, float delaySeconds) {
    if (!ParticlesEnabled()) return 0;
    CZelmParticleManager* manager = GetZelmParticleManager();
    if (!manager) return 0;
    CZelmParticleNode* effect = nullptr;
    const std::int32_t key = manager->SpawnParticleSystem(&effect, particleFileName, D3DXVECTOR3(0, 0, 0), 0.0f, scale);
    if (!effect) return key;
    // The start is pushed back by the delay, such as the 0.5 s that LoadModel reads from an
    // emitter name ending "_50_15".
    effect->startTime = static_cast<float>(CurrentGameTime() + delaySeconds);
    if (node) node->AddChild(effect);
    effect->SetOwner(object ? object->model : nullptr);
    if (ei.eng) ei.eng->UpdateNode(effect, true, false);
    return key;
}

// Effects and fire sockets are dropped while the old model still exists, because both need it. The
// stored model name is lower-cased.
void CLocatedNamedObject::LoadModel(const std::string& newModelName) {
    DetachAllParticles();
    RemoveAllFireSockets();
    DeleteModel();
    model = gApp ? gApp->CreateObjectMesh(newModelName) : nullptr;
    modelName = ToLowerCopy(newModelName);
    if (model) {
        model->CreateTree();
        SetPosition(position.x, position.y);
        SetRotation(rotation);
        if (ei.eng) ei.eng->UpdateNode(model, false, false);
        // Projectile models neither cast shadows nor show in reflections.
        if (GetTypeCode() == TYPE_PROJECTILE) {
            model->SetShadowsRecursive(0);
            model->SetReflectedRecursive(0);
        }
        std::vector<CSceneNode*> emitters;
        // Nodes of the first group occupy the indices below plain, which tells the loop below
        // which prefix to strip.
        CollectEmitters(model, "particle_", emitters);
        const std::size_t plain = emitters.size();
        CollectEmitters(model, "island_particle_", emitters);
        for (std::size_t i = 0; i < emitters.size(); ++i) {
            // "particle_" is 9 characters and "island_particle_" is 16. A node named
            // "particle_smoke_50_15" passes "smoke_50_15" on to ParseEmitterName.
            const std::size_t prefixLength = i < plain ? 9 : 16;
            const TEmitterName parsed = ParseEmitterName(emitters[i]->name.substr(prefixLength));
            AttachParticlesToNode(parsed.particleFileName, this, emitters[i], parsed.scale, parsed.delaySeconds);
        }
    } else if (!newModelName.empty()) {
        DebugPrintf("Can't load model \"%s\" for actor \"%s\"\n", newModelName.c_str(), name.c_str());
    }
    // Runs whether or not a model was loaded.
    ossel::CallScriptFunction(script, "PostLoadModel", ossel::NoArgs, true);
}

std::int32_t CLocatedNamedObject::AttachParticlesNew(const std::string& particleFileName, const std::string& socketName,
                                                     float scale) {
    if (!ParticlesEnabled()) return 0;
    // A scale of exactly 1 is taken as the default 100 that emitter names use; other values pass
    // through unchanged.
    if (scale == 1.0f) scale = 100.0f;
    CSceneNode* node = model;
    if (!socketName.empty()) {
        const std::int32_t index = GetSocketIndex(socketName);
        if (index == -1) return 0;
        // GetSocketIndex has just cached the node if it was not cached already, so the index is
        // valid. An unknown socket gives key 0, which StopParticlesNew and FadeOffParticles
        // ignore.
        node = sockets[static_cast<std::size_t>(index)];
    }
    if (!node) return 0;
    return AttachParticlesToNode(particleFileName, this, node, scale, 0.0f);
}

std::int32_t CLocatedNamedObject::CreateParticlesOnSocket(const std::string& particleFileName,
                                                          const std::string& socketName, float scale) {
    if (!ParticlesEnabled()) return 0;
    if (scale == 1.0f) scale = 100.0f;
    CSceneNode* node = model;
    if (!socketName.empty()) {
        const std::int32_t index = GetSocketIndex(socketName);
        if (index == -1) return 0;
        node = sockets[static_cast<std::size_t>(index)];
    }
    if (!node) return 0;
    CZelmParticleManager* manager = GetZelmParticleManager();
    if (!manager) return 0;
    const D3DXMATRIX& at = node->world;
    CZelmParticleNode* effect = nullptr;
    const std::int32_t key =
        manager->SpawnParticleSystem(&effect, particleFileName, D3DXVECTOR3(at._41, at._42, at._43), 0.0f, scale);
    if (!effect) return key;
    // Placed where the socket is, scaled, but not carried along with it.
    D3DXMATRIX placed = at;
    // Only the 3×3 rotation part is scaled; the translation row _41.._43 stays at the socket. With
    // scale 100 each basis vector grows a hundredfold. The effect is not parented, so it keeps
    // this placement and does not follow the socket.
    for (UINT row = 0; row < 3; ++row)
        for (UINT column = 0; column < 3; ++column) placed(row, column) *= scale;
    effect->Motion().SetMatrix(placed, 1);
    if (ei.eng) ei.eng->UpdateNode(effect, true, false);
    return key;
}

void CLocatedNamedObject::StopParticlesNew(std::int32_t key) {
    // Only effects inside this model's tree with a matching id are affected; key 0 matches
    // nothing.
    if (!ParticlesEnabled() || key == 0 || !model) return;
    std::vector<CZelmParticleNode*> effects;
    CollectParticleNodes(model, effects);
    for (CZelmParticleNode* effect : effects)
        if (effect->id == key) effect->stopState = 1;
}

void CLocatedNamedObject::FadeOffParticles(std::int32_t key, float time) {
    if (!ParticlesEnabled() || key == 0 || !model) return;
    std::vector<CZelmParticleNode*> effects;
    CollectParticleNodes(model, effects);
    for (CZelmParticleNode* effect : effects)
        if (effect->id == key) effect->pendingFadeOut = time;
}

void CLocatedNamedObject::DetachAllParticles() { DetachParticles(false, 0); }

// The overload without a key detaches every effect; this one detaches only effects whose id
// matches.
void CLocatedNamedObject::DetachAllParticles(std::int32_t key) { DetachParticles(true, key); }

void CLocatedNamedObject::DetachParticles(bool keyed, std::int32_t key) {
    if (!model) return;
    std::vector<CZelmParticleNode*> effects;
    CollectParticleNodes(model, effects);
    CSceneNode* level = gGame ? gGame->level : nullptr;
    for (CZelmParticleNode* effect : effects) {
        if (keyed && effect->id != key) continue;
        effect->Detach();
        // The owner is cleared because the model it named may be deleted next, as it is in
        // DeleteModel.
        effect->SetOwner(nullptr);
        if (level) {
            // Its particles die out where they are.
            level->AddChild(effect);
            effect->stopState = 1;
        } else {
            // Without a level there is nowhere to let the particles die out, so the effect is
            // released.
            effect->Release();
        }
    }
}

void CLocatedNamedObject::StartFireOnBoard() {
    if (!model) return;
    for (TFireSocket& fire : fireSockets)
        fire.effectKey = AttachParticlesToNode(fire.particleFileName, this, fire.node, fire.scale, 0.0f);
}

void CLocatedNamedObject::StopFireOnBoard() {
    if (!model) return;
    for (TFireSocket& fire : fireSockets) {
        // Sockets that never started or already stopped have key 0 and are skipped. Resetting the
        // key makes a repeated stop do nothing.
        if (fire.effectKey == 0) continue;
        FadeOffParticles(fire.effectKey, 1.0f);
        fire.effectKey = 0;
    }
}

float CLocatedNamedObject::SetModelAnimationCustom(const std::string& animation, float start, float duration, bool loop,
                                                   float fifth) {
    if (!model || !gApp) return 0.0f;
    CAnimNode* anim = gApp->FindAnimation(animation);
    // A model without a child has nothing to play the animation on.
    if (!anim || model->children.empty() || !model->children.front()) return 0.0f;
    // A duration of 0 means the animation's own length at 30 frames per second, so 90 frames last
    // 3 s.
    if (duration == 0.0f) duration = static_cast<float>(anim->frames) / 30.0f;
    // A start of -1 picks a random start between 0 and 1.
    if (start == -1.0f) start = CScriptMath::rand_f(0.0f, 1.0f);
    PlayAnimationTree(model->children.front(), anim, loop, start, fifth, duration);
    // These fields feed GetAnimationPosition. The return value is the duration actually used, or 0
    // when nothing plays.
    animStart = static_cast<float>(CurrentGameTime());
    animLoop = loop;
    tickable = true;
    animDuration = duration;
    return duration;
}

float CLocatedNamedObject::SetModelAnimation(const std::string& animation) {
    return SetModelAnimationCustom(animation, 0.0f, 0.0f, true, 0.0f);
}

float CLocatedNamedObject::SetSocketAnimationCustom(const std::string& animation, const std::string& socketName,
                                                    float start, float duration, bool loop, float fifth) {
    if (!model || !gApp) return 0.0f;
    const std::int32_t index = GetSocketIndex(socketName);
    if (index == -1) return 0.0f;
    CAnimNode* anim = gApp->FindAnimation(animation);
    if (!anim) return 0.0f;
    // Start and duration are passed as given. With a duration of 0, GetAnimationPosition
    // afterwards reports -1.
    PlayAnimationTree(sockets[static_cast<std::size_t>(index)], anim, loop, start, fifth, duration);
    animStart = static_cast<float>(CurrentGameTime());
    animLoop = loop;
    animDuration = duration;
    return duration;
}

void CLocatedNamedObject::RemoveModelAnimation() {
    // Stops only the tree under the first child; the recorded start, loop and duration are kept.
    if (model && !model->children.empty() && model->children.front()) StopAnimationTree(model->children.front());
}

void CLocatedNamedObject::MarkMoved() {
    // The moved list's reference cannot keep an object whose end has begun: it would name it once freed.
    // One that has left the game would be filed in the grid, whose cells hold it and offer it to every
    // query of the mission. The new place still holds; only the refiling is skipped.
    if (moved || !gGame || Gone()) return;
    // The flag keeps the object on the list at most once while it is set. The list entry owns the
    // reference taken by AddRef.
    moved = true;
    gGame->movedObjects.push_back(this);
    AddRef();
}

void CLocatedNamedObject::SetPosition3(float x, float y, float z) {
    // An unchanged position returns before MarkMoved, so nothing is refiled.
    if (x == position.x && y == position.y && z == position.z) return;
    MarkMoved();
    position.x = x;
    position.y = y;
    position.z = z;
    const float c = std::cos(rotation);
    const float s = std::sin(rotation);
    // The offsets turn with the rotation, centerOffsetY along the heading and centerOffsetX across
    // it. At rotation 0 the centre is (x + offY, y + offX); at π/2 it is (x − offX, y + offY).
    center.x = x + c * centerOffsetY - s * centerOffsetX;
    center.y = y + s * centerOffsetY + c * centerOffsetX;
    center.z = z;
}

void CLocatedNamedObject::SetPosition(float x, float y) { SetPosition3(x, y, position.z); }

void CLocatedNamedObject::SetRotation(float angle) {
    // Marks the object moved only when the angle really changes.
    if (angle == rotation) return;
    MarkMoved();
    rotation = angle;
}

void CLocatedNamedObject::SetScale(float x, float y, float z) {
    if (!model) return;
    const float* current = model->Motion().GetScale();
    if (current[0] != x || current[1] != y || current[2] != z) MarkMoved();
    float block[7];
    // The seven-float block keeps its last four values from the current scale; only x, y and z are
    // replaced. It is always written, while MarkMoved runs only when one of the three changes.
    for (int i = 0; i < 7; ++i) block[i] = current[i];
    block[0] = x;
    block[1] = y;
    block[2] = z;
    model->Motion().SetScaleBlock(block);
}

void CLocatedNamedObject::SetModelVisibility(bool visible) {
    if (!model) return;
    model->visible = visible ? 1 : 0;
    model->carried[0] = 0;
}

void CLocatedNamedObject::ShowNodeByName(const std::string& nodeName) {
    // Nodes inside nested object nodes are not searched.
    if (CSceneNode* node = FindNodeNoCase(model, nodeName, true, true)) {
        node->visible = 1;
        node->carried[0] = 0;
    }
}

void CLocatedNamedObject::HideNodeByName(const std::string& nodeName) {
    if (CSceneNode* node = FindNodeNoCase(model, nodeName, true, true)) {
        node->visible = 0;
        node->carried[0] = 0;
    }
}

void CLocatedNamedObject::SetShadows(bool shadows) {
    if (model) model->SetShadowsRecursive(shadows ? 1 : 0);
}

void CLocatedNamedObject::SetModelColor(float r, float g, float b, float a) {
    const D3DXVECTOR4 colour(r, g, b, a);
    // The tint goes to the model root and every node below it, except subtrees of nested object
    // nodes. The colour travels through the data pointer because the callback cannot capture it.
    ForEachBelow(
        model, true, true,
        [](CSceneNode* node, const void* data) { node->tint = *static_cast<const D3DXVECTOR4*>(data); }, &colour);
}

float CLocatedNamedObject::GetAnimationPosition() const {
    if (!model || animDuration <= 0.001f) return -1.0f;
    const float p = (static_cast<float>(gGame ? gGame->GetGameTime() : 0.0) - animStart) / animDuration;
    // Gives the fraction of the current cycle. With start 10, duration 4 and time 15, p is 1.25: a
    // looping animation answers 0.25 and a non-looping one -1. At time 12 the answer is 0.5.
    if (p < 1.0f || animLoop) return p - std::trunc(p);
    return -1.0f;
}

std::int32_t CLocatedNamedObject::GetSocketIndex(const std::string& socketName) {
    if (!model) return -1;
    // Cached sockets are searched first. An uncached match, found without entering nested object
    // nodes, is appended, so its index stays stable until RemoveSocketsWithPrefix compacts the
    // list.
    for (std::size_t i = 0; i < sockets.size(); ++i)
        if (EqualsNoCase(sockets[i]->name, socketName)) return static_cast<std::int32_t>(i);
    CSceneNode* found = FindNodeNoCase(model, socketName, true, true);
    if (!found) return -1;
    sockets.push_back(found);
    return static_cast<std::int32_t>(sockets.size()) - 1;
}

bool CLocatedNamedObject::CheckSocket(const std::string& socketName) const {
    // Searches the whole tree, nested object nodes included, and neither reads nor fills the
    // socket cache.
    return FindNodeNoCase(model, socketName, false, true) != nullptr;
}

CSceneNode* CLocatedNamedObject::FindModelNode(const std::string& nodeName) const {
    return FindNodeNoCase(model, nodeName, false, true);
}

bool CLocatedNamedObject::GetSocket(const std::string& socketName, CVector* out) const {
    CSceneNode* node = FindNodeNoCase(model, socketName, false, true);
    if (!node || !out) return false;
    // Reads the translation row of the node's stored world matrix without updating it first.
    out->x = node->world._41;
    out->y = node->world._42;
    out->z = node->world._43;
    return true;
}

std::int32_t CLocatedNamedObject::FreeSocketNumber(const char* prefix) const {
    // Finds the lowest n from 1 up whose prefix+n names no node in the tree. With escort1 and
    // escort2 present the result is 3; if escort1 is later deleted, 1 is used again.
    std::int32_t n = 1;
    while (CheckSocket(prefix + std::to_string(n))) ++n;
    return n;
}

// Needs a model, which every caller checks first. The invisible node becomes part of the model
// tree and is deleted with it.
CSceneNode* CLocatedNamedObject::AddHiddenSocketNode(const std::string& nodeName, float x, float y, float z) {
    auto* node = new CSceneNode();
    node->name = nodeName;
    node->visible = 0;
    node->Motion().SetPosition(D3DXVECTOR3(x, y, z));
    model->AddChild(node);
    return node;
}

std::int32_t CLocatedNamedObject::AddEscortSocket(float x, float y) {
    // A model is required; without one nothing is made.
    if (!model) return -1;
    const std::int32_t n = FreeSocketNumber("escort");
    const std::string socketName = "escort" + std::to_string(n);
    AddHiddenSocketNode(socketName, x, y, 0.0f);
    // Puts the new node into the socket cache. The function returns the number n, not the cache
    // index.
    GetSocketIndex(socketName);
    NoteModelChange();
    return n;
}

bool CLocatedNamedObject::AddEscortSocketOld(std::int32_t a, std::int32_t b, float x, float y) {
    if (!SOFT_CHECK_SITE(REPORT_TRIVIAL, model != nullptr, "model", "game", 563).Ok()) return false;
    // a = 2 and b = 1 give "escort2_1", while b = 0 gives "escort2". A name that already exists is
    // only cached and the call returns false.
    const std::string socketName =
        b != 0 ? "escort" + std::to_string(a) + "_" + std::to_string(b) : "escort" + std::to_string(a);
    if (CheckSocket(socketName)) {
        GetSocketIndex(socketName);
        return false;
    }
    sockets.push_back(AddHiddenSocketNode(socketName, x, y, 0.0f));
    NoteModelChange();
    return true;
}

std::int32_t CLocatedNamedObject::AddFireSocket(float x, float y, float z, float scale,
                                                const std::string& particleFileName, bool replace) {
    if (!model) return -1;
    const std::string socketName = "fire" + std::to_string(FreeSocketNumber("fire"));
    // The node is made before the removal below. RemoveAllFireSockets deletes only cached sockets,
    // and the new node is not cached yet, so it survives. Its number was chosen while the old fire
    // nodes still existed.
    CSceneNode* node = AddHiddenSocketNode(socketName, x, y, z);
    if (replace) {
        RemoveAllFireSockets();
        fireSockets.clear();
    }
    // Key 0 means the fire is not burning until StartFireOnBoard runs.
    fireSockets.push_back(TFireSocket{particleFileName, scale, 0, node});
    NoteModelChange();
    // Caches the new node and returns its socket index.
    return GetSocketIndex(socketName);
}

void CLocatedNamedObject::RemoveSocketsWithPrefix(const char* prefix) {
    const std::string_view wanted(prefix);
    std::vector<CSceneNode*> kept;
    for (CSceneNode* node : sockets) {
        // Any cached socket whose name starts with the prefix, in any case, is deleted with its
        // subtree. Sockets that were never cached stay in the tree.
        if (node->name.size() >= wanted.size() &&
            EqualsNoCase(std::string_view(node->name).substr(0, wanted.size()), wanted)) {
            // A fire record pointing at the node goes with it.
            std::erase_if(fireSockets, [node](const TFireSocket& fire) { return fire.node == node; });
            NoteModelChange();
            node->Detach();
            node->DeleteTree();
        } else {
            kept.push_back(node);
        }
    }
    // The kept sockets move down the list, so indices handed out earlier for later sockets no
    // longer hold.
    sockets.swap(kept);
}

void CLocatedNamedObject::RemoveAllEscortSockets() { RemoveSocketsWithPrefix("escort"); }

void CLocatedNamedObject::RemoveAllFireSockets() { RemoveSocketsWithPrefix("fire"); }
