#include "particles/Enumeration.h"

#include <algorithm>
#include <memory>

namespace Particle {

NameId Enumeration::GetValue(std::int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < values_.size() ? values_[static_cast<std::size_t>(index)]
                                                                          : NameId{Names::Empty};
}

int Enumeration::Find(NameId value) const {
    auto it = std::find(values_.begin(), values_.end(), value);
    return it == values_.end() ? -1 : static_cast<int>(it - values_.begin());
}

namespace {

std::vector<std::unique_ptr<Enumeration>> BuildRegistry() {
    using namespace Names;
    struct Entry {
        NameId name;
        std::vector<NameId> values;
    };
    const Entry entries[] = {
        {EnumTimeSource, {ParticleTime, EmitterTime, Lifetime}},
        {EnumParticleMode, {ScreenBillboard, NoTransform, XAxisBillboard, YAxisBillboard, ZAxisBillboard}},
        {EnumBool, {False, True}},
        {EnumCoordinateSystem, {Local, Global, VelocityAndUp}},
        {EnumEffect, {ParticleTransparent, ParticleAdditive, ParticleOneInvSrcAlpha}},
    };
    std::vector<std::unique_ptr<Enumeration>> registry;
    for (const Entry& e : entries) {
        auto enumeration = std::make_unique<Enumeration>(e.name);
        for (NameId v : e.values) enumeration->AddValue(v);
        registry.push_back(std::move(enumeration));
    }
    return registry;
}

}  // namespace

const Enumeration* FindEnumeration(NameId name) {
    static const std::vector<std::unique_ptr<Enumeration>> registry = BuildRegistry();
    for (const auto& e : registry) {
        if (e->GetName() == name) return e.get();
    }
    return nullptr;
}

}  // namespace Particle
