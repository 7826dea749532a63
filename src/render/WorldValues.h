#pragma once

// What the rendering reads of the game world and of the application: the level's post-processing and
// water environment, the game's tint and desaturations, the wave sources around the camera, the editor,
// full-screen-active, pause and show-water flags. The rendering declares them; the game and the
// application implement them and install themselves. While nothing is installed the passes use the
// values a fresh game and application start with.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/d3d/D3DX9Math.h"

class CSceneNode;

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

// The level-setup values of the "water" section that the sea surface and the rain read. Colours hold
// four floats of which the section sets the first three.
struct TWaterEnvironment {
    float waveDensity = 0.0f;
    float distortion = 0.0f;
    float fresnelMin = 0.0f;
    float fresnelMax = 0.0f;
    float fresnelPower = 0.0f;
    float fresnelMul = 0.0f;
    float envPower = 0.0f;
    float envMul = 0.0f;
    float penavlnyPower = 0.0f;
    float penavlnyMul = 0.0f;
    float penalodePower = 0.0f;
    float penalodeMul1 = 0.0f;
    float penalodeMul2 = 0.0f;
    float depthShallow = 0.0f;
    float depthDeep = 0.0f;
    float depthContrast = 0.0f;
    std::array<float, 4> sunColor{0, 0, 0, 0};
    std::array<float, 4> ambientColor{0, 0, 0, 0};
    std::array<float, 4> specularColor{0, 0, 0, 0};
    float specularPower = 0.0f;
    std::array<float, 4> seaFloorShallow{0, 0, 0, 0};
    std::array<float, 4> seaFloorDeep{0, 0, 0, 0};
    float rain = 0.0f;
};

// A game object as the waves see it.
class IWaveSourceObject {
public:
    enum : std::int32_t { TYPE_ACTOR = 3, TYPE_PROJECTILE = 5, TYPE_WAVER = 16 };
    virtual std::int32_t GetTypeCode() const = 0;
    // The nodes of the object's model; the first one's parent is the model's root.
    virtual const std::vector<CSceneNode*>& ModelNodes() const = 0;
    virtual D3DXVECTOR3 GetPosition() const = 0;
    // Script properties: realSpeed, lifeStatus (0 living, 1 dying, 2 dead) and radius.
    virtual float RealSpeed() const = 0;
    virtual std::int32_t LifeStatus() const = 0;
    virtual float Radius() const = 0;
    // The last wake point of a projectile, which the waves read and overwrite; null for other objects.
    virtual D3DXVECTOR3* LastWakePoint() = 0;

protected:
    ~IWaveSourceObject() = default;
};

// A material of the material manager with the shader it is applied with (0, 0: none).
struct TMaterialAndShader {
    std::int32_t material = 0;
    std::int32_t shader = 0;
};

// What the water, the tides and the rain read of the game; main thread only.
class IGameWaterValues {
public:
    virtual const TWaterEnvironment& WaterEnvironment() const = 0;
    // The script property rainCount: extra drops per wave update.
    virtual std::int32_t RainCount() const = 0;
    // The point the game camera follows.
    virtual D3DXVECTOR3 CameraTarget() const = 0;
    // The game's tide material ("priliv.mtl" with "prilivCloud.tga"), which every tide draws with.
    virtual TMaterialAndShader TideMaterial() const = 0;
    // Visits the objects of the game's spatial grid in the cells that the square of `radius` around the
    // centre touches, in the grid's order.
    virtual void VisitGridObjects(const D3DXVECTOR3& centre, float radius,
                                  const std::function<void(IWaveSourceObject&)>& visit) = 0;

protected:
    ~IGameWaterValues() = default;
};

// What the water reads of the application; main thread only.
class IAppWaterValues {
public:
    // Set by the script methods Pause and UnPause.
    virtual bool Paused() const = 0;
    // The script property showWater.
    virtual bool ShowWater() const = 0;

protected:
    ~IAppWaterValues() = default;
};

// Installs the providers (null: none); main thread, between frames. Without a game the sea has no
// sources and default colours; without an application it is shown and never paused.
void SetGameWaterValues(IGameWaterValues* game);
void SetAppWaterValues(const IAppWaterValues* app);
IGameWaterValues* GameWaterValues();
const IAppWaterValues* AppWaterValues();
