// The GUI phase of the application's frame: the modal menu, the pause that follows it, the end of deleted
// menus and their submenu links, the rebuilt focus, and the drawing under HudLess.

#include "gui/GuiFrame.h"

#include <gtest/gtest.h>

#include "GuiMenuFixture.h"
#include "gui/GuiCreator.h"

namespace guitest {
namespace {

const std::string kFrameScript = kLogging +
                                 "void OnA(CGuiObject o) { Note(\"A\", o); }\n"
                                 "void OnDestroy() { if (this.uberMenu != NULL) this.uberMenu.name = \"gone\"; }\n";

class GuiFrame : public MenuTest {
protected:
    CGuiMenu* Open(const char* name) {
        CGuiMenu* menu = MakeMenu(name, kFrameScript);
        AddButton(menu, 0, 0, 10, 10, 1);
        menu->Init();
        return menu;
    }
};

TEST_F(GuiFrame, TheNewestModalMenuTakesTheInputAndPausesTheGame) {
    TestInput& pad = AddInput();
    CGuiMenu::nextCreationIndex = 0;
    CGuiMenu* loading = Open("loading.sc");  // creation index 0: never the modal menu
    CGuiMenu* older = Open("older.sc");
    CGuiMenu* newer = Open("newer.sc");
    CGuiMenu* overlay = Open("overlay.sc");
    overlay->modal = false;
    EXPECT_EQ(FindModalMenu(host.menus), newer);

    host.hasGame = true;
    Frame();
    EXPECT_TRUE(newer->topModal);
    EXPECT_FALSE(older->topModal);
    EXPECT_TRUE(host.paused);
    pad.justPressed = {ACTION_OK};
    Frame();
    EXPECT_EQ(Global(newer), "A(1) ");
    for (CGuiMenu* m : {loading, older, overlay}) EXPECT_EQ(Global(m), "") << m->scriptName;

    // A menu that takes input during play lets the game run; a menu-only mission is never paused or resumed.
    newer->needsTheGamePausedIfItHasInput = false;
    Frame();
    EXPECT_FALSE(host.paused);
    newer->needsTheGamePausedIfItHasInput = true;
    host.menuOnlyMission = true;
    const int calls = host.pauseCalls;
    Frame();
    EXPECT_FALSE(host.paused);
    host.menuOnlyMission = false;
    host.hasGame = false;
    Frame();
    EXPECT_EQ(host.pauseCalls, calls);

    // Only modal menus with an index above 0: with none, no menu is modal.
    older->modal = newer->modal = false;
    EXPECT_EQ(FindModalMenu(host.menus), nullptr);
}

TEST_F(GuiFrame, DeletedMenusGoAtTheFrameEndAndLeaveNoLinksBehind) {
    CGuiMenu* parent = Open("parent.sc");
    Write("child.sc", kFrameScript);
    CGuiMenu* child = parent->CreateSubmenu("child.sc");
    child->Init();
    CGuiMenu* other = parent->CreateSubmenu("child.sc");
    other->Init();

    // A deleted submenu stays in the list until the frame's end; its OnDestroy still reaches its maker.
    child->Delete();
    EXPECT_EQ(host.menus.size(), 3u);
    EXPECT_EQ(parent->submenus, std::vector<CGuiMenu*>{other});
    Frame();
    EXPECT_EQ(host.menus.size(), 2u);
    EXPECT_EQ(parent->name, "gone");

    // The maker and its remaining submenu go in one frame, the maker first: the submenu's OnDestroy finds no
    // maker rather than a freed one, and a submenu made before the maker went loses its link too.
    parent->name.clear();
    CGuiMenu* survivor = parent->CreateSubmenu("child.sc");
    survivor->Init();
    other->Delete();
    parent->Delete();
    Frame();
    ASSERT_EQ(host.menus.size(), 1u);
    EXPECT_EQ(host.menus[0].get(), survivor);
    EXPECT_EQ(survivor->uberMenu, nullptr);
}

// A script may point a submenu's uberMenu anywhere: the maker's lists still follow who made the submenu, so
// neither the submenu's end nor its maker's leaves the other a freed menu.
TEST_F(GuiFrame, ASubmenuPointedElsewhereStillLeavesItsMaker) {
    CGuiMenu* parent = Open("parent.sc");
    CGuiMenu* other = Open("other.sc");
    Write("child.sc", kFrameScript);
    CGuiMenu* child = parent->CreateSubmenu("child.sc");
    child->Init();
    child->uberMenu = other;
    child->Delete();
    EXPECT_TRUE(parent->submenus.empty()) << "it leaves its maker at Delete, not only at its frame end";
    Frame();
    EXPECT_TRUE(parent->submenus.empty());

    CGuiMenu* kept = parent->CreateSubmenu("child.sc");
    kept->Init();
    kept->uberMenu = other;
    parent->Delete();
    Frame();
    EXPECT_EQ(kept->uberMenu, other);
    kept->Delete();
    other->Delete();
    Frame();
    EXPECT_TRUE(host.menus.empty());
}

// Every menu of this script deletes itself in its Init and, as it goes, opens the next one: a chain that a
// frame must not follow to its end. Each frame's end destroys the menu it began with; the one opened meanwhile
// waits, so the chain moves on one menu a frame, and shutdown's passes end it.
TEST_F(GuiFrame, AMenuOpenedAsOneIsDestroyedWaitsForTheNextFrame) {
    CGuiCreator gui;
    Write("chain.sc",
          "CGuiMenu this;\n"
          "CGuiCreator gui;\n"
          "void Init() { this.Delete(); }\n"
          "void OnDestroy() { CGuiMenu next = gui.CreateMenu(\"chain.sc\"); next.Init(); }\n");
    scripts->Get("chain.sc")->SetGlobalObject("gui", &gui);  // every menu's copy of the script starts with it
    const std::int32_t first = CGuiMenu::nextCreationIndex;
    (new CGuiMenu("chain.sc"))->Init();

    for (int frame = 1; frame <= 3; ++frame) {
        Frame();
        EXPECT_EQ(CGuiMenu::nextCreationIndex, first + 1 + frame);
        ASSERT_EQ(host.menus.size(), 1u);
        EXPECT_TRUE(host.menus[0]->deleted);
        EXPECT_EQ(host.menus[0]->creationIndex, first + frame);
    }
    DestroyGuiMenus(host.menus);
    EXPECT_TRUE(host.menus.empty());
}

TEST_F(GuiFrame, TheFrameEndRebuildsTheLeavesAndFocusesTheFirstQuietly) {
    CGuiMenu* menu = Open("menu.sc");
    CGuiObject* first = menu->focusedObject;
    CGuiButton* added = AddButton(menu, 0, 50, 10, 10, 2);
    first->DeleteGuiObject();
    Frame();
    EXPECT_EQ(menu->focusableLeaves, std::vector<CGuiObject*>{static_cast<CGuiObject*>(added)});
    EXPECT_EQ(menu->focusedObject, static_cast<CGuiObject*>(added));
    EXPECT_EQ(Global(menu), "");
}

TEST_F(GuiFrame, HudLessDrawsOnlyModalMenus) {
    CGuiMenu* modal = Open("modal.sc");
    CGuiMenu* hud = Open("hud.sc");
    hud->modal = false;
    for (CGuiMenu* m : {modal, hud}) {
        m->SetSizeInPixels(1280, 720);
        m->color = 0x80FFFFFFu;
    }
    Record();
    RenderGuiMenus();
    EXPECT_EQ(sink.Fills().size(), 2u);
    sink.Clear();
    host.hudLess = true;
    RenderGuiMenus();
    ASSERT_EQ(sink.Fills().size(), 1u);
    EXPECT_FLOAT_EQ(sink.Fills()[0]->right - sink.Fills()[0]->left, 1280);
}

}  // namespace
}  // namespace guitest
