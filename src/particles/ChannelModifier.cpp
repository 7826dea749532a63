#include "particles/ChannelModifier.h"

#include <cmath>

#include "core/Check.h"
#include "particles/ParticleRandom.h"
#include "particles/SystemInstance.h"

namespace Particle {

int TruncateToInt(float value) {
  // The range test is false for NaN as well.
  if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
  return static_cast<int>(value);
}

void ParamBinding::Bind(const ParamList& params, NameId name) {
  param_ = params.Find(name);
  if (!param_ || !param_->value) return;
  const int kind = param_->value->Kind();
  if (kind == CONSTANT_STRING) {
    (SOFT_CHECK(REPORT_CRITICAL, false) << "a text parameter has no numeric value: " << IdToName(name)).Verify();
  } else if (kind < CONSTANT || kind > CONSTANT_ENUM) {
    (SOFT_CHECK(REPORT_CRITICAL, false) << "unknown distribution kind of " << IdToName(name)).Verify();
  }
}

float ParamBinding::operator()(std::uint32_t seed, float t, int row) const {
  if (!param_) return 0.0f;
  const ParameterDistribution* value = param_->value.get();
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

std::unique_ptr<ChannelModifierInstanceData> ChannelModifier::CreateInstanceData(const ParamList&,
                                                                                EmitterInstance&) const {
  return nullptr;
}

void ChannelModifier::BeginFrame(ChannelModifierInstanceData*, EmitterInstance&, const ParamList&) const {}

void ChannelModifier::Apply(const ParticleChunk&, const ParamList&, ChannelModifierInstanceData*) const {}

int ChannelModifier::InitParams(ParamList&) const { return -1; }

void ChannelModifier::ApplyOne(EmitterInstance& emitterInstance, float instanceAge, ParticleData& particle,
                               ParticleChannels& channels, const ParamList& params,
                               ChannelModifierInstanceData* data) const {
  ParticleData* one[1] = {&particle};
  Apply(ParticleChunk{&emitterInstance, instanceAge, one, &channels, 1}, params, data);
}

ChannelModifierWithParams::ChannelModifierWithParams() : params_(std::make_unique<ParamList>()) {}

ChannelModifierWithParams::ChannelModifierWithParams(const ChannelModifier* modifier)
    : modifier_(modifier), params_(std::make_unique<ParamList>()) {
  if (modifier_) modifier_->InitParams(*params_);
}

}  // namespace Particle
