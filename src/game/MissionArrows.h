#pragma once

// The mission arrows: 2D arrows at the edge of the players' part of the screen that point toward objects
// a mission wants found, each with an optional caption, a colour and a time to live. The list holds one
// reference on each target; the first arrow is the current one, whose caption SetCurrentArrowText
// replaces.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d/D3DX9Math.h"

class CBitmapFont;
class CLocatedNamedObject;
class CStringWrap;
struct TPreloadedTexture;

struct TMissionArrow {
    CLocatedNamedObject* object = nullptr;  // referenced
    std::u16string caption;
    std::uint32_t colour = 0;  // ARGB
    float timeLeft = 0.0f;
    float created = 0.0f;  // game time
    bool hideWhenNear = false;
};

// What a frame of arrows needs of the world.
struct TArrowFrame {
    const D3DXMATRIX* viewProj = nullptr;
    const D3DXMATRIX* view = nullptr;
    // The players' centre, projected (x and y in -1..1).
    D3DXVECTOR3 focus{0, 0, 0};
    float step = 0.0f;
    float gameTime = 0.0f;
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    TPreloadedTexture* texture = nullptr;  // null: arrows age but nothing is drawn
    CBitmapFont* font = nullptr;           // null: no captions
};

class CMissionArrows {
public:
    CMissionArrows() = default;
    CMissionArrows(const CMissionArrows&) = delete;
    CMissionArrows& operator=(const CMissionArrows&) = delete;
    // The game empties the list in its teardown; whatever is left then is released here.
    ~CMissionArrows() { ReleaseAll(); }

    // A new arrow toward the object (which gains a reference) with the caption and colour, living
    // `duration` seconds from `now`. The caller reports a null object; here it is ignored.
    void Add(CLocatedNamedObject* object, std::u16string caption, std::uint32_t colour, float duration, float now,
             bool hideWhenNear);
    // The current arrow takes the wrapper's text; the wrapper is then destroyed (emptied and pooled, so a
    // script that still names it reads NULL), unless another holder has it: that holder keeps it, and the
    // refused end is reported.
    void SetCurrentText(CStringWrap* text);
    // Releases every target and empties the list.
    void ReleaseAll();

    // One frame: every arrow ages by the step, expired ones and those whose target came near the players'
    // centre go, and the others are queued as rotated textured quads with their captions.
    void Frame(const TArrowFrame& frame);

    const std::vector<TMissionArrow>& Entries() const { return entries_; }

private:
    // Takes the entry out before its target is released: an "OnDestroy" may add or remove arrows.
    void Erase(std::size_t index);
    static void Draw(const TArrowFrame& frame, const TMissionArrow& arrow, const D3DXVECTOR3& p, bool behind,
                     float alpha);

    std::vector<TMissionArrow> entries_;
};
