/*
 * Implements two value controls, a selector that cycles through text items and a slider that steps
 * a value between a minimum and a maximum. Both draw by queueing GUI render commands on every
 * Render call, in a fixed order: an optional label (a state-coloured middle texture, two atlas
 * caps and the label text), then a left and a right arrow, then the selector's active item text or
 * the slider's track and fill. A state of disabled, normal or focused chooses texels and colours
 * from the tables below. UpdateHover runs first in Render and decides from the host's mouse
 * position which arrow is tinted. Changes are reported to the owning menu as "SelectorChanged" or
 * "SliderChanged" events.
 */
#include "gui/GuiValueControls.h"

#include <array>

#include "core/Check.h"
#include "gui/GuiArgs.h"
#include "gui/GuiHost.h"
#include "gui/GuiMenu.h"
#include "gui/GuiRenderCommands.h"
#include "ossel/HandleLink.h"
#include "ossel/VirtualMachine.h"
#include "text/StringWrap.h"

namespace {

// What the label and arrow drawing of a value control takes from its state.
struct TLabelState {
    // middle indexes the middles array that Render builds in the order white, black, gray, so the
    // three entries must follow that order.
    int middle;  // 0 white, 1 black, 2 gray
    float leftCapX, rightCapX;
    std::uint32_t textColour;
};

enum : int { kStateDisabled = 0, kStateNormal = 1, kStateFocused = 2 };

// Indexed by the kState values, so the rows must keep the order disabled, normal, focused. Each
// row holds the atlas column of the left and right caps and the label text colour.
constexpr std::array<TLabelState, 3> kLabelStates{{
    {1, 266, 290, 0x80000000u},  // disabled: black middle
    {2, 315, 339, 0x80FFFFFFu},  // normal: gray middle
    {0, 217, 241, 0xB2000000u},  // focused: white middle
}};
// The atlas row of both label caps; it is the same in every state.
constexpr float kCapY = 1;

// Disabled takes precedence over focus, and an element that cannot get focus always counts as
// normal.
int ControlState(const CGuiButton& control) {
    if (!control.enabled) return kStateDisabled;
    if (control.canGetFocus && control.IsFocused()) return kStateFocused;
    return kStateNormal;
}

// Lowers only the blue channel, to 70 percent. For example, white (1, 1, 1) becomes (1, 1, 0.7), a
// yellowish tint for the arrow under the mouse.
TGuiColor HoverColour(TGuiColor colour) {
    colour.b *= 0.7f;
    return colour;
}

// With no host this returns (-1, -1), so any band whose top is at 0 or more reports no arrow.
TGuiPoint MouseNow() {
    IGuiHost* host = GuiHost();
    return host ? host->GetMousePosition(false) : TGuiPoint{-1, -1};
}

// The arrow band of a value control: -1 over the left arrow, 1 over the right one, 0 elsewhere.
std::int32_t ArrowUnderMouse(std::int32_t x, std::int32_t w, std::int32_t bandTop, std::int32_t bandBottom,
                             std::int32_t arrowWidth) {
    const TGuiPoint mouse = MouseNow();
    // All bounds are inclusive. With x 100, w 300 and arrowWidth 32, the left arrow covers 100 to
    // 132 and the right one 368 to 400. If the two overlap, the left arrow is tested first and
    // wins.
    if (mouse.y < bandTop || mouse.y > bandBottom) return 0;
    if (x <= mouse.x && mouse.x <= x + arrowWidth) return -1;
    if (x + w - arrowWidth <= mouse.x && mouse.x <= x + w) return 1;
    return 0;
}

// The label background (middle and two caps) and the label text of a value control.
void DrawLabel(const CGuiButton& control, int state, const CGuiTexture* middles[3], float lx, float y,
               std::int32_t labelWidth, std::uint32_t colour) {
    // state must be 0, 1 or 2, which ControlState guarantees.
    const TLabelState& s = kLabelStates[static_cast<std::size_t>(state)];
    const bool multiply = control.multiplyByBackgroundTexture;
    const float width = static_cast<float>(labelWidth);
    // The middle texture is stretched over labelWidth by 32 pixels. The 23-pixel caps are cut one
    // to one from the atlas and sit just outside it: the left cap ends at lx and the right cap
    // starts at lx + width.
    QueueGuiTexturedRectangle(middles[s.middle]->get(), lx, y + 4, width, 32, colour, 0, 0, false, multiply, 0);
    QueueGuiTexturedRectangle(control.atlasTexture.get(), lx - 23, y + 4, 23, 32, colour, s.leftCapX, kCapY, true,
                              multiply, 0);
    QueueGuiTexturedRectangle(control.atlasTexture.get(), lx + width, y + 4, 23, 32, colour, s.rightCapX, kCapY, true,
                              multiply, 0);
}

}  // namespace

// ---- selector ---------------------------------------------------------------------------------------------

CGuiSelector::CGuiSelector() {
    // The loads are optional, so a missing file stays quiet and get() then yields null.
    labelWhiteTexture.Load("menu_label_center_white_medium", true);
    labelBlackTexture.Load("menu_label_center_black_medium", true);
    labelGrayTexture.Load("menu_label_center_gray_medium", true);
}

CGuiSelector::~CGuiSelector() {
    // Ends the label wrapper that SetLabel took over; nulling the pointer keeps a second end from
    // reaching it.
    CStringWrap::EndOwned(labelSource);
    labelSource = nullptr;
}

void CGuiSelector::AppendItem(CStringWrap* source, bool itemEnabled, std::int32_t data) {
    // The item copies the text and the wrapper ends; one another holder has is shown all the same, and
    // its end, refused with a report, stays with that holder.
    TItem item;
    if (source) item.text = source->text;
    item.enabled = itemEnabled;
    item.data = data;
    // The shown text follows the newest item. Each addition also increments activeIndex, so after
    // RemoveAllItems and three additions it is 3, one past the last item.
    text = item.text;
    items.push_back(std::move(item));
    ++activeIndex;
    CStringWrap::Destroy(source);
}

void CGuiSelector::AddItem(CStringWrap* source) { AppendItem(source, true, 0); }
void CGuiSelector::AddItemWithData(CStringWrap* source, std::int32_t data) { AppendItem(source, true, data); }
void CGuiSelector::AddItemDisabled(CStringWrap* source) { AppendItem(source, false, 0); }

std::int32_t CGuiSelector::GetItemsCount() { return static_cast<std::int32_t>(items.size()); }

std::int32_t CGuiSelector::GetItemData(std::int32_t index) {
    // An invalid index is reported and answered with 0, which cannot be told apart from data 0.
    if (!SOFT_CHECK(REPORT_TRIVIAL, ValidIndex(index)).Ok()) return 0;
    return items[static_cast<std::size_t>(index)].data;
}

void CGuiSelector::SetItemEnabled(std::int32_t index, bool itemEnabled) {
    if (!SOFT_CHECK(REPORT_TRIVIAL, ValidIndex(index)).Ok()) return;
    items[static_cast<std::size_t>(index)].enabled = itemEnabled;
}

void CGuiSelector::RemoveAllItems() {
    items.clear();
    activeIndex = 0;
}

std::int32_t CGuiSelector::GetActiveItem() { return activeIndex; }

std::string CGuiSelector::GetActiveString() {
    if (!HasActiveItem()) return {};
    std::string narrow;
    // Keeps only the low byte of each UTF-16 unit: U+00E9 becomes byte 0xE9, and U+0141 becomes
    // 0x41.
    for (char16_t c : items[static_cast<std::size_t>(activeIndex)].text) narrow.push_back(static_cast<char>(c & 0xFF));
    return narrow;
}

bool CGuiSelector::IsActiveItemEnabled() {
    return HasActiveItem() && items[static_cast<std::size_t>(activeIndex)].enabled;
}

void CGuiSelector::SetActiveItem(std::int32_t index) { (void)Activate(index); }

bool CGuiSelector::Activate(std::int32_t index) {
    // An invalid index is reported and replaced by 0. With no items, this still sets activeIndex
    // to 0.
    if (!ValidIndex(index)) {
        if (IGuiHost* host = GuiHost())
            host->ErrorTrivial("Gui Selector: index " + std::to_string(index) + " is not valid");
        index = 0;
    }
    activeIndex = index;
    if (items.empty()) {
        // Nothing to show and nothing chosen: the script hears of no change.
        text.clear();
    } else {
        text = items[static_cast<std::size_t>(index)].text;
        // The event fires only with items present and an enabled menu. The handler can read
        // moveDirection, which is cleared after it returns.
        if (menu && menu->enabled) {
            // The event may delete the selector; nothing of it is touched then.
            const ossel::CHandleLink<CGuiObject> self(this);
            menu->CallEvent("SelectorChanged", CGuiSelectorArgs(ossel::GetVirtualMachine(), this, activeIndex));
            if (!self.Get()) return false;
        }
    }
    moveDirection = 0;
    return true;
}

std::int32_t CGuiSelector::MoveRight() {
    std::int32_t next = activeIndex + 1;
    if (next >= GetItemsCount()) next = 0;
    moveDirection = 1;
    // Returns the local next rather than activeIndex when the event deleted the selector, because
    // no member may be read then. Wrapping example: three items at index 2 move to 0.
    return Activate(next) ? activeIndex : next;
}

std::int32_t CGuiSelector::MoveLeft() {
    std::int32_t next = activeIndex - 1;
    // From 0 with three items this goes to 2. With no items, next becomes -1, which Activate
    // reports and turns into 0.
    if (next < 0) next = GetItemsCount() - 1;
    moveDirection = -1;
    return Activate(next) ? activeIndex : next;
}

void CGuiSelector::SetLabel(CStringWrap* source) {
    // A text another holder has stays with it; handing the held label back in must not end it.
    if (!CStringWrap::TakeOver(source, &labelSource, "a selector label")) return;
    // The first condition keeps the current label when it was passed in again. A null source
    // clears the label text.
    if (source != labelSource) CStringWrap::EndOwned(labelSource);
    labelSource = source;
    labelText = source ? source->text : std::u16string();
}

std::int32_t CGuiSelector::UpdateHover() {
    hoverArrow = 0;
    if (!IsFocused()) return hoverArrow;
    // A label takes 42 pixels above the arrows. The band from top + 4 to top + 36 matches the
    // 32-pixel arrows that Render draws at y + 4.
    const std::int32_t top = GetPosYInPixels() + (labelText.empty() ? 0 : 42);
    hoverArrow = ArrowUnderMouse(GetPosXInPixels(), GetSizeXInPixels(), top + 4, top + 36, 32);
    return hoverArrow;
}

void CGuiSelector::Render() {
    UpdateHover();
    if (hidden) return;
    const TGuiColor colour = ElementColor();
    if (colour.a <= kGuiMinVisibleAlpha) return;
    const float x = static_cast<float>(GetPosXInPixels());
    float y = static_cast<float>(GetPosYInPixels());
    const float w = static_cast<float>(GetSizeXInPixels());
    const std::uint32_t packed = PackGuiColor(colour);
    const int state = ControlState(*this);

    if (!labelText.empty()) {
        const float inset = static_cast<float>(sideInset);
        // Centres the label between the insets. With sizeX 400, labelWidth 200 and inset 20, lx =
        // x + 20 + (400 - 200 - 40) * 0.5 = x + 100.
        const float lx = x + inset + (sizeX - static_cast<float>(labelWidth) - 2 * inset) * 0.5f;
        const CGuiTexture* middles[3] = {&labelWhiteTexture, &labelBlackTexture, &labelGrayTexture};
        DrawLabel(*this, state, middles, lx, y, labelWidth, packed);
        QueueGuiText(2, TruncGui(lx), TruncGui(y), labelWidth, 40, 36,
                     kLabelStates[static_cast<std::size_t>(state)].textColour, labelText);
        y += 42;
    }

    // Arrow texels (left, right) by state: disabled, normal, focused.
    static constexpr std::array<std::array<float, 4>, 3> kArrows{{
        {461, 73, 496, 73},
        {171, 73, 204, 73},
        {171, 40, 204, 40},
    }};
    // Each row holds the left arrow's texel column and row, then the right arrow's.
    const auto& a = kArrows[static_cast<std::size_t>(state)];
    const std::uint32_t hover = PackGuiColor(HoverColour(colour));
    const float inset = static_cast<float>(sideInset);
    QueueGuiTexturedRectangle(atlasTexture.get(), x + inset, y + 4, 32, 32, hoverArrow == -1 ? hover : packed, a[0],
                              a[1], true, false, 0);
    QueueGuiTexturedRectangle(atlasTexture.get(), x + w - 32 - inset, y + 4, 32, 32, hoverArrow == 1 ? hover : packed,
                              a[2], a[3], true, false, 0);

    // The shown text needs an active item to tell whether it is enabled; between additions and the first
    // SetActiveItem there is none.
    if (!HasActiveItem()) return;
    TGuiColor textColour = colour;
    // The text is drawn gray when either the active item or the whole control is disabled.
    if (!items[static_cast<std::size_t>(activeIndex)].enabled || !enabled)
        textColour.r = textColour.g = textColour.b = 0.5f;
    QueueGuiText(fontIndex, TruncGui(x), TruncGui(y), TruncGui(w), 40, 36, PackGuiColor(textColour), text);
}

// ---- slider -----------------------------------------------------------------------------------------------

CGuiSlider::CGuiSlider() {
    sliderAtlasTexture.Load("menu_elements", true);
    labelWhiteTexture.Load("menu_label_center_white_medium", true);
    labelBlackTexture.Load("menu_label_center_black_medium", true);
    labelGrayTexture.Load("menu_label_center_gray_medium", true);
}

void CGuiSlider::StepUp() {
    // The step is capped at stepCount, but the event fires even when the step is already at its
    // limit.
    if (activeStep < stepCount) ++activeStep;
    if (menu) menu->CallEvent("SliderChanged", CGuiSliderArgs(ossel::GetVirtualMachine(), this));
}

void CGuiSlider::StepDown() {
    if (activeStep > 0) --activeStep;
    if (menu) menu->CallEvent("SliderChanged", CGuiSliderArgs(ossel::GetVirtualMachine(), this));
}

float CGuiSlider::GetCurrentValue() {
    if (stepCount == 0) return minValue;
    // A zero step count returns minValue instead of dividing by zero. With min 0, max 10, four
    // steps and activeStep 1, the result is 0 + 1/4 * 10 = 2.5.
    return minValue + static_cast<float>(activeStep) / static_cast<float>(stepCount) * (maxValue - minValue);
}

std::int32_t CGuiSlider::UpdateHover() {
    hoverArrow = 0;
    if (!IsFocused()) return hoverArrow;
    const std::int32_t top = GetPosYInPixels();
    // The band assumes a label row above the arrows. The arrows are 30 pixels wide.
    hoverArrow = ArrowUnderMouse(GetPosXInPixels(), GetSizeXInPixels(), top + 46, top + 76, 30);
    return hoverArrow;
}

void CGuiSlider::Render() {
    UpdateHover();
    if (hidden) return;
    const TGuiColor colour = ElementColor();
    const float x = static_cast<float>(GetPosXInPixels());
    float y = static_cast<float>(GetPosYInPixels());
    const std::int32_t width = GetSizeXInPixels();
    const float w = static_cast<float>(width);
    const std::uint32_t packed = PackGuiColor(colour);
    const int state = ControlState(*this);

    if (!text.empty()) {
        // Rewraps the text only when the pixel width changes, using wrapWidth as the cache key.
        if (width != wrapWidth && textSource) {
            wrapWidth = width;
            text = textSource->GetWrapped(wrapWidth, fontIndex);
        }
        // Unlike the selector, the slider does not return on low alpha: only the label is skipped,
        // and the arrows and bar are still queued.
        if (colour.a > kGuiMinVisibleAlpha) {
            const float lx = x + (sizeX - static_cast<float>(labelWidth)) * 0.5f;
            const CGuiTexture* middles[3] = {&labelWhiteTexture, &labelBlackTexture, &labelGrayTexture};
            DrawLabel(*this, state, middles, lx, y, labelWidth, packed);
            QueueGuiText(2, TruncGui(x), TruncGui(y), width, 40, horizontalAlign | verticalAlign,
                         kLabelStates[static_cast<std::size_t>(state)].textColour, text);
        }
        y += 42;
    }

    const bool focused = state == kStateFocused;
    const float arrowRow = focused ? 40 : 73, trackRow = focused ? 31 : 62, fillRow = focused ? 0 : 31;
    const float y2 = y + 5;
    const std::uint32_t hover = PackGuiColor(HoverColour(colour));
    // Centres a 150-pixel bar using integer halving. For width 401, 401 / 2 = 200, so the bar
    // starts at x + 125.
    const float barX = x + static_cast<float>(width / 2) - 75;
    // With three of four steps active, the fill is 112.5 pixels wide and drawn over the track from
    // the same atlas column.
    const float filled = stepCount == 0 ? 0.0f : static_cast<float>(activeStep) / static_cast<float>(stepCount) * 150;
    QueueGuiTexturedRectangle(atlasTexture.get(), x, y2, 30, 30, hoverArrow == -1 ? hover : packed, 237, arrowRow, true,
                              false, 0);
    QueueGuiTexturedRectangle(atlasTexture.get(), x + w - 30, y2, 30, 30, hoverArrow == 1 ? hover : packed, 268,
                              arrowRow, true, false, 0);
    QueueGuiTexturedRectangle(atlasTexture.get(), barX, y2, 150, 30, packed, 605, trackRow, true, false, 0);
    QueueGuiTexturedRectangle(atlasTexture.get(), barX, y2, filled, 30, packed, 605, fillRow, true, false, 0);
}
