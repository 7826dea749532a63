#include "particles/EffectParams.h"

#include "core/StringUtils.h"
#include "particles/Serializer.h"

namespace Particle {

int EffectParams::FindDefine(const std::string& name) const {
    for (std::size_t i = 0; i < defines.size(); ++i) {
        if (EqualsNoCase(defines[i].name, name)) return static_cast<int>(i);
    }
    return -1;
}

int EffectParams::GetDefine(const std::string& name, float* value) const {
    const int i = FindDefine(name);
    if (i < 0) return -1;
    if (value) *value = defines[static_cast<std::size_t>(i)].value;
    return 0;
}

void EffectParams::Clear() {
    floats.clear();
    float4s.clear();
    textures.clear();
    matrices.clear();
    float4Arrays.clear();
    defines.clear();
}

namespace {

// Least bytes of one entry of each list: the name's length and END, the value, END.
constexpr std::size_t kFloatEntryBytes = 10;
constexpr std::size_t kFloat4EntryBytes = 22;
constexpr std::size_t kTextureEntryBytes = 10;
constexpr std::size_t kMatrixEntryBytes = 70;
constexpr std::size_t kArrayEntryBytes = 10;
constexpr std::size_t kArrayItemBytes = 16;

// One list: a count, then per entry the name, END, the entry's value written by `body`, END.
template <typename Entry, typename Body>
void SerializeList(Serializer& s, std::vector<Entry>& list, std::size_t minEntryBytes, Body body) {
    const std::uint32_t n = s.Count(static_cast<std::uint32_t>(list.size()), minEntryBytes);
    if (!s.IsWriting()) list.clear();
    for (std::uint32_t i = 0; i < n && !s.Failed(); ++i) {
        if (!s.IsWriting()) list.emplace_back();
        Entry& entry = list[i];
        s.String(entry.name);
        s.Boundary(true);
        body(entry);
        s.Boundary(true);
    }
}

}  // namespace

void EffectParams::Serialize(Serializer& s) {
    if (!s.IsWriting()) Clear();
    // The writer puts EXT at each boundary; a reader that meets END (older files) stops there, and the
    // lists after it stay empty.
    SerializeList(s, floats, kFloatEntryBytes, [&s](EffectParamFloat& e) { s.Float(e.value); });
    SerializeList(s, float4s, kFloat4EntryBytes, [&s](EffectParamFloat4& e) { s.Vector4(e.value.data()); });
    SerializeList(s, textures, kTextureEntryBytes, [&s](EffectParamTexture& e) { s.String(e.fileName); });
    if (s.Boundary(false)) return;
    SerializeList(s, matrices, kMatrixEntryBytes, [&s](EffectParamMatrix& e) {
        for (float& v : e.value) s.Float(v);
    });
    if (s.Boundary(false)) return;
    SerializeList(s, float4Arrays, kArrayEntryBytes, [&s](EffectParamFloat4Array& e) {
        const std::uint32_t m = s.Count(static_cast<std::uint32_t>(e.items.size()), kArrayItemBytes);
        if (!s.IsWriting()) e.items.assign(m, {});
        for (std::uint32_t i = 0; i < m && !s.Failed(); ++i) s.Vector4(e.items[i].data());
    });
    if (s.Boundary(false)) return;
    SerializeList(s, defines, kFloatEntryBytes, [&s](EffectParamFloat& e) { s.Float(e.value); });
    s.Boundary(true);
}

}  // namespace Particle
