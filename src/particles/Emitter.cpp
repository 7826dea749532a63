/*
 * Builds an emitter with its default parameters and reads or writes its record. Serialize runs one
 * sequence for both directions; reading rebuilds the entry list and afterwards refills any default
 * parameters that the file lacks.
 */
#include "particles/Emitter.h"

#include <algorithm>

#include "particles/Enumeration.h"
#include "particles/Serializer.h"

namespace Particle {

Emitter::Emitter() : params_(std::make_unique<ParamList>()), effectParams_(std::make_unique<EffectParams>()) {
    AddDefaults(*params_);
}

Emitter::~Emitter() {
    // The effect values and the parameters are dropped first, then the modifier entries from last
    // to first.
    effectParams_.reset();
    params_.reset();
    while (!modifiers_.empty()) modifiers_.pop_back();
}

void Emitter::AddDefaults(ParamList& params) {
    using namespace Names;
    // Each default is added only when its name is absent, so values that were read from a file are
    // kept.
    params.AddConstantIfMissing(CountPerSecond, 10.0f);
    params.AddConstantIfMissing(CountPerSpeed, 0.0f);
    params.AddConstantIfMissing(CountPerStill, 0.0f);
    params.AddConstantIfMissing(CountPerSpeedCurve, 0.0f);
    params.AddConstantIfMissing(InitialVelocity, 0.9f);
    params.AddConstantIfMissing(InitialTimeOffset, 0.0f);
    params.AddEnumIfMissing(OneTimeShot, EnumBool, kFalse);
    params.AddConstantIfMissing(RenderLayer, 8.0f);
    params.AddStringIfMissing(Mesh, "quad-xz");
    params.AddEnumIfMissing(Effect2, EnumEffect, kEffectTransparent);
    params.AddEnumIfMissing(ParticleMode, EnumParticleMode, kModeScreenBillboard);
    params.AddConstantIfMissing(MeshZOffset, 0.0f);
    params.AddConstantIfMissing(MeshXOffset, 0.0f);
    params.AddConstantIfMissing(MeshYOffset, 0.0f);
    params.AddEnumIfMissing(SoftParticle, EnumBool, kFalse);
}

namespace {

// Least bytes of a modifier entry: a reader without a manager reads only its closing boundary.
constexpr std::size_t kModifierEntryBytes = 1;

}  // namespace

void Emitter::Serialize(Serializer& s) {
    s.String(name_);
    // When writing, the count is the list size; when reading, it is the stored count, with
    // kModifierEntryBytes as the least size of one entry.
    const std::uint32_t n = s.Count(static_cast<std::uint32_t>(modifiers_.size()), kModifierEntryBytes);
    if (s.IsWriting()) {
        for (const auto& entry : modifiers_) entry->Serialize(s);
    } else {
        modifiers_.clear();
        // Reading stops at the first failure; every entry read is kept, even one whose prototype
        // is unknown.
        for (std::uint32_t i = 0; i < n && !s.Failed(); ++i) {
            auto entry = std::make_unique<ChannelModifierWithParams>();
            entry->Serialize(s);
            modifiers_.push_back(std::move(entry));
        }
    }
    // This runs after both reading and writing, so the kind always matches the current entries.
    UpdateParticleStateKind();
    params_->Serialize(s);
    s.Boundary(true);
    if (!s.IsWriting()) AddDefaults(*params_);
    effectParams_->Serialize(s);
    if (s.Boundary(false)) return;
    s.Bool(enabled_);
    s.Boundary(true);
}

void Emitter::UpdateParticleStateKind() {
    int kind = 0;
    for (const auto& entry : modifiers_) {
        // Entries without a prototype are skipped; for example, kinds 0, 1 and 0 give 1.
        if (entry && entry->GetModifier()) kind = std::max(kind, entry->GetModifier()->UsesParticleState());
    }
    particleStateKind_ = kind;
}

}  // namespace Particle
