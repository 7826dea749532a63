// The small health bar of a damaged actor: an anchor projected to the screen, and two coloured
// rectangles queued for the render thread.

#include <algorithm>
#include <cmath>
#include <memory>

#include "actors/Actor.h"
#include "actors/EventArgs.h"
#include "game/Game.h"
#include "render/RenderCommand.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"

namespace {

constexpr D3DCOLOR kHostileBar = 0xFFA06060u;
constexpr D3DCOLOR kOtherBar = 0xFFA0A0A0u;
constexpr D3DCOLOR kBackground = 0xFF000000u;
// The player's bar and a boss without a health socket sit this far below their anchor (negative: down).
constexpr float kLowerShift = -40.0f;
// The default bar size, which a boss gets enlarged.
constexpr std::int32_t kDefaultSizeX = 22;
constexpr std::int32_t kDefaultSizeY = 5;
// The heal flash: it rises while healTimer falls from 0.75 to 0.5625, then fades out to 0.
constexpr float kFlashStart = 0.75f;
constexpr float kFlashPeak = 0.5625f;

// Projects the point; false when its depth is not strictly inside (0, 1). A NaN depth fails too.
bool Project(const D3DXMATRIX& viewProj, const D3DXVECTOR3& point, D3DXVECTOR3& out) {
    D3DXVec3TransformCoord(&out, &point, &viewProj);
    return out.z > 0.0f && out.z < 1.0f;
}

float PixelX(float x) { return (x * 0.5f + 0.5f) * static_cast<float>(ei.screenWidth); }
float PixelY(float y) { return (0.5f - y * 0.5f) * static_cast<float>(ei.screenHeight); }

}  // namespace

void CActor::QueueHealthBar(float heightOffset) {
    // A script may set maxHealth to 0 or below: no fraction to show then.
    if (hideHealthBar || healthBarSizeX < 1 || !(health > 0.0f) || !(maxHealth > 0.0f)) return;
    if (!ei.mainCamera) return;
    const D3DXMATRIX& viewProj = ei.mainCamera->viewProj;

    const CBoundingBox* box = model ? model->GetValidBoundingBox() : nullptr;
    D3DXVECTOR3 anchor(position.x, position.y, position.z);
    if (healthSocket) {
        anchor = D3DXVECTOR3(healthSocket->world._41, healthSocket->world._42, healthSocket->world._43);
    } else if (box) {
        anchor = box->worldCentre;
    }
    anchor.z += heightOffset;
    D3DXVECTOR3 projected;
    if (!Project(viewProj, anchor, projected)) return;
    float sx = PixelX(projected.x);
    float sy = PixelY(projected.y);

    if (!healthSocket && box) {
        D3DXVECTOR3 low(1e30f, 1e30f, 1e30f);
        D3DXVECTOR3 high(-1e30f, -1e30f, -1e30f);
        for (const D3DXVECTOR3& corner : box->worldCorners) {
            D3DXVECTOR3 c;
            if (!Project(viewProj, D3DXVECTOR3(corner.x, corner.y, corner.z + heightOffset), c)) return;
            const D3DXVECTOR3 pixel(PixelX(c.x), PixelY(c.y), c.z);
            GrowBoxMin(pixel, low);
            GrowBoxMax(pixel, high);
        }
        sx = (1.0f - healthBarPosX) * low.x + healthBarPosX * high.x;
        sy = (1.0f - healthBarPosY) * low.y + healthBarPosY * high.y;
    }

    const float fraction = std::clamp(health / maxHealth, 0.0f, 1.0f);
    auto w = static_cast<float>(healthBarSizeX);
    auto h = static_cast<float>(healthBarSizeY);
    float shift = 0.0f;
    // A team outside the relation matrix reads as neutral there, so it is never hostile.
    D3DCOLOR bar = gGame && gGame->TeamRelation(teamID, 1) == -1 ? kHostileBar : kOtherBar;
    if (gameClassName == "player") {
        shift = kLowerShift;
        if (fraction < 0.3f) {
            const float b = std::sin(10.0f * static_cast<float>(ei.gameTime)) * 0.3f + 0.7f;
            bar = 0xFF000000u | (static_cast<D3DCOLOR>(std::lround(255.0f * b)) << 16);
        }
    } else if (isBoss) {
        if (!healthSocket) shift = kLowerShift;
        if (healthBarSizeX == kDefaultSizeX) w = 60.0f;
        if (healthBarSizeY == kDefaultSizeY) h = 10.0f;
    }

    D3DCOLOR background = kBackground;
    if (healTimer > 0.0f) {
        healTimer -= std::min(healTimer, static_cast<float>(ei.gameTimeDelta));
        const float t = healTimer;
        const float a = t > kFlashPeak ? (kFlashStart - t) / (kFlashStart - kFlashPeak) : t / kFlashPeak;
        const float c = 0.25f * a;
        background = ColorToARGB(c, a, c, 1.0f);
    }

    const float left = sx - w * 0.5f;
    const float top = sy - h * 0.5f - shift;
    PushRenderCommand(std::make_unique<CColoredRectangleRenderCommand>(background, left, top, w, h));
    PushRenderCommand(std::make_unique<CColoredRectangleRenderCommand>(bar, left + 1.0f, top + 1.0f,
                                                                       (w - 2.0f) * fraction, h - 2.0f));
}
