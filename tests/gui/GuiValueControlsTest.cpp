// Selectors and sliders: items and the active index, the changes the menu script hears of, value ranges,
// arrow hover zones and the drawing read through the queued commands.

#include "gui/GuiValueControls.h"

#include <gtest/gtest.h>

#include <array>

#include "GuiMenuFixture.h"
#include "core/LogFile.h"
#include "gui/GuiControls.h"
#include "ossel/ObjectInterface.h"
#include "text/StringWrap.h"

namespace guitest {
namespace {

// Tests a selector and a slider that sit side by side as children of a menu whose script is
// kValueScript. SelectorChanged appends "S<index>:<moveDirection> " to the script's log global,
// and SliderChanged appends "L<activeStep> ". Tests drive the controls directly, then compare that
// log, the reports caught by CLogCapture and the render commands the fixture's sink records. The
// drawing tests call Record first, render the whole menu tree once per state row and read the
// recorded textured rectangles and text commands in drawing order.
const std::string kValueScript =
    kLogging +
    "void SelectorChanged(CGuiSelector s, int index) {"
    " log = log + \"S\" + string(index) + \":\" + string(s.moveDirection) + \" \"; }\n"
    "void SliderChanged(CGuiSlider s) { log = log + \"L\" + string(s.activeStep) + \" \"; }\n";

// Builds a fresh menu for each test, with one selector added before one slider.
class ValueControls : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // If the base SetUp failed, there is no host or menu to build on, and going on would only
        // pile up errors.
        if (HasFatalFailure()) return;
        // The 1024 by 128 atlas is the size that TexelX and TexelY scale by, so the texel numbers
        // in the drawing tests rely on it.
        WriteImage("menu_elements", 1024, 128);
        WriteImage("menu_label_center_white_medium", 16, 32);
        WriteImage("menu_label_center_black_medium", 16, 32);
        WriteImage("menu_label_center_gray_medium", 16, 32);
        // Compiles kValueScript as the menu's script, so each change the controls announce lands
        // in the log.
        menu = OpenMenu("values.sc", kValueScript);
        // Big enough that no focused control scrolls the menu's children.
        menu->SetSizeInPixels(1280, 720);
        // The selector is added first, so it draws before the slider whenever both are visible.
        selector = new CGuiSelector;
        menu->AddChild(selector);
        slider = new CGuiSlider;
        menu->AddChild(slider);
    }

    // Uses plain AddItem only, so every item is enabled and carries data 0, and the active index
    // ends one past the last item.
    void AddItems(std::initializer_list<const char16_t*> texts) {
        for (const char16_t* t : texts) selector->AddItem(CStringWrap::Create(t));
    }
    // The script's log global as built so far; it is empty until a control announces a change.
    std::string Log() { return Global(menu); }
    // Counts overlapping matches because each search restarts one character after the last hit:
    // "aaa" holds "aa" twice.
    static std::size_t Count(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    CGuiMenu* menu = nullptr;
    CGuiSelector* selector = nullptr;
    CGuiSlider* slider = nullptr;
};

// Covers the three ways of adding items, reads at and beyond the end of the list, byte narrowing,
// and clearing the list.
TEST_F(ValueControls, AdditionsAdvanceTheIndexButNoReadPassesTheList) {
    selector->AddItem(CStringWrap::Create(u"Low"));
    selector->AddItemWithData(CStringWrap::Create(u"Mid"), 55);
    selector->AddItemDisabled(CStringWrap::Create(u"High"));
    EXPECT_EQ(selector->GetItemsCount(), 3);
    // The index stands one past the last item and the last text shows until an item is set active.
    EXPECT_EQ(selector->GetActiveItem(), 3);
    EXPECT_EQ(selector->text, u"High");
    EXPECT_EQ(selector->GetActiveString(), "");
    EXPECT_FALSE(selector->IsActiveItemEnabled());
    EXPECT_EQ(selector->GetItemData(1), 55);
    EXPECT_EQ(selector->GetItemData(0), 0);

    {
        // The capture is scoped so that only these two bad indexes are counted; each report
        // carries one "Locus: " line.
        CLogCapture capture;
        EXPECT_EQ(selector->GetItemData(3), 0);
        selector->SetItemEnabled(-1, false);
        EXPECT_EQ(Count(capture.Joined(), "Locus: "), 2u);
    }
    // Enabling item 2 first is what makes IsActiveItemEnabled true once that item is active.
    selector->SetItemEnabled(2, true);
    selector->SetActiveItem(2);
    EXPECT_EQ(selector->GetActiveString(), "High");
    EXPECT_TRUE(selector->IsActiveItemEnabled());

    // Each character is narrowed to its low 8 bits.
    selector->AddItem(CStringWrap::Create(std::u16string{char16_t(0x141), u'k'}));
    selector->SetActiveItem(3);
    // For the first character, 0x141 keeps its low byte 0x41; the plain 'k' passes through
    // unchanged.
    EXPECT_EQ(selector->GetActiveString(), std::string("\x41k"));

    // Clearing the list puts the index back to 0, not one past an end.
    selector->RemoveAllItems();
    EXPECT_EQ(selector->GetItemsCount(), 0);
    EXPECT_EQ(selector->GetActiveItem(), 0);
    EXPECT_EQ(selector->GetActiveString(), "");
}

// A text another holder has (a button's) is shown as an item by each of the three additions; its end stays
// with that holder, and each refused end is reported.
TEST_F(ValueControls, AnItemShowsATextAnotherHolderHasAndLeavesItsEndToThatHolder) {
    // The button takes the text first, so the selector is only a second holder of the same object.
    auto* button = new CGuiButton;
    menu->AddChild(button);
    CStringWrap* held = CStringWrap::Create(u"Held");
    button->SetText(held);
    // The slot is taken now, so the test can later show that the object still sits there and was
    // not ended.
    const ossel::ObjectSlot slot = ossel::ObjectToSlot(held);
    CLogCapture capture;
    selector->AddItem(held);
    selector->AddItemWithData(held, 7);
    selector->AddItemDisabled(held);
    ASSERT_EQ(selector->GetItemsCount(), 3);
    EXPECT_EQ(selector->text, u"Held");
    EXPECT_EQ(selector->GetItemData(1), 7);
    selector->SetActiveItem(2);
    EXPECT_EQ(selector->GetActiveString(), "Held");
    EXPECT_FALSE(selector->IsActiveItemEnabled());
    // Each of the three additions refuses to end the text once, which gives three reports.
    EXPECT_EQ(Count(capture.Joined(), "Trivial error: the text belongs to a GUI text; ending it is refused"), 3u)
        << capture.Joined();
    EXPECT_EQ(ossel::SlotToObject(slot), held);
    EXPECT_EQ(button->textSource, held);
    EXPECT_EQ(held->text, u"Held");
}

// With three items, moves wrap at both ends, and the log records each move's direction as the
// script saw it.
TEST_F(ValueControls, MovesWrapAndTheScriptSeesTheirDirection) {
    AddItems({u"A", u"B", u"C"});
    selector->SetActiveItem(2);
    EXPECT_EQ(selector->MoveRight(), 0);
    EXPECT_EQ(selector->text, u"A");
    // Inside SelectorChanged the direction was 1 (the log shows "S0:1"), but it is back to 0 once
    // the move returns.
    EXPECT_EQ(selector->moveDirection, 0);
    EXPECT_EQ(selector->MoveLeft(), 2);
    EXPECT_EQ(selector->MoveLeft(), 1);
    EXPECT_EQ(selector->text, u"B");
    // Left on the second item selects the first; on the first it wraps to the last.
    EXPECT_EQ(selector->MoveLeft(), 0);
    EXPECT_EQ(selector->text, u"A");
    EXPECT_EQ(selector->MoveLeft(), 2);
    // SetActiveItem is logged with direction 0, MoveRight with 1 and each MoveLeft with -1.
    EXPECT_EQ(Log(), "S2:0 S0:1 S2:-1 S1:-1 S0:-1 S2:-1 ");

    // A disabled menu hears of no change.
    menu->enabled = false;
    selector->MoveLeft();
    // The index still moves from 2 to 1; only the announcement is skipped, so the log stays the
    // same.
    EXPECT_EQ(selector->GetActiveItem(), 1);
    EXPECT_EQ(Log(), "S2:0 S0:1 S2:-1 S1:-1 S0:-1 S2:-1 ");
}

// An index past the end is reported, replaced by 0 and still announced, which the log shows as
// "S0:0".
TEST_F(ValueControls, AnIndexOutsideTheListIsReportedAndReplacedByZero) {
    AddItems({u"A", u"B", u"C"});
    CLogCapture capture;
    selector->SetActiveItem(7);
    EXPECT_NE(capture.Joined().find("Error from script: Gui Selector: index 7 is not valid"), std::string::npos);
    EXPECT_EQ(selector->GetActiveItem(), 0);
    EXPECT_EQ(selector->text, u"A");
    EXPECT_EQ(Log(), "S0:0 ");

    // Without items every move is reported, shows nothing and raises nothing.
    selector->RemoveAllItems();
    capture.Clear();
    selector->MoveRight();
    selector->MoveLeft();
    // With no items, MoveRight asks for index 0 and MoveLeft for -1; neither exists, so both are
    // reported.
    EXPECT_NE(capture.Joined().find("Gui Selector: index 0 is not valid"), std::string::npos);
    EXPECT_NE(capture.Joined().find("Gui Selector: index -1 is not valid"), std::string::npos);
    EXPECT_EQ(selector->GetActiveItem(), 0);
    EXPECT_EQ(selector->text, u"");
    // Neither failed move adds to the log.
    EXPECT_EQ(Log(), "S0:0 ");
}

// Steps are clamped at both ends, and each call announces the step, even when the step does not
// change.
TEST_F(ValueControls, SliderStepsStayInRangeAndAlwaysReport) {
    slider->activeStep = 10;
    // At step 10 StepUp keeps 10 but still logs "L10"; StepDown then gives "L9", and StepDown at 0
    // logs "L0".
    slider->StepUp();
    EXPECT_EQ(slider->activeStep, 10);
    slider->StepDown();
    slider->activeStep = 0;
    slider->StepDown();
    EXPECT_EQ(slider->activeStep, 0);
    EXPECT_EQ(Log(), "L10 L9 L0 ");

    struct Row {
        float min, max;
        std::int32_t steps, step;
        float value;
    };
    // The value is min + (max - min) * step / steps: 0 + 100 * 3 / 10 = 30; -1 + 2 * 1 / 4 = -0.5;
    // 20 + (10 - 20) * 2 / 2 = 10, so a reversed range is not swapped. With 0 steps the value is
    // min, 5.
    const std::array<Row, 4> rows{{
        {0, 100, 10, 3, 30}, {-1, 1, 4, 1, -0.5f}, {20, 10, 2, 2, 10}, {5, 100, 0, 0, 5},  // no steps: the lower value
    }};
    for (const Row& row : rows) {
        slider->SetRange(row.min, row.max);
        slider->stepCount = row.steps;
        slider->activeStep = row.step;
        EXPECT_FLOAT_EQ(slider->GetCurrentValue(), row.value) << row.min << ".." << row.max << " step " << row.step;
    }
}

TEST_F(ValueControls, ArrowHoverZonesFollowTheLabelOfTheSelectorOnly) {
    // Both controls get the same box, (100, 200) with size 300 by 80, so only their own arrow
    // layout tells the rows apart.
    for (CGuiButton* control : std::initializer_list<CGuiButton*>{selector, slider}) {
        control->SetPositionInPixels(100, 200);
        control->SetSizeInPixels(300, 80);
        control->canGetFocus = true;
    }
    struct Row {
        const char* what;
        bool isSlider, label;
        std::int32_t mx, my, expected;
    };
    // Without a label, the selector's band starts at y 204 (203 is outside) and its arrows sit at
    // the box edges, x 100 and 400. With a label, the band moves down and the arrows move in, to x
    // 132 and 368. The slider's band starts at y 246 whether or not it has text.
    const std::array<Row, 12> rows{{
        {"selector left arrow", false, false, 100, 204, -1},
        {"selector right arrow", false, false, 400, 236, 1},
        {"selector between the arrows", false, false, 250, 220, 0},
        {"selector above the band", false, false, 110, 203, 0},
        {"selector with a label: band moved down", false, true, 110, 220, 0},
        {"selector with a label: left arrow", false, true, 132, 246, -1},
        {"selector with a label: right arrow", false, true, 368, 278, 1},
        {"slider left arrow", true, false, 130, 246, -1},
        {"slider right arrow", true, false, 370, 276, 1},
        {"slider above its band", true, false, 130, 245, 0},
        {"slider with a label: same band", true, true, 130, 246, -1},
        {"slider beside the right arrow", true, true, 369, 260, 0},
    }};
    for (const Row& row : rows) {
        host.mouse = {row.mx, row.my};
        // The cast gives the conditional one common type, since the selector and the slider are
        // different classes.
        CGuiButton* control = row.isSlider ? static_cast<CGuiButton*>(slider) : selector;
        menu->focusedObject = control;
        if (row.isSlider) {
            slider->text = row.label ? u"Volume" : u"";
            EXPECT_EQ(slider->UpdateHover(), row.expected) << row.what;
        } else {
            // A null label removes the selector's label; the slider's label is simply its text
            // field.
            selector->SetLabel(row.label ? CStringWrap::Create(u"Speed") : nullptr);
            EXPECT_EQ(selector->UpdateHover(), row.expected) << row.what;
        }
        // Only the focused control tracks the mouse.
        menu->focusedObject = nullptr;
        // Once focus is cleared, the same mouse position gives 0 for either control.
        EXPECT_EQ(row.isSlider ? slider->UpdateHover() : selector->UpdateHover(), 0) << row.what;
    }
}

// Adds helpers that read the recorded drawing back as texel positions in the atlas.
class ValueControlDrawing : public ValueControls {
protected:
    std::vector<CGUIRectangleRenderCommand*> Textured() const { return sink.Textured(); }
    // Texture coordinates are fractions of the atlas, so multiplying by the 1024 by 128 size
    // written in SetUp gives texels.
    static float TexelX(const CGUIRectangleRenderCommand* c) { return c->uLeft * 1024; }
    static float TexelY(const CGUIRectangleRenderCommand* c) { return c->vTop * 128; }
};

TEST_F(ValueControlDrawing, SelectorDrawsLabelArrowsAndTextByState) {
    AddItems({u"Easy", u"Hard"});
    selector->SetActiveItem(1);
    selector->SetPositionInPixels(100, 200);
    selector->SetSizeInPixels(400, 80);
    selector->SetPadding(10);
    selector->SetLabel(CStringWrap::Create(u"Level"));
    selector->canGetFocus = true;
    // This mouse position is over the right arrow, but the arrow is tinted only in the focused
    // row, because hover is tracked only for the focused control.
    host.mouse = {480, 260};  // over the right arrow, below the label
    slider->hidden = true;
    struct Row {
        const char* what;
        bool enabled, focused;
        const char* middle;
        float leftCap, rightCap;
        std::uint32_t labelColour;
        float arrowLeftX, arrowLeftY, arrowRightX;
        bool rightHovered;
    };
    const std::array<Row, 3> rows{{
        {"focused", true, true, "menu_label_center_white_medium", 217, 241, 0xB2000000u, 171, 40, 204, true},
        {"normal", true, false, "menu_label_center_gray_medium", 315, 339, 0x80FFFFFFu, 171, 73, 204, false},
        {"disabled", false, false, "menu_label_center_black_medium", 266, 290, 0x80000000u, 461, 73, 496, false},
    }};
    Record();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        sink.Clear();
        selector->enabled = row.enabled;
        menu->focusedObject = row.focused ? selector : nullptr;
        CGuiObject::RenderTree(menu);
        const auto rects = Textured();
        // The five rectangles are, in order: the label middle, its left and right caps, the left
        // arrow and the right arrow.
        ASSERT_EQ(rects.size(), 5u);
        // Label middle at lx = 100 + 10 + (400 - 200 - 20) / 2, then its caps from the atlas.
        EXPECT_NE(rects[0]->texture->name.find(row.middle), std::string::npos);
        // 100 + 10 + 90 = 200, drawn half a pixel to the left; the top is likewise 204 - 0.5.
        EXPECT_FLOAT_EQ(rects[0]->left, 199.5f);
        EXPECT_FLOAT_EQ(rects[0]->top, 203.5f);
        // The left cap starts 23 pixels left of the middle; only the atlas column of each cap
        // changes with the state.
        EXPECT_FLOAT_EQ(rects[1]->left, 176.5f);
        EXPECT_FLOAT_EQ(TexelX(rects[1]), row.leftCap);
        EXPECT_FLOAT_EQ(TexelX(rects[2]), row.rightCap);
        EXPECT_FLOAT_EQ(TexelY(rects[2]), 1);
        // Arrows 42 pixels lower, inside the padding.
        EXPECT_FLOAT_EQ(rects[3]->left, 109.5f);
        EXPECT_FLOAT_EQ(rects[3]->top, 245.5f);
        EXPECT_FLOAT_EQ(TexelX(rects[3]), row.arrowLeftX);
        EXPECT_FLOAT_EQ(TexelY(rects[3]), row.arrowLeftY);
        EXPECT_FLOAT_EQ(rects[4]->left, 457.5f);
        EXPECT_FLOAT_EQ(TexelX(rects[4]), row.arrowRightX);
        EXPECT_EQ(rects[3]->color, 0xFFFFFFFFu);
        // 0xFFFFFFB3 tints the hovered arrow; the left arrow is never under the mouse here.
        EXPECT_EQ(rects[4]->color, row.rightHovered ? 0xFFFFFFB3u : 0xFFFFFFFFu);

        const auto texts = sink.Of<CWTextRenderCommand>();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0]->text, u"Level");
        EXPECT_EQ(texts[0]->font, host.fonts[2].get());
        // The label text starts at the same x of 200 as the label's middle piece.
        EXPECT_EQ(texts[0]->x, 200);
        EXPECT_EQ(PackGuiColor({texts[0]->r, texts[0]->g, texts[0]->b, texts[0]->a}), row.labelColour);
        EXPECT_EQ(texts[1]->text, u"Hard");
        EXPECT_EQ(texts[1]->y, 242);
        EXPECT_EQ(texts[1]->flags, 36);
        // Disabling halves the item text's colour; the label colour changes through the row's
        // packed value instead.
        EXPECT_NEAR(texts[1]->r, row.enabled ? 1.0f : 0.5f, 0.003f);
    }

    // A disabled item greys the text too; between additions and SetActiveItem no text is drawn at all.
    sink.Clear();
    selector->enabled = true;
    selector->SetItemEnabled(1, false);
    CGuiObject::RenderTree(menu);
    // Item 1 is still active, so disabling it greys its text even though the selector itself is
    // enabled.
    EXPECT_NEAR(sink.Of<CWTextRenderCommand>().at(1)->g, 0.5f, 0.003f);
    selector->RemoveAllItems();
    selector->AddItem(CStringWrap::Create(u"Insane"));
    sink.Clear();
    CGuiObject::RenderTree(menu);
    // After RemoveAllItems and AddItem, no item is active, so only the label's text is drawn while
    // all five rectangles remain.
    EXPECT_EQ(sink.Of<CWTextRenderCommand>().size(), 1u);
    EXPECT_EQ(Textured().size(), 5u);
}

// The slider draws two arrows, a track and a fill, and puts label pieces before them when its text
// is not empty.
TEST_F(ValueControlDrawing, SliderDrawsArrowsTrackAndFill) {
    slider->SetPositionInPixels(100, 200);
    // The odd width of 301 shows that the half width is truncated to 150.
    slider->SetSizeInPixels(301, 80);
    slider->canGetFocus = true;
    slider->activeStep = 5;
    selector->hidden = true;
    struct Row {
        const char* what;
        bool focused, label;
        float arrowRow, trackRow, fillRow, top;
    };
    const std::array<Row, 3> rows{{
        {"focused", true, false, 40, 31, 0, 204.5f},
        {"unfocused", false, false, 73, 62, 31, 204.5f},
        {"with a label", false, true, 73, 62, 31, 246.5f},
    }};
    Record();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        sink.Clear();
        menu->focusedObject = row.focused ? slider : nullptr;
        slider->text = row.label ? u"Music" : u"";
        CGuiObject::RenderTree(menu);
        const auto rects = Textured();
        // A label adds three rectangles in front, so a shifts the arrow, track and fill indexes
        // past them.
        ASSERT_EQ(rects.size(), row.label ? 7u : 4u);
        const std::size_t a = row.label ? 3 : 0;
        EXPECT_FLOAT_EQ(rects[a]->left, 99.5f);
        // With a label the arrows start 42 pixels lower, at 246.5 instead of 204.5.
        EXPECT_FLOAT_EQ(rects[a]->top, row.top);
        EXPECT_FLOAT_EQ(TexelX(rects[a]), 237);
        EXPECT_FLOAT_EQ(TexelY(rects[a]), row.arrowRow);
        EXPECT_FLOAT_EQ(rects[a + 1]->left, 370.5f);
        EXPECT_FLOAT_EQ(TexelX(rects[a + 1]), 268);
        // The bar is centred on the truncated half width: 100 + 150 - 75.
        EXPECT_FLOAT_EQ(rects[a + 2]->left, 174.5f);
        EXPECT_FLOAT_EQ(rects[a + 2]->right - rects[a + 2]->left, 150);
        EXPECT_FLOAT_EQ(TexelY(rects[a + 2]), row.trackRow);
        // At step 5 the fill is 75 pixels wide, half of the 150-pixel track.
        EXPECT_FLOAT_EQ(rects[a + 3]->right - rects[a + 3]->left, 75);
        EXPECT_FLOAT_EQ(TexelX(rects[a + 3]), 605);
        EXPECT_FLOAT_EQ(TexelY(rects[a + 3]), row.fillRow);
    }
    // Without steps the fill is empty rather than undefined.
    sink.Clear();
    slider->text.clear();
    slider->stepCount = 0;
    CGuiObject::RenderTree(menu);
    const auto rects = Textured();
    ASSERT_EQ(rects.size(), 4u);
    // With stepCount 0 all four rectangles are still drawn, but the fill has zero width.
    EXPECT_FLOAT_EQ(rects[3]->right - rects[3]->left, 0);
}

}  // namespace
}  // namespace guitest
