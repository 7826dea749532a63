// The game's side of the main loop's frame that has no home of its own yet: the overlays before rendering
// and what the frame reads of the camera. The camera and the sun are GameCamera.cpp's, the physics step
// GamePhysics.cpp's.

#include "game/Game.h"

void CGame::PreRender() {}

TGameCameraView CGame::GetCameraView() { return {cameraEyePoint, cameraFocus, cameraDistance}; }
