#pragma once

// The frame fixture: an engine with the real render services, the water module, the sea-floor and
// reflection targets and a fake game feeding the waves, over a data folder holding the materials,
// shaders and the circle stamp the frame opens. Probe nodes mark each draw in the device log, and
// Story() reads the log back as the frame's sequence of clears, clip planes and draws.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "render/FrameRendering.h"
#include "render/PostProcess.h"
#include "render/Water.h"
#include "scene/Camera.h"
#include "scene/CameraPool.h"
#include "scene/MeshFakes.h"
#include "support/ImageWriters.h"
#include "support/WaterFakes.h"

namespace skerrow::test {

constexpr UINT kMarkRegister = 200;

// A node that marks each draw in the device log with its id and pass.
class Probe : public CSceneNode {
public:
    Probe(std::int32_t id, std::int32_t kind, float bottom, float top, std::int32_t nodeLayer = 0)
        : id_(id), kind_(kind) {
        layer = nodeLayer;
        if (bottom <= top) {
            box.SetFromMinMax(D3DXVECTOR3(1, 1, top), D3DXVECTOR3(-1, -1, bottom));
            box.UpdateWorld();
            hasBox = 1;
        }
    }
    std::int32_t GetType() const override { return kind_; }
    std::int32_t Render(std::int32_t pass, const TRenderQueueEntry*) override {
        const float mark[4] = {static_cast<float>(id_), static_cast<float>(pass), 0, 0};
        ei.pd3dDevice->SetVertexShaderConstantF(kMarkRegister, mark, 1);
        return 0;
    }

private:
    std::int32_t id_;
    std::int32_t kind_;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old, had_ = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_, saved_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::string saved_;
    bool had_ = false;
};

inline std::string Hex(DWORD v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(v));
    return text;
}

class FrameFixture : public ::EngineTest {
protected:
    void SetUp() override {
        ::EngineTest::SetUp();
        for (const char* fx : {"lit", "shadowShader", "genericDepth", "waves", "post", "glow"})
            Write(std::string("shaders/") + fx + ".fx", kPlainFx);
        Write("materials/lit.mtl", "shader = \"lit\"\nshadows = 3\npass {\n}\n");
        Write("materials/shadow.mtl", "shader = \"shadowShader\"\npass {\n}\n");
        Write("materials/genericDepthSolid.mtl", "shader = \"genericDepth\"\npass {\n}\n");
        Write("materials/waves.mtl", "shader = \"waves\"\npass {\n}\n");
        Write("materials/postProcessFinal.mtl", "shader = \"post\"\npass {\n}\n");
        for (const char* m : {"glowFirst", "glowStep", "glowFinal"})
            Write(std::string("materials/") + m + ".mtl", "shader = \"glow\"\npass {\n}\n");
        Write("materials/configList.mcfg", "Lit {\n}\n");
        Write("maps/circle.tga", AsString(MakeTga(2, 2, std::vector<std::uint8_t>(16, 0xFF))));
        StartEngine();
        ResetWaterState();
        InitWaterWaves();
        CreateWaterRenderTarget();
        engine->CreateReflectionTarget();
        SetGameWaterValues(&game);
        ei.gameTimeDelta = 0.04;
        control->ClearLog();
    }
    void TearDown() override {
        if (ei.frameData) DeleteFrameViewRecord(ei.frameData);
        SetGameWaterValues(nullptr);
        SetAppWaterValues(nullptr);
        ReleasePostProcess();
        PostProcessState().initialised = false;  // as a new process has it
        ReleaseWaterRenderTarget();
        ReleaseWaterWaves();
        ResetWaterState();
        ::EngineTest::TearDown();
    }

    // The frame's story: clears, clip planes, probe draws, wave draws, the water's draw, post-processing
    // copies and presents, in log order.
    std::vector<std::string> Story() const {
        std::vector<std::string> out;
        for (const D3DCallRecord& r : control->Log()) {
            switch (r.call) {
                case D3DCall::Clear:
                    out.push_back("clear " + Hex(r.value2));
                    break;
                case D3DCall::SetClipPlane: {
                    std::ostringstream text;
                    text << "clip";
                    for (float f : r.floats) text << ' ' << f;
                    out.push_back(text.str());
                    break;
                }
                case D3DCall::SetVertexShaderConstantF:
                    if (r.index == kMarkRegister)
                        out.push_back("draw " + std::to_string(static_cast<int>(r.floats[0])) + " pass " +
                                      std::to_string(static_cast<int>(r.floats[1])));
                    break;
                case D3DCall::DrawPrimitiveUP:
                    if (r.draw.stride == sizeof(TWavePropagationVertex)) out.push_back("propagate");
                    if (r.draw.stride == sizeof(TWaveStampVertex)) out.push_back("stamps");
                    if (r.draw.stride == sizeof(TWaveImpulseVertex) && r.draw.type == D3DPT_TRIANGLELIST)
                        out.push_back("wakes");
                    if (r.draw.stride == 20) out.push_back("screen");
                    break;
                case D3DCall::DrawIndexedPrimitive:
                    out.push_back("water");
                    break;
                case D3DCall::StretchRect:
                    out.push_back("stretch");
                    break;
                case D3DCall::Present:
                    out.push_back("present");
                    break;
                default:
                    break;
            }
        }
        return out;
    }

    CTriangleMesh* LoadMesh(const MeshPayload& payload) {
        const auto bytes = payload.Bytes();
        CByteReader in(bytes.data(), bytes.size());
        auto* mesh = new CTriangleMesh();
        mesh->AddRef();
        EXPECT_TRUE(mesh->LoadFromChunk(in));
        mesh->CreateBuffers();
        return mesh;
    }

    // Gives the node a cube mesh drawn with the "lit" material; the material is released with the
    // fixture's engine.
    void GiveCubeMesh(CMeshNode& node) {
        const std::int32_t lit = engine->mats->AddScriptMaterial("lit.mtl", "sea", "");
        SetLoaderMaterialTable({lit});
        node.SetMesh(LoadMesh(CubePayload()));
        node.mesh->Release();
        node.Create();
        SetLoaderMaterialTable({});
        engine->mats->Release(lit);
    }

    // The four floats of a shader constant register as the device log last set it (empty when never).
    std::vector<float> Constant(D3DCall call, UINT reg) const {
        std::vector<float> out;
        for (const D3DCallRecord& r : control->Log())
            if (r.call == call && r.index <= reg && (reg - r.index) * 4 + 4 <= r.floats.size())
                out.assign(r.floats.begin() + (reg - r.index) * 4, r.floats.begin() + (reg - r.index) * 4 + 4);
        return out;
    }

    // A frame command over pooled copies of the three cameras.
    std::unique_ptr<CFrameRenderingData> MakeFrame(bool levelMap = false) {
        CCamera* main = pool.GetPoolCamera(prototype);
        CCamera* shadow = pool.GetPoolCamera(prototype);
        CCamera* reflection = pool.GetPoolCamera(prototype);
        for (CCamera* c : {main, shadow, reflection}) prototype.Clone(c);
        auto frame = std::make_unique<CFrameRenderingData>();
        frame->Fill(main, shadow, reflection, levelMap);
        return frame;
    }

    FakeGameWater game;
    CCamera prototype;
    CCameraPool pool;
};

}  // namespace skerrow::test
