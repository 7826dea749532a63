#pragma once

// The GUI tests' world: a headless 1280 x 720 device published in ei with an engine on it, a data folder
// the texture manager finds images in, a GUI host double (two fonts, fixed-width measuring, a settable
// frame step), a fixed-width text measurer for wrapping, and a sink that keeps queued commands.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/DirLoader.h"
#include "core/LogFile.h"
#include "gui/GuiHost.h"
#include "gui/GuiRenderCommands.h"
#include "gui/GuiTextures.h"
#include "platform/d3d/D3D9.h"
#include "platform/d3d/D3D9Headless.h"
#include "render/BitmapFont.h"
#include "render/TextureManager.h"
#include "scene/DebugDraw.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "support/ImageWriters.h"
#include "support/TempDir.h"
#include "text/TextMeasure.h"

namespace guitest {

// Every character is 10 pixels wide; the widest line counts.
inline int FixedWidth(std::u16string_view text) {
    int widest = 0, line = 0;
    for (char16_t c : text) {
        if (c == u'\n' || c == u'\r') {
            line = 0;
            continue;
        }
        line += 10;
        if (line > widest) widest = line;
    }
    return widest;
}

struct FixedMeasure : ITextMeasure {
    int GetWideTextWidth(std::u16string_view text, int) override { return FixedWidth(text); }
};

struct HostDouble : IGuiHost {
    HostDouble() {
        fonts.push_back(std::make_unique<CBitmapFont>());
        fonts.push_back(std::make_unique<CBitmapFont>());
    }
    CBitmapFont* GetFont(int index) override { return fonts[static_cast<std::size_t>(index)].get(); }
    int GetFontCount() override { return static_cast<int>(fonts.size()); }
    int GetWideTextWidth(std::u16string_view text, int) override { return FixedWidth(text); }
    double GetRealTimeStep() override { return step; }

    std::vector<std::unique_ptr<CBitmapFont>> fonts;
    double step = 1.0 / 60.0;
};

// Keeps what is pushed instead of executing it.
struct RecordingSink : IRenderCommandSink {
    void Push(std::unique_ptr<CRenderCommand> c) override { commands.push_back(std::move(c)); }

    template <class T>
    std::vector<T*> Of() const {
        std::vector<T*> out;
        for (const auto& c : commands)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    std::vector<CGUIRectangleRenderCommand*> Fills() const {
        std::vector<CGUIRectangleRenderCommand*> out;
        for (auto* r : Of<CGUIRectangleRenderCommand>())
            if (!r->texture && !r->outline) out.push_back(r);
        return out;
    }
    std::vector<CGUIRectangleRenderCommand*> Outlines() const {
        std::vector<CGUIRectangleRenderCommand*> out;
        for (auto* r : Of<CGUIRectangleRenderCommand>())
            if (!r->texture && r->outline) out.push_back(r);
        return out;
    }
    std::vector<CGUIRectangleRenderCommand*> Textured() const {
        std::vector<CGUIRectangleRenderCommand*> out;
        for (auto* r : Of<CGUIRectangleRenderCommand>())
            if (r->texture) out.push_back(r);
        return out;
    }
    void Clear() { commands.clear(); }

    std::vector<std::unique_ptr<CRenderCommand>> commands;
};

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 1280;
        pp.BackBufferHeight = 720;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = 1;
        static int window;
        ASSERT_TRUE(SUCCEEDED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, reinterpret_cast<HWND>(&window),
                                                D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device)));
        control = HeadlessControl(device);
        ei.pd3dDevice = device;
        ei.d3d = d3d;
        loader = std::make_unique<CDirLoader>();
        SetTextureDirLoader(loader.get());
        ei.dirLoader = loader.get();
        engine = std::make_unique<CEngine3D>(device);
        ei.screenWidth = 1280;
        ei.screenHeight = 720;
        ei.frameNumber = 0;
        SetGuiHost(&host);
        SetTextMeasure(&measure);
        device->BeginScene();
        control->ClearLog();
    }

    void TearDown() override {
        StopRecording();
        device->EndScene();
        FlushGuiTextureReleases(true);
        SetGuiHost(nullptr);
        SetTextMeasure(nullptr);
        engine.reset();
        ei.eng = nullptr;
        ReleaseAllTextures();
        SetTextureDirLoader(nullptr);
        ei.dirLoader = nullptr;
        loader.reset();
        if (device) device->Release();
        if (d3d) d3d->Release();
        ei.pd3dDevice = nullptr;
        ei.d3d = nullptr;
        ei.frameData = nullptr;
        ei.screenWidth = ei.screenHeight = 100;
    }

    void Record() { previousSink = SetRenderCommandSink(&sink); }
    void StopRecording() {
        if (GetRenderCommandSink() == &sink) SetRenderCommandSink(previousSink);
        sink.Clear();
    }

    // An image file of that size in the data folder, found by its name without extension.
    void WriteImage(const std::string& name, std::uint32_t w, std::uint32_t h) {
        const auto bytes = skerrow::test::MakeDds(w, h);
        dir.Write(name + ".dds", std::string(bytes.begin(), bytes.end()));
        Register();
    }
    void Write(const std::string& relative, const std::string& text) {
        dir.Write(relative, text);
        Register();
    }
    void Register() {
        if (loader->IsDirectoryRegistered(dir.Str()))
            loader->RescanDirectory(dir.Str(), true);
        else
            loader->AddDirectory(dir.Str(), true);
    }

    std::vector<D3DCallRecord> Calls(D3DCall call) const {
        std::vector<D3DCallRecord> out;
        for (auto& r : control->Log())
            if (r.call == call) out.push_back(r);
        return out;
    }
    template <class V>
    static std::vector<V> Vertices(const D3DCallRecord& draw) {
        std::vector<V> v(draw.draw.vertexData.size() / sizeof(V));
        std::memcpy(v.data(), draw.draw.vertexData.data(), v.size() * sizeof(V));
        return v;
    }

    skerrow::test::TempDir dir;
    std::unique_ptr<CDirLoader> loader;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    HeadlessDeviceControl* control = nullptr;
    std::unique_ptr<CEngine3D> engine;
    HostDouble host;
    FixedMeasure measure;
    RecordingSink sink;
    IRenderCommandSink* previousSink = nullptr;
};

}  // namespace guitest
