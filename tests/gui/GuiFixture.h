#pragma once

// The GUI tests' world: the headless device fixture at 1280 x 720 with an engine on it, a data folder the
// texture manager and the menu scripts are found in, a GUI host double, a fixed-width text measurer for
// wrapping, and a sink that keeps queued commands.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Check.h"
#include "core/DirLoader.h"
#include "core/LogFile.h"
#include "gui/GuiHost.h"
#include "gui/GuiMenu.h"
#include "gui/GuiRenderCommands.h"
#include "gui/GuiTextures.h"
#include "gui/MenuScripts.h"
#include "platform/d3d/D3D9.h"
#include "platform/d3d/D3D9Headless.h"
#include "render/BitmapFont.h"
#include "render/TextureManager.h"
#include "scene/DebugDraw.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "support/DeviceFixture.h"
#include "support/ImageWriters.h"
#include "support/TempDir.h"
#include "text/StringWrap.h"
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

// The application as the GUI sees it: three fonts, fixed-width measuring, a settable frame step, a mouse,
// the pause, the menu list, the game inputs and the sound engine the test hands it, menu scripts from the
// data folder, and script errors filed as the application files them.
struct HostDouble : IGuiHost {
    HostDouble() {
        // Font 2 is the value controls' label font.
        for (int i = 0; i < 3; ++i) fonts.push_back(std::make_unique<CBitmapFont>());
    }
    ~HostDouble() { menus.clear(); }
    CBitmapFont* GetFont(int index) override { return fonts[static_cast<std::size_t>(index)].get(); }
    int GetFontCount() override { return static_cast<int>(fonts.size()); }
    int GetWideTextWidth(std::u16string_view text, int) override { return FixedWidth(text); }
    double GetRealTimeStep() override { return step; }
    std::int32_t GetFrameNumber() override { return frame; }
    TGuiPoint GetMousePosition(bool previousFrame) override { return previousFrame ? previousMouse : mouse; }
    bool MouseMoved() override { return mouseMoved; }
    std::int32_t GetLeftMouseButton() override { return leftButton; }
    bool IsPaused() override { return paused; }
    void Pause() override {
        paused = true;
        ++pauseCalls;
    }
    void UnPause() override {
        paused = false;
        ++pauseCalls;
    }
    bool HasGame() override { return hasGame; }
    bool IsMenuOnlyMission() override { return menuOnlyMission; }
    TGuiMenuList& GetMenuList() override { return menus; }
    void AddMenu(CGuiMenu* menu) override { AddMenuToList(menus, menu); }
    CGuiMenu* GetModalMenu() override { return modalMenu; }
    void SetModalMenu(CGuiMenu* menu) override { modalMenu = menu; }
    bool IsLowResolution() override { return lowResolution; }
    bool IsHudLess() override { return hudLess; }
    ossel::CScript* GetMenuScript(const std::string& name) override { return scripts ? scripts->Get(name) : nullptr; }
    const TGameInputList& GetGameInputs() override { return inputs; }
    ZelmSoundEngine* GetSoundEngine() override { return sound; }
    void LoadLogoSoundBanks() override { ++logoBankLoads; }
    double GetProgramTime() override { return programTime; }
    TGuiPoint GetConfiguredWindowSize() override { return windowSize; }
    CStringWrap* CreateLocalizedString(const char* key) override {
        std::u16string text;
        for (const char* c = key; *c; ++c) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
        return CStringWrap::Create(text);
    }
    void KeepLoadingScreenTexture(TPreloadedTexture* texture) override { keptTextures.push_back(texture); }
    void SetStartupLoadingMusic(std::int32_t cue) override { startupMusic = cue; }
    std::int32_t UpdateControllers() override {
        ++controllerPolls;
        return 0;
    }
    std::int32_t UpdateKeyboardMouse() override {
        ++keyboardUpdates;
        return 0;
    }
    std::int32_t UpdateGameInputs() override {
        ++gameInputUpdates;
        return 0;
    }
    bool IsPadConfirmJustPressed() override { return padConfirm; }
    bool IsKeyJustPressed(std::uint8_t key) override { return keyboardUpdates > 0 && key == keyDown; }
    std::int32_t GameInputJustPressed(std::int32_t action) override {
        return gameInputUpdates > 0 && action == actionDown ? 0 : -1;
    }
    std::int32_t GetPrimaryPlayerInput() override { return 0; }
    CGameInput* GetGameInput(std::int32_t index) override {
        return index >= 0 && static_cast<std::size_t>(index) < inputs.size()
                   ? inputs[static_cast<std::size_t>(index)].get()
                   : nullptr;
    }
    void ErrorTrivial(const std::string& text) override {
        (SOFT_CHECK(REPORT_TRIVIAL, false) << "Error from script: " << text).Verify();
    }

    std::vector<std::unique_ptr<CBitmapFont>> fonts;
    double step = 1.0 / 60.0;
    std::int32_t frame = 0;
    TGuiPoint mouse{-1, -1}, previousMouse{-1, -1};
    bool mouseMoved = false;
    std::int32_t leftButton = GUI_MOUSE_UP;
    bool paused = false;
    int pauseCalls = 0;
    bool hasGame = false;
    bool menuOnlyMission = false;
    TGuiMenuList menus;
    CGuiMenu* modalMenu = nullptr;
    bool lowResolution = false;
    bool hudLess = false;
    CMenuScriptCache* scripts = nullptr;
    TGameInputList inputs;
    ZelmSoundEngine* sound = nullptr;
    int logoBankLoads = 0;
    double programTime = 0;
    TGuiPoint windowSize{1280, 720};
    std::vector<TPreloadedTexture*> keptTextures;  // released by the test
    std::int32_t startupMusic = 0;
    int controllerPolls = 0;
    int keyboardUpdates = 0;
    int gameInputUpdates = 0;
    bool padConfirm = false;
    std::uint8_t keyDown = 0;      // the key that reads as just pressed once the keyboard was read
    std::int32_t actionDown = -1;  // the action that reads as just pressed once the inputs were updated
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

// A 1280 x 720 device with an engine (skerrow::test::EngineTest), a data folder that the texture manager and
// the menu scripts are found in, the host double and the fixed-width measurer installed.
class GuiTest : public skerrow::test::EngineTest {
protected:
    GuiTest() {
        width = 1280;
        height = 720;
        depthBuffer = false;
    }

    void SetUp() override {
        EngineTest::SetUp();
        if (HasFatalFailure()) return;
        loader = std::make_unique<CDirLoader>();
        SetTextureDirLoader(loader.get());
        ei.dirLoader = loader.get();
        ei.frameNumber = 0;
        SetGuiHost(&host);
        SetTextMeasure(&measure);
        control->ClearLog();
    }

    void TearDown() override {
        StopRecording();
        host.menus.clear();
        host.modalMenu = nullptr;
        FlushGuiTextureReleases(true);
        SetGuiHost(nullptr);
        SetTextMeasure(nullptr);
        // The engine's own textures go back before the texture manager is emptied.
        engine.reset();
        ei.eng = nullptr;
        ReleaseAllTextures();
        SetTextureDirLoader(nullptr);
        ei.dirLoader = nullptr;
        loader.reset();
        EngineTest::TearDown();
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

    template <class V>
    static std::vector<V> Vertices(const D3DCallRecord& draw) {
        std::vector<V> v(draw.draw.vertexData.size() / sizeof(V));
        std::memcpy(v.data(), draw.draw.vertexData.data(), v.size() * sizeof(V));
        return v;
    }

    skerrow::test::TempDir dir;
    std::unique_ptr<CDirLoader> loader;
    HostDouble host;
    FixedMeasure measure;
    RecordingSink sink;
    IRenderCommandSink* previousSink = nullptr;
};

}  // namespace guitest
