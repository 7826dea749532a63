// Reading the material configuration lists (.mcfg) and the material scripts (.mtl) into the manager.

#include <memory>

#include "core/Check.h"
#include "core/ConfigParser.h"
#include "core/DirLoader.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "core/StringUtils.h"
#include "render/MaterialManager.h"
#include "render/TextureManager.h"
#include "scene/EngInterface.h"

namespace {

// The file's text with a terminating zero; empty when it cannot be read.
std::string LoadText(const CFileHandle& fh) {
    // LoadFileIntoMemory allocates the buffer and reports a length that includes the terminating
    // zero. The unique_ptr frees the buffer on every return path, and only n - 1 characters are
    // copied, so the zero is left out. A count of zero or less, or no buffer, gives an empty
    // string.
    void* bytes = nullptr;
    const std::int32_t n = LoadFileIntoMemory(fh.loader, &bytes, true, 0x7FFFFFFF, 0, fh);
    std::unique_ptr<char[]> data(static_cast<char*>(bytes));
    if (n <= 0 || !data) return {};
    return std::string(data.get(), static_cast<std::size_t>(n - 1));  // the count includes the zero
}

// Keeps the text after the last slash or backslash, so "data/mat\\glass.mtl" gives "glass.mtl". A
// path with no separator is returned whole.
std::string AfterLastSeparator(const std::string& path) {
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace

// ---- configurations ----

HRESULT CMaterialManager::LoadMaterialCfgs() {
    CDirLoader* loader = TextureDirLoader();
    // The first call with no registered lists looks up configList.mcfg and registers it. Every
    // later call parses all registered lists again from scratch.
    if (configFiles.empty()) {
        CFileHandle fh;
        if (loader) fh = loader->FindFile("configList.mcfg");
        if (!fh.Valid()) {
            DebugPrintf("no material config list found\n");
            return E_FAIL;
        }
        configFiles.push_back(fh->filePath);
    }
    // Clearing first means a list added by AddMaterialCfgFile is parsed again here rather than
    // counted twice. The call fails only when no list yields a single section.
    configs.clear();
    for (const std::string& file : configFiles) ParseConfigFile(file);
    if (configs.empty()) {
        DebugPrintf("material config files are empty\n");
        return E_FAIL;
    }
    return S_OK;
}

// Registers the list and parses it at once, appending its sections after those already loaded.
// Because SelectConfiguration takes the first match, the new sections are used only where no
// earlier configuration matches.
HRESULT CMaterialManager::AddMaterialCfgFile(const std::string& name) {
    CDirLoader* loader = TextureDirLoader();
    CFileHandle fh;
    if (loader) fh = loader->FindFile(name);
    if (!fh.Valid()) {
        DebugPrintf("Requested material config list file not found (%s)\n", name.c_str());
        return E_FAIL;
    }
    configFiles.push_back(fh->filePath);
    ParseConfigFile(fh->filePath);
    return S_OK;
}

void CMaterialManager::ParseConfigFile(const std::string& path) {
    CDirLoader* loader = TextureDirLoader();
    CFileHandle fh;
    if (loader) fh = loader->FindFile(path);
    // A missing list is reported and skipped, and the other lists still load.
    if (!(SOFT_CHECK(REPORT_TRIVIAL, fh.Valid()) << "material config file not found: " << path).Ok()) return;
    const std::string text = LoadText(fh);
    CConfigSection* root = nullptr;
    try {
        root = ParseConfig(text.c_str());
    } catch (CConfigParseError& error) {
        // A broken configuration file contributes nothing; the report says where it broke.
        error.fileName = path;
        (SOFT_CHECK(REPORT_TRIVIAL, false) << error.FormatMessage()).Verify();
        return;
    }
    // The parsed tree is released through DeleteConfigSection on every return from here on.
    std::unique_ptr<CConfigSection, void (*)(CConfigSection*)> owner(root, DeleteConfigSection);
    // Each top-level section becomes one configuration whose script is the section name in lower
    // case plus ".mtl", so section "Glass" selects "glass.mtl". The section is kept even when
    // every property in it failed.
    for (const CConfigSection* section : root->children) {
        TMaterialConfig config;
        config.script = section->name + ".mtl";
        StrToLower(config.script);
        for (const CConfigProperty* prop : section->properties) {
            // Keys and values are upper-cased, so names in the file match regardless of case.
            const std::string key = ToUpperCopy(prop->name);
            const std::string value = ToUpperCopy(prop->GetValue(0).ToString());
            // A property with an empty first value is reported and skipped, and the rest of the
            // section still loads.
            if (!(SOFT_CHECK(REPORT_TRIVIAL, !value.empty()) << "value is empty for " << key).Ok()) continue;
            if (key == "MAP") {
                const std::int32_t mapId = GetConfigValueByName(value);
                if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, mapId != -1, "mapId!=-1", __FILE__, __LINE__)
                      << "unknown map name: " << value)
                         .Ok())
                    continue;
                // Map ids 0..11 set the flag of that channel in bytes 8..19. Any other id except
                // -1 is dropped without a report.
                if (mapId >= 0 && mapId <= 11) config.bytes[8 + mapId] = 1;
            } else if (key == "PROPERTY") {
                const std::int32_t propId = GetConfigValueByName(value);
                if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, propId != -1, "propId!=-1", __FILE__, __LINE__)
                      << "unknown property name: " << value)
                         .Ok())
                    continue;
                // Ids 0..6 write 1 into the byte of the same number. Ids 7..9 store a transparency
                // kind in byte 0: for example, id 8 stores kind 2. A later transparency line
                // replaces an earlier one.
                if (propId > 6) {
                    // ALPHAX, ADDITIVEX and SUBTRACTIVEX are transparency kinds 1..3; larger numbers are ignored.
                    if (propId <= 9) config.bytes[0] = static_cast<std::uint8_t>(propId - 6);
                } else if (propId >= 0) {
                    config.bytes[propId] = 1;
                }
            } else {
                (SOFT_CHECK(REPORT_TRIVIAL, 0) << "unknown key name: " << key).Verify();
            }
        }
        configs.push_back(config);
    }
}

// Only transparency (byte 0), 2-SIDED (byte 2) and FACETED (byte 4) take part in the match. The
// first configuration in load order that agrees on all three wins, and maps and other flags are
// ignored. The returned reference points into configs and lasts only until the list is reloaded.
const std::string& CMaterialManager::SelectConfiguration(const TMaterialConfig& p) const {
    static const std::string none;
    for (const TMaterialConfig& c : configs)
        if (c.bytes[0] == p.bytes[0] && c.bytes[2] == p.bytes[2] && c.bytes[4] == p.bytes[4]) return c.script;
    std::string params, maps;
    static const char* const kPropertyNames[] = {"", "WIRE", "2-SIDED", "SPECULAR", "FACETED", "FACEMAP", "UNLIT"};
    static const char* const kMapNames[] = {"AMBIENT",        "DIFFUSE",           "SPECULAR",   "GLOSSINESS",
                                            "SPECULAR LEVEL", "SELF-ILLUMINATION", "",           "FILTER COLOR",
                                            "BUMP",           "REFLECTION",        "REFRACTION", "DISPLACEMENT"};
    // When nothing matches, the requested property and map flags are logged by name. The first
    // configuration's script is then returned, or an empty string when none were loaded.
    for (int i = 1; i <= 6; ++i)
        if (p.bytes[i]) params += std::string(kPropertyNames[i]) + " ";
    for (int i = 0; i < 12; ++i)
        if (p.bytes[8 + i]) maps += std::string(kMapNames[i]) + " ";
    DebugPrintf("unknown material configuration:\n   params: %s\n   maps: %s\n", params.c_str(), maps.c_str());
    return configs.empty() ? none : configs.front().script;
}

// ---- material scripts ----

namespace {

// The kind of a pass line, chosen by its upper-cased property name.
enum class LineKind { Unknown, Tex, Rs, Tss, Samp, Env };

// Pairs a line kind with the exact number of values its line must carry.
struct LineInfo {
    LineKind kind;
    std::size_t values;
};

// "TEX" takes a stage and a texture, and "RS" takes a state and a value. "TSS" and "SAMP" take a
// stage or sampler, a state and a value. "ENV" takes a single value. Any other name gives Unknown
// with no values.
LineInfo KindOf(const std::string& upper) {
    if (upper == "TEX") return {LineKind::Tex, 2};
    if (upper == "RS") return {LineKind::Rs, 2};
    if (upper == "TSS") return {LineKind::Tss, 3};
    if (upper == "SAMP") return {LineKind::Samp, 3};
    if (upper == "ENV") return {LineKind::Env, 1};
    return {LineKind::Unknown, 0};
}

// The largest index each position may hold, so that a file can never index past the default tables.
std::int64_t Limit(LineKind kind, std::size_t position) {
    // Bounded positions are checked against 0..limit, and 0xFFFFFFFF marks a free 32-bit value.
    // For example, in "TSS 0 COLOROP 4" the stage must be at most kStages - 1 and the state at
    // most kStageStates - 1, while the value 4 is free. TEX stages run 0..15.
    switch (kind) {
        case LineKind::Tex:
            return position == 0 ? 15 : 0x7FFFFFFF;
        case LineKind::Rs:
            return position == 0 ? CRenderStateSet::kRenderStates - 1 : 0xFFFFFFFFll;
        case LineKind::Tss:
            return position == 0   ? CRenderStateSet::kStages - 1
                   : position == 1 ? CRenderStateSet::kStageStates - 1
                                   : 0xFFFFFFFFll;
        case LineKind::Samp:
            return position == 0   ? CRenderStateSet::kSamplers - 1
                   : position == 1 ? CRenderStateSet::kSamplerStates - 1
                                   : 0xFFFFFFFFll;
        default:
            return 0xFFFFFFFFll;
    }
}

// Reads one pass line into values; false ends the pass.
bool ReadPassLine(const CConfigProperty& prop, const std::string& file, LineKind& kind, std::uint32_t values[3]) {
    // This suffix is appended to every report so that it names the offending line and file.
    const std::string suffix = ". Property: " + prop.ToString() + ", File: " + file;
    const LineInfo info = KindOf(ToUpperCopy(prop.name));
    kind = info.kind;
    const bool known = info.kind != LineKind::Unknown;
    // An unknown line name returns false, which makes the caller drop this line and every later
    // line of the pass.
    if (!(SOFT_CHECK(REPORT_TRIVIAL, known) << "unknown property name" << suffix).Ok()) return false;
    const std::size_t count = prop.GetValueCount();
    // The value count must equal the kind's count exactly, so "RS ZENABLE" with one value fails.
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, count == info.values, "prop->Size()==numParams", "materials\\Materials")
          << "Invalid param count" << suffix)
             .Ok())
        return false;
    for (std::size_t i = 0; i < info.values; ++i) {
        const CConfigValue& v = prop.GetValue(static_cast<unsigned>(i));
        std::int64_t value = 0;
        bool unknown = false;
        // Ints are taken as they are. Floats and doubles are narrowed to float and stored as their
        // 32-bit IEEE pattern, so 1.0 becomes 0x3F800000.
        if (v.GetType() == CConfigValue::TYPE_INT) {
            value = v.ToInt();
        } else if (v.GetType() == CConfigValue::TYPE_FLOAT || v.GetType() == CConfigValue::TYPE_DOUBLE) {
            value = std::bit_cast<std::uint32_t>(v.ToFloat());
        } else if (v.GetType() == CConfigValue::TYPE_STRING) {
            const std::string text = v.ToString();
            // For TEX, only the texture position may be a string, and it must be "NULL". That
            // string is stored as -1, which passes because the texture position accepts any value.
            if (info.kind == LineKind::Tex) {
                if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, i == 1, "i==1", __FILE__, __LINE__)
                      << "Only 2nd value can be string" << suffix)
                         .Ok())
                    return false;
                if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, text == "NULL", "str==\"NULL\"", "materials\\Materials")
                      << "Unknown string, avaiting \"NULL\"" << suffix)
                         .Ok())
                    return false;
                value = -1;
            } else if (info.kind == LineKind::Env) {
                (SOFT_CHECK(REPORT_TRIVIAL, 0) << "Unable to parse line in material script." << suffix).Verify();
                return false;
            } else {
                if ((info.kind == LineKind::Tss || info.kind == LineKind::Samp) &&
                    !(SOFT_CHECK_SITE(REPORT_TRIVIAL, i > 0, "i>0", __FILE__, __LINE__)
                      << "First value can not be string" << suffix)
                         .Ok())
                    return false;
                // RS lines keep the state name at position 0. TSS and SAMP lines keep it at
                // position 1, after a numeric stage or sampler that may not be a string. A string
                // at any other position is looked up as a state value name.
                const bool statePosition =
                    (info.kind == LineKind::Rs && i == 0) || (info.kind != LineKind::Rs && i == 1);
                if (statePosition) {
                    const std::uint32_t s = info.kind == LineKind::Rs    ? GetRenderStateByName(text)
                                            : info.kind == LineKind::Tss ? GetTextureStageStateByName(text)
                                                                         : GetSamplerStateByName(text);
                    // A name that does not resolve marks the value unknown, which fails the range
                    // check below.
                    unknown = s == kUnknownState;
                    value = s;
                } else {
                    const std::int32_t s = GetStateValueByName(text);
                    unknown = s == -1;
                    value = s;
                }
            }
        } else {
            // Any value type other than int, float, double or string is rejected.
            unknown = true;
        }
        // State, stage and sampler positions index fixed tables; values may be any 32-bit pattern.
        const std::int64_t limit = Limit(info.kind, i);
        // A negative int in a free position is kept as its 32-bit pattern, so -1 is stored as
        // 0xFFFFFFFF. In a bounded position a negative value fails, as does a TEX stage above 15.
        const bool anyValue = limit == 0xFFFFFFFFll || (info.kind == LineKind::Tex && i == 1);
        const bool inRange = !unknown && (anyValue || (value >= 0 && value <= limit));
        if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, inRange, "value!=-2", "materials\\Materials")
              << "Invalid value in material script" << suffix << ",parameter #" << static_cast<int>(i))
                 .Ok())
            return false;
        // Values are written only as each one passes its check, and the caller uses them only when
        // the whole line returns true.
        values[i] = static_cast<std::uint32_t>(value);
    }
    return true;
}

// An int or string key of the script's top level; missing or wrong values keep the default.
template <class T>
void ReadKey(const CConfigSection& root, const char* key, const std::string& file, T& out) {
    // An absent key leaves the script's default untouched, so shadows stays 3.
    const CConfigProperty* prop = root.FindProperty(key);
    if (!prop) return;
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, prop->GetValueCount() != 0, "prop->Size()", "materials\\Materials")
          << "missing value for property " << key << " in file " << file)
             .Ok())
        return;
    const CConfigValue& v = prop->GetValue(0);
    // A string key needs a string value, and every other T needs an int. A bool takes any nonzero
    // int as true, so "needSorting 2" reads as true.
    if constexpr (std::is_same_v<T, std::string>) {
        if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, v.GetType() == CConfigValue::TYPE_STRING, "var.vt==CVariant::vtString",
                              "materials\\Materials")
              << "bad value for property " << key << " (avaiting string)" << file)
                 .Ok())
            return;
        out = v.ToString();
    } else {
        if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, v.GetType() == CConfigValue::TYPE_INT, "var.vt==CVariant::vtInt",
                              "materials\\Materials")
              << "bad value for property " << key << " (avaiting int)" << file)
                 .Ok())
            return;
        if constexpr (std::is_same_v<T, bool>)
            out = v.ToInt() != 0;
        else
            out = v.ToInt();
    }
}

}  // namespace

// Loads every .mtl file the texture loader finds. LoadScriptFile always appends, so calling this
// again adds each file to the table a second time.
void CMaterialManager::LoadScriptFiles() {
    CDirLoader* loader = TextureDirLoader();
    if (!loader) return;
    std::vector<CFileHandle> files;
    loader->FindAllWithExtension(&files, "mtl", true);
    for (const CFileHandle& fh : files) LoadScriptFile(fh->filePath);
}

// An existing script matches by bare file name or by full path, and its index is reused. Otherwise
// the file is loaded and the index of the newly appended entry is returned. 0xFFFFFFFF means the
// file was not found.
std::uint32_t CMaterialManager::FindOrLoadScript(const std::string& name) {
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        if (scripts[i].name == name || scripts[i].path == name) {
            DebugPrintf("Using scriptFile: %s\n", name.c_str());
            return static_cast<std::uint32_t>(i);
        }
    }
    CDirLoader* loader = TextureDirLoader();
    CFileHandle fh;
    if (loader) fh = loader->FindFile(name);
    if (!fh.Valid()) {
        DebugPrintf("script %s not found", name.c_str());
        return 0xFFFFFFFFu;
    }
    LoadScriptFile(fh->filePath);
    return static_cast<std::uint32_t>(scripts.size() - 1);
}

// The entry is appended before the file is checked, so a missing file still leaves a script with
// default values and an empty pass at this index. The table lock is held through parsing.
bool CMaterialManager::LoadScriptFile(const std::string& path) {
    std::lock_guard<std::mutex> hold(tableLock);
    scripts.emplace_back();
    const std::size_t index = scripts.size() - 1;
    {
        TMaterialScript& s = scripts[index];
        // Each script gets its own undo list, bound to the current device and the default state
        // tables.
        s.undo = std::make_unique<CStateUndoList>();
        s.undo->device = ei.pd3dDevice;
        s.undo->defaults = defaultStates.get();
        s.name = AfterLastSeparator(path);
        s.path = path;
    }
    DebugPrintf("Loading scriptFile: %s\n", path.c_str());
    CDirLoader* loader = TextureDirLoader();
    CFileHandle fh;
    if (loader) fh = loader->FindFile(path);
    if (!(SOFT_CHECK(REPORT_TRIVIAL, fh.Valid()) << "script file not found: " << path).Ok()) return false;
    // A parse error propagates from ReadScriptText as CConfigParseError carrying this path, with
    // the entry already in the table.
    ReadScriptText(index, path, LoadText(fh));
    return true;
}

void CMaterialManager::ReadScriptText(std::size_t index, const std::string& path, const std::string& text) {
    CConfigSection* root = nullptr;
    try {
        root = ParseConfig(text.c_str());
    } catch (CConfigParseError& e) {
        // The file name is set on the error before rethrowing, so that the report names the broken
        // script.
        e.fileName = path;
        throw;
    }
    std::unique_ptr<CConfigSection, void (*)(CConfigSection*)> owner(root, DeleteConfigSection);
    // The entry is looked up again by index rather than kept from the caller.
    TMaterialScript& s = scripts[index];
    ReadKey(*root, "needSorting", path, s.needSorting);
    ReadKey(*root, "needFaceSorting", path, s.needFaceSorting);
    ReadKey(*root, "fullDiffuse", path, s.fullDiffuse);
    ReadKey(*root, "shader", path, s.shader);
    ReadKey(*root, "shadows", path, s.shadows);
    // Every DEFINE line adds its upper-cased name with the second value, or 1 when there is none.
    // For example, "define fog 2" gives FOG = 2. A later line with the same name overwrites the
    // earlier one, and an empty name is skipped.
    for (const CConfigProperty* prop : root->properties) {
        if (ToUpperCopy(prop->name) != "DEFINE") continue;
        const std::string defineName = ToUpperCopy(prop->GetValue(0).ToString());
        if (defineName.empty()) continue;
        s.defines[defineName] = prop->GetValueCount() > 1 ? prop->GetValue(1).ToInt() : 1;
    }

    const CConfigSection* pass = root->FindSection("pass");
    // Without a pass section, the keys and defines read above are kept and the pass stays empty.
    if (!SOFT_CHECK_SITE(REPORT_TRIVIAL, pass != nullptr, "pD->section", "materials\\Materials").Ok()) return;
    for (const CConfigProperty* prop : pass->properties) {
        LineKind kind = LineKind::Unknown;
        std::uint32_t v[3] = {};
        // The first bad line ends the pass, and the lines before it stay in effect.
        if (!ReadPassLine(*prop, path, kind, v)) break;
        TMaterialPass& p = s.pass;
        switch (kind) {
            case LineKind::Tex:
                p.textures.push_back({static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1])});
                // highestStage ends as the largest stage named by any TEX line, or 0 when there
                // are none.
                if (static_cast<std::int32_t>(v[0]) > p.highestStage) p.highestStage = static_cast<std::int32_t>(v[0]);
                break;
            case LineKind::Rs:
                p.renderStates.push_back({v[0], v[1]});
                // Each state line also records the default value of the same state. The default
                // table can be indexed directly because ReadPassLine bounded every index.
                // Duplicate lines record duplicate entries.
                s.undo->entries.push_back({CStateUndoList::kRenderState, v[0], defaultStates->renderStates[v[0]], 0});
                break;
            case LineKind::Tss:
                p.stageStates.push_back({v[0], v[1], v[2]});
                s.undo->entries.push_back(
                    {CStateUndoList::kStageState, v[1], defaultStates->stageStates[v[0]][v[1]], v[0]});
                break;
            case LineKind::Samp:
                p.samplerStates.push_back({v[0], v[1], v[2]});
                s.undo->entries.push_back(
                    {CStateUndoList::kSamplerState, v[1], defaultStates->samplerStates[v[0]][v[1]], v[0]});
                break;
            case LineKind::Env:
                p.environment.push_back(static_cast<std::int32_t>(v[0]));
                break;
            case LineKind::Unknown:
                break;
        }
    }
    // dot3 is set when a stage-state line at any stage sets the colour operation to the
    // dot-product op.
    for (const auto& t : s.pass.stageStates)
        if (t.state == D3DTSS_COLOROP && t.value == D3DTOP_DOTPRODUCT3) s.dot3 = true;
}

// Works like LoadScriptFile but parses the given text without any file lookup, so path only names
// the script. It returns the new index, and a parse error throws after the entry has been
// appended.
std::uint32_t CMaterialManager::LoadScriptFromText(const std::string& path, const std::string& text) {
    std::lock_guard<std::mutex> hold(tableLock);
    scripts.emplace_back();
    TMaterialScript& s = scripts.back();
    s.undo = std::make_unique<CStateUndoList>();
    s.undo->device = ei.pd3dDevice;
    s.undo->defaults = defaultStates.get();
    s.name = AfterLastSeparator(path);
    s.path = path;
    ReadScriptText(scripts.size() - 1, path, text);
    return static_cast<std::uint32_t>(scripts.size() - 1);
}
