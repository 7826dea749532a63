/*
 * Maps Direct3D 9 state names to their numeric values for text parsing, and fills or dumps whole
 * state sets. Every name table is built from the SKERROW_* name lists through the macros below.
 * The four lookups by kind copy their table into a SortedTable on first use and search it by
 * halves. GetConfigValueByName instead scans six tables in order and falls back to a decimal
 * number. CRenderStateSet::SetDefaults fills a set with the default states, while DumpDeviceStates
 * and PrintDeviceRenderStates read a device's current states and write them out through
 * DebugPrintf.
 */
#include "render/RenderStates.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/LogFile.h"

namespace {

struct NamedValue {
    std::string_view name;
    std::uint32_t value;
};

// NAMED_STATE stringizes the constant itself, so an entry's name is the identifier's spelling.
// NAMED_VALUE stringizes a separate name for its value, and NAMED_TEXT takes a name that is
// already a string literal.
#define SKERROW_NAMED_STATE(name, ...) {#name, static_cast<std::uint32_t>(name)},
#define SKERROW_NAMED_VALUE(name, value) {#name, static_cast<std::uint32_t>(value)},
#define SKERROW_NAMED_TEXT(name, value) {name, static_cast<std::uint32_t>(value)},

constexpr NamedValue kRenderStates[] = {SKERROW_RENDER_STATE_NAMES(SKERROW_NAMED_STATE)};
constexpr NamedValue kStageStates[] = {SKERROW_TEXTURE_STAGE_STATE_NAMES(SKERROW_NAMED_STATE)};
constexpr NamedValue kSamplerStates[] = {SKERROW_SAMPLER_STATE_NAMES(SKERROW_NAMED_STATE)};
constexpr NamedValue kTextureOps[] = {SKERROW_TEXTURE_OP_NAMES(SKERROW_NAMED_STATE)};
// The value names, the texture op names and three literals share one table, so "FALSE" and "NULL"
// both give 0.
constexpr NamedValue kValues[] = {SKERROW_STATE_VALUE_NAMES(SKERROW_NAMED_VALUE)
                                      SKERROW_TEXTURE_OP_NAMES(SKERROW_NAMED_STATE){"TRUE", 1},
                                  {"FALSE", 0},
                                  {"NULL", 0}};
constexpr NamedValue kConfigTextureArgs[] = {SKERROW_CONFIG_TEXTURE_ARG_NAMES(SKERROW_NAMED_VALUE)};
constexpr NamedValue kConfigProperties[] = {SKERROW_CONFIG_PROPERTY_NAMES(SKERROW_NAMED_TEXT)};
constexpr NamedValue kConfigMaps[] = {SKERROW_CONFIG_MAP_NAMES(SKERROW_NAMED_TEXT)};

constexpr std::uint32_t kRenderStateDefaults[][2] = {
#define SKERROW_STATE_DEFAULT(name, value) {static_cast<std::uint32_t>(name), static_cast<std::uint32_t>(value)},
    SKERROW_RENDER_STATE_NAMES(SKERROW_STATE_DEFAULT)
#undef SKERROW_STATE_DEFAULT
};

// The counts are pinned, so a change to a name list fails to compile until these are updated.
static_assert(std::size(kRenderStates) == 63);
static_assert(std::size(kStageStates) == 18);
static_assert(std::size(kSamplerStates) == 10);
static_assert(std::size(kValues) == 81);

// A table sorted by the part of each name after a fixed prefix, searched by halves.
class SortedTable {
public:
    // The table is copied and sorted by key. A name no longer than the prefix has an empty key and
    // sorts first.
    template <std::size_t N>
    SortedTable(const NamedValue (&table)[N], std::size_t prefix) : prefix_(prefix), entries_(table, table + N) {
        std::sort(entries_.begin(), entries_.end(),
                  [&](const NamedValue& a, const NamedValue& b) { return Key(a.name) < Key(b.name); });
    }

    // A text no longer than the prefix is rejected. For a longer one, lower_bound finds the first
    // entry whose tail is not less than the text's tail. The full comparison then rejects a text
    // whose tail matches but whose prefix differs.
    const NamedValue* Find(std::string_view text) const {
        if (text.size() <= prefix_) return nullptr;
        const std::string_view key = Key(text);
        const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                         [&](const NamedValue& e, std::string_view k) { return Key(e.name) < k; });
        // The whole text must match, prefix included.
        if (it == entries_.end() || it->name != text) return nullptr;
        return &*it;
    }

private:
    std::string_view Key(std::string_view name) const { return name.size() > prefix_ ? name.substr(prefix_) : ""; }

    std::size_t prefix_;
    std::vector<NamedValue> entries_;
};

// Built on the first lookup.
const SortedTable& RenderTable() {
    // Function-local statics: each table is sorted once, on its first lookup, and C++ makes that
    // initialisation safe across threads.
    static const SortedTable table(kRenderStates, 6);
    return table;
}
const SortedTable& StageTable() {
    static const SortedTable table(kStageStates, 7);
    return table;
}
const SortedTable& SamplerTable() {
    static const SortedTable table(kSamplerStates, 8);
    return table;
}
const SortedTable& ValueTable() {
    static const SortedTable table(kValues, 0);
    return table;
}

// Compares whole names and returns the first entry that matches, or null.
template <std::size_t N>
const NamedValue* Linear(const NamedValue (&table)[N], std::string_view text) {
    for (const NamedValue& e : table)
        if (e.name == text) return &e;
    return nullptr;
}

}  // namespace

std::uint32_t GetRenderStateByName(std::string_view text) {
    const NamedValue* e = RenderTable().Find(text);
    return e ? e->value : kUnknownState;
}

std::uint32_t GetTextureStageStateByName(std::string_view text) {
    const NamedValue* e = StageTable().Find(text);
    return e ? e->value : kUnknownState;
}

std::uint32_t GetSamplerStateByName(std::string_view text) {
    const NamedValue* e = SamplerTable().Find(text);
    return e ? e->value : kUnknownState;
}

std::int32_t GetStateValueByName(std::string_view text) {
    const NamedValue* e = ValueTable().Find(text);
    return e ? static_cast<std::int32_t>(e->value) : -1;
}

// The tables are tried in this order and the first match wins, so a name found in an earlier table
// shadows the same name in a later one.
std::int32_t GetConfigValueByName(std::string_view text) {
    for (const NamedValue* e :
         {Linear(kRenderStates, text), Linear(kTextureOps, text), Linear(kStageStates, text),
          Linear(kConfigTextureArgs, text), Linear(kConfigProperties, text), Linear(kConfigMaps, text)})
        if (e) return static_cast<std::int32_t>(e->value);
    const std::string s(text);
    // strtol gives 0 both for "0" and for text that is not a number, so the first character
    // separates them. For example, "12abc" gives 12, "0x10" gives 0 and "abc" gives -1. The text
    // "-1" is indistinguishable from an unknown name.
    const long v = std::strtol(s.c_str(), nullptr, 10);
    if (v != 0) return static_cast<std::int32_t>(v);
    if (!s.empty() && s[0] == '0') return 0;
    return -1;
}

// Everything is zeroed first, so a state missing from the defaults list reads 0. Samplers 0 to 7
// filter linearly while the others use point filtering. Stage 0 modulates the texture by the
// current colour and takes the texture's alpha, later stages are disabled, and each stage reads
// its own texture coordinate index.
void CRenderStateSet::SetDefaults() {
    std::fill(std::begin(renderStates), std::end(renderStates), 0u);
    for (const auto& d : kRenderStateDefaults) renderStates[d[0]] = d[1];
    for (std::uint32_t s = 0; s < kSamplers; ++s) {
        std::uint32_t* v = samplerStates[s];
        std::fill(v, v + kSamplerStates, 0u);
        const bool filtered = s < 8;
        v[D3DSAMP_ADDRESSU] = v[D3DSAMP_ADDRESSV] = v[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        v[D3DSAMP_MAGFILTER] = v[D3DSAMP_MINFILTER] = filtered ? D3DTEXF_LINEAR : D3DTEXF_POINT;
        v[D3DSAMP_MIPFILTER] = filtered ? D3DTEXF_LINEAR : D3DTEXF_NONE;
        v[D3DSAMP_MAXANISOTROPY] = 1;
    }
    for (std::uint32_t t = 0; t < kStages; ++t) {
        std::uint32_t* v = stageStates[t];
        std::fill(v, v + kStageStates, 0u);
        v[D3DTSS_COLOROP] = t == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        v[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        v[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        v[D3DTSS_ALPHAOP] = t == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        v[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        v[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        v[D3DTSS_TEXCOORDINDEX] = t;
        v[D3DTSS_COLORARG0] = v[D3DTSS_ALPHAARG0] = v[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
}

// Reads every named render state and sampler states 1 to 10 of each sampler, then prints both as C
// array initialisers. A line break comes every ten values, and the last value closes the array.
void DumpDeviceStates(IDirect3DDevice9* device) {
    if (!device) return;
    CRenderStateSet set;
    for (const NamedValue& e : kRenderStates) {
        DWORD v = 0;
        device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(e.value), &v);
        set.renderStates[e.value] = v;
    }
    for (std::uint32_t s = 0; s < CRenderStateSet::kSamplers; ++s)
        for (std::uint32_t st = 1; st <= 10; ++st) {
            DWORD v = 0;
            device->GetSamplerState(s, static_cast<D3DSAMPLERSTATETYPE>(st), &v);
            set.samplerStates[s][st] = v;
        }
    DebugPrintf("static DWORD rsData[] = {");
    constexpr int kRenderValues = 404;
    for (int i = 0; i < kRenderValues; ++i) {
        if (i % 10 == 0) DebugPrintf("\n");
        DebugPrintf(i + 1 < kRenderValues ? "0x%X, " : "0x%X }; ", set.renderStates[i]);
    }
    constexpr int kSamplerValues = 16 * 14;
    DebugPrintf("\n\nstatic DWORD ssData[%i] = {", kSamplerValues);
    // The sampler rows are printed as one flat run of kSamplerValues entries.
    const std::uint32_t* flat = &set.samplerStates[0][0];
    for (int i = 0; i < kSamplerValues; ++i) {
        if (i % 10 == 0) DebugPrintf("\n");
        DebugPrintf(i + 1 < kSamplerValues ? "0x%X, " : "0x%X }; ", flat[i]);
    }
}

void PrintDeviceRenderStates(IDirect3DDevice9* device) {
    if (!device) return;
    for (const NamedValue& e : kRenderStates) {
        DWORD v = 0;
        device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(e.value), &v);
        // The %.*s format with an explicit length is used because a string_view need not end in a
        // null character.
        DebugPrintf("%.*s = 0x%X\n", static_cast<int>(e.name.size()), e.name.data(), v);
    }
}
