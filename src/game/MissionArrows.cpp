/*
 * Keeps the mission arrows, each holding a reference on its object, counting down its time and
 * drawn every frame as a rotated arrow near the screen centre that points toward the object, with
 * an optional caption below. Add takes the reference, while Erase and ReleaseAll give it back.
 * Frame ages each arrow, works out its fade and hands it to Draw, which queues the arrow and
 * caption render commands.
 */
#include "game/MissionArrows.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "game/LocatedNamedObject.h"
#include "gui/GuiRenderCommands.h"
#include "render/BitmapFont.h"
#include "text/StringWrap.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// hideWhenNear: the arrow fades from 0.95 to 0.9 screen units from the players' centre, then goes.
constexpr float kNearFadeStart = 0.95f;
constexpr float kNearGone = 0.9f;
constexpr float kFadeIn = 0.25f;
constexpr float kFadeOut = 0.5f;

}  // namespace

void CMissionArrows::Add(CLocatedNamedObject* object, std::u16string caption, std::uint32_t colour, float duration,
                         float now, bool hideWhenNear) {
    // A null object adds nothing; otherwise the arrow keeps its reference until it leaves the
    // list.
    if (!object) return;
    object->AddRef();
    TMissionArrow arrow;
    arrow.object = object;
    arrow.caption = std::move(caption);
    arrow.colour = colour;
    arrow.timeLeft = duration;
    arrow.created = now;
    arrow.hideWhenNear = hideWhenNear;
    entries_.push_back(std::move(arrow));
}

void CMissionArrows::SetCurrentText(CStringWrap* text) {
    // The caption copies the text and the wrapper ends; one another holder has is shown all the same, and
    // its end, refused with a report, stays with that holder.
    if (!text) return;
    if (!entries_.empty()) entries_.front().caption = text->text;
    CStringWrap::Destroy(text);
}

void CMissionArrows::ReleaseAll() {
    // An "OnDestroy" may add arrows meanwhile; they go too.
    while (!entries_.empty()) {
        std::vector<TMissionArrow> taken;
        // Swapping the list out first means arrows added during a Release land in entries_ and are
        // caught by the next pass.
        taken.swap(entries_);
        for (TMissionArrow& arrow : taken) arrow.object->Release();
    }
}

void CMissionArrows::Erase(std::size_t index) {
    CLocatedNamedObject* object = entries_[index].object;
    // The entry leaves the list before Release, so code run by Release sees the list without it;
    // index must be in range.
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    object->Release();
}

void CMissionArrows::Frame(const TArrowFrame& frame) {
    for (std::size_t i = 0; i < entries_.size();) {
        TMissionArrow& arrow = entries_[i];
        arrow.timeLeft -= frame.step;
        // A time of zero or less, or NaN, removes the arrow before it is drawn.
        if (!(arrow.timeLeft > 0.0f)) {
            Erase(i);
            continue;
        }
        // Without a texture or matrices, arrows still age and expire but are not drawn.
        if (!frame.texture || !frame.viewProj || !frame.view) {
            ++i;
            continue;
        }
        // The opacity comes from the colour's top byte, so 0x80 gives about 0.5.
        float alpha = static_cast<float>(arrow.colour >> 24) / 255.0f;
        const D3DXVECTOR3 target(arrow.object->position.x, arrow.object->position.y, arrow.object->position.z);
        D3DXVECTOR3 p, v;
        D3DXVec3TransformCoord(&p, &target, frame.viewProj);
        D3DXVec3TransformCoord(&v, &target, frame.view);
        const bool behind = v.z < 0.0f;
        // This is the larger of the x and y offsets from the focus in projected units.
        const float m = std::max(std::fabs(p.x - frame.focus.x), std::fabs(p.y - frame.focus.y));
        bool remove = false;
        if (arrow.hideWhenNear && m < kNearFadeStart) {
            // For example, m = 0.925 gives f = 0.5; at 0.9 or less the arrow is hidden and removed
            // after this frame.
            const float f = (m - kNearGone) / (kNearFadeStart - kNearGone);
            if (f > 0.0f) {
                alpha *= f;
            } else {
                alpha = 0.0f;
                remove = true;
            }
        }
        const float age = frame.gameTime - arrow.created;
        // An age of 0.1 scales alpha by 0.4, and a negative age gives 0.
        if (age < kFadeIn) alpha *= std::max(age, 0.0f) / kFadeIn;
        // With 0.25 seconds left, alpha is halved.
        if (arrow.timeLeft < kFadeOut) alpha *= arrow.timeLeft / kFadeOut;
        if (alpha >= 0.001f) Draw(frame, arrow, p, behind, alpha);
        if (remove) {
            Erase(i);
            continue;
        }
        ++i;
    }
}

void CMissionArrows::Draw(const TArrowFrame& frame, const TMissionArrow& arrow, const D3DXVECTOR3& p, bool behind,
                          float alpha) {
    const std::uint32_t colour =
        (arrow.colour & 0xFFFFFFu) | (static_cast<std::uint32_t>(static_cast<std::int32_t>(alpha * 255.0f)) << 24);
    const float dx = (p.x - frame.focus.x) * frame.screenWidth;
    const float dy = (p.y - frame.focus.y) * frame.screenHeight;
    const float dist = std::sqrt(dx * dx + dy * dy);
    // An angle of 0 puts the arrow straight above the centre. A point behind the camera projects
    // mirrored, so the arrow turns half a circle.
    float angle = std::atan2(dx, dy);
    if (behind) angle += kPi;
    // With a width of 1000 the radius is at most 100 pixels, and a target 200 pixels away gives
    // 50.
    const float radius = std::min(frame.screenWidth * 0.1f, dist * 0.25f);
    const float x = frame.screenWidth * 0.5f + radius * std::sin(angle);
    const float y = frame.screenHeight * 0.5f - radius * std::cos(angle);
    const float size = frame.screenWidth * 0.07f;
    PushRenderCommand(
        std::make_unique<CTexturedRectangleRotatedRenderCommand>(frame.texture, x, y, size, size, colour, angle));
    if (arrow.caption.empty() || !frame.font) return;
    float w = 0.0f, h = 0.0f;
    MeasureTextW(arrow.caption.c_str(), frame.font->glyphTable, &w, &h);
    const auto tx = static_cast<std::int32_t>(x - static_cast<float>(static_cast<std::int32_t>(w) >> 1));
    const auto ty = static_cast<std::int32_t>(y + size * 0.5f);
    // The shadow is black with the arrow's alpha, drawn one pixel off in four directions beneath
    // the caption.
    const D3DCOLOR shadow = colour & 0xFF000000u;
    const std::int32_t offsets[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    for (const auto& o : offsets) PrintTextW(frame.font, tx + o[0], ty + o[1], 1000, 100, 0, shadow, arrow.caption);
    PrintTextW(frame.font, tx, ty, 1000, 100, 0, colour, arrow.caption);
}
