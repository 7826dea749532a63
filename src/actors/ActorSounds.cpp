// Sound cues that follow an actor. Each cue holds a reference on the actor until it ends or its owner is
// detached; the actor lists the handles so that it can stop them.

#include <algorithm>

#include "actors/Actor.h"
#include "actors/KeepAlive.h"
#include "sound/ZelmSoundEngine.h"

std::int32_t CActor::AttachSound(const std::string& cueName) {
    const std::int32_t handle = TheSoundEngine().PlayActorSound(this, cueName);
    if (handle >= 0) attachedSounds.push_back(handle);
    return handle;
}

void CActor::DetachSound(std::int32_t handle) {
    if (std::find(attachedSounds.begin(), attachedSounds.end(), handle) == attachedSounds.end()) return;
    // The entry leaves when the cue reports its end.
    TheSoundEngine().StopCue(handle, false);
}

void CActor::RemoveAttachedSound(int cueHandle) {
    if (auto it = std::find(attachedSounds.begin(), attachedSounds.end(), cueHandle); it != attachedSounds.end())
        attachedSounds.erase(it);
}

void CActor::StopAllAttachedSounds() {
    // Each detached owner gives back a cue's reference, which may be the one keeping the actor.
    CKeepAlive hold(this);
    ZelmSoundEngine& engine = TheSoundEngine();
    while (!attachedSounds.empty()) {
        const std::int32_t handle = attachedSounds.front();
        const std::size_t before = attachedSounds.size();
        if (engine.IsInitialized()) engine.StopCue(handle, false);
        engine.DetachCueOwner(handle);
        // An engine that is off, or a handle whose cue is gone, leaves the entry: it goes here, so that
        // every pass ends one.
        if (attachedSounds.size() == before) attachedSounds.erase(attachedSounds.begin());
    }
    engineSound = -1;
    engineSound2 = -1;
}

void CActor::StartMovementSound() {
    if (soundMovement.empty() || !isUnit) return;
    movementSound = AttachSound("Units:" + soundMovement);
}

void CActor::StopMovementSound() {
    if (movementSound >= 0) DetachSound(movementSound);
}

void CActor::StopEngineSound() {
    if (engineSound < 0) return;
    DetachSound(engineSound);
    engineSound = -1;
}

D3DXVECTOR3 CActor::GetSoundPosition() const { return D3DXVECTOR3(position.x, position.y, position.z); }
