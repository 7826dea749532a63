// What the main loop's frame reads of the game camera. The camera and the sun are GameCamera.cpp's, the
// physics step GamePhysics.cpp's.

#include "game/Game.h"

TGameCameraView CGame::GetCameraView() { return {cameraEyePoint, cameraFocus, cameraDistance}; }
