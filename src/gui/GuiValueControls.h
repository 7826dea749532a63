#pragma once

// The value controls of the menus and the radar element. A selector shows one item of a list of texts
// and steps through it with left and right (and a click on its arrows); a slider shows a bar of a number
// of steps over a value range. The menu moves both with the direction input and the mouse; they tell the
// menu script about changes with SelectorChanged and SliderChanged.

#include <cstdint>
#include <string>
#include <vector>

#include "gui/GuiControls.h"

class CGuiSelector : public CGuiButton {
    OSSEL_SCRIPT_CLASS(CGuiSelector)

public:
    CGuiSelector();
    ~CGuiSelector() override;

    void Render() override;

    struct TItem {
        std::u16string text;
        bool enabled = true;
        std::int32_t data = 0;
    };

    // Each appends an item with the text object's text, shows that text and advances the active index by
    // one (so after n additions to an empty selector it stands at n, one past the last item, until the
    // active item is set); the text object is ended. One that another holder has is shown too, and stays
    // that holder's (its end is refused with a report).
    void AddItem(CStringWrap* text);
    void AddItemWithData(CStringWrap* text, std::int32_t data);
    void AddItemDisabled(CStringWrap* text);
    std::int32_t GetItemsCount();
    // A bad index fails a check and gives 0 or changes nothing.
    std::int32_t GetItemData(std::int32_t index);
    void SetItemEnabled(std::int32_t index, bool enabled);
    void RemoveAllItems();
    std::int32_t GetActiveItem();
    // The active item's text (each character's low 8 bits) and its flag; "" and false while the active
    // index lies outside the list.
    std::string GetActiveString();
    bool IsActiveItemEnabled();
    // An index outside the list is reported through the host's ErrorTrivial and replaced by 0. The item is
    // shown and the menu script's SelectorChanged runs (while the menu is enabled); a selector without items
    // shows nothing and raises nothing. moveDirection is 0 afterwards.
    void SetActiveItem(std::int32_t index);
    // Next or previous item, wrapping; moveDirection is 1 or -1 while SelectorChanged runs. The new index.
    std::int32_t MoveRight();
    std::int32_t MoveLeft();
    // Takes the text object over (ending the one held before); an empty text draws no label. One that
    // another holder has is refused with a report and changes nothing.
    void SetLabel(CStringWrap* text);
    void SetLabelWidth(std::int32_t width) { labelWidth = width; }
    void SetPadding(std::int32_t padding) { sideInset = padding; }

    // The arrow under the mouse this frame (-1 left, 1 right, 0 none); 0 unless the selector has its menu's
    // focus. Stored in hoverArrow.
    std::int32_t UpdateHover();
    bool HasActiveItem() const { return activeIndex >= 0 && static_cast<std::size_t>(activeIndex) < items.size(); }

    std::int32_t moveDirection = 0;
    std::int32_t hoverArrow = 0;
    std::vector<TItem> items;
    std::int32_t activeIndex = 0;
    std::int32_t sideInset = 0;
    CGuiTexture labelWhiteTexture, labelBlackTexture, labelGrayTexture;
    std::u16string labelText;
    CStringWrap* labelSource = nullptr;  // taken over (CStringWrap::TakeOver), ended with EndOwned
    std::int32_t labelWidth = 200;

private:
    void AppendItem(CStringWrap* text, bool enabled, std::int32_t data);
    // SetActiveItem; false when SelectorChanged deleted the selector (then nothing of it may be read).
    bool Activate(std::int32_t index);
    bool ValidIndex(std::int32_t index) const { return index >= 0 && static_cast<std::size_t>(index) < items.size(); }
};

class CGuiSlider : public CGuiButton {
    OSSEL_SCRIPT_CLASS(CGuiSlider)

public:
    CGuiSlider();

    void Render() override;

    // One step up (not past stepCount) or down (not below 0); the menu script's SliderChanged runs either
    // way, also when the step stayed.
    void StepUp();
    void StepDown();
    void SetRange(float min, float max) {
        minValue = min;
        maxValue = max;
    }
    // minValue + activeStep / stepCount * (maxValue - minValue); minValue while there are no steps.
    float GetCurrentValue();
    void SetLabelWidth(std::int32_t width) { labelWidth = width; }

    // As the selector's, over the slider's own arrow band.
    std::int32_t UpdateHover();

    std::int32_t hoverArrow = 0;
    std::int32_t stepCount = 10;
    std::int32_t activeStep = 0;
    float minValue = 0, maxValue = 100;
    CGuiTexture sliderAtlasTexture, labelWhiteTexture, labelBlackTexture, labelGrayTexture;
    std::int32_t labelWidth = 200;
};
