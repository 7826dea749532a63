// Buttons, texts, check boxes and progress bars: their drawing read through the queued commands.

#include "gui/GuiControls.h"

#include <gtest/gtest.h>

#include "GuiFixture.h"
#include "gui/GuiMenu.h"
#include "text/StringWrap.h"

namespace guitest {
namespace {

// Each test starts with an empty 1280 x 720 menu at the origin and the recording sink in place, so
// drawing only queues commands that the test then reads back.
class GuiControls : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The glow tests draw from these two images, so they are already in the data folder when
        // any button is made.
        WriteImage("menu_elements", 128, 128);
        WriteImage("menu_glow_center", 16, 128);
        menu = std::make_unique<CGuiMenu>();
        menu->SetSizeInPixels(1280, 720);
        menu->SetPositionInPixels(0, 0);
        // From here on, drawing pushes its commands into the sink instead of executing them; the
        // base TearDown's StopRecording puts the earlier sink back.
        Record();
    }
    void TearDown() override {
        // The menu and its controls go first, so their textures are released before the base
        // TearDown flushes and empties the texture manager.
        menu.reset();
        GuiTest::TearDown();
    }

    // Every button made here sits at (100, 200) and is 300 x 40 pixels, which is why the text
    // tests expect x 100 and width 300; SetText takes over the text object.
    CGuiButton* AddButton(const std::u16string& text) {
        auto* button = new CGuiButton;
        menu->AddChild(button);
        button->SetPositionInPixels(100, 200);
        button->SetSizeInPixels(300, 40);
        button->SetText(CStringWrap::Create(text));
        return button;
    }
    void Draw() { CGuiObject::RenderTree(menu.get()); }
    // Only the text commands, in the order they were queued.
    std::vector<CWTextRenderCommand*> Texts() const { return sink.Of<CWTextRenderCommand>(); }
    // Packs the command's float channels back into the 32-bit form the colour fields use, so
    // results compare directly with hex constants.
    static std::uint32_t ColourOf(const CWTextRenderCommand* t) { return PackGuiColor({t->r, t->g, t->b, t->a}); }

    std::unique_ptr<CGuiMenu> menu;
};

// Focus outranks everything: a disabled but focused button still shows the focus colour, and the
// disabled colour applies only while unfocused and focusable.
TEST_F(GuiControls, TextColourFollowsFocusFocusabilityAndEnabled) {
    CGuiButton* button = AddButton(u"Start");
    button->color = 0xFF112233u;
    button->focusColor = 0xFFFF0000u;
    button->blurColor = 0xFF0000FFu;
    button->disabledColor = 0xFF00FF00u;
    struct Row {
        const char* what;
        bool canGetFocus, focused, enabled;
        std::uint32_t expected;
    };
    const Row rows[] = {
        {"not focusable: its colour", false, false, true, 0xFF112233u},
        {"focusable, unfocused: blur colour", true, false, true, 0xFF0000FFu},
        {"focused: focus colour", true, true, true, 0xFFFF0000u},
        {"disabled and unfocused: disabled colour", true, false, false, 0xFF00FF00u},
        {"disabled but focused: focus colour", true, true, false, 0xFFFF0000u},
    };
    // The sink is cleared for each row so that each draw must yield exactly one text command.
    for (const Row& row : rows) {
        sink.Clear();
        button->canGetFocus = row.canGetFocus;
        button->enabled = row.enabled;
        // Focus belongs to the menu: the button counts as focused only when it is the menu's
        // focusedObject.
        menu->focusedObject = row.focused ? button : nullptr;
        Draw();
        const auto texts = Texts();
        ASSERT_EQ(texts.size(), 1u) << row.what;
        EXPECT_EQ(ColourOf(texts[0]), row.expected) << row.what;
        EXPECT_EQ(texts[0]->text, u"Start");
        EXPECT_EQ(texts[0]->x, 100);
        EXPECT_EQ(texts[0]->width, 300);
        EXPECT_EQ(texts[0]->flags, 36);
        // With no font set, the text uses the host's first font.
        EXPECT_EQ(texts[0]->font, host.fonts[0].get());
    }
}

TEST_F(GuiControls, HighlightDimsTheText) {
    CGuiButton* button = AddButton(u"Go");
    // The button is marked as a highlight root and the menu's highlight is 0.3, so the text is
    // drawn in a dimmed colour rather than the button's own.
    button->isHighlightRoot = true;
    menu->highlight = 0.3f;
    button->color = 0xFFFFFF80u;
    Draw();
    EXPECT_EQ(ColourOf(Texts().at(0)), PackGuiColor({0.4f, 0.4f, 0, 1}));
}

// An unfocused but focusable button draws its white border as 0xFF808080; once it is focused, the
// full border colour returns.
TEST_F(GuiControls, UnfocusedFocusableButtonOutlinesAtHalfBrightness) {
    CGuiButton* button = AddButton(u"");
    button->borderColor = 0xFFFFFFFFu;
    button->canGetFocus = true;
    Draw();
    ASSERT_EQ(sink.Outlines().size(), 1u);
    EXPECT_EQ(sink.Outlines()[0]->color, 0xFF808080u);
    EXPECT_TRUE(sink.Fills().size() == 1u);  // the menu's: a button without textures has no fill
    sink.Clear();
    menu->focusedObject = button;
    Draw();
    EXPECT_EQ(sink.Outlines().at(0)->color, 0xFFFFFFFFu);
}

// A child that pokes even one pixel out of its parent is culled whole: no outline, no text and no
// glow pieces.
TEST_F(GuiControls, ButtonOutsideItsParentDrawsNothingNotEvenItsGlow) {
    auto* list = new CGuiObject;
    menu->AddChild(list);
    list->SetPositionInPixels(100, 100);
    list->SetSizeInPixels(400, 100);
    auto* button = new CGuiButton;
    list->AddChild(button);
    button->SetPositionInPixels(0, 61);  // bottom at 201, the parent's at 200
    button->SetSizeInPixels(400, 40);
    button->borderColor = 0xFFFFFFFFu;
    button->glow = true;
    button->SetText(CStringWrap::Create(u"Far"));
    Draw();
    EXPECT_TRUE(sink.Outlines().empty());
    EXPECT_TRUE(Texts().empty());
    EXPECT_TRUE(sink.Textured().empty());
    // Within the 0.001 tolerance it is drawn.
    button->SetPositionInPixels(0, 60);
    Draw();
    EXPECT_EQ(Texts().size(), 1u);
    // The three textured commands are the glow's pieces.
    EXPECT_EQ(sink.Textured().size(), 3u);
}

TEST_F(GuiControls, GlowIsThreePiecesFromTheAtlasAndTheCentre) {
    CGuiButton* button = AddButton(u"Glow");  // 40 pixels wide in font 0
    button->glow = true;
    button->color = 0x80FFFFFFu;
    Draw();
    const auto pieces = sink.Textured();
    ASSERT_EQ(pieces.size(), 3u);
    // x0 = 100 + (300 - 40) / 2 = 230, y0 = 200 - 44 = 156
    EXPECT_EQ(pieces[0]->texture, button->glowTexture.get());
    // Every edge is shifted by half a pixel: 230 - 0.5 on the left, 230 + 40 - 0.5 on the right,
    // and the 128-pixel-tall centre image gives 156 + 128 - 0.5 = 283.5 at the bottom.
    EXPECT_EQ(pieces[0]->left, 229.5f);
    EXPECT_EQ(pieces[0]->right, 269.5f);
    EXPECT_EQ(pieces[0]->top, 155.5f);
    EXPECT_EQ(pieces[0]->bottom, 283.5f);
    // The centre piece uses texture mode 1, and the two atlas pieces use mode 0.
    EXPECT_EQ(pieces[0]->textureMode, 1);
    // The left atlas piece starts 64 pixels to the left of the centre piece's left edge.
    EXPECT_EQ(pieces[1]->left, 165.5f);
    EXPECT_FLOAT_EQ(pieces[1]->uLeft, 21 / 128.0f);
    EXPECT_EQ(pieces[1]->textureMode, 0);
    // The right atlas piece begins exactly where the centre piece ends.
    EXPECT_EQ(pieces[2]->left, 269.5f);
    EXPECT_FLOAT_EQ(pieces[2]->uLeft, 86 / 128.0f);
    // The raw colour, not multiplied down the tree.
    menu->SetMenuAlpha(0.5f);
    sink.Clear();
    Draw();
    for (auto* p : sink.Textured()) EXPECT_EQ(p->color, 0x80FFFFFFu);
}

// Each missing texture drops only its own pieces: with no atlas, the centre alone is drawn, and
// with neither texture, no pieces are drawn but the text still is.
TEST_F(GuiControls, MissingGlowTexturesSkipTheirPieces) {
    CGuiButton* button = AddButton(u"Glow");
    button->atlasTexture.Reset();
    button->glow = true;
    Draw();
    ASSERT_EQ(sink.Textured().size(), 1u);
    EXPECT_EQ(sink.Textured()[0]->texture, button->glowTexture.get());
    button->glowTexture.Reset();
    sink.Clear();
    Draw();
    EXPECT_TRUE(sink.Textured().empty());
    EXPECT_EQ(Texts().size(), 1u);
}

// Only a doubled percent sign collapses to one. Other percent sequences stay as written, so "%%%"
// becomes "%%" and a lone trailing "%" is kept.
TEST_F(GuiControls, TextsAreDrawnLiterally) {
    AddButton(u"100%% of %s and %n");
    Draw();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0]->text, u"100% of %s and %n");
    EXPECT_EQ(GuiLiteralText(u"%%%"), u"%%");
    EXPECT_EQ(GuiLiteralText(u"a%"), u"a%");
}

// A menu drawn frame after frame queues its texts in the storage the last frame's commands gave back.
TEST_F(GuiControls, ATextDrawnAgainReusesTheLastFramesStorage) {
    AddButton(u"Sound, music and voice volumes: 100%% of the mix");
    Draw();
    ASSERT_EQ(Texts().size(), 1u);
    const std::u16string first = Texts()[0]->text;
    EXPECT_NE(first.find(u"100% of the mix"), std::u16string::npos);
    // The address of the queued text's buffer is kept so that the next frame's command can be
    // compared with it.
    const char16_t* storage = Texts()[0]->text.data();
    sink.Clear();
    Draw();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0]->text, first);
    // The second frame's text command holds the very same buffer, reused rather than newly
    // allocated.
    EXPECT_EQ(Texts()[0]->text.data(), storage);
}

// The host has three fonts, 0 to 2, so both 3 and -1 are out of range and the text is skipped;
// only the message for 3 is checked in the log.
TEST_F(GuiControls, FontIndexOutsideTheListSkipsTheText) {
    CGuiButton* button = AddButton(u"Hi");
    CLogCapture capture;
    for (int index : {3, -1}) {
        sink.Clear();
        button->SetFont(index);
        Draw();
        EXPECT_TRUE(Texts().empty()) << index;
    }
    EXPECT_NE(capture.Joined().find("GUI font index 3 is not valid"), std::string::npos);
    button->SetFont(1);
    Draw();
    EXPECT_EQ(Texts().at(0)->font, host.fonts[1].get());
}

// Wrapping follows the button's width: at 80 pixels and 10 pixels a character, the 130-pixel "one
// two three" must break into lines.
TEST_F(GuiControls, ResizedButtonReWrapsItsText) {
    CGuiButton* button = AddButton(u"one two three");
    EXPECT_EQ(button->wrapWidth, 300);
    EXPECT_EQ(button->text, u"one two three");
    // Before resizing, the shown text is still the unwrapped source text.
    EXPECT_TRUE(button->ContainsText("one two three"));
    button->SetSizeInPixels(80, 40);
    Draw();
    EXPECT_EQ(button->wrapWidth, 80);
    EXPECT_EQ(Texts().at(0)->text, button->text);
    EXPECT_NE(button->text.find(u'\n'), std::u16string::npos);
    // ContainsText compares with the text as shown.
    EXPECT_FALSE(button->ContainsText("one two three"));
}

// SetText destroys the text object it held before taking the new one.
TEST_F(GuiControls, SetTextOwnsItsTextObject) {
    CGuiButton* button = AddButton(u"a");
    CStringWrap* first = button->textSource;
    CStringWrap* second = CStringWrap::Create(u"b");
    button->SetText(second);
    EXPECT_FALSE(first->IsAlive());
    // Handing the held text back keeps it.
    button->SetText(second);
    EXPECT_TRUE(second->IsAlive());
    EXPECT_EQ(button->text, u"b");
    // Passing null destroys the held object and empties the shown text.
    button->SetText(nullptr);
    EXPECT_FALSE(second->IsAlive());
    EXPECT_TRUE(button->text.empty());
}

// Disable clears both enabled and canGetFocus, and Enable sets both back.
TEST_F(GuiControls, DisableAndEnableSetBothFlags) {
    CGuiButton* button = AddButton(u"x");
    button->canGetFocus = true;
    button->Disable();
    EXPECT_FALSE(button->enabled);
    EXPECT_FALSE(button->canGetFocus);
    button->Enable();
    EXPECT_TRUE(button->enabled);
    EXPECT_TRUE(button->canGetFocus);
}

TEST_F(GuiControls, CheckBoxDrawsItsBoxAndItsCross) {
    auto* box = new CGuiCheckbox;
    menu->AddChild(box);
    box->SetPositionInPixels(100, 200);
    box->SetSizeInPixels(300, 40);
    box->color = 0xFFFFFFFFu;
    Draw();
    // bx = 100 + 300 - (12.8 + 20) = 367.2, by = 200 + 20 - 10 = 210
    ASSERT_EQ(sink.Outlines().size(), 1u);
    // The outline edges are the box coordinates minus half a pixel, the same shift used for all
    // rectangles.
    EXPECT_FLOAT_EQ(sink.Outlines()[0]->left, 367.2f - 0.5f);
    EXPECT_FLOAT_EQ(sink.Outlines()[0]->top, 209.5f);
    EXPECT_FLOAT_EQ(sink.Outlines()[0]->right, 387.2f - 0.5f);
    // An unchecked box draws no lines.
    EXPECT_TRUE(sink.Of<CLine2DRenderCommand>().empty());

    sink.Clear();
    box->checked = true;
    box->canGetFocus = true;
    menu->focusedObject = box;
    Draw();
    const auto lines = sink.Of<CLine2DRenderCommand>();
    // The cross is two lines set 2 pixels inside the 20-pixel box: from x 367.2 + 18 = 385.2 to
    // 367.2 + 2 = 369.2, and from y 210 + 18 = 228 to 210 + 2 = 212.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FLOAT_EQ(lines[0]->from[0], 367.2f + 18);
    EXPECT_FLOAT_EQ(lines[0]->from[1], 228);
    EXPECT_FLOAT_EQ(lines[0]->to[0], 369.2f);
    EXPECT_FLOAT_EQ(lines[1]->from[1], 228);
    EXPECT_FLOAT_EQ(lines[1]->to[1], 212);
    // Focused: the box loses its blue.
    EXPECT_EQ(lines[0]->color, 0xFFFFFF00u);
    EXPECT_EQ(sink.Outlines().back()->color, 0xFFFFFF00u);
}

// At 25% progress the 200 x 40 bar fills 50 pixels of its width from the left or the right edge,
// or 10 pixels of its height from the bottom (Up) or the top (Down).
TEST_F(GuiControls, ProgressBarFillsFromItsDirection) {
    auto* bar = new CGuiProgressBar;
    menu->AddChild(bar);
    bar->SetPositionInPixels(100, 200);
    bar->SetSizeInPixels(200, 40);
    bar->SetProgress(0.25f);
    bar->borderColor = 0xFF00FF00u;
    struct Row {
        void (CGuiProgressBar::*set)();
        float left, top, right, bottom;
    };
    const Row rows[] = {
        {&CGuiProgressBar::SetDirectionRight, 100, 200, 150, 240},
        {&CGuiProgressBar::SetDirectionLeft, 250, 200, 300, 240},
        {&CGuiProgressBar::SetDirectionUp, 100, 230, 300, 240},
        {&CGuiProgressBar::SetDirectionDown, 100, 200, 300, 210},
    };
    for (const Row& row : rows) {
        sink.Clear();
        (bar->*row.set)();
        Draw();
        const auto fills = sink.Fills();
        // The first fill is the menu's and the second is the bar's progress.
        ASSERT_EQ(fills.size(), 2u);
        EXPECT_EQ(fills[1]->left, row.left - 0.5f) << bar->direction;
        EXPECT_EQ(fills[1]->top, row.top - 0.5f) << bar->direction;
        EXPECT_EQ(fills[1]->right, row.right - 0.5f) << bar->direction;
        EXPECT_EQ(fills[1]->bottom, row.bottom - 0.5f) << bar->direction;
        EXPECT_EQ(sink.Outlines().size(), 1u);
    }
    // A direction that is none of the four draws no progress fill, yet the bar's outline is still
    // drawn.
    sink.Clear();
    bar->direction = 7;
    Draw();
    EXPECT_EQ(sink.Fills().size(), 1u);
    EXPECT_EQ(sink.Outlines().size(), 1u);
}

}  // namespace
}  // namespace guitest
