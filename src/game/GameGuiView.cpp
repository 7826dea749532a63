#include "game/GameGuiView.h"

#include <atomic>

#include "actors/Actor.h"
#include "actors/Shape2DNode.h"
#include "game/Game.h"

namespace {

// What the radar reads of one actor; the team relation is that of its team to the players' team 1.
TRadarObjectView ViewOf(const CGame& game, CActor* actor) {
    TRadarObjectView view;
    view.typeCode = actor->GetTypeCode();
    view.position = D3DXVECTOR3(actor->position.x, actor->position.y, actor->position.z);
    view.modelRotation = actor->modelRotation;
    view.radius = actor->radius;
    view.radarColor = static_cast<std::uint32_t>(actor->radarColor);
    view.heightLayer = static_cast<std::int32_t>(actor->heightLayer);
    view.visibleOnRadar = actor->visibleOnRadar != 0;
    view.lifeStatus = actor->lifeStatus;
    view.nativeClass = actor->nativeClassName;
    view.gameClass = actor->gameClassName;
    const std::int32_t team = actor->teamID;
    // A team outside the matrix (a script may write any number) counts as neutral.
    view.teamRelation = team >= 0 && team < kTeamCount ? game.teamRelation[team][1] : 0;
    view.radarStamp = &actor->radarStamp;
    view.object = actor;
    return view;
}

}  // namespace

std::string CGameGuiView::GetMissionLoadingTip() { return game_.GetMissionLoadingTip(); }

bool CGameGuiView::IsSkippingCutscene() {
    // The start-up loading screen asks from its own thread; scripts write the switch on the main thread.
    return std::atomic_ref<bool>(game_.skippingCutscene).load();
}

D3DXVECTOR2 CGameGuiView::GetCameraFocus() {
    // The point the game camera looks at, as the last camera update left it.
    return {game_.cameraFocus.x, game_.cameraFocus.y};
}

TRenderTarget* CGameGuiView::GetRadarRenderTarget() { return game_.localRenderTarget; }

CTerrainCollision* CGameGuiView::GetTerrainCollision() { return game_.terrainCollision; }

void CGameGuiView::WalkGrid(float x, float y, float radius, CCallbackRef<void(TRadarObjectView&)> visit) {
    CGridIterator walk(game_.grid, x, y, radius);
    for (CActor* actor = walk.GetCurrent(); actor; walk.Advance(), actor = walk.GetCurrent()) {
        TRadarObjectView view = ViewOf(game_, actor);
        visit(view);
    }
}

void CGameGuiView::ForEachShapePolygon(const void* object, CCallbackRef<void(const CPolygon2D&)> visit) {
    // Only actors are handed out, by WalkGrid and ForEachPlayer.
    const auto* actor = static_cast<const CActor*>(object);
    if (!actor) return;
    for (CSceneNode* node : actor->shapeNodes) {
        const auto* shape = dynamic_cast<const CShape2DNode*>(node);
        if (!shape) continue;
        for (const auto& polygon : shape->polygons)
            if (polygon) visit(*polygon);
    }
}

void CGameGuiView::ForEachPlayer(CCallbackRef<void(TRadarObjectView&)> visit) {
    for (std::int32_t i = 0; i < game_.numPlayers && i < kMaxPlayers; ++i) {
        CActor* player = game_.players[i];
        if (!player) continue;
        TRadarObjectView view = ViewOf(game_, player);
        visit(view);
    }
}

bool CGameGuiView::CollectRadarGroups(std::int32_t stamp, std::vector<TRadarGroupView>& groups) {
    return game_.radarGroups.Collect(stamp, groups);
}
