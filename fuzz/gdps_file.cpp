// Particle files from untrusted bytes: the header and one system record are read; what was read is written
// back, and that writing reads again to a system of the same content. Content, not bytes: a parameter list
// of more than one map node comes back in another order on every save (a read inserts into the head node
// first), so each list is compared as the set of its parameters (name, kind and body).

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "particles/ChannelModifier.h"
#include "particles/Emitter.h"
#include "particles/Manager.h"
#include "particles/ParamList.h"
#include "particles/Serializer.h"
#include "particles/System.h"

namespace {

std::vector<std::uint8_t> WriteSystem(Particle::System& system, Particle::Manager& manager) {
    std::vector<std::uint8_t> out;
    Particle::ManagerBufferSerializer writer(out, &manager, true);
    writer.WriteHeader();
    system.Serialize(writer);
    return out;
}

// The list with its parameters inserted in name order: two lists of one content become one list.
std::unique_ptr<Particle::ParamList> InNameOrder(const Particle::ParamList& list) {
    std::vector<const Particle::Param*> params;
    list.Map().ForEach([&params](const Particle::Param& p) { params.push_back(&p); });
    std::sort(params.begin(), params.end(),
              [](const Particle::Param* a, const Particle::Param* b) { return a->name < b->name; });
    auto sorted = std::make_unique<Particle::ParamList>();
    for (const Particle::Param* p : params)
        sorted->AddIfMissing(std::make_unique<Particle::Param>(p->name, p->value ? p->value->Clone() : nullptr));
    return sorted;
}

// The system's bytes with every parameter list in name order.
std::vector<std::uint8_t> WriteContent(Particle::System& system, Particle::Manager& manager) {
    system.SetParams(InNameOrder(system.GetParams()));
    for (auto& emitter : system.GetEmitters()) {
        emitter->SetParams(InNameOrder(emitter->GetParams()));
        for (auto& modifier : emitter->GetModifiers()) modifier->SetParams(InNameOrder(modifier->GetParams()));
    }
    return WriteSystem(system, manager);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    static Particle::Manager* manager = [] {
        auto* m = new Particle::Manager(nullptr);
        m->Initialize();
        return m;
    }();
    std::vector<std::uint8_t> bytes(data, data + size);
    Particle::ManagerBufferSerializer reader(bytes, manager);
    reader.ReadHeader();
    Particle::System system("fuzz");
    if (system.Serialize(reader) != 0) {
        // A refused record keeps nothing of what it read.
        if (!system.GetEmitters().empty()) std::abort();
        return 0;
    }
    std::vector<std::uint8_t> out = WriteSystem(system, *manager);
    Particle::ManagerBufferSerializer again(out, manager);
    again.ReadHeader();
    Particle::System copy("fuzz");
    if (copy.Serialize(again) != 0 || again.Remaining() != 0) std::abort();
    if (WriteContent(copy, *manager) != WriteContent(system, *manager)) std::abort();
    return 0;
}
