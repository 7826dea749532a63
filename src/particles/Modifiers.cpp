/*
 * Defines the channel modifiers that Manager runs over each chunk of particles. CreateInstanceData
 * binds a modifier's parameters once per emitter instance, some of them from the owning instance's
 * list; BeginFrame, where present, caches per-frame instance values; Apply evaluates the bound
 * curves for a chunk and writes into its channels; InitParams adds defaults for missing
 * parameters. Curves are read at a per-particle abscissa chosen by TimeSource. Entry order
 * matters: Lifetime sets the life fraction later modifiers may read, position-type modifiers add
 * into their channel, and PWrite replaces the position with integrated particle state.
 */
#include "particles/Modifiers.h"

#include <cmath>

#include "particles/Emitter.h"
#include "particles/Enumeration.h"
#include "particles/ParamList.h"
#include "particles/SystemInstance.h"

namespace Particle {
namespace {

using namespace Names;

// Lets Lifetime read its curve at abscissa 0 for every particle; only the seeds differ between
// particles.
constexpr float kZeroTimes[kChunkSize] = {};

// The abscissa at which a kind reads its curves, chosen per particle by its TimeSource: the particle's
// time, the instance age, the life fraction, or 0 for any other source.
void SourceTimes(const ParamBinding& timeSource, const ParticleChunk& chunk, int row, float* out) {
    // If Lifetime runs later in the chain, a lifetime-fraction source still reads the 0 that
    // Manager sets at the start of the chunk.
    const int n = chunk.count;
    auto pick = [&chunk](int source, int i) {
        switch (source) {
            case kTimeSourceParticleTime:
                return chunk.times[i];
            case kTimeSourceEmitterTime:
                return chunk.instanceAge;
            case kTimeSourceLifetime:
                return chunk.channels[i].lifeFraction;
            default:
                return 0.0f;
        }
    };
    if (timeSource.IsFixed()) {
        // A fixed source is evaluated once, at time 0, for the whole chunk.
        const int source = TruncateToInt(timeSource(0, 0.0f, row));
        for (int i = 0; i < n; ++i) out[i] = pick(source, i);
        return;
    }
    float sources[kChunkSize];
    // Otherwise each particle picks its own source from the curve read at its own time and seed.
    timeSource.Evaluate(n, chunk.times, chunk.seeds, row, sources);
    for (int i = 0; i < n; ++i) out[i] = pick(TruncateToInt(sources[i]), i);
}

void AddTimeSourceDefault(ParamList& params) {
    // Curves default to being read at the life fraction.
    params.AddEnumIfMissing(TimeSource, EnumTimeSource, kTimeSourceLifetime);
}

const ParamList& InstanceParams(const EmitterInstance& emitterInstance) {
    static const ParamList empty;
    // A static empty list stands in when there is no owner or it has no params, so bindings always
    // have a list.
    return emitterInstance.owner && emitterInstance.owner->params ? *emitterInstance.owner->params : empty;
}

// Works through temporaries, so out may alias a or b.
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
    // The negated test also rejects NaN; an infinite length is rejected as well.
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
    // Lifetime is read from the entry's own parameters.
    data->lifetime.Bind(params, Lifetime);
    return data;
}

void ModifierLifetime::Apply(const ParticleChunk& chunk, const ParamList&, ChannelModifierInstanceData* data) const {
    const auto& d = *static_cast<LifetimeModifierInstanceData*>(data);
    float lifetime[kChunkSize];
    d.lifetime.Evaluate(chunk.count, kZeroTimes, chunk.seeds, Rows::kLifetime, lifetime);
    for (int i = 0; i < chunk.count; ++i) {
        ParticleChannels& ch = chunk.channels[i];
        const float time = chunk.times[i];
        // A lifetime of 0 or less has no fraction to divide out: the particle counts as at the end of its
        // life, so curves read their last value instead of inf or NaN.
        ch.lifeFraction = lifetime[i] > 0.0f ? time / lifetime[i] : 1.0f;
        // At lifetime 5 a particle at time 5 survives, but at 5.02 alive is 0 and Manager frees
        // it; with a lifetime of 0 any positive time is dead.
        ch.alive = time <= lifetime[i] ? 1.0f : 0.0f;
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
    // Offsets, time source and coordinate mode come from the entry; axes, velocity and scale from
    // the owning instance.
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
    // Instance axes are evaluated at 0, once per frame, before any chunk is processed.
    const float up[3] = {d.upX(0, 0, 0), d.upY(0, 0, 0), d.upZ(0, 0, 0)};
    const float right[3] = {d.rightX(0, 0, 0), d.rightY(0, 0, 0), d.rightZ(0, 0, 0)};
    const float velocity[3] = {d.velocityX(0, 0, 0), d.velocityY(0, 0, 0), d.velocityZ(0, 0, 0)};
    for (int i = 0; i < 3; ++i) {
        b.up[i] = up[i];
        b.right[i] = right[i];
        b.velocity[i] = velocity[i];
    }
    // Forward is up × right, matching Manager's frame.
    Cross(b.up, b.right, b.forward);
    const float zAxis[3] = {0.0f, 0.0f, 1.0f};
    float side[3];
    // Example: velocity (1, 0, 0) × z gives side (0, −1, 0).
    Cross(velocity, zAxis, side);
    // A velocity that is zero or parallel to the z axis has no side direction of its own; the instance's
    // right axis stands in for it, and the x axis when that is zero too.
    if (!Normalize(side, b.side) && !Normalize(right, b.side)) {
        b.side[0] = 1.0f;
        b.side[1] = 0.0f;
        b.side[2] = 0.0f;
    }
    // Uses the unnormalised velocity: (1, 0, 0) × (0, −1, 0) gives secondUp (0, 0, −1).
    Cross(b.velocity, b.side, b.secondUp);
    // Every basis vector is scaled by the instance scale, so offsets come out in scaled units;
    // side is unit length before scaling, while velocity and secondUp keep the velocity's
    // magnitude.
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
    const int n = chunk.count;
    float t[kChunkSize], coordinates[kChunkSize], px[kChunkSize], py[kChunkSize], pz[kChunkSize];
    SourceTimes(d.timeSource, chunk, Rows::kPositionTime, t);
    // The coordinate mode is read at particle times, the offsets at the chosen source time.
    d.globalCoordinates.Evaluate(n, chunk.times, chunk.seeds, Rows::kCoordinates, coordinates);
    d.offsetX.Evaluate(n, t, chunk.seeds, Rows::kOffsetX, px);
    d.offsetY.Evaluate(n, t, chunk.seeds, Rows::kOffsetY, py);
    d.offsetZ.Evaluate(n, t, chunk.seeds, Rows::kOffsetZ, pz);
    for (int i = 0; i < n; ++i) {
        // target_ selects the three-float channel receiving the offset; the offset is added, so
        // successive position-type modifiers accumulate.
        float* target = chunk.channels[i].*target_;
        // Any value other than global or velocity-and-up, local included, uses the world axes
        // times the scale: scale 2 and offset (1, 0, 3) add (2, 0, 6).
        switch (TruncateToInt(coordinates[i])) {
            case kCoordinatesGlobal:
                for (int k = 0; k < 3; ++k) target[k] += px[i] * b.right[k] + py[i] * b.forward[k] + pz[i] * b.up[k];
                break;
            case kCoordinatesVelocityAndUp:
                for (int k = 0; k < 3; ++k)
                    target[k] += px[i] * b.velocity[k] + py[i] * b.side[k] + pz[i] * b.secondUp[k];
                break;
            default:
                target[0] += b.scale * px[i];
                target[1] += b.scale * py[i];
                target[2] += b.scale * pz[i];
                break;
        }
    }
}

int ModifierPosition::InitParams(ParamList& params) const {
    params.AddConstantIfMissing(x_, 0.0f);
    params.AddConstantIfMissing(y_, 0.0f);
    params.AddConstantIfMissing(z_, 0.0f);
    AddTimeSourceDefault(params);
    // Coordinates default to local.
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
    const int n = chunk.count;
    float t[kChunkSize], w[kChunkSize], h[kChunkSize], depth[kChunkSize];
    SourceTimes(d.timeSource, chunk, Rows::kSizeTime, t);
    d.width.Evaluate(n, t, chunk.seeds, Rows::kWidth, w);
    d.height.Evaluate(n, t, chunk.seeds, Rows::kHeight, h);
    d.depth.Evaluate(n, t, chunk.seeds, Rows::kDepth, depth);
    for (int i = 0; i < n; ++i) {
        ParticleChannels& ch = chunk.channels[i];
        // Depth scales y and Height scales z (z is up); either falls back to the width when not above 0.
        ch.size[0] *= w[i];
        // Example: scale 1, Width 2, Depth 0 and Height 3 give size (2, 2, 3).
        ch.size[1] *= depth[i] > 0.0f ? depth[i] : w[i];
        ch.size[2] *= h[i] > 0.0f ? h[i] : w[i];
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
    // The owning instance is kept so Apply can read its dying state and fade each frame.
    data->systemInstance = emitterInstance.owner;
    // Effect2 is read once here, at time 0; later changes are not seen by this instance data.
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
    const int n = chunk.count;
    float t[kChunkSize], m[kChunkSize], rgba[4][kChunkSize];
    SourceTimes(d.timeSource, chunk, Rows::kColorTime, t);
    d.multiplier.Evaluate(n, t, chunk.seeds, Rows::kColorMultiplier, m);
    d.red.Evaluate(n, t, chunk.seeds, Rows::kColorR, rgba[0]);
    d.green.Evaluate(n, t, chunk.seeds, Rows::kColorG, rgba[1]);
    d.blue.Evaluate(n, t, chunk.seeds, Rows::kColorB, rgba[2]);
    d.alpha.Evaluate(n, t, chunk.seeds, Rows::kColorA, rgba[3]);
    // While the instance fades, the effect decides which channels dim: alpha for transparent blending,
    // colour for additive, both for the inverse-alpha blend.
    float dim[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The fade is the value TickInstance computed earlier in the same update. Example: transparent
    // effect, fade 0.25 and alpha 0.8 give alpha 0.2.
    if (d.systemInstance && d.systemInstance->dying) {
        const float f = d.systemInstance->fade;
        switch (d.effect) {
            case kEffectTransparent:
                dim[3] = f;
                break;
            case kEffectAdditive:
                dim[0] = dim[1] = dim[2] = f;
                break;
            case kEffectOneInvSrcAlpha:
                dim[0] = dim[1] = dim[2] = dim[3] = f;
                break;
            default:
                break;
        }
    }
    for (int i = 0; i < n; ++i) {
        ParticleChannels& ch = chunk.channels[i];
        // Overwrites the colour rather than multiplying it: red 0.5 with multiplier 2 gives 1.0
        // before dimming.
        for (int c = 0; c < 4; ++c) ch.color[c] = rgba[c][i] * m[i] * dim[c];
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
    float t[kChunkSize], index[kChunkSize];
    SourceTimes(d.timeSource, chunk, Rows::kTextureTime, t);
    d.textureIndex.Evaluate(chunk.count, t, chunk.seeds, Rows::kTextureIndex, index);
    // The index stays a float in the channel; the curve value overwrites the default of 0.
    for (int i = 0; i < chunk.count; ++i) chunk.channels[i].textureIndex = index[i];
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
    const int n = chunk.count;
    float t[kChunkSize], rotation[3][kChunkSize];
    SourceTimes(d.timeSource, chunk, Rows::kRotationTime, t);
    d.rotationX.Evaluate(n, t, chunk.seeds, Rows::kRotationX, rotation[0]);
    d.rotationY.Evaluate(n, t, chunk.seeds, Rows::kRotationY, rotation[1]);
    d.rotationZ.Evaluate(n, t, chunk.seeds, Rows::kRotationZ, rotation[2]);
    for (int i = 0; i < n; ++i) {
        // Overwrites each rotation axis with its curve value.
        for (int k = 0; k < 3; ++k) chunk.channels[i].rotation[k] = rotation[k][i];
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
    // Distance scales with the owning instance's Scale.
    data->instanceScale.Bind(InstanceParams(emitterInstance), Scale);
    return data;
}

void ModifierSphericalPosition::BeginFrame(ChannelModifierInstanceData* data, EmitterInstance&,
                                           const ParamList&) const {
    auto& d = *static_cast<SphericalPositionModifierInstanceData*>(data);
    // Cached once per frame so Apply evaluates no instance parameter per chunk.
    d.scale = d.instanceScale(0, 0, 0);
}

void ModifierSphericalPosition::Apply(const ParticleChunk& chunk, const ParamList&,
                                      ChannelModifierInstanceData* data) const {
    const auto& d = *static_cast<SphericalPositionModifierInstanceData*>(data);
    constexpr float kDegreesToRadians = 0.0174532924f;
    const int n = chunk.count;
    float t[kChunkSize], distance[kChunkSize], phi[kChunkSize], theta[kChunkSize];
    SourceTimes(d.timeSource, chunk, Rows::kSphericalTime, t);
    d.distance.Evaluate(n, t, chunk.seeds, Rows::kDistance, distance);
    d.phi.Evaluate(n, t, chunk.seeds, Rows::kPhi, phi);
    d.theta.Evaluate(n, t, chunk.seeds, Rows::kTheta, theta);
    for (int i = 0; i < n; ++i) {
        ParticleChannels& ch = chunk.channels[i];
        // Phi is measured from +z and theta around z from +x, both in degrees. The defaults
        // (distance 1, phi 90, theta 0) at scale 2 add about (2, 0, 0).
        const float r = d.scale * distance[i];
        const float p = phi[i] * kDegreesToRadians;
        const float q = theta[i] * kDegreesToRadians;
        const float sinPhi = std::sin(p);
        ch.position[0] += r * std::cos(q) * sinPhi;
        ch.position[1] += r * std::sin(q) * sinPhi;
        ch.position[2] += r * std::cos(p);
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
    // Binds the owning instance's position, not any entry parameter.
    data->posX.Bind(instance, PosX);
    data->posY.Bind(instance, PosY);
    data->posZ.Bind(instance, PosZ);
    return data;
}

void ModifierGlobalPosition::BeginFrame(ChannelModifierInstanceData* data, EmitterInstance&, const ParamList&) const {
    auto& d = *static_cast<GlobalPositionModifierInstanceData*>(data);
    // Evaluated at 0 once per frame; every particle of the emitter gets the same offset.
    d.position[0] = d.posX(0, 0, 0);
    d.position[1] = d.posY(0, 0, 0);
    d.position[2] = d.posZ(0, 0, 0);
}

void ModifierGlobalPosition::Apply(const ParticleChunk& chunk, const ParamList&,
                                   ChannelModifierInstanceData* data) const {
    const auto& d = *static_cast<GlobalPositionModifierInstanceData*>(data);
    for (int i = 0; i < chunk.count; ++i) {
        // Adds the instance position to the accumulated position channel.
        for (int k = 0; k < 3; ++k) chunk.channels[i].position[k] += d.position[k];
    }
}

// Has no parameters of its own.
int ModifierGlobalPosition::InitParams(ParamList&) const { return 0; }

// ---- ParticleRead / ParticleWrite ----

void ModifierPRead::Apply(const ParticleChunk& chunk, const ParamList&, ChannelModifierInstanceData*) const {
    for (int i = 0; i < chunk.count; ++i) {
        // Copies persistent particle state into channel scratch so modifiers between this and
        // PWrite can change it, for example by adding acceleration.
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
        // Integrates with the raw frame time, not the time-scaled step.
        const float h = ch.frameTime;
        for (int k = 0; k < 3; ++k) {
            // Velocity is updated before position, which then uses the new velocity: acceleration
            // −10 on z, velocity 0 and h 0.1 give velocity −1 and a move of −0.1.
            ch.stateVelocity[k] += ch.acceleration[k] * h;
            ch.statePosition[k] += ch.stateVelocity[k] * h;
            // Replaces the position channel, so position contributions from modifiers before this
            // one are discarded.
            ch.position[k] = ch.statePosition[k];
            s.position[k] = ch.statePosition[k];
            s.velocity[k] = ch.stateVelocity[k];
        }
        for (int k = 0; k < 4; ++k) {
            // Orientation is written back as read unless a modifier in between changed it.
            s.orientationA[k] = ch.orientationA[k];
            s.orientationB[k] = ch.orientationB[k];
        }
    }
}

}  // namespace Particle
