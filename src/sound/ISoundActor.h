#pragma once

// What the sound engine needs of an actor that a positional cue follows. The actor implements it; the
// engine holds one reference while such a cue plays, so the actor outlives its sounds.

#include "platform/d3d/D3DX9Math.h"

class ISoundActor {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    // Drops the handle from the actor's list of attached cues; nothing when it is not there.
    virtual void RemoveAttachedSound(int cueHandle) = 0;
    // Where the actor is now (planar x, y and height).
    virtual D3DXVECTOR3 GetSoundPosition() const = 0;

protected:
    ~ISoundActor() = default;
};
