#pragma once

// The light, sky, water and rain look of a level: the game keeps the record in effect and the one it
// blends towards. Until a level setup writes them both hold zeros, with the rain group at the values a
// mission teardown gives it.

#include <string>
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
