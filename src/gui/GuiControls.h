#pragma once

// The simple controls: the button (a focusable element with a localised text), the static text, the check
// box and the progress bar; the value controls (selector, slider) and the radar build on them.
//
// Element texts are drawn as literal text. Stored texts have every "%" doubled (they once went through a
// printf-style text drawing), so "%%" shows as "%"; any other "%" stands as it is, and no text is ever used
// as a format.

#include <cstdint>
#include <string>
#include <vector>

#include "gui/GuiObject.h"

// "%%" -> "%", everything else unchanged.
std::u16string GuiLiteralText(std::u16string_view text);
// Queues `text` in the font of that index of the GUI host's list; a font index outside the list skips the
// text after a soft check.
void QueueGuiText(std::int32_t fontIndex, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                  std::int32_t flags, std::uint32_t colour, std::u16string_view text);

class CGuiButton : public CGuiObject {
    OSSEL_SCRIPT_CLASS(CGuiButton)

public:
    CGuiButton();
    // Gives back the text object with the textures.
    ~CGuiButton() override;

    void Render() override;
    virtual void Disable();
    virtual void Enable();

    void SetFont(std::int32_t index) { fontIndex = index; }
    // Takes the text object over (the one held before is ended) and shows it wrapped to the width; one that
    // another holder has is refused with a report and changes nothing.
    void SetText(CStringWrap* source);
    // The shown (wrapped) text equals `s` widened byte by byte.
    bool ContainsText(std::string s);

    // Whether the rectangle, moved by the parent's scroll offset, lies within the parent's (with a
    // tolerance of 0.001 of the screen); true without a parent.
    bool IsInsideParent();

    std::uint32_t blurColor = 0xFF000000u;
    std::uint32_t focusColor = 0xFFFFFFFFu;
    std::int32_t fontIndex = 0;
    std::u16string text;                // already broken into lines
    CStringWrap* textSource = nullptr;  // taken over (CStringWrap::TakeOver), ended with EndOwned
    std::int32_t wrapWidth = 0;
    std::int32_t verticalAlign = 4;
    std::int32_t horizontalAlign = 32;
    bool glow = false;
    CGuiTexture atlasTexture;  // "menu_elements": caps, arrows and bars
    CGuiTexture glowTexture;   // "menu_glow_center": the stretched middle of the glow

protected:
    // The text drawing and the glow, after the frame or element drawing.
    void RenderText(float x, float y, float w, float h);
    void RenderGlow(float x, float y, float w);
};

class CGuiText : public CGuiButton {
    OSSEL_SCRIPT_CLASS(CGuiText)
};

class CGuiCheckbox : public CGuiButton {
    OSSEL_SCRIPT_CLASS(CGuiCheckbox)

public:
    void Render() override;

    bool checked = false;
    float boxSize = 20.0f;
};

class CGuiProgressBar : public CGuiObject {
    OSSEL_SCRIPT_CLASS(CGuiProgressBar)

public:
    enum : std::int32_t { kRight = 0, kLeft = 1, kUp = 2, kDown = 3 };

    void Render() override;

    void SetProgress(float p) { progress = p; }
    void SetDirectionRight() { direction = kRight; }
    void SetDirectionLeft() { direction = kLeft; }
    void SetDirectionUp() { direction = kUp; }
    void SetDirectionDown() { direction = kDown; }

    float progress = 0;
    std::int32_t direction = kRight;
};
