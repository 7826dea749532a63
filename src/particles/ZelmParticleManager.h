#pragma once

// The game's particle manager: the library's manager bound to the program. It owns the device render
// interface, loads every particle file of the data folders, places effects in the scene as particle
// nodes (SpawnParticleSystem) and turns the library's per-frame hooks into work on those nodes: each
// ticked instance queues its node into the particle queue camera, and the node's batch slots collect
// the frame's draw records per emitter instance.
//
// Threads: construction, Initialize and spawning run on the main thread; instance creation, the hooks
// and DestroySystemInstance run on the thread that draws, inside the frame's particle command or the
// node's drawing.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>

#include "core/StringUtils.h"
#include "particles/Manager.h"
#include "particles/ZelmParticleRenderInterface.h"
#include "platform/d3d/D3DX9Math.h"

class CCamera;
class CSceneNode;
class CZelmParticleNode;
class CZelmParticleSystemInstance;

// What the particle glue needs of the game world. The game implements it and installs itself; without
// one, spawned nodes hang under the engine's root and no debug bounds are drawn.
class IParticleGameHost {
public:
    // The node spawned effects hang under; null when the game has none.
    virtual CSceneNode* GetParticleRoot() = 0;
    // The game's showActorBounds switch (read by the drawing).
    virtual bool ShowActorBounds() const = 0;

protected:
    ~IParticleGameHost() = default;
};

// Installs the game (null: none); returns the previous one.
IParticleGameHost* SetParticleGameHost(IParticleGameHost* host);
IParticleGameHost* GetParticleGameHost();

// Holds the render interface so that it exists before the base manager that is handed it.
struct TZelmParticleRenderInterfaceHolder {
    std::unique_ptr<CZelmParticleRenderInterface> zelmRenderInterface_ =
        std::make_unique<CZelmParticleRenderInterface>();
};

class CZelmParticleManager : private TZelmParticleRenderInterfaceHolder, public Particle::Manager {
public:
    // Creates the render interface and lists every ".gdps" file that the directory loader knows. Makes the
    // particle queue camera when there is none yet.
    CZelmParticleManager();
    // Deletes the render interface first, then every instance it made, then the systems and its queue
    // camera.
    ~CZelmParticleManager() override;

    void OnSystemInstanceTick(Particle::SystemInstance* instance, Particle::InstanceFrame* frame) override;
    // The node's next free batch slot; null (after a critical report) when the node has none left.
    Particle::EmitterBatch* BeginEmitterBatch(Particle::EmitterInstance* emitterInstance, int layer,
                                              Particle::InstanceFrame* frame) override;
    void AddParticleToBatch(Particle::EmitterBatch* batch, Particle::DrawRecord* record) override;
    // Loads every particle file once per program; returns the base Initialize's result (0 when it had run).
    int Initialize() override;
    // Marks the instance's node dead: the node, then the instance, are deleted along the node's own path.
    // An instance without a node is deleted at once.
    void DestroySystemInstance(Particle::SystemInstance* instance) override;
    Particle::SystemInstance* CreateSystemInstance(Particle::System* system) override;

    // Places a new particle node for the named file's system. The node's id, or 0 (and a null node) when
    // no particle file has that name.
    int SpawnParticleSystem(CZelmParticleNode** node, const std::string& name, const D3DXVECTOR3& position, float angle,
                            float scale);
    // Hands out the next instance id and steps the counter.
    int NextInstanceId();
    // The counter after handing out id: one more, wrapping from the largest id to the smallest, and 1
    // instead of 0.
    static std::int32_t StepInstanceId(std::int32_t id);

    // The system of that name, ignoring letter case; null when none was loaded.
    Particle::System* FindSystem(const std::string& name) const;
    CZelmParticleRenderInterface* GetZelmRenderInterface() const { return zelmRenderInterface_.get(); }
    bool HasParticleFile(const std::string& name) const;
    // Number of files the last Initialize read.
    int GetLoadedCount() const { return loaded_; }
    // Times BeginEmitterBatch found no free slot.
    int GetBatchOverflows() const { return batchOverflows_; }

    // What the manager did over its life: effects placed in the scene, instances made for them (on their
    // first drawing) and particles drawn. The destructor logs them as one line of the debug log,
    // "Particles: <placed> effects placed, <made> instances made, <drawn> particles drawn", which tells a
    // run's caller that the effects went the whole way to the screen.
    struct TTotals {
        std::int64_t placed = 0;
        std::int64_t made = 0;
        std::int64_t drawn = 0;
    };
    TTotals GetTotals() const;
    // Render thread: a node drew this many particles.
    void CountDrawn(int particles) { drawn_.fetch_add(particles, std::memory_order_relaxed); }

    // Deletes an instance made by this manager after taking it out of the live list (thread that draws).
    void DeleteInstance(CZelmParticleSystemInstance* instance);
    // Called by an instance's destructor.
    void ForgetInstance(CZelmParticleSystemInstance* instance);

    // Lets a test run Initialize again; nothing in the program does.
    static void ResetLoadedFlagForTests();

private:
    std::map<std::string, Particle::System*, CStringLessNoCase> systems_;
    std::map<std::string, int> particleList_;
    std::int32_t nextInstanceId_ = 1;
    int loaded_ = 0;
    int batchOverflows_ = 0;
    // Written on the main thread (placed) and the thread that draws (made, drawn).
    std::atomic<std::int64_t> placed_{0};
    std::atomic<std::int64_t> made_{0};
    std::atomic<std::int64_t> drawn_{0};
    // Every instance made and not yet deleted, live or not: what the destructor deletes.
    std::unordered_set<CZelmParticleSystemInstance*> instances_;
    // The particle queue camera, when this manager made it.
    std::unique_ptr<CCamera> queueCamera_;
};

// The program's one game particle manager (the last one made), or null.
CZelmParticleManager* GetZelmParticleManager();
