/*
 * Fills the first two local texture slots of a loading sky material with the current scene
 * settings' side and top sky textures.
 */
#include "game/SkyMaterialCallBack.h"

#include "game/Game.h"
#include "render/Material.h"

void CZelmMaterialSkyCallBack::OnMaterial(CMaterial* material) {
    if (!material || !gGame || material->scriptName != "sky.mtl") return;
    if (TPreloadedTexture* side = gGame->sceneSettings.skySide.texture) material->SetLocalTexture(0, side);
    if (TPreloadedTexture* top = gGame->sceneSettings.skyTop.texture) material->SetLocalTexture(1, top);
}
