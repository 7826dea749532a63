// The loading screens driven tick by tick on the test's thread: the start-up screen's step machine on
// the program time, its sounds through the real sound engine and its flicker; the in-game screen's two
// variants on its own clock (the platform's test clock), the prompt, and what ends the wait.

#include "gui/GuiMenuLoading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "GuiMenuFixture.h"
#include "gui/GuiControls.h"
#include "platform/windows/Win32.h"
#include "platform/windows/WinUser.h"
#include "support/LoadingGameView.h"
#include "writers/PackageWriter.h"

namespace {

using guitest::MenuTest;
using guitest::TestInput;
using skerrow::test::LoadingGameView;

// Returns an empty string when the element has no background texture, so frames whose image was
// not found compare equal to "".
std::string TextureName(const CGuiObject* element) {
    return element->backgroundTexture ? element->backgroundTexture->name : std::string();
}

// Copies each UTF-16 unit into one char, which reads correctly only for ASCII text such as the
// string IDs these screens show.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class GuiMenuLoadingTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        if (HasFatalFailure()) return;
        // The program's generator is saved here so TearDown can restore it and tests can compare
        // against it to show that a screen left it untouched.
        saved = gRandom;
    }
    void TearDown() override {
        // The game view, kept textures and test clock are undone before the base TearDown, which
        // destroys the sound engine and the menus.
        SetGuiGameView(nullptr);
        for (TPreloadedTexture* t : host.keptTextures) ReleaseTexture(t);
        host.keptTextures.clear();
        if (TestClockEnabled()) DisableTestClock();
        gRandom = saved;
        MenuTest::TearDown();
    }

    // The sound engine with the start-up bank: a jingle and the loading music.
    void StartLogoSound() {
        StartSound();
        if (HasFatalFailure()) return;
        // The jingle cue "logo" plays once; "LoadingMusic" loops and has a 1.5 release.
        Write("snd/logo.xsb", "xsb 1\ncue logo UISounds 3\ncue LoadingMusic Music loop release 1.5\n");
        Write("snd/logo.xwb", "xwb 1\nprepare ok\n");
        // Unlike the UI bank's load, any non-negative result is accepted here.
        ASSERT_GE(sound.LoadSoundBank((dir.Path() / "snd").string(), "logo", nullptr, 0), 0);
    }

    // "initialTextures.all" with a small image for every name the start-up screen shows.
    void WriteInitialTextures() {
        std::vector<skerrow::writers::PackEntry> entries;
        // Each name is stored as "textures\<name>.dds" holding an 8x8 DDS.
        for (const char* name : {"logo", "LOADING_INITIAL_LOGO", "LOADING_INITIAL_SHIP", "LOADING_INITIAL_LIGHT_A"}) {
            entries.push_back({std::string("textures\\") + name + ".dds", skerrow::test::MakeDds(8, 8)});
        }
        ASSERT_TRUE(skerrow::writers::WritePackage(dir.Path() / "initialTextures.all", entries, false));
        Register();
    }

    CRandom saved;
    LoadingGameView game;
};

// ---- the start-up screen ----

TEST_F(GuiMenuLoadingTest, StartUpShowsLogoTitleAndShipSceneOnTheProgramClockAndEndsTwoSecondsIntoTheScene) {
    StartLogoSound();
    WriteInitialTextures();
    ASSERT_FALSE(HasFatalFailure());
    CGuiMenuLoadingPregame screen;
    screen.Init();
    EXPECT_EQ(host.logoBankLoads, 1);
    // The pack's textures are the application's to keep; the screen's frames hold their own references.
    EXPECT_EQ(host.keptTextures.size(), 4u);
    // The ship frame's texture name comes back lowercased from "LOADING_INITIAL_SHIP".
    EXPECT_EQ(TextureName(screen.logoFrame), "logo");
    EXPECT_EQ(TextureName(screen.shipFrame), "loading_initial_ship");
    EXPECT_EQ(screen.titleFrame->textureOffsetX, 1);
    EXPECT_EQ(screen.titleFrame->textureOffsetY, 304);
    // The screen itself starts opaque white, while the loading text's alpha byte is zero, so the
    // text starts invisible.
    EXPECT_EQ(screen.color, 0xFFFFFFFFu);
    EXPECT_EQ(screen.loadingText->color, 0x00FFFFFFu);

    // One row per program time: the step and fader alpha expected after the tick, and the
    // loadingFinished and deleted states around it.
    struct Moment {
        double time;
        std::int32_t step;
        float fader;  // negative: not checked
        bool finished;
        bool deleted;
    };
    // Loading finishes after 1 s; the screen keeps its own pace.
    const Moment moments[] = {
        {0.0, 0, 0.0f, false, false}, {1.0, 0, 0.0f, true, false},   {4.5, 0, 0.5f, true, false},
        {5.0, 1, 1.0f, true, false},  {5.25, 1, 0.5f, true, false},  {7.0, 1, -1, true, false},
        {9.75, 1, 0.5f, true, false}, {10.0, 5, 1.0f, true, false},  {10.25, 5, 0.5f, true, false},
        {11.0, 5, 0.0f, true, false}, {11.99, 5, 0.0f, true, false}, {12.01, 5, 0.0f, true, true},
    };
    // In the table, the fader climbs to 1.0 over the second before each switch (0.5 at 4.5, 1.0 at
    // 5.0) and falls back half a second after it. The step jumps from 1 straight to 5 at 10 s, and
    // the screen is deleted between 11.99 and 12.01.
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.time);
        host.programTime = m.time;
        screen.loadingFinished = m.finished;
        screen.Tick();
        EXPECT_EQ(screen.step, m.step);
        if (m.fader >= 0) {
            EXPECT_NEAR(screen.fader->alpha, m.fader, 1e-4f);
        }
        // The fader's target always equals its alpha, so the screen sets the alpha directly each
        // tick.
        EXPECT_EQ(screen.fader->targetAlpha, screen.fader->alpha);
        EXPECT_EQ(screen.deleted, m.deleted);
        // Only the logo shows in step 0. The title shows in steps 1 and 5, and the ship only in
        // step 5.
        EXPECT_EQ(screen.logoFrame->hidden, m.step != 0);
        EXPECT_EQ(screen.titleFrame->hidden, m.step != 1 && m.step != 5);
        EXPECT_EQ(screen.shipFrame->hidden, m.step != 5);
        // The jingle starts once over the whole title; the music with the ship scene.
        EXPECT_EQ(xact_standin::LiveCues(sound.GetXactEngine()), m.step == 0 ? 0 : (m.step == 1 ? 1 : 2));
    }
    EXPECT_FALSE(screen.arcs1[0]->hidden);
    EXPECT_TRUE(screen.arcs1[2]->hidden);
    // GE then NE: the handle must be non-negative and non-zero.
    EXPECT_GE(host.startupMusic, 0);
    EXPECT_NE(host.startupMusic, 0) << "the music's handle reaches the game";

    // Nothing happens once the screen is deleted.
    host.programTime = 30;
    // A tick after deletion must leave the step where it was, even at time 30.
    screen.Tick();
    EXPECT_EQ(screen.step, 5);
}

TEST_F(GuiMenuLoadingTest, StartUpStaysSilentWhileACutsceneIsSkippedAndOnASilencedEngine) {
    StartLogoSound();
    ASSERT_FALSE(HasFatalFailure());
    // Case true has a skipping game view on an enabled engine; case false has a non-skipping view
    // on a disabled engine. Both must start no cue by the title step.
    for (const bool skipping : {true, false}) {
        SCOPED_TRACE(skipping);
        game.skipping = skipping;
        SetGuiGameView(&game);
        sound.soundDisabled = !skipping;
        CGuiMenuLoadingPregame screen;
        screen.Init();
        host.programTime = 6;
        screen.Tick();
        EXPECT_EQ(screen.step, 1);
        EXPECT_EQ(xact_standin::LiveCues(sound.GetXactEngine()), 0);
    }
    // The flag is restored so the fixture's TearDown destroys an enabled engine.
    sound.soundDisabled = false;
}

TEST_F(GuiMenuLoadingTest, TheShipScenePansFadesTheTextInAndEndsOnlyAfterLoading) {
    CGuiMenuLoadingPregame screen;
    screen.Init();
    host.programTime = 10;
    screen.Tick();
    ASSERT_EQ(screen.step, 5);
    // u is 356 pixels as a fraction of the 1280-pixel width. The expected position is the pan one
    // second into the scene.
    const float u = 356.0f / 1280.0f;
    host.programTime = 11;
    screen.Tick();
    EXPECT_NEAR(screen.shipFrame->posX, -u / 2 - u / 2 * std::sin(0.07f), 1e-5f);
    // One second into the scene the text is fully opaque, and its backdrop is black at alpha 0x80.
    EXPECT_EQ(screen.loadingText->color >> 24, 255u);
    EXPECT_EQ(screen.loadingBackdrop->color, 0x80000000u);
    host.programTime = 60;
    screen.Tick();
    // Time alone never ends the ship scene: at 60 s it waits until loadingFinished is set, then
    // ends on the next tick.
    EXPECT_FALSE(screen.deleted) << "loading has not finished";
    screen.loadingFinished = true;
    screen.Tick();
    EXPECT_TRUE(screen.deleted);
}

TEST_F(GuiMenuLoadingTest, AFlickerFadesEveryMemberOutThenLightsANewOneFromItsOwnGenerator) {
    CGuiObject a, b, c;
    CGuiObject* members[] = {&a, &b, &c};
    // A separately seeded generator drives the group, so the draws never reach gRandom.
    CRandom own(7);
    // active is 1-based: 0 means none lit, and members[active - 1] is the lit one.
    std::int32_t active = 0;
    // All start lit and fade out first: 1 / 0.25 = 4 steps, settled on the fifth.
    for (int i = 0; i < 4; ++i) {
        FlickerGroup(members, active, 0.25f, 1.3f, own);
        EXPECT_EQ(active, 0);
    }
    EXPECT_EQ(a.alpha, 0.0f);
    FlickerGroup(members, active, 0.25f, 1.3f, own);
    ASSERT_NE(active, 0);
    CGuiObject* lit = members[active - 1];
    // The lit one climbs to the group's maximum, then a draw picks another.
    const std::int32_t before = active;
    int ticks = 0;
    // The 20-tick bound stops a group that never switches from looping forever.
    while (active == before && ticks < 20) {
        FlickerGroup(members, active, 0.25f, 1.3f, own);
        ++ticks;
    }
    EXPECT_EQ(lit->alpha, 1.3f);
    EXPECT_NE(active, before);
    EXPECT_EQ(ticks, 6) << "five steps up to 1.3, settled on the sixth";
    // The program's generator is left alone.
    EXPECT_EQ(gRandom.inext, saved.inext);
    EXPECT_EQ(gRandom.inextp, saved.inextp);
}

// ---- the in-game screen ----

TEST_F(GuiMenuLoadingTest, WithoutATipTheLogoVariantEndsOnTheFirstTickAfterLoading) {
    // From here the in-game screen's time advances only through AdvanceTestClock.
    EnableTestClock();
    for (const bool withGame : {false, true}) {
        SCOPED_TRACE(withGame);
        // Without a tip, with or without a game view, the screen takes the logo variant.
        SetGuiGameView(withGame ? &game : nullptr);
        CGuiMenuLoading screen;
        screen.Init();
        ASSERT_TRUE(screen.logoVariant);
        EXPECT_EQ(screen.color, 0xFF000000u);
        ASSERT_EQ(screen.GetNumChildren(), 4);
        EXPECT_EQ(TextureName(screen.GetChild(0)), "");  // no image in the data folder
        EXPECT_EQ(TextureName(screen.wheel), "");
        // The wheel starts with a zero colour and is invisible until the first tick.
        EXPECT_EQ(screen.wheel->color, 0u);
        AdvanceTestClock(5.0);
        screen.Tick();
        // After 5 s the wheel has turned 5 and the small wheel -10: twice as fast in the opposite
        // direction.
        EXPECT_NEAR(screen.wheel->rotation, 5.0f, 1e-4f);
        EXPECT_NEAR(screen.smallWheel->rotation, -10.0f, 1e-4f);
        EXPECT_EQ(screen.wheel->color, 0xFFA0A0A0u);
        EXPECT_FALSE(screen.deleted);
        screen.loadingFinished = true;
        screen.Tick();
        EXPECT_TRUE(screen.deleted);
        // The logo variant ends without reading any device, controller, keyboard or game input.
        EXPECT_EQ(host.controllerPolls + host.keyboardUpdates + host.gameInputUpdates, 0);
    }
}

TEST_F(GuiMenuLoadingTest, WithATipTwoDifferentPicturesCrossFadeFromFourAndAHalfSeconds) {
    game.tip = "TIP_ONE";
    SetGuiGameView(&game);
    {
        // This screen lives in its own block, so it is gone before the images are written.
        CGuiMenuLoading screen;
        screen.Init();
        ASSERT_FALSE(screen.logoVariant);
        EXPECT_EQ(screen.GetNumChildren(), 8);
        EXPECT_EQ(screen.color, 0x66000000u);
    }
    // The names chosen, read back through the images they found.
    for (int i = 1; i <= 6; ++i) WriteImage("LOADING_SCREEN_0" + std::to_string(i), 8, 8);
    // The screens draw from a generator of their own: the shared one is left alone, load after load.
    std::set<std::string> seen;
    for (std::int32_t load = 0; load < 40; ++load) {
        SCOPED_TRACE(load);
        CGuiMenuLoading screen;
        screen.Init();
        const std::string first = TextureName(screen.firstPicture), second = TextureName(screen.secondPicture);
        // The length is 17: "loading_screen_0" plus one digit.
        ASSERT_EQ(first.size(), 17u);
        EXPECT_EQ(first.substr(0, 15), "loading_screen_");
        EXPECT_GE(first.back(), '1');
        EXPECT_LE(first.back(), '6');
        EXPECT_GE(second.back(), '1');
        EXPECT_LE(second.back(), '6');
        EXPECT_NE(first, second);
        seen.insert(first + second);
    }
    EXPECT_EQ(gRandom.inext, saved.inext);
    EXPECT_EQ(gRandom.table[gRandom.inext], saved.table[saved.inext]);
    // 40 loads over the 30 ordered pairs of six pictures must give more than 10 distinct pairs.
    EXPECT_GT(seen.size(), 10u) << "the pictures change from one load to the next";

    EnableTestClock();
    CGuiMenuLoading screen;
    screen.Init();
    EXPECT_EQ(screen.secondPicture->alpha, 0.0f);
    // At 4.4 s the switch at 4.5 has not come, so no cross-fade has begun.
    AdvanceTestClock(4.4);
    screen.Tick();
    EXPECT_FALSE(screen.showSecond);
    AdvanceTestClock(0.2);
    screen.Tick();
    EXPECT_TRUE(screen.showSecond);
    EXPECT_NEAR(screen.secondPicture->alpha, 0.2f, 1e-4f);
    AdvanceTestClock(1.0);
    screen.Tick();
    EXPECT_EQ(screen.secondPicture->alpha, 1.0f);
    EXPECT_EQ(screen.firstPicture->alpha, 0.0f);
    // The next switch is at 9.5 s; the second fades back out.
    AdvanceTestClock(4.0);
    screen.Tick();
    EXPECT_FALSE(screen.showSecond);
    EXPECT_NEAR(screen.secondPicture->alpha, 0.0f, 1e-4f);
    // After the switch at 9.5 the next one is set five seconds later.
    EXPECT_EQ(screen.switchTime, 14.5f);
}

TEST_F(GuiMenuLoadingTest, ThePictureVariantIgnoresInputUntilItsPromptThenEndsOnAPressOrACloseRequest) {
    game.tip = "TIP_ONE";
    SetGuiGameView(&game);
    EnableTestClock();
    // key is a keyboard scan code, action a held game action, pad the pad's confirm, and close
    // whether a WM_CLOSE is queued first; ends is whether the screen is deleted.
    struct Case {
        const char* what;
        std::uint8_t key;
        std::int32_t action;
        bool pad;
        bool close;
        bool ends;
    };
    const Case cases[] = {
        {"Enter", 28, -1, false, false, true},        {"Space", 57, -1, false, false, true},
        {"another key", 30, -1, false, false, false}, {"A or Start", 0, -1, true, false, true},
        {"action 17", 0, 17, false, false, true},     {"action 19", 0, 19, false, false, true},
        {"action 18", 0, 18, false, false, false},    {"close request", 0, -1, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The device counters are zeroed per case so the check after the first three ticks sees
        // only this screen's reads.
        host.controllerPolls = host.keyboardUpdates = host.gameInputUpdates = 0;
        host.keyDown = c.key;
        host.actionDown = c.action;
        host.padConfirm = c.pad;
        if (c.close) {
            // A null window handle posts the message to this thread's queue.
            ASSERT_TRUE(PostMessageA(nullptr, WM_CLOSE, 0, 0));
        }
        CGuiMenuLoading screen;
        screen.Init();
        // 1.5 s of ticks while still loading: the prompt must not show and no device is read, so
        // held input is ignored.
        for (int i = 0; i < 3; ++i) {
            AdvanceTestClock(0.5);
            screen.Tick();
        }
        EXPECT_FALSE(screen.deleted);
        EXPECT_FALSE(screen.promptShown);
        EXPECT_EQ(host.controllerPolls + host.keyboardUpdates + host.gameInputUpdates, 0) << "no device is read";
        screen.loadingFinished = true;
        // The tick that sees loading finished shows the prompt and reads the input in that same
        // tick.
        screen.Tick();
        EXPECT_TRUE(screen.promptShown);
        EXPECT_EQ(screen.deleted, c.ends);
        if (c.close) {
            MSG taken{};
            // PM_REMOVE takes the request out, so the next case starts with an empty queue.
            EXPECT_TRUE(PeekMessageA(&taken, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE)) << "the request stays queued";
        }
    }
    // The host's input state goes back to idle so later tests start unpressed.
    host.keyDown = 0;
    host.actionDown = -1;
    host.padConfirm = false;
}

TEST_F(GuiMenuLoadingTest, ThePromptNamesTheKeyboardOrThePadByThePrimaryInput) {
    game.tip = "TIP_ONE";
    SetGuiGameView(&game);
    for (const bool keyboard : {true, false}) {
        SCOPED_TRACE(keyboard);
        // Each pass has a single input, which is the primary one: a keyboard, or type 1 for the
        // pad.
        host.inputs.clear();
        TestInput& input = AddInput();
        input.type = keyboard ? GAMEINPUT_KEYBOARD : 1;
        CGuiMenuLoading screen;
        screen.Init();
        EXPECT_EQ(Narrow(screen.loadingText->text), "LOADING");
        screen.loadingFinished = true;
        screen.Tick();
        const std::string prompt = keyboard ? "PC_MENU_PRESS_SPACE_TO_CONTINUE" : "MENU_STARTSCREENTEXT";
        EXPECT_EQ(Narrow(screen.loadingText->text), prompt);
        // 10 pixels a character, right-aligned at 0.9 of the width.
        const float width = static_cast<float>(prompt.size() * 10) / 1280.0f;
        // The pad prompt has 20 characters, so 200 pixels: 1152 - 200 = 952. The keyboard prompt
        // has 31 characters: 1152 - 310 = 842.
        EXPECT_EQ(screen.loadingText->GetPosXInPixels(), TruncGui((0.9f - width) * 1280.0f));
        // Once the prompt shows, the wheel is invisible again.
        EXPECT_EQ(screen.wheel->color, 0u);
        EXPECT_FALSE(screen.deleted);
        // The pad's confirm ends it.
        input.justPressed.insert(17);
        // Both the device's just-pressed set and the host's held action carry 17. The host's
        // action is reset after the tick so the next pass starts unpressed.
        host.actionDown = 17;
        screen.Tick();
        EXPECT_TRUE(screen.deleted);
        host.actionDown = -1;
    }
}

}  // namespace
