#pragma once

// What the rendering reads of the game world and of the application: the level's post-processing
// environment, the game's tint and desaturations, the editor and full-screen-active flags. The rendering
// declares them; the game and the application implement them and install themselves. While nothing is
// installed the passes use the values a fresh game and application start with.

#include <array>

// The level-setup values of the "water" section that post-processing uses.
struct TPostProcessEnvironment {
    float desaturation = 0.0f;
    std::array<float, 4> startColor{0, 0, 0, 1};
    std::array<float, 4> endColor{1, 1, 1, 1};
    float glowMin = 1.0f;
    float glowIntensity = 0.0f;
    std::array<float, 4> glowColor{0, 0, 0, 0};
};

class IGameRenderValues {
public:
    virtual const TPostProcessEnvironment& Environment() const = 0;
    // The script properties `desaturation`, `desaturationDuringMenu` and the post-process tint.
    virtual float Desaturation() const = 0;
    virtual float DesaturationDuringMenu() const = 0;
    virtual std::array<float, 3> PostProcessColor() const = 0;

protected:
    ~IGameRenderValues() = default;
};

class IAppRenderValues {
public:
    virtual bool EditorEnabled() const = 0;
    // False while the full-screen window is deactivated.
    virtual bool FullScreenActive() const = 0;

protected:
    ~IAppRenderValues() = default;
};

// Installs the providers (null: none); main thread, between frames.
void SetGameRenderValues(const IGameRenderValues* game);
void SetAppRenderValues(const IAppRenderValues* app);
const IGameRenderValues* GameRenderValues();
const IAppRenderValues* AppRenderValues();
