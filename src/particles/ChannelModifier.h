#pragma once

// Channel modifiers: what a particle looks like in a frame is computed by its emitter's ordered list of
// modifiers acting on a fresh channel record. The manager holds one prototype per kind; an emitter's
// entry pairs a prototype with its own parameters; each emitter instance holds one instance-data object
// per entry, with the entry's parameters bound once so that no per-particle work looks a name up.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "particles/NameTable.h"
#include "particles/ParamList.h"
#include "particles/ParticleRandom.h"

class Serializer;

namespace Particle {

class EmitterInstance;
struct ParticleData;

// The part of a channel record that is drawn: copied into every draw record in this order.
struct ParticleDrawData {
    float size[3];
    float color[4];
    float position[3];
    float rotation[3];
    float textureIndex;
    float spare;
};
static_assert(sizeof(ParticleDrawData) == 15 * sizeof(float));

// One particle's channels for one frame, built, used and dropped within one update.
struct ParticleChannels : ParticleDrawData {
    float alive;         // written by Lifetime: 1 alive, 0 dead
    float lifeFraction;  // written by Lifetime: particle time / lifetime
    float statePosition[3];
    float orientationA[4];
    float stateVelocity[3];
    float orientationB[4];
    float acceleration[3];  // summed by PAccelerate
    float unused[3];
    float frameTime;  // the frame time given to the update, not scaled by the instance's time scale
};

// A run of up to kChunkSize particles of one emitter instance, modified together: each modifier runs over
// the whole chunk before the next one starts, so its bound parameters stay hot.
inline constexpr int kChunkSize = 32;

struct ParticleChunk {
    EmitterInstance* emitterInstance;
    float instanceAge;  // the owning system instance's age, the abscissa of the EmitterTime source
    ParticleData* const* particles;
    ParticleChannels* channels;
    int count;
    const float* times;          // each particle's time, gathered for the batched evaluations
    const std::uint32_t* seeds;  // each particle's seed
};

// Float to int truncated toward zero; values outside the int range (and NaN) give 0 instead of the
// undefined conversion.
inline int TruncateToInt(float value) {
    // The range test is false for NaN as well.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
    return static_cast<int>(value);
}

// A parameter bound by name; evaluation dispatches on the value's kind, so later changes to the value
// are seen by the next call. A name the list lacks evaluates to 0, like EvaluateParam.
class ParamBinding {
public:
    // Binding a ConstantString or an unknown kind is a critical soft check; such a binding evaluates to 0.
    void Bind(const ParamList& params, NameId name);
    const Param* GetParam() const { return param_; }

    // The value for one particle.
    float operator()(std::uint32_t seed, float t, int row) const {
        const ParameterDistribution* value = param_ ? param_->value.get() : nullptr;
        if (!value) return 0.0f;
        switch (value->Kind()) {
            case CONSTANT:
                return static_cast<const ParameterDistributionConstant*>(value)->value;
            case CONSTANT_CURVE:
                return static_cast<const ParameterDistributionConstantCurve*>(value)->At(t);
            case UNIFORM: {
                const auto* u = static_cast<const ParameterDistributionUniform*>(value);
                return ParameterDistributionUniform::Blend(u->min, u->max, RandomValue(row, seed));
            }
            case UNIFORM_CURVE:
                return value->Evaluate(t, RandomValue(row, seed));
            case CONSTANT_ENUM:
                return static_cast<float>(static_cast<const ParameterDistributionConstantEnum*>(value)->index);
            default:
                return 0.0f;  // text and unknown kinds have no numeric value
        }
    }

    // The values for a run of particles: out[i] for seeds[i] at t[i]. The kind is looked at once, so a
    // constant costs a fill and a random range one table lookup per particle.
    void Evaluate(int count, const float* t, const std::uint32_t* seeds, int row, float* out) const;

    // True when the value is the same for every particle and time: neither a curve nor a random kind.
    bool IsFixed() const {
        const ParameterDistribution* value = param_ ? param_->value.get() : nullptr;
        if (!value) return true;
        const int kind = value->Kind();
        return kind != CONSTANT_CURVE && kind != UNIFORM && kind != UNIFORM_CURVE;
    }

private:
    const Param* param_ = nullptr;
};

class ChannelModifierInstanceData {
public:
    virtual ~ChannelModifierInstanceData() = default;
};

class ChannelModifier {
public:
    explicit ChannelModifier(std::string name) : name_(std::move(name)) {}

    virtual std::unique_ptr<ChannelModifierInstanceData> CreateInstanceData(const ParamList& params,
                                                                            EmitterInstance& emitterInstance) const;
    // Once per emitter instance per ticked frame, before any particle.
    virtual void BeginFrame(ChannelModifierInstanceData* data, EmitterInstance& emitterInstance,
                            const ParamList& params) const;
    virtual ~ChannelModifier() = default;
    // Acts on every particle of the chunk, in order.
    virtual void Apply(const ParticleChunk& chunk, const ParamList& params, ChannelModifierInstanceData* data) const;
    // Adds the kind's default parameters to a new entry's list; -1 when the kind has none.
    virtual int InitParams(ParamList& params) const;
    // 1 when the particles of an emitter using this kind carry the state block.
    virtual int UsesParticleState() const { return 0; }

    const std::string& GetName() const { return name_; }

    // Apply for one particle (a chunk of one).
    void ApplyOne(EmitterInstance& emitterInstance, float instanceAge, ParticleData& particle,
                  ParticleChannels& channels, const ParamList& params, ChannelModifierInstanceData* data) const;

private:
    std::string name_;
};

// One entry of an emitter's modifier list: a prototype owned by the manager, the entry's own parameters
// and its enabled flag. An entry whose prototype is missing (a file naming an unknown modifier) stays in
// the list but is inert: it gets no instance data and never runs.
class ChannelModifierWithParams {
public:
    ChannelModifierWithParams();
    // A new entry with the prototype's default parameters.
    explicit ChannelModifierWithParams(const ChannelModifier* modifier);
    virtual ~ChannelModifierWithParams() = default;

    const ChannelModifier* GetModifier() const { return modifier_; }
    void SetModifier(const ChannelModifier* modifier) { modifier_ = modifier; }
    ParamList& GetParams() { return *params_; }
    const ParamList& GetParams() const { return *params_; }
    void SetParams(std::unique_ptr<ParamList> params) {
        params_ = params ? std::move(params) : std::make_unique<ParamList>();
    }
    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    // The modifier-entry record: the prototype's name, the parameters, END, then a boundary that older
    // files close with END and newer ones follow with the enabled flag and END. Reading finds the
    // prototype through the manager that the serializer carries.
    void Serialize(Serializer& serializer);

private:
    const ChannelModifier* modifier_ = nullptr;
    std::unique_ptr<ParamList> params_;
    bool enabled_ = true;
};

}  // namespace Particle
