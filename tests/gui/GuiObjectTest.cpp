// GUI elements: tree, geometry, fading, texture setters, the drawing of plain elements and the end-of-frame
// pass, read through the queued commands.

#include "gui/GuiObject.h"

#include <gtest/gtest.h>

#include "gui/GuiFrame.h"

#include "GuiFixture.h"
#include "gui/GuiControls.h"
#include "gui/GuiMenu.h"
#include "text/StringWrap.h"

namespace guitest {
namespace {

// Fixture for the tests below: each test gets a fresh menu and frame, and every check reads the
// commands the fixture's sink collected rather than pixels.
class GuiObjects : public GuiTest {
protected:
    // A menu with one 100 x 50 pixel frame at (10, 20).
    void SetUp() override {
        GuiTest::SetUp();
        menu = std::make_unique<CGuiMenu>();
        // Allocated raw because the menu takes ownership through AddChild; the test never deletes
        // it itself.
        frame = new CGuiObject;
        menu->AddChild(frame);
        frame->SetPositionInPixels(10, 20);
        frame->SetSizeInPixels(100, 50);
        Record();
    }
    void TearDown() override {
        // Resetting the menu before the base teardown frees the whole tree, including any children
        // a test added, while the GUI state the base sets up still exists.
        menu.reset();
        GuiTest::TearDown();
    }

    // Rendering starts at the menu, so the menu's own fill is always the first fill in the sink.
    void Draw() { CGuiObject::RenderTree(menu.get()); }

    std::unique_ptr<CGuiMenu> menu;
    // Borrowed from the menu; a test that removes the frame sets this to nullptr so nothing
    // touches freed memory.
    CGuiObject* frame = nullptr;
};

TEST_F(GuiObjects, ColourPackingRoundsAndClamps) {
    struct Row {
        float c;
        std::uint32_t byte;
    };
    // Each value is scaled by 255, rounded and clamped: 0.5 gives 127.5 and rounds up to 128,
    // 0.998 gives 254.49 and rounds to 254, 0.001 gives 0.255 and rounds to 0, 1.5 clamps to 255
    // and -0.2 clamps to 0.
    const Row rows[] = {{1.0f, 255}, {1.5f, 255}, {0.0f, 0}, {-0.2f, 0}, {0.5f, 128}, {0.001f, 0}, {0.998f, 254}};
    for (const Row& row : rows) {
        // The layout is ARGB, with red in bits 16 to 23, so an opaque red row adds 0xFF000000 for
        // the alpha byte.
        EXPECT_EQ(PackGuiColor({row.c, 0, 0, 1}), 0xFF000000u | (row.byte << 16)) << row.c;
        EXPECT_EQ(PackGuiColor({0, 0, 0, row.c}), row.byte << 24) << row.c;
    }
    // Unpacking reverses the layout: alpha 0x80 = 128, red 0xFF, green 0x40 = 64 and blue 0, each
    // divided by 255.
    const TGuiColor c = UnpackGuiColor(0x80FF4000u);
    EXPECT_FLOAT_EQ(c.a, 128 / 255.0f);
    EXPECT_FLOAT_EQ(c.r, 1);
    EXPECT_FLOAT_EQ(c.g, 64 / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 0);
}

TEST_F(GuiObjects, FinalAlphaAtTheThresholdDrawsNothing) {
    // An opaque green border makes the frame's outline countable next to its fill.
    frame->borderColor = 0xFF00FF00u;
    struct Row {
        float alpha;
        std::size_t fills, outlines;
    };
    // 0.002 is below the cut, so the frame adds neither a fill nor an outline; 0.0031 is above it
    // and adds one of each.
    for (const Row& row : {Row{0.002f, 0, 0}, Row{0.0031f, 1, 1}, Row{1.0f, 1, 1}}) {
        // The sink is cleared for each row so that each count covers one draw only.
        sink.Clear();
        frame->SetMenuAlpha(row.alpha);
        Draw();
        // The menu itself is an element too: it fills (no outline, its border colour is clear).
        ASSERT_EQ(sink.Fills().size(), 1 + row.fills) << row.alpha;
        EXPECT_EQ(sink.Outlines().size(), row.outlines) << row.alpha;
    }
    // The fill is the frame's rectangle less half a pixel, in the frame's colour times its alpha.
    const auto fill = sink.Fills().back();
    // The loop ended on alpha 1, so left is 10 - 0.5, right is 10 + 100 - 0.5 and top is 20 - 0.5,
    // and the default white keeps 0xFFFFFFFF.
    EXPECT_EQ(fill->left, 9.5f);
    EXPECT_EQ(fill->right, 109.5f);
    EXPECT_EQ(fill->top, 19.5f);
    EXPECT_EQ(fill->color, 0xFFFFFFFFu);
    EXPECT_EQ(sink.Outlines().back()->color, 0xFF00FF00u);
}

TEST_F(GuiObjects, DefaultBorderColourNeverOutlines) {
    Draw();
    EXPECT_TRUE(sink.Outlines().empty());
    // There are two fills, the menu's and the frame's, and neither draws an outline.
    EXPECT_EQ(sink.Fills().size(), 2u);
}

TEST_F(GuiObjects, MenuBelowTheThresholdIsSkippedWhole) {
    menu->SetMenuAlpha(0.0029f);
    Draw();
    // At 0.0029 the walk stops at the menu, so not even the menu's own fill is queued.
    EXPECT_TRUE(sink.commands.empty());
    menu->SetMenuAlpha(0.003f);
    Draw();
    // Walked: the element drawing tests each colour on its own, and 0.003 itself draws nothing.
    EXPECT_TRUE(sink.Fills().empty());
    // A white menu and a frame whose own red factor is 0.5 give the frame red 0.5 and alpha 0.5 ×
    // 1.
    menu->color = 0xFFFFFFFFu;
    frame->ownColor.x = 0.5f;
    menu->SetMenuAlpha(0.5f);
    Draw();
    ASSERT_EQ(sink.Fills().size(), 2u);
    // Colours compose down the tree: the frame's red halves, both alphas multiply.
    EXPECT_EQ(sink.Fills()[1]->color, PackGuiColor({0.5f, 1, 1, 0.5f}));
}

TEST_F(GuiObjects, HiddenSkipsTheSubtree) {
    auto* child = new CGuiObject;
    frame->AddChild(child);
    frame->hidden = true;
    Draw();
    // The hidden frame and its child both vanish, leaving only the menu's fill.
    EXPECT_EQ(sink.Fills().size(), 1u);
}

TEST_F(GuiObjects, MultiplyBackgroundDrawsAtAlphaZero) {
    WriteImage("bg", 16, 16);
    ASSERT_TRUE(frame->SetBackgroundTexture("bg"));
    // Alpha zero alone is below the draw threshold, so the first draw queues no textured
    // rectangle.
    frame->color = 0x00FFFFFFu;
    Draw();
    EXPECT_TRUE(sink.Textured().empty());
    sink.Clear();
    frame->multiplyByBackgroundTexture = true;
    Draw();
    ASSERT_EQ(sink.Textured().size(), 1u);
    const auto* t = sink.Textured()[0];
    EXPECT_TRUE(t->multiply);
    // Multiply mode is reported as textureMode 1 and keeps the zero alpha in the command's colour.
    EXPECT_EQ(t->textureMode, 1);
    EXPECT_EQ(t->color, 0x00FFFFFFu);
    // A textured element draws no plain fill.
    EXPECT_EQ(sink.Fills().size(), 1u);
}

TEST_F(GuiObjects, SimpleTextureUsesScaleOffsetClipAndFocusTexture) {
    WriteImage("bg", 64, 32);
    WriteImage("focus", 64, 32);
    frame->SetBackgroundTexture("bg");
    frame->SetFocusTexture("focus");
    frame->resolutionScale = 2;
    frame->clipTexture = true;
    frame->SetTextureOffset(16, 8);
    frame->rotation = 0.25f;
    Draw();
    ASSERT_EQ(sink.Textured().size(), 1u);
    const auto* t = sink.Textured()[0];
    EXPECT_EQ(t->texture->name, frame->backgroundTexture->name);
    // Pixel edges are multiplied by resolutionScale before the half-pixel shift: 10 × 2 - 0.5 =
    // 19.5 and (10 + 100) × 2 - 0.5 = 219.5.
    EXPECT_EQ(t->left, 19.5f);
    EXPECT_EQ(t->right, 219.5f);
    EXPECT_EQ(t->textureMode, 0);
    // The clipped U range begins at the offset over the texture width, 16 / 64, and spans the
    // frame's 100 unscaled pixels.
    EXPECT_FLOAT_EQ(t->uLeft, 0.25f);
    EXPECT_FLOAT_EQ(t->uRight, (16 + 100) / 64.0f);
    EXPECT_FLOAT_EQ(t->rotation, 0.25f);
    sink.Clear();
    // The focus texture replaces the background only if the element can take the focus and the
    // menu's focus is on it.
    frame->canGetFocus = true;
    menu->focusedObject = frame;
    Draw();
    EXPECT_EQ(sink.Textured().at(0)->texture, frame->focusTexture.get());
}

TEST_F(GuiObjects, FractionsPixelsAndTruncation) {
    frame->SetPosition(0.5f, 0.5f);
    // Without smoothPosition a fraction is stored as pixels of the 1280 × 720 screen: 0.5 × 1280 =
    // 640 and 0.5 × 720 = 360.
    EXPECT_EQ(frame->posX, 640);
    EXPECT_EQ(frame->posY, 360);
    EXPECT_TRUE(frame->positionInPixels);
    frame->smoothPosition = true;
    frame->SetPosition(0.5f, 0.5f);
    // With smoothPosition the fraction is kept as given and the pixel flag is cleared.
    EXPECT_EQ(frame->posX, 0.5f);
    EXPECT_FALSE(frame->positionInPixels);

    auto* child = new CGuiObject;
    frame->AddChild(child);
    frame->smoothPosition = false;
    frame->SetPosition(0.1f, 0.1f);  // 128, 72
    child->SetPositionInPixels(3, 4);
    child->SetSize(0.0101f, 0.5f);  // 12.928 -> 12, 360
    // Child pixel positions add to the parent's: 128 + 3 = 131 and 72 + 4 = 76.
    EXPECT_EQ(child->GetPosXInPixels(), 131);
    EXPECT_EQ(child->GetPosYInPixels(), 76);
    EXPECT_EQ(child->GetSizeXInPixels(), 12);
    EXPECT_FLOAT_EQ(child->GetPosX(), 131 / 1280.0f);
    // The right edge is the truncated position plus the truncated size: 131 + 12 = 143.
    EXPECT_EQ(child->GetRightInPixels(), 143.0f);
    // The bottom edge is not truncated: the fractional size 0.5 is added to 76 / 720 and the sum
    // is scaled back by 720.
    EXPECT_FLOAT_EQ(child->GetBottomInPixels(), (76 / 720.0f + 0.5f) * 720.0f);
    // Fractions of a fractional position are truncated only when turned into pixels.
    child->positionInPixels = false;
    child->posX = 0.00101f;
    // The parent's 0.1 and the child's 0.00101 are added first and then truncated: 0.10101 × 1280
    // = 129.29 gives 129.
    EXPECT_EQ(child->GetPosXInPixels(), static_cast<int>((0.1f + 0.00101f) * 1280));
    // Pixel values no int can hold stay defined.
    child->SetSizeInPixels(1, 1);
    child->sizeX = 1e30f;
    // 1e30 pixels saturate to the largest int instead of overflowing the conversion.
    EXPECT_EQ(child->GetSizeXInPixels(), 2147483647);
}

TEST_F(GuiObjects, ChildrenByIndex) {
    for (int i = 0; i < 5; ++i) frame->AddChild(new CGuiObject);
    EXPECT_EQ(frame->GetNumChildren(), 5);
    EXPECT_NE(frame->GetChild(4), nullptr);
    // Indices are checked at both ends: 5 is one past the last child and -1 is below the first,
    // and both give nullptr.
    EXPECT_EQ(frame->GetChild(5), nullptr);
    EXPECT_EQ(frame->GetChild(-1), nullptr);
    EXPECT_EQ(frame->GetChild(4)->GetParent(), frame);
}

TEST_F(GuiObjects, FadeMovesAtItsSpeedAndStops) {
    frame->Fade(0);
    host.step = 0.1;
    for (int i = 0; i < 4; ++i) menu->Tick();
    // The frame starts at alpha 1, and four ticks of step 0.1 take it down to 0.2.
    EXPECT_NEAR(frame->alpha, 0.2f, 1e-5);
    menu->Tick();
    EXPECT_NEAR(frame->alpha, 0.0f, 1e-5);
    for (int i = 0; i < 3; ++i) menu->Tick();
    // Extra ticks leave it at exactly 0 instead of overshooting below the target.
    EXPECT_EQ(frame->alpha, 0.0f);
    // Upward it stops at the target too.
    frame->Fade(0.5f);
    // One step of 1 would pass 0.5 when rising from 0, so the fade clamps at 0.5.
    host.step = 1;
    menu->Tick();
    EXPECT_EQ(frame->alpha, 0.5f);
    // SetMenuAlpha jumps, without a fade.
    frame->SetMenuAlpha(0.75f);
    menu->Tick();
    EXPECT_EQ(frame->alpha, 0.75f);
}

TEST_F(GuiObjects, FocusedChildBelowItsContainerScrollsTheNextChildrenUp) {
    auto* first = new CGuiObject;
    auto* focused = new CGuiObject;
    auto* after = new CGuiObject;
    for (CGuiObject* e : {first, focused, after}) {
        frame->AddChild(e);
        e->SetSizeInPixels(20, 10);
    }
    // The container spans y 20..70; the focused child lies 20 pixels below its bottom.
    focused->SetPositionInPixels(0, 60);
    // The focused child sits at 20 + 60 = 80, so its bottom at 90 is 20 pixels past the
    // container's bottom at 70.
    after->SetPositionInPixels(0, 30);
    menu->focusedObject = focused;
    Draw();
    // The offset is stored as a fraction of the 720-pixel screen height, so -20 pixels reads as
    // -20 / 720.
    EXPECT_FLOAT_EQ(frame->scrollOffsetY * 720, -20);
    EXPECT_EQ(frame->scrollOffsetX, 0);
    // Drawn in this frame already: the container at its place, its children 20 pixels higher.
    const auto fills = sink.Fills();
    ASSERT_EQ(fills.size(), 5u);
    EXPECT_EQ(fills[1]->top, 19.5f);
    // The fill order is menu, frame, first, focused, after; first at y 0 now draws at 20 - 20 -
    // 0.5.
    EXPECT_EQ(fills[2]->top, 19.5f - 20);
    // The after child at y 30 draws at 50 - 0.5 - 20.
    EXPECT_EQ(fills[4]->top, 49.5f - 20);
    // Next frame the container moves as well; without a focus the offsets go back to 0.
    sink.Clear();
    Draw();
    // The container's own offset takes effect one frame later, so only now does its fill move up
    // as well.
    EXPECT_EQ(sink.Fills()[1]->top, 19.5f - 20);
    menu->focusedObject = nullptr;
    Draw();
    EXPECT_EQ(frame->scrollOffsetY, 0);
}

TEST_F(GuiObjects, DeletedElementsGoAtTheFrameEndAndTakeTheFocusWithThem) {
    auto* leaf = new CGuiObject;
    auto* inner = new CGuiObject;
    auto* deepLeaf = new CGuiObject;
    frame->AddChild(leaf);
    frame->AddChild(inner);
    inner->AddChild(deepLeaf);
    for (CGuiObject* e : {leaf, deepLeaf}) e->canGetFocus = true;
    // The focusable leaves are gathered only from elements flagged canGetFocus, so inner is not
    // listed.
    menu->CollectFocusableLeaves();
    ASSERT_EQ(menu->focusableLeaves.size(), 2u);
    menu->focusedObject = leaf;

    leaf->DeleteGuiObject();
    EXPECT_FALSE(leaf->canGetFocus);
    // DeleteGuiObject only marks the element; it stays in its parent's list until the end-of-frame
    // erase.
    EXPECT_EQ(frame->GetNumChildren(), 2);
    menu->EraseDeletedChildren();
    EXPECT_EQ(frame->GetNumChildren(), 1);
    EXPECT_EQ(menu->focusedObject, nullptr);
    // The erase also drops the deleted element from the focus list and keeps the rest in order.
    EXPECT_EQ(menu->focusableLeaves, (std::vector<CGuiObject*>{deepLeaf}));

    // A deleted subtree that holds the focus (without being it) clears it too.
    menu->focusedObject = deepLeaf;
    frame->RemoveAllChildren();
    // Only the direct children are flagged, yet the erase below still finds the focus held inside
    // inner's subtree.
    EXPECT_FALSE(deepLeaf->deleted);
    menu->EraseDeletedChildren();
    EXPECT_EQ(frame->GetNumChildren(), 0);
    EXPECT_EQ(menu->focusedObject, nullptr);
    EXPECT_TRUE(menu->focusableLeaves.empty());
}

TEST_F(GuiObjects, RemoveDestroysAtOnceAndLeavesNoDanglingFocus) {
    auto* leaf = new CGuiObject;
    frame->AddChild(leaf);
    leaf->canGetFocus = true;
    menu->CollectFocusableLeaves();
    menu->focusedObject = leaf;
    leaf->Remove();
    EXPECT_EQ(frame->GetNumChildren(), 0);
    EXPECT_EQ(menu->focusedObject, nullptr);
    EXPECT_TRUE(menu->focusableLeaves.empty());
    // Drawing and ticking after the removal reach nothing freed.
    Draw();
    // A tick after the removal must not reach the freed leaf through the menu's lists.
    menu->Tick();
    // A menu is not removed that way: the application's list owns it.
    menu->Remove();
    // The menu ignores Remove and keeps its frame.
    EXPECT_EQ(menu->GetNumChildren(), 1);
}

TEST_F(GuiObjects, AddChildHandsTheMenuDownAndMovesBetweenParents) {
    auto* panel = new CGuiObject;
    auto* row = new CGuiObject;
    auto* cell = new CGuiObject;
    row->AddChild(cell);
    panel->AddChild(row);
    // Before the subtree is attached to a menu, no menu reaches its members.
    EXPECT_EQ(cell->GetMenu(), nullptr);
    frame->AddChild(panel);
    EXPECT_EQ(panel->GetMenu(), menu.get());
    // Attaching the panel passes the menu down two levels, to the row and the cell.
    EXPECT_EQ(cell->GetMenu(), menu.get());

    // Moving an element takes it out of its former parent.
    frame->AddChild(cell);
    EXPECT_EQ(row->GetNumChildren(), 0);
    EXPECT_EQ(cell->GetParent(), frame);

    // Cycles and menus are refused.
    panel->AddChild(frame);
    panel->AddChild(panel);
    // Adding frame to its own descendant panel would form a cycle, so the frame stays under the
    // menu.
    EXPECT_EQ(frame->GetParent(), menu.get());
    // panel keeps only row; adding panel to itself was refused too.
    EXPECT_EQ(panel->GetNumChildren(), 1);
    CGuiMenu other;
    // A menu cannot become a child, so other stays a root.
    frame->AddChild(&other);
    EXPECT_EQ(other.GetParent(), nullptr);

    // A subtree moved to another menu is forgotten by the first.
    cell->canGetFocus = true;
    menu->CollectFocusableLeaves();
    menu->focusedObject = cell;
    other.AddChild(cell);
    // Moving the focused cell under another menu clears the first menu's focus.
    EXPECT_EQ(menu->focusedObject, nullptr);
    EXPECT_EQ(cell->GetMenu(), &other);
}

TEST_F(GuiObjects, BackgroundTextureSetterReportsWhatIsMissing) {
    WriteImage("bg", 16, 8);
    frame->tileWidth = frame->borderHeight = 5;
    EXPECT_TRUE(frame->SetBackgroundTexture("bg"));
    EXPECT_EQ(frame->GetBackgroundTexture(), frame->backgroundTexture->name);
    // A successful set resets the tile and border sizes to 0.
    EXPECT_EQ(frame->tileWidth, 0);
    EXPECT_EQ(frame->borderHeight, 0);

    frame->tileWidth = 5;
    CLogCapture capture;
    EXPECT_FALSE(frame->SetBackgroundTexture("nope"));
    EXPECT_FALSE(frame->backgroundTexture);
    // A failed set clears the texture but leaves the tile sizes as they were, and logs two lines.
    EXPECT_EQ(frame->tileWidth, 5);
    EXPECT_EQ(capture.Texts(),
              (std::vector<std::string>{"Report: ERROR: can not find texture for GUI: nope\n",
                                        "Locus: Expression 'backGroundTexture!=0' failed in 'guiMenu', line: 635\n"}));

    EXPECT_TRUE(frame->SetBackgroundTexture(""));
    EXPECT_EQ(frame->GetBackgroundTexture(), "");
    // An empty name succeeds, clears the texture and resets the tile sizes as well.
    EXPECT_EQ(frame->tileWidth, 0);

    // The wide form narrows each character to its low 8 bits.
    CStringWrap* name = CStringWrap::Create(std::u16string{char16_t(0x162), u'g'});
    // 0x162 keeps 0x62, which is 'b', so the name becomes "bg", the image written above, and the
    // call succeeds.
    EXPECT_TRUE(frame->SetBackgroundTextureW(name));
    CStringWrap::Destroy(name);

    capture.Clear();
    EXPECT_FALSE(frame->SetFocusTexture("gone"));
    EXPECT_EQ(capture.Texts().at(1), "Locus: Expression 'focusTexture!=0' failed in 'guiMenu', line: 2194\n");
}

TEST_F(GuiObjects, TileableTexturesTakeTheirSizesAndDrawTiledWithOutlines) {
    WriteImage("tile", 16, 8);
    WriteImage("corner", 6, 6);
    WriteImage("edge", 4, 2);
    frame->SetTileableTextures("", "corner", "");
    EXPECT_EQ(frame->tileWidth, 0);
    // With no edge texture, the border sizes come from the 6 × 6 corner image.
    EXPECT_EQ(frame->borderWidth, 6);
    EXPECT_EQ(frame->borderHeight, 6);

    CLogCapture capture;
    frame->SetTileableTextures("tile", "", "missing");
    EXPECT_EQ(frame->tileWidth, 16);
    EXPECT_EQ(frame->tileHeight, 8);
    // A missing edge texture leaves the border sizes at 0, while the tile takes its 16 × 8 size
    // from its image.
    EXPECT_EQ(frame->borderWidth, 0);
    EXPECT_NE(capture.Joined().find("ERROR: can not find border texture for GUI: missing"), std::string::npos);

    frame->SetTileableTextures("tile", "corner", "edge");
    // A given edge texture sets the border sizes from its own 4 × 2 size instead of the corner's.
    EXPECT_EQ(frame->borderWidth, 4);
    EXPECT_EQ(frame->borderHeight, 2);
    frame->borderColor = 0xFF0000FFu;
    Draw();
    const auto tiles = sink.Textured();
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0]->textureMode, 2);
    // The tiled background is inset by 1 pixel on each side: left is 10 + 1 - 0.5, and it repeats
    // across 100 - 2 pixels of a 16-pixel tile.
    EXPECT_EQ(tiles[0]->left, 10 + 1 - 0.5f);
    EXPECT_FLOAT_EQ(tiles[0]->uRight, (100 - 2) / 16.0f);
    EXPECT_EQ(tiles[1]->texture, frame->borderTexture.get());
    // The border texture is drawn 1 pixel outside the frame, at 20 - 1 - 0.5.
    EXPECT_EQ(tiles[1]->top, 20 - 1 - 0.5f);
    EXPECT_EQ(sink.Outlines().size(), 2u);
    EXPECT_EQ(sink.Fills().size(), 1u);  // the menu's only
}

TEST_F(GuiObjects, FrostedPanelNeedsAllThreeTextures) {
    WriteImage("frost", 32, 32);
    WriteImage("rim", 8, 8);
    WriteImage("shade", 8, 8);
    WriteImage("shade4", 4, 8);
    frame->SetMydloTextures("frost", "rim", "shade", 6, 7);
    ASSERT_TRUE(frame->frostedPanel);
    EXPECT_EQ(frame->cornerWidth, 6);
    // cornerWidth takes the 6 passed in, while sliceHeight comes from the 8-pixel-high textures
    // and not from the 7 passed in.
    EXPECT_EQ(frame->sliceHeight, 8);
    frame->color = 0x80FFFFFFu;
    Draw();
    const auto panels = sink.Of<CGUIMydloRenderCommand>();
    ASSERT_EQ(panels.size(), 1u);
    // The panel command carries whole-pixel edges, with no half-pixel shift.
    EXPECT_EQ(panels[0]->left, 10);
    EXPECT_EQ(panels[0]->width, 100);
    EXPECT_FLOAT_EQ(panels[0]->colorA, 128 / 255.0f);
    EXPECT_EQ(panels[0]->backgroundWidth, 32);
    EXPECT_EQ(sink.Fills().size(), 1u);  // a panel draws nothing else

    CLogCapture capture;
    frame->SetMydloTextures("frost", "rim", "shade4", 6, 7);
    EXPECT_TRUE(frame->frostedPanel);
    // Shadow and border textures of different sizes only log a failed check; the panel stays
    // enabled.
    EXPECT_NE(capture.Joined().find("shadowTexture->originalSize == borderTexture->originalSize"), std::string::npos);

    frame->SetMydloTextures("frost", "absent", "shade", 6, 7);
    EXPECT_FALSE(frame->frostedPanel);
    EXPECT_FALSE(frame->backgroundTexture);
    // A missing texture disables the panel and clears its textures.
    EXPECT_FALSE(frame->shadowTexture);
    sink.Clear();
    Draw();
    EXPECT_TRUE(sink.Of<CGUIMydloRenderCommand>().empty());
    // Without the panel, the frame falls back to a plain fill next to the menu's.
    EXPECT_EQ(sink.Fills().size(), 2u);
}

TEST_F(GuiObjects, HighlightRootBrightensItsFill) {
    frame->color = 0xFF808080u;
    frame->isHighlightRoot = true;
    menu->highlight = 0.25f;
    Draw();
    const TGuiColor grey = UnpackGuiColor(0xFF808080u);
    // The highlight amount is added to each colour channel of the highlight root's fill, and alpha
    // is left as it was.
    EXPECT_EQ(sink.Fills().at(1)->color, PackGuiColor({grey.r + 0.25f, grey.g + 0.25f, grey.b + 0.25f, 1}));
}

TEST_F(GuiObjects, TexturesLetGoStayLoadedWhileQueuedFramesMayDrawThem) {
    WriteImage("bg", 16, 16);
    ASSERT_TRUE(frame->SetBackgroundTexture("bg"));
    TPreloadedTexture* texture = frame->backgroundTexture.get();
    Draw();
    ASSERT_EQ(sink.Textured().at(0)->texture, texture);
    frame->Remove();
    frame = nullptr;
    // The queued command still names the texture: it stays registered for the frames in flight. The GUI
    // phase gives it back once they have run, though no menu is listed to draw.
    EXPECT_EQ(PendingGuiTextureReleases(), 1u);
    // The frame's removal has left the queued release as the only reference to the texture.
    EXPECT_EQ(texture->refCount, 1);
    ASSERT_TRUE(host.menus.empty());
    for (std::uint32_t frameNumber = 1; frameNumber <= 2; ++frameNumber) {
        ei.frameNumber = frameNumber;
        RenderGuiMenus();
        // At frames 1 and 2 the release is still held back for the queued frames that may draw it.
        EXPECT_EQ(PendingGuiTextureReleases(), 1u) << frameNumber;
    }
    ei.frameNumber = 3;
    RenderGuiMenus();
    // In frame 3 the GUI phase drops the last reference, and the texture's name is unregistered.
    EXPECT_EQ(PendingGuiTextureReleases(), 0u);
    EXPECT_EQ(TextureNameMap().count("bg"), 0u);

    // Without a queue, commands ran at once and the release is immediate.
    StopRecording();
    auto* other = new CGuiObject;
    menu->AddChild(other);
    ASSERT_TRUE(other->SetBackgroundTexture("bg"));
    other->SetBackgroundTexture("");
    // Recording has stopped, so clearing the texture releases it at once and nothing waits.
    EXPECT_EQ(PendingGuiTextureReleases(), 0u);
    EXPECT_EQ(TextureNameMap().count("bg"), 0u);
}

TEST_F(GuiObjects, MouseCursorOnlyOnTheScreen) {
    WriteImage("cursor", 64, 64);
    TPreloadedTexture* cursor = LoadTexture("cursor", false);
    CGuiObject::DrawMouseCursor(cursor, 100, 200);
    CGuiObject::DrawMouseCursor(cursor, 1280, 5);
    // x 1280 is one past the last column and -1 is before the first, so both calls draw nothing;
    // (0, 719) is the last row and is drawn.
    CGuiObject::DrawMouseCursor(cursor, -1, 5);
    CGuiObject::DrawMouseCursor(cursor, 0, 719);
    const auto rects = sink.Textured();
    ASSERT_EQ(rects.size(), 2u);
    // The 64-pixel cursor is centred on the point: 100 - 32 = 68 on the left and 200 + 32 = 232 at
    // the bottom, each shifted by half a pixel.
    EXPECT_EQ(rects[0]->left, 68 - 0.5f);
    EXPECT_EQ(rects[0]->bottom, 232 - 0.5f);
    EXPECT_EQ(rects[0]->color, 0xFFFFFFFFu);
    sink.Clear();
    // The texture was loaded directly and not through an element, so the test releases it itself.
    ReleaseTexture(cursor);
}

}  // namespace
}  // namespace guitest
