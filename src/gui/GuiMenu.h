#pragma once

// CGuiMenu: one screen of the GUI, the root of a CGuiObject tree, with the focus of its tree and the
// brightness flash of its highlight elements. Its script instance, tick, input and script members build on
// this; the fields they use stand here with their defaults.

#include <cstdint>
#include <string>
#include <vector>

#include "gui/GuiObject.h"

class CGuiMenu : public CGuiObject {
    OSSEL_SCRIPT_CLASS(CGuiMenu)

public:
    explicit CGuiMenu(std::string scriptFileName = {});
    // Destroys the tree while the menu's own members still stand (the elements forget themselves in it).
    ~CGuiMenu() override;

    bool IsMenu() const override { return true; }

    // Drops every reference to the element from the focus and the focusable leaves.
    void ForgetElement(const CGuiObject* element);
    // Rebuilds the focusable leaves in tree order (leaves with canGetFocus, hidden ones included).
    void CollectFocusableLeaves();
    void CollectFocusableLeaves(CGuiObject* element);

    CGuiObject* GetFocusedObject() const { return focusedObject; }
    void SetFocusedObject(CGuiObject* element) { focusedObject = element; }

    // Fields added to those of CGuiObject.
    bool needsTheGamePausedIfItHasInput = true;
    float highlight = 0;
    std::int32_t menuID;
    CGuiObject* focusedObject = nullptr;
    CGuiMenu* uberMenu = nullptr;
    std::string scriptName;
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
};
