// Menus: their scripts, life cycle and submenus, focus and MoveFocus, the input tick with key repeat,
// confirm, back, value controls and the mouse, the default cues through the real sound engine, and the
// script members.

#include "gui/GuiMenu.h"

#include <gtest/gtest.h>

#include <array>

#include "GuiMenuFixture.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "gui/GuiCreator.h"
#include "gui/GuiValueControls.h"
#include "ossel/Compiler.h"

namespace guitest {
namespace {

// Every event of the menu logged with the element's userData.
const std::string kEventScript = kLogging +
                                 "int accepts = 0;\n"
                                 "void Init() { log = log + \"Init \"; }\n"
                                 "void PostInit() { log = log + \"PostInit \"; }\n"
                                 "void OnItemFocus(CGuiObject o) { Note(\"F\", o); }\n"
                                 "void OnA(CGuiObject o) { Note(\"A\", o); }\n"
                                 "void OnB(CGuiObject o) { Note(\"B\", o); }\n"
                                 "void OnDown(CGuiObject o) { Note(\"D\", o); }\n"
                                 "void OnRight(CGuiObject o) { Note(\"R\", o); }\n"
                                 "void OnDelete() { log = log + \"Delete \"; }\n"
                                 "bool AcceptsInputOnDisabledButtons() { return accepts == 1; }\n";

class Menus : public MenuTest {
protected:
    std::string Log(CGuiMenu* menu) { return Global(menu); }
    // Clears the menu's log.
    void ClearLog(CGuiMenu* menu) { menu->GetScript()->SetGlobalPointer("log", nullptr); }
};

// ---- scripts and life cycle ---------------------------------------------------------------------------------

TEST_F(Menus, ScriptsComeFromTheFileTableAsClonesWithTheirOwnGlobals) {
    const std::string which = "int Which() { return 1; }\nvoid Mark() { log = \"marked\"; }\n";
    Write("menuMain.sc", kLogging + which);
    Write("480p_menuMain.sc", kLogging + "int Which() { return 480; }\n");
    Write("menuOther.sc", kLogging + which);

    std::unique_ptr<CGuiMenu> first(new CGuiMenu("menuMain.sc"));
    std::unique_ptr<CGuiMenu> second(new CGuiMenu("MENUMAIN.SC"));
    ASSERT_NE(first->GetScript(), nullptr);
    EXPECT_NE(first->GetScript(), second->GetScript());
    EXPECT_EQ(IntOf(first.get(), "Which"), 1);
    ossel::RInvoke<std::int32_t>(first->GetScript()->FindFunction("Mark"), first->GetScript(), Machine(), nullptr);
    EXPECT_EQ(Global(first.get()), "marked");
    EXPECT_EQ(Global(second.get()), "");

    // A low-resolution window takes the "480p_" variant where the file table holds one.
    host.lowResolution = true;
    std::unique_ptr<CGuiMenu> low(new CGuiMenu("menuMain.sc"));
    EXPECT_EQ(IntOf(low.get(), "Which"), 480);
    std::unique_ptr<CGuiMenu> noVariant(new CGuiMenu("menuOther.sc"));
    EXPECT_EQ(IntOf(noVariant.get(), "Which"), 1);

    // Names reach only the file table: a file outside the data folders is not found, whatever the path.
    skerrow::test::TempDir outside;
    outside.Write("secret.sc", which);
    for (const std::string& name :
         {outside.Str() + "/secret.sc", std::string("../secret.sc"), std::string("nope.sc")}) {
        SCOPED_TRACE(name);
        try {
            CGuiMenu menu(name);
            ADD_FAILURE() << "made a menu";
        } catch (const CRuntimeError& error) {
            EXPECT_NE(std::string(error.what()).find("Nepodarilo sa naloadovat script " + name), std::string::npos);
        }
    }
}

TEST_F(Menus, InitRunsTheEventsFocusesTheFirstLeafAndJoinsTheListOnce) {
    CGuiMenu* menu = MakeMenu("events.sc", kEventScript);
    AddButton(menu, 100, 100, 100, 20, 1);
    AddButton(menu, 100, 200, 100, 20, 2);
    menu->Init();
    EXPECT_EQ(Log(menu), "Init PostInit F(1) ");
    ASSERT_EQ(host.menus.size(), 1u);
    EXPECT_EQ(host.menus[0].get(), menu);
    EXPECT_EQ(menu->GetScript()->GetGlobal("this"), ossel::ObjectToSlot(menu));
    menu->Init();
    EXPECT_EQ(host.menus.size(), 1u);

    // Submenus take the maker's confirm controller and checkPlayerInputFrom, and leave its list as they go.
    menu->controllerLastPressedOK = 3;
    menu->checkPlayerInputFrom = 9;
    Write("sub.sc", kEventScript);
    CGuiMenu* sub = menu->CreateSubmenu("sub.sc");
    EXPECT_EQ(sub->uberMenu, menu);
    EXPECT_EQ(sub->checkPlayerInputFrom, 9);
    EXPECT_EQ(sub->controllerLastPressedOK, 0);
    sub->Init();
    EXPECT_EQ(sub->controllerLastPressedOK, 3);
    EXPECT_TRUE(menu->HasSubmenu());
    sub->Delete();
    sub->Delete();
    EXPECT_EQ(Log(sub), "Init PostInit F(-) Delete ");
    EXPECT_TRUE(sub->deleted);
    EXPECT_FALSE(menu->HasSubmenu());
}

TEST_F(Menus, FocusByIndexSkipsDeletedLeavesAndUpdateButtonsRefocusesQuietly) {
    CGuiMenu* menu = MakeMenu("events.sc", kEventScript);
    CGuiButton* a = AddButton(menu, 0, 0, 10, 10, 1);
    CGuiButton* b = AddButton(menu, 0, 50, 10, 10, 2);
    CGuiButton* c = AddButton(menu, 0, 100, 10, 10, 3);
    menu->Init();
    ClearLog(menu);
    EXPECT_EQ(menu->GetFocusableItemsCount(), 3);

    b->deleted = true;  // marked, still listed until the frame's end
    menu->SetFocusedItemByIndex(1);
    EXPECT_EQ(menu->focusedObject, c);
    EXPECT_EQ(menu->GetFocusedItemIndex(), 2);
    for (std::int32_t index : {2, -1}) menu->SetFocusedItemByIndex(index);
    EXPECT_EQ(menu->focusedObject, c);
    EXPECT_EQ(Log(menu), "F(3) ");

    menu->UpdateButtons();
    EXPECT_EQ(menu->focusedObject, a);
    menu->focusedObject = c;
    menu->InitFocusableLeaves();
    EXPECT_EQ(menu->focusedObject, c);
    EXPECT_EQ(Log(menu), "F(3) ");

    CGuiObject stray;  // an element of no menu's list
    menu->focusedObject = &stray;
    EXPECT_EQ(menu->GetFocusedItemIndex(), -1);
    menu->focusedObject = nullptr;
}

// ---- MoveFocus ----------------------------------------------------------------------------------------------

TEST_F(Menus, MoveFocusTakesTheNearestInItsBandElseWrapsToTheFarthest) {
    std::unique_ptr<CGuiMenu> menu(new CGuiMenu);
    // Centres: A (150, 110), B (350, 110), C (150, 210), D (150, 410), E (170, 610): E's centre lies exactly
    // 20 pixels beside A's column; W (0..400 wide) spans every column.
    CGuiButton* A = AddButton(menu.get(), 100, 100);
    CGuiButton* B = AddButton(menu.get(), 300, 100);
    CGuiButton* C = AddButton(menu.get(), 100, 200);
    CGuiButton* D = AddButton(menu.get(), 100, 400);
    CGuiButton* E = AddButton(menu.get(), 120, 600);
    CGuiButton* W = AddButton(menu.get(), 0, 700, 400, 20);
    menu->CollectFocusableLeaves();
    struct Row {
        const char* what;
        CGuiButton* from;
        std::int32_t direction;
        CGuiButton* hidden;
        CGuiButton* expected;
    };
    const std::array<Row, 9> rows{{
        {"down: the nearest below", A, CGuiMenu::kDown, nullptr, C},
        {"down past a hidden leaf", A, CGuiMenu::kDown, C, D},
        {"right: beside in the row band", A, CGuiMenu::kRight, nullptr, B},
        {"right from the last: wraps to the farthest left", B, CGuiMenu::kRight, nullptr, A},
        {"up from the top: wraps to the farthest below, never one 20 aside", A, CGuiMenu::kUp, nullptr, D},
        {"up from B: nothing in its column below", B, CGuiMenu::kUp, nullptr, B},
        {"left from C: nothing on either side", C, CGuiMenu::kLeft, nullptr, C},
        {"up from the wide leaf: a leaf spanning the column counts as above", W, CGuiMenu::kUp, nullptr, E},
        {"no direction", A, CGuiMenu::kNone, nullptr, A},
    }};
    for (const Row& row : rows) {
        for (CGuiButton* b : {A, B, C, D, E, W}) b->hidden = b == row.hidden;
        menu->focusedObject = row.from;
        menu->MoveFocus(row.direction);
        EXPECT_EQ(menu->focusedObject, row.expected) << row.what;
    }
    // Without a focused element, or with a single leaf, nothing moves.
    menu->focusedObject = nullptr;
    menu->MoveFocus(CGuiMenu::kDown);
    EXPECT_EQ(menu->focusedObject, nullptr);
    menu->focusableLeaves = {A};
    menu->focusedObject = A;
    menu->MoveFocus(CGuiMenu::kDown);
    EXPECT_EQ(menu->focusedObject, A);
}

// ---- the tick -----------------------------------------------------------------------------------------------

TEST_F(Menus, HeldDirectionMovesAtOnceThenAfterTheDelayThenEveryInterval) {
    StartSound();
    TestInput& pad = AddInput();
    CGuiMenu* menu = MakeMenu("events.sc", kEventScript);
    for (int i = 0; i < 3; ++i) AddButton(menu, 100, 100 + 100 * i, 100, 20, i);
    menu->Init();
    Frame();  // the first tick with input ignores it
    Cues();
    ClearLog(menu);

    pad.direction = MENU_DOWN;
    std::vector<int> moves;
    for (int tick = 0; tick < 60; ++tick) {
        Frame();
        const auto cues = Cues();
        if (std::find(cues.begin(), cues.end(), "UI:MenuMove") != cues.end()) moves.push_back(tick);
    }
    EXPECT_EQ(moves, (std::vector<int>{0, 22, 30, 38, 46, 54}));
    // Each move focused the next leaf (wrapping from the last to the first) and raised OnDown.
    EXPECT_EQ(Log(menu), "F(1) D(1) F(2) D(2) F(0) D(0) F(1) D(1) F(2) D(2) F(0) D(0) ");
    EXPECT_FALSE(pad.lastAskedRightStick);
    menu->rightStickControl = true;
    Frame();
    EXPECT_TRUE(pad.lastAskedRightStick);
}

TEST_F(Menus, ConfirmAndBackRaiseTheirEventsAndCues) {
    StartSound();
    TestInput& pad = AddInput();
    CGuiMenu* menu = MakeMenu("events.sc", kEventScript);
    CGuiButton* button = AddButton(menu, 100, 100, 100, 20, 5);
    AddButton(menu, 100, 200, 100, 20, 6);
    menu->Init();
    Frame();
    struct Row {
        const char* what;
        bool confirm, back;
        std::int32_t userData;
        bool enabled, accepts;
        const char* log;
        std::vector<std::string> cues;
    };
    const std::array<Row, 7> rows{{
        {"confirm", true, false, 5, true, false, "A(5) ", {"UI:MenuConfirm"}},
        {"confirm on 902 is back", true, false, 902, true, false, "B(902) ", {"UI:MenuBack"}},
        {"disabled: no OnA, the cue still plays", true, false, 5, false, false, "", {"UI:MenuConfirm"}},
        {"disabled, accepted by the script", true, false, 5, false, true, "A(5) ", {"UI:MenuConfirm"}},
        {"back", false, true, 5, true, false, "B(5) ", {"UI:MenuBack"}},
        {"confirm and back", true, true, 5, true, false, "A(5) B(5) ", {"UI:MenuBack", "UI:MenuConfirm"}},
        {"nothing", false, false, 5, true, false, "", {}},
    }};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ClearLog(menu);
        Cues();
        menu->focusedObject = button;
        button->userData = row.userData;
        button->enabled = row.enabled;
        menu->GetScript()->SetGlobalInt("accepts", row.accepts ? 1 : 0);
        pad.justPressed.clear();
        if (row.confirm) pad.justPressed.insert(ACTION_OK);
        if (row.back) pad.justPressed.insert(ACTION_CANCEL);
        Frame();
        EXPECT_EQ(Log(menu), row.log);
        EXPECT_EQ(Cues(), row.cues);
    }
    // The device that pressed last is remembered.
    TestInput& second = AddInput();
    pad.justPressed.clear();
    second.justPressed = {ACTION_OK, ACTION_CANCEL};
    Frame();
    EXPECT_EQ(menu->controllerLastPressedOK, 1);
    EXPECT_EQ(menu->controllerLastPressedCancel, 1);

    // Without playDefaultSounds the menu is silent; a script sound function replaces the cue.
    menu->playDefaultSounds = false;
    Cues();
    Frame();
    EXPECT_TRUE(Cues().empty());
}

TEST_F(Menus, AnOnAThatDeletesTheMenuEndsTheTick) {
    TestInput& pad = AddInput();
    CGuiMenu* menu = MakeMenu("closer.sc", kLogging +
                                               "void OnA(CGuiObject o) { Note(\"A\", o); this.Delete(); }\n"
                                               "void OnB(CGuiObject o) { Note(\"B\", o); }\n"
                                               "void OnDown(CGuiObject o) { Note(\"D\", o); }\n"
                                               "void OnDelete() { log = log + \"Delete \"; }\n");
    AddButton(menu, 0, 0, 10, 10, 4);
    AddButton(menu, 0, 50, 10, 10, 7);
    menu->Init();
    menu->firstTick = false;
    host.SetModalMenu(menu);
    pad.justPressed = {ACTION_OK, ACTION_CANCEL};
    pad.direction = MENU_DOWN;
    menu->Tick();
    // The direction moved the focus before the confirm; no back and no direction event followed.
    EXPECT_EQ(Log(menu), "A(7) Delete ");
    EXPECT_EQ(menu->focusedObject, menu->focusableLeaves[1]);
    // The frame's end destroys it.
    Frame();
    EXPECT_TRUE(host.menus.empty());
    EXPECT_EQ(host.modalMenu, nullptr);
}

// A menu that one of its events deleted lives out its tick in the tick's order, up to the stop after OnA or
// after OnB and its back sound: OnA still follows a confirm sound that deleted it, the back cue follows an OnB
// that deleted it, and a focus move or a selector's change that deleted it is followed by the move cue and the
// direction event. One whose Init deleted it still joins the list and gets its OnItemFocus. Each goes at the
// frame's end.
TEST_F(Menus, AMenuDeletedByOneOfItsEventsLivesOutItsTickInOrder) {
    StartSound();
    TestInput& pad = AddInput();
    struct Row {
        const char* ender;  // the event that deletes the menu
        std::int32_t code;  // its number in the script
        bool confirm, back;
        std::int32_t direction;
        const char* log;
        std::vector<std::string> cues;
    };
    const std::array<Row, 4> rows{{
        {"PlayConfirmSound", 1, true, true, MENU_NONE, "S(4) Delete A(4) ", {}},
        {"OnB", 4, false, true, MENU_DOWN, "F(7) B(7) Delete ", {"UI:MenuBack", "UI:MenuMove"}},
        {"OnItemFocus", 2, false, false, MENU_DOWN, "F(7) Delete D(7) ", {"UI:MenuMove"}},
        {"SelectorChanged", 3, false, false, MENU_RIGHT, "C(8) Delete F(4) R(4) ", {"UI:MenuMove"}},
    }};
    const std::string script = kLogging +
                               "int ender = 0;\n"
                               "void End(int at, string what, CGuiObject o) {\n"
                               "  Note(what, o); if (at == ender) this.Delete();\n"
                               "}\n"
                               "void Init() { End(5, \"I\", NULL); }\n"
                               "void PlayConfirmSound(CGuiObject o) { End(1, \"S\", o); }\n"
                               "void OnItemFocus(CGuiObject o) { End(2, \"F\", o); }\n"
                               "void SelectorChanged(CGuiSelector s, int i) { End(3, \"C\", s); }\n"
                               "void OnB(CGuiObject o) { End(4, \"B\", o); }\n"
                               "void OnA(CGuiObject o) { Note(\"A\", o); }\n"
                               "void OnDown(CGuiObject o) { Note(\"D\", o); }\n"
                               "void OnRight(CGuiObject o) { Note(\"R\", o); }\n"
                               "void OnDelete() { log = log + \"Delete \"; }\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ender);
        CGuiMenu* menu = MakeMenu("ender.sc", script);
        CGuiButton* first = AddButton(menu, 0, 0, 10, 10, 4);
        AddButton(menu, 0, 50, 10, 10, 7);
        auto* selector = new CGuiSelector;
        selector->canGetFocus = true;
        selector->SetPositionInPixels(300, 0);
        selector->SetSizeInPixels(100, 10);
        selector->userData = 8;
        menu->AddChild(selector);
        for (const char16_t* t : {u"A", u"B"}) selector->AddItem(CStringWrap::Create(t));
        selector->SetActiveItem(0);
        menu->Init();
        menu->firstTick = false;
        host.SetModalMenu(menu);
        menu->focusedObject = row.direction == MENU_RIGHT ? static_cast<CGuiObject*>(selector) : first;
        menu->GetScript()->SetGlobalInt("ender", row.code);
        ClearLog(menu);
        Cues();
        pad.justPressed.clear();
        if (row.confirm) pad.justPressed.insert(ACTION_OK);
        if (row.back) pad.justPressed.insert(ACTION_CANCEL);
        pad.direction = row.direction;
        CLogCapture debugLog;
        menu->Tick();
        EXPECT_EQ(Log(menu), row.log);
        EXPECT_EQ(Cues(), row.cues);
        EXPECT_EQ(debugLog.Joined().find("OnA in ender.sc") != std::string::npos, row.confirm) << debugLog.Joined();
        EXPECT_TRUE(menu->deleted);
        EXPECT_FALSE(menu->Destroying());
        Frame();
        EXPECT_TRUE(host.menus.empty());
    }
    pad.justPressed.clear();
    pad.direction = MENU_NONE;

    CGuiMenu* menu = MakeMenu("ender.sc", script);
    AddButton(menu, 0, 0, 10, 10, 4);
    menu->GetScript()->SetGlobalInt("ender", 5);
    menu->Init();
    EXPECT_EQ(Log(menu), "I(-) Delete F(4) ");
    ASSERT_EQ(host.menus.size(), 1u);
    Frame();
    EXPECT_TRUE(host.menus.empty());
}

// Scripts that remove the element an event is about: the confirm goes to what has the focus once the sound
// event is over (nothing, here), and a selector removed in its own SelectorChanged is not touched again.
TEST_F(Menus, AnElementRemovedByTheEventAboutItIsNotUsedAfterTheEvent) {
    TestInput& pad = AddInput();
    CGuiMenu* menu = MakeMenu("remover.sc", kLogging +
                                                "void PlayConfirmSound(CGuiObject o) { Note(\"S\", o); o.Remove(); }\n"
                                                "void OnA(CGuiObject o) { Note(\"A\", o); }\n"
                                                "void SelectorChanged(CGuiSelector s, int index) {\n"
                                                "  Note(\"C\", s); s.Remove();\n"
                                                "}\n");
    AddButton(menu, 0, 0, 10, 10, 4);
    menu->Init();
    menu->firstTick = false;
    host.SetModalMenu(menu);
    pad.justPressed = {ACTION_OK};
    menu->Tick();
    EXPECT_EQ(Log(menu), "S(4) A(-) ");
    EXPECT_EQ(menu->focusedObject, nullptr);

    ClearLog(menu);
    pad.justPressed.clear();
    auto* selector = new CGuiSelector;
    selector->canGetFocus = true;
    selector->userData = 8;
    menu->AddChild(selector);
    for (const char16_t* t : {u"A", u"B"}) selector->AddItem(CStringWrap::Create(t));
    menu->UpdateButtons();
    EXPECT_EQ(selector->MoveRight(), 0);
    EXPECT_EQ(Log(menu), "C(8) ");
    EXPECT_TRUE(menu->children.empty());
}

TEST_F(Menus, ValueControlsTakeLeftRightAndArrowClicksWithoutAConfirm) {
    StartSound();
    TestInput& pad = AddInput();
    CGuiMenu* menu = MakeMenu("events.sc", kEventScript);
    menu->SetSizeInPixels(1280, 720);
    auto* selector = new CGuiSelector;
    selector->canGetFocus = true;
    selector->SetPositionInPixels(100, 100);
    selector->SetSizeInPixels(300, 40);
    selector->userData = 8;
    menu->AddChild(selector);
    for (const char16_t* t : {u"A", u"B", u"C"}) selector->AddItem(CStringWrap::Create(t));
    selector->SetActiveItem(0);
    menu->Init();
    Frame();
    ClearLog(menu);
    Cues();

    // Right moves the selector and still raises OnRight.
    pad.direction = MENU_RIGHT;
    Frame();
    EXPECT_EQ(selector->GetActiveItem(), 1);
    EXPECT_EQ(Log(menu), "R(8) ");
    EXPECT_EQ(Cues(), std::vector<std::string>{"UI:MenuMove"});
    pad.direction = MENU_NONE;
    Frame();

    // Confirm on a selector raises OnA without the confirm cue.
    ClearLog(menu);
    pad.justPressed = {ACTION_OK};
    Frame();
    pad.justPressed.clear();
    EXPECT_EQ(Log(menu), "A(8) ");
    EXPECT_TRUE(Cues().empty());

    // A click on the right arrow moves it and is no confirm.
    ClearLog(menu);
    host.mouse = host.previousMouse = {390, 120};
    host.leftButton = GUI_MOUSE_JUST_PRESSED;
    Frame();
    EXPECT_EQ(selector->GetActiveItem(), 2);
    EXPECT_EQ(Log(menu), "");
    EXPECT_EQ(Cues(), std::vector<std::string>{"UI:MenuMove"});
    // A click on its middle is a confirm.
    host.mouse = {250, 120};
    Frame();
    EXPECT_EQ(selector->GetActiveItem(), 2);
    EXPECT_EQ(Log(menu), "A(8) ");
    host.leftButton = GUI_MOUSE_UP;

    // A disabled control is not moved.
    selector->enabled = false;
    pad.direction = MENU_LEFT;
    Frame();
    EXPECT_EQ(selector->GetActiveItem(), 2);
}

TEST_F(Menus, TheMouseFocusesTheLeafUnderItAndFlashesASingleOne) {
    StartSound();
    AddInput();
    CGuiMenu* menu = MakeMenu("events.sc", kEventScript);
    menu->SetSizeInPixels(1280, 720);
    AddButton(menu, 100, 100, 100, 20, 1);
    CGuiButton* second = AddButton(menu, 100, 200, 100, 20, 2);
    menu->Init();
    Frame();
    ClearLog(menu);
    Cues();

    host.mouse = {150, 210};
    host.mouseMoved = true;
    Frame();
    EXPECT_EQ(menu->focusedObject, second);
    EXPECT_EQ(Log(menu), "F(2) ");
    EXPECT_EQ(Cues(), std::vector<std::string>{"UI:MenuMove"});
    // Moving on the focused leaf changes nothing; on its border (not strictly inside) neither.
    host.mouse = {100, 210};
    Frame();
    EXPECT_EQ(menu->focusedObject, second);
    EXPECT_EQ(Log(menu), "F(2) ");
    EXPECT_EQ(menu->highlight, 0);

    // A single leaf flashes when the mouse comes onto it; the flash runs down with the real time.
    second->DeleteGuiObject();
    Frame();
    host.previousMouse = {10, 10};
    host.mouse = {150, 110};
    Frame();
    EXPECT_FLOAT_EQ(menu->highlight, 0.3f);
    host.mouseMoved = false;
    host.step = 0.1;
    Frame();
    EXPECT_NEAR(menu->highlight, 0.2f, 1e-6f);
    host.step = 1;
    Frame();
    EXPECT_EQ(menu->highlight, 0);
}

TEST_F(Menus, InputIsTakenOnlyByTheTopModalMenuAfterItsDelays) {
    TestInput& pad = AddInput();
    CGuiMenu* menu = MakeMenu("events.sc", kEventScript);
    AddButton(menu, 0, 0, 10, 10, 1);
    menu->Init();
    pad.justPressed = {ACTION_OK};
    Frame();
    EXPECT_EQ(Log(menu), "Init PostInit F(1) ");  // the first tick ignores its input

    // A menu that is not modal never takes input, even when no menu is modal.
    menu->modal = false;
    Frame();
    EXPECT_FALSE(menu->topModal);
    EXPECT_EQ(Log(menu), "Init PostInit F(1) ");
    menu->modal = true;

    // Delayed input waits half a second of real time.
    ClearLog(menu);
    menu->delayedInput = true;
    host.step = 0.2;
    Frame();
    Frame();
    EXPECT_EQ(Log(menu), "");
    Frame();
    EXPECT_EQ(Log(menu), "A(1) ");

    // Script input only: the game input is dropped until nothing is held, then it drives the menu again.
    ClearLog(menu);
    menu->scriptInputOnly = true;
    menu->autoDisableScriptInputIfNoInput = true;
    Frame();
    EXPECT_EQ(Log(menu), "");
    EXPECT_TRUE(menu->scriptInputOnly);
    pad.justPressed.clear();
    Frame();
    EXPECT_FALSE(menu->scriptInputOnly);
    EXPECT_FALSE(menu->autoDisableScriptInputIfNoInput);
    pad.justPressed = {ACTION_OK};
    Frame();
    EXPECT_EQ(Log(menu), "A(1) ");

    // A device that is not connected or has no layout loaded is not read.
    ClearLog(menu);
    pad.configLoaded = false;
    Frame();
    pad.configLoaded = true;
    pad.connected = false;
    Frame();
    EXPECT_EQ(Log(menu), "");
}

// ---- script members -----------------------------------------------------------------------------------------

TEST_F(Menus, ScriptMembersCallByNameConvertAndManageSubmenus) {
    CGuiMenu* menu = OpenMenu("members.sc", kLogging +
                                                "int f() { return 7; }\n"
                                                "float g(float x) { return x * 2.0; }\n"
                                                "int Probe() {\n"
                                                "  if (this.ScriptFunc(\"f\") != 7) return 1;\n"
                                                "  if (this.ScriptFuncInt(\"f\") != 7) return 2;\n"
                                                "  if (this.ScriptFuncFloat(\"missing\") != -1.0) return 3;\n"
                                                "  if (this.ScriptFuncString(\"missing\") != \"\") return 4;\n"
                                                "  if (this.ScriptFuncLNO(\"missing\") != NULL) return 5;\n"
                                                "  if (this.ScriptFuncInt(\"missing\") != -1) return 6;\n"
                                                "  if (this.ScriptFuncFloat(\"g\", 2) != 4.0) return 7;\n"
                                                "  this.controllerLastPressedOK = 200;\n"
                                                "  if (this.controllerLastPressedOK != -56) return 8;\n"
                                                "  if (this.GetXCoordInPixels(0.5) != 640) return 9;\n"
                                                "  if (this.GetYCoordInPixels(0.999) != 719) return 10;\n"
                                                "  CGuiMenu sub = this.CreateSubmenu(\"members.sc\");\n"
                                                "  sub.Init();\n"
                                                "  if (!this.HasSubmenu() || sub.uberMenu != this) return 11;\n"
                                                "  this.DeleteSubmenus();\n"
                                                "  if (this.HasSubmenu()) return 12;\n"
                                                "  this.SetPrimaryController(); this.SetPrimaryControllerX();\n"
                                                "  return 0;\n"
                                                "}\n");
    CLogCapture capture;
    EXPECT_EQ(IntOf(menu, "Probe"), 0);
    ASSERT_EQ(host.menus.size(), 2u);
    EXPECT_TRUE(host.menus[1]->deleted);
    Frame();
    EXPECT_EQ(host.menus.size(), 1u);
}

TEST_F(Menus, TheLaunchingScriptIsTheOneRunningWhileTheGameIsPaused) {
    CGuiCreator gui;
    Write("sub.sc", kLogging);
    const char* launcher =
        "CGuiCreator gui;\n"
        "CGuiMenu opened;\n"
        "int Answer() { return 42; }\n"
        "void Open() { opened = gui.CreateMenu(\"sub.sc\"); opened.Init(); }\n"
        "int Ask() { return opened.CallLaunchScriptFunction(\"Answer\"); }\n"
        "int AskMissing() { return opened.CallLaunchScriptFunction(\"Nope\"); }\n";
    ossel::CScript* script = ossel::CompileScript("launcher.sc", launcher, nullptr, Machine(), Exports());
    ASSERT_NE(script, nullptr);
    script->SetGlobalObject("gui", &gui);
    const auto call = [&](const char* name) {
        std::int32_t result = 0;
        ossel::RInvoke(script->FindFunction(name), script, Machine(), &result);
        return result;
    };
    const auto open = [&] { ossel::RInvoke<std::int32_t>(script->FindFunction("Open"), script, Machine(), nullptr); };

    // Made while the game runs: no launching script, a report and -1.
    open();
    {
        CLogCapture capture;
        EXPECT_EQ(call("Ask"), -1);
        EXPECT_NE(capture.Joined().find("Expression 'launchScript' failed in 'guiMenu', line: 2144"),
                  std::string::npos);
    }
    host.paused = true;
    open();
    EXPECT_EQ(call("Ask"), 42);
    EXPECT_EQ(call("AskMissing"), -1);

    // Once the launching script is gone the menu has none.
    CGuiMenu* opened = host.menus.back().get();
    ossel::DeleteScript(script);
    CLogCapture capture;
    EXPECT_EQ(opened->CallLaunchScriptFunction("Answer"), -1);
    EXPECT_NE(capture.Joined().find("launchScript"), std::string::npos);
}

}  // namespace
}  // namespace guitest
