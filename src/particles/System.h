#pragma once

// A particle system as authored: named, with an ordered set of emitters and a few system parameters.
// Systems are never simulated themselves; every placement is a SystemInstance.

#include <memory>
#include <string>
#include <vector>

#include "particles/Emitter.h"
#include "particles/ParamList.h"

class Serializer;

namespace Particle {

class Manager;

class System {
public:
    explicit System(std::string name);
    // Deletes the parameters, then the emitters from the last to the first.
    virtual ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // Adds every system parameter that the list lacks, with its default.
    static void AddDefaults(ParamList& params);

    static constexpr std::int32_t kMagic = 0x6D7EDE1F;

    // The system record: magic, emitters, a boundary, the parameters, END, END. Returns 0, or -1 when a
    // read was refused: a wrong magic (the system keeps what it held) or a record that runs past the end
    // of the data (the system is left with no emitters and its default parameters, never half-read).
    int Serialize(Serializer& serializer);

    const std::string& GetName() const { return name_; }
    Manager* GetManager() const { return manager_; }
    void SetManager(Manager* manager) { manager_ = manager; }
    std::vector<std::unique_ptr<Emitter>>& GetEmitters() { return emitters_; }
    const std::vector<std::unique_ptr<Emitter>>& GetEmitters() const { return emitters_; }
    // The emitter at an index of the list, or null when the index is out of range.
    Emitter* EmitterAt(int index) const;
    ParamList& GetParams() { return *params_; }
    const ParamList& GetParams() const { return *params_; }
    void SetParams(std::unique_ptr<ParamList> params) {
        params_ = params ? std::move(params) : std::make_unique<ParamList>();
    }

    // Editing; 0 means success.
    Emitter* AddEmitter();
    // A new, enabled emitter with copies of the source's parameters, modifier entries (same prototypes) and
    // effect params; the name is copied only when asked.
    Emitter* CopyEmitter(const Emitter& source, bool copyName = false);
    int RemoveEmitter(int index);
    // A new entry for the manager's prototype at prototypeIndex; null when either index is out of range.
    ChannelModifierWithParams* AddModifier(int emitterIndex, int prototypeIndex, const Manager& manager);
    // -1 for a bad emitter index, -2 for a bad entry index.
    int RemoveModifier(int emitterIndex, int entryIndex);
    // direction 0 to the front, 1 to the back, 2 one place forward, 3 one place back, other values nothing.
    int MoveModifier(int emitterIndex, int entryIndex, int direction);

private:
    std::string name_;
    std::vector<std::unique_ptr<Emitter>> emitters_;
    Manager* manager_ = nullptr;
    std::unique_ptr<ParamList> params_;
};

}  // namespace Particle
