#pragma once

// An engine on a headless device with the real render services (material manager, shader manager,
// shadow master) made through the render back end's shade creator, finding every file through the
// engine's directory loader only.

#include <memory>
#include <string>

#include "RenderFixture.h"
#include "render/Material.h"
#include "render/ShadeCreator.h"
#include "render/Shaders.h"
#include "scene/Engine3D.h"
#include "scene/NodeLoader.h"

// Every shader source here compiles to a vertex and a pixel shader.
inline constexpr const char* kPlainFx = R"(
float4x4 mWorldViewProj : register(c0);
sampler2D diffuse
#include "nextTexture"
float4 vsMain(float4 p : POSITION) : POSITION { return mul(p, mWorldViewProj); }
float4 psMain() : COLOR { return tex2D(diffuse, 0); }
)";

class EngineTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // Only the engine's loader: the texture manager must find files through it.
        SetTextureDirLoader(nullptr);
        ei.dirLoader = loader.get();
    }

    // Registers the files written so far and builds the engine on them.
    void StartEngine() {
        Write("materials/default0.mtl", "pass {\n}\n");
        Register();
        shadeCreator = new CRkShadeCreator;
        engine = std::make_unique<CEngine3D>(loader.get(), device, d3d);
        device->BeginScene();
        inScene = true;
        control->ClearLog();
    }

    void TearDown() override {
        if (inScene) device->EndScene();
        engine.reset();
        FreeNodePrototypes();
        ei.dirLoader = nullptr;
        RenderTest::TearDown();
    }

    CMaterialManager& Mats() const { return static_cast<CRkMaterialService*>(engine->mats)->impl; }
    CRkShaders& Shaders() const { return static_cast<CRkShaderService*>(engine->shaders)->impl; }
    CRkShadowMaster& Shadow() const { return *static_cast<CRkShadowMaster*>(engine->shadowMaster); }
    CRkShader* Shader(std::int32_t i) const {
        return dynamic_cast<CRkShader*>(Shaders().Get(static_cast<std::uint32_t>(i)));
    }

    std::unique_ptr<CEngine3D> engine;
    bool inScene = false;
};
