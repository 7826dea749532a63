#include "particles/NameTable.h"

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Check.h"
#include "particles/Serializer.h"

namespace Particle {
namespace {

// Texts in id order plus a hash index over them. Lookups never take a lock: names are appended while
// files load on the main thread, before any frame draws particles.
class NameTable {
public:
    NameTable() {
        texts_.reserve(256);
        Append("");
#define SKERROW_PARTICLE_NAME_TEXT(name) Append(#name);
        SKERROW_PARTICLE_NAMES(SKERROW_PARTICLE_NAME_TEXT)
#undef SKERROW_PARTICLE_NAME_TEXT
    }

    NameId ToId(std::string_view text) {
        if (auto it = index_.find(text); it != index_.end()) return it->second;
        if (!(SOFT_CHECK(REPORT_CRITICAL, texts_.size() < kMaxNames) << "particle name table full").Ok()) {
            return Names::Empty;
        }
        return Append(std::string(text));
    }

    const std::string& ToText(NameId id) const {
        static const std::string empty;
        return id < texts_.size() ? *texts_[id] : empty;
    }

    std::size_t Size() const { return texts_.size(); }

private:
    NameId Append(std::string text) {
        const auto id = static_cast<NameId>(texts_.size());
        // The index keys view the stored texts, so the texts live in stable heap strings.
        texts_.push_back(std::make_unique<std::string>(std::move(text)));
        index_.emplace(std::string_view(*texts_.back()), id);
        return id;
    }

    std::vector<std::unique_ptr<std::string>> texts_;
    std::unordered_map<std::string_view, NameId> index_;
};

NameTable& Table() {
    static NameTable table;
    return table;
}

}  // namespace

NameId NameToId(const char* text) { return Table().ToId(text ? std::string_view(text) : std::string_view()); }
NameId NameToId(const std::string& text) { return Table().ToId(text); }
const std::string& IdToName(NameId id) { return Table().ToText(id); }
std::size_t NameCount() { return Table().Size(); }

void SerializeName(Serializer& serializer, NameId& id) {
    if (serializer.IsWriting()) {
        std::string text = IdToName(id);
        serializer.String(text);
        return;
    }
    std::string text;
    serializer.String(text);
    if (!serializer.Failed()) id = NameToId(text);
}

}  // namespace Particle
