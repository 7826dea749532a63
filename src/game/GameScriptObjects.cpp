// The script objects of the game's classes that the application hands to scripts.

#include "actors/Actor.h"
#include "actors/Player.h"
#include "app/App.h"
#include "game/Game.h"
#include "game/LocatedNamedObject.h"
#include "ossel/PointerArrays.h"

namespace {

// Empties a script array of the game, giving back the references it holds, and deletes it; an object of
// another class is left alone.
template <class Array>
void ReleaseScriptArray(ossel::CObjectInterface* object) {
    auto* array = dynamic_cast<Array*>(object);
    if (array == nullptr) return;
    array->Clear();
    delete array;
}

}  // namespace

ossel::CObjectInterface* CGame::CreateActorArray() { return new CActorArray(); }

ossel::CObjectInterface* CGame::CreateLNOArray() { return new CLNOArray(); }

void CGame::EmptyScriptArrays() {
    if (!gApp) return;
    // A release may run an OnDestroy that ends another array through app: the list is read again at every
    // step and nothing is kept across a release (Clear touches its array no more once it starts releasing).
    const std::vector<ossel::CObjectInterface*>& arrays = gApp->HandedScriptArrays();
    for (std::size_t i = 0; i < arrays.size(); ++i) {
        ossel::CObjectInterface* object = arrays[i];
        if (auto* actors = dynamic_cast<CActorArray*>(object)) actors->Clear();
        if (auto* objects = dynamic_cast<CLNOArray*>(object)) objects->Clear();
    }
}

// A ship belongs to nobody until a player's AddShip takes it.
ossel::CObjectInterface* CGame::CreatePlayerShip() { return new CPlayerShip(); }

IProfilePlayer* CGame::GetProfilePlayer(std::int32_t slot) {
    if (slot < 0 || slot >= kMaxPlayers) return nullptr;
    return AsPlayer(players[slot]);
}

void CGame::ReleaseActorArray(ossel::CObjectInterface* array) { ReleaseScriptArray<CActorArray>(array); }

void CGame::ReleaseLNOArray(ossel::CObjectInterface* array) { ReleaseScriptArray<CLNOArray>(array); }
