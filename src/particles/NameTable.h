#pragma once

// Parameter, enumeration and enumeration-value names of the particle library, as 16-bit ids.
//
// One process-wide table maps texts to ids (an id is the text's position in the table) and back. The
// table is created on first use with the names the program knows, registered in one fixed order from the
// list below, so the ids of those names are compile-time constants (`Particle::Names::Scale`, ...).
// Names read from particle files are appended after them in the order they are met.

#include <cstdint>
#include <string>

class Serializer;

namespace Particle {

using NameId = std::uint16_t;

// The names the program registers, in id order from 1. The first 66 are the statically registered ones
// (the render interface's four, then the library's), then the names the enumerations add, then the
// emitter's mesh and effect names and the manager's wind direction.
// clang-format off
#define SKERROW_PARTICLE_NAMES(X)                                                                          \
  X(MeshXOffset) X(MeshYOffset) X(MeshZOffset) X(SoftParticle)                                             \
  X(ParticleMode) X(Scale) X(PosX) X(PosY) X(PosZ) X(PrevPosX) X(PrevPosY) X(PrevPosZ)                       \
  X(UpX) X(UpY) X(UpZ) X(RightX) X(RightY) X(RightZ) X(VelocityX) X(VelocityY) X(VelocityZ) X(Speed)       \
  X(InitialTimeOffset) X(OneTimeShot) X(CountPerSecond) X(CountPerStill) X(RenderLayer) X(CountPerSpeed)   \
  X(CountPerSpeedCurve) X(InitialVelocity) X(Lifetime) X(Width) X(Height) X(Depth) X(TimeSource)           \
  X(EnumTimeSource) X(TextureIndex) X(ColorR) X(ColorG) X(ColorB) X(ColorA) X(ColorMultiplier)             \
  X(PositionX) X(PositionY) X(PositionZ) X(GlobalCoordinates) X(EnumCoordinateSystem) X(Distance) X(Phi)   \
  X(Theta) X(RotationX) X(RotationY) X(RotationZ) X(AccelerationX) X(AccelerationY) X(AccelerationZ)       \
  X(ForceKillTime) X(EmptyKillTime) X(TimeScale) X(EnableTickPause) X(TickBMinX) X(TickBMinY)              \
  X(TickBMinZ) X(TickBMaxX) X(TickBMaxY) X(TickBMaxZ)                                                      \
  /* added by the enumerations, in registration order */                                                   \
  X(ParticleTime) X(EmitterTime) X(EnumParticleMode) X(ScreenBillboard) X(NoTransform) X(XAxisBillboard)   \
  X(YAxisBillboard) X(ZAxisBillboard) X(EnumBool) X(False) X(True) X(Local) X(Global) X(VelocityAndUp)      \
  X(EnumEffect) X(ParticleTransparent) X(ParticleAdditive) X(ParticleOneInvSrcAlpha)                       \
  /* run-time names of the emitter defaults and the manager */                                             \
  X(Mesh) X(Effect2) X(WindDirX) X(WindDirY) X(WindDirZ)
// clang-format on

namespace Names {
enum : NameId {
    Empty = 0,
#define SKERROW_PARTICLE_NAME_ID(name) name,
    SKERROW_PARTICLE_NAMES(SKERROW_PARTICLE_NAME_ID)
#undef SKERROW_PARTICLE_NAME_ID
        Count  // number of names the program registers itself, the empty one included
};
}  // namespace Names

// The largest number of names the table holds. A text met when the table is full gets id 0 (the empty
// name, which no parameter uses) after a soft check, instead of an id that wraps onto another name.
inline constexpr std::size_t kMaxNames = 65536;

// The id of the text, appending it to the table when it is new. Comparison is exact (case-sensitive).
NameId NameToId(const char* text);
NameId NameToId(const std::string& text);

// The text of an id handed out by the table; ids beyond the table give the empty text.
const std::string& IdToName(NameId id);

// Number of names in the table, the empty name included.
std::size_t NameCount();

// Writes the id's text as a string, or reads a string and sets the id to its NameToId, so that a name met
// for the first time in a file joins the table. A read that fails leaves the id as it was.
void SerializeName(Serializer& serializer, NameId& id);

}  // namespace Particle
