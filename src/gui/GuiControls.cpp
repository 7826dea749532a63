/*
 * Draws the simple GUI controls and queues their texts. Texts are queued as literals with each
 * "%%" collapsed, in a font checked against the host's list. A button keeps the text object it
 * took over and a wrapped copy; RenderText wraps it again whenever the button's pixel width
 * changes. A button draws either a plain outline or the base element drawing, then its text and
 * optional glow. A check box draws its box after the button, and a progress bar fills a share of
 * its rectangle in one of four directions.
 */
#include "gui/GuiControls.h"

#include "core/Check.h"
#include "gui/GuiHost.h"
#include "gui/GuiMenu.h"
#include "gui/GuiRenderCommands.h"
#include "render/BitmapFont.h"
#include "render/RenderCommand.h"
#include "text/StringWrap.h"

namespace {
// Each "%%" pair is written as one "%" and the scan jumps past the second: "50%%" gives "50%", and
// "%%%" gives "%%".
void AppendGuiLiteralText(std::u16string& out, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] == u'%') ++i;
    }
}
}  // namespace

std::u16string GuiLiteralText(std::u16string_view text) {
    std::u16string out;
    // The result is never longer than the input, so this one reservation is enough.
    out.reserve(text.size());
    AppendGuiLiteralText(out, text);
    return out;
}

void QueueGuiText(std::int32_t fontIndex, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                  std::int32_t flags, std::uint32_t colour, std::u16string_view text) {
    IGuiHost* host = GuiHost();
    if (!host) return;
    // A negative index or one at or past the host's font count skips the text.
    const bool validFont = fontIndex >= 0 && fontIndex < host->GetFontCount();
    if (!(SOFT_CHECK(REPORT_TRIVIAL, validFont) << "GUI font index " << fontIndex << " is not valid").Ok()) return;
    // Built straight into kept storage that the command gives back: a menu's texts, queued every frame,
    // cost no allocation once the longest have been seen.
    std::u16string literal = CKeptWideTexts::Take(text.size());
    AppendGuiLiteralText(literal, text);
    QueueTextW(host->GetFont(fontIndex), x, y, w, h, flags, colour, std::move(literal));
}

// ---- button -----------------------------------------------------------------------------------------------

CGuiButton::CGuiButton() {
    // Buttons are sized in pixels by default; NewText switches texts to screen fractions.
    sizeInPixels = true;
    color = 0xFFFFFFFFu;
    atlasTexture.Load("menu_elements", true);
    glowTexture.Load("menu_glow_center", true);
}

CGuiButton::~CGuiButton() {
    // Ends the taken-over text object so it does not outlive the button.
    CStringWrap::EndOwned(textSource);
    textSource = nullptr;
}

void CGuiButton::Disable() {
    // Disabling also takes focusability away, and Enable restores both together.
    enabled = false;
    canGetFocus = false;
}

void CGuiButton::Enable() {
    enabled = true;
    canGetFocus = true;
}

void CGuiButton::SetText(CStringWrap* source) {
    // A text another holder has stays with it; handing the held text back in must not end it.
    if (!CStringWrap::TakeOver(source, this, "a GUI text")) return;
    if (source != textSource) CStringWrap::EndOwned(textSource);
    textSource = source;
    // The width the text was wrapped to is recorded, so RenderText can tell when the size changed.
    wrapWidth = GetSizeXInPixels();
    // A null source leaves the button with an empty text.
    text = textSource ? textSource->GetWrapped(wrapWidth, fontIndex) : std::u16string();
}

bool CGuiButton::ContainsText(std::string s) {
    std::u16string wide;
    wide.reserve(s.size());
    // Each byte becomes one UTF-16 unit, and the comparison is with the wrapped text, so a text
    // broken into lines matches only with the same breaks.
    for (char c : s) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return wide == text;
}

bool CGuiButton::IsInsideParent() {
    if (!parent) return true;
    constexpr float kTolerance = 0.001f;
    return GetBottom() + parent->scrollOffsetY <= parent->GetBottom() + kTolerance &&
           GetRight() + parent->scrollOffsetX <= parent->GetRight() + kTolerance &&
           parent->GetPosX() - kTolerance <= GetPosX() + parent->scrollOffsetX &&
           parent->GetPosY() - kTolerance <= GetPosY() + parent->scrollOffsetY;
}

void CGuiButton::Render() {
    // A button with any edge outside its scrolled parent is skipped whole, not clipped.
    if (hidden || !IsInsideParent()) return;
    const float x = static_cast<float>(GetPosXInPixels());
    const float y = static_cast<float>(GetPosYInPixels());
    const float w = static_cast<float>(GetSizeXInPixels());
    const float h = static_cast<float>(GetSizeYInPixels());

    // With none of the three textures, only an outline is drawn; an unfocused focusable button
    // gets it at half brightness, e.g. red 0.8 becomes 0.4.
    if (!backgroundTexture && !borderTexture && !cornerTexture) {
        TGuiColor outline = Composed(borderColor);
        if (canGetFocus && !IsFocused()) {
            outline.r *= 0.5f;
            outline.g *= 0.5f;
            outline.b *= 0.5f;
        }
        if (outline.a > kGuiMinVisibleAlpha) QueueGuiRectangleOutline(PackGuiColor(outline), x, y, w, h);
    } else {
        // With any texture, the base element drawing does the frame.
        CGuiObject::Render();
    }
    RenderText(x, y, w, h);
    if (glow) RenderGlow(x, y, w);
}

void CGuiButton::RenderText(float x, float y, float w, float h) {
    if (text.empty()) return;
    // Re-wraps only when the truncated pixel width differs from the last wrap and there is a
    // source to wrap again.
    if (TruncGui(w) != wrapWidth && textSource) {
        wrapWidth = TruncGui(w);
        text = textSource->GetWrapped(wrapWidth, fontIndex);
    }
    TGuiColor colour = ElementColor();
    // Visibility is judged on the element colour; the focus, blur or disabled colour chosen after
    // it replaces it.
    if (colour.a <= kGuiMinVisibleAlpha) return;
    const bool focused = IsFocused();
    if (canGetFocus) colour = Composed(focused ? focusColor : blurColor);
    // Applied last, so a disabled button shows the disabled colour unless it has focus.
    if (!enabled && !focused) colour = Composed(disabledColor);
    if (isHighlightRoot && menu && menu->highlight > 0) {
        // Dims by twice the menu highlight, clamped at 0: highlight 0.1 turns red 0.5 into 0.3 and
        // red 0.1 into 0.
        const float dim = 2 * menu->highlight;
        colour.r = colour.r - dim < 0 ? 0 : colour.r - dim;
        colour.g = colour.g - dim < 0 ? 0 : colour.g - dim;
        colour.b = colour.b - dim < 0 ? 0 : colour.b - dim;
    }
    const float s = resolutionScale;
    // Coordinates are scaled by resolutionScale and then truncated to integers.
    QueueGuiText(fontIndex, TruncGui(x * s), TruncGui(y * s), TruncGui(w * s), TruncGui(h * s),
                 horizontalAlign | verticalAlign, PackGuiColor(colour), text);
}

void CGuiButton::RenderGlow(float x, float y, float w) {
    IGuiHost* host = GuiHost();
    // The glow is as wide as the text measured in font 0; without a host the width is 0 and only
    // the two caps are drawn.
    const float gw = host ? static_cast<float>(host->GetWideTextWidth(text, 0)) : 0.0f;
    const float x0 = x + (w - gw) * 0.5f;
    // The glow is centred on the button horizontally and starts 44 pixels above its top.
    const float y0 = y - 44;
    // Without its textures a piece is skipped (the queue helpers draw nothing for a missing texture).
    QueueGuiTexturedRectangle(glowTexture.get(), x0, y0, gw, 128, color, 0, 0, false, multiplyByBackgroundTexture, 0);
    // The two 64-pixel caps from the atlas sit just left of the middle piece and just right of it
    // at x0 + gw.
    QueueGuiTexturedRectangle(atlasTexture.get(), x0 - 64, y0, 64, 128, color, 21, 0, true, multiplyByBackgroundTexture,
                              0);
    QueueGuiTexturedRectangle(atlasTexture.get(), x0 + gw, y0, 64, 128, color, 86, 0, true, multiplyByBackgroundTexture,
                              0);
}

// ---- check box --------------------------------------------------------------------------------------------

void CGuiCheckbox::Render() {
    CGuiButton::Render();
    // The box belongs to the button: where the button is not drawn (hidden, or scrolled out of its
    // parent) neither is its box.
    if (hidden || !IsInsideParent()) return;
    TGuiColor colour = ElementColor();
    // Focus is shown by taking the blue out of the box colour.
    if (IsFocused()) colour.b = 0;
    if (colour.a <= kGuiMinVisibleAlpha) return;
    const float x = static_cast<float>(GetPosXInPixels());
    const float y = static_cast<float>(GetPosYInPixels());
    const float w = static_cast<float>(GetSizeXInPixels());
    const float h = static_cast<float>(GetSizeYInPixels());
    // The box sits at the right edge, inset by 1% of the screen width plus 20 pixels.
    const float bx = x + w - (0.01f * GuiScreenWidth() + 20);
    // Ten above the middle, which centres a box of the default 20 pixels.
    const float by = y + h / 2 - 10;
    const std::uint32_t packed = PackGuiColor(colour);
    QueueGuiRectangleOutline(packed, bx, by, boxSize, boxSize);
    if (checked) {
        // Two diagonals, inset 2 pixels, draw the cross of a checked box.
        QueueGuiLine(bx + boxSize - 2, by + boxSize - 2, bx + 2, by + 2, packed);
        QueueGuiLine(bx + 2, by + boxSize - 2, bx + boxSize - 2, by + 2, packed);
    }
}

// ---- progress bar -----------------------------------------------------------------------------------------

void CGuiProgressBar::Render() {
    // Unlike the button, the bar does not test whether it lies inside its parent.
    if (hidden) return;
    const float x = static_cast<float>(GetPosXInPixels());
    const float y = static_cast<float>(GetPosYInPixels());
    const float w = static_cast<float>(GetSizeXInPixels());
    const float h = static_cast<float>(GetSizeYInPixels());
    const TGuiColor colour = ElementColor();
    if (colour.a > kGuiMinVisibleAlpha) {
        const float p = progress;
        const std::uint32_t packed = PackGuiColor(colour);
        switch (direction) {
            case kRight:
                QueueGuiFilledRectangle(packed, x, y, w * p, h);
                break;
            case kLeft:
                // Anchored at the right edge: with w = 200 and p = 0.25 the fill starts at x + 150
                // and is 50 wide.
                QueueGuiFilledRectangle(packed, x + w * (1 - p), y, w * p, h);
                break;
            case kUp:
                QueueGuiFilledRectangle(packed, x, y + h * (1 - p), w, h * p);
                break;
            case kDown:
                QueueGuiFilledRectangle(packed, x, y, w, h * p);
                break;
            // An unknown direction draws no fill, but the outline below is still drawn.
            default:
                break;
        }
    }
    const TGuiColor outline = Composed(borderColor);
    if (outline.a > kGuiMinVisibleAlpha) QueueGuiRectangleOutline(PackGuiColor(outline), x, y, w, h);
}
