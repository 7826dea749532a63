/*
 * Implements the GUI element: colour packing, the tree, geometry, textures and the per-frame tick
 * and draw. Each element owns its children through `children` (unique_ptr) and points back through
 * a raw `parent`, so every path that moves or destroys an element first takes it out of the old
 * owner's list. Positions are kept either as screen fractions or as pixels, and the getters add up
 * the parent chain in whichever form the element holds. RenderTree must run before Render: it
 * writes `finalColor` and the scroll offsets that Render and the position getters read.
 */
#include "gui/GuiObject.h"

#include <memory>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Check.h"
#include "gui/GuiHost.h"
#include "gui/GuiMenu.h"
#include "gui/GuiRenderCommands.h"
#include "render/TextureManager.h"
#include "scene/EngInterface.h"
#include "text/StringWrap.h"

float GuiScreenWidth() { return static_cast<float>(ei.screenWidth); }
float GuiScreenHeight() { return static_cast<float>(ei.screenHeight); }

// NaN fails `value == value` and gives 0. The upper bound 2147483647.0f rounds to 2^31 as a float,
// so anything that large clamps to max before the cast. Otherwise the cast truncates toward zero:
// -3.7 gives -3.
std::int32_t TruncGui(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// Bytes are read as A, R, G, B from high to low. For example, 0x80FF0000 gives r = 1, g = 0, b = 0
// and a = 128/255 ≈ 0.502.
TGuiColor UnpackGuiColor(std::uint32_t argb) {
    constexpr float k = 1.0f / 255.0f;
    return {static_cast<float>((argb >> 16) & 0xFF) * k, static_cast<float>((argb >> 8) & 0xFF) * k,
            static_cast<float>(argb & 0xFF) * k, static_cast<float>((argb >> 24) & 0xFF) * k};
}

namespace {
std::uint32_t PackComponent(float c) {
    if (c >= 1.0f) return 255;
    if (c <= 0.0f || !(c == c)) return 0;
    return static_cast<std::uint32_t>(c * 255.0f + 0.5f);
}
}  // namespace

std::uint32_t PackGuiColor(const TGuiColor& c) {
    // Packs in the same A, R, G, B byte order that UnpackGuiColor reads, so a colour that goes
    // through both keeps its bytes.
    return (PackComponent(c.a) << 24) | (PackComponent(c.r) << 16) | (PackComponent(c.g) << 8) | PackComponent(c.b);
}

CGuiObject::CGuiObject() = default;

CGuiObject::~CGuiObject() {
    // The textures go with their holders (CGuiTexture), after this body.
    if (parent) {
        std::unique_ptr<CGuiObject> self = parent->TakeChild(this);
        bool found = self != nullptr;
        SOFT_CHECK_SITE(REPORT_TRIVIAL, found, "found", "guiMenu", 544).Verify();
        // The parent's list no longer owns this element: the destruction under way is the one owner.
        (void)self.release();
        parent = nullptr;
    }
    // A menu whose own `menu` field points at itself is skipped; any other element is dropped from
    // its menu's focus and focusable list before the children go.
    if (menu && menu != this) menu->ForgetElement(this);
    DestroyChildren();
}

void CGuiObject::DestroyChildren() {
    // Children are detached before they are destroyed, so none of them looks for itself in this list.
    std::vector<std::unique_ptr<CGuiObject>> doomed = std::move(children);
    children.clear();
    // Clearing each child's `parent` makes its destructor skip the TakeChild search on this list.
    // Clearing `doomed` then destroys every child, and each one destroys its own subtree in turn.
    for (auto& child : doomed) child->parent = nullptr;
    doomed.clear();
}

// Searches by pointer identity. When the child is not found, nothing changes and null comes back,
// so the caller can tell that the element was not in this list.
std::unique_ptr<CGuiObject> CGuiObject::TakeChild(CGuiObject* child) {
    auto it = std::find_if(children.begin(), children.end(), [child](const auto& c) { return c.get() == child; });
    if (it == children.end()) return nullptr;
    std::unique_ptr<CGuiObject> taken = std::move(*it);
    children.erase(it);
    return taken;
}

// Walks up from this element. It is true when `other` is this element or any ancestor, which is
// exactly the set of children that would close a loop in AddChild.
bool CGuiObject::IsAncestorOrSelf(const CGuiObject* other) const {
    for (const CGuiObject* e = this; e; e = e->parent)
        if (e == other) return true;
    return false;
}

// ---- tree -------------------------------------------------------------------------------------------------

void CGuiObject::AddChild(CGuiObject* child) {
    // Adding an ancestor would make a cycle that no destruction ends; adding a menu would give it a second
    // owner besides the application's menu list.
    if (!child || IsAncestorOrSelf(child) || child->IsMenu()) return;
    std::unique_ptr<CGuiObject> owned;
    if (child->parent) {
        owned = child->parent->TakeChild(child);
        (void)owned.release();
    }
    children.emplace_back(child);
    child->parent = this;
    // The new menu goes down the whole subtree, so a moved branch stops naming the menu it came
    // from.
    child->SetMenuOfSubtree(menu);
}

void CGuiObject::SetMenuOfSubtree(CGuiMenu* newMenu) {
    // When the menu changes, the old menu forgets the element, so that menu keeps no focus pointer
    // into a tree it no longer holds. The element's own `menu` field is kept unchanged only when
    // it is itself a menu.
    if (menu && menu != newMenu && menu != this) menu->ForgetElement(this);
    if (!IsMenu()) menu = newMenu;
    for (const auto& child : children) child->SetMenuOfSubtree(newMenu);
}

// An index that is negative or past the end gives null instead of throwing.
CGuiObject* CGuiObject::GetChild(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= children.size()) return nullptr;
    return children[static_cast<std::size_t>(index)].get();
}

std::int32_t CGuiObject::GetNumChildren() { return static_cast<std::int32_t>(children.size()); }

// Only marks the element. It stays in the tree, still ticked and drawn, until its parent's
// EraseDeletedChildren pass destroys it at the frame's end.
void CGuiObject::DeleteGuiObject() {
    deleted = true;
    canGetFocus = false;
}

// Marks only the direct children. Their descendants go with them when each subtree is destroyed.
void CGuiObject::RemoveAllChildren() {
    for (const auto& child : children) child->deleted = true;
}

void CGuiObject::Remove() {
    // A menu belongs to the application's menu list, which destroys it.
    if (IsMenu()) return;
    // The destructor takes the element out of its parent's list and forgets it in its menu.
    delete this;
}

void CGuiObject::DeleteByScript() { Remove(); }

// ---- geometry ---------------------------------------------------------------------------------------------

void CGuiObject::SetPosition(float x, float y) {
    // A smooth element keeps the fractions exactly. Any other element stores whole pixels: x =
    // 0.333 on a 1920-pixel screen becomes 639.36, truncated to 639.
    if (smoothPosition) {
        posX = x;
        posY = y;
        positionInPixels = false;
        return;
    }
    posX = static_cast<float>(TruncGui(x * GuiScreenWidth()));
    posY = static_cast<float>(TruncGui(y * GuiScreenHeight()));
    positionInPixels = true;
}

void CGuiObject::SetSize(float x, float y) {
    // Sizes are always converted to whole pixels, whatever `smoothPosition` says.
    sizeX = static_cast<float>(TruncGui(x * GuiScreenWidth()));
    sizeY = static_cast<float>(TruncGui(y * GuiScreenHeight()));
    sizeInPixels = true;
}

void CGuiObject::SetPositionInPixels(std::int32_t x, std::int32_t y) {
    posX = static_cast<float>(x);
    posY = static_cast<float>(y);
    positionInPixels = true;
}

void CGuiObject::SetSizeInPixels(std::int32_t w, std::int32_t h) {
    sizeX = static_cast<float>(w);
    sizeY = static_cast<float>(h);
    sizeInPixels = true;
}

void CGuiObject::SetTextureOffset(std::int32_t x, std::int32_t y) {
    textureOffsetX = x;
    textureOffsetY = y;
}

// A pixel position is turned back into a fraction, the parent's absolute fraction is added
// recursively, and so is this element's own scroll offset. The offset therefore shifts the element
// and every descendant.
float CGuiObject::GetPosX() {
    float x = positionInPixels ? posX / GuiScreenWidth() : posX;
    if (parent) x += parent->GetPosX();
    return x + scrollOffsetX;
}

float CGuiObject::GetPosY() {
    float y = positionInPixels ? posY / GuiScreenHeight() : posY;
    if (parent) y += parent->GetPosY();
    return y + scrollOffsetY;
}

// Scroll offsets are differences of fractions that stand for whole-pixel distances; truncating them would
// turn a float error of -19.99998 pixels into a one-pixel jump, so they go to the nearest pixel.
namespace {
std::int32_t OffsetPixels(float offset, float screen) { return TruncGui(std::nearbyint(offset * screen)); }
}  // namespace

std::int32_t CGuiObject::GetPosXInPixels() {
    // A fractional position converts the whole chain at once, so there is only one truncation. A
    // pixel position instead sums whole pixels up the chain and adds the rounded scroll offset.
    if (!positionInPixels) return TruncGui(GetPosX() * GuiScreenWidth());
    return (parent ? parent->GetPosXInPixels() : 0) + TruncGui(posX) + OffsetPixels(scrollOffsetX, GuiScreenWidth());
}

std::int32_t CGuiObject::GetPosYInPixels() {
    if (!positionInPixels) return TruncGui(GetPosY() * GuiScreenHeight());
    return (parent ? parent->GetPosYInPixels() : 0) + TruncGui(posY) + OffsetPixels(scrollOffsetY, GuiScreenHeight());
}

// Sizes do not depend on the parent, so no chain is walked here.
float CGuiObject::GetSizeX() { return sizeInPixels ? sizeX / GuiScreenWidth() : sizeX; }
float CGuiObject::GetSizeY() { return sizeInPixels ? sizeY / GuiScreenHeight() : sizeY; }
std::int32_t CGuiObject::GetSizeXInPixels() {
    return sizeInPixels ? TruncGui(sizeX) : TruncGui(sizeX * GuiScreenWidth());
}
std::int32_t CGuiObject::GetSizeYInPixels() {
    return sizeInPixels ? TruncGui(sizeY) : TruncGui(sizeY * GuiScreenHeight());
}
float CGuiObject::GetRight() { return GetPosX() + GetSizeX(); }
float CGuiObject::GetBottom() { return GetPosY() + GetSizeY(); }
float CGuiObject::GetRightInPixels() { return static_cast<float>(GetPosXInPixels() + GetSizeXInPixels()); }
// Goes through fractions, not summed whole pixels, so the result keeps the fractional part that
// GetPosYInPixels would truncate.
float CGuiObject::GetBottomInPixels() { return (GetPosY() + GetSizeY()) * GuiScreenHeight(); }

// ---- colour and fading ------------------------------------------------------------------------------------

void CGuiObject::SetMenuAlpha(float a) { alpha = targetAlpha = a; }
float CGuiObject::GetMenuAlpha() { return alpha; }
void CGuiObject::Fade(float a) { targetAlpha = a; }

// False for an element that has no menu.
bool CGuiObject::IsFocused() const { return menu && menu->focusedObject == this; }

// Uses the `finalColor` left by the most recent RenderTree pass, so it lags by a frame for an
// element that has not yet been drawn.
TGuiColor CGuiObject::Composed(std::uint32_t argb) const { return UnpackGuiColor(argb) * finalColor; }
TGuiColor CGuiObject::ElementColor() const { return Composed(color); }

// ---- textures ---------------------------------------------------------------------------------------------

bool CGuiObject::SetBackgroundTexture(const std::string& textureName) {
    // The old texture is dropped first, so a failed load leaves the element with no background at
    // all, not the previous one.
    backgroundTexture.Reset();
    // An empty name is not an error: the background is cleared, and with tile and border sizes at
    // 0 the element draws as a plain fill.
    if (textureName.empty()) {
        tileWidth = tileHeight = borderWidth = borderHeight = 0;
        return true;
    }
    TPreloadedTexture* backGroundTexture = LoadTexture(textureName, true);
    if (!(SOFT_CHECK_SITE(REPORT_INFO, backGroundTexture != nullptr, "backGroundTexture!=0", "guiMenu", 635)
          << "ERROR: can not find texture for GUI: " << textureName)
             .Ok())
        return false;
    backgroundTexture.Reset(backGroundTexture);
    tileWidth = tileHeight = borderWidth = borderHeight = 0;
    return true;
}

bool CGuiObject::SetBackgroundTextureW(CStringWrap* text) {
    std::string narrow;
    // Only the low byte of each UTF-16 unit is kept. A null text gives an empty name, which clears
    // the background.
    if (text)
        for (char16_t c : text->text) narrow.push_back(static_cast<char>(c & 0xFF));
    return SetBackgroundTexture(narrow);
}

std::string CGuiObject::GetBackgroundTexture() { return backgroundTexture ? backgroundTexture->name : std::string(); }

// Follows the same steps as SetBackgroundTexture: an empty name clears, and a missing texture
// reports and leaves no focus texture.
bool CGuiObject::SetFocusTexture(const std::string& textureName) {
    focusTexture.Reset();
    if (textureName.empty()) return true;
    TPreloadedTexture* loaded = LoadTexture(textureName, true);
    if (!(SOFT_CHECK_SITE(REPORT_INFO, loaded != nullptr, "focusTexture!=0", "guiMenu", 2194)
          << "ERROR: can not find texture for GUI: " << textureName)
             .Ok())
        return false;
    focusTexture.Reset(loaded);
    return true;
}

void CGuiObject::SetTileableTextures(const std::string& background, const std::string& corner,
                                     const std::string& border) {
    backgroundTexture.Reset();
    cornerTexture.Reset();
    borderTexture.Reset();
    // A texture that fails to load is only reported. The sizes below then come from whichever
    // textures did load.
    if (!background.empty()) {
        backgroundTexture.Load(background, false);
        (SOFT_CHECK_SITE(REPORT_TRIVIAL, backgroundTexture.get() != nullptr, "backGroundTexture!=0", "guiMenu", 707)
         << "ERROR: can not find background texture for GUI: " << background)
            .Verify();
    }
    if (!corner.empty()) {
        cornerTexture.Load(corner, false);
        (SOFT_CHECK_SITE(REPORT_TRIVIAL, cornerTexture.get() != nullptr, "cornerTexture!=0", "guiMenu", 716)
         << "ERROR: can not find corner texture for GUI: " << corner)
            .Verify();
    }
    if (!border.empty()) {
        borderTexture.Load(border, false);
        (SOFT_CHECK_SITE(REPORT_TRIVIAL, borderTexture.get() != nullptr, "borderTexture!=0", "guiMenu", 724)
         << "ERROR: can not find border texture for GUI: " << border)
            .Verify();
    }
    tileWidth = backgroundTexture ? backgroundTexture->width : 0;
    tileHeight = backgroundTexture ? backgroundTexture->height : 0;
    borderWidth = borderTexture ? borderTexture->width : 0;
    borderHeight = borderTexture ? borderTexture->height : 0;
    // When there is a corner texture but no border height, both border sizes take the corner's
    // width: a 16-pixel-wide corner with no border texture gives a border of 16 by 16.
    if (cornerTexture && borderHeight == 0) borderWidth = borderHeight = cornerTexture->width;
}

void CGuiObject::SetMydloTextures(const std::string& background, const std::string& border, const std::string& shadow,
                                  std::int32_t cornerW, std::int32_t cornerH) {
    backgroundTexture.Reset();
    shadowTexture.Reset();
    borderTexture.Reset();
    backgroundTexture.Load(background, false);
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, backgroundTexture.get() != nullptr, "backGroundTexture!=0", "guiMenu", 672)
     << "ERROR: can not find background texture for GUI: " << background)
        .Verify();
    shadowTexture.Load(shadow, false);
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, shadowTexture.get() != nullptr, "shadowTexture!=0", "guiMenu", 675)
     << "ERROR: can not find shadow texture for GUI: " << shadow)
        .Verify();
    borderTexture.Load(border, false);
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, borderTexture.get() != nullptr, "borderTexture!=0", "guiMenu", 678)
     << "ERROR: can not find border texture for GUI: " << border)
        .Verify();
    // The panel needs all three textures. If any one is missing, all three are dropped and the
    // element falls back to a plain drawing.
    if (backgroundTexture && shadowTexture && borderTexture) {
        frostedPanel = true;
        tileWidth = backgroundTexture->width;
        tileHeight = backgroundTexture->height;
        cornerWidth = static_cast<float>(cornerW);
        cornerHeight = static_cast<float>(cornerH);
        sliceWidth = shadowTexture->width;
        sliceHeight = shadowTexture->height;
        const bool sameSize =
            shadowTexture->width == borderTexture->width && shadowTexture->height == borderTexture->height;
        // The shadow and border are drawn with one slice size (taken from the shadow), so a size
        // mismatch is reported but not refused.
        SOFT_CHECK_SITE(REPORT_TRIVIAL, sameSize, "shadowTexture->originalSize == borderTexture->originalSize",
                        "guiMenu", 697)
            .Verify();
        return;
    }
    backgroundTexture.Reset();
    shadowTexture.Reset();
    borderTexture.Reset();
    frostedPanel = false;
}

// ---- per frame --------------------------------------------------------------------------------------------

void CGuiObject::Tick() {
    // With no host the step is 0 and nothing fades. With the default `fadeSpeed` of 2, alpha
    // travels from 0 to 1 in half a second; at dt = 0.1, alpha 0.9 steps to 1.1 and clamps to a
    // target of 1.
    const double dt = GuiHost() ? GuiHost()->GetRealTimeStep() : 0.0;
    const float step = fadeSpeed * static_cast<float>(dt);
    if (targetAlpha > alpha) {
        alpha += step;
        if (alpha > targetAlpha) alpha = targetAlpha;
    } else if (targetAlpha < alpha) {
        alpha -= step;
        if (alpha < targetAlpha) alpha = targetAlpha;
    }
    // By index: a child's tick may add children (never remove them: removal waits for the frame's end).
    for (std::size_t i = 0; i < children.size(); ++i) children[i]->Tick();
}

void CGuiObject::RenderTree(CGuiMenu* menu, CGuiObject* element) {
    if (!menu || menu->hidden) return;
    if (!element) {
        // A menu faded below the visible threshold skips its whole tree, including the scroll
        // update.
        if (menu->alpha < kGuiMinVisibleAlpha) return;
        const CVector& c = menu->MenuColor();
        menu->finalColor = {c.x, c.y, c.z, menu->alpha};
        element = menu;
    } else {
        const CVector& c = element->MenuColor();
        const TGuiColor own{c.x, c.y, c.z, element->alpha};
        // Each element's colour and alpha multiply into its parent's, so a child at alpha 0.5
        // under a parent at 0.5 ends at 0.25. `finalColor` is written before the `hidden` check,
        // so hidden elements still hold a current value.
        element->finalColor = own * element->parent->finalColor;
    }
    // Returning here skips the element's whole subtree, not just the element.
    if (element->hidden) return;
    element->Render();

    float offsetX = 0, offsetY = 0;
    CGuiObject* focused = menu->focusedObject;
    // Only a focused direct child scrolls this element. The stored offset moves the element and
    // everything under it just far enough to bring the overflowing edge back inside: a focused
    // child ending at 0.7 in an element ending at 0.6 gives offsetY = -0.1.
    if (focused && focused->parent == element) {
        const float fTop = focused->GetPosY(), fBottom = focused->GetBottom();
        const float pTop = element->GetPosY(), pBottom = element->GetBottom();
        if (fBottom > pBottom)
            offsetY = pBottom - fBottom;
        else if (fTop < pTop)
            offsetY = pTop - fTop;
        const float fLeft = focused->GetPosX(), fRight = focused->GetRight();
        const float pLeft = element->GetPosX(), pRight = element->GetRight();
        if (fRight > pRight)
            offsetX = pRight - fRight;
        else if (fLeft < pLeft)
            offsetX = pLeft - fLeft;
    }
    // Written every frame, so the offset falls back to 0 as soon as no focused child overflows.
    element->scrollOffsetX = offsetX;
    element->scrollOffsetY = offsetY;

    for (std::size_t i = 0; i < element->children.size(); ++i) RenderTree(menu, element->children[i].get());
}

void CGuiObject::Render() {
    if (hidden) return;
    float x = static_cast<float>(GetPosXInPixels());
    float y = static_cast<float>(GetPosYInPixels());
    const float w = static_cast<float>(GetSizeXInPixels());
    const float h = static_cast<float>(GetSizeYInPixels());
    const TGuiColor colour = ElementColor();

    // A frosted panel draws only its panel command. The fill, textures and outline below are
    // skipped.
    if (frostedPanel) {
        if (colour.a > kGuiMinVisibleAlpha) QueueGuiFrostedPanel(x, y, w, h, colour);
        return;
    }

    // An element with a border size but no background still gets a flat fill behind its border
    // strips.
    if (!backgroundTexture && borderWidth != 0 && colour.a > kGuiMinVisibleAlpha)
        QueueGuiFilledRectangle(PackGuiColor(colour), x, y, w, h);

    const bool textured = backgroundTexture || (borderHeight != 0 && (cornerTexture || borderTexture));
    // With `multiplyByBackgroundTexture` set, the texture is queued even at zero alpha.
    if (textured && (colour.a > kGuiMinVisibleAlpha || multiplyByBackgroundTexture)) {
        TPreloadedTexture* texture = IsFocused() && focusTexture ? focusTexture.get() : backgroundTexture.get();
        // A smooth element uses unrounded fractional positions instead of the summed whole pixels
        // read above.
        if (smoothPosition) {
            x = GetPosX() * GuiScreenWidth();
            y = GetPosY() * GuiScreenHeight();
        }
        const std::uint32_t packed = PackGuiColor(colour);
        if (tileWidth == 0 && borderWidth == 0) {
            QueueGuiScaledTexturedRectangle(
                texture, resolutionScale, x, y, w, h, packed, static_cast<float>(textureOffsetX),
                static_cast<float>(textureOffsetY), clipTexture, multiplyByBackgroundTexture,
                smoothPosition ? CGUIRectangleRenderCommand::kKeepLinearFilter : 0, rotation);
        } else {
            // The tiled background is inset by half the border height on each side and scaled by
            // `resolutionScale`. Its repeat count is the inner size over the tile: w = 200, b = 16
            // and a 64-pixel tile give 184 / 64 = 2.875 repeats.
            const float b = borderHeight, s = resolutionScale;
            if (backgroundTexture)
                QueueGuiTiledRectangle(texture, (x + b / 2) * s, (y + b / 2) * s, (w - b) * s, (h - b) * s, packed,
                                       (w - b) / tileWidth, (h - b) / tileHeight);
            if (borderTexture) {
                // The border strip runs along the top edge in `finalColor`, without the element's
                // own `color`, and is followed by two outlines in the border colour.
                QueueGuiTiledRectangle(borderTexture.get(), x + borderWidth / 2, y - b / 2, w - borderWidth, b,
                                       PackGuiColor(finalColor), (w - b) / borderWidth, 1);
                const std::uint32_t outline = PackGuiColor(Composed(borderColor));
                QueueGuiRectangleOutline(outline, x, y, w, h);
                QueueGuiRectangleOutline(outline, x + 1, y, w - 2, h - 1);
            }
        }
    }

    if (!backgroundTexture && borderWidth == 0) {
        TGuiColor fill = colour;
        // The menu's highlight is added to each channel. A sum above 1 is clamped by PackGuiColor.
        if (isHighlightRoot && menu) {
            fill.r += menu->highlight;
            fill.g += menu->highlight;
            fill.b += menu->highlight;
        }
        if (fill.a > kGuiMinVisibleAlpha) QueueGuiFilledRectangle(PackGuiColor(fill), x, y, w, h);
    }

    // With the default `borderColor` of 0, the composed alpha is 0 and no outline is queued.
    if (!borderTexture) {
        const TGuiColor outline = Composed(borderColor);
        if (outline.a > kGuiMinVisibleAlpha) QueueGuiRectangleOutline(PackGuiColor(outline), x, y, w, h);
    }
}

void CGuiObject::QueueGuiFrostedPanel(float x, float y, float w, float h, const TGuiColor& colour) {
    // All three textures are needed; without them nothing is queued.
    if (!backgroundTexture || !borderTexture || !shadowTexture) return;
    auto c = std::make_unique<CGUIMydloRenderCommand>();
    c->backgroundTexture = backgroundTexture.get();
    c->borderTexture = borderTexture.get();
    c->shadowTexture = shadowTexture.get();
    c->backgroundWidth = backgroundTexture->width;
    c->backgroundHeight = backgroundTexture->height;
    c->sliceTextureWidth = sliceWidth;
    c->sliceTextureHeight = sliceHeight;
    c->cornerWidth = cornerWidth;
    c->cornerHeight = cornerHeight;
    c->colorR = colour.r;
    c->colorG = colour.g;
    c->colorB = colour.b;
    c->colorA = colour.a;
    c->left = x;
    c->top = y;
    c->width = w;
    c->height = h;
    PushRenderCommand(std::move(c));
}

void CGuiObject::EraseDeletedChildren() {
    // Deleted children are collected first, because each delete erases from `children`, and doing
    // that inside the loop would invalidate it. Children that are not deleted pass the sweep down
    // to their own subtrees.
    std::vector<CGuiObject*> doomed;
    for (const auto& child : children) {
        if (child->deleted)
            doomed.push_back(child.get());
        else
            child->EraseDeletedChildren();
    }
    // Each destruction takes the child out of `children` and forgets it (and its subtree) in the menu.
    for (CGuiObject* child : doomed) delete child;
}

void CGuiObject::DrawMouseCursor(TPreloadedTexture* texture, std::int32_t x, std::int32_t y) {
    // Positions off the back buffer draw nothing. Otherwise the 64 by 64 rectangle is shifted by
    // 32 so that it is centred on (x, y), drawn in opaque white.
    if (x < 0 || y < 0 || x >= ei.screenWidth || y >= ei.screenHeight) return;
    QueueGuiTexturedRectangle(texture, static_cast<float>(x - 32), static_cast<float>(y - 32), 64, 64, 0xFFFFFFFFu, 0,
                              0, false, false, 0);
}
