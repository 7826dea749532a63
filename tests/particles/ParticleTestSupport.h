#pragma once

// Small builders shared by the particle tests: distributions from literals, systems made in memory and a
// manager that records what it destroys.

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "particles/Enumeration.h"
#include "particles/Manager.h"
#include "particles/Modifiers.h"
#include "particles/ParameterDistribution.h"

namespace ParticleTest {

using namespace Particle;

inline std::unique_ptr<ParameterDistribution> Constant(float v) {
    return std::make_unique<ParameterDistributionConstant>(v);
}

inline std::unique_ptr<ParameterDistribution> Uniform(float lo, float hi) {
    return std::make_unique<ParameterDistributionUniform>(lo, hi);
}

inline std::unique_ptr<ParameterDistributionConstantCurve> Curve(
    std::initializer_list<std::pair<float, float>> points) {
    auto c = std::make_unique<ParameterDistributionConstantCurve>();
    for (const auto& [x, y] : points) c->points.push_back({x, y});
    return c;
}

inline std::unique_ptr<ParameterDistribution> Enum(NameId enumeration, int index) {
    return std::make_unique<ParameterDistributionConstantEnum>(enumeration, index);
}

// Appends an entry for the named prototype of the manager and returns its parameters.
inline ParamList& AddEntry(Manager& manager, Emitter& emitter, const char* modifier) {
    auto entry = std::make_unique<ChannelModifierWithParams>(manager.FindModifier(modifier));
    ParamList& params = entry->GetParams();
    emitter.GetModifiers().push_back(std::move(entry));
    emitter.UpdateParticleStateKind();
    return params;
}

// A manager that records the instances the update ends, with their age, before deleting them.
class RecordingManager : public Manager {
public:
    explicit RecordingManager(RenderInterface* ri = nullptr) : Manager(ri) { Initialize(); }

    void DestroySystemInstance(SystemInstance* instance) override {
        destroyed.push_back({instance, instance ? instance->age : 0.0f});
        Manager::DestroySystemInstance(instance);
    }

    struct Destroyed {
        SystemInstance* instance;
        float age;
    };
    std::vector<Destroyed> destroyed;
};

// Every draw record of the layer, in batch order.
inline std::vector<const DrawRecord*> Records(const Manager& manager, int layer) {
    std::vector<const DrawRecord*> out;
    for (const EmitterBatch& b : manager.GetLayer(layer)) {
        for (const DrawRecord* r = b.head; r; r = r->next) out.push_back(r);
    }
    return out;
}

}  // namespace ParticleTest
