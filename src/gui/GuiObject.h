#pragma once

// CGuiObject: the element of every GUI screen. A node of a tree owned by a menu, with a position and size
// on the screen (fractions of the screen or pixels, each element remembering which), a colour and an alpha
// that fades, optional textures, and the drawing of a plain element. Every other GUI element derives from it.
//
// Each frame the application ticks every open menu (fading runs down the whole tree), erases the elements
// marked for deletion, and later draws every menu with RenderTree, which composes colours down the tree and
// calls each element's Render; Render turns the element into GUI render commands. Main thread only.
//
// The screen size is the engine's back-buffer size (ei.screenWidth, ei.screenHeight); pixel conversions
// truncate toward zero.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/GuiTextures.h"
#include "ossel/HandleLink.h"
#include "ossel/ScriptVector.h"
#include "ossel/ScriptableClass.h"

class CGuiMenu;
class CStringWrap;

// A colour as four floats in 0..1 (red, green, blue, alpha).
struct TGuiColor {
    float r = 1, g = 1, b = 1, a = 1;

    TGuiColor operator*(const TGuiColor& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
};

// Anything whose final alpha is at most this is not drawn.
inline constexpr float kGuiMinVisibleAlpha = 0.003f;

// ARGB bytes as floats (each byte / 255).
TGuiColor UnpackGuiColor(std::uint32_t argb);
// Each component: 255 at 1 or more, 0 at 0 or less, else truncated c * 255 + 0.5.
std::uint32_t PackGuiColor(const TGuiColor& colour);
// Truncation toward zero that stays defined for values an int cannot hold (clamped) and for NaN (0).
std::int32_t TruncGui(float value);

class CGuiObject : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CGuiObject)

public:
    CGuiObject();
    // Gives back the textures, leaves the parent's children (a soft check when it is not there), forgets
    // the element in its menu's focus and focusable list, and destroys the children.
    ~CGuiObject() override;
    CGuiObject(const CGuiObject&) = delete;
    CGuiObject& operator=(const CGuiObject&) = delete;

    // ---- per frame -----------------------------------------------------------------------------------
    // Fading, then the children's ticks.
    virtual void Tick();
    // Queues the element's own drawing.
    virtual void Render();
    // Nothing here (the radar prepares its target).
    virtual void PreRender() {}
    // True for menus (the tree's roots).
    virtual bool IsMenu() const { return false; }

    // Draws a menu's tree (element null: the menu itself).
    static void RenderTree(CGuiMenu* menu, CGuiObject* element = nullptr);
    // The end-of-frame pass: destroys the children marked deleted (with their subtrees) and passes the
    // others on.
    void EraseDeletedChildren();
    // The cursor texture as a 64 x 64 rectangle centred on (x, y), when (x, y) is on the screen.
    static void DrawMouseCursor(TPreloadedTexture* texture, std::int32_t x, std::int32_t y);

    // ---- tree ----------------------------------------------------------------------------------------
    // Appends the child (taking it out of a former parent first) and hands this element's menu down the
    // child's whole subtree. Null, the element itself or one of its ancestors is refused.
    void AddChild(CGuiObject* child);
    CGuiObject* GetChild(std::int32_t index);
    std::int32_t GetNumChildren();
    void DeleteGuiObject();
    void RemoveAllChildren();
    // Destroys the element now, wherever it is: the destructor takes it out of its parent's children and
    // its menu's focus. Nothing for a menu. The GUI code that keeps an element across a script call looks
    // it up again afterwards (ossel::CHandleLink), so this is safe inside the menus' events too.
    void Remove();
    // A script's DeleteObject: what Remove does (a menu has its own).
    void DeleteByScript() override;
    CGuiObject* GetParent() const { return parent; }
    CGuiMenu* GetMenu() const { return menu; }
    const std::vector<std::unique_ptr<CGuiObject>>& Children() const { return children; }
    // The menu of this element and its whole subtree.
    void SetMenuOfSubtree(CGuiMenu* newMenu);

    // ---- geometry ------------------------------------------------------------------------------------
    void SetPosition(float x, float y);
    void SetSize(float x, float y);
    void SetPositionInPixels(std::int32_t x, std::int32_t y);
    void SetSizeInPixels(std::int32_t w, std::int32_t h);
    void SetTextureOffset(std::int32_t x, std::int32_t y);
    float GetPosX();
    float GetPosY();
    std::int32_t GetPosXInPixels();
    std::int32_t GetPosYInPixels();
    float GetSizeX();
    float GetSizeY();
    std::int32_t GetSizeXInPixels();
    std::int32_t GetSizeYInPixels();
    float GetRight();
    float GetBottom();
    float GetRightInPixels();
    float GetBottomInPixels();

    void SetName(const std::string& newName) { name = newName; }
    const std::string& GetName() { return name; }

    // ---- colour and fading ---------------------------------------------------------------------------
    void SetMenuAlpha(float a);
    float GetMenuAlpha();
    void Fade(float a);

    // ---- textures ------------------------------------------------------------------------------------
    bool SetBackgroundTexture(const std::string& textureName);
    bool SetBackgroundTextureW(CStringWrap* text);
    std::string GetBackgroundTexture();
    bool SetFocusTexture(const std::string& textureName);
    void SetTileableTextures(const std::string& background, const std::string& corner, const std::string& border);
    void SetMydloTextures(const std::string& background, const std::string& border, const std::string& shadow,
                          std::int32_t cornerW, std::int32_t cornerH);

    // The colour multiplier: the vector a script wrote, while it lasts, else the element's own.
    const CVector& MenuColor() const {
        const CVector* given = menuColor.Get();
        return given ? *given : ownColor;
    }
    // The same vector, as the script property reads it.
    CVector* MenuColorObject() {
        CVector* given = menuColor.Get();
        return given ? given : &ownColor;
    }
    // A script's write: the element uses that very vector, so later changes to it change the colour, until
    // it ends; NULL (or the element's own vector) points it back at its own.
    void SetMenuColor(CVector* colour) { menuColor = colour == &ownColor ? nullptr : colour; }
    // True when the element is its menu's focused element.
    bool IsFocused() const;
    // `color` unpacked times `finalColor`.
    TGuiColor ElementColor() const;
    // An ARGB colour times `finalColor`.
    TGuiColor Composed(std::uint32_t argb) const;

    // ---- queue helpers ---------------------------------------------------------------------------------
    void QueueGuiFrostedPanel(float x, float y, float w, float h, const TGuiColor& colour);

    // Fields, in their order; the names without a comment are the script property names.
    CGuiObject* parent = nullptr;
    std::vector<std::unique_ptr<CGuiObject>> children;
    float resolutionScale = 1.0f;
    float scrollOffsetX = 0, scrollOffsetY = 0;
    bool isHighlightRoot = false;
    bool smoothPosition = false;  // positions stay in fractions and are drawn unrounded
    bool canGetFocus = false;
    std::int32_t userData = -1;
    bool multiplyByBackgroundTexture = false;
    TGuiColor finalColor;  // written by RenderTree each frame
    // The element's own colour vector, and the one a script wrote, named by its handle (MenuColor).
    CVector ownColor{D3DXVECTOR3(1, 1, 1)};
    ossel::CHandleLink<CVector> menuColor;
    float alpha = 1.0f;
    float targetAlpha = 1.0f;
    float fadeSpeed = 2.0f;
    bool deleted = false;
    bool hidden = false;
    bool clipTexture = false;
    bool enabled = true;
    std::uint32_t disabledColor = 0xFFA0A0A0u;
    float tileWidth = 0, tileHeight = 0;
    float borderWidth = 0, borderHeight = 0;
    CGuiTexture backgroundTexture, cornerTexture, shadowTexture, borderTexture, focusTexture;
    std::string name;
    std::uint32_t color = 0xFFFFFFFFu;
    std::uint32_t borderColor = 0;
    bool frostedPanel = false;
    float cornerWidth = 0, cornerHeight = 0;
    float sliceWidth = 0, sliceHeight = 0;
    float rotation = 0;
    float posX = 0, posY = 0;
    bool positionInPixels = false;
    float sizeX = 0, sizeY = 0;
    bool sizeInPixels = false;
    std::int32_t textureOffsetX = 0, textureOffsetY = 0;
    CGuiMenu* menu = nullptr;

protected:
    // Destroys the children now (a menu does this before its own members go, since children forget
    // themselves in their menu as they are destroyed).
    void DestroyChildren();

private:
    // Takes the child out of `children` and hands it to the caller; null when it is not there.
    std::unique_ptr<CGuiObject> TakeChild(CGuiObject* child);
    bool IsAncestorOrSelf(const CGuiObject* other) const;
};

// The screen size in pixels, as floats.
float GuiScreenWidth();
float GuiScreenHeight();
