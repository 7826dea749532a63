// Level-setup files: the look of a level (sun, ambient light, sky textures, the sea's shading, rain and
// glow) as configuration text with a "mission" and a "water" section. One table of keys serves the
// reader and the writer. Scripts load a setup through the game's LoadLevelSetup, at once or blended over
// time by the tick.

#include <array>
#include <filesystem>
#include <sstream>
#include <string_view>

#include "core/Check.h"
#include "core/ConfigTree.h"
#include "core/DirLoader.h"
#include "core/ReplacementFile.h"
#include "core/StringUtils.h"
#include "game/ConfigFiles.h"
#include "game/Game.h"
#include "scene/EngInterface.h"

namespace {

void Report(std::int32_t level, const std::string& message) {
    (SOFT_CHECK_SITE(level, false, "0", "missionConfig") << message).Verify();
}

float* First(float& value) { return &value; }
template <std::size_t N>
float* First(float (&values)[N]) {
    return values;
}

// A key of the file: its name as written, how many floats it holds and where they go.
struct TLevelSetupKey {
    const char* name;
    std::size_t count;
    float* (*field)(TSceneSettings&);
};

#define LEVEL_KEY(key, n, member)                                 \
    TLevelSetupKey {                                              \
        key, n, [](TSceneSettings& s) { return First(s.member); } \
    }

// In the order the writer puts them.
const std::array kMissionKeys = {
    LEVEL_KEY("lightColor", 3, lightColor),
    LEVEL_KEY("ambientColor", 3, ambientColor),
    LEVEL_KEY("specularColor", 3, specularColor),
    LEVEL_KEY("lightAngle", 2, lightAngle),
};
constexpr std::string_view kSkyTopKey = "skyTextureTop";
constexpr std::string_view kSkySideKey = "skyTextureSide";

const std::array kWaterKeys = {
    LEVEL_KEY("sunColor", 3, sunColor),
    LEVEL_KEY("ambientColor", 3, waterAmbientColor),
    LEVEL_KEY("specularColor", 3, waterSpecularColor),
    LEVEL_KEY("specularPower", 1, specularPower),
    LEVEL_KEY("seaFloorShallow", 3, seaFloorShallow),
    LEVEL_KEY("seaFloorDeep", 3, seaFloorDeep),
    LEVEL_KEY("waveDensity", 1, waveDensity),
    LEVEL_KEY("distortion", 1, distortion),
    LEVEL_KEY("fresnelMin", 1, fresnelMin),
    LEVEL_KEY("fresnelMax", 1, fresnelMax),
    LEVEL_KEY("fresnelPower", 1, fresnelPower),
    LEVEL_KEY("fresnelMul", 1, fresnelMul),
    LEVEL_KEY("envPower", 1, envPower),
    LEVEL_KEY("envMul", 1, envMul),
    LEVEL_KEY("penaVlnyPower", 1, penaVlnyPower),
    LEVEL_KEY("penaVlnyMul", 1, penaVlnyMul),
    LEVEL_KEY("penaLodePower", 1, penaLodePower),
    LEVEL_KEY("penaLodeMul1", 1, penaLodeMul1),
    LEVEL_KEY("penaLodeMul2", 1, penaLodeMul2),
    LEVEL_KEY("depthDeep", 1, depthDeep),
    LEVEL_KEY("depthShallow", 1, depthShallow),
    LEVEL_KEY("depthContrast", 1, depthContrast),
    LEVEL_KEY("rain", 1, rain),
    LEVEL_KEY("desaturation", 1, desaturation),
    LEVEL_KEY("startColor", 4, startColor),
    LEVEL_KEY("endColor", 4, endColor),
    LEVEL_KEY("glowMin", 1, glowMin),
    LEVEL_KEY("glowIntensity", 1, glowIntensity),
    LEVEL_KEY("glowColor", 4, glowColor),
};

#undef LEVEL_KEY

// Sets the key's fields when the table knows the lower-cased name; false otherwise.
template <std::size_t N>
bool ApplyKey(const std::array<TLevelSetupKey, N>& keys, const std::string& lowerName, const CConfigProperty& property,
              TSceneSettings& settings) {
    for (const TLevelSetupKey& key : keys) {
        if (ToLowerCopy(key.name) != lowerName) continue;
        float* field = key.field(settings);
        // A value the line lacks counts as 0.
        for (std::size_t i = 0; i < key.count; ++i) field[i] = property.GetValue(static_cast<unsigned>(i)).ToFloat();
        return true;
    }
    return false;
}

template <std::size_t N>
void WriteKeys(const std::array<TLevelSetupKey, N>& keys, TSceneSettings& settings, CConfigSection& section) {
    for (const TLevelSetupKey& key : keys) {
        auto* property = new CConfigProperty(key.name);
        const float* field = key.field(settings);
        for (std::size_t i = 0; i < key.count; ++i) property->AddValue(FloatValue(field[i]));
        section.AddProperty(property);
    }
}

}  // namespace

std::int32_t CGame::ReadLevelSetup(const std::string& name, TSceneSettings& settings) {
    CDirLoader* loader = ei.dirLoader;
    const CFileHandle file = loader ? loader->FindFile(name) : CFileHandle{};
    const TConfigTree root =
        file.Valid() ? ReadConfigFile(loader, file, name) : TConfigTree(nullptr, &DeleteConfigSection);
    if (!root) {
        Report(REPORT_INFO, "level setup file not found: " + name);
        return 0;
    }
    CConfigSectionRange sections = root->GetChildRange();
    while (const CConfigSection* section = NextConfigSection(sections)) {
        const std::string sectionName = ToLowerCopy(section->name);
        const bool mission = sectionName == "mission";
        if (!mission && sectionName != "water") {
            Report(REPORT_TRIVIAL, "unknown section name: " + sectionName);
            continue;
        }
        // A mission section always sets both sky textures: one it does not name goes.
        std::string skyTop, skySide;
        CConfigPropertyRange properties = section->GetPropertyRange();
        while (const CConfigProperty* property = NextConfigProperty(properties)) {
            const std::string key = ToLowerCopy(property->name);
            if (mission && key == ToLowerCopy(kSkyTopKey))
                skyTop = property->GetValue(0).ToString();
            else if (mission && key == ToLowerCopy(kSkySideKey))
                skySide = property->GetValue(0).ToString();
            else if (!(mission ? ApplyKey(kMissionKeys, key, *property, settings)
                               : ApplyKey(kWaterKeys, key, *property, settings)))
                Report(REPORT_TRIVIAL, "unknown key name: " + key);
        }
        if (mission) SetSkyTextures(skyTop, skySide);
    }
    return 1;
}

void CGame::LoadLevelSetup(const std::string& name, float blend) {
    // The sky textures it loads would be kept by a game that releases nothing more.
    if (RefusedWhenEnding("LoadLevelSetup")) return;
    if (ReadLevelSetup(name, sceneSettingsTarget) == 0) return;
    if (blend <= 0.0f) {
        ReadLevelSetup(name, sceneSettings);
        sceneBlendEnd = 0.0f;
    } else {
        sceneBlendEnd = time + blend;
    }
    levelSetupName = name;
}

std::int32_t CGame::SaveLevelSetup(const std::string& name) {
    levelSetupName = name;
    CDirLoader* loader = ei.dirLoader;
    // Only a file of the level-setup folder may be written: a name that climbs out of it is refused.
    const std::string root = loader ? loader->GetRootDiskDirectory() : std::string();
    if (!IsPlainFileName(name) || root.empty()) {
        Report(REPORT_TRIVIAL, "can not create level setup file: " + name);
        return 0;
    }
    const std::filesystem::path folder = std::filesystem::path(root) / "scripts" / "levelSetup";
    const std::filesystem::path target = folder / name;

    TConfigTree tree(new CConfigSection(), &DeleteConfigSection);
    CConfigSection& mission = *tree->AddSection("mission");
    WriteKeys(kMissionKeys, sceneSettings, mission);
    AddProperty(mission, kSkyTopKey.data(), {TextValue(sceneSettings.skyTop.fileName)});
    AddProperty(mission, kSkySideKey.data(), {TextValue(sceneSettings.skySide.fileName)});
    WriteKeys(kWaterKeys, sceneSettings, *tree->AddSection("water"));
    std::ostringstream out;
    tree->Write(out, 0);

    std::error_code error;
    std::filesystem::create_directories(folder, error);
    CReplacementFile file(target);
    if (error || !file.Write(out.str()) || !file.Commit()) {
        Report(REPORT_TRIVIAL, "can not create level setup file: " + target.string());
        return 0;
    }
    // The loader measures the file again at its next read, or learns of it now.
    const std::string key = "scripts\\levelSetup\\" + name;
    if (const CFileHandle written = loader->FindFile(key); written.Valid())
        written->size = -1;
    else
        loader->AddFile(target.string(), -1);
    return 1;
}
