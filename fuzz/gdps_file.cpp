// Particle files from untrusted bytes: the header and one system record are read; what was read is written
// back, and that writing reads again to a system that writes the same bytes.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "particles/Manager.h"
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
    if (WriteSystem(copy, *manager) != out) std::abort();
    return 0;
}
