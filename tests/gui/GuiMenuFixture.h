#pragma once

// The menu tests' world: the GUI fixture with the script classes registered, menu scripts written to the
// data folder and compiled through the real script cache, game inputs of a test kind, and (on request) the
// real sound engine with a "UI" bank whose started cue names the tests read.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GuiFixture.h"
#include "GuiScriptWorld.h"
#include "gui/GuiControls.h"
#include "gui/GuiFrame.h"
#include "gui/GuiMenu.h"
#include "gui/MenuScripts.h"
#include "input/GameInput.h"
#include "input/InputHost.h"
#include "input/XboxGamepadInput.h"
#include "ossel/Collector.h"
#include "ossel/HostCalls.h"
#include "ossel/Script.h"
#include "platform/sound/XACT3StandIn.h"
#include "sound/ZelmSoundEngine.h"
#include "text/StringWrap.h"

namespace guitest {

// The input subsystem's services that a test device never calls.
struct InputHostDouble : IInputHost {
    HWND GetWindowHandle() override { return nullptr; }
    std::filesystem::path GetUserFolder() override { return {}; }
    CXboxGamepadInput& GetGamepadRecord(int) override { return pad; }
    TXInputPollEntry& GetXInputPollEntry(int) override { return poll; }
    CStringWrap* CreateLocalizedString(const char*) override { return CStringWrap::Create(u""); }

    CXboxGamepadInput pad;
    TXInputPollEntry poll;
};

// A device whose menu direction and just-pressed actions the test sets.
class TestInput : public CGameInput {
public:
    explicit TestInput(IInputHost& host) : CGameInput(host) {
        connected = true;
        configLoaded = true;
    }
    int GetMenuDirectionInternal(bool secondStick) override {
        lastAskedRightStick = secondStick;
        return direction;
    }
    bool IsActionJustPressed(int action) override { return justPressed.count(action) != 0; }

    int direction = MENU_NONE;
    std::set<int> justPressed;
    bool lastAskedRightStick = false;
};

inline constexpr std::string_view kSoundSettings =
    "xgs 1\nchannels 2\nvariable SpeedOfSound 343.5\ncategory Sounds\ncategory UISounds\ncategory Voices\ncategory "
    "Music\ncategory ComicsMusic\n";
inline constexpr std::string_view kUiBank =
    "xsb 1\ncue MenuMove UISounds 0.5\ncue MenuConfirm UISounds 0.5\ncue MenuBack UISounds 0.5\n";

class MenuTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (HasFatalFailure()) return;
        Exports();
        scripts = std::make_unique<CMenuScriptCache>(*loader);
        host.scripts = scripts.get();
        // Creation index 0 is the start-up loading screen's, which never takes the input.
        CGuiMenu::nextCreationIndex = 1;
    }

    void TearDown() override {
        host.menus.clear();
        host.modalMenu = nullptr;
        host.inputs.clear();
        host.scripts = nullptr;
        scripts.reset();
        if (host.sound) {
            sound.Destroy();
            host.sound = nullptr;
            xact_standin::Reset();
        }
        ossel::CollectGarbage(Machine());
        GuiTest::TearDown();
    }

    // Starts the real sound engine with the UI cues and hands it to the host.
    void StartSound() {
        xact_standin::Reset();
        Write("snd/xactp1.xgs", std::string(kSoundSettings));
        Write("snd/ui.xsb", std::string(kUiBank));
        Write("snd/ui.xwb", "xwb 1\nprepare ok\n");
        std::string folder = (dir.Path() / "snd").string();
        ASSERT_EQ(sound.Init(folder, "xactp1", nullptr, 0), 0);
        ASSERT_EQ(sound.LoadSoundBank(folder, "ui", nullptr, 0), 0);
        host.sound = &sound;
    }
    // The cues started since the last call.
    std::vector<std::string> Cues() {
        std::vector<std::string> names = sound.StartedCueNames();
        sound.ClearStartedCueNames();
        return names;
    }

    TestInput& AddInput() {
        auto device = std::make_unique<TestInput>(inputHost);
        TestInput& ref = *device;
        host.inputs.push_back(std::move(device));
        return ref;
    }

    // A menu of that script (written to the data folder), not initialised: the caller owns it until Init.
    CGuiMenu* MakeMenu(const std::string& name, const std::string& source) {
        Write(name, source);
        return new CGuiMenu(name);
    }
    // The same, initialised: it joins the host's list.
    CGuiMenu* OpenMenu(const std::string& name, const std::string& source) {
        CGuiMenu* menu = MakeMenu(name, source);
        menu->Init();
        return menu;
    }
    // A focusable button of that pixel rectangle under `parent`.
    CGuiButton* AddButton(CGuiObject* parent, int x, int y, int w = 100, int h = 20, std::int32_t userData = -1) {
        auto* button = new CGuiButton;
        button->canGetFocus = true;
        button->SetPositionInPixels(x, y);
        button->SetSizeInPixels(w, h);
        button->userData = userData;
        parent->AddChild(button);
        return button;
    }

    // One frame of the GUI phase: the modal menu and the ticks, then the end-of-frame pass.
    void Frame() {
        UpdateGuiMenus();
        ++host.frame;
    }

    // A string global of the menu's script (the scripts below log their events into `log`).
    std::string Global(CGuiMenu* menu, const char* function = "Log") {
        std::string out;
        ossel::RInvoke(menu->GetScript()->FindFunction(function), menu->GetScript(), Machine(), &out);
        return out;
    }
    std::int32_t IntOf(CGuiMenu* menu, const char* function) {
        std::int32_t out = 0;
        ossel::RInvoke(menu->GetScript()->FindFunction(function), menu->GetScript(), Machine(), &out);
        return out;
    }

    std::unique_ptr<CMenuScriptCache> scripts;
    InputHostDouble inputHost;
    ZelmSoundEngine sound;
};

// The logging part of the menu scripts: every event appends its name (and the element's userData) to `log`.
inline const std::string kLogging =
    "CGuiMenu this;\n"
    "string log = \"\";\n"
    "string Log() { return log; }\n"
    "void Note(string what, CGuiObject o) { if (o == NULL) log = log + what + \"(-) \";"
    " else log = log + what + \"(\" + string(o.userData) + \") \"; }\n";

}  // namespace guitest
