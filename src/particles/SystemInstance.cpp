#include "particles/SystemInstance.h"

#include <new>

#include "particles/BatchAllocator.h"
#include "particles/Emitter.h"
#include "particles/Modifiers.h"
#include "particles/ParticleRandom.h"
#include "particles/System.h"

namespace Particle {

using namespace Names;

// ---- SystemInstance ----

SystemInstance::SystemInstance(System* system) : system(system), params(std::make_unique<ParamList>()) {
    if (system) {
        const ParamList& sp = system->GetParams();
        tickPause = EvaluateParam(sp, EnableTickPause, 0.0f, 0, 0) > 0.0f;
        tickBoxMin[0] = EvaluateParam(sp, TickBMinX, 0.0f, 0, 0);
        tickBoxMin[1] = EvaluateParam(sp, TickBMinY, 0.0f, 0, 0);
        tickBoxMin[2] = EvaluateParam(sp, TickBMinZ, 0.0f, 0, 0);
        tickBoxMax[0] = EvaluateParam(sp, TickBMaxX, 0.0f, 0, 0);
        tickBoxMax[1] = EvaluateParam(sp, TickBMaxY, 0.0f, 0, 0);
        tickBoxMax[2] = EvaluateParam(sp, TickBMaxZ, 0.0f, 0, 0);
        // A fresh seed so that a random TimeScale differs from instance to instance; the seed is not kept.
        timeScale = EvaluateParam(sp, TimeScale, 0.0f, 0, NewParticleSeed());
    }
    ParamList& p = *params;
    p.AddConstant(Scale, 1.0f);
    p.AddConstant(PosX, 2.0f);
    p.AddConstant(PosY, 0.0f);
    p.AddConstant(PosZ, 0.0f);
    for (NameId name : {PrevPosX, PrevPosY, PrevPosZ, UpX, UpY, UpZ, RightX, RightY, RightZ, VelocityX, VelocityY,
                        VelocityZ, Speed}) {
        p.AddConstant(name, 0.0f);
    }
}

SystemInstance::~SystemInstance() {
    params.reset();
    while (!emitterInstances.empty()) emitterInstances.pop_back();
}

void SystemInstance::FadeOut(float seconds) {
    dying = true;
    fadeDuration = seconds;
    killStart = age;
}

// ---- EmitterInstance ----

EmitterInstance::EmitterInstance(Emitter* emitter, int mesh, TParticleEffect* effect)
    : emitter(emitter), mesh(mesh), effect(effect) {}

EmitterInstance::~EmitterInstance() {
    if (allocator) {
        for (ParticleData* p : particles) allocator->Free(p);
    }
    particles.clear();
    while (!modifierData.empty()) modifierData.pop_back();
}

bool EmitterInstance::Emit(float age, float dt, const InstanceFrame& frame) {
    if (!emitter || !emitter->IsEnabled() || !owner || !owner->emitting) {
        clock = age;
        return false;
    }
    const ParamList& p = emitter->GetParams();
    double emitterTime =
        static_cast<double>(age) - static_cast<double>(EvaluateParam(p, InitialTimeOffset, 0.0f, 0, 0));
    if (emitterTime < 0.0) emitterTime = 0.0;
    const auto tE = static_cast<float>(emitterTime);
    const float speed = frame.speed;

    const float rate =
        EvaluateParam(p, CountPerSecond, tE, 0, 0) +
        (speed > 0.0f ? EvaluateParam(p, CountPerSpeed, tE, 0, 0) * speed : EvaluateParam(p, CountPerStill, tE, 0, 0)) +
        EvaluateParam(p, CountPerSpeedCurve, speed, 0, 0);
    const bool oneShot = EvaluateParam(p, OneTimeShot, 0.0f, 0, 0) > 0.0f;

    if (oneShot) {
        if (clock != 0.0f) return false;
        // A one-time shot emits its one particle whatever its rate: it is born at emitter time 0, as a shot
        // with a positive rate would be, once the emitter time has passed 0. The rate plays no part, so a
        // rate of 0 or less never turns into an infinite or negative interval.
        if (!(0.0 < emitterTime)) return true;
        if (allocator != nullptr) Born(0.0f, emitterTime - static_cast<double>(dt), emitterTime, frame);
        clock = age;
        return true;
    }
    // A rate of 0 or less (or NaN) emits nothing: its interval would be infinite or negative and the
    // particle's birth time not a finite number.
    if (!(rate > 0.0f)) return false;

    const float interval = 1.0f / rate;
    if (emitterTime < static_cast<double>(clock - interval)) clock = static_cast<float>(emitterTime + interval);
    if (!(static_cast<double>(clock) < emitterTime)) return true;

    if (allocator == nullptr) return true;
    const double frameStart = emitterTime - static_cast<double>(dt);
    // The points of one frame are stepped in double precision: a float clock far from 0 would round each
    // step of a short interval and emit at a visibly wrong rate. The clock is stored back as a float.
    double next = clock;
    // Keep only the newest emission points of a long gap.
    const double pending = (emitterTime - next) / static_cast<double>(interval);
    if (pending > kMaxEmittedPerFrame) next = emitterTime - static_cast<double>(kMaxEmittedPerFrame) * interval;
    int emitted = 0;
    do {
        const auto point = static_cast<float>(next);
        next += static_cast<double>(interval);
        Born(point, frameStart, emitterTime, frame);
        ++emitted;
    } while (next < emitterTime && emitted < kMaxEmittedPerFrame);
    // At the bound the rest of the backlog is dropped rather than carried into the next frames.
    clock = static_cast<float>(next < emitterTime ? emitterTime : next);
    return true;
}

void EmitterInstance::Born(float point, double frameStart, double emitterTime, const InstanceFrame& frame) {
    auto* particle = new (allocator->Allocate()) ParticleData{};
    particle->owner = this;
    particle->seed = NewParticleSeed();
    particle->time = static_cast<float>(frameStart - static_cast<double>(point));
    ParticleState& s = particle->state;
    if (emitter->GetParticleStateKind() == 1) {
        const float k = EvaluateParam(emitter->GetParams(), InitialVelocity, static_cast<float>(emitterTime),
                                      Rows::kInitialVelocity, static_cast<std::uint32_t>(seed)) *
                        frame.speed;
        for (int i = 0; i < 3; ++i) {
            s.position[i] = frame.position[i];
            s.velocity[i] = frame.velocity[i] * k;
        }
    }
    // The orientations start as the identity quaternion (and the rest of the block at 0), so a modifier list
    // edited to read the state block never reads stale slot memory.
    s.orientationA[3] = 1.0f;
    s.orientationB[3] = 1.0f;
    particles.push_back(particle);
}

}  // namespace Particle
