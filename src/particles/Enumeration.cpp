/*
 * Enumerations map an index to a name id, and a process-wide registry holds the library's built-in
 * ones. The first lookup fills the registry while holding its mutex; DeleteEnumerations empties
 * it, and the next lookup fills it again.
 */
#include "particles/Enumeration.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace Particle {

NameId Enumeration::GetValue(std::int32_t index) const {
    // An index out of range, including a negative one, yields the Empty name.
    return index >= 0 && static_cast<std::size_t>(index) < values_.size() ? values_[static_cast<std::size_t>(index)]
                                                                          : NameId{Names::Empty};
}

int Enumeration::Find(NameId value) const {
    // This is a linear search, so with a repeated value the first index wins.
    auto it = std::find(values_.begin(), values_.end(), value);
    return it == values_.end() ? -1 : static_cast<int>(it - values_.begin());
}

namespace {

void RegisterLibraryEnumerations(std::vector<std::unique_ptr<Enumeration>>& registry) {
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
    for (const Entry& e : entries) {
        auto enumeration = std::make_unique<Enumeration>(e.name);
        for (NameId v : e.values) enumeration->AddValue(v);
        registry.push_back(std::move(enumeration));
    }
}

// The registry and its lock: particle files may be read while another thread looks values up.
struct TEnumerationRegistry {
    std::mutex lock;
    std::vector<std::unique_ptr<Enumeration>> entries;
};

TEnumerationRegistry& Registry() {
    // A function-local static is built on first use, and C++11 makes that construction
    // thread-safe.
    static TEnumerationRegistry registry;
    return registry;
}

}  // namespace

const Enumeration* FindEnumeration(NameId name) {
    TEnumerationRegistry& registry = Registry();
    const std::lock_guard<std::mutex> hold(registry.lock);
    // An empty registry means first use or a call to DeleteEnumerations; either way it is filled
    // again here.
    if (registry.entries.empty()) RegisterLibraryEnumerations(registry.entries);
    for (const auto& e : registry.entries) {
        if (e->GetName() == name) return e.get();
    }
    return nullptr;
}

void DeleteEnumerations() {
    TEnumerationRegistry& registry = Registry();
    std::vector<std::unique_ptr<Enumeration>> gone;
    {
        const std::lock_guard<std::mutex> hold(registry.lock);
        // The entries are moved out under the lock and destroyed when gone leaves scope, after the
        // lock is released.
        gone.swap(registry.entries);
    }
}

}  // namespace Particle
