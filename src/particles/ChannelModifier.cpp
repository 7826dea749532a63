/*
 * Binds modifier parameters by name and evaluates them for one particle or a run, gives the
 * do-nothing defaults of the modifier base class, and reads and writes modifier entries. Bind
 * looks the Param up once; Evaluate then reads its current value on every call. ApplyOne wraps a
 * single particle as a chunk so that it goes through the same Apply. Reading an entry finds its
 * prototype by name through the manager that the serializer's query hands back.
 */
#include "particles/ChannelModifier.h"

#include <cmath>

#include "core/Check.h"
#include "particles/Manager.h"
#include "particles/ParticleRandom.h"
#include "particles/Serializer.h"
#include "particles/SystemInstance.h"

namespace Particle {

void ParamBinding::Bind(const ParamList& params, NameId name) {
    param_ = params.Find(name);
    // A missing name or a Param with no value is not reported; evaluation then yields 0.
    if (!param_ || !param_->value) return;
    const int kind = param_->value->Kind();
    // These checks only report: param_ stays set, and evaluation falls into the default case and
    // writes 0.
    if (kind == CONSTANT_STRING) {
        (SOFT_CHECK(REPORT_CRITICAL, false) << "a text parameter has no numeric value: " << IdToName(name)).Verify();
    } else if (kind < CONSTANT || kind > CONSTANT_ENUM) {
        (SOFT_CHECK(REPORT_CRITICAL, false) << "unknown distribution kind of " << IdToName(name)).Verify();
    }
}

void ParamBinding::Evaluate(int count, const float* t, const std::uint32_t* seeds, int row, float* out) const {
    const ParameterDistribution* value = param_ ? param_->value.get() : nullptr;
    // A kind of -1 stands for no value and selects the default case, which fills the run with
    // zeros.
    const int kind = value ? value->Kind() : -1;
    switch (kind) {
        case CONSTANT: {
            const float v = static_cast<const ParameterDistributionConstant*>(value)->value;
            for (int i = 0; i < count; ++i) out[i] = v;
            return;
        }
        case CONSTANT_CURVE: {
            const auto* curve = static_cast<const ParameterDistributionConstantCurve*>(value);
            for (int i = 0; i < count; ++i) out[i] = curve->At(t[i]);
            return;
        }
        case UNIFORM: {
            const auto* u = static_cast<const ParameterDistributionUniform*>(value);
            for (int i = 0; i < count; ++i)
                out[i] = ParameterDistributionUniform::Blend(u->min, u->max, RandomValue(row, seeds[i]));
            return;
        }
        case UNIFORM_CURVE:
            // Curves with a random range are left to the virtual Evaluate, which takes both the
            // time and the random factor.
            for (int i = 0; i < count; ++i) out[i] = value->Evaluate(t[i], RandomValue(row, seeds[i]));
            return;
        case CONSTANT_ENUM: {
            const auto v = static_cast<float>(static_cast<const ParameterDistributionConstantEnum*>(value)->index);
            for (int i = 0; i < count; ++i) out[i] = v;
            return;
        }
        default:
            for (int i = 0; i < count; ++i) out[i] = 0.0f;
            return;
    }
}

std::unique_ptr<ChannelModifierInstanceData> ChannelModifier::CreateInstanceData(const ParamList&,
                                                                                 EmitterInstance&) const {
    // The base kind keeps no per-instance state, so it hands back null.
    return nullptr;
}

void ChannelModifier::BeginFrame(ChannelModifierInstanceData*, EmitterInstance&, const ParamList&) const {}

void ChannelModifier::Apply(const ParticleChunk&, const ParamList&, ChannelModifierInstanceData*) const {}

// A result of -1 tells the caller that this kind adds no default parameters.
int ChannelModifier::InitParams(ParamList&) const { return -1; }

void ChannelModifier::ApplyOne(EmitterInstance& emitterInstance, float instanceAge, ParticleData& particle,
                               ParticleChannels& channels, const ParamList& params,
                               ChannelModifierInstanceData* data) const {
    // A one-element pointer array and local copies of time and seed form a chunk with a count of
    // 1; they live only for the Apply call.
    ParticleData* one[1] = {&particle};
    const float time = particle.time;
    const std::uint32_t seed = particle.seed;
    Apply(ParticleChunk{&emitterInstance, instanceAge, one, &channels, 1, &time, &seed}, params, data);
}

ChannelModifierWithParams::ChannelModifierWithParams() : params_(std::make_unique<ParamList>()) {}

ChannelModifierWithParams::ChannelModifierWithParams(const ChannelModifier* modifier)
    : modifier_(modifier), params_(std::make_unique<ParamList>()) {
    // With a null prototype the parameter list starts empty.
    if (modifier_) modifier_->InitParams(*params_);
}

void ChannelModifierWithParams::Serialize(Serializer& s) {
    // Writing always uses the newer layout: the name (empty when there is no prototype), the
    // parameters, END, the open boundary, the enabled flag and END.
    if (s.IsWriting()) {
        std::string name = modifier_ ? modifier_->GetName() : std::string();
        s.String(name);
        params_->Serialize(s);
        s.Boundary(true);
        s.Boundary(false);
        s.Bool(enabled_);
        s.Boundary(true);
        return;
    }
    void* found = nullptr;
    // Query returns 0 when it finds the manager; any other result leaves manager null and fails
    // the read.
    auto* manager = s.Query(Serializer::kManagerTag, &found) == 0 ? static_cast<Manager*>(found) : nullptr;
    if (!manager) {
        s.Error("ChannelModifierWithParams::Serialize: missing particle manager");
    } else {
        std::string name;
        s.String(name);
        // An unknown name leaves modifier_ null, so the entry stays but is inert; the error is
        // raised only when the stream has not failed already.
        modifier_ = manager->FindModifier(name);
        if (!modifier_ && !s.Failed()) s.Error("ChannelModifierWithParams::Serialize: missing modifier");
        auto params = std::make_unique<ParamList>();
        params->Serialize(s);
        // The parameters are read into a fresh list, which then replaces the old one.
        params_ = std::move(params);
        s.Boundary(true);
    }
    // When this boundary ends the record, as in older files, enabled_ keeps its current value.
    if (s.Boundary(true)) return;
    s.Bool(enabled_);
    s.Boundary(true);
}

}  // namespace Particle
