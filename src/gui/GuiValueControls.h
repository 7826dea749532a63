#pragma once

// The value controls and the radar element, as far as the GUI creator makes them: their fields and
// defaults. Their own members, input and drawing build on these classes.

#include <cstdint>
#include <string>
#include <vector>

#include "gui/GuiControls.h"

class CGuiSelector : public CGuiButton {
    OSSEL_SCRIPT_CLASS(CGuiSelector)

public:
    CGuiSelector();
    ~CGuiSelector() override;

    struct TItem {
        std::u16string text;
        bool enabled = true;
        std::int32_t data = 0;
    };

    std::int32_t moveDirection = 0;
    std::int32_t hoverArrow = 0;
    std::vector<TItem> items;
    std::int32_t activeIndex = 0;
    std::int32_t sideInset = 0;
    CGuiTexture labelWhiteTexture, labelBlackTexture, labelGrayTexture;
    std::u16string labelText;
    CStringWrap* labelSource = nullptr;  // owned: ended with CStringWrap::Destroy
    std::int32_t labelWidth = 200;
};

class CGuiSlider : public CGuiButton {
    OSSEL_SCRIPT_CLASS(CGuiSlider)

public:
    CGuiSlider();

    std::int32_t hoverArrow = 0;
    std::int32_t stepCount = 10;
    std::int32_t activeStep = 0;
    float minValue = 0, maxValue = 100;
    CGuiTexture sliderAtlasTexture, labelWhiteTexture, labelBlackTexture, labelGrayTexture;
    std::int32_t labelWidth = 200;
};

class CGuiRadar : public CGuiObject {
    OSSEL_SCRIPT_CLASS(CGuiRadar)
};
