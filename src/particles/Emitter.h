#pragma once

// An emitter of a particle system: its parameters, its ordered modifier entries and the values it hands
// to its render effect.

#include <memory>
#include <string>
#include <vector>

#include "particles/ChannelModifier.h"
#include "particles/EffectParams.h"
#include "particles/ParamList.h"

class Serializer;
struct TParticleEffect;

namespace Particle {

class Emitter {
public:
    Emitter();
    virtual ~Emitter();
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    // Adds every emitter parameter that the list lacks, with its default.
    static void AddDefaults(ParamList& params);

    // The emitter record: name, modifier entries, parameters, END, the effect block, then a boundary that
    // older files close with END and newer ones follow with the enabled flag and END. Reading rebuilds
    // the entries and adds the default parameters that the record lacks.
    void Serialize(Serializer& serializer);

    const std::string& GetName() const { return name_; }
    std::string GetNameCopy() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    std::vector<std::unique_ptr<ChannelModifierWithParams>>& GetModifiers() { return modifiers_; }
    const std::vector<std::unique_ptr<ChannelModifierWithParams>>& GetModifiers() const { return modifiers_; }
    ParamList& GetParams() { return *params_; }
    const ParamList& GetParams() const { return *params_; }
    void SetParams(std::unique_ptr<ParamList> params) {
        params_ = params ? std::move(params) : std::make_unique<ParamList>();
    }
    EffectParams& GetEffectParams() { return *effectParams_; }
    const EffectParams& GetEffectParams() const { return *effectParams_; }

    // The largest UsesParticleState of the entries' prototypes, 0 for none; recomputed by
    // UpdateParticleStateKind after every change of the modifier list.
    int GetParticleStateKind() const { return particleStateKind_; }
    void UpdateParticleStateKind();

    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    // The render side's effect record, cached by its first preparation.
    TParticleEffect* GetPreparedEffect() const { return preparedEffect_; }
    void SetPreparedEffect(TParticleEffect* effect) { preparedEffect_ = effect; }

private:
    std::string name_;
    std::vector<std::unique_ptr<ChannelModifierWithParams>> modifiers_;
    std::unique_ptr<ParamList> params_;
    int particleStateKind_ = 0;
    bool enabled_ = true;
    std::unique_ptr<EffectParams> effectParams_;
    TParticleEffect* preparedEffect_ = nullptr;
};

}  // namespace Particle
