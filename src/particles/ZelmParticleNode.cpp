/*
 * Connects each placed effect's scene node to its library instance. On its first drawn pass a node
 * creates its instance, sizes one batch slot per emitter instance, and writes its world matrix
 * into the instance's constant parameters. On each frame, CParticleFrameRenderCommand snapshots
 * every node that has an instance (world matrix, owner movement, fade request) and deletes nodes
 * marked dead. Its Execute rewrites the parameters and runs the manager's Update, whose hooks
 * queue the nodes and fill their slots. Render then sorts the slots by layer and each slot's
 * records farthest first, and draws them. Deletion runs through the dead flag, the node's
 * destructor and CDeleteParticleInstanceCommand.
 */
#include "particles/ZelmParticleNode.h"

#include <algorithm>
#include <cmath>

#include "core/Check.h"
#include "particles/ZelmParticleManager.h"
#include "particles/ZelmParticleSystemInstance.h"
#include "scene/Camera.h"
#include "scene/DebugDraw.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/RenderQueue.h"

using namespace Particle;
using namespace Particle::Names;

namespace {

// The step a new instance's parameters are first written with.
constexpr float kFirstStep = 0.016666668f;

float Length(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

}  // namespace

// Only a constant distribution is overwritten. A missing parameter or one of another type gets a
// critical report and keeps its value.
void SetConstantParam(ParamList& params, NameId name, float value) {
    Param* p = params.Find(name);
    const bool constant = p && p->value && p->value->GetType() == CONSTANT;
    if (!SOFT_CHECK_SITE(REPORT_CRITICAL, constant,
                         "p && (p->value->GetType() == Particle::ParameterDistribution::CONSTANT)", "zelm_particles",
                         69)
             .Ok())
        return;
    static_cast<ParameterDistributionConstant*>(p->value.get())->value = value;
}

// Gives the address of the owning object node's movement, read by callers as three floats. It is
// null with no owner, when the node owns itself, or when the owner is not an object node.
const float* OwnerMovement(const CSceneNode* node) {
    const CSceneNode* owner = node ? node->owner : nullptr;
    if (!owner || owner == node || owner->GetType() != NODE_OBJECT) return nullptr;
    return &static_cast<const CObjectNode*>(owner)->movement.x;
}

// ---- the node ----

CZelmParticleNode::CZelmParticleNode() { transparent = 1; }

// exchange takes the link exactly once. Clearing the instance's node makes the manager's hooks
// ignore the instance until the command deletes it.
CZelmParticleNode::~CZelmParticleNode() {
    batchSlots.reset();
    CZelmParticleSystemInstance* own = instance.exchange(nullptr);
    if (own) {
        own->node.store(nullptr);
        // The command takes the instance out of the live list if it is still there, and deletes it; without
        // a render thread it runs here and now.
        PushRenderCommand(std::make_unique<CDeleteParticleInstanceCommand>(own));
    }
}

// A node already marked dead gets no release command.
void CZelmParticleNode::Release() {
    // Deletion follows some frames later; until then no update may tick the instance, since its node is
    // about to go. The command reads the instance on the render thread, after every drawing that could
    // have created it.
    if (!dead.load()) PushRenderCommand(std::make_unique<CReleaseParticleNodeCommand>(this));
    CParticleNode::Release();
}

// A value of -1 means no request. A pending fade moves to fadeRequest, which the next frame
// command takes.
std::int32_t CZelmParticleNode::Preprocess() {
    if (instance.load()) {
        if (pendingFadeOut != -1.0f) {
            fadeRequest = pendingFadeOut;
            pendingFadeOut = -1.0f;
        }
        // A node with an instance reaches the camera through the manager's tick.
        return 0;
    }
    // A node without an instance is queued into the first accepting camera so that its Render can
    // create the instance. The check reports when that camera is not the first one.
    if (!visible) return 0;
    for (std::size_t i = 0; i < ei.cams.size(); ++i) {
        CCamera* camera = ei.cams[i];
        if (!camera || (camera->evaluator && !camera->evaluator->Accepts(this))) continue;
        SOFT_CHECK_SITE(REPORT_INFO, i == 0, "i==0", "zelm_particles", 398).Verify();
        camera->QueueNodeByDepth(this, D3DXVECTOR3(world._41, world._42, world._43));
        break;
    }
    return 0;
}

void CZelmParticleNode::ResetBatchSlots() {
    // All emittersCount slots are reset, not only those used this frame.
    for (std::int32_t i = 0; i < emittersCount; ++i) {
        TParticleBatchSlot& slot = batchSlots[static_cast<std::size_t>(i)];
        slot.renderLayer = INT_MAX;
        slot.emitterInstance = nullptr;
        slot.head = nullptr;
    }
    emittersCounter = 0;
}

TParticleBatchSlot* CZelmParticleNode::NextBatchSlot() {
    // Null before the instance exists, since the slots are not allocated yet, and once every slot
    // has been handed out this frame.
    if (!batchSlots || emittersCounter >= emittersCount) return nullptr;
    return &batchSlots[static_cast<std::size_t>(emittersCounter++)];
}

void CZelmParticleNode::SetInstanceParams(const D3DXMATRIX& m, CZelmParticleSystemInstance* target, float step,
                                          const float* ownerMovement) {
    if (!target) return;
    ParamList& params = target->GetParams();
    // Row three gives up and scale, and row one gives right, each normalised by its own length.
    // With uniform scale 2, row three (0, 0, 2) gives scale 2 and up (0, 0, 1).
    const float axis2[3] = {m._31, m._32, m._33};
    const float axis0[3] = {m._11, m._12, m._13};
    const float scale = Length(axis2);
    // A degenerate matrix keeps the defined axes of an unscaled node instead of dividing by zero.
    float up[3] = {0.0f, 0.0f, 1.0f};
    if (scale > 0.0f) {
        for (int k = 0; k < 3; ++k) up[k] = axis2[k] / scale;
    }
    float right[3] = {1.0f, 0.0f, 0.0f};
    const float rightLength = Length(axis0);
    if (rightLength > 0.0f) {
        for (int k = 0; k < 3; ++k) right[k] = axis0[k] / rightLength;
    }
    SetConstantParam(params, PosX, m._41);
    SetConstantParam(params, PosY, m._42);
    SetConstantParam(params, PosZ, m._43);
    SetConstantParam(params, UpX, up[0]);
    SetConstantParam(params, UpY, up[1]);
    SetConstantParam(params, UpZ, up[2]);
    SetConstantParam(params, RightX, right[0]);
    SetConstantParam(params, RightY, right[1]);
    SetConstantParam(params, RightZ, right[2]);
    SetConstantParam(params, Scale, scale);

    float v[3] = {0.0f, 0.0f, 0.0f};
    float s = 0.0f;
    // Speed is the movement's length over scale times step, and velocity is the movement divided
    // by that speed. Movement (0.2, 0, 0) with scale 1 and step 0.02 gives s = 10 and v = (0.02,
    // 0, 0). A speed of 1e-10 or less leaves the movement as it is.
    if (ownerMovement) {
        std::copy(ownerMovement, ownerMovement + 3, v);
        const float per = scale * step;
        s = per > 0.0f ? Length(v) / per : 0.0f;
        if (!std::isfinite(s)) s = 0.0f;
        if (s > 1e-10f) {
            for (float& c : v) c /= s;
        }
    }
    // Kept for the debug line drawn in Render.
    std::copy(v, v + 3, movementDirection);
    speed = s;
    SetConstantParam(params, VelocityX, v[0]);
    SetConstantParam(params, VelocityY, v[1]);
    SetConstantParam(params, VelocityZ, v[2]);
    SetConstantParam(params, Speed, s);
    // The tick builds its queue entry from this copy of the matrix.
    target->world = m;
}

// Only pass 0 does anything. Once an instance exists, a pass where it is invisible or no slot was
// filled draws nothing.
std::int32_t CZelmParticleNode::Render(std::int32_t pass, const TRenderQueueEntry* entry) {
    CZelmParticleManager* manager = GetZelmParticleManager();
    CZelmParticleSystemInstance* own = instance.load();
    if (pass != 0 || dead.load() || !manager || !entry) return 0;
    if (own && !(own->visible && emittersCounter != 0)) return 0;

    // The first pass only creates the instance and its slots, and draws nothing. The cast relies
    // on the manager making game instances.
    if (!own) {
        System* system = manager->FindSystem(name);
        if (!system) return 0;
        own = static_cast<CZelmParticleSystemInstance*>(manager->CreateInstance(system));
        if (!own) return 0;
        own->node.store(this);
        instance.store(own);
        // The first write uses kFirstStep and no owner movement, so its speed is 0.
        SetInstanceParams(entry->world, own, kFirstStep, nullptr);
        emittersCount = own->GetEmitterInstanceCount();
        batchSlots = std::make_unique<TParticleBatchSlot[]>(static_cast<std::size_t>(emittersCount));
        ResetBatchSlots();
        return 0;
    }

    // Emission stops once, on the first pass after the state becomes 1. State 2 then lets the
    // instance be removed when a pass draws nothing.
    if (stopState.load() == 1) {
        own->StopEmitting();
        stopState.store(2);
    }

    if (const IParticleGameHost* game = GetParticleGameHost(); game && game->ShowActorBounds()) {
        DrawWorldAxes(entry->world, 0.05f);
        const D3DXVECTOR3 from(entry->world._41, entry->world._42, entry->world._43);
        const D3DXVECTOR3 to(from.x + 10.0f * speed * movementDirection[0],
                             from.y + 10.0f * speed * movementDirection[1],
                             from.z + 10.0f * speed * movementDirection[2]);
        DrawWorldLine(from, to, 0xFFFFFF00u, 0xFFFFFF00u);
    }

    TParticleBatchSlot* used = batchSlots.get();
    // Only the slots filled this frame are sorted, by ascending layer. std::sort is not stable, so
    // the order among slots of the same layer is not fixed.
    std::sort(used, used + emittersCounter,
              [](const TParticleBatchSlot& a, const TParticleBatchSlot& b) { return a.renderLayer < b.renderLayer; });

    D3DXVECTOR3 eye(0.0f, 0.0f, 0.0f);
    if (ei.frameData && ei.frameData->camera) eye = ei.frameData->camera->GetPosition();

    int drawn = 0;
    CZelmParticleRenderInterface* renderer = manager->GetZelmRenderInterface();
    // The renderer's scratch vector is reused from frame to frame; the local one is used only when
    // there is no renderer.
    std::vector<SortedDrawRecord> unshared;
    std::vector<SortedDrawRecord>& pairs = renderer ? renderer->sortScratch : unshared;
    for (std::int32_t i = 0; i < emittersCounter; ++i) {
        pairs.clear();
        for (DrawRecord* r = used[i].head; r; r = r->next) {
            const float dx = eye.x - r->data.position[0];
            const float dy = eye.y - r->data.position[1];
            const float dz = eye.z - r->data.position[2];
            // The squared distance is enough to order the records, so no square root is taken.
            pairs.push_back({dx * dx + dy * dy + dz * dz, r});
        }
        if (pairs.empty()) continue;
        SortFarthestFirst(pairs);
        if (renderer) renderer->Draw(pairs, 0, static_cast<int>(pairs.size()));
        // The count grows even when no renderer draws.
        drawn += static_cast<int>(pairs.size());
    }
    manager->CountDrawn(drawn);

    if (IDirect3DDevice9* dev = ei.pd3dDevice) {
        const auto t = static_cast<float>(ei.renderTime);
        // The render time, its square and its cube fill one four-float constant for both shaders.
        const float time[4] = {t, t * t, t * t * t, 0.0f};
        dev->SetPixelShaderConstantF(10, time, 1);
        dev->SetVertexShaderConstantF(13, time, 1);
    }

    if (drawn == 0 && stopState.load() == 2) manager->RemoveInstance(own);
    return 0;
}

// ---- the commands ----

CParticleFrameRenderCommand::CParticleFrameRenderCommand()
    : records(CKeptLists<TInstanceRecord>::Take()), step(static_cast<float>(ei.gameTimeDelta)) {
    // The records list is taken from a kept pool and given back in the destructor. The step is
    // fixed when the command is built.
    D3DXMatrixIdentity(&projection);
    D3DXMatrixIdentity(&view);
    std::vector<CZelmParticleNode*> deadNodes;
    if (ei.eng) {
        // Nodes marked dead are deleted only after this walk over the engine's particle list ends.
        for (CParticleNode* p : ei.eng->particles) {
            auto* node = dynamic_cast<CZelmParticleNode*>(p);
            if (!node) continue;
            if (node->dead.load()) deadNodes.push_back(node);
            if (CZelmParticleSystemInstance* own = node->instance.load()) {
                TInstanceRecord record{};
                record.instance = own;
                record.world = node->world;
                const float* movement = OwnerMovement(node);
                record.owned = movement != nullptr;
                if (movement) std::copy(movement, movement + 3, record.movement);
                // The request is cleared as it is copied, so each fade is applied once.
                record.fadeOut = node->fadeRequest;
                node->fadeRequest = -1.0f;
                records.push_back(record);
            }
        }
    }
    for (CZelmParticleNode* node : deadNodes) {
        node->Detach();
        node->DeleteTree();
    }
}

CParticleFrameRenderCommand::~CParticleFrameRenderCommand() { CKeptLists<TInstanceRecord>::Give(std::move(records)); }

// A fade is applied on every step. The parameters are rewritten only when the step exceeds 1e-5,
// which keeps scale times step away from zero, and only while the instance still has a node.
void CParticleFrameRenderCommand::Execute() {
    CZelmParticleManager* manager = GetZelmParticleManager();
    if (!manager) return;
    for (const TInstanceRecord& record : records) {
        CZelmParticleSystemInstance* own = record.instance;
        if (record.fadeOut != -1.0f) own->FadeOut(record.fadeOut);
        if (step > 0.00001f) {
            if (CZelmParticleNode* node = own->node.load())
                node->SetInstanceParams(record.world, own, step, record.owned ? record.movement : nullptr);
        }
    }
    // Copies the command's view and projection, which its constructor set to identity.
    if (RenderInterface* ri = manager->GetRenderInterface()) {
        ri->view = view;
        ri->projection = projection;
    }
    // Update runs even on a step too small to rewrite the parameters.
    manager->Update(step);
}

void CDeleteParticleInstanceCommand::Execute() {
    // The pointer is cleared first, so running the command twice deletes the instance once.
    CZelmParticleSystemInstance* own = instance;
    instance = nullptr;
    if (!own) return;
    // Without a manager the instance went with it.
    if (CZelmParticleManager* manager = GetZelmParticleManager()) manager->DeleteInstance(own);
}

void CReleaseParticleNodeCommand::Execute() {
    CZelmParticleManager* manager = GetZelmParticleManager();
    if (!manager || !node) return;
    // For a live node the instance is taken out of the update list; a dead node's instance is left
    // alone.
    if (CZelmParticleSystemInstance* own = node->instance.load(); own && !node->dead.load())
        manager->RemoveInstanceFromList(own);
    node = nullptr;
}
