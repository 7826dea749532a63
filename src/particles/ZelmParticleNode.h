#pragma once

// A placed particle effect as a scene node, and the render commands that run its instance.
//
// The node is made without an instance. Its first drawing (render thread) creates the instance; from
// then on the frame's CParticleFrameRenderCommand feeds the node's world matrix into the instance and
// runs the manager's update, whose hooks queue the node into the particle queue camera and fill its
// batch slots, and the node's drawing draws those slots. The game stops an effect through the stop
// state, fades it through the pending fade-out, and deletes it by deleting the node.
//
// Which thread touches what:
//   main thread   construction, Preprocess, Release, the frame command's constructor, the destructor,
//                 the game's writes of stopState, pendingFadeOut and startTime;
//   render thread Render, the commands' Execute, the manager's hooks (batch slots, emittersCounter),
//                 the instance itself and the manager's live list.
// Where the two meet, the field is atomic (instance, dead, stopState) or travels in a command (the
// world matrix, the owner's movement and a fade-out go in the frame record). The live list changes only
// on the render thread: a released node's instance leaves it through a command, and the instance is
// deleted by CDeleteParticleInstanceCommand. Commands run at once on the calling thread when rendering
// is not threaded, so the same paths serve both modes.

#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "particles/Manager.h"
#include "particles/ParamList.h"
#include "platform/d3d/D3DX9Math.h"
#include "render/RenderCommand.h"
#include "scene/ObjectNode.h"

class CZelmParticleSystemInstance;

// One batch of the manager's update: an emitter instance's draw records of one frame.
struct TParticleBatchSlot : Particle::EmitterBatch {
    std::int32_t renderLayer = INT_MAX;  // INT_MAX while the slot is free
};

class CZelmParticleNode : public CParticleNode {
public:
    // Sorted by depth (transparent), without instance.
    CZelmParticleNode();
    // Hands the instance to CDeleteParticleInstanceCommand.
    ~CZelmParticleNode() override;

    CSceneNode* CreateInstance() const override { return new CZelmParticleNode(); }
    std::int32_t GetType() const override { return NODE_PARTICLE_ZELM; }
    std::string GetTypeName() const override { return "PARTICLE_ZELM_NODE"; }
    // A node with an instance hands a requested fade-out on to the next frame command; one without
    // queues itself into the first camera that takes it, so that its drawing can create the instance.
    std::int32_t Preprocess() override;
    // Creates the instance on the first call; later calls draw the slots the frame's update filled.
    std::int32_t Render(std::int32_t pass, const TRenderQueueEntry* entry) override;
    // Takes the instance out of the manager's live list (on the render thread) before the deferred
    // deletion, so that no update ticks it while the node waits to be destroyed.
    void Release() override;
    // The node's own operation after the scene node's: it answers 0, and nothing asks or overrides it.
    std::int32_t ParticleNodeQuery() const { return 0; }

    // Writes the instance's placement parameters from a world matrix: Pos, Up (the third axis), Right (the
    // first axis), Scale (the third axis's length), and the velocity from the owner's movement (null: the
    // node has no object node as owner). A zero scale leaves up (0, 0, 1); a zero scale or step gives
    // speed 0.
    void SetInstanceParams(const D3DXMATRIX& world, CZelmParticleSystemInstance* target, float step,
                           const float* ownerMovement);

    // Render thread: called by the manager's hooks.
    void ResetBatchSlots();
    TParticleBatchSlot* NextBatchSlot();

    float movementDirection[3] = {0.0f, 0.0f, 0.0f};
    float speed = 0.0f;
    std::unique_ptr<TParticleBatchSlot[]> batchSlots;
    std::int32_t emittersCounter = 0;
    std::int32_t emittersCount = 0;
    std::int32_t id = 0;
    std::atomic<CZelmParticleSystemInstance*> instance{nullptr};
    std::atomic<bool> dead{false};
    // 0 running; the game writes 1 to stop emission; the drawing turns 1 into 2.
    std::atomic<std::uint8_t> stopState{0};
    // Written by the game's object spawners; nothing here reads it.
    float startTime = 0.0f;
    // Seconds of a fade-out the game asked for; -1 for none.
    float pendingFadeOut = -1.0f;
    // A fade-out taken from pendingFadeOut by Preprocess, waiting for the next frame command; -1 for none.
    float fadeRequest = -1.0f;
};

// Sets the value of a Constant parameter of the list; anything else is a critical report.
void SetConstantParam(Particle::ParamList& params, Particle::NameId name, float value);

// The owner's movement of a node, when its owner is an object node; null otherwise.
const float* OwnerMovement(const CSceneNode* node);

// Main thread: snapshots every particle node that has an instance and releases the dead ones. Render
// thread: applies the snapshots and runs the manager's update.
class CParticleFrameRenderCommand : public CRenderCommand {
public:
    struct TInstanceRecord {
        CZelmParticleSystemInstance* instance;
        D3DXMATRIX world;
        bool owned;  // the node's owner is an object node; movement is its movement vector
        float movement[3];
        float fadeOut;  // -1: none
    };

    CParticleFrameRenderCommand();
    // Gives the record list's storage back for the next frame's command.
    ~CParticleFrameRenderCommand() override;
    void Execute() override;

    // Taken from the lists earlier commands gave back: a steady frame allocates no record list.
    std::vector<TInstanceRecord> records;
    D3DXMATRIX projection;
    D3DXMATRIX view;
    float step = 0.0f;
};

// Render thread: deletes an instance whose node has gone.
class CDeleteParticleInstanceCommand : public CRenderCommand {
public:
    explicit CDeleteParticleInstanceCommand(CZelmParticleSystemInstance* target) : instance(target) {}
    // Deletes nothing: an instance whose command never ran is deleted with its manager.
    ~CDeleteParticleInstanceCommand() override = default;
    void Execute() override;

    CZelmParticleSystemInstance* instance;
};

// Render thread: takes a released node's instance out of the live list.
class CReleaseParticleNodeCommand : public CRenderCommand {
public:
    explicit CReleaseParticleNodeCommand(CZelmParticleNode* released) : node(released) {}
    void Execute() override;

    CZelmParticleNode* node;
};
