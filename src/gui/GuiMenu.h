#pragma once

// CGuiMenu: one screen of the GUI (a main menu, a pause screen, a HUD panel, a submenu), the root of a
// CGuiObject tree driven by its own instance of a menu script. The menu owns the tree, the focus, the input
// handling with key repeat, mouse focusing and the default UI cues; the script decides what happens,
// through events the menu calls by name. A menu joins the application's menu list when it is initialised,
// is ticked and drawn by the application's GUI phase (GuiFrame.h) and is destroyed at the end of the frame
// in which its Delete ran.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/GuiObject.h"
#include "input/GameInput.h"
#include "ossel/Args.h"
#include "ossel/HandleLink.h"
#include "ossel/ScriptOwner.h"
#include "ossel/Types.h"

class CLocatedNamedObject;

namespace ossel {
class CScript;
}

// Ends a script instance the menu owns.
struct TMenuScriptDeleter {
    void operator()(ossel::CScript* script) const;
};

class CGuiMenu : public CGuiObject, public ossel::CScriptOwner {
    OSSEL_SCRIPT_CLASS(CGuiMenu)

public:
    // The directions of the menu input and of MoveFocus.
    enum : std::int32_t { kNone = MENU_NONE, kUp = MENU_UP, kRight = MENU_RIGHT, kDown = MENU_DOWN, kLeft = MENU_LEFT };
    // The game-input actions the menus read.
    static constexpr int kActionConfirm = ACTION_OK;
    static constexpr int kActionBack = ACTION_CANCEL;
    // The userData of an element whose confirm means back.
    static constexpr std::int32_t kBackUserData = 902;

    // An empty name makes a menu without a script (the loading screens). Otherwise the menu's script is a
    // clone of the host's script of that name, or of "480p_" + name when the window is low-resolution and
    // the file table holds that file. A missing script throws (the host's error) before the menu exists.
    explicit CGuiMenu(std::string scriptFileName = {});
    // OnDestroy, then the script instance, then the tree. Submenus stay (they lose their uberMenu); the
    // menu leaves its uberMenu's submenus.
    ~CGuiMenu() override;

    bool IsMenu() const override { return true; }
    // True once the destruction has begun (its OnDestroy runs or has run) and while its free waits for a call
    // on the menu to return: nothing may list or delete the menu then, and its script has had its last event.
    // Every event, the sound events and the default cues included, goes through this one test, so that a
    // native member that raises several in sequence sends none after one that began the menu's end. A menu
    // that is only deleted (Delete) lives to the frame's end: the tick's own stops decide what it still gets.
    bool Destroying() const { return destroying_; }
    // Ends a menu that no list owns any more: its OnDestroy runs at once. While a call runs on it (an event
    // of its script, or Init, Tick, MoveFocus or Delete around one), which goes on with the menu afterwards,
    // only the free waits: the outermost of those calls frees it as it returns.
    static void Destroy(CGuiMenu* menu);
    // The machine's runs of the menu's script (ossel::CScriptOwner); the native calls above hold the menu
    // the same way.
    void StartOfRun() override { ++calls_; }
    void EndOfRun() noexcept override;
    // A menu that no list holds (never initialised, or a list's but taken out) is the script's: destroyed
    // here. One being destroyed is refused with a report: its OnDestroy would run again inside itself.
    void DeleteByScript() override;
    void Tick() override;
    // Sets the script's `this`, runs Init, collects the focusable leaves, records the launching script while
    // the game is paused, joins the application's menu list, runs PostInit and OnItemFocus.
    virtual void Init();
    // OnDelete, then marked deleted; it leaves its uberMenu's submenus. Nothing when already deleted.
    void Delete();

    CGuiMenu* CreateSubmenu(const std::string& name);
    bool HasSubmenu();
    void DeleteSubmenus();

    // Rebuilds the focusable leaves; the first gets the focus when nothing has it (no event).
    void InitFocusableLeaves();
    // Rebuilds them and gives the focus to the first even when another had it (no event).
    void UpdateButtons();
    std::int32_t GetFocusableItemsCount();
    std::int32_t GetFocusedItemIndex();
    // The index-th leaf not marked deleted takes the focus, with OnItemFocus; nothing past them.
    void SetFocusedItemByIndex(std::int32_t index);
    // Moves the focus to the nearest leaf in the direction (0 up, 1 right, 2 down, 3 left), else wraps to
    // the farthest one on the other side; both within a 20-pixel band. Nothing without a focused element.
    void MoveFocus(std::int32_t direction);

    std::int32_t GetXCoordInPixels(float x);
    std::int32_t GetYCoordInPixels(float y);

    // Calls a function of the menu's own script by name (args[0]) with the remaining arguments; the result,
    // or -1, -1.0, "" or null when the call fails.
    std::int32_t ScriptFuncInt(int count, const intptr_t* args, ossel::CType* const* types);
    float ScriptFuncFloat(int count, const intptr_t* args, ossel::CType* const* types);
    std::string ScriptFuncString(int count, const intptr_t* args, ossel::CType* const* types);
    CLocatedNamedObject* ScriptFuncLNO(int count, const intptr_t* args, ossel::CType* const* types);
    // The int function `name` of the launching script, without arguments; -1 when it is missing or when
    // there is no launching script (a failed check).
    std::int32_t CallLaunchScriptFunction(const std::string& name);
    void SetPrimaryController() {}
    void SetPrimaryControllerX() {}

    // True when the mouse (this frame's, or the previous frame's) lies strictly inside the element.
    bool IsMouseOver(CGuiObject* element, bool previousFrame);

    // Calls the event of the menu's script by its exact name; false when the script lacks it or the menu is
    // being destroyed.
    bool CallEvent(const char* name, const ossel::CArgs& args = ossel::NoArgs);
    // Calls a bool function without arguments; false and `result` untouched when it is missing, is not
    // declared bool or the menu is being destroyed.
    bool CallBoolEvent(const char* name, bool& result);
    // The default cue, while playDefaultSounds is set and the menu is not being destroyed.
    void PlayDefaultCue(const char* cue);

    // Drops every reference to the element from the focus and the focusable leaves.
    void ForgetElement(const CGuiObject* element);
    // Rebuilds the focusable leaves in tree order (leaves with canGetFocus, hidden ones included).
    void CollectFocusableLeaves();
    void CollectFocusableLeaves(CGuiObject* element);

    CGuiObject* GetFocusedObject() const { return focusedObject; }
    void SetFocusedObject(CGuiObject* element) { focusedObject = element; }
    ossel::CScript* GetScript() const { return script.get(); }

    // Fields added to those of CGuiObject.
    bool needsTheGamePausedIfItHasInput = true;
    float highlight = 0;
    std::int32_t menuID;
    // Scripts may write both with any element or menu, in this tree or not: they read null once it is gone.
    ossel::CHandleLink<CGuiObject> focusedObject;
    ossel::CHandleLink<CGuiMenu> uberMenu;
    std::string scriptName;
    std::unique_ptr<ossel::CScript, TMenuScriptDeleter> script;
    ossel::CScript* launchScript = nullptr;  // not owned; used only while the machine still runs it
    bool modal = true;
    bool topModal = false;
    std::int32_t creationIndex;
    bool rightStickControl = false;
    std::int32_t lastDirection = -1;
    float repeatInterval = 0.15f;
    float repeatDelay = 0.3f;
    bool playDefaultSounds = true;
    bool scriptInputOnly = false;
    bool autoDisableScriptInputIfNoInput = false;
    std::int32_t checkPlayerInputFrom = 0;
    std::int8_t controllerLastPressedOK = 0;
    std::int8_t controllerLastPressedCancel = 0;
    std::vector<CGuiMenu*> submenus;  // not owned
    double inputDelayLeft = 0.5;
    bool delayedInput = false;
    bool firstTick = true;
    std::vector<CGuiObject*> focusableLeaves;  // not owned; in tree order

    // The running numbers that menuID and creationIndex take.
    static std::int32_t nextMenuID;
    static std::int32_t nextCreationIndex;

private:
    // The input of one tick, as the devices gave it.
    struct TMenuInput {
        std::int32_t direction = kNone;
        bool confirm = false;
        bool back = false;
    };
    TMenuInput ReadInput();
    // Key repeat: drops the direction between repeats.
    std::int32_t Repeat(std::int32_t direction, double dt);
    // Moves the focused selector or slider; true when the click on one of its arrows was used.
    bool MoveValueControl(std::int32_t direction);
    void FocusByMouse();
    // The event with the focused element, then the sound event or the default cue.
    void PlaySound(const char* event, const char* cue);
    CGuiObject* FirstLeafUnderMouse();

    // Deleted submenus that still name this menu as their maker until they are destroyed.
    std::vector<CGuiMenu*> deletedSubmenus_;
    // The menu whose submenus (or deletedSubmenus_) list this one, set by CreateSubmenu. Apart from
    // uberMenu, which scripts may point anywhere: the lists must follow who really holds the menu.
    CGuiMenu* maker_ = nullptr;
    // The maker is being destroyed: the menu leaves it (and loses it as uberMenu when it still names it).
    void ForgetMaker();
    // Runs OnDestroy once and marks the menu being destroyed; its script stays until the free.
    void EndScript();
    // An event without the test of Destroying (OnDestroy).
    bool RunEvent(const char* name, const ossel::CArgs& args);
    bool destroying_ = false;
    // Calls running on the menu, and whether a Destroy came during one of them.
    std::int32_t calls_ = 0;
    bool destroyAfterCalls_ = false;
};
