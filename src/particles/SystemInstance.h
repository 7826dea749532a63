#pragma once

// Placements of particle systems: a SystemInstance holds one EmitterInstance per emitter of its system,
// and each emitter instance owns the live particles it emitted. Particle records live in the slots of the
// manager's batch allocator.

#include <cstdint>
#include <memory>
#include <vector>

#include "particles/ChannelModifier.h"
#include "particles/ParamList.h"

struct TParticleEffect;

namespace Particle {

class BatchAllocator;
class Emitter;
class EmitterInstance;
class System;
class SystemInstance;

// The state block of a particle whose emitter integrates motion (ParticleRead / ParticleWrite).
struct ParticleState {
    float position[3];
    float velocity[3];
    float orientationA[4];  // quaternion x, y, z, w
    float orientationB[4];
};

// One allocator slot. The frequently touched fields come first.
struct ParticleData {
    EmitterInstance* owner;
    float time;  // age in seconds of instance time
    std::uint32_t seed;
    ParticleState state;  // set at birth; meaningful when the emitter's particle state kind is 1
};

// The instance's frame, rebuilt from its parameters on every ticked frame.
struct InstanceFrame {
    float position[3];
    float velocity[3];
    float right[3];
    float up[3];
    float forward[3];  // up x right
    float speed;
};
static_assert(sizeof(InstanceFrame) == 16 * sizeof(float));

// Most particles one emitter instance emits in one frame. An emission gap (a long frame, a rate that
// comes back after being 0, a huge rate from a file) would otherwise emit one particle per interval for
// the whole gap at once; beyond this bound only the newest emission points of the gap are used.
inline constexpr int kMaxEmittedPerFrame = 10000;

class EmitterInstance {
public:
    EmitterInstance(Emitter* emitter, int mesh, TParticleEffect* effect);
    // Returns every particle record to its allocator in list order, then deletes the modifier data from the
    // last to the first.
    virtual ~EmitterInstance();
    EmitterInstance(const EmitterInstance&) = delete;
    EmitterInstance& operator=(const EmitterInstance&) = delete;

    void SetMesh(int value) { mesh = value; }

    // The emission rules for one ticked frame: age is the instance age after this frame's ageing, dt the
    // frame time as the manager received it. Returns true when the emitter went on to emit (its rate and
    // one-shot rule passed), whether or not a particle was born.
    bool Emit(float age, float dt, const InstanceFrame& frame);

    std::vector<ParticleData*> particles;  // in order of emission
    float boundsMin[3] = {1e30f, 1e30f, 1e30f};
    float boundsMax[3] = {-1e30f, -1e30f, -1e30f};
    int renderLayer = 0;
    int batchIndex = 0;
    SystemInstance* owner = nullptr;
    float clock = 0.0f;  // emitter time of the next emission point
    int seed = 0;
    Emitter* emitter;
    std::vector<std::unique_ptr<ChannelModifierInstanceData>> modifierData;  // one per modifier entry
    int mesh;
    TParticleEffect* effect;
    BatchAllocator* allocator = nullptr;  // where the particle records come from and go back to

private:
    void Born(float point, double frameStart, double emitterTime, const InstanceFrame& frame);
};

class SystemInstance {
public:
    explicit SystemInstance(System* system);
    // Deletes the parameters, then the emitter instances from the last to the first.
    virtual ~SystemInstance();
    SystemInstance(const SystemInstance&) = delete;
    SystemInstance& operator=(const SystemInstance&) = delete;

    void FadeOut(float seconds);
    void StopEmitting() { emitting = false; }
    float GetAge() const { return age; }
    int GetEmitterInstanceCount() const { return static_cast<int>(emitterInstances.size()); }
    bool IsEmitting() const { return emitting; }
    ParamList& GetParams() { return *params; }

    System* system;
    std::vector<std::unique_ptr<EmitterInstance>> emitterInstances;
    std::unique_ptr<ParamList> params;
    float createdAt = 0.0f;
    float age = 0.0f;
    float killStart = 0.0f;
    float fadeDuration = 0.0f;
    bool emitting = true;
    bool tickPause = false;
    float tickBoxMin[3] = {};
    float tickBoxMax[3] = {};
    float timeScale = 1.0f;
    bool dying = false;
    float fade = 1.0f;
    bool visible = true;
    InstanceFrame frame = {};
};

}  // namespace Particle
