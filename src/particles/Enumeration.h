#pragma once

// Enumerations of particle parameters: an enumeration is an ordered list of value names; a ConstantEnum
// parameter stores the index of its value in that list.

#include <cstdint>
#include <vector>

#include "particles/NameTable.h"

namespace Particle {

class Enumeration {
public:
    explicit Enumeration(NameId name) : name_(name) {}

    NameId GetName() const { return name_; }
    void AddValue(NameId value) { values_.push_back(value); }
    // The value id at an index; 0 (the empty name) for an index outside the list.
    NameId GetValue(std::int32_t index) const;
    int GetCount() const { return static_cast<int>(values_.size()); }
    // Index of the first equal value id, -1 when absent.
    int Find(NameId value) const;

private:
    NameId name_;
    std::vector<NameId> values_;
};

// Value indices of the library's enumerations.
enum TimeSourceValue { kTimeSourceParticleTime = 0, kTimeSourceEmitterTime = 1, kTimeSourceLifetime = 2 };
enum BoolValue { kFalse = 0, kTrue = 1 };
enum CoordinateSystemValue { kCoordinatesLocal = 0, kCoordinatesGlobal = 1, kCoordinatesVelocityAndUp = 2 };
enum EffectValue { kEffectTransparent = 0, kEffectAdditive = 1, kEffectOneInvSrcAlpha = 2 };
enum ParticleModeValue { kModeScreenBillboard = 0 };

// The registered enumeration of that name, or null. The five library enumerations (EnumTimeSource,
// EnumParticleMode, EnumBool, EnumCoordinateSystem, EnumEffect) are registered by the first call, and
// again by the first call after DeleteEnumerations. A pointer stays valid until DeleteEnumerations.
const Enumeration* FindEnumeration(NameId name);
// Deletes every registered enumeration (a clean-up for the end of a run).
void DeleteEnumerations();

}  // namespace Particle
