#pragma once

// CGuiCreator: the scripts' factory of GUI elements and menus (the script global `gui`) and the owner of the
// material that frosted panels are drawn with. The application makes one at start-up and keeps it.

#include <cstdint>
#include <string>

#include "ossel/ScriptableClass.h"

class CGuiMenu;
class CGuiButton;
class CGuiText;
class CGuiObject;
class CGuiRadar;
class CGuiProgressBar;
class CGuiCheckbox;
class CGuiSelector;
class CGuiSlider;
class CStringWrap;

class CGuiCreator : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CGuiCreator)

public:
    // Finds "mydloWindow.mtl"; when it is there, registers the material "mydloWindow" with that script and
    // gets its shader, and hands both to the frosted-panel drawing.
    CGuiCreator();
    // Gives back the shader, then the material.
    ~CGuiCreator() override;
    CGuiCreator(const CGuiCreator&) = delete;
    CGuiCreator& operator=(const CGuiCreator&) = delete;

    // Each returns a new element that belongs to nobody until it is added to a tree.
    CGuiMenu* CreateMenu(const std::string& name);
    CGuiButton* CreateButton();
    // The text's size is in screen fractions; it keeps `text` (as SetText).
    CGuiText* CreateText(CStringWrap* text);
    CGuiObject* CreateFrame();
    CGuiRadar* CreateRadar();
    CGuiProgressBar* CreateProgressBar();
    CGuiCheckbox* CreateCheckbox();
    CGuiSelector* CreateSelector();
    CGuiSlider* CreateSlider();

    // The bodies of CreateText and CreateFrame, for native screens that have no creator at hand.
    static CGuiText* NewText(CStringWrap* text);
    static CGuiObject* NewFrame();

    bool HasPanelMaterial() const { return hasPanelMaterial_; }
    std::uint32_t panelMaterial = 0;
    std::int32_t panelShader = 0;

private:
    bool hasPanelMaterial_ = false;
};
