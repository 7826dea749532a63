#pragma once

// The game's system instance: a library instance that knows the scene node showing it.

#include <atomic>

#include "particles/SystemInstance.h"
#include "platform/d3d/D3DX9Math.h"

class CZelmParticleNode;

class CZelmParticleSystemInstance : public Particle::SystemInstance {
public:
    explicit CZelmParticleSystemInstance(Particle::System* system) : Particle::SystemInstance(system) {}
    // Tells the game's manager, which keeps track of every instance it made until it is deleted.
    ~CZelmParticleSystemInstance() override;

    // Set by the node's first drawing (render thread); cleared by the node's destructor (main thread), after
    // which only the delete command and the manager's destructor touch the instance.
    std::atomic<CZelmParticleNode*> node{nullptr};
    // The node's world matrix of the newest frame record (render thread): the position the manager's tick
    // queues the node at and the matrix its queue entry carries, so that the render thread never reads the
    // node's own matrix, which the main thread rewrites.
    D3DXMATRIX world;
};
