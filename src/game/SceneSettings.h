#pragma once

// The light, sky, water and rain look of a level: the game keeps the record in effect and the one it
// blends towards. Until a level setup writes them both hold zeros, with the rain group at the values a
// mission teardown gives it.

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

struct TPreloadedTexture;

// A sky texture and the name it was loaded by (empty when none).
struct TSkyTexture {
    TPreloadedTexture* texture = nullptr;
    std::string fileName;
};

struct TSceneSettings {
    // sun
    float lightAngle[2] = {0, 0};
    float unusedSun[2] = {0, 0};
    float lightColor[4] = {0, 0, 0, 0};
    float specularColor[4] = {0, 0, 0, 0};
    float ambientColor[4] = {0, 0, 0, 0};
    // sea colours
    float seaFloorDeep[4] = {0, 0, 0, 0};
    float seaFloorShallow[4] = {0, 0, 0, 0};
    float sunColor[4] = {0, 0, 0, 0};
    float waterAmbientColor[4] = {0, 0, 0, 0};
    float waterSpecularColor[3] = {0, 0, 0};
    float specularPower = 0.0f;
    // water
    float waveDensity = 0.0f;
    float distortion = 0.0f;
    float fresnelMin = 0.0f;
    float fresnelMax = 0.0f;
    float fresnelPower = 0.0f;
    float fresnelMul = 0.0f;
    float envPower = 0.0f;
    float envMul = 0.0f;
    float penaVlnyPower = 0.0f;
    float penaVlnyMul = 0.0f;
    float penaLodePower = 0.0f;
    float penaLodeMul1 = 0.0f;
    float penaLodeMul2 = 0.0f;
    float depthShallow = 0.0f;
    float depthDeep = 0.0f;
    float depthContrast = 0.0f;
    float unusedWater = 0.0f;
    // Held with a texture reference each; copies of the record leave them alone.
    TSkyTexture skyTop;
    TSkyTexture skySide;
    // rain
    float rain = 0.0f;
    float desaturation = 0.0f;
    float startColor[4] = {0, 0, 0, 0};
    float endColor[4] = {1, 1, 1, 1};
    float glowMin = 0.333f;
    float glowIntensity = 4.0f;
    float glowColor[4] = {1, 1, 1, 1};
};

// Copies one record over another as the blend's end and the editor do: every value but the two sky
// textures and the unused float after depthContrast, which the destination keeps.
inline void CopySceneSettingsValues(const TSceneSettings& from, TSceneSettings& to) {
    TSkyTexture top = std::move(to.skyTop);
    TSkyTexture side = std::move(to.skySide);
    const float unused = to.unusedWater;
    to = from;
    to.skyTop = std::move(top);
    to.skySide = std::move(side);
    to.unusedWater = unused;
}

// Calls visit(toValue, fromValue) for every float that the blend moves: the sun, the sea colours, the water
// group up to depthContrast and the rain group (never the sky textures or the float after depthContrast).
template <class Visit>
void ForEachBlendedSceneValue(TSceneSettings& to, const TSceneSettings& from, Visit visit) {
    const auto each = [&visit](float* a, const float* b, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) visit(a[i], b[i]);
    };
    const auto group = [&each](auto& a, const auto& b) {
        if constexpr (std::is_array_v<std::remove_reference_t<decltype(a)>>)
            each(a, b, std::extent_v<std::remove_reference_t<decltype(a)>>);
        else
            each(&a, &b, 1);
    };
    group(to.lightAngle, from.lightAngle);
    group(to.unusedSun, from.unusedSun);
    group(to.lightColor, from.lightColor);
    group(to.specularColor, from.specularColor);
    group(to.ambientColor, from.ambientColor);
    group(to.seaFloorDeep, from.seaFloorDeep);
    group(to.seaFloorShallow, from.seaFloorShallow);
    group(to.sunColor, from.sunColor);
    group(to.waterAmbientColor, from.waterAmbientColor);
    group(to.waterSpecularColor, from.waterSpecularColor);
    group(to.specularPower, from.specularPower);
    group(to.waveDensity, from.waveDensity);
    group(to.distortion, from.distortion);
    group(to.fresnelMin, from.fresnelMin);
    group(to.fresnelMax, from.fresnelMax);
    group(to.fresnelPower, from.fresnelPower);
    group(to.fresnelMul, from.fresnelMul);
    group(to.envPower, from.envPower);
    group(to.envMul, from.envMul);
    group(to.penaVlnyPower, from.penaVlnyPower);
    group(to.penaVlnyMul, from.penaVlnyMul);
    group(to.penaLodePower, from.penaLodePower);
    group(to.penaLodeMul1, from.penaLodeMul1);
    group(to.penaLodeMul2, from.penaLodeMul2);
    group(to.depthShallow, from.depthShallow);
    group(to.depthDeep, from.depthDeep);
    group(to.depthContrast, from.depthContrast);
    group(to.rain, from.rain);
    group(to.desaturation, from.desaturation);
    group(to.startColor, from.startColor);
    group(to.endColor, from.endColor);
    group(to.glowMin, from.glowMin);
    group(to.glowIntensity, from.glowIntensity);
    group(to.glowColor, from.glowColor);
}
