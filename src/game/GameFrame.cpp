// The game's side of the main loop's frame, in its least form: the camera is a fixed look over the sample
// islands and the sun a fixed direction. Missions and actors fill these in as they come; the physics step
// is GamePhysics.cpp's.

#include "game/Game.h"
#include "scene/Engine3D.h"
#include "scene/EngInterface.h"
#include "scene/Lights.h"

namespace {

// Between the two sample islands, which lie around (0, 900) and (200, -700).
const D3DXVECTOR3 kIslandsCentre(100.0f, 100.0f, 0.0f);
// The camera looks from the south and above, at cameraDistance from the centre.
const D3DXVECTOR3 kViewFromCentre(0.0f, -0.6f, 0.8f);
// The sun shines from the south-west and high.
const D3DXVECTOR3 kSunDirection(0.4f, 0.5f, -0.7681146f);

}  // namespace

void CGame::UpdateCamera() {
    cameraFocus = kIslandsCentre;
    cameraEyePoint = kIslandsCentre + kViewFromCentre * cameraDistance;
    camera.eye = cameraEyePoint;
    camera.target = cameraFocus;
    camera.upVector = D3DXVECTOR3(0, 0, 1);
    camera.Update();
    ei.mainCamera = &camera;
}

void CGame::UpdateSunLight() {
    if (ei.eng == nullptr || ei.eng->globalDirLight == nullptr) return;
    D3DLIGHT9& light = ei.eng->globalDirLight->light;
    light.Direction.x = kSunDirection.x;
    light.Direction.y = kSunDirection.y;
    light.Direction.z = kSunDirection.z;
    ei.eng->globalDirLight->Update();
}

void CGame::PreRender() {}

TGameCameraView CGame::GetCameraView() { return {cameraEyePoint, cameraFocus, cameraDistance}; }
