// The script objects of the game's classes that the application hands to scripts.

#include "actors/Actor.h"
#include "game/LocatedNamedObject.h"
#include "game/Game.h"
#include "ossel/PointerArrays.h"

CActorArray* CGame::CreateActorArray() { return new CActorArray(); }

CLNOArray* CGame::CreateLNOArray() { return new CLNOArray(); }

// The player-ship record comes with the player; until then there is none to make.
CPlayerShip* CGame::CreatePlayerShip() { return nullptr; }

void CGame::ReleaseActorArray(CActorArray* array) {
    if (array == nullptr) return;
    array->Clear();
    delete array;
}

void CGame::ReleaseLNOArray(CLNOArray* array) {
    if (array == nullptr) return;
    array->Clear();
    delete array;
}
