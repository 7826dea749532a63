// The game's overlays of a frame: the health bars of damaged living actors and the mission arrows with
// their captions, queued after the scene and before the GUI; and the script members that fill the radar
// groups, the arrow list and the one-frame list of bars.

#include <mutex>
#include <string>

#include "actors/Actor.h"
#include "app/App.h"
#include "game/Game.h"
#include "ossel/HostCalls.h"
#include "ossel/InterfaceDefinition.h"
#include "render/BitmapFont.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"
#include "sound/ZelmSoundEngine.h"
#include "text/StringWrap.h"
#include "text/TextDB.h"

namespace {

// A living damaged actor whose model is shown, or that has none.
bool WantsHealthBar(const CActor& actor) {
    return actor.lifeStatus == 0 && actor.health < actor.maxHealth && (!actor.model || actor.model->visible != 0);
}

// The captions' font, 3 in low resolution, else 2; null when the application has no such font.
CBitmapFont* CaptionFont() {
    if (!gApp) return nullptr;
    const std::size_t index = gApp->lowRes ? 3 : 2;
    return index < gApp->fonts.size() ? gApp->fonts[index].get() : nullptr;
}

}  // namespace

void CGame::PreRender() {
    for (std::size_t i = 0; i < destroyableActors.size(); ++i) {
        CActor* actor = destroyableActors[i];
        if (actor && WantsHealthBar(*actor)) actor->QueueHealthBar(0.0f);
    }
    // Destroyable players were drawn with the destroyable actors.
    for (std::int32_t i = 0; i < numPlayers && i < kMaxPlayers; ++i) {
        CActor* player = players[i];
        if (player && !player->IsDestroyable() && WantsHealthBar(*player)) player->QueueHealthBar(0.0f);
    }
    // Taken out whole first: a release may run an "OnDestroy" that adds to the list for the next frame.
    std::vector<CActor*> once;
    once.swap(healthBarActors);
    for (CActor* actor : once) {
        if (WantsHealthBar(*actor)) actor->QueueHealthBar(0.0f);
        actor->Release();
    }

    TArrowFrame frame;
    if (ei.mainCamera) {
        frame.viewProj = &ei.mainCamera->viewProj;
        frame.view = &ei.mainCamera->view;
        D3DXVec3TransformCoord(&frame.focus, &cameraFocus, frame.viewProj);
    }
    frame.step = static_cast<float>(ei.gameTimeDelta);
    frame.gameTime = time;
    frame.screenWidth = static_cast<float>(ei.screenWidth);
    frame.screenHeight = static_cast<float>(ei.screenHeight);
    frame.texture = arrowTexture;
    frame.font = CaptionFont();
    arrows.Frame(frame);
}

void CGame::AddNonDestroyableWithHealth(CActor* actor) {
    if (!actor || RefusedToHold(actor, "AddNonDestroyableWithHealth")) return;
    actor->AddRef();
    healthBarActors.push_back(actor);
}

void CGame::AddArrowObject(CLocatedNamedObject* object, const std::string& textId, std::int32_t colour, float duration,
                           bool hideWhenNear) {
    if (!object) {
        if (gApp) gApp->ErrorCritical("No object provided for AddArrowObject()");
        return;
    }
    if (RefusedToHold(object, "AddArrowObject")) return;
    std::u16string caption;
    if (gApp && gApp->textDb) {
        // The result is one of the database's rotating buffers, which the loading screen's thread uses too.
        std::lock_guard lock(gApp->textLock);
        if (const char16_t* text = gApp->textDb->GetText(textId.c_str())) caption = text;
    }
    arrows.Add(object, std::move(caption), static_cast<std::uint32_t>(colour), duration, time, hideWhenNear);
    ZelmSoundEngine& sound = TheSoundEngine();
    if (!sound.soundDisabled && !skippingCutscene) sound.PlayCueByName("UI:ArrowShown", false, nullptr, false);
}

void CGame::RemoveAllArrowObjects() {
    arrows.ReleaseAll();
    ossel::CallScriptFunction(gameScript.get(), "RemoveMissionArrowObject", ossel::NoArgs, true);
}

void CGame::ClearMissionOverlays() {
    radarGroups.RemoveAll();
    RemoveAllArrowObjects();
    // No PreRender may come after the last teardown to let these go.
    std::vector<CActor*> once;
    once.swap(healthBarActors);
    for (CActor* actor : once) actor->Release();
}
