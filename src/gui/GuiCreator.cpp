/*
 * Makes the GUI's elements and menus for scripts and owns the frosted-panel material. The
 * constructor loads the "mydloWindow" material and its shader only when the material file and the
 * material manager exist, and hands both to the panel drawing. The destructor releases them only
 * when that load happened, and unhooks the panel drawing only if it still uses this material. The
 * factory methods return new elements with a few defaults set.
 */
#include "gui/GuiCreator.h"

#include "core/DirLoader.h"
#include "gui/GuiMenu.h"
#include "gui/GuiRenderCommands.h"
#include "gui/GuiRadar.h"
#include "gui/GuiValueControls.h"
#include "render/MaterialManager.h"
#include "render/Shaders.h"
#include "render/TextureManager.h"
#include "scene/EngInterface.h"

CGuiCreator::CGuiCreator() {
    // The engine's directory loader is preferred; the texture loader is the fallback.
    CDirLoader* loader = ei.dirLoader ? ei.dirLoader : TextureDirLoader();
    // Any missing piece returns with hasPanelMaterial_ still false, so the destructor releases
    // nothing.
    if (!loader || !loader->FindFile("mydloWindow.mtl").Valid() || !gMaterialManager) return;
    auto* material = new CMaterial;
    material->SetScript("mydloWindow.mtl");
    material->name = "mydloWindow";
    std::string shaderName;
    material->GetShaderName(shaderName);
    const auto* defines = material->GetShaderDefines();
    // The shader is asked for while the material still exists: AddMaterial may delete it in favour of an
    // equal one.
    if (gMaterialManager->shaders) panelShader = gMaterialManager->shaders->GetShader(shaderName, 0, defines);
    panelMaterial = gMaterialManager->AddMaterial(material);
    hasPanelMaterial_ = true;
    SetGuiPanelMaterial(panelMaterial, panelShader);
}

CGuiCreator::~CGuiCreator() {
    if (!hasPanelMaterial_) return;
    // The panel drawing is cleared only if nobody has installed another material since.
    if (GuiPanelMaterial() == panelMaterial) SetGuiPanelMaterial(0, 0);
    if (gMaterialManager) {
        if (gMaterialManager->shaders) {
            std::uint32_t shader = static_cast<std::uint32_t>(panelShader);
            gMaterialManager->shaders->Release(shader);
        }
        gMaterialManager->Release(panelMaterial);
    }
}

CGuiMenu* CGuiCreator::CreateMenu(const std::string& name) { return new CGuiMenu(name); }

CGuiButton* CGuiCreator::CreateButton() { return new CGuiButton; }

CGuiText* CGuiCreator::CreateText(CStringWrap* text) { return NewText(text); }

CGuiText* CGuiCreator::NewText(CStringWrap* text) {
    auto* element = new CGuiText;
    // Texts are sized in screen fractions, unlike buttons, and drawn with no border.
    element->sizeInPixels = false;
    element->borderColor = 0;
    element->SetText(text);
    return element;
}

CGuiObject* CGuiCreator::CreateFrame() { return NewFrame(); }

CGuiObject* CGuiCreator::NewFrame() { return new CGuiObject; }

CGuiRadar* CGuiCreator::CreateRadar() { return new CGuiRadar; }

CGuiProgressBar* CGuiCreator::CreateProgressBar() {
    auto* bar = new CGuiProgressBar;
    bar->progress = 0;
    bar->direction = CGuiProgressBar::kRight;
    // A progress bar is created unable to take focus.
    bar->canGetFocus = false;
    return bar;
}

CGuiCheckbox* CGuiCreator::CreateCheckbox() {
    auto* box = new CGuiCheckbox;
    box->boxSize = 20;
    box->checked = false;
    return box;
}

CGuiSelector* CGuiCreator::CreateSelector() { return new CGuiSelector; }

CGuiSlider* CGuiCreator::CreateSlider() { return new CGuiSlider; }
