// The GUI creator: the elements it makes and the frosted panels' material it holds, through the real material
// and shader services.

#include "gui/GuiCreator.h"

#include <gtest/gtest.h>

#include "GuiFixture.h"
#include "gui/GuiMenu.h"
#include "gui/GuiRadar.h"
#include "gui/GuiValueControls.h"
#include "render/MaterialManager.h"
#include "render/ShadeCreator.h"
#include "render/Shaders.h"
#include "text/StringWrap.h"

namespace guitest {
namespace {

using GuiCreatorTest = GuiTest;

// With no panel material files in the data folder, the creator has no panel material and the
// global lookup returns 0, but every factory still returns an element.
TEST_F(GuiCreatorTest, WithoutThePanelMaterialEveryElementIsMade) {
    CGuiCreator gui;
    EXPECT_FALSE(gui.HasPanelMaterial());
    EXPECT_EQ(GuiPanelMaterial(), 0u);

    std::unique_ptr<CGuiMenu> menu(gui.CreateMenu("menuMain.sc"));
    EXPECT_EQ(menu->scriptName, "menuMain.sc");
    // A menu reports itself as its own menu.
    EXPECT_EQ(menu->GetMenu(), menu.get());
    std::unique_ptr<CGuiMenu> next(gui.CreateMenu(""));
    // Each menu made gets the next creation index and the next menu ID.
    EXPECT_EQ(next->creationIndex, menu->creationIndex + 1);
    EXPECT_EQ(next->menuID, menu->menuID + 1);

    std::unique_ptr<CGuiButton> button(gui.CreateButton());
    // Buttons are sized in pixels, while texts and frames are sized as fractions of the screen.
    EXPECT_TRUE(button->sizeInPixels);
    EXPECT_EQ(button->color, 0xFFFFFFFFu);
    EXPECT_EQ(button->blurColor, 0xFF000000u);
    EXPECT_EQ(button->verticalAlign, 4);
    EXPECT_EQ(button->horizontalAlign, 32);

    std::unique_ptr<CGuiText> text(gui.CreateText(CStringWrap::Create(u"Title")));
    EXPECT_FALSE(text->sizeInPixels);
    EXPECT_EQ(text->borderColor, 0u);
    // Made with no size yet, the text is wrapped to a width of 0 until it is sized and drawn.
    EXPECT_EQ(text->textSource->text, u"Title");
    // A width of 0.5 of the 1280-pixel screen comes to 640 pixels.
    text->SetSize(0.5f, 0.1f);
    EXPECT_EQ(text->GetSizeXInPixels(), 640);

    std::unique_ptr<CGuiObject> frame(gui.CreateFrame());
    EXPECT_FALSE(frame->sizeInPixels);
    EXPECT_EQ(frame->userData, -1);
    EXPECT_EQ(frame->fadeSpeed, 2.0f);
    EXPECT_EQ(frame->disabledColor, 0xFFA0A0A0u);

    std::unique_ptr<CGuiProgressBar> bar(gui.CreateProgressBar());
    EXPECT_EQ(bar->progress, 0);
    EXPECT_EQ(bar->direction, CGuiProgressBar::kRight);
    EXPECT_FALSE(bar->canGetFocus);

    std::unique_ptr<CGuiCheckbox> box(gui.CreateCheckbox());
    EXPECT_EQ(box->boxSize, 20);
    EXPECT_FALSE(box->checked);

    std::unique_ptr<CGuiSelector> selector(gui.CreateSelector());
    EXPECT_EQ(selector->labelWidth, 200);
    std::unique_ptr<CGuiSlider> slider(gui.CreateSlider());
    EXPECT_EQ(slider->stepCount, 10);
    EXPECT_EQ(slider->maxValue, 100);
    std::unique_ptr<CGuiRadar> radar(gui.CreateRadar());
    EXPECT_NE(radar, nullptr);
}

TEST_F(GuiCreatorTest, PanelMaterialIsRegisteredAndGivenBack) {
    Write("default0.mtl", "");
    Write("mydloWindow.mtl", "shader = \"frosted\"\n");
    Write("frosted.fx", "float4 vsMain() : POSITION { return 0; }\nfloat4 psMain() : COLOR { return 0; }\n");
    // The engine is rebuilt only after the material and shader files exist and with the real shade
    // creator, so the creator made next can load the panel material.
    engine.reset();
    shadeCreator = new CRkShadeCreator;
    engine = std::make_unique<CEngine3D>(loader.get(), device, d3d);
    ASSERT_NE(gMaterialManager, nullptr);
    std::uint32_t material = 0;
    {
        CGuiCreator gui;
        ASSERT_TRUE(gui.HasPanelMaterial());
        material = gui.panelMaterial;
        ASSERT_NE(material, 0u);
        EXPECT_EQ(GuiPanelMaterial(), material);
        EXPECT_EQ(GuiPanelShader(), gui.panelShader);
        const CMaterial* m = gMaterialManager->Get(material);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->name, "mydloWindow");
        // The material keeps its name as written, but its script name is in lower case.
        EXPECT_EQ(m->scriptName, "mydlowindow.mtl");
        auto* shader =
            dynamic_cast<CRkShader*>(gMaterialManager->shaders->Get(static_cast<std::uint32_t>(gui.panelShader)));
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(shader->GetName(), "frosted");

        // A panel drawn now applies that material.
        WriteImage("frost", 16, 16);
        WriteImage("rim", 8, 8);
        auto* frame = gui.CreateFrame();
        frame->SetSizeInPixels(64, 64);
        frame->SetMydloTextures("frost", "rim", "rim", 4, 4);
        std::unique_ptr<CGuiMenu> menu(gui.CreateMenu(""));
        menu->AddChild(frame);
        // The log is cleared so that only this draw's device calls are counted.
        control->ClearLog();
        CGuiObject::RenderTree(menu.get());
        // The frame is drawn as one indexed draw, with the panel material current.
        EXPECT_EQ(Calls(D3DCall::DrawIndexedPrimitiveUP).size(), 1u);
        EXPECT_EQ(gMaterialManager->currentMaterial, static_cast<std::int32_t>(material));
    }
    // The creator's reference was the only one: the material is gone and the panels draw without one.
    EXPECT_EQ(gMaterialManager->Get(material), nullptr);
    // With the material gone, the global lookup returns 0 again.
    EXPECT_EQ(GuiPanelMaterial(), 0u);
}

}  // namespace
}  // namespace guitest
