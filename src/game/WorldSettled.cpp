#include "game/WorldSettled.h"

#include "game/Game.h"

bool GameWorldSettled() {
    // A load that failed leaves no mission script, so its half-built world never counts as settled.
    return gGame == nullptr || (gGame->missionScript != nullptr && !gGame->loadingScreen);
}
