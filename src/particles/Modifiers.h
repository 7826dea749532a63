/*
 * Declares the channel modifier kinds. Each is a ChannelModifier subclass named in its
 * constructor, and most are paired with an instance data class of ParamBinding fields.
 * CreateInstanceData builds that data from a ParamList and an EmitterInstance. Apply gets the data
 * back as a base pointer, together with a ParticleChunk and a ParamList. Position,
 * SphericalPosition and GlobalPosition also override BeginFrame, which is handed the data, the
 * emitter instance and the parameters. PAccelerate is Position aimed at another channel. Rows
 * holds the row numbers the kinds draw random values with.
 */
#pragma once

// The eleven channel modifier kinds, with their instance data.

#include "particles/ChannelModifier.h"

namespace Particle {

class SystemInstance;

// Random rows of the kinds: one seed gives each parameter its own repeatable stream.
namespace Rows {
// Each value is a row argument for EvaluateParam. EvaluateParam passes it to RandomValue with the
// seed only when the parameter is uniform or a uniform curve; for any other kind the row goes
// unused.
inline constexpr int kLifetime = 1;
inline constexpr int kSizeTime = 2, kWidth = 3, kHeight = 4, kDepth = 5;
inline constexpr int kColorTime = 6, kColorMultiplier = 7, kColorR = 8, kColorG = 9, kColorB = 10, kColorA = 11;
inline constexpr int kPositionTime = 12, kCoordinates = 12, kOffsetX = 13, kOffsetY = 14, kOffsetZ = 15;
inline constexpr int kSphericalTime = 15, kDistance = 16, kPhi = 17, kTheta = 18;
inline constexpr int kTextureTime = 16, kTextureIndex = 17;
inline constexpr int kRotationTime = 19, kRotationX = 20, kRotationY = 21, kRotationZ = 22;
inline constexpr int kInitialVelocity = 30;
}  // namespace Rows

class ModifierLifetime final : public ChannelModifier {
public:
    ModifierLifetime() : ChannelModifier("Lifetime") {}
    std::unique_ptr<ChannelModifierInstanceData> CreateInstanceData(const ParamList& params,
                                                                    EmitterInstance& emitterInstance) const override;
    void Apply(const ParticleChunk& chunk, const ParamList& params, ChannelModifierInstanceData* data) const override;
    int InitParams(ParamList& params) const override;
};

class LifetimeModifierInstanceData final : public ChannelModifierInstanceData {
public:
    ParamBinding lifetime;
};

// Frame bases of Position and PAccelerate, rebuilt by BeginFrame, all multiplied by the instance Scale.
struct PositionFrameBases {
    float up[3];
    float right[3];
    float forward[3];
    float secondUp[3];
    float velocity[3];
    float side[3];
    float scale;
};

class PositionModifierInstanceData final : public ChannelModifierInstanceData {
public:
    // Zero-initialised, so every basis and the scale read as zero until the first rebuild.
    PositionFrameBases bases = {};
    ParamBinding timeSource, globalCoordinates, offsetX, offsetY, offsetZ;
    ParamBinding upX, upY, upZ, rightX, rightY, rightZ, velocityX, velocityY, velocityZ, scale;
};
using PAccelerateModifierInstanceData = PositionModifierInstanceData;

// Not final, because ModifierPAccelerate derives from it.
class ModifierPosition : public ChannelModifier {
public:
    // Reads the PositionX, PositionY and PositionZ names and targets the position channel. The
    // protected constructor lets a subclass choose other names and another channel.
    ModifierPosition()
        : ModifierPosition("Position", Names::PositionX, Names::PositionY, Names::PositionZ,
                           &ParticleChannels::position) {}
    std::unique_ptr<ChannelModifierInstanceData> CreateInstanceData(const ParamList& params,
                                                                    EmitterInstance& emitterInstance) const override;
    void BeginFrame(ChannelModifierInstanceData* data, EmitterInstance& emitterInstance,
                    const ParamList& params) const override;
    void Apply(const ParticleChunk& chunk, const ParamList& params, ChannelModifierInstanceData* data) const override;
    int InitParams(ParamList& params) const override;

protected:
    using Channel = float (ParticleChannels::*)[3];
    ModifierPosition(std::string name, NameId x, NameId y, NameId z, Channel target)
        : ChannelModifier(std::move(name)), x_(x), y_(y), z_(z), target_(target) {}

private:
    // The three names handed to the constructor: PositionX, PositionY and PositionZ here, and
    // AccelerationX, AccelerationY and AccelerationZ in ModifierPAccelerate.
    NameId x_, y_, z_;
    Channel target_;  // the channel the offsets are added to
};

class ModifierPAccelerate final : public ModifierPosition {
public:
    ModifierPAccelerate()
        : ModifierPosition("PAccelerate", Names::AccelerationX, Names::AccelerationY, Names::AccelerationZ,
                           &ParticleChannels::acceleration) {}
    // Returns 1 where ModifierPosition keeps the inherited value. Apart from its name, parameter
    // names and target channel, this is the only thing the subclass changes.
    int UsesParticleState() const override { return 1; }
};

class SizeModifierInstanceData final : public ChannelModifierInstanceData {
public:
    ParamBinding timeSource, width, height, depth;
};

class ModifierSize final : public ChannelModifier {
public:
    ModifierSize() : ChannelModifier("Size") {}
    std::unique_ptr<ChannelModifierInstanceData> CreateInstanceData(const ParamList& params,
                                                                    EmitterInstance& emitterInstance) const override;
    void Apply(const ParticleChunk& chunk, const ParamList& params, ChannelModifierInstanceData* data) const override;
    int InitParams(ParamList& params) const override;
};

class ColorModifierInstanceData final : public ChannelModifierInstanceData {
public:
    // Starts null; a raw pointer, so the default destructor never frees it.
    SystemInstance* systemInstance = nullptr;
    int effect = 0;
    ParamBinding timeSource, multiplier, red, green, blue, alpha;
};

class ModifierColor final : public ChannelModifier {
public:
    ModifierColor() : ChannelModifier("Color") {}
    std::unique_ptr<ChannelModifierInstanceData> CreateInstanceData(const ParamList& params,
                                                                    EmitterInstance& emitterInstance) const override;
    void Apply(const ParticleChunk& chunk, const ParamList& params, ChannelModifierInstanceData* data) const override;
    int InitParams(ParamList& params) const override;
};

class TextureIndexModifierInstanceData final : public ChannelModifierInstanceData {
public:
    ParamBinding timeSource, textureIndex;
};

class ModifierTextureIndex final : public ChannelModifier {
public:
    ModifierTextureIndex() : ChannelModifier("TextureIndex") {}
    std::unique_ptr<ChannelModifierInstanceData> CreateInstanceData(const ParamList& params,
                                                                    EmitterInstance& emitterInstance) const override;
    void Apply(const ParticleChunk& chunk, const ParamList& params, ChannelModifierInstanceData* data) const override;
    int InitParams(ParamList& params) const override;
};

class RotationModifierInstanceData final : public ChannelModifierInstanceData {
public:
    ParamBinding timeSource, rotationX, rotationY, rotationZ;
};

class ModifierRotation final : public ChannelModifier {
public:
    ModifierRotation() : ChannelModifier("Rotation") {}
    std::unique_ptr<ChannelModifierInstanceData> CreateInstanceData(const ParamList& params,
                                                                    EmitterInstance& emitterInstance) const override;
    void Apply(const ParticleChunk& chunk, const ParamList& params, ChannelModifierInstanceData* data) const override;
    int InitParams(ParamList& params) const override;
};

class SphericalPositionModifierInstanceData final : public ChannelModifierInstanceData {
public:
    // A plain float kept next to the instanceScale binding; it reads 1 until something overwrites
    // it.
    float scale = 1.0f;
    ParamBinding timeSource, distance, phi, theta, instanceScale;
};

class ModifierSphericalPosition final : public ChannelModifier {
public:
    ModifierSphericalPosition() : ChannelModifier("SphericalPosition") {}
    std::unique_ptr<ChannelModifierInstanceData> CreateInstanceData(const ParamList& params,
                                                                    EmitterInstance& emitterInstance) const override;
    void BeginFrame(ChannelModifierInstanceData* data, EmitterInstance& emitterInstance,
                    const ParamList& params) const override;
    void Apply(const ParticleChunk& chunk, const ParamList& params, ChannelModifierInstanceData* data) const override;
    int InitParams(ParamList& params) const override;
};

class GlobalPositionModifierInstanceData final : public ChannelModifierInstanceData {
public:
    // Reads zero until overwritten. ModifierGlobalPosition has a BeginFrame override with the data
    // and the emitter instance at hand.
    float position[3] = {};
    ParamBinding posX, posY, posZ;
};

class ModifierGlobalPosition final : public ChannelModifier {
public:
    ModifierGlobalPosition() : ChannelModifier("GlobalPosition") {}
    std::unique_ptr<ChannelModifierInstanceData> CreateInstanceData(const ParamList& params,
                                                                    EmitterInstance& emitterInstance) const override;
    void BeginFrame(ChannelModifierInstanceData* data, EmitterInstance& emitterInstance,
                    const ParamList& params) const override;
    void Apply(const ParticleChunk& chunk, const ParamList& params, ChannelModifierInstanceData* data) const override;
    int InitParams(ParamList& params) const override;
};

// ModifierPRead and ModifierPWrite have no instance data class. They override only Apply and
// UsesParticleState, and take CreateInstanceData and InitParams as ChannelModifier defines them.
class ModifierPRead final : public ChannelModifier {
public:
    ModifierPRead() : ChannelModifier("ParticleRead") {}
    void Apply(const ParticleChunk& chunk, const ParamList& params, ChannelModifierInstanceData* data) const override;
    int UsesParticleState() const override { return 1; }
};

class ModifierPWrite final : public ChannelModifier {
public:
    ModifierPWrite() : ChannelModifier("ParticleWrite") {}
    void Apply(const ParticleChunk& chunk, const ParamList& params, ChannelModifierInstanceData* data) const override;
    int UsesParticleState() const override { return 1; }
};

}  // namespace Particle
