/*
 * Test doubles for the interfaces the water reads, each override returning a public field that
 * tests set directly. FakeGameWater hands every listed FakeWaveObject to the visitor whatever the
 * centre and radius, and records the last centre and radius so a test can check the query made.
 * Objects are held by raw pointer, so each must outlive the fake that lists it.
 */
#pragma once

// Small stand-ins for what the water reads of the game and the application: a fixed environment, a
// camera target, the tide material, a list of wave-making objects, the pause and show-water switches.

#include <vector>

#include "render/WorldValues.h"
#include "scene/SceneNode.h"

namespace skerrow::test {

struct FakeWaveObject : IWaveSourceObject {
    std::int32_t GetTypeCode() const override { return type; }
    const std::vector<CSceneNode*>& ModelNodes() const override { return nodes; }
    D3DXVECTOR3 GetPosition() const override { return position; }
    float RealSpeed() const override { return speed; }
    std::int32_t LifeStatus() const override { return life; }
    float Radius() const override { return radius; }
    // Only an object whose type is TYPE_PROJECTILE exposes a wake point; every other type returns
    // null.
    D3DXVECTOR3* LastWakePoint() override { return type == TYPE_PROJECTILE ? &wake : nullptr; }

    std::int32_t type = TYPE_ACTOR;
    std::vector<CSceneNode*> nodes;
    D3DXVECTOR3 position{0, 0, 0};
    float speed = 1.0f;
    std::int32_t life = 0;
    float radius = 10.0f;
    D3DXVECTOR3 wake{1e6f, 1e6f, 0};
};

struct FakeGameWater : IGameWaterValues {
    const TWaterEnvironment& WaterEnvironment() const override { return environment; }
    std::int32_t RainCount() const override { return rainCount; }
    D3DXVECTOR3 CameraTarget() const override { return target; }
    TMaterialAndShader TideMaterial() const override { return tideMaterial; }
    void VisitGridObjects(const D3DXVECTOR3& centre, float radius,
                          const std::function<void(IWaveSourceObject&)>& visit) override {
        lastCentre = centre;
        lastRadius = radius;
        // Centre and radius are not used to filter: all registered objects are visited, in list
        // order.
        for (FakeWaveObject* o : objects) visit(*o);
    }

    TWaterEnvironment environment;
    std::int32_t rainCount = 0;
    D3DXVECTOR3 target{0, 0, 0};
    TMaterialAndShader tideMaterial;
    std::vector<FakeWaveObject*> objects;
    D3DXVECTOR3 lastCentre{0, 0, 0};
    float lastRadius = 0.0f;
};

struct FakeAppWater : IAppWaterValues {
    bool Paused() const override { return paused; }
    bool ShowWater() const override { return showWater; }
    bool paused = false;
    // By default the water is shown and not paused.
    bool showWater = true;
};

}  // namespace skerrow::test
