#pragma once

// The root of the particle library: it owns the loaded systems, the modifier prototypes, the live system
// instances and the per-frame draw data. Update ages every instance, lets its emitters emit, runs the
// modifiers over every particle, frees dead particles and ended instances, and hands every surviving
// particle to a draw batch of its render layer.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "particles/BatchAllocator.h"
#include "particles/ChannelModifier.h"
#include "particles/ParamList.h"
#include "particles/RenderInterface.h"
#include "particles/System.h"
#include "particles/SystemInstance.h"

namespace Particle {

inline constexpr int kRenderLayerCount = 16;
inline constexpr int kDrawRecordsPerBlock = 256;

// What the render interface draws from: the drawn channels of one particle in one frame.
struct DrawRecord {
    DrawRecord* next;  // the next record of the same batch
    ParticleData* particle;
    ParticleDrawData data;
};

// One emitter instance's records of one frame. The game's manager hands out its own batch slots, which
// derive from this.
struct EmitterBatch {
    float position[3] = {};
    EmitterInstance* emitterInstance = nullptr;
    DrawRecord* head = nullptr;
};

struct ManagerStatistics {
    int processed = 0;         // particles updated by the last update, those that died included
    int drawn = 0;             // particles drawn by the last Render
    int instancesAtStart = 0;  // instances at the start of the last update
    int instancesTicked = 0;   // instances ticked by the last update
    float updateSeconds = 0.0f;
    float renderSeconds = 0.0f;
    float emitSeconds = 0.0f;
    float modifierSeconds = 0.0f;
};

// The allocator of the manager made last, or null when none lives.
BatchAllocator* GetParticleAllocator();

class Manager {
public:
    // The render interface is not owned; it may be null (then nothing is culled).
    explicit Manager(RenderInterface* renderInterface);

    // Called for every ticked instance after the end rules and before emission.
    virtual void OnSystemInstanceTick(SystemInstance* instance, InstanceFrame* frame);
    // A batch for an emitter instance of a ticked instance; the base appends one to layer (layer & 15). A
    // derived manager may return null when it has no batch to give; the particles are then updated but not
    // handed on for drawing.
    virtual EmitterBatch* BeginEmitterBatch(EmitterInstance* emitterInstance, int layer, InstanceFrame* frame);
    // Links the record in front of the batch's list.
    virtual void AddParticleToBatch(EmitterBatch* batch, DrawRecord* record);
    virtual ~Manager();
    // Registers the eleven modifier prototypes; returns 0.
    virtual int Initialize();
    virtual void OnSystemInstanceRemoved(SystemInstance* instance);
    virtual void DestroySystemInstance(SystemInstance* instance);
    virtual SystemInstance* CreateSystemInstance(System* system);

    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    // Takes ownership of the system.
    int AddSystem(System* system);
    // Takes the system out of the list without deleting it; -1 when the manager does not hold it.
    int RemoveSystem(System* system);
    void Clear();
    int RegisterModifier(std::unique_ptr<ChannelModifier> prototype);
    // The first prototype whose name equals the text ignoring letter case, or null.
    static const ChannelModifier* FindModifier(const std::vector<std::unique_ptr<ChannelModifier>>& prototypes,
                                               const std::string& name);
    const ChannelModifier* FindModifier(const std::string& name) const { return FindModifier(prototypes_, name); }
    const std::vector<std::unique_ptr<ChannelModifier>>& GetModifierPrototypes() const { return prototypes_; }

    SystemInstance* CreateInstance(System* system);
    int RemoveInstanceFromList(SystemInstance* instance);
    int RemoveInstance(SystemInstance* instance);

    int Update(float dt);
    void Render(RenderInterface* renderInterface, std::uint32_t layerMask);
    int RefreshMeshes(SystemInstance* instance);

    float GetClock() const { return clock_; }
    const ManagerStatistics& GetStatistics() const { return statistics_; }
    const std::vector<System*>& GetSystems() const { return systems_; }
    const std::vector<SystemInstance*>& GetInstances() const { return instances_; }
    const std::deque<EmitterBatch>& GetLayer(int layer) const { return layers_[layer & 15]; }
    RenderInterface* GetRenderInterface() const { return renderInterface_; }
    ParamList& GetParams() { return *params_; }
    BatchAllocator& GetAllocator() { return *allocator_; }

private:
    struct DrawRecordBlock {
        DrawRecordBlock* next = nullptr;
        int count = 0;
        DrawRecord records[kDrawRecordsPerBlock];
    };

    void TickInstance(SystemInstance* instance, float dt, const float (*planes)[4]);
    void UpdateParticles(SystemInstance* instance, EmitterInstance* emitterInstance, float step, float dt, float scale);
    DrawRecord* NewDrawRecord();
    void RecycleDrawRecords();

    std::vector<System*> systems_;
    std::vector<std::unique_ptr<ChannelModifier>> prototypes_;
    std::vector<SystemInstance*> instances_;
    DrawRecordBlock* usedBlocks_ = nullptr;
    DrawRecordBlock* freeBlocks_ = nullptr;
    std::deque<EmitterBatch> layers_[kRenderLayerCount];
    RenderInterface* renderInterface_;
    float clock_ = 0.0f;
    std::unique_ptr<ParamList> params_;
    ManagerStatistics statistics_;
    std::unique_ptr<BatchAllocator> allocator_;

    // Per-update scratch, kept to avoid allocating every frame.
    std::vector<SystemInstance*> ended_;
    std::int64_t spawnTicks_ = 0;
    std::int64_t modifierTicks_ = 0;
    std::vector<SortedDrawRecord> sortScratch_;
};

}  // namespace Particle
