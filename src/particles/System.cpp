/*
 * Owns a system's emitters and parameters, reads and writes them as one record, and edits emitters
 * and their modifier lists by index. A read replaces the emitters but merges into the existing
 * parameters; a record that runs short leaves no emitters and default parameters. Each edit of a
 * modifier list ends with UpdateParticleStateKind so the emitter's particle state kind follows the
 * list.
 */
#include "particles/System.h"

#include "particles/Enumeration.h"
#include "particles/Manager.h"
#include "particles/Serializer.h"

namespace Particle {

System::System(std::string name) : name_(std::move(name)), params_(std::make_unique<ParamList>()) {
    // Defaults are added at construction so a new system holds every system parameter.
    AddDefaults(*params_);
}

System::~System() {
    params_.reset();
    while (!emitters_.empty()) emitters_.pop_back();
}

void System::AddDefaults(ParamList& params) {
    using namespace Names;
    // Only missing names are added, so values already present, such as ones just read, are kept.
    params.AddConstantIfMissing(ForceKillTime, 0.0f);
    params.AddConstantIfMissing(EmptyKillTime, 0.0f);
    params.AddConstantIfMissing(TimeScale, 1.0f);
    params.AddEnumIfMissing(EnableTickPause, EnumBool, kFalse);
    params.AddConstantIfMissing(TickBMinX, -20.0f);
    params.AddConstantIfMissing(TickBMinY, -20.0f);
    params.AddConstantIfMissing(TickBMinZ, 5.0f);
    params.AddConstantIfMissing(TickBMaxX, 20.0f);
    params.AddConstantIfMissing(TickBMaxY, 20.0f);
    params.AddConstantIfMissing(TickBMaxZ, 30.0f);
}

namespace {

// Least bytes of an emitter record: name length, entry count, parameter count, END, the three counts and
// boundary of the shortest effect block, and the closing boundary.
constexpr std::size_t kEmitterRecordBytes = 27;

}  // namespace

int System::Serialize(Serializer& s) {
    std::int32_t magic = kMagic;
    // Writing stores the constant; reading overwrites it with the file's value, and a mismatch
    // returns before the emitters are touched.
    s.Int32(magic);
    if (magic != kMagic) {
        s.Error("Particle::System::Serialize: magic mismatch");
        return -1;
    }
    // E.g. 50 bytes left allow 50 / 27 = 1 emitter, so a count of 2 fails the serializer and gives
    // n = 0.
    const std::uint32_t n = s.Count(static_cast<std::uint32_t>(emitters_.size()), kEmitterRecordBytes);
    if (s.IsWriting()) {
        for (const auto& emitter : emitters_) emitter->Serialize(s);
        // EXT tells the reader a parameter block follows; a reader that meets END here instead
        // skips the block and keeps its current parameters.
        s.Boundary(false);
        params_->Serialize(s);
        s.Boundary(true);
        s.Boundary(true);
        return 0;
    }
    emitters_.clear();
    // An emitter cut short is still pushed, then dropped with the rest by the failure branch
    // below.
    for (std::uint32_t i = 0; i < n && !s.Failed(); ++i) {
        auto emitter = std::make_unique<Emitter>();
        emitter->Serialize(s);
        emitters_.push_back(std::move(emitter));
    }
    if (!s.Failed() && !s.Boundary(true)) {
        params_->Serialize(s);
        s.Boundary(true);
        AddDefaults(*params_);
        s.Boundary(true);
    }
    if (s.Failed()) {
        s.Error("Particle::System::Serialize: truncated record");
        emitters_.clear();
        params_ = std::make_unique<ParamList>();
        AddDefaults(*params_);
        return -1;
    }
    return 0;
}

Emitter* System::EmitterAt(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < emitters_.size()
               ? emitters_[static_cast<std::size_t>(index)].get()
               : nullptr;
}

Emitter* System::AddEmitter() {
    emitters_.push_back(std::make_unique<Emitter>());
    return emitters_.back().get();
}

Emitter* System::CopyEmitter(const Emitter& source, bool copyName) {
    auto copy = std::make_unique<Emitter>();
    if (copyName) copy->SetName(source.GetName());
    // Cloned so the copy's parameters change independently of the source's.
    copy->SetParams(source.GetParams().Clone());
    for (const auto& entry : source.GetModifiers()) {
        auto newEntry = std::make_unique<ChannelModifierWithParams>();
        // The prototype is shared; only the entry's parameters are cloned.
        newEntry->SetModifier(entry->GetModifier());
        newEntry->SetParams(entry->GetParams().Clone());
        copy->GetModifiers().push_back(std::move(newEntry));
    }
    copy->GetEffectParams() = source.GetEffectParams();
    copy->UpdateParticleStateKind();
    emitters_.push_back(std::move(copy));
    return emitters_.back().get();
}

int System::RemoveEmitter(int index) {
    if (!EmitterAt(index)) return -1;
    // Erasing destroys the emitter, so a pointer EmitterAt returned for it no longer points to an
    // emitter.
    emitters_.erase(emitters_.begin() + index);
    return 0;
}

ChannelModifierWithParams* System::AddModifier(int emitterIndex, int prototypeIndex, const Manager& manager) {
    Emitter* emitter = EmitterAt(emitterIndex);
    const auto& prototypes = manager.GetModifierPrototypes();
    if (!emitter || prototypeIndex < 0 || static_cast<std::size_t>(prototypeIndex) >= prototypes.size()) return nullptr;
    auto& list = emitter->GetModifiers();
    list.push_back(
        std::make_unique<ChannelModifierWithParams>(prototypes[static_cast<std::size_t>(prototypeIndex)].get()));
    emitter->UpdateParticleStateKind();
    return list.back().get();
}

int System::RemoveModifier(int emitterIndex, int entryIndex) {
    Emitter* emitter = EmitterAt(emitterIndex);
    if (!emitter) return -1;
    auto& list = emitter->GetModifiers();
    if (entryIndex < 0 || static_cast<std::size_t>(entryIndex) >= list.size()) return -2;
    list.erase(list.begin() + entryIndex);
    emitter->UpdateParticleStateKind();
    return 0;
}

int System::MoveModifier(int emitterIndex, int entryIndex, int direction) {
    Emitter* emitter = EmitterAt(emitterIndex);
    if (!emitter) return -1;
    auto& list = emitter->GetModifiers();
    const int n = static_cast<int>(list.size());
    if (entryIndex < 0 || entryIndex >= n) return -2;
    // Moves the entry out and erases its slot, so the insert below never sees an empty pointer in
    // the list.
    auto take = [&list](int i) {
        auto entry = std::move(list[static_cast<std::size_t>(i)]);
        list.erase(list.begin() + i);
        return entry;
    };
    switch (direction) {
        case 0:
            // E.g. A B C with entry 2 gives C A B; direction 1 on entry 0 of A B C gives B C A.
            list.insert(list.begin(), take(entryIndex));
            break;
        case 1:
            list.push_back(take(entryIndex));
            break;
        case 2:
            // At index 0 nothing moves, yet the call still returns 0.
            if (entryIndex > 0)
                std::swap(list[static_cast<std::size_t>(entryIndex)], list[static_cast<std::size_t>(entryIndex - 1)]);
            break;
        case 3:
            if (entryIndex < n - 1)
                std::swap(list[static_cast<std::size_t>(entryIndex)], list[static_cast<std::size_t>(entryIndex + 1)]);
            break;
        default:
            break;
    }
    emitter->UpdateParticleStateKind();
    return 0;
}

}  // namespace Particle
