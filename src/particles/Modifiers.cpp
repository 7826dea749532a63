#include "particles/Modifiers.h"

#include <cmath>

#include "particles/Emitter.h"
#include "particles/Enumeration.h"
#include "particles/ParamList.h"
#include "particles/SystemInstance.h"

namespace Particle {
namespace {

using namespace Names;

// The abscissa at which a kind reads its curves, chosen per particle by its TimeSource.
float SourceTime(const ParamBinding& timeSource, const ParticleData& particle, const ParticleChannels& channels,
                 float instanceAge, int row) {
  switch (TruncateToInt(timeSource(particle.seed, particle.time, row))) {
    case kTimeSourceParticleTime: return particle.time;
    case kTimeSourceEmitterTime: return instanceAge;
    case kTimeSourceLifetime: return channels.lifeFraction;
    default: return 0.0f;
  }
}

void AddTimeSourceDefault(ParamList& params) {
  params.AddEnumIfMissing(TimeSource, EnumTimeSource, kTimeSourceLifetime);
}

const ParamList& InstanceParams(const EmitterInstance& emitterInstance) {
  static const ParamList empty;
  return emitterInstance.owner && emitterInstance.owner->params ? *emitterInstance.owner->params : empty;
}

void Cross(const float a[3], const float b[3], float out[3]) {
  const float x = a[1] * b[2] - a[2] * b[1];
  const float y = a[2] * b[0] - a[0] * b[2];
  const float z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

// Normalises v into out; false (out untouched) for a vector without a direction.
bool Normalize(const float v[3], float out[3]) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  const float inverse = 1.0f / length;
  for (int i = 0; i < 3; ++i) out[i] = v[i] * inverse;
  return true;
}

void Scale3(float v[3], float s) {
  v[0] *= s;
  v[1] *= s;
  v[2] *= s;
}

}  // namespace

// ---- Lifetime ----

std::unique_ptr<ChannelModifierInstanceData> ModifierLifetime::CreateInstanceData(const ParamList& params,
                                                                                 EmitterInstance&) const {
  auto data = std::make_unique<LifetimeModifierInstanceData>();
  data->lifetime.Bind(params, Lifetime);
  return data;
}

void ModifierLifetime::Apply(const ParticleChunk& chunk, const ParamList&, ChannelModifierInstanceData* data) const {
  const auto& d = *static_cast<LifetimeModifierInstanceData*>(data);
  for (int i = 0; i < chunk.count; ++i) {
    const ParticleData& p = *chunk.particles[i];
    ParticleChannels& ch = chunk.channels[i];
    const float lifetime = d.lifetime(p.seed, 0.0f, Rows::kLifetime);
    // A lifetime of 0 or less has no fraction to divide out: the particle counts as at the end of its
    // life, so curves read their last value instead of inf or NaN.
    ch.lifeFraction = lifetime > 0.0f ? p.time / lifetime : 1.0f;
    ch.alive = p.time <= lifetime ? 1.0f : 0.0f;
  }
}

int ModifierLifetime::InitParams(ParamList& params) const {
  params.AddConstantIfMissing(Lifetime, 5.0f);
  return 0;
}

// ---- Position and PAccelerate ----

std::unique_ptr<ChannelModifierInstanceData> ModifierPosition::CreateInstanceData(
    const ParamList& params, EmitterInstance& emitterInstance) const {
  auto data = std::make_unique<PositionModifierInstanceData>();
  data->timeSource.Bind(params, TimeSource);
  data->globalCoordinates.Bind(params, GlobalCoordinates);
  data->offsetX.Bind(params, x_);
  data->offsetY.Bind(params, y_);
  data->offsetZ.Bind(params, z_);
  const ParamList& instance = InstanceParams(emitterInstance);
  data->upX.Bind(instance, UpX);
  data->upY.Bind(instance, UpY);
  data->upZ.Bind(instance, UpZ);
  data->rightX.Bind(instance, RightX);
  data->rightY.Bind(instance, RightY);
  data->rightZ.Bind(instance, RightZ);
  data->velocityX.Bind(instance, VelocityX);
  data->velocityY.Bind(instance, VelocityY);
  data->velocityZ.Bind(instance, VelocityZ);
  data->scale.Bind(instance, Scale);
  return data;
}

void ModifierPosition::BeginFrame(ChannelModifierInstanceData* data, EmitterInstance&, const ParamList&) const {
  auto& d = *static_cast<PositionModifierInstanceData*>(data);
  PositionFrameBases& b = d.bases;
  const float up[3] = {d.upX(0, 0, 0), d.upY(0, 0, 0), d.upZ(0, 0, 0)};
  const float right[3] = {d.rightX(0, 0, 0), d.rightY(0, 0, 0), d.rightZ(0, 0, 0)};
  const float velocity[3] = {d.velocityX(0, 0, 0), d.velocityY(0, 0, 0), d.velocityZ(0, 0, 0)};
  for (int i = 0; i < 3; ++i) {
    b.up[i] = up[i];
    b.right[i] = right[i];
    b.velocity[i] = velocity[i];
  }
  Cross(b.up, b.right, b.forward);
  const float zAxis[3] = {0.0f, 0.0f, 1.0f};
  float side[3];
  Cross(velocity, zAxis, side);
  // A velocity that is zero or parallel to the z axis has no side direction of its own; the instance's
  // right axis stands in for it, and the x axis when that is zero too.
  if (!Normalize(side, b.side) && !Normalize(right, b.side)) {
    b.side[0] = 1.0f;
    b.side[1] = 0.0f;
    b.side[2] = 0.0f;
  }
  Cross(b.velocity, b.side, b.secondUp);
  b.scale = d.scale(0, 0, 0);
  Scale3(b.up, b.scale);
  Scale3(b.right, b.scale);
  Scale3(b.forward, b.scale);
  Scale3(b.secondUp, b.scale);
  Scale3(b.velocity, b.scale);
  Scale3(b.side, b.scale);
}

void ModifierPosition::Apply(const ParticleChunk& chunk, const ParamList&, ChannelModifierInstanceData* data) const {
  const auto& d = *static_cast<PositionModifierInstanceData*>(data);
  const PositionFrameBases& b = d.bases;
  for (int i = 0; i < chunk.count; ++i) {
    const ParticleData& p = *chunk.particles[i];
    ParticleChannels& ch = chunk.channels[i];
    const float t = SourceTime(d.timeSource, p, ch, chunk.instanceAge, Rows::kPositionTime);
    const int coordinates = TruncateToInt(d.globalCoordinates(p.seed, p.time, Rows::kCoordinates));
    const float px = d.offsetX(p.seed, t, Rows::kOffsetX);
    const float py = d.offsetY(p.seed, t, Rows::kOffsetY);
    const float pz = d.offsetZ(p.seed, t, Rows::kOffsetZ);
    float* target = Target(ch);
    for (int k = 0; k < 3; ++k) {
      switch (coordinates) {
        case kCoordinatesGlobal: target[k] += px * b.right[k] + py * b.forward[k] + pz * b.up[k]; break;
        case kCoordinatesVelocityAndUp: target[k] += px * b.velocity[k] + py * b.side[k] + pz * b.secondUp[k]; break;
        default: target[k] += b.scale * (k == 0 ? px : k == 1 ? py : pz); break;
      }
    }
  }
}

int ModifierPosition::InitParams(ParamList& params) const {
  params.AddConstantIfMissing(x_, 0.0f);
  params.AddConstantIfMissing(y_, 0.0f);
  params.AddConstantIfMissing(z_, 0.0f);
  AddTimeSourceDefault(params);
  params.AddEnumIfMissing(GlobalCoordinates, EnumCoordinateSystem, kCoordinatesLocal);
  return 0;
}

// ---- Size ----

std::unique_ptr<ChannelModifierInstanceData> ModifierSize::CreateInstanceData(const ParamList& params,
                                                                             EmitterInstance&) const {
  auto data = std::make_unique<SizeModifierInstanceData>();
  data->timeSource.Bind(params, TimeSource);
  data->width.Bind(params, Width);
  data->height.Bind(params, Height);
  data->depth.Bind(params, Depth);
  return data;
}

void ModifierSize::Apply(const ParticleChunk& chunk, const ParamList&, ChannelModifierInstanceData* data) const {
  const auto& d = *static_cast<SizeModifierInstanceData*>(data);
  for (int i = 0; i < chunk.count; ++i) {
    const ParticleData& p = *chunk.particles[i];
    ParticleChannels& ch = chunk.channels[i];
    const float t = SourceTime(d.timeSource, p, ch, chunk.instanceAge, Rows::kSizeTime);
    const float w = d.width(p.seed, t, Rows::kWidth);
    float h = d.height(p.seed, t, Rows::kHeight);
    float depth = d.depth(p.seed, t, Rows::kDepth);
    if (!(h > 0.0f)) h = w;
    if (!(depth > 0.0f)) depth = w;
    // Depth scales y and Height scales z (z is up).
    ch.size[0] *= w;
    ch.size[1] *= depth;
    ch.size[2] *= h;
  }
}

int ModifierSize::InitParams(ParamList& params) const {
  params.AddConstantIfMissing(Width, 1.0f);
  params.AddConstantIfMissing(Height, 1.0f);
  params.AddConstantIfMissing(Depth, 1.0f);
  AddTimeSourceDefault(params);
  return 0;
}

// ---- Color ----

std::unique_ptr<ChannelModifierInstanceData> ModifierColor::CreateInstanceData(const ParamList& params,
                                                                              EmitterInstance& emitterInstance) const {
  auto data = std::make_unique<ColorModifierInstanceData>();
  data->systemInstance = emitterInstance.owner;
  data->effect = emitterInstance.emitter
                     ? TruncateToInt(EvaluateParam(emitterInstance.emitter->GetParams(), Effect2, 0.0f, 0, 0))
                     : 0;
  data->timeSource.Bind(params, TimeSource);
  data->multiplier.Bind(params, ColorMultiplier);
  data->red.Bind(params, ColorR);
  data->green.Bind(params, ColorG);
  data->blue.Bind(params, ColorB);
  data->alpha.Bind(params, ColorA);
  return data;
}

void ModifierColor::Apply(const ParticleChunk& chunk, const ParamList&, ChannelModifierInstanceData* data) const {
  const auto& d = *static_cast<ColorModifierInstanceData*>(data);
  const bool dying = d.systemInstance && d.systemInstance->dying;
  const float fade = dying ? d.systemInstance->fade : 1.0f;
  for (int i = 0; i < chunk.count; ++i) {
    const ParticleData& p = *chunk.particles[i];
    ParticleChannels& ch = chunk.channels[i];
    const float t = SourceTime(d.timeSource, p, ch, chunk.instanceAge, Rows::kColorTime);
    const float m = d.multiplier(p.seed, t, Rows::kColorMultiplier);
    ch.color[0] = d.red(p.seed, t, Rows::kColorR) * m;
    ch.color[1] = d.green(p.seed, t, Rows::kColorG) * m;
    ch.color[2] = d.blue(p.seed, t, Rows::kColorB) * m;
    ch.color[3] = d.alpha(p.seed, t, Rows::kColorA) * m;
    if (!dying) continue;
    switch (d.effect) {
      case kEffectTransparent: ch.color[3] *= fade; break;
      case kEffectAdditive:
        ch.color[0] *= fade;
        ch.color[1] *= fade;
        ch.color[2] *= fade;
        break;
      case kEffectOneInvSrcAlpha:
        for (float& c : ch.color) c *= fade;
        break;
      default: break;
    }
  }
}

int ModifierColor::InitParams(ParamList& params) const {
  params.AddConstantIfMissing(ColorR, 1.0f);
  params.AddConstantIfMissing(ColorG, 1.0f);
  params.AddConstantIfMissing(ColorB, 1.0f);
  params.AddConstantIfMissing(ColorA, 1.0f);
  AddTimeSourceDefault(params);
  params.AddConstantIfMissing(ColorMultiplier, 1.0f);
  return 0;
}

// ---- TextureIndex ----

std::unique_ptr<ChannelModifierInstanceData> ModifierTextureIndex::CreateInstanceData(const ParamList& params,
                                                                                     EmitterInstance&) const {
  auto data = std::make_unique<TextureIndexModifierInstanceData>();
  data->timeSource.Bind(params, TimeSource);
  data->textureIndex.Bind(params, TextureIndex);
  return data;
}

void ModifierTextureIndex::Apply(const ParticleChunk& chunk, const ParamList&,
                                 ChannelModifierInstanceData* data) const {
  const auto& d = *static_cast<TextureIndexModifierInstanceData*>(data);
  for (int i = 0; i < chunk.count; ++i) {
    const ParticleData& p = *chunk.particles[i];
    ParticleChannels& ch = chunk.channels[i];
    const float t = SourceTime(d.timeSource, p, ch, chunk.instanceAge, Rows::kTextureTime);
    ch.textureIndex = d.textureIndex(p.seed, t, Rows::kTextureIndex);
  }
}

int ModifierTextureIndex::InitParams(ParamList& params) const {
  params.AddConstantIfMissing(TextureIndex, 0.0f);
  AddTimeSourceDefault(params);
  return 0;
}

// ---- Rotation ----

std::unique_ptr<ChannelModifierInstanceData> ModifierRotation::CreateInstanceData(const ParamList& params,
                                                                                 EmitterInstance&) const {
  auto data = std::make_unique<RotationModifierInstanceData>();
  data->timeSource.Bind(params, TimeSource);
  data->rotationX.Bind(params, RotationX);
  data->rotationY.Bind(params, RotationY);
  data->rotationZ.Bind(params, RotationZ);
  return data;
}

void ModifierRotation::Apply(const ParticleChunk& chunk, const ParamList&, ChannelModifierInstanceData* data) const {
  const auto& d = *static_cast<RotationModifierInstanceData*>(data);
  for (int i = 0; i < chunk.count; ++i) {
    const ParticleData& p = *chunk.particles[i];
    ParticleChannels& ch = chunk.channels[i];
    const float t = SourceTime(d.timeSource, p, ch, chunk.instanceAge, Rows::kRotationTime);
    ch.rotation[0] = d.rotationX(p.seed, t, Rows::kRotationX);
    ch.rotation[1] = d.rotationY(p.seed, t, Rows::kRotationY);
    ch.rotation[2] = d.rotationZ(p.seed, t, Rows::kRotationZ);
  }
}

int ModifierRotation::InitParams(ParamList& params) const {
  params.AddConstantIfMissing(RotationX, 0.0f);
  params.AddConstantIfMissing(RotationY, 0.0f);
  params.AddConstantIfMissing(RotationZ, 0.0f);
  AddTimeSourceDefault(params);
  return 0;
}

// ---- SphericalPosition ----

std::unique_ptr<ChannelModifierInstanceData> ModifierSphericalPosition::CreateInstanceData(
    const ParamList& params, EmitterInstance& emitterInstance) const {
  auto data = std::make_unique<SphericalPositionModifierInstanceData>();
  data->timeSource.Bind(params, TimeSource);
  data->distance.Bind(params, Distance);
  data->phi.Bind(params, Phi);
  data->theta.Bind(params, Theta);
  data->instanceScale.Bind(InstanceParams(emitterInstance), Scale);
  return data;
}

void ModifierSphericalPosition::BeginFrame(ChannelModifierInstanceData* data, EmitterInstance&,
                                           const ParamList&) const {
  auto& d = *static_cast<SphericalPositionModifierInstanceData*>(data);
  d.scale = d.instanceScale(0, 0, 0);
}

void ModifierSphericalPosition::Apply(const ParticleChunk& chunk, const ParamList&,
                                      ChannelModifierInstanceData* data) const {
  const auto& d = *static_cast<SphericalPositionModifierInstanceData*>(data);
  constexpr float kDegreesToRadians = 0.0174532924f;
  for (int i = 0; i < chunk.count; ++i) {
    const ParticleData& p = *chunk.particles[i];
    ParticleChannels& ch = chunk.channels[i];
    const float t = SourceTime(d.timeSource, p, ch, chunk.instanceAge, Rows::kSphericalTime);
    const float r = d.scale * d.distance(p.seed, t, Rows::kDistance);
    const float phi = d.phi(p.seed, t, Rows::kPhi) * kDegreesToRadians;
    const float theta = d.theta(p.seed, t, Rows::kTheta) * kDegreesToRadians;
    const float sinPhi = std::sin(phi);
    ch.position[0] += r * std::cos(theta) * sinPhi;
    ch.position[1] += r * std::sin(theta) * sinPhi;
    ch.position[2] += r * std::cos(phi);
  }
}

int ModifierSphericalPosition::InitParams(ParamList& params) const {
  params.AddConstantIfMissing(Distance, 1.0f);
  params.AddConstantIfMissing(Phi, 90.0f);
  params.AddConstantIfMissing(Theta, 0.0f);
  AddTimeSourceDefault(params);
  return 0;
}

// ---- GlobalPosition ----

std::unique_ptr<ChannelModifierInstanceData> ModifierGlobalPosition::CreateInstanceData(
    const ParamList&, EmitterInstance& emitterInstance) const {
  auto data = std::make_unique<GlobalPositionModifierInstanceData>();
  const ParamList& instance = InstanceParams(emitterInstance);
  data->posX.Bind(instance, PosX);
  data->posY.Bind(instance, PosY);
  data->posZ.Bind(instance, PosZ);
  return data;
}

void ModifierGlobalPosition::BeginFrame(ChannelModifierInstanceData* data, EmitterInstance&, const ParamList&) const {
  auto& d = *static_cast<GlobalPositionModifierInstanceData*>(data);
  d.position[0] = d.posX(0, 0, 0);
  d.position[1] = d.posY(0, 0, 0);
  d.position[2] = d.posZ(0, 0, 0);
}

void ModifierGlobalPosition::Apply(const ParticleChunk& chunk, const ParamList&,
                                   ChannelModifierInstanceData* data) const {
  const auto& d = *static_cast<GlobalPositionModifierInstanceData*>(data);
  for (int i = 0; i < chunk.count; ++i) {
    for (int k = 0; k < 3; ++k) chunk.channels[i].position[k] += d.position[k];
  }
}

int ModifierGlobalPosition::InitParams(ParamList&) const { return 0; }

// ---- ParticleRead / ParticleWrite ----

void ModifierPRead::Apply(const ParticleChunk& chunk, const ParamList&, ChannelModifierInstanceData*) const {
  for (int i = 0; i < chunk.count; ++i) {
    const ParticleState& s = chunk.particles[i]->state;
    ParticleChannels& ch = chunk.channels[i];
    for (int k = 0; k < 3; ++k) {
      ch.statePosition[k] = s.position[k];
      ch.stateVelocity[k] = s.velocity[k];
    }
    for (int k = 0; k < 4; ++k) {
      ch.orientationA[k] = s.orientationA[k];
      ch.orientationB[k] = s.orientationB[k];
    }
  }
}

void ModifierPWrite::Apply(const ParticleChunk& chunk, const ParamList&, ChannelModifierInstanceData*) const {
  for (int i = 0; i < chunk.count; ++i) {
    ParticleState& s = chunk.particles[i]->state;
    ParticleChannels& ch = chunk.channels[i];
    const float h = ch.frameTime;
    for (int k = 0; k < 3; ++k) {
      ch.stateVelocity[k] += ch.acceleration[k] * h;
      ch.statePosition[k] += ch.stateVelocity[k] * h;
      ch.position[k] = ch.statePosition[k];
      s.position[k] = ch.statePosition[k];
      s.velocity[k] = ch.stateVelocity[k];
    }
    for (int k = 0; k < 4; ++k) {
      s.orientationA[k] = ch.orientationA[k];
      s.orientationB[k] = ch.orientationB[k];
    }
  }
}

}  // namespace Particle
